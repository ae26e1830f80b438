#pragma once

// What the file layer's POSIX files share: descriptors closed by scope, whole
// reads and writes at an offset, identities. Included by the *_posix.cpp files
// alone.
#include "file/FileIdentity.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace posixio {

inline QByteArray Native(const QString& path)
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
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = other.Release();
        }
        return *this;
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
inline bool WriteAllAt(int fd, const char* data, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

inline bool WriteAllAt(int fd, const QByteArray& bytes, off_t offset)
{
    return WriteAllAt(fd, bytes.constData(), bytes.size(), offset);
}

// Puts bytes as the whole content of the open file, synced to disk; false
// with errno set on failure.
inline bool Overwrite(int fd, const QByteArray& bytes)
{
    return WriteAllAt(fd, bytes, 0) && ::ftruncate(fd, off_t(bytes.size())) == 0 &&
           ::fsync(fd) == 0;
}

// Reads the whole file from its start, room first made for expected bytes
// and at most limit read (-1: no limit); false with errno set on failure
// (EFBIG past the limit). Memory the bytes cannot have throws bad_alloc.
inline bool ReadAllFrom(int fd, QByteArray& bytes, qint64 expected = 0, qint64 limit = -1)
{
    bytes = QByteArray();
    bytes.reserve(qsizetype(expected) + 1);
    off_t offset = 0;
    for (;;) {
        if (bytes.capacity() - bytes.size() < (1 << 16))
            bytes.reserve(bytes.size() + std::max<qsizetype>(bytes.size() / 2, 1 << 16) + 1);
        const qsizetype room = bytes.capacity() - bytes.size();
        const qsizetype at = bytes.size();
        bytes.resize(at + room);
        const ssize_t n = ::pread(fd, bytes.data() + at, size_t(room), offset);
        bytes.resize(at + std::max<qsizetype>(n, 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        offset += n;
        if (limit >= 0 && offset > limit) {
            errno = EFBIG;
            return false;
        }
    }
}

// The identity a file's status tells.
inline FileIdentity IdentityOf(const struct stat& status)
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
    identity.changedNs =
        std::int64_t(status.st_ctim.tv_sec) * 1000000000 + std::int64_t(status.st_ctim.tv_nsec);
    identity.links = status.st_nlink;
    identity.userId = status.st_uid;
    identity.groupId = status.st_gid;
    identity.ownedByUser = status.st_uid == ::geteuid();
    return identity;
}

// The identity of an open file; nothing (exists false) when it cannot be told.
inline FileIdentity IdentityOfFd(int fd)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 ? IdentityOf(status) : FileIdentity();
}

// Syncs a folder's entries (a name created, renamed or removed) to disk.
inline void SyncFolder(const QString& folder)
{
    const Fd dir(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        (void)::fsync(dir.Get());
}

} // namespace posixio
