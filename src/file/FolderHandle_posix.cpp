// Folders held open and the files written into them, on POSIX systems: the
// extraction's half of the file layer.
#include "file/FolderHandle.h"
#include "file/PosixIo.h"
#include "file/SystemFiles.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace filesystem;
using namespace posixio;

namespace {

// The process's file mode creation mask, read without changing it where
// the system tells it.
mode_t CurrentUmask()
{
    // umask() tells the mask only by setting it, for every thread at once; /proc reads it without
    // a change.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            // Skips "Umask:" and reads the rest as octal: a line "Umask:\t0022" gives 022.
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(mask & 0777);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// O_DIRECTORY fails on anything but a folder (ENOTDIR), O_NOFOLLOW on a link as last part.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

// Folders.

void filesystem::CloseSystemHandle(std::intptr_t handle)
{
    ::close(int(handle));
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
    // Any failure, not only a missing name, gives Missing; the error number tells them apart.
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

int FolderHandle::SetMode(std::uint32_t mode) const
{
    // Permission bits plus set-user, set-group and sticky bits, less the umask: mode 0777 with a
    // umask of 022 gives 0755.
    return ::fchmod(int(handle_), mode_t(mode & 07777) & ~CurrentUmask()) == 0 ? 0 : errno;
}

int FolderHandle::SetModifiedTime(const FileTime& modified) const
{
    // The first entry, access time, is left as it is; the second sets the modification time.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(modified.seconds), long(modified.nanoseconds)}};
    return ::futimens(int(handle_), times) == 0 ? 0 : errno;
}

// Files written into a folder.

PartialFile::PartialFile(const FolderHandle& folder) : folder_(folder.Handle())
{
    const int dir = int(folder_);
    // 0666: the user's umask decides, as for any new file.
    handle_ = ::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (IsOpen())
        return;
    // Up to 100 random names; only EEXIST, a name taken, leads to another try.
    for (int attempt = 0; attempt < 100 && !IsOpen(); ++attempt) {
        name_ = Native(PartialName());
        handle_ = ::openat(dir, name_.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (!IsOpen() && errno != EEXIST)
            break;
    }
    error_ = errno;
    // So the destructor never removes a file of that name this object did not create.
    if (!IsOpen())
        name_.clear();
}

PartialFile::~PartialFile()
{
    if (IsOpen())
        ::close(int(handle_));
    // A name still held means Commit did not finish: the unfinished file is removed.
    if (!name_.isEmpty())
        ::unlinkat(int(folder_), name_.constData(), 0);
}

bool PartialFile::Write(const char* data, std::int64_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(int(handle_), data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        // No bytes written counts as ENOSPC, so the loop cannot spin; a short write goes on with
        // the rest.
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
    // With mode 0644 and a umask of 022 the file gets 0644; with no mode it keeps what it was
    // created with, 0666 less 022 giving 0644, and 0444 when readOnly.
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
        // The name is taken and linkat does not replace, so the file gets a temporary name,
        // renamed over the target below.
        if (errno != EEXIST)
            return Failed();
        for (int attempt = 0; attempt < 100 && name_.isEmpty(); ++attempt) {
            const QByteArray temporary = Native(PartialName());
            if (Link(temporary))
                name_ = temporary;
            else if (errno != EEXIST)
                return Failed();
        }
        if (name_.isEmpty())
            return Failed();
    }
    // Closed first, so a late error of the close keeps the file from being put in place; the
    // destructor then removes it.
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
    // handle_ is -1 before the close, so the destructor never closes it again, even after a
    // failure.
    if (::close(int(std::exchange(handle_, -1))) != 0)
        return Failed();
    return true;
}

bool PartialFile::Link(const QByteArray& name)
{
    const int dir = int(folder_);
    // Linking the descriptor's /proc entry with AT_SYMLINK_FOLLOW gives a name to the file it
    // refers to, including an O_TMPFILE file that has none.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(qint64(handle_));
    if (::linkat(AT_FDCWD, self.constData(), dir, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    // Without /proc.
    return ::linkat(int(handle_), "", dir, name.constData(), AT_EMPTY_PATH) == 0;
}
