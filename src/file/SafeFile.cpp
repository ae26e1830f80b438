#include "file/SafeFile.h"

#include "file/SystemFiles.h"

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
