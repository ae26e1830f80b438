// The journals of rewrites in place on POSIX calls: the user's folder of
// journals held open, and the journals in it, never reached through a link.
// What is trusted and replayed is decided in SaveJournal.cpp.
#include "file/PosixIo.h"
#include "file/SaveJournal.h"

#include <dirent.h>
#include <sys/file.h>

using namespace filesystem;
using namespace posixio;

namespace savejournal {

// An existing folder (EEXIST) is opened as it is, its mode untouched; the caller uses Restrict for
// that. With O_DIRECTORY and O_NOFOLLOW, a link at path fails to open, and so does a file that is
// not a folder. On failure the returned folder is not open and *error holds errno.
JournalFolder JournalFolder::Open(const QString& path, bool create, int* error)
{
    JournalFolder folder;
    if (create && ::mkdir(Native(path).constData(), 0700) != 0 && errno != EEXIST) {
        *error = errno;
        return folder;
    }
    folder.handle_.Reset(
        ::open(Native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen())
        *error = errno;
    return folder;
}

// Works on the open handle, so the folder already opened is changed, whatever path names by now.
bool JournalFolder::Restrict(int* error) const
{
    if (::fchmod(int(handle_.Get()), 0700) == 0)
        return true;
    *error = errno;
    return false;
}

// Stats the name relative to the folder without following a link, so a link reports its own
// identity. A failed stat, such as a missing name, gives an empty FileIdentity.
FileIdentity JournalFolder::IdentityOf(const QString& name) const
{
    struct stat status
    {
    };
    if (::fstatat(int(handle_.Get()), Native(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return FileIdentity();
    return posixio::IdentityOf(status);
}

// O_NONBLOCK keeps the open from waiting if the name is a named pipe. LOCK_NB makes a lock held by
// a running save fail at once with EWOULDBLOCK. On failure the local handle closes the file as it
// goes.
SystemHandle JournalFolder::OpenLocked(const QString& name, int* error) const
{
    SystemHandle file(::openat(int(handle_.Get()), Native(name).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.IsOpen() || ::flock(int(file.Get()), LOCK_EX | LOCK_NB) != 0) {
        *error = errno;
        return SystemHandle();
    }
    return file;
}

// O_EXCL fails with EEXIST on any existing name, a link included. The lock waits rather than
// failing, and it is held for as long as the returned handle stays open.
SystemHandle JournalFolder::CreateLocked(const QString& name, int* error) const
{
    SystemHandle file(::openat(int(handle_.Get()), Native(name).constData(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.IsOpen() || ::flock(int(file.Get()), LOCK_EX) != 0) {
        *error = errno;
        return SystemHandle();
    }
    return file;
}

// Both names are relative to the same open folder, so a rename never leaves it.
bool JournalFolder::Rename(const QString& from, const QString& to, int* error) const
{
    const int folder = int(handle_.Get());
    if (::renameat(folder, Native(from).constData(), folder, Native(to).constData()) == 0)
        return true;
    *error = errno;
    return false;
}

// Failure is ignored. With flags 0, only a name that is not a folder is removed.
void JournalFolder::Remove(const QString& name) const
{
    ::unlinkat(int(handle_.Get()), Native(name).constData(), 0);
}

// Makes created, renamed and removed names durable; the result is ignored.
void JournalFolder::Sync() const
{
    (void)::fsync(int(handle_.Get()));
}

// closedir closes the descriptor fdopendir was given, so a duplicate is used to keep handle_ open.
// Failure gives an empty list, the same as an empty folder, and "." and ".." are not filtered out.
QStringList JournalFolder::Names() const
{
    QStringList names;
    const int copy = ::fcntl(int(handle_.Get()), F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir))
        names << QFile::decodeName(entry->d_name);
    ::closedir(dir);
    return names;
}

// O_NOFOLLOW refuses only a link as the last component; links in the folders above it are still
// followed.
SystemHandle OpenNamedFile(const QString& path, int* error)
{
    SystemHandle file(::open(Native(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen())
        *error = errno;
    return file;
}

} // namespace savejournal
