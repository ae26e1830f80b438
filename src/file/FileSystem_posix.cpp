// Whole files and identities on POSIX calls: what SystemFiles.h asks of each
// system, and nothing it decides (SafeFile.cpp does).
#include "file/FileIdentity.h"
#include "file/PosixIo.h"
#include "file/SystemFiles.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace filesystem;
using namespace posixio;

namespace {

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

// The last part of path, as the system names it.
QByteArray BaseName(const QString& path)
{
    return Native(QFileInfo(path).fileName());
}

// Sets *error to errno and says false.
bool Failed(int* error)
{
    *error = errno;
    return false;
}

} // namespace

// Identities.

FileIdentity filesystem::IdentityOfPath(const QString& path, bool followLinks, int* error)
{
    struct stat status
    {
    };
    const QByteArray name = Native(path);
    if ((followLinks ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) !=
        0) {
        if (error)
            *error = errno;
        return FileIdentity();
    }
    return IdentityOf(status);
}

FileIdentity filesystem::IdentityOfHandle(std::intptr_t handle, int* error)
{
    struct stat status
    {
    };
    if (::fstat(int(handle), &status) != 0) {
        if (error)
            *error = errno;
        return FileIdentity();
    }
    return IdentityOf(status);
}

FileIdentity filesystem::IdentityOfDescriptor(int descriptor)
{
    return IdentityOfHandle(descriptor);
}

// Whole files.

SystemHandle filesystem::OpenToRead(const QString& path, int* error)
{
    // Not blocking on a named pipe; regular files ignore the flag.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        *error = errno;
    return SystemHandle(fd);
}

SystemHandle filesystem::OpenToRewrite(const QString& path, int* error)
{
    const int fd = ::open(Native(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        *error = errno;
    return SystemHandle(fd);
}

bool filesystem::ReadAll(std::intptr_t handle, QByteArray& bytes, qint64 expected, qint64 limit,
                         int* error)
{
    return ReadAllFrom(int(handle), bytes, expected, limit) || Failed(error);
}

bool filesystem::Overwrite(std::intptr_t handle, const QByteArray& bytes, int* error)
{
    return posixio::Overwrite(int(handle), bytes) || Failed(error);
}

bool filesystem::Close(SystemHandle& handle, int* error)
{
    return ::close(int(handle.Release())) == 0 || Failed(error);
}

int filesystem::RemoveFile(const QString& path)
{
    return ::unlink(Native(path).constData()) == 0 ? 0 : errno;
}

void filesystem::RemoveUnlessHeld(const QString& path)
{
    // A running save holds a lock on its temporary file until it is in place.
    const QByteArray name = Native(path);
    const Fd fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
        ::unlink(name.constData());
}

int filesystem::RefusesReplacement(const FileIdentity&)
{
    return 0;
}

int filesystem::MakeOwnFolder(const QString& path)
{
    if (::mkdir(Native(path).constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    const Fd folder(
        ::open(Native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    {
    };
    if (folder.Get() < 0) {
        const int error = errno;
        // A link to a folder is no folder opened with O_DIRECTORY | O_NOFOLLOW.
        return ::lstat(Native(path).constData(), &status) == 0 && S_ISLNK(status.st_mode) ? ELOOP
                                                                                          : error;
    }
    if (::fstat(folder.Get(), &status) != 0)
        return errno;
    if (status.st_uid != ::geteuid())
        return EPERM;
    // Changed through the folder opened, never through a link put there.
    if ((status.st_mode & 077) != 0 && ::fchmod(folder.Get(), 0700) != 0)
        return errno;
    return 0;
}

// New files.

bool NewFile::Create(bool ownerOnly)
{
    // 0666: the user's umask decides, as for any new file; a file of the
    // owner's alone is never readable by others, not even while written.
    const mode_t mode = ownerOnly ? 0600 : 0666;
    // The folder held: the file is made, named and put in place in it,
    // wherever its path leads meanwhile.
    folderHandle_.Reset(::open(Native(folder_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderHandle_.IsOpen())
        return Failed(&error_);
    const int folder = int(folderHandle_.Get());
    // Without a name while it is written (O_TMPFILE), where the file system
    // allows, so that a program killed meanwhile leaves nothing behind.
    int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        WithNewName([&](const QString& name) {
            fd = ::openat(folder, BaseName(name).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            return fd >= 0 || Failed(&error_);
        });
    } else if (fd < 0) {
        error_ = errno;
    }
    if (fd < 0)
        return false;
    file_.Reset(fd);
    // Held until the file is in place: another save's cleanup leaves it.
    (void)::flock(fd, LOCK_EX);
    return true;
}

bool NewFile::Write(const QByteArray& bytes)
{
    return WriteAllAt(int(file_.Get()), bytes, 0) || Failed(&error_);
}

bool NewFile::Finish(const FileIdentity& existing, bool ownerOnly)
{
    const int fd = int(file_.Get());
    // The old file's owner and group where the process may give them (root,
    // or a group of the user's own), then its mode, then its extended
    // attributes (an ACL's mask then stands for the group's bits again).
    // A file of the owner's alone takes nothing of the old one.
    const bool inherit = existing.exists && !ownerOnly;
    if (inherit && (existing.userId != ::geteuid() || existing.groupId != ::getegid()) &&
        ::fchown(fd, existing.userId, existing.groupId) != 0)
        (void)::fchown(fd, ::geteuid(), existing.groupId);
    if ((inherit || ownerOnly) && ::fchmod(fd, inherit ? existing.mode & 07777 : 0600) != 0)
        return Failed(&error_);
    if (inherit)
        CopyAttributes(Native(path_), fd);
    return ::fsync(fd) == 0 || Failed(&error_);
}

bool NewFile::Close()
{
    const int fd = int(file_.Get());
    if (temporary_.isEmpty()) {
        // Complete: it gets a name beside the file, then takes its place.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        const int folder = int(folderHandle_.Get());
        const bool linked = WithNewName([&](const QString& name) {
            const QByteArray target = BaseName(name);
            return ::linkat(AT_FDCWD, self.constData(), folder, target.constData(),
                            AT_SYMLINK_FOLLOW) == 0 ||
                   (errno == ENOENT &&
                    ::linkat(fd, "", folder, target.constData(), AT_EMPTY_PATH) == 0) ||
                   Failed(&error_);
        });
        if (!linked)
            return false;
    }
    // Closed, its error checked, while a second descriptor keeps the lock.
    lock_.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    return filesystem::Close(file_, &error_);
}

bool NewFile::PutInPlace(const FileIdentity&)
{
    const int folder = int(folderHandle_.Get());
    if (::renameat(folder, BaseName(temporary_).constData(), folder, BaseName(path_).constData()) !=
        0)
        return Failed(&error_);
    temporary_.clear();
    return true;
}
