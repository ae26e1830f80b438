#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

class QIODevice;
class QSaveFile;
class QuaZip;

// The archiver of ZIP files, on QuaZip. Entries are written compressed by
// Deflate at the fastest level and, with a password, under the PKWARE
// traditional encryption, with the CRC known in advance (no data descriptor)
// and no Zip64 records. Every failure raises Exception.
//
// A new archive is written beside its file and takes the file's place only
// when CloseArchive completes it, so a failure never leaves a damaged or
// emptied file behind. Any failure while writing drops the new archive and
// closes the archiver.
class ZipArchiver
{
public:
    // OpenArchive modes.
    static constexpr int ModeCreate = 0xFF00;
    static constexpr int ModeRead = 0;

    // Entries larger than this are refused when extracted (hostile archives
    // declare sizes far beyond any real document).
    static constexpr qint64 MaxEntrySize = qint64(256) << 20;

    ZipArchiver();
    ~ZipArchiver();

    ZipArchiver(const ZipArchiver&) = delete;
    ZipArchiver& operator=(const ZipArchiver&) = delete;

    // Entries added later are encrypted with it, and encrypted entries are
    // decrypted with it. Empty: entries are written without encryption.
    QByteArray Password;

    // The archive file.
    QString FileName;

    // ModeCreate: a new, empty archive for FileName (the file itself is
    // replaced by CloseArchive). ModeRead: FileName is opened for reading; a
    // missing file or one that is not a ZIP archive is an error. Whatever the
    // archiver still had open is closed first, an unfinished new archive
    // dropped.
    void OpenArchive(int Mode);

    // Adds one entry holding Count bytes of Stream from Position (Count 0: up
    // to the end), with the external attributes Attr and the local time
    // DateTime (invalid: now). The bytes are always copied at once, whatever
    // CopyToBuffer says. Backslashes in FileName become forward slashes, and
    // a trailing one is dropped.
    void AddFromStream(const QString& FileName, QIODevice& Stream, bool CopyToBuffer = true,
                       qint64 Position = 0, qint64 Count = 0, quint32 Attr = 0x20,
                       const QDateTime& DateTime = QDateTime());

    // Writes the plain bytes of the entry named FileName (compared without
    // regard to case) to Stream. A missing entry, a wrong password, a damaged
    // or incomplete entry and a CRC that does not match are errors; nothing
    // is written to Stream then. Entries stored without encryption are read
    // whatever the password.
    void ExtractToStream(const QString& FileName, QIODevice& Stream);

    // Completes a new archive and puts it in place of the file, or releases
    // the file being read. Does nothing when nothing is open.
    void CloseArchive();

    bool IsOpen() const { return state_ != State::Closed; }

private:
    enum class State
    {
        Closed,
        Creating,
        Reading
    };

    void Drop() noexcept;
    [[noreturn]] void FailCreating(const QString& message);
    void CheckPassword(const QString& entryName, quint16 flags, quint32 crc, quint32 dosDate);

    State state_ = State::Closed;
    std::unique_ptr<QSaveFile> target_;
    std::unique_ptr<QuaZip> zip_;
};
