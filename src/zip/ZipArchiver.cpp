#include "zip/ZipArchiver.h"

#include "rtl/Exceptions.h"
#include "zip/ZipError.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/unzip.h>
#include <quazip/zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zlib.h>

namespace {

constexpr int VersionMadeBy = 20;              // 2.0, MS-DOS host
constexpr int VersionMadeByUnix = 3 << 8 | 20; // 2.0, Unix host
constexpr quint32 DosReadOnly = 0x01;
constexpr quint32 DosDirectory = 0x10;
constexpr quint32 DosArchive = 0x20;
constexpr quint16 ExtraUnixTime = 0x5455; // Info-ZIP extended timestamp
constexpr quint16 ExtraNtfs = 0x000A;
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagDataDescriptor = 0x0008;
constexpr quint16 FlagStrongEncryption = 0x0040;
constexpr quint16 FlagUtf8Name = 0x0800;
constexpr qsizetype ChunkSize = 1 << 20;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A file name mask of the Windows kind: "*" any run of characters, "?" one,
// compared without regard to case; a final ".*" also matches a name without
// a dot, so "*.*" matches every name. An empty mask matches nothing.
class NameMask
{
public:
    explicit NameMask(const QString& mask)
    {
        if (mask.isEmpty())
            return;
        QString body = mask;
        const bool optionalExtension = body.endsWith(QLatin1String(".*"));
        if (optionalExtension)
            body.chop(2);
        QString pattern;
        for (const QChar c : body) {
            if (c == QLatin1Char('*'))
                pattern += QLatin1String(".*");
            else if (c == QLatin1Char('?'))
                pattern += QLatin1Char('.');
            else
                pattern += QRegularExpression::escape(QString(c));
        }
        if (optionalExtension)
            pattern += QLatin1String("(\\..*)?");
        regex_ = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::DotMatchesEverythingOption);
        valid_ = true;
    }

    bool Matches(const QString& name) const { return valid_ && regex_.match(name).hasMatch(); }

private:
    QRegularExpression regex_;
    bool valid_ = false;
};

// An entry name as it is stored: backslashes as forward slashes, a trailing
// backslash dropped. Names are looked up in the same form.
QString StoredName(const QString& name)
{
    QString stored = name;
    if (stored.endsWith(QLatin1Char('\\')))
        stored.chop(1);
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return stored;
}

bool IsInside(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// The device and inode of a file; nothing when it cannot be read.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> IdOf(int fd)
{
    struct stat st
    {
    };
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// Empties a QBuffer or a file for a new archive, opening it for reading and
// writing when it is not open yet.
bool EmptyStream(QIODevice& stream)
{
    if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
        if (!buffer->isOpen()) {
            buffer->setData(QByteArray());
            return buffer->open(QIODevice::ReadWrite);
        }
        if (!buffer->isWritable())
            return false;
        buffer->buffer().clear();
        return buffer->seek(0);
    }
    if (auto* file = qobject_cast<QFileDevice*>(&stream)) {
        if (!file->isOpen() && !file->open(QIODevice::ReadWrite))
            return false;
        return file->isWritable() && file->resize(0) && file->seek(0);
    }
    return false;
}

// Entry names are UTF-8 when flagged so; otherwise UTF-8 when they read as
// such, and the original ZIP code page (IBM 437) when not.
QString DecodeEntryName(const QByteArray& raw, quint16 flags)
{
    if (flags & 0x0800)
        return QString::fromUtf8(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(raw);
    if (!utf8.hasError())
        return text;
    QStringDecoder oem("IBM437");
    if (oem.isValid())
        return oem(raw);
    return QString::fromLatin1(raw);
}

enum class Lookup
{
    Found,
    Missing,
    Damaged
};

// Makes current the first entry whose name, in stored form, is name in
// stored form, compared without regard to case.
Lookup GoToEntry(QuaZip& zip, const QString& name)
{
    const QString wanted = StoredName(name);
    const int count = zip.getEntriesCount();
    if (count < 0)
        return Lookup::Damaged;
    unzFile archive = zip.getUnzFile();
    for (bool more = count > 0 && zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return Lookup::Damaged;
        QByteArray raw(qsizetype(info.size_filename), Qt::Uninitialized);
        if (unzGetCurrentFileInfo64(archive, &info, raw.data(), uLong(raw.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            return Lookup::Damaged;
        const QString stored = StoredName(DecodeEntryName(raw, quint16(info.flag)));
        if (stored.compare(wanted, Qt::CaseInsensitive) == 0)
            return Lookup::Found;
    }
    return zip.getZipError() == UNZ_OK ? Lookup::Missing : Lookup::Damaged;
}

QDateTime FromDosDateTime(quint32 dos)
{
    const QDate date(int(dos >> 25) + 1980, int(dos >> 21 & 0x0F), int(dos >> 16 & 0x1F));
    const QTime time(int(dos >> 11 & 0x1F), int(dos >> 5 & 0x3F), int(dos & 0x1F) * 2);
    return QDateTime(date, time);
}

// The modification time kept in an entry's extra field (Info-ZIP extended
// timestamp or NTFS times), in seconds and nanoseconds since 1970 (UTC).
std::optional<timespec> ExtraModificationTime(const QByteArray& extra)
{
    qsizetype at = 0;
    while (at + 4 <= extra.size()) {
        const auto tag = qFromLittleEndian<quint16>(extra.constData() + at);
        const auto size = qFromLittleEndian<quint16>(extra.constData() + at + 2);
        const qsizetype data = at + 4;
        if (data + size > extra.size())
            break;
        if (tag == ExtraUnixTime && size >= 5 && (extra[data] & 1)) {
            const auto seconds = qFromLittleEndian<qint32>(extra.constData() + data + 1);
            return timespec{seconds, 0};
        }
        if (tag == ExtraNtfs && size >= 32 &&
            qFromLittleEndian<quint16>(extra.constData() + data + 4) == 1 &&
            qFromLittleEndian<quint16>(extra.constData() + data + 6) >= 24) {
            // 100-nanosecond ticks since 1601.
            const auto ticks = qFromLittleEndian<quint64>(extra.constData() + data + 8);
            constexpr quint64 TicksTo1970 = 116444736000000000ull;
            if (ticks >= TicksTo1970) {
                const quint64 since1970 = ticks - TicksTo1970;
                return timespec{time_t(since1970 / 10000000), long(since1970 % 10000000) * 100};
            }
        }
        at = data + size;
    }
    return std::nullopt;
}

// A file descriptor, closed with its holder.
class Fd
{
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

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

QByteArray TemporaryName()
{
    return QByteArray(".zip-") +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16)
               .rightJustified(16, '0') +
           ".part";
}

// A file being extracted into the folder open as dir. It is created without
// a name (O_TMPFILE) where the file system allows, so that nothing is left
// behind if the process dies before it is complete, and given its name by
// Commit; elsewhere it is created under a hidden name of its own, removed
// unless Commit renames it into place.
class PartialFile
{
public:
    explicit PartialFile(int dir) : dir_(dir)
    {
        // 0666: the user's umask decides, as for any new file.
        fd_ = Fd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
        if (fd_.IsOpen())
            return;
        for (int attempt = 0; attempt < 100 && !fd_.IsOpen(); ++attempt) {
            name_ = TemporaryName();
            fd_ = Fd(::openat(dir, name_.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (!fd_.IsOpen() && errno != EEXIST)
                break;
        }
        error_ = errno;
        if (!fd_.IsOpen())
            name_.clear();
    }

    ~PartialFile()
    {
        fd_ = Fd();
        if (!name_.isEmpty())
            ::unlinkat(dir_, name_.constData(), 0);
    }

    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    bool IsOpen() const { return fd_.IsOpen(); }
    int Error() const { return error_; }

    bool Write(const char* data, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd_.Get(), data, size_t(size));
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

    // Sets the permissions (the stored mode less the umask or, with no mode,
    // the new file's own less the write permissions when readOnly) and the
    // modification time, and puts the file in the folder as target.
    bool Commit(const QString& target, std::optional<mode_t> mode, bool readOnly,
                std::optional<timespec> modified)
    {
        struct stat st
        {
        };
        if (::fstat(fd_.Get(), &st) != 0)
            return Failed();
        mode_t permissions = mode ? *mode & ~CurrentUmask() : st.st_mode & 0777;
        if (!mode && readOnly)
            permissions &= ~mode_t(0222);
        if (::fchmod(fd_.Get(), permissions) != 0)
            return Failed();
        if (modified) {
            const timespec times[2] = {{0, UTIME_OMIT}, *modified};
            if (::futimens(fd_.Get(), times) != 0)
                return Failed();
        }
        const QByteArray targetName = QFile::encodeName(target);
        if (name_.isEmpty()) {
            // Named at once when the name is free; otherwise under a
            // temporary name that then takes the place of what is there.
            if (Link(targetName))
                return Close();
            if (errno != EEXIST)
                return Failed();
            for (int attempt = 0; attempt < 100 && name_.isEmpty(); ++attempt) {
                const QByteArray name = TemporaryName();
                if (Link(name))
                    name_ = name;
                else if (errno != EEXIST)
                    return Failed();
            }
            if (name_.isEmpty())
                return Failed();
        }
        if (!Close())
            return false;
        if (::renameat(dir_, name_.constData(), dir_, targetName.constData()) != 0)
            return Failed();
        name_.clear();
        return true;
    }

private:
    bool Failed()
    {
        error_ = errno;
        return false;
    }

    bool Close()
    {
        if (::close(fd_.Release()) != 0)
            return Failed();
        return true;
    }

    // Gives the unnamed file the name in the folder.
    bool Link(const QByteArray& name)
    {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_.Get());
        if (::linkat(AT_FDCWD, self.constData(), dir_, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno != ENOENT)
            return false;
        // Without /proc.
        return ::linkat(fd_.Get(), "", dir_, name.constData(), AT_EMPTY_PATH) == 0;
    }

    int dir_;
    Fd fd_;
    QByteArray name_; // the file's temporary name, when it has one
    int error_ = 0;
};

// MS-DOS date and time, date in the high word; seconds in steps of two, and
// the years the form can hold (1980 to 2107).
quint32 DosDateTime(const QDateTime& when)
{
    const QDateTime local = when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime();
    const QDate date = local.date();
    const QTime time = local.time();
    if (date.year() < 1980)
        return (1u << 5 | 1u) << 16;
    const int year = std::min(date.year(), 2107);
    const quint32 dosDate =
        quint32(year - 1980) << 9 | quint32(date.month()) << 5 | quint32(date.day());
    const quint32 dosTime =
        quint32(time.hour()) << 11 | quint32(time.minute()) << 5 | quint32(time.second() / 2);
    return dosDate << 16 | dosTime;
}

// The keys of the PKWARE traditional encryption (APPNOTE 6.1).
class PkwareKeys
{
public:
    explicit PkwareKeys(const QByteArray& password) : table_(get_crc_table())
    {
        for (const char c : password)
            Update(quint8(c));
    }

    quint8 Decrypt(quint8 c)
    {
        const quint32 t = (k2_ & 0xFFFF) | 2;
        const auto plain = quint8(c ^ quint8((t * (t ^ 1)) >> 8));
        Update(plain);
        return plain;
    }

private:
    quint32 Crc(quint32 crc, quint8 b) const
    {
        return quint32(table_[(crc ^ b) & 0xFF]) ^ (crc >> 8);
    }

    void Update(quint8 c)
    {
        k0_ = Crc(k0_, c);
        k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
        k2_ = Crc(k2_, quint8(k1_ >> 24));
    }

    const z_crc_t* table_;
    quint32 k0_ = 0x12345678;
    quint32 k1_ = 0x23456789;
    quint32 k2_ = 0x34567890;
};

// The plain bytes of the current entry, read from its stored bytes
// (decrypted, then inflated) and checked against the entry's header as they
// come: bytes beyond the declared size stop the read at once, and its end
// checks the size and the CRC. Every failure raises Exception.
class EntryReader
{
public:
    EntryReader(QuaZip* zip, const QString& name, quint64 method, const QByteArray& password,
                quint64 size, quint32 crc)
        : in_(zip), name_(Quoted(name)), deflated_(method == Z_DEFLATED), size_(size), crc_(crc),
          input_(ChunkSize, Qt::Uninitialized)
    {
        if (!password.isEmpty()) {
            keys_.emplace(password);
            headerLeft_ = 12;
        }
        int storedMethod = 0;
        int level = 0;
        if (!in_.open(QIODevice::ReadOnly, &storedMethod, &level, true))
            throw Damaged();
        if (deflated_ && inflateInit2(&stream_, -MAX_WBITS) != Z_OK)
            throw Damaged();
        inflating_ = deflated_;
    }

    ~EntryReader()
    {
        if (inflating_)
            inflateEnd(&stream_);
        in_.close();
    }

    EntryReader(const EntryReader&) = delete;
    EntryReader& operator=(const EntryReader&) = delete;

    // Up to max plain bytes into data; 0 at the entry's end, once it has
    // passed every check.
    qint64 Read(char* data, qint64 max)
    {
        if (finished_)
            return 0;
        if (ended_) {
            Finish();
            return 0;
        }
        max = std::min<qint64>(max, ChunkSize);
        for (;;) {
            if (available_ == 0 && !inputEnded_)
                Fill();
            qint64 produced = 0;
            if (!deflated_) {
                produced = std::min<qint64>(max, available_);
                std::memcpy(data, next_, size_t(produced));
                next_ += produced;
                available_ -= produced;
                ended_ = inputEnded_ && available_ == 0;
            } else {
                stream_.next_in = reinterpret_cast<Bytef*>(next_);
                stream_.avail_in = uInt(available_);
                stream_.next_out = reinterpret_cast<Bytef*>(data);
                stream_.avail_out = uInt(max);
                const int result = inflate(&stream_, Z_NO_FLUSH);
                produced = max - qint64(stream_.avail_out);
                next_ = reinterpret_cast<char*>(stream_.next_in);
                available_ = qint64(stream_.avail_in);
                if (result == Z_STREAM_END)
                    ended_ = true;
                else if (result != Z_OK && result != Z_BUF_ERROR)
                    throw Damaged();
                else if (produced == 0 && available_ == 0 && inputEnded_)
                    throw Incomplete(); // the stored bytes end before the data does
            }
            if (produced > 0) {
                got_ += quint64(produced);
                if (got_ > size_)
                    throw EZipError(ZipFailure::Damaged,
                                    QStringLiteral("O item %1 está danificado: os dados passam do "
                                                   "tamanho declarado.")
                                        .arg(name_));
                crc32_ = crc32(crc32_, reinterpret_cast<const Bytef*>(data), uInt(produced));
                return produced;
            }
            if (ended_) {
                Finish();
                return 0;
            }
        }
    }

private:
    EZipError Damaged() const
    {
        return EZipError(ZipFailure::Damaged,
                         QStringLiteral("O item %1 está danificado.").arg(name_));
    }

    EZipError Incomplete() const
    {
        return EZipError(ZipFailure::Incomplete,
                         QStringLiteral("O item %1 está incompleto.").arg(name_));
    }

    // The next stored bytes, decrypted, without the encryption header.
    void Fill()
    {
        const qint64 n = in_.read(input_.data(), input_.size());
        if (n < 0)
            throw Incomplete();
        next_ = input_.data();
        available_ = n;
        if (n == 0) {
            inputEnded_ = true;
            if (headerLeft_ > 0)
                throw Incomplete();
            return;
        }
        if (keys_) {
            for (qint64 i = 0; i < n; ++i)
                input_[i] = char(keys_->Decrypt(quint8(input_[i])));
            const qint64 header = std::min<qint64>(headerLeft_, n);
            headerLeft_ -= int(header);
            next_ += header;
            available_ -= header;
        }
    }

    void Finish()
    {
        if (got_ != size_)
            throw Incomplete();
        if (crc32_ != crc_)
            throw EZipError(
                ZipFailure::Damaged,
                QStringLiteral("O item %1 está danificado: o CRC não confere.").arg(name_));
        finished_ = true;
    }

    QuaZipFile in_;
    QString name_;
    bool deflated_;
    quint64 size_;
    quint32 crc_;
    std::optional<PkwareKeys> keys_;
    int headerLeft_ = 0;
    z_stream stream_{};
    bool inflating_ = false;
    QByteArray input_;
    char* next_ = nullptr;
    qint64 available_ = 0;
    bool inputEnded_ = false;
    bool ended_ = false; // the data's end was reached
    bool finished_ = false;
    quint64 got_ = 0;
    quint32 crc32_ = 0;
};

// Opens a new entry; the CRC must be known when there is a password.
int OpenEntry(zipFile file, const QString& name, quint32 dosDate, quint32 attr,
              const QByteArray& extra, const QByteArray& password, uLong crc, int madeBy)
{
    zip_fileinfo info{};
    info.dosDate = dosDate;
    info.internal_fa = 0;
    info.external_fa = attr;
    // Names beyond ASCII are stored in UTF-8 and say so (flag bit 11).
    const QByteArray storedName = name.toUtf8();
    const uLong flagBase = storedName.size() == name.size() ? 0 : FlagUtf8Name;
    // minizip takes a CRC of 0 for "unknown" and would key the encryption
    // header's check byte to the time; 1 gives the same header bytes as 0.
    const uLong crcForCrypting = crc == 0 ? 1 : crc;
    const char* extraData = extra.isEmpty() ? nullptr : extra.constData();
    return zipOpenNewFileInZip4_64(
        file, storedName.constData(), &info, extraData, uInt(extra.size()), extraData,
        uInt(extra.size()), nullptr, Z_DEFLATED, Z_BEST_SPEED, 0, -MAX_WBITS, DEF_MEM_LEVEL,
        Z_DEFAULT_STRATEGY, password.isEmpty() ? nullptr : password.constData(), crcForCrypting,
        uLong(madeBy), flagBase, 0);
}

// A folder open for extraction, and its path for messages.
struct OpenFolder
{
    Fd fd;
    QString path;
};

// Opens the folder real (a canonical path inside root) from root's handle,
// one folder at a time without following links; an invalid handle when that
// fails.
Fd OpenBelow(int rootFd, const QString& root, const QString& real)
{
    Fd current(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
    const QStringList parts = real.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (!current.IsOpen())
            break;
        current = Fd(::openat(current.Get(), QFile::encodeName(part).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

// Creates, below root (a canonical path, open as rootFd), the folders named
// by parts, one at a time, each created and opened relative to the handle
// of the one before, and returns the innermost one open. A link met on the
// way is followed only when it leads to a folder inside root, which is then
// opened from root's handle, so a folder swapped for a link meanwhile never
// leads a write elsewhere.
OpenFolder MakeFolders(int rootFd, const QString& root, const QStringList& parts,
                       const QString& entryName)
{
    OpenFolder current{Fd(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0)), root};
    if (!current.fd.IsOpen())
        throw Exception(QStringLiteral("Não foi possível abrir a pasta %1: %2")
                            .arg(Quoted(root), SystemError(errno)));
    for (const QString& part : parts) {
        const QString next = current.path + QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(part);
        const auto open = [&]() {
            return Fd(::openat(current.fd.Get(), native.constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        };
        Fd fd = open();
        if (!fd.IsOpen() && errno == ENOENT) {
            if (::mkdirat(current.fd.Get(), native.constData(), 0777) != 0 && errno != EEXIST)
                throw Exception(QStringLiteral("Não foi possível criar a pasta %1: %2")
                                    .arg(Quoted(next), SystemError(errno)));
            fd = open();
        }
        if (fd.IsOpen()) {
            current = {std::move(fd), next};
            continue;
        }
        const int error = errno;
        struct stat st
        {
        };
        if (::fstatat(current.fd.Get(), native.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            throw Exception(QStringLiteral("Não foi possível criar a pasta %1: %2")
                                .arg(Quoted(next), SystemError(errno)));
        if (S_ISLNK(st.st_mode)) {
            const QFileInfo target(next);
            const QString real = target.canonicalFilePath();
            Fd inside;
            if (!real.isEmpty() && target.isDir() && IsInside(real, root))
                inside = OpenBelow(rootFd, root, real);
            if (!inside.IsOpen())
                throw Exception(
                    QStringLiteral("O item %1 seria gravado fora da pasta %2, através do vínculo "
                                   "%3.")
                        .arg(Quoted(entryName), Quoted(root), Quoted(next)));
            current = {std::move(inside), real};
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            throw Exception(
                QStringLiteral("Não foi possível criar a pasta %1: já existe um arquivo com esse "
                               "nome.")
                    .arg(Quoted(next)));
        throw Exception(QStringLiteral("Não foi possível abrir a pasta %1: %2")
                            .arg(Quoted(next), SystemError(error)));
    }
    return current;
}

} // namespace

struct ZipArchiver::FoundFile
{
    QString path;
    QString entryName;
};

struct ZipArchiver::EntryFacts
{
    QString name;
    quint16 flags = 0;
    quint64 method = 0;
    quint32 crc = 0;
    quint32 dosDate = 0;
    quint64 size = 0;
    std::optional<mode_t> mode; // stored Unix permissions
    bool readOnly = false;      // the MS-DOS read-only bit
    std::optional<timespec> modified;
};

ZipArchiver::ZipArchiver() = default;

ZipArchiver::~ZipArchiver()
{
    Drop();
}

void ZipArchiver::Drop() noexcept
{
    const bool emptyStream = state_ == State::Creating && stream_ != nullptr;
    if (target_)
        target_->cancelWriting();
    zip_.reset();
    target_.reset();
    if (emptyStream)
        EmptyStream(*stream_);
    stream_ = nullptr;
    streamCopy_.reset();
    movedFiles_.clear();
    state_ = State::Closed;
}

void ZipArchiver::FailCreating(const QString& message)
{
    Drop();
    throw Exception(message);
}

QString ZipArchiver::ArchiveName() const
{
    return stream_ ? QStringLiteral("em memória") : Quoted(FileName);
}

void ZipArchiver::OpenArchive(int Mode)
{
    Drop();
    if (FileName.isEmpty())
        throw Exception(QStringLiteral("Nome do arquivo compactado não informado."));

    if (Mode == ModeCreate) {
        target_ = std::make_unique<QSaveFile>(FileName);
        if (!target_->open(QIODevice::WriteOnly))
            FailCreating(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                             .arg(Quoted(FileName), target_->errorString()));
        zip_ = std::make_unique<QuaZip>(target_.get());
        // The CRC is known before an entry is written, so no data descriptor;
        // the file is completed by QSaveFile::commit, not by QuaZip.
        zip_->setDataDescriptorWritingEnabled(false);
        zip_->setAutoClose(false);
        if (!zip_->open(QuaZip::mdCreate))
            FailCreating(
                QStringLiteral("Não foi possível criar o arquivo %1.").arg(Quoted(FileName)));
        state_ = State::Creating;
        return;
    }

    if (Mode == ModeRead) {
        const QFileInfo info(FileName);
        if (!info.exists())
            throw Exception(
                QStringLiteral("O arquivo %1 não foi encontrado.").arg(Quoted(FileName)));
        zip_ = std::make_unique<QuaZip>(FileName);
        if (!info.isFile() || !zip_->open(QuaZip::mdUnzip)) {
            Drop();
            throw Exception(QStringLiteral("O arquivo %1 não é um arquivo compactado válido.")
                                .arg(Quoted(FileName)));
        }
        state_ = State::Reading;
        return;
    }

    throw Exception(
        QStringLiteral("Modo de abertura de arquivo compactado inválido: %1.").arg(Mode));
}

void ZipArchiver::OpenArchive(QIODevice& Stream, bool Create)
{
    Drop();
    if (Create) {
        if (!EmptyStream(Stream))
            throw Exception(
                QStringLiteral("O fluxo de dados não pode receber um arquivo "
                               "compactado: não foi possível esvaziá-lo para gravação."));
        stream_ = &Stream;
        zip_ = std::make_unique<QuaZip>(&Stream);
        zip_->setDataDescriptorWritingEnabled(false);
        zip_->setAutoClose(false);
        // Set before opening, so that a failure empties the stream again.
        state_ = State::Creating;
        if (!zip_->open(QuaZip::mdCreate))
            FailCreating(QStringLiteral("Não foi possível criar o arquivo compactado em memória."));
        return;
    }

    if ((!Stream.isOpen() && !Stream.open(QIODevice::ReadOnly)) || !Stream.isReadable())
        throw Exception(QStringLiteral("Não foi possível ler o fluxo de dados do arquivo "
                                       "compactado."));
    QIODevice* source = &Stream;
    // QuaZip reads by seeking: a sequential stream is read whole first.
    if (Stream.isSequential()) {
        streamCopy_ = std::make_unique<QBuffer>();
        streamCopy_->setData(Stream.readAll());
        streamCopy_->open(QIODevice::ReadOnly);
        source = streamCopy_.get();
    }
    stream_ = &Stream;
    zip_ = std::make_unique<QuaZip>(source);
    zip_->setAutoClose(false);
    if (!zip_->open(QuaZip::mdUnzip)) {
        Drop();
        throw Exception(
            QStringLiteral("O fluxo de dados não contém um arquivo compactado válido."));
    }
    state_ = State::Reading;
}

namespace {

// Count bytes of Stream from where it is (all of the rest when 0). A buffer
// in memory gives its bytes shared rather than copied.
QByteArray ReadStream(QIODevice& Stream, qint64 Count)
{
    auto* buffer = qobject_cast<QBuffer*>(&Stream);
    if (!buffer || buffer->bytesAvailable() != buffer->data().size() - buffer->pos())
        return Count > 0 ? Stream.read(Count) : Stream.readAll();
    const qint64 from = buffer->pos();
    const QByteArray data = Count > 0 ? buffer->data().mid(from, Count) : buffer->data().mid(from);
    buffer->seek(from + data.size());
    return data;
}

} // namespace

void ZipArchiver::AddFromStream(const QString& FileName, QIODevice& Stream, bool CopyToBuffer,
                                qint64 Position, qint64 Count, quint32 Attr,
                                const QDateTime& DateTime)
{
    Q_UNUSED(CopyToBuffer)
    if (state_ != State::Creating)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para gravação."));

    const QString name = StoredName(FileName);
    if (name.isEmpty())
        FailCreating(QStringLiteral("Nome de item do arquivo compactado não informado."));

    if (!Stream.isReadable() || Position < 0 || Count < 0 ||
        (Stream.isSequential() ? Position != 0 : !Stream.seek(Position)))
        FailCreating(QStringLiteral("Não foi possível ler os dados do item %1.").arg(Quoted(name)));
    const QByteArray data = ReadStream(Stream, Count);
    if (Count > 0 && data.size() != Count)
        FailCreating(QStringLiteral("Não foi possível ler os dados do item %1.").arg(Quoted(name)));
    // Without Zip64 records an entry stays below 4 GiB.
    if (data.size() >= qsizetype(std::numeric_limits<quint32>::max()))
        FailCreating(QStringLiteral("O item %1 é grande demais.").arg(Quoted(name)));

    uLong crc = crc32(0, nullptr, 0);
    for (qsizetype at = 0; at < data.size(); at += ChunkSize) {
        const auto n = uInt(std::min(ChunkSize, data.size() - at));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData() + at), n);
    }

    zipFile file = zip_->getZipFile();
    int err = OpenEntry(file, name, DosDateTime(DateTime), Attr, QByteArray(), Password, crc,
                        VersionMadeBy);
    for (qsizetype at = 0; err == ZIP_OK && at < data.size(); at += ChunkSize) {
        const auto n = unsigned(std::min(ChunkSize, data.size() - at));
        err = zipWriteInFileInZip(file, data.constData() + at, n);
    }
    if (err == ZIP_OK)
        err = zipCloseFileInZip(file);
    if (err != ZIP_OK)
        FailCreating(QStringLiteral("Erro ao gravar o item %1 no arquivo %2.")
                         .arg(Quoted(name), ArchiveName()));
}

std::vector<ZipArchiver::FoundFile> ZipArchiver::FindFiles(const QString& FileMask, int SearchAttr,
                                                           const QString& ExclusionMask)
{
    QString mask = FileMask;
    mask.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = QDir::cleanPath(QDir(BaseDir).absolutePath());
    const qsizetype slash = mask.lastIndexOf(QLatin1Char('/'));
    const QString pattern = mask.mid(slash + 1);
    if (mask.isEmpty())
        FailCreating(QStringLiteral("Máscara de arquivos não informada."));
    if (pattern.isEmpty())
        FailCreating(QStringLiteral("Máscara de arquivos inválida: %1.").arg(Quoted(FileMask)));
    const QString folder = QDir::cleanPath(
        QDir(base).absoluteFilePath(slash < 0 ? QStringLiteral(".") : mask.left(slash + 1)));
    if (!IsInside(folder, base))
        FailCreating(QStringLiteral("A máscara %1 aponta para fora da pasta %2.")
                         .arg(Quoted(FileMask), Quoted(base)));
    if (!QFileInfo(folder).isDir())
        FailCreating(QStringLiteral("A pasta %1 não foi encontrada.").arg(Quoted(folder)));

    // The archive being written, and the file it replaces, are left out
    // whatever their names (QSaveFile writes beside the file).
    std::vector<FileId> archive;
    const auto keepOut = [&archive](std::optional<FileId> id) {
        if (id)
            archive.push_back(*id);
    };
    if (target_)
        keepOut(IdOf(target_->handle()));
    if (!stream_)
        keepOut(IdOf(FileName));
    else if (auto* file = qobject_cast<QFileDevice*>(stream_))
        keepOut(IdOf(file->handle()));

    QString excluded = ExclusionMask;
    excluded.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const NameMask include(pattern);
    const NameMask exclude(excluded.mid(excluded.lastIndexOf(QLatin1Char('/')) + 1));
    const bool hidden = SearchAttr & AttrHidden;
    const QDir baseDir(base);
    std::vector<FoundFile> found;
    const auto walk = [&](const auto& self, const QString& dir) -> void {
        const QDir here(dir);
        if (!here.isReadable())
            FailCreating(QStringLiteral("Não foi possível ler a pasta %1.").arg(Quoted(dir)));
        const QFileInfoList entries = here.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            if (!hidden && name.startsWith(QLatin1Char('.')))
                continue;
            if (entry.isDir()) {
                // Links to folders are not followed: they could lead out of
                // the folder, or round in a circle.
                if (!entry.isSymLink())
                    self(self, entry.filePath());
                continue;
            }
            if (!entry.isFile() || !include.Matches(name) || exclude.Matches(name))
                continue;
            const auto id = IdOf(entry.filePath());
            if (id && std::find(archive.begin(), archive.end(), *id) != archive.end())
                continue;
            found.push_back({entry.filePath(), baseDir.relativeFilePath(entry.filePath())});
        }
    };
    walk(walk, folder);
    return found;
}

void ZipArchiver::AddFile(const FoundFile& found)
{
    const QString quoted = Quoted(found.path);
    QFile file(found.path);
    if (!file.open(QIODevice::ReadOnly))
        FailCreating(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                         .arg(quoted, file.errorString()));
    struct stat st
    {
    };
    if (::fstat(file.handle(), &st) != 0 || !S_ISREG(st.st_mode))
        FailCreating(QStringLiteral("Não foi possível ler o arquivo %1.").arg(quoted));
    const auto readFailed = [&]() {
        FailCreating(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                         .arg(quoted, file.errorString()));
    };

    // The CRC first: the encryption header needs it, and no data descriptor
    // is written.
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    uLong crc = crc32(0, nullptr, 0);
    qint64 size = 0;
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            readFailed();
        if (n == 0)
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(n));
        size += n;
    }
    // Without Zip64 records an entry stays below 4 GiB.
    if (size >= qint64(std::numeric_limits<quint32>::max()))
        FailCreating(QStringLiteral("O arquivo %1 é grande demais.").arg(quoted));
    if (!file.seek(0))
        readFailed();

    // The modification time to the second (Info-ZIP extended timestamp), the
    // Unix permissions and the MS-DOS read-only and archive bits.
    const qint64 modified = st.st_mtim.tv_sec;
    QByteArray extra;
    if (modified >= std::numeric_limits<qint32>::min() &&
        modified <= std::numeric_limits<qint32>::max()) {
        extra.resize(9);
        qToLittleEndian<quint16>(ExtraUnixTime, extra.data());
        qToLittleEndian<quint16>(5, extra.data() + 2);
        extra[4] = 1;
        qToLittleEndian<qint32>(qint32(modified), extra.data() + 5);
    }
    quint32 attr = quint32(st.st_mode & 0xFFFF) << 16 | DosArchive;
    if (!(st.st_mode & S_IWUSR))
        attr |= DosReadOnly;

    zipFile zip = zip_->getZipFile();
    int err = OpenEntry(zip, found.entryName, DosDateTime(QDateTime::fromSecsSinceEpoch(modified)),
                        attr, extra, Password, crc, VersionMadeByUnix);
    uLong written = crc32(0, nullptr, 0);
    qint64 writtenSize = 0;
    while (err == ZIP_OK) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            readFailed();
        if (n == 0)
            break;
        written = crc32(written, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(n));
        writtenSize += n;
        err = zipWriteInFileInZip(zip, chunk.constData(), unsigned(n));
    }
    if (err == ZIP_OK && (written != crc || writtenSize != size))
        FailCreating(QStringLiteral("O arquivo %1 mudou enquanto era compactado.").arg(quoted));
    if (err == ZIP_OK)
        err = zipCloseFileInZip(zip);
    if (err != ZIP_OK)
        FailCreating(QStringLiteral("Erro ao gravar o item %1 no arquivo %2.")
                         .arg(Quoted(found.entryName), ArchiveName()));
    if (zip_->getIoDevice()->pos() >= qint64(std::numeric_limits<quint32>::max()))
        FailCreating(
            QStringLiteral("O arquivo compactado %1 ficaria grande demais.").arg(ArchiveName()));
}

void ZipArchiver::Add(const QString& FileMask, int SearchAttr, const QString& ExclusionMask,
                      bool move)
{
    if (state_ != State::Creating)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para gravação."));
    for (const FoundFile& file : FindFiles(FileMask, SearchAttr, ExclusionMask)) {
        AddFile(file);
        if (move)
            movedFiles_.push_back(file.path);
    }
}

void ZipArchiver::AddFiles(const QString& FileMask, int SearchAttr, const QString& ExclusionMask)
{
    Add(FileMask, SearchAttr, ExclusionMask, false);
}

void ZipArchiver::MoveFiles(const QString& FileMask, int SearchAttr, const QString& ExclusionMask)
{
    Add(FileMask, SearchAttr, ExclusionMask, true);
}

void ZipArchiver::CheckPassword(const QString& entryName, quint16 flags, quint32 crc,
                                quint32 dosDate)
{
    // The encryption header's last byte, decrypted, repeats the CRC's high
    // byte (or, with a data descriptor, the high byte of the time).
    QuaZipFile raw(zip_.get());
    int method = 0;
    int level = 0;
    if (!raw.open(QIODevice::ReadOnly, &method, &level, true))
        throw EZipError(ZipFailure::Damaged,
                        QStringLiteral("O item %1 está danificado.").arg(Quoted(entryName)));
    const QByteArray header = raw.read(12);
    raw.close();
    if (header.size() != 12)
        throw EZipError(ZipFailure::Incomplete,
                        QStringLiteral("O item %1 está incompleto.").arg(Quoted(entryName)));
    PkwareKeys keys(Password);
    quint8 check = 0;
    for (const char c : header)
        check = keys.Decrypt(quint8(c));
    const quint8 expected = (flags & FlagDataDescriptor) ? quint8(dosDate >> 8) : quint8(crc >> 24);
    if (check != expected)
        throw EZipError(ZipFailure::WrongPassword,
                        QStringLiteral("Senha incorreta para o item %1.").arg(Quoted(entryName)));
}

void ZipArchiver::CheckEntry(const QString& name, quint16 flags, quint64 method, quint64 size,
                             qint64 limit, quint32 crc, quint32 dosDate)
{
    if ((method != 0 && method != Z_DEFLATED) || (flags & FlagStrongEncryption))
        throw EZipError(
            ZipFailure::Unsupported,
            QStringLiteral("O item %1 usa um método de compactação ou de criptografia não "
                           "suportado.")
                .arg(Quoted(name)));
    if (limit >= 0 && size > quint64(limit))
        throw EZipError(ZipFailure::TooLarge,
                        QStringLiteral("O item %1 é grande demais.").arg(Quoted(name)));
    if (flags & FlagEncrypted) {
        // No prompt: without a password an encrypted entry fails at once.
        if (Password.isEmpty())
            throw EZipError(ZipFailure::WrongPassword,
                            QStringLiteral("Senha incorreta para o item %1: o item está "
                                           "criptografado e nenhuma senha foi informada.")
                                .arg(Quoted(name)));
        CheckPassword(name, flags, crc, dosDate);
    }
}

void ZipArchiver::ExtractToStream(const QString& FileName, QIODevice& Stream)
{
    const QByteArray data = ExtractToBytes(FileName);
    if (Stream.write(data) != data.size())
        throw Exception(
            QStringLiteral("Não foi possível gravar os dados do item %1.").arg(Quoted(FileName)));
}

QByteArray ZipArchiver::ExtractToBytes(const QString& FileName)
{
    if (state_ != State::Reading)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para leitura."));
    const QString name = Quoted(FileName);
    const auto damaged = [&name]() {
        return EZipError(ZipFailure::Damaged,
                         QStringLiteral("O item %1 está danificado.").arg(name));
    };

    const Lookup found = GoToEntry(*zip_, FileName);
    if (found == Lookup::Damaged)
        throw damaged();
    if (found == Lookup::Missing)
        throw EZipError(
            ZipFailure::Missing,
            QStringLiteral("O item %1 não foi encontrado no arquivo %2.").arg(name, ArchiveName()));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_->getUnzFile(), &info, nullptr, 0, nullptr, 0, nullptr, 0) !=
        UNZ_OK)
        throw damaged();
    const auto flags = quint16(info.flag);
    CheckEntry(FileName, flags, info.compression_method, info.uncompressed_size, MaxEntrySize,
               quint32(info.crc), quint32(info.dosDate));
    const bool encrypted = flags & FlagEncrypted;

    EntryReader entry(zip_.get(), FileName, info.compression_method,
                      encrypted ? Password : QByteArray(), info.uncompressed_size,
                      quint32(info.crc));
    // One buffer of the declared size (checked against MaxEntrySize above,
    // and no more than the stored bytes can inflate to), with one byte of
    // room past it so that the last read always has somewhere to go; the
    // reader refuses data beyond the declared size. Should the entry hold
    // less, the buffer is cut to what was read.
    const quint64 inflatable = info.compressed_size > quint64(MaxEntrySize)
                                   ? quint64(MaxEntrySize)
                                   : info.compressed_size * MaxCompressionRatio + 64;
    const auto declared = qsizetype(std::min(info.uncompressed_size, inflatable));
    QByteArray data(declared + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == data.size())
            data.resize(std::min<qsizetype>(got * 2, qsizetype(MaxEntrySize) + 1));
        const qint64 n = entry.Read(data.data() + got, data.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    data.truncate(got);
    return data;
}

void ZipArchiver::ExtractFiles(const QString& FileMask, int SearchAttr,
                               const QString& ExclusionMask)
{
    Q_UNUSED(SearchAttr)
    if (state_ != State::Reading)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para leitura."));
    const QString root = QDir::cleanPath(QDir(BaseDir).absolutePath());
    const auto damaged = [this]() {
        return Exception(QStringLiteral("O arquivo %1 está danificado.").arg(ArchiveName()));
    };
    QString mask = FileMask;
    mask.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString excluded = ExclusionMask;
    excluded.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const NameMask include(mask);
    const NameMask exclude(excluded);

    // First every name is checked, so that an archive with a name leading
    // out of the folder writes nothing at all.
    struct Planned
    {
        int index;
        QString name;
        QStringList parts;
        bool folder;
    };
    std::vector<Planned> plan;
    quint64 total = 0;
    unzFile archive = zip_->getUnzFile();
    const int count = zip_->getEntriesCount();
    if (count < 0)
        throw damaged();
    int index = 0;
    for (bool more = count > 0 && zip_->goToFirstFile(); more;
         more = zip_->goToNextFile(), ++index) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw damaged();
        QByteArray raw(qsizetype(info.size_filename), Qt::Uninitialized);
        if (unzGetCurrentFileInfo64(archive, &info, raw.data(), uLong(raw.size()), nullptr, 0,
                                    nullptr, 0) != UNZ_OK)
            throw damaged();
        const QString name = DecodeEntryName(raw, quint16(info.flag));
        QString path = name;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const auto external = quint32(info.external_fa);
        const bool unixHost = info.version >> 8 == 3;
        const bool folder = path.endsWith(QLatin1Char('/')) || (external & DosDirectory) ||
                            (unixHost && S_ISDIR(external >> 16));
        if (path.isEmpty() || path.contains(QChar(0)))
            throw Exception(QStringLiteral("O item %1 do arquivo %2 tem um nome inválido; nada "
                                           "foi extraído.")
                                .arg(Quoted(name), ArchiveName()));
        const auto outside = [&]() {
            return Exception(QStringLiteral("O item %1 do arquivo %2 aponta para fora da pasta "
                                            "%3; nada foi extraído.")
                                 .arg(Quoted(name), ArchiveName(), Quoted(root)));
        };
        // Absolute, or on a drive where the archive was made.
        if (path.startsWith(QLatin1Char('/')) ||
            (path.size() >= 2 && path[1] == QLatin1Char(':') && path[0].isLetter()))
            throw outside();
        QStringList parts;
        for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (part == QLatin1String(".."))
                throw outside();
            if (part != QLatin1String("."))
                parts << part;
        }
        if (parts.isEmpty())
            continue;
        const QString matched =
            mask.contains(QLatin1Char('/')) ? parts.join(QLatin1Char('/')) : parts.last();
        if (!include.Matches(matched) || exclude.Matches(matched))
            continue;
        if (!folder) {
            // Deflate makes at most about 1032 bytes of each stored byte.
            const quint64 header = (info.flag & FlagEncrypted) ? 12 : 0;
            const quint64 stored =
                info.compressed_size > header ? info.compressed_size - header : 0;
            if (info.compression_method == Z_DEFLATED &&
                info.uncompressed_size / MaxCompressionRatio > stored)
                throw Exception(QStringLiteral("O item %1 do arquivo %2 declara um tamanho que os "
                                               "seus dados compactados não podem ter; nada foi "
                                               "extraído.")
                                    .arg(Quoted(name), ArchiveName()));
            total += info.uncompressed_size;
            if (total > quint64(std::max<qint64>(MaxExtractSize, 0)))
                throw Exception(QStringLiteral("O arquivo %1 ocuparia mais de %2 bytes ao ser "
                                               "extraído; nada foi extraído.")
                                    .arg(ArchiveName())
                                    .arg(MaxExtractSize));
        }
        plan.push_back({index, name, parts, folder});
    }
    if (zip_->getZipError() != UNZ_OK || index != count)
        throw damaged();

    if (!QDir().mkpath(root))
        throw Exception(QStringLiteral("Não foi possível criar a pasta %1.").arg(Quoted(root)));
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realRoot.isEmpty())
        throw Exception(QStringLiteral("Não foi possível criar a pasta %1.").arg(Quoted(root)));
    const Fd rootFd(::open(QFile::encodeName(realRoot).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!rootFd.IsOpen())
        throw Exception(QStringLiteral("Não foi possível abrir a pasta %1: %2")
                            .arg(Quoted(root), SystemError(errno)));

    // Folders get their times once everything inside them is written.
    std::vector<std::pair<QString, timespec>> folderTimes;
    std::size_t next = 0;
    index = 0;
    for (bool more = !plan.empty() && zip_->goToFirstFile(); more && next < plan.size();
         more = zip_->goToNextFile(), ++index) {
        if (plan[next].index != index)
            continue;
        const Planned& planned = plan[next++];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw damaged();
        QByteArray extra(qsizetype(info.size_file_extra), Qt::Uninitialized);
        if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, extra.data(), uLong(extra.size()),
                                    nullptr, 0) != UNZ_OK)
            throw damaged();

        EntryFacts entry;
        entry.name = planned.name;
        entry.flags = quint16(info.flag);
        entry.method = info.compression_method;
        entry.crc = quint32(info.crc);
        entry.dosDate = quint32(info.dosDate);
        entry.size = info.uncompressed_size;
        const auto external = quint32(info.external_fa);
        // Stored Unix permissions, without set-user-ID, set-group-ID and
        // sticky bits. A link is written as a plain file holding its target,
        // with the default permissions.
        const auto stored = mode_t(external >> 16);
        if (info.version >> 8 == 3 && stored != 0 && !S_ISLNK(stored))
            entry.mode = stored & 0777;
        entry.readOnly = external & DosReadOnly;
        entry.modified = ExtraModificationTime(extra);
        if (!entry.modified) {
            const QDateTime when = FromDosDateTime(entry.dosDate);
            if (when.isValid())
                entry.modified = timespec{time_t(when.toSecsSinceEpoch()), 0};
        }

        const OpenFolder folder = MakeFolders(
            rootFd.Get(), realRoot,
            planned.folder ? planned.parts : planned.parts.first(planned.parts.size() - 1),
            planned.name);
        if (planned.folder) {
            if (entry.modified)
                folderTimes.emplace_back(folder.path, *entry.modified);
            continue;
        }
        ExtractCurrentTo(entry, folder.fd.Get(), folder.path, planned.parts.last());
    }
    if (next != plan.size() || zip_->getZipError() != UNZ_OK)
        throw damaged();

    for (const auto& [folder, modified] : folderTimes) {
        const timespec times[2] = {{0, UTIME_OMIT}, modified};
        if (::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times,
                        AT_SYMLINK_NOFOLLOW) != 0)
            throw Exception(QStringLiteral("Não foi possível restaurar a data da pasta %1: %2")
                                .arg(Quoted(folder), SystemError(errno)));
    }
}

void ZipArchiver::ExtractCurrentTo(const EntryFacts& entry, int folder, const QString& folderPath,
                                   const QString& fileName)
{
    const QString target = folderPath + QLatin1Char('/') + fileName;
    const QByteArray native = QFile::encodeName(fileName);
    CheckEntry(entry.name, entry.flags, entry.method, entry.size, -1, entry.crc, entry.dosDate);
    struct stat st
    {
    };
    if (::fstatat(folder, native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        throw Exception(
            QStringLiteral("Não foi possível gravar o arquivo %1: existe uma pasta com esse nome.")
                .arg(Quoted(target)));

    PartialFile out(folder);
    if (!out.IsOpen())
        throw Exception(QStringLiteral("Não foi possível criar o arquivo %1: %2")
                            .arg(Quoted(target), SystemError(out.Error())));
    const bool encrypted = entry.flags & FlagEncrypted;
    EntryReader in(zip_.get(), entry.name, entry.method, encrypted ? Password : QByteArray(),
                   entry.size, entry.crc);
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.Read(chunk.data(), chunk.size());
        if (n == 0)
            break;
        if (!out.Write(chunk.constData(), n))
            throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                                .arg(Quoted(target), SystemError(out.Error())));
    }
    if (!out.Commit(fileName, entry.mode, entry.readOnly, entry.modified))
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                            .arg(Quoted(target), SystemError(out.Error())));
}

void ZipArchiver::CloseArchive()
{
    if (state_ == State::Reading) {
        Drop();
        return;
    }
    if (state_ != State::Creating)
        return;
    zip_->close();
    const int err = zip_->getZipError();
    zip_.reset();
    if (err != ZIP_OK)
        FailCreating(QStringLiteral("Erro ao gravar o arquivo %1.").arg(ArchiveName()));
    if (target_) {
        if (!target_->commit()) {
            const QString reason = target_->errorString();
            FailCreating(
                QStringLiteral("Erro ao gravar o arquivo %1: %2").arg(Quoted(FileName), reason));
        }
        target_.reset();
    }
    const QString archiveName = ArchiveName();
    stream_ = nullptr;
    state_ = State::Closed;
    DeleteMovedFiles(archiveName);
}

void ZipArchiver::DeleteMovedFiles(const QString& archiveName)
{
    const std::vector<QString> moved = std::exchange(movedFiles_, {});
    QStringList kept;
    for (const QString& path : moved) {
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            kept << Quoted(path);
    }
    if (!kept.isEmpty())
        throw Exception(QStringLiteral("O arquivo compactado %1 foi gravado, mas não foi possível "
                                       "excluir: %2.")
                            .arg(archiveName, kept.join(QStringLiteral(", "))));
}
