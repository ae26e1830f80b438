#pragma once

#include "file/FileIdentity.h"
#include "file/SafeFile.h"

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
// Internal to the file layer.
class SaveJournal
{
public:
    SaveJournal() = default;
    ~SaveJournal();
    SaveJournal(SaveJournal&& other) noexcept;
    SaveJournal& operator=(SaveJournal&& other) noexcept;
    SaveJournal(const SaveJournal&) = delete;
    SaveJournal& operator=(const SaveJournal&) = delete;

    // Keeps the old bytes of the file at path (`file`, as the rewrite found
    // it) with the digests of the new bytes that replace them, in the user's
    // folder of journals. Not open when it cannot be kept there; the system's
    // error number in *error then (EPERM for a folder that is not the
    // user's alone).
    static SaveJournal Begin(const QString& path, const FileIdentity& file, const QByteArray& old,
                             const QByteArray& replacement, int* error);

    bool IsOpen() const { return lock_ >= 0; }

    // The new bytes are on disk: the journal goes.
    void Finish();

private:
    QString name_;
    int folder_ = -1;
    int lock_ = -1;
};

namespace savejournal {

// Replays the journal left for the file open as fd (read from path): true
// when the old bytes were put back.
bool Replay(int fd, const QString& path);

// Replays every journal left in the user's folder; the files restored.
QStringList ReplayAll();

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
