// The journal's format, the decisions about trusting it, and its replay, on
// the system's calls of SaveJournal.h: the same for every system that keeps
// journals.
#include "file/SaveJournal.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr char kMagic[] = "OFERTIS-JOURNAL2";
constexpr qsizetype kMagicSize = 16;
const QLatin1String kSuffix(".journal");
const QLatin1String kSetAside(".ignorado");

QByteArray Sha256(const char* data, qsizetype size)
{
    return QCryptographicHash::hash(QByteArray::fromRawData(data, size),
                                    QCryptographicHash::Sha256);
}

// Whether the digest at p is digest.
bool SameDigest(const QByteArray& digest, const char* p)
{
    return digest.size() == savejournal::DigestSize &&
           std::memcmp(digest.constData(), p, size_t(savejournal::DigestSize)) == 0;
}

qint64 Blocks(qint64 size)
{
    return (size + savejournal::BlockSize - 1) / savejournal::BlockSize;
}

// Where the block holding the byte at `at` ends.
qint64 BlockEnd(qint64 at)
{
    return (at / savejournal::BlockSize + 1) * savejournal::BlockSize;
}

// The new bytes from the old size to the end of its block, or to their own
// end (none when they end before).
QByteArray AfterOld(const char* replacement, qint64 newSize, qint64 oldSize)
{
    const qint64 end = std::min(BlockEnd(oldSize), newSize);
    return Sha256(replacement + std::min(oldSize, end), qsizetype(end - std::min(oldSize, end)));
}

} // namespace

namespace savejournal {

Entry Make(const QString& path, std::uint64_t device, std::uint64_t inode, const QByteArray& old,
           const QByteArray& replacement)
{
    Entry entry;
    entry.path = path;
    entry.device = device;
    entry.inode = inode;
    entry.old = old;
    entry.newSize = replacement.size();
    entry.newDigests.reserve(qsizetype(Blocks(entry.newSize) * DigestSize));
    for (qint64 at = 0; at < entry.newSize; at += BlockSize)
        entry.newDigests += Sha256(replacement.constData() + at,
                                   qsizetype(std::min(BlockSize, entry.newSize - at)));
    entry.afterOldDigest = AfterOld(replacement.constData(), entry.newSize, old.size());
    return entry;
}

QByteArray Serialize(const Entry& entry)
{
    const QByteArray path = QFile::encodeName(entry.path);
    // A name the system's encoding cannot carry exactly is never journaled:
    // it would be replayed onto another name.
    if (QFile::decodeName(path) != entry.path || path.size() > MaxPathSize ||
        entry.old.size() > SafeFile::MaxReadSize || entry.newSize > SafeFile::MaxReadSize ||
        entry.newDigests.size() != Blocks(entry.newSize) * DigestSize ||
        entry.afterOldDigest.size() != DigestSize)
        return QByteArray();
    QByteArray bytes(HeaderSize, '\0');
    bytes.reserve(HeaderSize + path.size() + entry.old.size() + entry.newDigests.size() +
                  2 * DigestSize);
    char* p = bytes.data();
    std::memcpy(p, kMagic, kMagicSize);
    qToLittleEndian<quint64>(entry.device, p + 16);
    qToLittleEndian<quint64>(entry.inode, p + 24);
    qToLittleEndian<quint64>(quint64(entry.old.size()), p + 32);
    qToLittleEndian<quint64>(quint64(entry.newSize), p + 40);
    qToLittleEndian<quint32>(quint32(path.size()), p + 48);
    qToLittleEndian<quint32>(quint32(BlockSize), p + 52);
    bytes += path;
    bytes += entry.old;
    bytes += entry.newDigests;
    bytes += entry.afterOldDigest;
    // The whole journal's digest last: a journal cut short or damaged on disk
    // is never taken for one.
    bytes += Sha256(bytes.constData(), bytes.size());
    return bytes;
}

std::optional<Entry> Parse(const QByteArray& bytes)
{
    if (bytes.size() < HeaderSize + 2 * DigestSize || bytes.size() > MaxSize ||
        std::memcmp(bytes.constData(), kMagic, kMagicSize) != 0)
        return std::nullopt;
    const char* p = bytes.constData();
    const quint64 oldSize = qFromLittleEndian<quint64>(p + 32);
    const quint64 newSize = qFromLittleEndian<quint64>(p + 40);
    const quint32 pathSize = qFromLittleEndian<quint32>(p + 48);
    if (qFromLittleEndian<quint32>(p + 52) != BlockSize || pathSize == 0 ||
        pathSize > quint64(MaxPathSize) || oldSize > quint64(SafeFile::MaxReadSize) ||
        newSize > quint64(SafeFile::MaxReadSize))
        return std::nullopt;
    const quint64 digests = quint64(Blocks(qint64(newSize))) * DigestSize;
    // Every size bounded above: the sum cannot overflow.
    if (quint64(bytes.size()) !=
        quint64(HeaderSize) + pathSize + oldSize + digests + 2 * DigestSize)
        return std::nullopt;
    const qsizetype body = bytes.size() - DigestSize;
    if (!SameDigest(Sha256(p, body), p + body))
        return std::nullopt;
    Entry entry;
    entry.device = qFromLittleEndian<quint64>(p + 16);
    entry.inode = qFromLittleEndian<quint64>(p + 24);
    const QByteArray path = bytes.mid(HeaderSize, pathSize);
    // A path, absolute, of one piece: no byte that ends a name on any system.
    if (!path.startsWith('/') && !(path.size() > 2 && path.at(1) == ':'))
        return std::nullopt;
    if (path.contains('\0'))
        return std::nullopt;
    entry.path = QFile::decodeName(path);
    // Bytes that are not a name in the system's encoding (not UTF-8): never
    // a journal of ours, which could only be replayed onto another name.
    if (QFile::encodeName(entry.path) != path)
        return std::nullopt;
    entry.old = bytes.mid(HeaderSize + pathSize, qsizetype(oldSize));
    entry.newSize = qint64(newSize);
    const qsizetype at = HeaderSize + qsizetype(pathSize) + qsizetype(oldSize);
    entry.newDigests = bytes.mid(at, qsizetype(digests));
    entry.afterOldDigest = bytes.mid(at + qsizetype(digests), DigestSize);
    return entry;
}

qint64 LargestFit(const Entry& entry)
{
    return std::max<qint64>(entry.old.size(), entry.newSize);
}

Fit Compare(const Entry& entry, const QByteArray& current)
{
    if (current == entry.old)
        return Fit::Old;
    const qint64 size = current.size();
    if (size > LargestFit(entry))
        return Fit::Other;
    const qint64 oldSize = entry.old.size();
    const char* old = entry.old.constData();
    const auto sameAsOld = [&](qint64 from, qint64 to) {
        return to <= oldSize &&
               std::memcmp(current.constData() + from, old + from, size_t(to - from)) == 0;
    };
    // The new bytes' block at `at`, whole (their last one may be short), from
    // `at` to `to`.
    const auto newBlock = [&](qint64 at, qint64 to) {
        return at < entry.newSize && to == std::min(BlockEnd(at), entry.newSize) &&
               SameDigest(Sha256(current.constData() + at, qsizetype(to - at)),
                          entry.newDigests.constData() + (at / BlockSize) * DigestSize);
    };
    bool allNew = size == entry.newSize;
    for (qint64 at = 0; at < size; at += BlockSize) {
        const qint64 end = std::min(at + BlockSize, size);
        const bool isNew = newBlock(at, end);
        allNew = allNew && isNew;
        if (isNew || sameAsOld(at, end))
            continue;
        // Where the rewrite wrote all its bytes but had yet to cut the file
        // to their size: new bytes, then old ones.
        const qint64 newEnd = entry.newSize;
        if (at < newEnd && newEnd < end && newBlock(at, newEnd) && sameAsOld(newEnd, end))
            continue;
        // Where the old bytes were put back but the file had yet to be cut
        // to their size: old bytes, then new ones.
        if (at < oldSize && oldSize < end && sameAsOld(at, oldSize) &&
            end == std::min(BlockEnd(at), entry.newSize) &&
            SameDigest(Sha256(current.constData() + oldSize, qsizetype(end - oldSize)),
                       entry.afterOldDigest.constData()))
            continue;
        return Fit::Other;
    }
    return allNew ? Fit::New : Fit::Interrupted;
}

QString NameOf(std::uint64_t device, std::uint64_t inode)
{
    return QStringLiteral("%1-%2").arg(device, 0, 16).arg(inode, 0, 16) + kSuffix;
}

QString SetAsideName(const QString& name)
{
    return name + kSetAside;
}

bool IsJournalName(const QString& name)
{
    return name.endsWith(kSuffix) && !name.startsWith(QLatin1Char('.'));
}

bool IsPartialName(const QString& name)
{
    return name.size() == 9 + 16 + 5 && name.startsWith(QLatin1String(".journal-")) &&
           name.endsWith(QLatin1String(".part"));
}

QString PartialName()
{
    return QStringLiteral(".journal-%1.part")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

QString FolderDistrust(const FileIdentity& folder)
{
    if (!folder.exists)
        return QStringLiteral("ela não existe");
    if (folder.symbolicLink || !folder.folder)
        return QStringLiteral("é um link ou um arquivo, não uma pasta");
    if (!folder.ownedByUser)
        return QStringLiteral("pertence a outro usuário");
    return QString();
}

QString JournalDistrust(const FileIdentity& journal)
{
    if (journal.symbolicLink)
        return QStringLiteral("é um link simbólico");
    if (!journal.regularFile)
        return QStringLiteral("não é um arquivo comum");
    if (!journal.ownedByUser)
        return QStringLiteral("pertence a outro usuário");
    if (journal.mode & 022)
        return QStringLiteral("outros usuários podem alterá-lo");
    if (journal.links != 1)
        return QStringLiteral("tem mais de um nome");
    if (journal.size > MaxSize)
        return QStringLiteral("é grande demais para um diário");
    return QString();
}

void Report(const QString& path, const QString& why, bool folder)
{
    static QMutex mutex;
    static QSet<QString> told;
    {
        const QMutexLocker locker(&mutex);
        if (told.contains(path))
            return;
        told.insert(path);
    }
    const QString text =
        folder ? QStringLiteral("ofertis: a pasta dos diários de gravação %1 não foi usada, e nada "
                                "foi restaurado dela: %2.")
               : QStringLiteral("ofertis: o diário de gravação %1 foi ignorado, e nada foi "
                                "restaurado por ele: %2.");
    qWarning("%s", qUtf8Printable(text.arg(QuotedPath(path), why)));
}

} // namespace savejournal

namespace {

using namespace savejournal;
using filesystem::SystemHandle;

// The user's folder of journals, held open when it is the user's alone (made
// so, and made at all, with create); else not open, with the system's error
// number in *error (EPERM: it is not the user's).
JournalFolder OpenFolder(bool create, int* error)
{
    const QString path = SafeFile::JournalFolder();
    if (create)
        QDir().mkpath(SafeFile::DataFolder());
    JournalFolder folder = JournalFolder::Open(path, create, error);
    if (!folder.IsOpen()) {
        // Something else in its place (not a folder missing above it).
        if ((*error == ELOOP || *error == ENOTDIR) && FileIdentity::Of(path).exists)
            Report(path, FolderDistrust(FileIdentity::Of(path)), true);
        return folder;
    }
    const FileIdentity status = folder.Identity();
    const QString distrust = FolderDistrust(status);
    if (!distrust.isEmpty()) {
        Report(path, distrust, true);
        *error = EPERM;
        return JournalFolder();
    }
    // The user's, yet open to others: the user's alone from now on (what
    // others put in it meanwhile is not trusted, being theirs).
    if ((status.mode & 077) != 0 && !folder.Restrict(error))
        return JournalFolder();
    return folder;
}

// Puts a journal that cannot be trusted out of the way, never to be replayed,
// and says so once.
void SetAside(const JournalFolder& folder, const QString& name, const QString& why)
{
    int error = 0;
    if (folder.Rename(name, SetAsideName(name), &error))
        folder.Sync();
    Report(SafeFile::JournalFolder() + QLatin1Char('/') + name, why);
}

void Remove(const JournalFolder& folder, const QString& name)
{
    folder.Remove(name);
    folder.Sync();
}

// The journal `name` in the folder, read whole and locked (until `lock` goes),
// when no running save holds it and it is the user's own, whole, and named
// after the file it names; a journal that is not is set aside.
std::optional<Entry> Take(const JournalFolder& folder, const QString& name, SystemHandle& lock)
{
    int error = 0;
    lock = folder.OpenLocked(name, &error);
    if (!lock.IsOpen()) {
        if (error == ELOOP)
            SetAside(folder, name, QStringLiteral("é um link simbólico"));
        return std::nullopt;
    }
    // Its size is known before any of it is read.
    const FileIdentity status = filesystem::IdentityOfHandle(lock.Get());
    const QString distrust = JournalDistrust(status);
    if (!distrust.isEmpty()) {
        SetAside(folder, name, distrust);
        return std::nullopt;
    }
    QByteArray bytes;
    std::optional<Entry> entry;
    if (filesystem::ReadAll(lock.Get(), bytes, status.size, MaxSize, &error))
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
// the journal names is the journal's (its device and inode, and `file`'s when
// given) and its bytes are what an interrupted rewrite leaves. The journal
// goes once they are on disk, or when no rewrite is left to undo.
bool Restore(const JournalFolder& folder, const QString& name, const Entry& entry,
             const FileIdentity* file)
{
    int error = 0;
    const SystemHandle target = OpenNamedFile(entry.path, &error);
    if (!target.IsOpen()) {
        // The file is gone: nothing left to restore.
        if (error == ENOENT)
            Remove(folder, name);
        else if (error == ELOOP)
            SetAside(folder, name, QStringLiteral("o seu arquivo foi trocado por um link"));
        return false;
    }
    const FileIdentity now = filesystem::IdentityOfHandle(target.Get());
    if (!now.regularFile || now.device != entry.device || now.inode != entry.inode ||
        (file && !file->SameFile(now))) {
        SetAside(folder, name, QStringLiteral("é de outro arquivo"));
        return false;
    }
    QByteArray current;
    Fit fit = Fit::Other;
    if (now.size <= LargestFit(entry) &&
        filesystem::ReadAll(target.Get(), current, now.size, LargestFit(entry), &error))
        fit = Compare(entry, current);
    switch (fit) {
    case Fit::Old:
    case Fit::New:
        Remove(folder, name);
        return false;
    case Fit::Interrupted:
        if (!filesystem::Overwrite(target.Get(), entry.old, &error))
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

// A journal begun, held locked while its rewrite runs.
class Journal : public filesystem::RewriteJournal
{
public:
    Journal(JournalFolder folder, QString name, SystemHandle lock)
        : folder_(std::move(folder)), name_(std::move(name)), lock_(std::move(lock))
    {
    }
    void Finish() override
    {
        if (!lock_.IsOpen())
            return;
        Remove(folder_, name_);
        lock_.Reset();
    }

private:
    JournalFolder folder_;
    QString name_;
    SystemHandle lock_;
};

} // namespace

std::unique_ptr<filesystem::RewriteJournal>
filesystem::BeginJournal(const QString& path, const FileIdentity& file, const QByteArray& old,
                         const QByteArray& replacement, int* error)
{
    *error = 0;
    const QByteArray bytes = Serialize(Make(path, file.device, file.inode, old, replacement));
    if (bytes.isEmpty()) {
        *error = EFBIG;
        return nullptr;
    }
    JournalFolder folder = OpenFolder(true, error);
    if (!folder.IsOpen())
        return nullptr;
    const QString name = NameOf(file.device, file.inode);
    SystemHandle journal;
    QString partial;
    for (int attempt = 0; attempt < 100 && !journal.IsOpen(); ++attempt) {
        partial = PartialName();
        journal = folder.CreateLocked(partial, error);
        if (!journal.IsOpen() && *error != EEXIST)
            return nullptr;
    }
    // Complete and on disk before it takes its name.
    if (!journal.IsOpen() || !filesystem::Overwrite(journal.Get(), bytes, error) ||
        !folder.Rename(partial, name, error)) {
        folder.Remove(partial);
        return nullptr;
    }
    folder.Sync();
    return std::make_unique<Journal>(std::move(folder), name, std::move(journal));
}

bool filesystem::ReplayJournal(std::intptr_t handle, const QString& /*path*/)
{
    const FileIdentity file = IdentityOfHandle(handle);
    if (!file.regularFile)
        return false;
    int error = 0;
    const JournalFolder folder = OpenFolder(false, &error);
    const QString name = NameOf(file.device, file.inode);
    // Most files have none: nothing more is asked of them.
    if (!folder.IsOpen() || !folder.IdentityOf(name).exists)
        return false;
    SystemHandle lock;
    const std::optional<Entry> entry = Take(folder, name, lock);
    return entry && Restore(folder, name, *entry, &file);
}

QStringList filesystem::ReplayJournals()
{
    QStringList restored;
    int error = 0;
    const JournalFolder folder = OpenFolder(false, &error);
    if (!folder.IsOpen())
        return restored;
    for (const QString& name : folder.Names()) {
        if (IsPartialName(name)) {
            // A journal a save was killed writing: never taken, not needed.
            if (const SystemHandle held = folder.OpenLocked(name, &error); held.IsOpen())
                folder.Remove(name);
            continue;
        }
        if (!IsJournalName(name))
            continue;
        SystemHandle lock;
        const std::optional<Entry> entry = Take(folder, name, lock);
        if (entry && Restore(folder, name, *entry, nullptr))
            restored << entry->path;
    }
    return restored;
}
