// The one file of the program that calls the system's file functions: a port
// to another system writes this file again.
#include "file/FileIdentity.h"
#include "file/FolderHandle.h"
#include "file/PosixIo.h"
#include "file/SafeFile.h"
#include "file/SaveJournal.h"
#include "file/SystemFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>

using namespace filesystem;
using namespace posixio;

namespace {

void (*afterReadHook)(const QString&) = nullptr;

bool IsPermission(int error)
{
    return error == EACCES || error == EPERM;
}

// Rewrites the existing file at path in place: its old bytes kept in a
// journal first, and put back when the rewrite fails. No journal, no rewrite:
// a rewrite killed midway would leave a broken file with nothing to undo it.
void RewriteInPlace(const QString& path, const QByteArray& bytes, const QString& folder,
                    const FileIdentity* expected)
{
    Fd fd(::open(Native(path).constData(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        if (IsPermission(error))
            ThrowFileError(FileFailure::RewriteDenied, error, path, folder);
        FailWriting(path, error);
    }
    // An earlier rewrite of this file that never completed is undone first.
    savejournal::Replay(fd.Get(), path);
    RequireUnchanged(path, expected);
    struct stat st
    {
    };
    QByteArray old;
    if (::fstat(fd.Get(), &st) != 0 || !ReadAllFrom(fd.Get(), old, st.st_size))
        ThrowFileError(FileFailure::RewriteUnreadable, errno, path);
    int journalError = 0;
    SaveJournal journal = SaveJournal::Begin(path, IdentityOf(st), old, bytes, &journalError);
    if (!journal.IsOpen())
        ThrowFileError(FileFailure::NoJournal, journalError, path, SafeFile::JournalFolder());
    if (Overwrite(fd.Get(), bytes) && fd.Close()) {
        journal.Finish();
        return;
    }
    const int error = errno;
    const bool restored = fd.Get() >= 0 && Overwrite(fd.Get(), old);
    // Not restored: the journal stays, for the next read to put them back.
    if (restored)
        journal.Finish();
    ThrowFileError(restored ? FileFailure::WriteFailed : FileFailure::RewriteNotRestored, error,
                   path);
}

// Gives the new file at fd the extended attributes of the file at path (its
// ACL among them); those the file system or the process cannot set are left.
void CopyAttributes(const QByteArray& path, int fd)
{
    ssize_t size = ::listxattr(path.constData(), nullptr, 0);
    if (size <= 0)
        return;
    QByteArray names(size, '\0');
    size = ::listxattr(path.constData(), names.data(), size_t(names.size()));
    if (size <= 0)
        return;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (length < 0)
            continue;
        QByteArray value(length, '\0');
        if (::getxattr(path.constData(), name.constData(), value.data(), size_t(length)) == length)
            (void)::fsetxattr(fd, name.constData(), value.constData(), size_t(length), 0);
    }
}

// Removes the temporary files that saves of the file at path killed before
// their rename left in folder: those no running save holds locked.
void RemoveLeftovers(const QString& path, const QString& folder)
{
    const QString prefix = QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        if (name.size() != prefix.size() + 16 + 4)
            continue;
        const QByteArray leftover = Native(dir.filePath(name));
        const Fd fd(::open(leftover.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(leftover.constData());
    }
}

} // namespace

// SafeFile::Replace, and without its rewrites in place SafeFile::WriteWhole.
void filesystem::WriteThroughTemporary(const QString& Path, const QByteArray& Bytes, bool inPlace,
                                       const FileIdentity* expected, bool ownerOnly)
{
    // A link is followed: its target gets the new content.
    const QString path = WrittenPath(Path);
    const QString folder = QFileInfo(path).absolutePath();

    struct stat existing
    {
    };
    const bool exists = ::stat(Native(path).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        ThrowFileError(FileFailure::FolderInPlace, 0, path);
    struct stat folderInfo
    {
    };
    if (::stat(Native(folder).constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        FailFolder(folder, errno);

    // A file with other names (hard links) is rewritten where it is, so that
    // every name sees the new content.
    const bool rewritable = inPlace && exists && S_ISREG(existing.st_mode);
    if (rewritable && existing.st_nlink > 1) {
        RewriteInPlace(path, Bytes, folder, expected);
        return;
    }

    // The new file, beside the old one: without a name while it is written
    // (O_TMPFILE), where the file system allows, so that a program killed
    // meanwhile leaves nothing behind; else under a name of its own.
    QByteArray temporary;
    // 0666: the user's umask decides, as for any new file; a file of the
    // owner's alone is never readable by others, not even while written.
    const mode_t created = ownerOnly ? 0600 : 0666;
    int fd = ::open(Native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, created);
    const bool unnamed = fd >= 0;
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = Native(TemporaryName(path, folder));
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, created);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        if (rewritable && IsPermission(error)) {
            RewriteInPlace(path, Bytes, folder, expected);
            return;
        }
        FailCreating(path, folder, error);
    }
    Fd file(fd);
    // Held until the file is in place: another save's cleanup leaves it.
    (void)::flock(file.Get(), LOCK_EX);
    const auto fail = [&](int error) {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        FailWriting(path, error);
    };
    if (!WriteAllAt(file.Get(), Bytes, 0))
        fail(errno);
    // The old file's owner and group where the process may give them (root,
    // or a group of the user's own), then its mode, then its extended
    // attributes (an ACL's mask then stands for the group's bits again).
    // A file of the owner's alone takes nothing of the old one.
    const bool inherit = exists && !ownerOnly;
    if (inherit && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(file.Get(), existing.st_uid, existing.st_gid) != 0)
        (void)::fchown(file.Get(), ::geteuid(), existing.st_gid);
    if ((inherit || ownerOnly) &&
        ::fchmod(file.Get(), inherit ? existing.st_mode & 07777 : 0600) != 0)
        fail(errno);
    if (inherit)
        CopyAttributes(Native(path), file.Get());
    if (::fsync(file.Get()) != 0)
        fail(errno);
    if (unnamed) {
        // Complete: it gets a name beside the file, then takes its place.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.Get());
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temporary = Native(TemporaryName(path, folder));
            linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, temporary.constData(),
                              AT_SYMLINK_FOLLOW) == 0 ||
                     (errno == ENOENT && ::linkat(file.Get(), "", AT_FDCWD, temporary.constData(),
                                                  AT_EMPTY_PATH) == 0);
            if (!linked && errno != EEXIST)
                break;
        }
        if (!linked) {
            temporary.clear();
            fail(errno);
        }
    }
    // Closed, its error checked, while a second descriptor keeps the lock.
    const Fd lock(::fcntl(file.Get(), F_DUPFD_CLOEXEC, 0));
    if (!file.Close())
        fail(errno);
    try {
        RequireUnchanged(path, expected);
    } catch (const EFileError&) {
        ::unlink(temporary.constData());
        throw;
    }
    if (::rename(temporary.constData(), Native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (error == EISDIR)
            ThrowFileError(FileFailure::FolderInPlace, error, path);
        FailWriting(path, error);
    }
    // A save killed between naming its new file and putting it in place
    // leaves that file under its temporary name: the next save clears it.
    RemoveLeftovers(path, folder);
}

// Whole files.

QByteArray SafeFile::ReadWhole(const QString& path, ReadNote* note, qint64 limit)
{
    // Not blocking on a named pipe; regular files ignore the flag.
    Fd fd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0)
        FailOpening(path, errno);
    struct stat st
    {
    };
    if (::fstat(fd.Get(), &st) != 0)
        ThrowFileError(FileFailure::ReadFailed, errno, path);
    if (S_ISDIR(st.st_mode))
        ThrowFileError(FileFailure::IsFolder, 0, path);
    if (!S_ISREG(st.st_mode))
        ThrowFileError(FileFailure::NotRegular, 0, path);
    const bool restored = savejournal::Replay(fd.Get(), path);
    if (restored && ::fstat(fd.Get(), &st) != 0)
        ThrowFileError(FileFailure::ReadFailed, errno, path);
    if (limit >= 0 && st.st_size > limit)
        ThrowFileError(FileFailure::TooLarge, 0, path, QString(), st.st_size, limit);
    QByteArray bytes;
    try {
        if (!ReadAllFrom(fd.Get(), bytes, st.st_size, limit)) {
            if (errno == EFBIG)
                ThrowFileError(FileFailure::ChangedWhileReading, 0, path);
            ThrowFileError(FileFailure::ReadFailed, errno, path);
        }
    } catch (const std::bad_alloc&) {
        ThrowFileError(FileFailure::TooLarge, ENOMEM, path, QString(), st.st_size);
    }
    if (afterReadHook)
        afterReadHook(path);
    // The same file, untouched, from before the read to after it.
    struct stat after
    {
    };
    if (::fstat(fd.Get(), &after) != 0)
        ThrowFileError(FileFailure::ReadFailed, errno, path);
    const FileIdentity identity = IdentityOf(after);
    const FileIdentity before = IdentityOf(st);
    if (!before.ChangeTo(identity).isEmpty() || before.changedNs != identity.changedNs ||
        bytes.size() != identity.size)
        ThrowFileError(FileFailure::ChangedWhileReading, 0, path);
    if (note) {
        note->identity = identity;
        struct stat name
        {
        };
        note->identity.symbolicLink =
            ::lstat(Native(path).constData(), &name) == 0 && S_ISLNK(name.st_mode);
        note->identity.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        note->restored = restored;
    }
    return bytes;
}

QStringList SafeFile::RestoreInterrupted()
{
    return savejournal::ReplayAll();
}

void SafeFile::SetAfterReadHook(void (*hook)(const QString& path))
{
    afterReadHook = hook;
}

bool SafeFile::Remove(const QString& path, int* error)
{
    if (::unlink(Native(path).constData()) == 0 || errno == ENOENT)
        return true;
    if (error)
        *error = errno;
    return false;
}

// Identities.

FileIdentity FileIdentity::Of(const QString& Path)
{
    struct stat status;
    if (::lstat(Native(Path).constData(), &status) != 0)
        return FileIdentity();
    return IdentityOf(status);
}

FileIdentity FileIdentity::OfTarget(const QString& Path)
{
    struct stat status;
    if (::stat(Native(Path).constData(), &status) != 0)
        return FileIdentity();
    FileIdentity identity = IdentityOf(status);
    identity.symbolicLink =
        ::lstat(Native(Path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
    return identity;
}

FileIdentity FileIdentity::OfHandle(int handle)
{
    struct stat status;
    if (handle < 0 || ::fstat(handle, &status) != 0)
        return FileIdentity();
    return IdentityOf(status);
}

QString FileIdentity::ChangeOnDisk(const QString& Path) const
{
    const FileIdentity now = OfTarget(Path);
    const QString change = ChangeTo(now);
    if (!change.isEmpty() || sha256.isEmpty() || now.changedNs == changedNs)
        return change;
    // Size and time as they were, yet touched since: the content decides.
    const Fd fd(::open(Native(Path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    QByteArray bytes;
    if (fd.Get() < 0 || !ReadAllFrom(fd.Get(), bytes, now.size, SafeFile::MaxReadSize) ||
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256) != sha256)
        return QStringLiteral("foi alterado por outro programa");
    return QString();
}
