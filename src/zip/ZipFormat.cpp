/*
 * Shared ZIP-format helpers: quoting and normalizing entry names, decoding stored names, testing
 * path containment and Windows-unsafe name parts, converting between QDateTime and packed MS-DOS
 * date and time, and writing and reading modification times in extra fields. It also compiles
 * Windows-style masks into anchored, case-insensitive regular expressions. The functions are
 * independent and keep no state besides a static list of device names.
 */
#include "zip/ZipFormat.h"

#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <limits>

namespace zipformat {
namespace {

constexpr quint16 ExtraUnixTime = 0x5455; // Info-ZIP extended timestamp
constexpr quint16 ExtraNtfs = 0x000A;

} // namespace

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString StoredName(const QString& name)
{
    // For example, "a\b\" becomes "a/b".
    QString stored = name;
    if (stored.endsWith(QLatin1Char('\\')))
        stored.chop(1);
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return stored;
}

QString DecodeEntryName(const QByteArray& raw, quint16 flags)
{
    if (flags & FlagUtf8Name)
        return QString::fromUtf8(raw);
    // A stateless decoder reports invalid UTF-8 through hasError instead of carrying a partial
    // sequence forward.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(raw);
    if (!utf8.hasError())
        return text;
    // IBM437 is used only when this Qt build can decode it; otherwise Latin-1 maps each byte to
    // one character.
    QStringDecoder oem("IBM437");
    if (oem.isValid())
        return oem(raw);
    return QString::fromLatin1(raw);
}

bool IsInside(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    // The separator stops sibling prefixes from matching: "/a/bc" is not inside "/a/b".
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

bool IsWindowsUnsafeName(const QString& part)
{
    // "." and ".." end in a dot but are handled by the callers, so they are not rejected here.
    if (part.endsWith(QLatin1Char('.')) || part.endsWith(QLatin1Char(' ')))
        return part != QLatin1String(".") && part != QLatin1String("..");
    for (const QChar c : part) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"|?*").contains(c))
            return true;
    }
    // The device name is the part before the first dot, trimmed and upper-cased, so "con .txt" and
    // "COM1.log" both count as devices.
    const QString device = part.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                        QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (devices.contains(device))
        return true;
    return device.size() == 4 &&
           (device.startsWith(QLatin1String("COM")) || device.startsWith(QLatin1String("LPT"))) &&
           device[3] >= QLatin1Char('1') && device[3] <= QLatin1Char('9');
}

quint32 DosDateTime(const QDateTime& when)
{
    const QDateTime local = when.isValid() ? when.toLocalTime() : QDateTime::currentDateTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Years before 1980 cannot be packed, so they become 1980-01-01 00:00: month 1 at bit 5 and
    // day 1, year offset 0.
    if (date.year() < 1980)
        return (1u << 5 | 1u) << 16;
    const int year = std::min(date.year(), 2107);
    const quint32 dosDate =
        quint32(year - 1980) << 9 | quint32(date.month()) << 5 | quint32(date.day());
    const quint32 dosTime =
        quint32(time.hour()) << 11 | quint32(time.minute()) << 5 | quint32(time.second() / 2);
    return dosDate << 16 | dosTime;
}

QDateTime FromDosDateTime(quint32 dos)
{
    // Out-of-range fields give an invalid QDateTime, which callers check with isValid.
    const QDate date(int(dos >> 25) + 1980, int(dos >> 21 & 0x0F), int(dos >> 16 & 0x1F));
    const QTime time(int(dos >> 11 & 0x1F), int(dos >> 5 & 0x3F), int(dos & 0x1F) * 2);
    return QDateTime(date, time);
}

QByteArray UnixTimeExtra(qint64 modified)
{
    QByteArray extra;
    if (modified >= std::numeric_limits<qint32>::min() &&
        modified <= std::numeric_limits<qint32>::max()) {
        // The record is the tag, a length of 5, flag 1 (modification time present) and the seconds
        // as a signed 32-bit value, 9 bytes in all. Times outside qint32 leave the result empty.
        extra.resize(9);
        qToLittleEndian<quint16>(ExtraUnixTime, extra.data());
        qToLittleEndian<quint16>(5, extra.data() + 2);
        extra[4] = 1;
        qToLittleEndian<qint32>(qint32(modified), extra.data() + 5);
    }
    return extra;
}

std::optional<FileTime> ExtraModificationTime(const QByteArray& extra)
{
    qsizetype at = 0;
    // Each record is a 2-byte tag and a 2-byte length; a record that runs past the end stops the
    // scan.
    while (at + 4 <= extra.size()) {
        const auto tag = qFromLittleEndian<quint16>(extra.constData() + at);
        const auto size = qFromLittleEndian<quint16>(extra.constData() + at + 2);
        const qsizetype data = at + 4;
        if (data + size > extra.size())
            break;
        // Bit 0 of the flags byte says the modification time comes first.
        if (tag == ExtraUnixTime && size >= 5 && (extra[data] & 1)) {
            const auto seconds = qFromLittleEndian<qint32>(extra.constData() + data + 1);
            return FileTime{seconds, 0};
        }
        // The NTFS record needs attribute tag 1 with at least 24 bytes, whose first 8-byte value
        // is the modification time.
        if (tag == ExtraNtfs && size >= 32 &&
            qFromLittleEndian<quint16>(extra.constData() + data + 4) == 1 &&
            qFromLittleEndian<quint16>(extra.constData() + data + 6) >= 24) {
            // 100-nanosecond ticks since 1601.
            const auto ticks = qFromLittleEndian<quint64>(extra.constData() + data + 8);
            constexpr quint64 TicksTo1970 = 116444736000000000ull;
            // Times before 1970 are skipped and the scan goes on. For example, TicksTo1970 +
            // 15000000 ticks gives 1 second and 500000000 nanoseconds.
            if (ticks >= TicksTo1970) {
                const quint64 since1970 = ticks - TicksTo1970;
                return FileTime{qint64(since1970 / 10000000), qint64(since1970 % 10000000) * 100};
            }
        }
        at = data + size;
    }
    return std::nullopt;
}

NameMask::NameMask(const QString& mask)
{
    if (mask.isEmpty())
        return;
    QString body = mask;
    // "*.*" leaves body "*", giving ".*(\..*)?", which matches every name. "a.*" matches both "a"
    // and "a.b".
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
    // Anchoring makes the whole name match. DotMatchesEverything lets "*" and "?" match any
    // character, slashes included.
    regex_ = QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    valid_ = true;
}

} // namespace zipformat
