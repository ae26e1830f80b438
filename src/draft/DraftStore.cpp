#include "draft/DraftStore.h"

#include "file/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kSuffix = QStringLiteral(".rascunho");

} // namespace

QString DraftStore::Folder()
{
    return SafeFile::DataFolder() + QStringLiteral("/rascunhos");
}

QString DraftStore::CanonicalPath(const QString& file)
{
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString DraftStore::PathFor(const QString& file)
{
#ifdef _WIN32
    // Windows' names do not tell case apart: one file, one draft and lock.
    const QString key = file.toCaseFolded();
#else
    const QString& key = file;
#endif
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return Folder() + QLatin1Char('/') + QString::fromLatin1(hash.toHex().left(32)) + kSuffix;
}

bool DraftStore::MakeFolder(FileError* error)
{
    return SafeFile::MakePrivateFolder(Folder(), error);
}

bool DraftStore::Write(const QString& file, const QByteArray& bytes, FileError* error)
{
    // Never into a folder that is not the user's own, such as one a link in
    // its place leads to; never through a link in the draft's place.
    return MakeFolder(error) && SafeFile::WriteWhole(PathFor(file), bytes, error, true);
}

std::optional<Draft> DraftStore::Read(const QString& draftPath, QString* error)
{
    try {
        return DraftFormat::Read(SafeFile::ReadWhole(draftPath, nullptr, DraftFormat::MaxSize),
                                 error);
    } catch (const EFileError& failure) {
        if (error)
            *error = failure.Message();
        return std::nullopt;
    }
}

void DraftStore::Remove(const QString& file)
{
    SafeFile::Remove(PathFor(file));
}

std::vector<DraftStore::Entry> DraftStore::List()
{
    std::vector<Entry> entries;
    const QDir folder(Folder());
    for (const QString& name : folder.entryList({QLatin1Char('*') + kSuffix}, QDir::Files)) {
        Entry entry;
        entry.path = folder.filePath(name);
        entry.draft = Read(entry.path, &entry.error);
        entries.push_back(std::move(entry));
    }
    return entries;
}
