// The journals of rewrites in place, on the system's file calls.
#include "file/PosixIo.h"
#include "file/SafeFile.h"
#include "file/SaveJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <sys/file.h>

using namespace posixio;

namespace {

// "OFERTIS-JOURNAL1", device, inode, old size, path size, SHA-256 of the old
// bytes; then the path and the old bytes.
constexpr char kMagic[] = "OFERTIS-JOURNAL1";
constexpr qsizetype kMagicSize = 16;
constexpr qsizetype kHeaderSize = kMagicSize + 8 + 8 + 8 + 4 + 32;
const QLatin1String kLocalPrefix(".ofertis-journal-");
const QLatin1String kSuffix(".journal");

QString KeyOf(std::uint64_t device, std::uint64_t inode)
{
    return QStringLiteral("%1-%2").arg(device, 0, 16).arg(inode, 0, 16);
}

QString UserJournal(const QString& key)
{
    return savejournal::Folder() + QLatin1Char('/') + key + kSuffix;
}

QString LocalJournal(const QString& path, const QString& key)
{
    return QFileInfo(path).absolutePath() + QLatin1Char('/') + kLocalPrefix + key;
}

struct Entry
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    QString path;
    QByteArray old;
};

QByteArray Serialize(const QString& path, std::uint64_t device, std::uint64_t inode,
                     const QByteArray& old)
{
    const QByteArray native = Native(path);
    QByteArray bytes(kHeaderSize, '\0');
    char* p = bytes.data();
    std::copy_n(kMagic, kMagicSize, p);
    qToLittleEndian<quint64>(device, p + 16);
    qToLittleEndian<quint64>(inode, p + 24);
    qToLittleEndian<quint64>(quint64(old.size()), p + 32);
    qToLittleEndian<quint32>(quint32(native.size()), p + 40);
    const QByteArray digest = QCryptographicHash::hash(old, QCryptographicHash::Sha256);
    std::copy_n(digest.constData(), 32, p + 44);
    bytes += native;
    bytes += old;
    return bytes;
}

bool Parse(const QByteArray& bytes, Entry& entry)
{
    if (bytes.size() < kHeaderSize || !bytes.startsWith(QByteArray(kMagic, kMagicSize)))
        return false;
    const char* p = bytes.constData();
    entry.device = qFromLittleEndian<quint64>(p + 16);
    entry.inode = qFromLittleEndian<quint64>(p + 24);
    const quint64 size = qFromLittleEndian<quint64>(p + 32);
    const quint32 pathSize = qFromLittleEndian<quint32>(p + 40);
    if (quint64(bytes.size()) != quint64(kHeaderSize) + pathSize + size)
        return false;
    entry.path = QFile::decodeName(bytes.mid(kHeaderSize, pathSize));
    entry.old = bytes.mid(kHeaderSize + pathSize);
    return QCryptographicHash::hash(entry.old, QCryptographicHash::Sha256) == bytes.mid(44, 32);
}

void RemoveJournal(const QString& name)
{
    ::unlink(Native(name).constData());
    SyncFolder(QFileInfo(name).absolutePath());
}

// The journal at name read whole, when no running save holds it; its lock
// is held until `lock` goes.
bool Take(const QString& name, Fd& lock, Entry& entry)
{
    lock = Fd(::open(Native(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (lock.Get() < 0 || ::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    struct stat st
    {
    };
    QByteArray bytes;
    if (::fstat(lock.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !ReadAllFrom(lock.Get(), bytes, st.st_size))
        return false;
    if (Parse(bytes, entry))
        return true;
    // Never a journal of ours: journals take their name only once complete.
    RemoveJournal(name);
    return false;
}

// Puts the journal's old bytes back in the file at path, when it is still the
// journal's file; the journal goes once they are on disk, or when its file
// is gone.
bool ReplayInto(const QString& name, const QString& path, const Entry& entry)
{
    const Fd file(::open(Native(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    struct stat st
    {
    };
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0 || st.st_dev != entry.device ||
        st.st_ino != entry.inode) {
        if (file.Get() >= 0 || errno == ENOENT)
            RemoveJournal(name);
        return false;
    }
    if (!Overwrite(file.Get(), entry.old))
        return false;
    RemoveJournal(name);
    return true;
}

} // namespace

SaveJournal::~SaveJournal()
{
    if (lock_ >= 0)
        ::close(lock_);
}

SaveJournal::SaveJournal(SaveJournal&& other) noexcept
    : name_(std::move(other.name_)), lock_(std::exchange(other.lock_, -1))
{
}

SaveJournal& SaveJournal::operator=(SaveJournal&& other) noexcept
{
    if (this != &other) {
        if (lock_ >= 0)
            ::close(lock_);
        name_ = std::move(other.name_);
        lock_ = std::exchange(other.lock_, -1);
    }
    return *this;
}

SaveJournal SaveJournal::Begin(const QString& path, std::uint64_t device, std::uint64_t inode,
                               const QByteArray& old, int* error)
{
    const QString key = KeyOf(device, inode);
    const QByteArray bytes = Serialize(path, device, inode, old);
    QDir().mkpath(savejournal::Folder());
    *error = 0;
    for (const QString& name : {UserJournal(key), LocalJournal(path, key)}) {
        const QString folder = QFileInfo(name).absolutePath();
        const QByteArray partial = Native(
            folder + QStringLiteral("/.journal-%1.part")
                         .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        Fd fd(::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0600));
        if (fd.Get() < 0) {
            *error = errno;
            continue;
        }
        // Complete and on disk before it takes its name.
        if (::flock(fd.Get(), LOCK_EX) != 0 || !WriteAllAt(fd.Get(), bytes, 0) ||
            ::fsync(fd.Get()) != 0 ||
            ::rename(partial.constData(), Native(name).constData()) != 0) {
            *error = errno;
            ::unlink(partial.constData());
            continue;
        }
        SyncFolder(folder);
        SaveJournal journal;
        journal.name_ = name;
        journal.lock_ = fd.Release();
        return journal;
    }
    return SaveJournal();
}

void SaveJournal::Finish()
{
    if (!IsOpen())
        return;
    RemoveJournal(name_);
    ::close(std::exchange(lock_, -1));
}

namespace savejournal {

QString Folder()
{
    return SafeFile::JournalFolder();
}

bool Replay(int fd, const QString& path)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const QString key = KeyOf(st.st_dev, st.st_ino);
    for (const QString& name : {UserJournal(key), LocalJournal(path, key)}) {
        if (::access(Native(name).constData(), F_OK) != 0)
            continue;
        Fd lock;
        Entry entry;
        if (Take(name, lock, entry) && entry.device == st.st_dev && entry.inode == st.st_ino)
            return ReplayInto(name, path, entry);
    }
    return false;
}

QStringList ReplayAll()
{
    QStringList restored;
    const QDir folder(Folder());
    // Journals a save was killed writing: never taken, not needed.
    for (const QString& file :
         folder.entryList({QStringLiteral(".journal-*.part")}, QDir::Files | QDir::Hidden)) {
        const QByteArray name = Native(folder.filePath(file));
        const Fd fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (fd.Get() >= 0 && ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0)
            ::unlink(name.constData());
    }
    for (const QString& file : folder.entryList({QStringLiteral("*") + kSuffix}, QDir::Files)) {
        const QString name = folder.filePath(file);
        Fd lock;
        Entry entry;
        if (Take(name, lock, entry) && ReplayInto(name, entry.path, entry))
            restored << entry.path;
    }
    return restored;
}

} // namespace savejournal
