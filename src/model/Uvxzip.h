#pragma once

#include <QString>

#include <memory>

class QBuffer;
class QIODevice;
class ZipArchiver;

// A dataset field whose content is binary data.
class BlobField
{
public:
    virtual ~BlobField() = default;

    // Writes the field's whole content to Stream.
    virtual void SaveToStream(QIODevice& Stream) const = 0;
};

// Everyday ZIP tasks: a stream packed into an archive held in memory; the
// files that match a mask packed into an archive file, optionally moved into
// it; one entry unpacked from an archive held in a blob field or a stream; a
// whole archive file unpacked into a folder.
//
// No password is set: archives are written without encryption, and an
// encrypted entry cannot be read (an error, never a prompt). Extraction
// checks every entry against its declared size and CRC. Every error of
// the archiver, the file system or the streams reaches the caller as
// Exception. For use on one thread at a time.
class TvxZip
{
public:
    TvxZip();
    ~TvxZip();

    TvxZip(const TvxZip&) = delete;
    TvxZip& operator=(const TvxZip&) = delete;

    // Builds an archive with one entry named FileName (backslashes stored as
    // forward slashes, a trailing one dropped) holding the whole content of
    // Stream, whatever its position, and returns it, positioned at its start.
    // The buffer stays the helper's: the same one every time, emptied at the
    // start of every call.
    QBuffer& Compress(const QString& FileName, QIODevice& Stream);

    // Creates the archive file ArchiveFile (an existing one is replaced once
    // the new one is complete) with the files that match FileMask in the
    // archive's folder and its sub-folders, named by their paths relative to
    // that folder; never the archive itself. With Move, the stored files are
    // deleted once the archive is complete.
    void Compress(const QString& ArchiveFile, const QString& FileMask, bool Move);

    // Writes the content of the entry FileName of the archive held in Field
    // to Stream. The name is looked up as Compress stores it (backslashes as
    // forward slashes, a trailing one dropped), without regard to case. The
    // entry is held in memory until checked: one declared larger than 256 MiB
    // (ZipArchiver::MaxEntrySize) is refused.
    void Decompress(const QString& FileName, const BlobField& Field, QIODevice& Stream);

    // Writes the content of the entry FileName of the archive held in Archive
    // to Stream. The name is looked up as Compress stores it (backslashes as
    // forward slashes, a trailing one dropped), without regard to case. The
    // entry is held in memory until checked: one declared larger than 256 MiB
    // (ZipArchiver::MaxEntrySize) is refused.
    void Decompress(const QString& FileName, QIODevice& Archive, QIODevice& Stream);

    // Writes every entry of the archive file ArchiveFile below Folder,
    // creating sub-folders, replacing existing files (read-only ones too) and
    // restoring the stored permissions and times. An archive with an entry
    // that would land outside Folder is refused before anything is written.
    // Entries are streamed to disk, so the 256 MiB limit of the other forms
    // does not apply; an entry that inflates past its declared size, ends
    // short of it or fails its CRC stops with an error, and no partly written
    // file is left.
    void Decompress(const QString& ArchiveFile, const QString& Folder);

private:
    // Both owned; the archiver goes first, as it may still hold the stream.
    std::unique_ptr<ZipArchiver> Zip;
    std::unique_ptr<QBuffer> ZipStream;
};
