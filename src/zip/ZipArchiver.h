#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class FolderHandle;
class QBuffer;
class QIODevice;
class QSaveFile;
class QuaZip;
class ZipEntryReader;
namespace zipformat {
struct EntryInfo;
}

// The archiver of ZIP files, on QuaZip: the one class the program uses, and
// the one place that speaks to QuaZip. Its checked reading of entries is in
// ZipEntryReader, its search and adding of files in ZipAdding.cpp and its
// extraction to a folder in ZipExtraction.cpp, on the safe-file layer.
//
// Entries are written compressed by Deflate at the fastest level and, with a
// password, under the PKWARE traditional encryption, with the CRC known in
// advance (no data descriptor) and no Zip64 records. Every failure raises
// Exception.
//
// A new archive is written beside its file and takes the file's place only
// when CloseArchive completes it, so a failure never leaves a damaged or
// emptied file behind. Any failure while writing drops the new archive and
// closes the archiver.
//
// An archive can also live in a stream (OpenArchive(Stream, Create)); a new
// one dropped after a failure leaves the stream empty.
class ZipArchiver
{
public:
    // OpenArchive modes: the run-time library's file modes fmCreate and
    // fmOpenRead, so that any other number is refused as a mode.
    static constexpr int ModeCreate = 0xFF00;
    static constexpr int ModeRead = 0;

    // The DOS attribute bit "archive": what a newly written file carries.
    static constexpr quint32 AttrArchive = 0x20;

    // SearchAttr bits: read-only, hidden, system, volume label, directory,
    // archive, normal, compressed, not indexed.
    static constexpr int DefaultSearchAttr = 0x28BF;
    static constexpr int AttrHidden = 0x02;

    // 256 MiB: ExtractToStream, which holds the entry in memory, refuses an
    // entry declared larger (hostile archives declare sizes far beyond any
    // real document). ExtractFiles streams to disk and has no such limit.
    static constexpr qint64 MaxEntrySize = qint64(256) << 20;

    // Deflate makes at most about 1032 bytes of each stored byte: ExtractFiles
    // refuses an entry that declares more, before anything is written.
    static constexpr quint64 MaxCompressionRatio = 1032;

    ZipArchiver();
    ~ZipArchiver();

    ZipArchiver(const ZipArchiver&) = delete;
    ZipArchiver& operator=(const ZipArchiver&) = delete;

    // Entries added later are encrypted with it, and encrypted entries are
    // decrypted with it. Empty: entries are written without encryption.
    QByteArray Password;

    // The archive file.
    QString FileName;

    // ExtractFiles refuses, before anything is written, an archive whose
    // selected entries declare more than this many bytes in all (4 GiB unless
    // changed); as no entry is written past its declared size, no extraction
    // writes more.
    qint64 MaxExtractSize = qint64(4) << 30;

    // The folder that masks are resolved against and that entries are named
    // relative to, and the folder that ExtractFiles writes below. Empty: the
    // current folder.
    QString BaseDir;

    // ModeCreate: a new, empty archive for FileName (the file itself is
    // replaced by CloseArchive). ModeRead: FileName is opened for reading; a
    // missing file or one that is not a ZIP archive is an error. Whatever the
    // archiver still had open is closed first, an unfinished new archive
    // dropped.
    void OpenArchive(int Mode);

    // Create: Stream (a QBuffer or a file, open for writing or not yet open)
    // is emptied at once and receives a new archive, completed by
    // CloseArchive. Otherwise the archive is read from Stream, from its start
    // (a sequential stream is read whole first). The stream stays the
    // caller's and must outlive the open archive; it is left open.
    void OpenArchive(QIODevice& Stream, bool Create);

    // Adds one entry holding Count bytes of Stream from Position (Count 0: up
    // to the end), with the external attributes Attr and the local time
    // DateTime (invalid: now). The bytes are always copied at once, whatever
    // CopyToBuffer says. Backslashes in FileName become forward slashes, and
    // a trailing one is dropped.
    void AddFromStream(const QString& FileName, QIODevice& Stream, bool CopyToBuffer = true,
                       qint64 Position = 0, qint64 Count = 0, quint32 Attr = AttrArchive,
                       const QDateTime& DateTime = QDateTime());

    // Adds the regular files whose names match FileMask ("*" and "?", compared
    // without regard to case; "*.*" matches every name), found in the mask's
    // folder (resolved against BaseDir, and never outside it) and in all its
    // sub-folders. Entries are named by their paths relative to BaseDir and
    // keep the files' modification times and Unix permissions. Files whose
    // names match ExclusionMask are left out, and so are names starting with
    // a dot unless SearchAttr admits hidden items. The archive being written,
    // and the file it replaces, are never taken in. Links to folders are not
    // followed. An unreadable file fails the whole archive.
    void AddFiles(const QString& FileMask, int SearchAttr = DefaultSearchAttr,
                  const QString& ExclusionMask = QString());

    // AddFiles, then the files that were added are deleted once CloseArchive
    // has completed the archive: until then, and when the archive fails,
    // they stay where they are.
    void MoveFiles(const QString& FileMask, int SearchAttr = DefaultSearchAttr,
                   const QString& ExclusionMask = QString());

    // Writes the entries whose names match FileMask (and not ExclusionMask)
    // below BaseDir, which is created when missing: sub-folders are created
    // from the stored paths, existing files replaced (read-only ones too),
    // and stored Unix permissions (less the process's umask, as for any new
    // file or folder; or the MS-DOS read-only bit) and modification times
    // restored, a folder's through its handle once all inside it is written.
    //
    // Before anything is written, the archive is refused when an entry's name
    // is absolute, climbs out of the folder with "..", or leads out of it
    // through a link already there, when an entry
    // declares more than MaxCompressionRatio times its stored size, or when
    // the selected entries declare more than MaxExtractSize in all. Entries
    // are streamed to disk, whatever their size (MaxEntrySize does not
    // apply), and checked as they are written: an entry that inflates past
    // its declared size stops there, and one that ends short of it or fails
    // its CRC is refused.
    //
    // Each file is written without a name (O_TMPFILE; a hidden temporary name
    // where the file system lacks it) and named once complete, so neither a
    // failure nor a killed process leaves a partly written file. Folders and
    // files are created relative to the handles of folders opened one at a
    // time without following links (a link to a folder inside BaseDir is
    // followed by reopening its target from BaseDir), so nothing is ever
    // written outside BaseDir, not even through a link found there or put in
    // a folder's place meanwhile.
    void ExtractFiles(const QString& FileMask = QStringLiteral("*.*"),
                      int SearchAttr = DefaultSearchAttr, const QString& ExclusionMask = QString());

    // Writes the plain bytes of the entry named FileName to Stream. Names are
    // compared in the form AddFromStream stores them (backslashes as forward
    // slashes, a trailing one dropped), on both sides, without regard to
    // case; two entries that match make the archive ambiguous
    // (ZipFailure::Ambiguous), as other tools would read the exact name. The entry is held in
    // memory until it has passed every check, so one declared larger than MaxEntrySize (256 MiB) is
    // refused before anything is read. A missing entry, a wrong password, a damaged or incomplete
    // entry, one that inflates past its declared size and a CRC that does not match are errors;
    // nothing is written to Stream then. Entries stored without encryption are read whatever the
    // password.
    void ExtractToStream(const QString& FileName, QIODevice& Stream);
    // The same, returning the plain bytes: they are read into one buffer
    // sized from the entry's declared size.
    QByteArray ExtractToBytes(const QString& FileName);

    // Completes a new archive and puts it in place of the file (or leaves it
    // in the stream, positioned at its end), then deletes the files that
    // MoveFiles stored; or releases the archive being read. Does nothing when
    // nothing is open.
    void CloseArchive();

    bool IsOpen() const { return state_ != State::Closed; }

private:
    enum class State
    {
        Closed,
        Creating,
        Reading
    };

    struct FoundFile;

    // The facade's own work, on QuaZip (ZipArchiver.cpp).
    void Drop() noexcept;
    [[noreturn]] void FailCreating(const QString& message);
    QString ArchiveName() const;
    void CheckPassword(const zipformat::EntryInfo& entry);
    void CheckEntry(const zipformat::EntryInfo& entry, qint64 limit);

    // The entries of the archive being read, in their order: the count (-1
    // when the directory is damaged), moving to the first or next (false
    // past the last or on an error), whether no error was met, and the
    // current one's facts (false when they cannot be read).
    int EntryCount() const;
    bool FirstEntry();
    bool NextEntry();
    bool EntriesIntact() const;
    bool CurrentEntry(zipformat::EntryInfo& entry, bool withExtra) const;
    // The checked plain bytes of the current entry.
    std::unique_ptr<ZipEntryReader> ReadCurrent(const zipformat::EntryInfo& entry);

    // A new entry of the archive being created: opened with its CRC known,
    // written, closed; false on an error. ArchiveSize: the bytes so far.
    bool BeginEntry(const QString& name, quint32 dosDate, quint32 attr, const QByteArray& extra,
                    quint32 crc, int madeBy);
    bool WriteEntry(const char* data, qint64 size);
    bool EndEntry();
    qint64 ArchiveSize() const;

    // The search for files and their adding (ZipAdding.cpp).
    std::vector<FoundFile> FindFiles(const QString& FileMask, int SearchAttr,
                                     const QString& ExclusionMask);
    void AddFile(const FoundFile& found);
    void Add(const QString& FileMask, int SearchAttr, const QString& ExclusionMask, bool move);
    void DeleteMovedFiles(const QString& archiveName);

    // The extraction to a folder (ZipExtraction.cpp).
    void ExtractCurrentTo(const zipformat::EntryInfo& entry, const FolderHandle& folder,
                          const QString& folderPath, const QString& fileName);

    State state_ = State::Closed;
    std::unique_ptr<QSaveFile> target_;
    QIODevice* stream_ = nullptr; // the caller's stream, when the archive lives in one
    std::unique_ptr<QBuffer> streamCopy_;
    std::unique_ptr<QuaZip> zip_;
    std::vector<QString> movedFiles_;
};
