// The journal's format and the decisions about trusting it, on no system
// call: the same for every system that keeps journals.
#include "file/SaveJournal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QtEndian>

#include <algorithm>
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
    if (path.size() > MaxPathSize || entry.old.size() > SafeFile::MaxReadSize ||
        entry.newSize > SafeFile::MaxReadSize ||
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
