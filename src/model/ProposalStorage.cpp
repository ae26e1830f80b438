/*
 * A forwarding layer: each call passes its arguments unchanged to the matching function of the
 * file layer, and that layer's exceptions pass through uncaught.
 */
#include "model/ProposalStorage.h"

#include "file/FileError.h"
#include "file/SafeFile.h"

namespace ProposalStorage {

QString SystemErrorText(int error)
{
    return ::SystemErrorText(error);
}

QByteArray ReadFile(const QString& Path, SafeFile::ReadNote* Note)
{
    return SafeFile::ReadWhole(Path, Note);
}

void WriteFile(const QString& Path, const QByteArray& Bytes, const FileIdentity* Expected)
{
    SafeFile::Replace(Path, Bytes, Expected);
}

} // namespace ProposalStorage
