#include "file/SafeFile.h"

#include "file/FileIdentity.h"
#include "file/SystemFiles.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <new>

void SafeFile::Replace(const QString& path, const QByteArray& bytes, const FileIdentity* expected)
{
    filesystem::WriteThroughTemporary(path, bytes, true, expected);
}

QString SafeFile::DataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/ofertis");
}

QString SafeFile::JournalFolder()
{
    return DataFolder() + QStringLiteral("/journal");
}

bool SafeFile::WriteWhole(const QString& path, const QByteArray& bytes, FileError* error,
                          bool ownerOnly)
{
    try {
        filesystem::WriteThroughTemporary(path, bytes, false, nullptr, ownerOnly);
        return true;
    } catch (const EFileError& failure) {
        if (error)
            *error = failure.Error();
        return false;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = FileError{FileFailure::WriteFailed, ENOMEM, path, QString(), 0, 0};
        return false;
    }
}

QString filesystem::WrittenPath(const QString& path)
{
    const QFileInfo file(QFileInfo(path).absoluteFilePath());
    if (file.isSymbolicLink() && !file.canonicalFilePath().isEmpty())
        return file.canonicalFilePath();
    return file.absoluteFilePath();
}

QString filesystem::TemporaryName(const QString& path, const QString& folder)
{
    return folder + QStringLiteral("/.%1.%2.tmp")
                        .arg(QFileInfo(path).fileName())
                        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

void filesystem::RequireUnchanged(const QString& path, const FileIdentity* expected)
{
    if (expected && !expected->ChangeOnDisk(path).isEmpty())
        ThrowFileError(FileFailure::ChangedSinceRead, 0, path);
}

void filesystem::FailWriting(const QString& path, int error)
{
    ThrowFileError(FileFailure::WriteFailed, error, path);
}

void filesystem::FailFolder(const QString& folder, int error)
{
    if (error == ENOENT || error == ENOTDIR || error == 0)
        ThrowFileError(FileFailure::FolderMissing, error, folder);
    ThrowFileError(FileFailure::FolderUnusable, error, folder);
}

void filesystem::FailCreating(const QString& path, const QString& folder, int error)
{
    if (error == EACCES || error == EPERM)
        ThrowFileError(FileFailure::CreateDenied, error, folder);
    if (error == ENOENT)
        ThrowFileError(FileFailure::FolderMissing, error, folder);
    FailWriting(path, error);
}

void filesystem::FailOpening(const QString& path, int error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (error == ENOENT && !QFileInfo(folder).isDir())
        ThrowFileError(FileFailure::FolderMissing, error, folder);
    if (error == ENOENT)
        ThrowFileError(FileFailure::Missing, error, path);
    if (error == EACCES || error == EPERM)
        ThrowFileError(FileFailure::ReadDenied, error, path);
    ThrowFileError(FileFailure::ReadFailed, error, path);
}
