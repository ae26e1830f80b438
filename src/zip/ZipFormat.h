#pragma once

#include "file/FolderHandle.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <optional>

// What the archiver's parts share of the ZIP format: header constants, entry
// names, MS-DOS times and the file name masks.
namespace zipformat {

constexpr int VersionMadeBy = 20;              // 2.0, MS-DOS host
constexpr int VersionMadeByUnix = 3 << 8 | 20; // 2.0, Unix host
constexpr quint32 DosReadOnly = 0x01;
constexpr quint32 DosDirectory = 0x10;
constexpr quint32 DosArchive = 0x20;
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagDataDescriptor = 0x0008;
constexpr quint16 FlagStrongEncryption = 0x0040;
constexpr quint16 FlagUtf8Name = 0x0800;
constexpr quint64 MethodStored = 0;
constexpr quint64 MethodDeflated = 8;
constexpr qsizetype ChunkSize = 1 << 20;

// Unix file types in the high word of the external attributes.
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixFolder = 0040000;
constexpr quint32 UnixLink = 0120000;
constexpr quint32 UnixOwnerWrite = 0200;

// An entry as the archive's central directory describes it.
struct EntryInfo
{
    QString name; // decoded, as stored
    quint16 flags = 0;
    quint64 method = 0;
    quint32 crc = 0;
    quint32 dosDate = 0;
    quint64 compressedSize = 0;
    quint64 size = 0;
    quint32 external = 0;
    quint32 madeBy = 0; // the host in the high byte
    QByteArray extra;   // the central extra field, when asked for
};

// A name between double quotes.
QString Quoted(const QString& text);

// An entry name as it is stored: backslashes as forward slashes, a trailing
// backslash dropped. Names are looked up in the same form.
QString StoredName(const QString& name);

// Entry names are UTF-8 when flagged so; otherwise UTF-8 when they read as
// such, and the original ZIP code page (IBM 437) when not.
QString DecodeEntryName(const QByteArray& raw, quint16 flags);

bool IsInside(const QString& path, const QString& folder);

// Whether one part of a path (between slashes) cannot name a file of its own
// on Windows: a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or
// without an extension), a character Windows refuses (< > : " | ? * and
// control characters: a colon names a drive or another stream of the file),
// or a final dot or space, which Windows drops and so would name another file.
bool IsWindowsUnsafeName(const QString& part);

// MS-DOS date and time, date in the high word; seconds in steps of two, and
// the years the form can hold (1980 to 2107). Invalid: now.
quint32 DosDateTime(const QDateTime& when);
QDateTime FromDosDateTime(quint32 dos);

// The Info-ZIP extended timestamp holding a modification time (in seconds
// since 1970), or nothing when the time does not fit it.
QByteArray UnixTimeExtra(qint64 modified);

// The modification time kept in an entry's extra field (Info-ZIP extended
// timestamp or NTFS times).
std::optional<FileTime> ExtraModificationTime(const QByteArray& extra);

// A file name mask of the Windows kind: "*" any run of characters, "?" one,
// compared without regard to case; a final ".*" also matches a name without
// a dot, so "*.*" matches every name. An empty mask matches nothing.
class NameMask
{
public:
    explicit NameMask(const QString& mask);

    bool Matches(const QString& name) const { return valid_ && regex_.match(name).hasMatch(); }

private:
    QRegularExpression regex_;
    bool valid_ = false;
};

} // namespace zipformat
