// Whole files read and written, as every system does them: what is checked,
// in which order, and why a failure failed. The system's own calls are in the
// *_posix.cpp and *_windows.cpp files (SystemFiles.h).
#include "file/SafeFile.h"

#include "file/FileIdentity.h"
#include "file/SystemFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <new>

using namespace filesystem;

namespace {

void (*afterReadHook)(const QString&) = nullptr;
void (*rewriteHook)(SafeFile::RewriteStep, const QString&) = nullptr;

bool IsPermission(int error)
{
    return error == EACCES || error == EPERM;
}

// Refuses to put new bytes in place of the file at path when it is no longer
// the file `expected` describes: another file, or other content.
void RequireUnchanged(const QString& path, const FileIdentity* expected)
{
    if (expected && !expected->ChangeOnDisk(path).isEmpty())
        ThrowFileError(FileFailure::ChangedSinceRead, 0, path);
}

void Step(SafeFile::RewriteStep step, const QString& path)
{
    if (rewriteHook)
        rewriteHook(step, path);
}

// Whether the open file is still the file `found` (the same one, untouched
// since), and the file at path.
bool StillThere(const SystemHandle& file, const FileIdentity& found, const QString& path)
{
    const FileIdentity now = IdentityOfHandle(file.Get());
    return now.exists && found.SameFile(now) && now.size == found.size &&
           now.modifiedNs == found.modifiedNs && now.changedNs == found.changedNs &&
           found.SameFile(IdentityOfPath(path, true));
}

// Rewrites the existing file at path in place. Its bytes are read once and
// checked against `expected`, then kept in a journal, then checked again to be
// the bytes kept, and only then overwritten; the bytes written are read back.
// A change by another program at any step is caught: the save fails with
// ChangedSinceRead, leaving the other program's change (nothing written
// before the journal; after it, the other program's bytes over ours). A
// failed write puts the old bytes back. No journal, no rewrite (where the
// system keeps journals): a rewrite killed midway would leave a broken file
// with nothing to undo it.
void RewriteInPlace(const QString& path, const QByteArray& bytes, const QString& folder,
                    const FileIdentity* expected)
{
    int error = 0;
    SystemHandle file = OpenToRewrite(path, &error);
    if (!file.IsOpen()) {
        if (IsPermission(error))
            ThrowFileError(FileFailure::RewriteDenied, error, path, folder);
        FailWriting(path, error);
    }
    // An earlier rewrite of this file that never completed is undone first.
    ReplayJournal(file.Get(), path);
    Step(SafeFile::RewriteStep::Opened, path);
    const FileIdentity found = IdentityOfHandle(file.Get(), &error);
    QByteArray old;
    if (!found.exists || !ReadAll(file.Get(), old, found.size, SafeFile::MaxReadSize, &error))
        ThrowFileError(FileFailure::RewriteUnreadable, error, path);
    // The bytes read are those the caller knew, in the file at path.
    const auto changed = [&] {
        ThrowFileError(FileFailure::ChangedSinceRead, 0, path);
    };
    if (expected &&
        (!expected->ChangeTo(found).isEmpty() ||
         (!expected->sha256.isEmpty() &&
          QCryptographicHash::hash(old, QCryptographicHash::Sha256) != expected->sha256)))
        changed();
    if (!StillThere(file, found, path))
        changed();
    Step(SafeFile::RewriteStep::Read, path);
    std::unique_ptr<RewriteJournal> journal = BeginJournal(path, found, old, bytes, &error);
    if (!journal && error != 0)
        ThrowFileError(FileFailure::NoJournal, error, path, SafeFile::JournalFolder());
    Step(SafeFile::RewriteStep::Journaled, path);
    // Changed between the read and now: the journal holds bytes that are no
    // longer the file's, and the change would be lost.
    if (!StillThere(file, found, path)) {
        if (journal)
            journal->Finish();
        changed();
    }
    int ignored = 0;
    if (!Overwrite(file.Get(), bytes, &error)) {
        const bool restored = Overwrite(file.Get(), old, &ignored);
        // Not restored: the journal stays, for the next read to put them back.
        if (restored && journal)
            journal->Finish();
        ThrowFileError(restored ? FileFailure::WriteFailed : FileFailure::RewriteNotRestored, error,
                       path);
    }
    Step(SafeFile::RewriteStep::Written, path);
    // Another program's bytes over ours, or mixed with them: theirs stay and
    // the save fails; the journal goes, as it no longer describes the file.
    QByteArray written;
    const bool ours = ReadAll(file.Get(), written, bytes.size(), bytes.size(), &ignored) &&
                      written == bytes && found.SameFile(IdentityOfPath(path, true));
    if (journal)
        journal->Finish();
    if (!ours)
        changed();
    if (!Close(file, &error))
        FailWriting(path, error);
}

// Removes the temporary files that saves of the file at path killed before
// their rename left in folder: those no running save holds.
void RemoveLeftovers(const QString& path, const QString& folder)
{
    const QString prefix = QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        if (name.size() == prefix.size() + 16 + 4)
            RemoveUnlessHeld(dir.filePath(name));
    }
}

// Puts bytes in the file at path through a new file beside it, renamed into
// place once complete. With inPlace, a file with other names, or whose folder
// refuses new files, is rewritten where it is, and a file that is no longer
// `expected` is refused (SafeFile::Replace); without it, neither
// (SafeFile::WriteWhole). With ownerOnly, the new file is its owner's alone.
void WriteThroughTemporary(const QString& Path, const QByteArray& bytes, bool inPlace,
                           const FileIdentity* expected, bool ownerOnly)
{
    // A proposal's link is followed: its target gets the new content. Any
    // other write goes to the name it is given.
    const QString path = inPlace ? WrittenPath(Path) : QFileInfo(Path).absoluteFilePath();
    const QString folder = QFileInfo(path).absolutePath();

    // What is there is never followed: a link is refused, never written
    // through, and so is anything but a file (a device, a pipe, a socket),
    // never renamed over.
    const FileIdentity existing = IdentityOfPath(path, false);
    if (existing.folder)
        ThrowFileError(FileFailure::FolderInPlace, 0, path);
    int error = 0;
    const FileIdentity folderStatus = IdentityOfPath(folder, true, &error);
    if (!folderStatus.exists)
        FailFolder(folder, error);
    if (!folderStatus.folder)
        FailFolder(folder, 0);
    if (existing.symbolicLink)
        FailWriting(path, ELOOP);
    if (existing.exists && !existing.regularFile)
        FailWriting(path, ENXIO);
    if (const int refused = RefusesReplacement(existing))
        FailWriting(path, refused);

    // A file with other names (hard links) is rewritten where it is, so that
    // every name sees the new content.
    const bool rewritable = inPlace && existing.regularFile;
    if (rewritable && existing.links > 1) {
        RewriteInPlace(path, bytes, folder, expected);
        return;
    }

    // Removed, whatever happens, unless it is put in place.
    NewFile file(path);
    if (!file.Create(ownerOnly)) {
        if (rewritable && IsPermission(file.Error())) {
            RewriteInPlace(path, bytes, folder, expected);
            return;
        }
        FailCreating(path, folder, file.Error());
    }
    if (!file.Write(bytes) || !file.Finish(existing, ownerOnly) || !file.Close())
        FailWriting(path, file.Error());
    RequireUnchanged(path, expected);
    if (!file.PutInPlace(existing)) {
        if (file.Error() == EISDIR)
            ThrowFileError(FileFailure::FolderInPlace, file.Error(), path);
        FailWriting(path, file.Error());
    }
    // A save killed between naming its new file and putting it in place
    // leaves that file under its temporary name: the next save clears it.
    RemoveLeftovers(path, folder);
}

} // namespace

// Whole files.

QByteArray SafeFile::ReadWhole(const QString& path, ReadNote* note, qint64 limit)
{
    int error = 0;
    const SystemHandle file = OpenToRead(path, &error);
    if (!file.IsOpen()) {
        // A folder, where the system opens none to be read.
        if (IdentityOfPath(path, true).folder)
            ThrowFileError(FileFailure::IsFolder, 0, path);
        FailOpening(path, error);
    }
    FileIdentity before = IdentityOfHandle(file.Get(), &error);
    if (!before.exists)
        ThrowFileError(FileFailure::ReadFailed, error, path);
    if (before.folder)
        ThrowFileError(FileFailure::IsFolder, 0, path);
    // A device or a pipe, not a file on a disk.
    if (!before.regularFile)
        ThrowFileError(FileFailure::NotRegular, 0, path);
    const bool restored = ReplayJournal(file.Get(), path);
    if (restored && !(before = IdentityOfHandle(file.Get(), &error)).exists)
        ThrowFileError(FileFailure::ReadFailed, error, path);
    if (limit >= 0 && before.size > limit)
        ThrowFileError(FileFailure::TooLarge, 0, path, QString(), before.size, limit);
    QByteArray bytes;
    try {
        if (!ReadAll(file.Get(), bytes, before.size, limit, &error)) {
            if (error == EFBIG)
                ThrowFileError(FileFailure::ChangedWhileReading, 0, path);
            ThrowFileError(FileFailure::ReadFailed, error, path);
        }
    } catch (const std::bad_alloc&) {
        ThrowFileError(FileFailure::TooLarge, ENOMEM, path, QString(), before.size);
    }
    if (afterReadHook)
        afterReadHook(path);
    // The same file, untouched, from before the read to after it.
    FileIdentity identity = IdentityOfHandle(file.Get(), &error);
    if (!identity.exists)
        ThrowFileError(FileFailure::ReadFailed, error, path);
    if (!before.ChangeTo(identity).isEmpty() || before.changedNs != identity.changedNs ||
        bytes.size() != identity.size)
        ThrowFileError(FileFailure::ChangedWhileReading, 0, path);
    if (note) {
        identity.symbolicLink = IdentityOfPath(path, false).symbolicLink;
        identity.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        note->identity = identity;
        note->restored = restored;
    }
    return bytes;
}

void SafeFile::Replace(const QString& path, const QByteArray& bytes, const FileIdentity* expected)
{
    WriteThroughTemporary(path, bytes, true, expected, false);
}

bool SafeFile::WriteWhole(const QString& path, const QByteArray& bytes, FileError* error,
                          bool ownerOnly)
{
    try {
        WriteThroughTemporary(path, bytes, false, nullptr, ownerOnly);
        return true;
    } catch (const EFileError& failure) {
        if (error)
            *error = failure.Error();
        return false;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = FileError{FileFailure::WriteFailed, ENOMEM, path, QString(), 0, 0};
        return false;
    }
}

bool SafeFile::Remove(const QString& path, int* error)
{
    const int failure = RemoveFile(path);
    if (failure == 0 || failure == ENOENT)
        return true;
    if (error)
        *error = failure;
    return false;
}

QString SafeFile::DataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ofertis");
}

QString SafeFile::JournalFolder()
{
    return DataFolder() + QStringLiteral("/journal");
}

bool SafeFile::MakePrivateFolder(const QString& path, FileError* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int failure = MakeOwnFolder(path);
    if (failure == 0)
        return true;
    if (error)
        *error = FileError{failure == ENOENT || failure == ENOTDIR ? FileFailure::FolderMissing
                                                                   : FileFailure::FolderUnusable,
                           failure,
                           path,
                           QString(),
                           0,
                           0};
    return false;
}

QStringList SafeFile::RestoreInterrupted()
{
    return ReplayJournals();
}

void SafeFile::SetAfterReadHook(void (*hook)(const QString& path))
{
    afterReadHook = hook;
}

void SafeFile::SetRewriteHook(void (*hook)(RewriteStep step, const QString& path))
{
    rewriteHook = hook;
}

// New files.

NewFile::NewFile(const QString& path) : path_(path), folder_(QFileInfo(path).absolutePath()) {}

NewFile::~NewFile()
{
    RemoveName();
}

bool NewFile::WithNewName(const std::function<bool(const QString&)>& take)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = TemporaryName(path_, folder_);
        if (take(name)) {
            temporary_ = name;
            return true;
        }
        if (error_ != EEXIST)
            return false;
    }
    return false;
}

void NewFile::RemoveName()
{
    // Closed first: a system may refuse to remove a file held open.
    file_.Reset();
    if (!temporary_.isEmpty())
        RemoveFile(std::exchange(temporary_, QString()));
}

// What both systems' files share.

QString filesystem::WrittenPath(const QString& path)
{
    const QFileInfo file(QFileInfo(path).absoluteFilePath());
    if (file.isSymbolicLink() && !file.canonicalFilePath().isEmpty())
        return file.canonicalFilePath();
    return file.absoluteFilePath();
}

QString filesystem::TemporaryName(const QString& path, const QString& folder)
{
    return folder + QStringLiteral("/.%1.%2.tmp")
                        .arg(QFileInfo(path).fileName())
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

void filesystem::FailWriting(const QString& path, int error)
{
    ThrowFileError(FileFailure::WriteFailed, error, path);
}

void filesystem::FailFolder(const QString& folder, int error)
{
    if (error == ENOENT || error == ENOTDIR || error == 0)
        ThrowFileError(FileFailure::FolderMissing, error, folder);
    ThrowFileError(FileFailure::FolderUnusable, error, folder);
}

void filesystem::FailCreating(const QString& path, const QString& folder, int error)
{
    if (IsPermission(error))
        ThrowFileError(FileFailure::CreateDenied, error, folder);
    if (error == ENOENT)
        ThrowFileError(FileFailure::FolderMissing, error, folder);
    FailWriting(path, error);
}

void filesystem::FailOpening(const QString& path, int error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (error == ENOENT && !QFileInfo(folder).isDir())
        ThrowFileError(FileFailure::FolderMissing, error, folder);
    if (error == ENOENT)
        ThrowFileError(FileFailure::Missing, error, path);
    if (IsPermission(error))
        ThrowFileError(FileFailure::ReadDenied, error, path);
    ThrowFileError(FileFailure::ReadFailed, error, path);
}
