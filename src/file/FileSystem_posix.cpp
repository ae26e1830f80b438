// The one file of the program that calls the system's file functions: a port
// to another system writes this file again.
#include "file/FileIdentity.h"
#include "file/FolderHandle.h"
#include "file/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// An open file descriptor, closed when the scope ends.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    // Closes now; false (errno set) when the close reports an error.
    bool Close() { return ::close(Release()) == 0; }

private:
    int fd_;
};

// Writes all of bytes at offset; false with errno set on failure.
bool WriteAllAt(int fd, const QByteArray& bytes, off_t offset)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(left), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        left -= n;
        offset += n;
    }
    return true;
}

// Reads the whole file from its start; false with errno set on failure.
bool ReadAllFrom(int fd, QByteArray& bytes)
{
    bytes.clear();
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk.data(), size_t(chunk.size()), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk.constData(), n);
        offset += n;
    }
}

bool IsPermission(int error)
{
    return error == EACCES || error == EPERM;
}

[[noreturn]] void FailWriting(const QString& path, int error)
{
    ThrowFileError(FileFailure::WriteFailed, error, path);
}

// Rewrites the existing file at path in place, putting its old bytes back
// when the rewrite fails.
void RewriteInPlace(const QString& path, const QByteArray& bytes, const QString& folder)
{
    Fd fd(::open(Native(path).constData(), O_RDWR | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        if (IsPermission(error))
            ThrowFileError(FileFailure::RewriteDenied, error, path, folder);
        FailWriting(path, error);
    }
    QByteArray old;
    if (!ReadAllFrom(fd.Get(), old))
        ThrowFileError(FileFailure::RewriteUnreadable, errno, path);
    if (WriteAllAt(fd.Get(), bytes, 0) && ::ftruncate(fd.Get(), off_t(bytes.size())) == 0 &&
        ::fsync(fd.Get()) == 0 && fd.Close())
        return;
    const int error = errno;
    const bool restored = fd.Get() >= 0 && WriteAllAt(fd.Get(), old, 0) &&
                          ::ftruncate(fd.Get(), off_t(old.size())) == 0 && ::fsync(fd.Get()) == 0;
    ThrowFileError(restored ? FileFailure::WriteFailed : FileFailure::RewriteNotRestored, error,
                   path);
}

// SafeFile::Replace, and without its rewrites in place SafeFile::WriteWhole.
void WriteThroughTemporary(const QString& Path, const QByteArray& Bytes, bool inPlace)
{
    // A link is followed: its target gets the new content.
    QString path = QFileInfo(Path).absoluteFilePath();
    if (QFileInfo(path).isSymLink() && !QFileInfo(path).canonicalFilePath().isEmpty())
        path = QFileInfo(path).canonicalFilePath();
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
    if (::stat(Native(folder).constData(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR || error == 0)
            ThrowFileError(FileFailure::FolderMissing, error, folder);
        ThrowFileError(FileFailure::FolderUnusable, error, folder);
    }

    // A file with other names (hard links) is rewritten where it is, so that
    // every name sees the new content.
    const bool rewritable = inPlace && exists && S_ISREG(existing.st_mode);
    if (rewritable && existing.st_nlink > 1) {
        RewriteInPlace(path, Bytes, folder);
        return;
    }

    // The new file, beside the old one: without a name while it is written
    // (O_TMPFILE), where the file system allows, so that a program killed
    // meanwhile leaves nothing behind; else under a name of its own.
    const auto temporaryName = [&] {
        return Native(folder +
                      QStringLiteral("/.%1.%2.tmp")
                          .arg(QFileInfo(path).fileName())
                          .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
    };
    QByteArray temporary;
    // 0666: the user's umask decides, as for any new file.
    int fd = ::open(Native(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    if (!unnamed && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temporary = temporaryName();
            fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
    }
    if (fd < 0) {
        const int error = errno;
        if (rewritable && IsPermission(error)) {
            RewriteInPlace(path, Bytes, folder);
            return;
        }
        if (IsPermission(error))
            ThrowFileError(FileFailure::CreateDenied, error, folder);
        if (error == ENOENT)
            ThrowFileError(FileFailure::FolderMissing, error, folder);
        FailWriting(path, error);
    }
    Fd file(fd);
    const auto fail = [&](int error) {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        FailWriting(path, error);
    };
    if (!WriteAllAt(file.Get(), Bytes, 0))
        fail(errno);
    // The old file's owner and group where the process may give them (root,
    // or a group of the user's own), then its mode.
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(file.Get(), existing.st_uid, existing.st_gid) != 0)
        (void)::fchown(file.Get(), ::geteuid(), existing.st_gid);
    if (exists && ::fchmod(file.Get(), existing.st_mode & 07777) != 0)
        fail(errno);
    if (::fsync(file.Get()) != 0)
        fail(errno);
    if (unnamed) {
        // Complete: it gets a name beside the file, then takes its place.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(file.Get());
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temporary = temporaryName();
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
    if (!file.Close())
        fail(errno);
    if (::rename(temporary.constData(), Native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (error == EISDIR)
            ThrowFileError(FileFailure::FolderInPlace, error, path);
        FailWriting(path, error);
    }
    // A save killed between naming its new file and putting it in place
    // leaves that file under its temporary name: the next save clears it.
    const QString prefix = QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({prefix + QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
        if (name.size() == prefix.size() + 16 + 4)
            ::unlink(Native(dir.filePath(name)).constData());
    }
}

FileIdentity IdentityOf(const struct stat& status)
{
    FileIdentity identity;
    identity.exists = true;
    identity.symbolicLink = S_ISLNK(status.st_mode);
    identity.regularFile = S_ISREG(status.st_mode);
    identity.folder = S_ISDIR(status.st_mode);
    identity.mode = status.st_mode;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modifiedNs =
        std::int64_t(status.st_mtim.tv_sec) * 1000000000 + std::int64_t(status.st_mtim.tv_nsec);
    return identity;
}

// The process's file mode creation mask, read without changing it where
// the system tells it.
mode_t CurrentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

QByteArray PartialName()
{
    return QByteArray(".zip-") +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16)
               .rightJustified(16, '0') +
           ".part";
}

constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

// Whole files.

QByteArray SafeFile::ReadWhole(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Not blocking on a named pipe; regular files ignore the flag.
    Fd fd(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        const int error = errno;
        if (error == ENOENT && !QFileInfo(folder).isDir())
            ThrowFileError(FileFailure::FolderMissing, error, folder);
        if (error == ENOENT)
            ThrowFileError(FileFailure::Missing, error, path);
        if (IsPermission(error))
            ThrowFileError(FileFailure::ReadDenied, error, path);
        ThrowFileError(FileFailure::ReadFailed, error, path);
    }
    struct stat st
    {
    };
    if (::fstat(fd.Get(), &st) == 0 && S_ISDIR(st.st_mode))
        ThrowFileError(FileFailure::IsFolder, 0, path);
    if (::fstat(fd.Get(), &st) == 0 && !S_ISREG(st.st_mode))
        ThrowFileError(FileFailure::NotRegular, 0, path);
    QByteArray bytes;
    if (!ReadAllFrom(fd.Get(), bytes))
        ThrowFileError(FileFailure::ReadFailed, errno, path);
    return bytes;
}

void SafeFile::Replace(const QString& path, const QByteArray& bytes)
{
    WriteThroughTemporary(path, bytes, true);
}

bool SafeFile::WriteWhole(const QString& path, const QByteArray& bytes, FileError* error)
{
    try {
        WriteThroughTemporary(path, bytes, false);
        return true;
    } catch (const EFileError& failure) {
        if (error)
            *error = failure.Error();
        return false;
    }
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
    return IdentityOf(status);
}

FileIdentity FileIdentity::OfHandle(int handle)
{
    struct stat status;
    if (handle < 0 || ::fstat(handle, &status) != 0)
        return FileIdentity();
    return IdentityOf(status);
}

// Folders.

FolderHandle::~FolderHandle()
{
    if (handle_ >= 0)
        ::close(int(handle_));
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), error_(other.error_)
{
}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept
{
    if (this != &other) {
        if (handle_ >= 0)
            ::close(int(handle_));
        handle_ = std::exchange(other.handle_, -1);
        error_ = other.error_;
    }
    return *this;
}

FolderHandle FolderHandle::Open(const QString& path)
{
    const int fd = ::open(Native(path).constData(), FolderFlags);
    return FolderHandle(fd, fd < 0 ? errno : 0);
}

FolderHandle FolderHandle::Duplicate() const
{
    const int fd = ::fcntl(int(handle_), F_DUPFD_CLOEXEC, 0);
    return FolderHandle(fd, fd < 0 ? errno : 0);
}

FolderHandle FolderHandle::OpenChild(const QString& name) const
{
    const int fd = ::openat(int(handle_), Native(name).constData(), FolderFlags);
    return FolderHandle(fd, fd < 0 ? errno : 0);
}

int FolderHandle::MakeChild(const QString& name) const
{
    return ::mkdirat(int(handle_), Native(name).constData(), 0777) == 0 ? 0 : errno;
}

FolderHandle::Kind FolderHandle::KindOf(const QString& name, int* error) const
{
    struct stat st
    {
    };
    if (::fstatat(int(handle_), Native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (error)
            *error = errno;
        return Kind::Missing;
    }
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return S_ISREG(st.st_mode) ? Kind::File : Kind::Other;
}

int SetModifiedTime(const QString& path, const FileTime& modified)
{
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(modified.seconds), long(modified.nanoseconds)}};
    return ::utimensat(AT_FDCWD, Native(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                                            : errno;
}

// Files written into a folder.

PartialFile::PartialFile(const FolderHandle& folder) : folder_(folder.Handle())
{
    const int dir = int(folder_);
    // 0666: the user's umask decides, as for any new file.
    handle_ = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (IsOpen())
        return;
    for (int attempt = 0; attempt < 100 && !IsOpen(); ++attempt) {
        name_ = PartialName();
        handle_ = ::openat(dir, name_.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (!IsOpen() && errno != EEXIST)
            break;
    }
    error_ = errno;
    if (!IsOpen())
        name_.clear();
}

PartialFile::~PartialFile()
{
    if (IsOpen())
        ::close(int(handle_));
    if (!name_.isEmpty())
        ::unlinkat(int(folder_), name_.constData(), 0);
}

bool PartialFile::Write(const char* data, std::int64_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(int(handle_), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool PartialFile::Commit(const QString& name, std::optional<std::uint32_t> mode, bool readOnly,
                         std::optional<FileTime> modified)
{
    const int fd = int(handle_);
    const int dir = int(folder_);
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return Failed();
    mode_t permissions = mode ? mode_t(*mode) & ~CurrentUmask() : st.st_mode & 0777;
    if (!mode && readOnly)
        permissions &= ~mode_t(0222);
    if (::fchmod(fd, permissions) != 0)
        return Failed();
    if (modified) {
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {time_t(modified->seconds), long(modified->nanoseconds)}};
        if (::futimens(fd, times) != 0)
            return Failed();
    }
    const QByteArray target = Native(name);
    if (name_.isEmpty()) {
        // Named at once when the name is free; otherwise under a
        // temporary name that then takes the place of what is there.
        if (Link(target))
            return Close();
        if (errno != EEXIST)
            return Failed();
        for (int attempt = 0; attempt < 100 && name_.isEmpty(); ++attempt) {
            const QByteArray temporary = PartialName();
            if (Link(temporary))
                name_ = temporary;
            else if (errno != EEXIST)
                return Failed();
        }
        if (name_.isEmpty())
            return Failed();
    }
    if (!Close())
        return false;
    if (::renameat(dir, name_.constData(), dir, target.constData()) != 0)
        return Failed();
    name_.clear();
    return true;
}

bool PartialFile::Failed()
{
    error_ = errno;
    return false;
}

bool PartialFile::Close()
{
    if (::close(int(std::exchange(handle_, -1))) != 0)
        return Failed();
    return true;
}

bool PartialFile::Link(const QByteArray& name)
{
    const int dir = int(folder_);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(qint64(handle_));
    if (::linkat(AT_FDCWD, self.constData(), dir, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    // Without /proc.
    return ::linkat(int(handle_), "", dir, name.constData(), AT_EMPTY_PATH) == 0;
}
