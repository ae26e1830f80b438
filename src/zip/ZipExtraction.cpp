// The extraction of entries to a folder, confined to it, on the safe-file
// layer's folder handles and partial files.
#include "file/FileError.h"
#include "file/FolderHandle.h"
#include "rtl/Exceptions.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipEntryReader.h"
#include "zip/ZipFormat.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

using namespace zipformat;

namespace {

// A folder open for extraction, and its path for messages.
struct OpenFolder
{
    FolderHandle handle;
    QString path;
};

// Opens the folder real (a canonical path inside root) from root's handle,
// one folder at a time without following links; a handle not open when that
// fails.
FolderHandle OpenBelow(const FolderHandle& rootHandle, const QString& root, const QString& real)
{
    FolderHandle current = rootHandle.Duplicate();
    const QStringList parts = real.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (!current.IsOpen())
            break;
        current = current.OpenChild(part);
    }
    return current;
}

// Creates, below root (a canonical path, open as rootHandle), the folders
// named by parts, one at a time, each created and opened relative to the
// handle of the one before, and returns the innermost one open. A link met on
// the way is followed only when it leads to a folder inside root, which is
// then opened from root's handle, so a folder swapped for a link meanwhile
// never leads a write elsewhere.
OpenFolder MakeFolders(const FolderHandle& rootHandle, const QString& root,
                       const QStringList& parts, const QString& entryName)
{
    OpenFolder current{rootHandle.Duplicate(), root};
    if (!current.handle.IsOpen())
        ThrowFileError(FileFailure::OpenFolder, current.handle.Error(), root);
    for (const QString& part : parts) {
        const QString next = current.path + QLatin1Char('/') + part;
        FolderHandle child = current.handle.OpenChild(part);
        if (!child.IsOpen() && child.Error() == ENOENT) {
            const int error = current.handle.MakeChild(part);
            if (error != 0 && error != EEXIST)
                ThrowFileError(FileFailure::CreateFolder, error, next);
            child = current.handle.OpenChild(part);
        }
        if (child.IsOpen()) {
            current = {std::move(child), next};
            continue;
        }
        int error = 0;
        const FolderHandle::Kind kind = current.handle.KindOf(part, &error);
        if (error != 0)
            ThrowFileError(FileFailure::CreateFolder, error, next);
        if (kind == FolderHandle::Kind::Link) {
            const QFileInfo target(next);
            const QString real = target.canonicalFilePath();
            FolderHandle inside;
            if (!real.isEmpty() && target.isDir() && IsInside(real, root))
                inside = OpenBelow(rootHandle, root, real);
            if (!inside.IsOpen())
                throw Exception(
                    QStringLiteral("O item %1 seria gravado fora da pasta %2, através do vínculo "
                                   "%3.")
                        .arg(Quoted(entryName), Quoted(root), Quoted(next)));
            current = {std::move(inside), real};
            continue;
        }
        if (kind != FolderHandle::Kind::Folder)
            ThrowFileError(FileFailure::FileInFolderPlace, 0, next);
        ThrowFileError(FileFailure::OpenFolder, child.Error(), next);
    }
    return current;
}

// The modification time an entry keeps: from its extra field, else its
// MS-DOS time.
std::optional<FileTime> ModifiedTime(const EntryInfo& entry)
{
    std::optional<FileTime> modified = ExtraModificationTime(entry.extra);
    if (!modified) {
        const QDateTime when = FromDosDateTime(entry.dosDate);
        if (when.isValid())
            modified = FileTime{when.toSecsSinceEpoch(), 0};
    }
    return modified;
}

// The stored Unix permissions of an entry made on Unix, when it has them.
std::optional<quint32> StoredMode(const EntryInfo& entry)
{
    const quint32 stored = entry.external >> 16;
    if (entry.madeBy >> 8 == 3 && stored != 0 && (stored & UnixTypeMask) != UnixLink)
        return stored & 0777;
    return std::nullopt;
}

// The first link met on the way from root (a canonical path) through the
// folders parts that leads out of root or to no folder; empty when there is
// none. Where the way ends in folders not made yet, no link can lie.
QString LinkLeadingOut(const QString& root, const QStringList& parts)
{
    QString current = root;
    for (const QString& part : parts) {
        const QString next = current + QLatin1Char('/') + part;
        const QFileInfo info(next);
        if (info.isSymLink()) {
            const QString real = info.canonicalFilePath();
            if (real.isEmpty() || !info.isDir() || !IsInside(real, root))
                return next;
            current = real;
        } else if (!info.exists()) {
            break;
        } else {
            current = next;
        }
    }
    return QString();
}

bool IsFolderEntry(const EntryInfo& entry, const QString& path)
{
    const bool unixHost = entry.madeBy >> 8 == 3;
    return path.endsWith(QLatin1Char('/')) || (entry.external & DosDirectory) ||
           (unixHost && ((entry.external >> 16) & UnixTypeMask) == UnixFolder);
}

} // namespace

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
    // Links already in the folder are followed as the extraction would.
    const QString existingRoot =
        QFileInfo::exists(root) ? QFileInfo(root).canonicalFilePath() : root;
    const int count = EntryCount();
    if (count < 0)
        throw damaged();
    int index = 0;
    for (bool more = count > 0 && FirstEntry(); more; more = NextEntry(), ++index) {
        EntryInfo info;
        if (!CurrentEntry(info, false))
            throw damaged();
        const QString& name = info.name;
        QString path = name;
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const bool folder = IsFolderEntry(info, path);
        const auto invalid = [&]() {
            return Exception(QStringLiteral("O item %1 do arquivo %2 tem um nome inválido; nada "
                                            "foi extraído.")
                                 .arg(Quoted(name), ArchiveName()));
        };
        if (path.isEmpty() || path.contains(QChar(0)))
            throw invalid();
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
#ifdef Q_OS_WIN
            if (IsWindowsUnsafeName(part))
                throw invalid();
#endif
            if (part != QLatin1String("."))
                parts << part;
        }
        if (parts.isEmpty())
            continue;
        const QString through =
            LinkLeadingOut(existingRoot, folder ? parts : parts.first(parts.size() - 1));
        if (!through.isEmpty())
            throw Exception(
                QStringLiteral("O item %1 seria gravado fora da pasta %2, através do vínculo %3; "
                               "nada foi extraído.")
                    .arg(Quoted(name), Quoted(root), Quoted(through)));
        const QString matched =
            mask.contains(QLatin1Char('/')) ? parts.join(QLatin1Char('/')) : parts.last();
        if (!include.Matches(matched) || exclude.Matches(matched))
            continue;
        if (!folder) {
            // Deflate makes at most about 1032 bytes of each stored byte.
            const quint64 header = (info.flags & FlagEncrypted) ? 12 : 0;
            const quint64 stored = info.compressedSize > header ? info.compressedSize - header : 0;
            if (info.method == MethodDeflated && info.size / MaxCompressionRatio > stored)
                throw Exception(QStringLiteral("O item %1 do arquivo %2 declara um tamanho que os "
                                               "seus dados compactados não podem ter; nada foi "
                                               "extraído.")
                                    .arg(Quoted(name), ArchiveName()));
            total += info.size;
            if (total > quint64(std::max<qint64>(MaxExtractSize, 0)))
                throw Exception(QStringLiteral("O arquivo %1 ocuparia mais de %2 bytes ao ser "
                                               "extraído; nada foi extraído.")
                                    .arg(ArchiveName())
                                    .arg(MaxExtractSize));
        }
        plan.push_back({index, name, parts, folder});
    }
    if (!EntriesIntact() || index != count)
        throw damaged();

    if (!QDir().mkpath(root))
        ThrowFileError(FileFailure::FolderNotCreated, 0, root);
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    if (realRoot.isEmpty())
        ThrowFileError(FileFailure::FolderNotCreated, 0, root);
    const FolderHandle rootHandle = FolderHandle::Open(realRoot);
    if (!rootHandle.IsOpen())
        ThrowFileError(FileFailure::OpenFolder, rootHandle.Error(), root);

    // Folders get their modes and times once everything inside them is
    // written, through their handles.
    struct FolderFinish
    {
        OpenFolder folder;
        std::optional<quint32> mode;
        std::optional<FileTime> modified;
    };
    std::vector<FolderFinish> folders;
    std::size_t next = 0;
    index = 0;
    for (bool more = !plan.empty() && FirstEntry(); more && next < plan.size();
         more = NextEntry(), ++index) {
        if (plan[next].index != index)
            continue;
        const Planned& planned = plan[next++];
        EntryInfo entry;
        if (!CurrentEntry(entry, true))
            throw damaged();
        entry.name = planned.name;
        const OpenFolder folder = MakeFolders(
            rootHandle, realRoot,
            planned.folder ? planned.parts : planned.parts.first(planned.parts.size() - 1),
            planned.name);
        if (planned.folder) {
            const std::optional<quint32> mode = StoredMode(entry);
            const std::optional<FileTime> modified = ModifiedTime(entry);
            if (mode || modified)
                folders.push_back({{folder.handle.Duplicate(), folder.path}, mode, modified});
            continue;
        }
        ExtractCurrentTo(entry, folder.handle, folder.path, planned.parts.last());
    }
    if (next != plan.size() || !EntriesIntact())
        throw damaged();

    for (const FolderFinish& finish : folders) {
        const FolderHandle& handle = finish.folder.handle;
        if (!handle.IsOpen())
            ThrowFileError(FileFailure::OpenFolder, handle.Error(), finish.folder.path);
        if (finish.mode)
            if (const int error = handle.SetMode(*finish.mode))
                ThrowFileError(FileFailure::FolderMode, error, finish.folder.path);
        if (finish.modified)
            if (const int error = handle.SetModifiedTime(*finish.modified))
                ThrowFileError(FileFailure::FolderTime, error, finish.folder.path);
    }
}

void ZipArchiver::ExtractCurrentTo(const EntryInfo& entry, const FolderHandle& folder,
                                   const QString& folderPath, const QString& fileName)
{
    const QString target = folderPath + QLatin1Char('/') + fileName;
    CheckEntry(entry, -1);
    if (folder.KindOf(fileName) == FolderHandle::Kind::Folder)
        ThrowFileError(FileFailure::FolderInFilePlace, 0, target);

    // Stored Unix permissions, without set-user-ID, set-group-ID and sticky
    // bits. A link is written as a plain file holding its target, with the
    // default permissions.
    const std::optional<quint32> mode = StoredMode(entry);
    const bool readOnly = entry.external & DosReadOnly;

    PartialFile out(folder);
    if (!out.IsOpen())
        ThrowFileError(FileFailure::CreateFile, out.Error(), target);
    const std::unique_ptr<ZipEntryReader> in = ReadCurrent(entry);
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in->Read(chunk.data(), chunk.size());
        if (n == 0)
            break;
        if (!out.Write(chunk.constData(), n))
            ThrowFileError(FileFailure::WriteFile, out.Error(), target);
    }
    if (!out.Commit(fileName, mode, readOnly, ModifiedTime(entry)))
        ThrowFileError(FileFailure::WriteFile, out.Error(), target);
}
