// The journals of rewrites in place on the system's file calls: the user's
// folder of journals held open, and every journal opened, created, renamed
// and removed relative to it, never through a link.
#include "file/PosixIo.h"
#include "file/SafeFile.h"
#include "file/SaveJournal.h"

#include <QDir>

#include <dirent.h>
#include <sys/file.h>

using namespace posixio;
using namespace savejournal;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The user's folder of journals, held open when it is the user's alone (made
// so, and made at all, when create); else nothing, with the system's error
// number in *error (EPERM: it is not the user's).
Fd OpenFolder(bool create, int* error)
{
    const QString path = SafeFile::JournalFolder();
    if (create) {
        QDir().mkpath(SafeFile::DataFolder());
        if (::mkdir(Native(path).constData(), 0700) != 0 && errno != EEXIST) {
            *error = errno;
            return Fd();
        }
    }
    Fd folder(::open(Native(path).constData(), kFolderFlags));
    if (folder.Get() < 0) {
        *error = errno;
        if (errno == ELOOP || errno == ENOTDIR)
            Report(path, FolderDistrust(FileIdentity::Of(path)), true);
        return Fd();
    }
    const FileIdentity status = IdentityOfFd(folder.Get());
    const QString distrust = FolderDistrust(status);
    if (!distrust.isEmpty()) {
        Report(path, distrust, true);
        *error = EPERM;
        return Fd();
    }
    // The user's, yet open to others: the user's alone from now on (what
    // others put in it meanwhile is not trusted, being theirs).
    if ((status.mode & 077) != 0 && ::fchmod(folder.Get(), 0700) != 0) {
        *error = errno;
        return Fd();
    }
    return folder;
}

void Remove(int folder, const QString& name)
{
    ::unlinkat(folder, Native(name).constData(), 0);
    (void)::fsync(folder);
}

// Puts a journal that cannot be trusted out of the way, never to be replayed,
// and says so once.
void SetAside(int folder, const QString& name, const QString& why)
{
    const QString aside = SetAsideName(name);
    if (::renameat(folder, Native(name).constData(), folder, Native(aside).constData()) == 0)
        (void)::fsync(folder);
    Report(SafeFile::JournalFolder() + QLatin1Char('/') + name, why);
}

// The journal `name` in the folder, read whole and locked (until `lock` goes),
// when no running save holds it and it is the user's own; a journal that is
// not is set aside.
std::optional<Entry> Take(int folder, const QString& name, Fd& lock)
{
    lock = Fd(
        ::openat(folder, Native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (lock.Get() < 0) {
        if (errno == ELOOP)
            SetAside(folder, name, QStringLiteral("é um link simbólico"));
        return std::nullopt;
    }
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
        return std::nullopt;
    // Its size is known before any of it is read.
    const FileIdentity status = IdentityOfFd(lock.Get());
    const QString distrust = JournalDistrust(status);
    if (!distrust.isEmpty()) {
        SetAside(folder, name, distrust);
        return std::nullopt;
    }
    QByteArray bytes;
    std::optional<Entry> entry;
    if (ReadAllFrom(lock.Get(), bytes, status.size, MaxSize))
        entry = Parse(bytes);
    if (!entry) {
        SetAside(folder, name, QStringLiteral("está incompleto ou não é um diário do Ofertis"));
        return std::nullopt;
    }
    if (NameOf(entry->device, entry->inode) != name) {
        SetAside(folder, name, QStringLiteral("é de outro arquivo"));
        return std::nullopt;
    }
    return entry;
}

// Puts the journal's old bytes back in its file, when the file at the path
// the journal names is the journal's (same device and inode, and `file`'s
// when given) and its bytes are what an interrupted rewrite leaves. The
// journal goes once they are on disk, or when no rewrite is left to undo.
bool Restore(int folder, const QString& name, const Entry& entry, const FileIdentity* file)
{
    const Fd target(::open(Native(entry.path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (target.Get() < 0) {
        // The file is gone: nothing left to restore.
        if (errno == ENOENT)
            Remove(folder, name);
        else if (errno == ELOOP)
            SetAside(folder, name, QStringLiteral("o seu arquivo foi trocado por um link"));
        return false;
    }
    const FileIdentity now = IdentityOfFd(target.Get());
    if (!now.regularFile || now.device != entry.device || now.inode != entry.inode ||
        (file && !file->SameFile(now))) {
        SetAside(folder, name, QStringLiteral("é de outro arquivo"));
        return false;
    }
    QByteArray current;
    Fit fit = Fit::Other;
    if (now.size <= LargestFit(entry) &&
        ReadAllFrom(target.Get(), current, now.size, LargestFit(entry)))
        fit = Compare(entry, current);
    switch (fit) {
    case Fit::Old:
    case Fit::New:
        Remove(folder, name);
        return false;
    case Fit::Interrupted:
        if (!Overwrite(target.Get(), entry.old))
            return false;
        Remove(folder, name);
        return true;
    case Fit::Other:
        break;
    }
    SetAside(folder, name,
             QStringLiteral("o arquivo %1 mudou depois da gravação interrompida")
                 .arg(QuotedPath(entry.path)));
    return false;
}

// The names in the folder held open.
QStringList NamesIn(int folder)
{
    QStringList names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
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

} // namespace

SaveJournal::~SaveJournal()
{
    if (lock_ >= 0)
        ::close(lock_);
    if (folder_ >= 0)
        ::close(folder_);
}

SaveJournal::SaveJournal(SaveJournal&& other) noexcept
    : name_(std::move(other.name_)), folder_(std::exchange(other.folder_, -1)),
      lock_(std::exchange(other.lock_, -1))
{
}

SaveJournal& SaveJournal::operator=(SaveJournal&& other) noexcept
{
    if (this != &other) {
        if (lock_ >= 0)
            ::close(lock_);
        if (folder_ >= 0)
            ::close(folder_);
        name_ = std::move(other.name_);
        folder_ = std::exchange(other.folder_, -1);
        lock_ = std::exchange(other.lock_, -1);
    }
    return *this;
}

SaveJournal SaveJournal::Begin(const QString& path, const FileIdentity& file, const QByteArray& old,
                               const QByteArray& replacement, int* error)
{
    *error = 0;
    const QByteArray bytes = Serialize(Make(path, file.device, file.inode, old, replacement));
    if (bytes.isEmpty()) {
        *error = EFBIG;
        return SaveJournal();
    }
    Fd folder = OpenFolder(true, error);
    if (folder.Get() < 0)
        return SaveJournal();
    const QString name = NameOf(file.device, file.inode);
    Fd fd;
    QByteArray partial;
    for (int attempt = 0; attempt < 100 && fd.Get() < 0; ++attempt) {
        partial = Native(PartialName());
        fd = Fd(::openat(folder.Get(), partial.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Get() < 0 && errno != EEXIST)
            break;
    }
    if (fd.Get() < 0) {
        *error = errno;
        return SaveJournal();
    }
    // Complete and on disk before it takes its name.
    if (::flock(fd.Get(), LOCK_EX) != 0 || !WriteAllAt(fd.Get(), bytes, 0) ||
        ::fsync(fd.Get()) != 0 ||
        ::renameat(folder.Get(), partial.constData(), folder.Get(), Native(name).constData()) !=
            0) {
        *error = errno;
        ::unlinkat(folder.Get(), partial.constData(), 0);
        return SaveJournal();
    }
    (void)::fsync(folder.Get());
    SaveJournal journal;
    journal.name_ = name;
    journal.folder_ = folder.Release();
    journal.lock_ = fd.Release();
    return journal;
}

void SaveJournal::Finish()
{
    if (!IsOpen())
        return;
    Remove(folder_, name_);
    ::close(std::exchange(lock_, -1));
}

namespace savejournal {

bool Replay(int fd, const QString& /*path*/)
{
    const FileIdentity file = IdentityOfFd(fd);
    if (!file.regularFile)
        return false;
    const QString name = NameOf(file.device, file.inode);
    int error = 0;
    const Fd folder = OpenFolder(false, &error);
    if (folder.Get() < 0)
        return false;
    // Most files have none: nothing more is asked of them.
    struct stat st
    {
    };
    if (::fstatat(folder.Get(), Native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    Fd lock;
    const std::optional<Entry> entry = Take(folder.Get(), name, lock);
    return entry && Restore(folder.Get(), name, *entry, &file);
}

QStringList ReplayAll()
{
    QStringList restored;
    int error = 0;
    const Fd folder = OpenFolder(false, &error);
    if (folder.Get() < 0)
        return restored;
    for (const QString& name : NamesIn(folder.Get())) {
        if (IsPartialName(name)) {
            // A journal a save was killed writing: never taken, not needed.
            const Fd fd(::openat(folder.Get(), Native(name).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
                ::unlinkat(folder.Get(), Native(name).constData(), 0);
            continue;
        }
        if (!IsJournalName(name))
            continue;
        Fd lock;
        const std::optional<Entry> entry = Take(folder.Get(), name, lock);
        if (entry && Restore(folder.Get(), name, *entry, nullptr))
            restored << entry->path;
    }
    return restored;
}

} // namespace savejournal
