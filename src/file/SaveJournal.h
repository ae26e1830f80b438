#pragma once

#include "file/FileIdentity.h"
#include "file/SafeFile.h"
#include "file/SystemFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The journal of a rewrite in place: the file's complete old bytes, synced to
// disk before the file is touched, removed once its new bytes are synced. A
// journal found later means the rewrite never completed: replaying it puts
// the old bytes back. Journals live in the user's own folder of journals
// (SafeFile::JournalFolder(), its owner's alone) and nowhere else; one is
// trusted only when it is the user's own file there and it names, by path and
// identity, the very file it is replayed onto, whose bytes must still be the
// old ones, the new ones or a mix of both block by block. Anything else is
// set aside and reported once, never replayed. A save holds a lock on its
// journal while it runs, so that no other process replays it meanwhile.
//
// Begun and replayed through SystemFiles.h (BeginJournal, ReplayJournal,
// ReplayJournals). What every system decides alike is in SaveJournal.cpp, on
// the calls below that each system's SaveJournal file provides
// (SaveJournal_posix.cpp; Windows keeps no journal yet). Internal to the file
// layer.
namespace savejournal {

// The user's folder of journals held open, and the journals in it opened,
// made, renamed and removed relative to it, never through a link.
class JournalFolder
{
public:
    // The folder at path (made first, its owner's alone, with create),
    // not a link; not open, with the system's error number in *error (ENOENT:
    // there is none), when it cannot be opened.
    static JournalFolder Open(const QString& path, bool create, int* error);

    bool IsOpen() const { return handle_.IsOpen(); }
    FileIdentity Identity() const { return filesystem::IdentityOfHandle(handle_.Get()); }
    // Makes it its owner's alone.
    bool Restrict(int* error) const;
    // The name in the folder itself, a link not followed.
    FileIdentity IdentityOf(const QString& name) const;
    // Opens the file `name` to read it, a link refused (ELOOP), and locks it,
    // unless a save holds its lock (EWOULDBLOCK).
    filesystem::SystemHandle OpenLocked(const QString& name, int* error) const;
    // Creates the file `name`, its owner's alone, and locks it.
    filesystem::SystemHandle CreateLocked(const QString& name, int* error) const;
    bool Rename(const QString& from, const QString& to, int* error) const;
    void Remove(const QString& name) const;
    // Syncs the folder's names to disk.
    void Sync() const;
    QStringList Names() const;

private:
    filesystem::SystemHandle handle_;
};

// Opens the file at path that a journal names, to put its old bytes back: the
// name itself, a link refused (ELOOP).
filesystem::SystemHandle OpenNamedFile(const QString& path, int* error);

// What both systems' journals decide alike (SaveJournal.cpp): the format, its
// reading, and whether a journal and its file may be trusted.

// The new bytes are compared with a file block by block: a rewrite killed
// midway leaves each block of the file old or new.
constexpr qint64 BlockSize = 4096;
constexpr qint64 DigestSize = 32;
// "OFERTIS-JOURNAL2", device, inode, old size, new size, path size, block
// size.
constexpr qint64 HeaderSize = 16 + 8 + 8 + 8 + 8 + 4 + 4;
constexpr qint64 MaxPathSize = 16384;
// The largest journal: a path, one proposal's old bytes, the digests of as
// many new bytes and of the new bytes that follow the old size in its block,
// and the digest of the whole.
constexpr qint64 MaxSize = HeaderSize + MaxPathSize + SafeFile::MaxReadSize +
                           (SafeFile::MaxReadSize / BlockSize + 1) * DigestSize + 2 * DigestSize;

// What a journal says: the file (its path, device and inode), its complete
// old bytes, the SHA-256 of each block of the new bytes, and that of the new
// bytes from the old size to the end of its block (where a rewrite undone
// midway leaves old bytes up to the old size and new ones after them).
struct Entry
{
    QString path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    QByteArray old;
    qint64 newSize = 0;
    QByteArray newDigests;
    QByteArray afterOldDigest;
};

Entry Make(const QString& path, std::uint64_t device, std::uint64_t inode, const QByteArray& old,
           const QByteArray& replacement);
// The journal's bytes; empty when its path or bytes are larger than a
// journal holds.
QByteArray Serialize(const Entry& entry);
// A journal read back; nothing when the bytes are not a whole journal.
std::optional<Entry> Parse(const QByteArray& bytes);

// How a file's bytes stand to the rewrite a journal describes.
enum class Fit
{
    Old,         // the old bytes: the rewrite never began
    New,         // the new bytes, whole: the rewrite completed
    Interrupted, // each block old or new: the rewrite stopped midway
    Other,       // anything else: the file changed since
};
Fit Compare(const Entry& entry, const QByteArray& current);
// The most bytes a file of this journal can hold (larger: Fit::Other).
qint64 LargestFit(const Entry& entry);

// The journal's name in the folder: "<device>-<inode>.journal", in hex.
QString NameOf(std::uint64_t device, std::uint64_t inode);
// What a journal set aside is renamed to: never replayed again.
QString SetAsideName(const QString& name);
// Whether a name in the folder is a journal's, or a journal's still being
// written (".journal-<16 hex digits>.part").
bool IsJournalName(const QString& name);
bool IsPartialName(const QString& name);
QString PartialName();

// Why the folder of journals, or a journal in it, is not the user's own
// (empty when it is). A folder of the user's that others may write is made
// the user's alone by the caller; a journal others may write is not trusted.
QString FolderDistrust(const FileIdentity& folder);
QString JournalDistrust(const FileIdentity& journal);

// Tells the user, once per process, that a journal (or the folder of
// journals) was ignored, and why.
void Report(const QString& path, const QString& why, bool folder = false);

} // namespace savejournal
