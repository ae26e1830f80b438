#include "model/ProposalStorage.h"

#include "file/FileError.h"
#include "file/SafeFile.h"

namespace ProposalStorage {

QString SystemErrorText(int error)
{
    return ::SystemErrorText(error);
}

QByteArray ReadFile(const QString& Path)
{
    return SafeFile::ReadWhole(Path);
}

void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    SafeFile::Replace(Path, Bytes);
}

} // namespace ProposalStorage
