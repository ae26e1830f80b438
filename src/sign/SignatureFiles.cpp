#include "sign/SignatureFiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace SignatureFiles {

bool Read(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

SignFailure Write(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return {};
    return {SignError::SignatureWrite, Quoted(path) + QStringLiteral(": ") + file.errorString()};
}

QString Quoted(const QString& path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

} // namespace SignatureFiles
