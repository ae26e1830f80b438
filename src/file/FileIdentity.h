#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// What identifies a file on disk at one moment: which file it is (device and
// inode), its size and modification time, and whether the name is a symbolic
// link. Taken when a proposal is opened and compared before it is saved, so
// that a file replaced or changed by another program is not overwritten
// unnoticed.
struct FileIdentity
{
    bool exists = false;
    bool symbolicLink = false;
    bool regularFile = false;
    bool folder = false;
    std::uint32_t mode = 0; // the Unix type and permission bits (st_mode)
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0; // the status change time (st_ctime)
    std::uint64_t links = 0;    // its names (hard links)
    std::uint32_t userId = 0;   // its owner and group (POSIX; 0 elsewhere)
    std::uint32_t groupId = 0;
    // Owned by the user the program runs as (POSIX: its effective user).
    bool ownedByUser = false;
    // The SHA-256 of the content read, when the identity comes from a read.
    QByteArray sha256;

    // The identity of the name Path now (the link itself, not followed).
    static FileIdentity Of(const QString& Path);
    // The identity of the file Path leads to, links followed; symbolicLink
    // tells whether Path itself is a link.
    static FileIdentity OfTarget(const QString& Path);
    // The identity of an open file (a QFileDevice's handle()).
    static FileIdentity OfHandle(int handle);

    // Whether both name the same existing file, whatever its content.
    bool SameFile(const FileIdentity& other) const
    {
        return exists && other.exists && device == other.device && inode == other.inode;
    }

    // The modification time in whole seconds since 1970 (rounded down).
    std::int64_t ModifiedSeconds() const;

    // How `now` differs from this identity, as a Portuguese sentence for the
    // user ("foi substituído por outro arquivo", ...); empty when it is the
    // same file, unchanged.
    QString ChangeTo(const FileIdentity& now) const;

    // How the file Path leads to (links followed) differs now from this
    // identity, as ChangeTo says; when only its status time changed, the
    // SHA-256 of its content (when known) settles whether it was altered.
    QString ChangeOnDisk(const QString& Path) const;
};
