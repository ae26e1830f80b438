// The search for files by mask and their adding to the archive being created.
#include "file/FileIdentity.h"
#include "file/SafeFile.h"
#include "rtl/Exceptions.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <zlib.h>

using namespace zipformat;

// A file chosen for the archive: path is where it is read, and entryName is its path relative to
// the base folder, stored as the item's name.
struct ZipArchiver::FoundFile
{
    QString path;
    QString entryName;
};

std::vector<ZipArchiver::FoundFile> ZipArchiver::FindFiles(const QString& FileMask, int SearchAttr,
                                                           const QString& ExclusionMask)
{
    // Backslashes become slashes so that the folder part and the name pattern split at the last
    // slash: with BaseDir /data, "sub\*.txt" gives folder /data/sub and pattern *.txt.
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
    // The mask's folder may use .. but must resolve inside the base folder; cleanPath has already
    // folded the .. parts.
    if (!IsInside(folder, base))
        FailCreating(QStringLiteral("A máscara %1 aponta para fora da pasta %2.")
                         .arg(Quoted(FileMask), Quoted(base)));
    if (!QFileInfo(folder).isDir())
        FailCreating(QStringLiteral("A pasta %1 não foi encontrada.").arg(Quoted(folder)));

    // The archive being written, and the file it replaces, are left out
    // whatever their names (QSaveFile writes beside the file).
    std::vector<FileIdentity> archive;
    if (target_)
        archive.push_back(FileIdentity::OfHandle(target_->handle()));
    if (!stream_)
        archive.push_back(FileIdentity::OfTarget(FileName));
    else if (auto* file = qobject_cast<QFileDevice*>(stream_))
        archive.push_back(FileIdentity::OfHandle(file->handle()));
    const auto isArchive = [&archive](const FileIdentity& id) {
        // Matched by file identity, not by name, so a link to the archive or another spelling of
        // its path is also left out.
        return std::any_of(archive.begin(), archive.end(),
                           [&id](const FileIdentity& kept) { return kept.SameFile(id); });
    };

    QString excluded = ExclusionMask;
    excluded.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const NameMask include(pattern);
    // Only the name part of the exclusion mask is kept, and it is tested against file names at
    // every depth.
    const NameMask exclude(excluded.mid(excluded.lastIndexOf(QLatin1Char('/')) + 1));
    const bool hidden = SearchAttr & AttrHidden;
    const QDir baseDir(base);
    std::vector<FoundFile> found;
    const auto walk = [&](const auto& self, const QString& dir) -> void {
        const QDir here(dir);
        if (!here.isReadable())
            FailCreating(QStringLiteral("Não foi possível ler a pasta %1.").arg(Quoted(dir)));
        // Entries come sorted by name and each subfolder is walked when it is met, so the list is
        // depth-first in name order and the same on each run.
        const QFileInfoList entries = here.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString name = entry.fileName();
            // Without AttrHidden, dot-named folders are skipped along with everything inside them,
            // not only dot-named files.
            if (!hidden && name.startsWith(QLatin1Char('.')))
                continue;
            if (entry.isDir()) {
                // Links to folders are not followed: they could lead out of
                // the folder, or round in a circle.
                if (!entry.isSymLink())
                    self(self, entry.filePath());
                continue;
            }
            // Entries that are not files are skipped, as are names that miss the pattern or match
            // the exclusion.
            if (!entry.isFile() || !include.Matches(name) || exclude.Matches(name))
                continue;
            if (isArchive(FileIdentity::OfTarget(entry.filePath())))
                continue;
            found.push_back({entry.filePath(), baseDir.relativeFilePath(entry.filePath())});
        }
    };
    // The walk starts in the mask's folder, not the base folder, while entry names stay relative
    // to the base.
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
    // Checked on the open handle, so what is read is a regular file whatever the search saw.
    const FileIdentity status = FileIdentity::OfHandle(file.handle());
    if (!status.regularFile)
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
    // Rewinds for the second pass, which writes the data and recomputes the CRC and size to detect
    // a file that changed between the passes.
    if (!file.seek(0))
        readFailed();

    // The modification time to the second (Info-ZIP extended timestamp), the
    // Unix permissions and the MS-DOS read-only and archive bits.
    const qint64 modified = status.ModifiedSeconds();
    // The mode's low 16 bits go in the upper half of attr, beside DosArchive; a mode without the
    // UnixOwnerWrite bit also gets DosReadOnly.
    quint32 attr = (status.mode & 0xFFFF) << 16 | DosArchive;
    if (!(status.mode & UnixOwnerWrite))
        attr |= DosReadOnly;

    bool written = BeginEntry(found.entryName, DosDateTime(QDateTime::fromSecsSinceEpoch(modified)),
                              attr, UnixTimeExtra(modified), quint32(crc), VersionMadeByUnix);
    uLong writtenCrc = crc32(0, nullptr, 0);
    qint64 writtenSize = 0;
    // A failed WriteEntry ends the loop; EndEntry is then not called and the item is reported as
    // not written.
    while (written) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            readFailed();
        if (n == 0)
            break;
        writtenCrc = crc32(writtenCrc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(n));
        writtenSize += n;
        written = WriteEntry(chunk.constData(), n);
    }
    if (written && (writtenCrc != crc || writtenSize != size))
        FailCreating(QStringLiteral("O arquivo %1 mudou enquanto era compactado.").arg(quoted));
    if (!written || !EndEntry())
        FailCreating(QStringLiteral("Erro ao gravar o item %1 no arquivo %2.")
                         .arg(Quoted(found.entryName), ArchiveName()));
    // Checked after each item, so adding stops at the first item that takes the archive to the
    // 32-bit limit.
    if (ArchiveSize() >= qint64(std::numeric_limits<quint32>::max()))
        FailCreating(
            QStringLiteral("O arquivo compactado %1 ficaria grande demais.").arg(ArchiveName()));
}

void ZipArchiver::Add(const QString& FileMask, int SearchAttr, const QString& ExclusionMask,
                      bool move)
{
    if (state_ != State::Creating)
        throw Exception(QStringLiteral("O arquivo compactado não está aberto para gravação."));
    // The whole search finishes before the first item is written, so a search error adds nothing;
    // an error in AddFile leaves the items already written.
    for (const FoundFile& file : FindFiles(FileMask, SearchAttr, ExclusionMask)) {
        AddFile(file);
        // A file is recorded for deletion only after its item was written; nothing is deleted
        // here.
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

void ZipArchiver::DeleteMovedFiles(const QString& archiveName)
{
    // The list is emptied before deleting, so a second call retries nothing, even after this one
    // throws.
    const std::vector<QString> moved = std::exchange(movedFiles_, {});
    QStringList kept;
    for (const QString& path : moved) {
        // Every removal is tried; the failures are gathered into one exception naming each path.
        if (!SafeFile::Remove(path))
            kept << Quoted(path);
    }
    if (!kept.isEmpty())
        throw Exception(QStringLiteral("O arquivo compactado %1 foi gravado, mas não foi possível "
                                       "excluir: %2.")
                            .arg(archiveName, kept.join(QStringLiteral(", "))));
}
