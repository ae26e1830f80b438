#pragma once

#include "file/FileError.h"
#include "file/FileIdentity.h"

#include <QByteArray>
#include <QString>

// Whole files read and written safely. Failures raise EFileError (or, for
// WriteWhole, fill a FileError), whose message says why in Portuguese.
namespace SafeFile {

// The largest file ReadWhole takes: the largest proposal the program opens
// (an entry of 256 MiB, stored as Deflate may store it, with its archive's
// headers and comments), with room to spare.
constexpr qint64 MaxReadSize = (qint64(256) << 20) + (qint64(2) << 20);

// What a read found besides the bytes.
struct ReadNote
{
    // The file that was read (a link's target), taken from the descriptor
    // the bytes came from.
    FileIdentity identity;
    // A save of this file was interrupted while it rewrote the file in
    // place: its journal put the old bytes back before the read.
    bool restored = false;
};

// The whole file at path (a link followed once), with what the read found in
// *note when given. A file larger than limit is refused before anything is
// read, naming its size (FileFailure::TooLarge), and so is one the memory
// cannot hold; a file that changes while it is read is refused
// (FileFailure::ChangedWhileReading). A named pipe is refused rather than
// waited on. A journal left by an interrupted rewrite in place of this file
// (the user's own, naming this very file) is replayed first.
QByteArray ReadWhole(const QString& path, ReadNote* note = nullptr, qint64 limit = MaxReadSize);

// Puts bytes in the file at path, following a symbolic link to its target
// (a link or anything but a file left there is refused, as by WriteWhole).
// A new file is written beside it (without a name where the file system
// allows, else under ".<name>.<16 hex digits>.tmp"), flushed to disk and
// renamed over it only once complete, with the old file's mode, owner and
// group where the process may give them and its extended attributes (its ACL
// among them), so that a failure leaves the old file untouched. A file with
// other names (hard links), or one whose folder refuses a new file while the
// file itself may be written, is rewritten in place instead, its complete
// old bytes first kept in a journal synced to disk (in JournalFolder() alone,
// never beside the file) that the next read of the file, or
// RestoreInterrupted, replays should the rewrite never complete. With expected given, the file
// is checked against it right before the new bytes take its place, and left
// untouched when it is no longer that file as it was
// (FileFailure::ChangedSinceRead). A rewrite in place also fails with
// ChangedSinceRead when another program changes the file while it runs,
// leaving that program's change; one that cannot keep its journal fails
// (FileFailure::NoJournal) and writes nothing. Temporary files left by a save killed
// before its rename are removed by the next save, unless a save running
// meanwhile still holds them.
void Replace(const QString& path, const QByteArray& bytes, const FileIdentity* expected = nullptr);

// Writes bytes as the whole file at path through a temporary file renamed
// over it once complete (as Replace does, without its rewrite in place: a
// hard link is replaced by a file of its own). A symbolic link at path is
// refused, never followed (ELOOP), and so is a device, a pipe or a socket
// (ENXIO), never renamed over. True on success; on failure
// false, with *error (when given) saying why and the file at path untouched.
// error->Message() is a whole Portuguese sentence; SystemErrorText(
// error->error) the bare reason, when there is a system error. With
// ownerOnly, the file may be read and written by its owner alone (mode 0600
// on POSIX, from its creation on), whatever the old file's mode was.
bool WriteWhole(const QString& path, const QByteArray& bytes, FileError* error,
                bool ownerOnly = false);

// Removes the file at path; true when it is gone, false with *error set to
// the system's error number otherwise.
bool Remove(const QString& path, int* error = nullptr);

// Makes the folder at path (and the folders above it) when it is missing, and
// the user's alone (mode 0700 on POSIX): a link in its place, or a folder of
// another user, is refused, never followed nor changed. False, with *error
// (when given) saying why, when it cannot be had.
bool MakePrivateFolder(const QString& path, FileError* error = nullptr);

// The program's folder in the user's data folder: $XDG_DATA_HOME/ofertis
// (on Windows %LOCALAPPDATA%/ofertis).
QString DataFolder();

// The user's folder of journals of rewrites in place: DataFolder()/journal.
QString JournalFolder();

// Replays the journals left in JournalFolder() by rewrites in place that
// never completed, putting the old bytes back; returns the files restored.
// For the window's start: a command that reads one file needs only that
// file's journal, which its read replays.
QStringList RestoreInterrupted();

// For tests: called with the path once a read has taken the file's bytes,
// before its identity is taken again (nullptr: nothing).
void SetAfterReadHook(void (*hook)(const QString& path));

// The steps of a rewrite in place, after which a test may act.
enum class RewriteStep
{
    Opened,    // the file is open, any earlier rewrite undone
    Read,      // its old bytes are read and checked
    Journaled, // they are kept in the journal
    Written,   // the new bytes are on disk
};
// For tests: called with the step and the path at each step of a rewrite in
// place (nullptr: nothing).
void SetRewriteHook(void (*hook)(RewriteStep step, const QString& path));

} // namespace SafeFile
