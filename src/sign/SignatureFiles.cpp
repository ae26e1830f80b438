/*
 * Adapts SafeFile's whole-file reading and writing to the signature code, turning them into a bool
 * with a reason, or a SignFailure.
 */
#include "sign/SignatureFiles.h"

#include "file/SafeFile.h"

namespace SignatureFiles {

bool Read(const QString& path, QByteArray& bytes, QString* why)
{
    try {
        bytes = SafeFile::ReadWhole(path);
    } catch (const EFileError& error) {
        if (why)
            *why = error.Message();
        return false;
    }
    return true;
}

SignFailure Write(const QString& path, const QByteArray& bytes)
{
    FileError error;
    if (SafeFile::WriteWhole(path, bytes, &error))
        return {};
    return {SignError::SignatureWrite, error.Message()};
}

} // namespace SignatureFiles
