/*
 * Wraps one ZipArchiver that lives as long as the object. Packing a stream builds the archive in a
 * reused in-memory buffer; packing by mask and unpacking into a folder work through the archiver's
 * FileName and BaseDir; single entries are read from a stream or a blob field. Every method opens
 * the archiver, does its work, then closes it, and the stream read closes through CloseOnExit even
 * when extraction throws.
 */
#include "model/Uvxzip.h"

#include "zip/ZipArchiver.h"

#include <QBuffer>
#include <QDateTime>

namespace {

// Closes the archiver when a read from a stream ends, however it ends, so
// that it never keeps hold of a stream that is about to go.
class CloseOnExit
{
public:
    explicit CloseOnExit(ZipArchiver& zip) : zip_(zip) {}
    ~CloseOnExit() { zip_.CloseArchive(); }

    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    ZipArchiver& zip_;
};

} // namespace

TvxZip::TvxZip() : Zip(std::make_unique<ZipArchiver>()), ZipStream(std::make_unique<QBuffer>()) {}

TvxZip::~TvxZip()
{
    // The archiver is released before the buffer because it may still refer to that stream.
    Zip.reset();
    ZipStream.reset();
}

QBuffer& TvxZip::Compress(const QString& FileName, QIODevice& Stream)
{
    // The buffer is closed and emptied so that the result holds only this call's archive.
    ZipStream->close();
    ZipStream->setData(QByteArray());
    Zip->OpenArchive(*ZipStream, true);
    // The whole stream, copied, as a new file stamped now.
    Zip->AddFromStream(FileName, Stream);
    Zip->CloseArchive();
    // Rewound so that the caller reads the archive from its first byte.
    ZipStream->seek(0);
    return *ZipStream;
}

void TvxZip::Compress(const QString& ArchiveFile, const QString& FileMask, bool Move)
{
    Zip->FileName = ArchiveFile;
    Zip->OpenArchive(ZipArchiver::ModeCreate);
    // Keeps the archive's folder with its trailing slash: "out/a.zip" gives "out/", and a name
    // without '/' gives an empty BaseDir, since lastIndexOf returns -1.
    Zip->BaseDir = ArchiveFile.left(ArchiveFile.lastIndexOf(QLatin1Char('/')) + 1);
    if (Move)
        Zip->MoveFiles(FileMask, ZipArchiver::DefaultSearchAttr, QString());
    else
        Zip->AddFiles(FileMask, ZipArchiver::DefaultSearchAttr, QString());
    Zip->CloseArchive();
}

void TvxZip::Decompress(const QString& FileName, const BlobField& Field, QIODevice& Stream)
{
    QBuffer archive;
    archive.open(QIODevice::ReadWrite);
    // The blob is copied into a memory buffer so that the stream overload can read it as an
    // archive.
    Field.SaveToStream(archive);
    Decompress(FileName, archive, Stream);
}

void TvxZip::Decompress(const QString& FileName, QIODevice& Archive, QIODevice& Stream)
{
    // Created before OpenArchive so that the archive is closed on every exit, including a throw
    // from ExtractToStream.
    const CloseOnExit close(*Zip);
    Zip->OpenArchive(Archive, false);
    Zip->ExtractToStream(FileName, Stream);
}

void TvxZip::Decompress(const QString& ArchiveFile, const QString& Folder)
{
    Zip->FileName = ArchiveFile;
    Zip->OpenArchive(ZipArchiver::ModeRead);
    Zip->BaseDir = Folder;
    Zip->ExtractFiles(QStringLiteral("*.*"), ZipArchiver::DefaultSearchAttr, QString());
    Zip->CloseArchive();
}
