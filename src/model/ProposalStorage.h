#pragma once

#include "file/SafeFile.h"

#include <QByteArray>
#include <QString>

// The bytes of a proposal file (or of the settings file) on disk, through the
// safe-file layer (file/SafeFile.h). Every failure raises EFileError, an
// Exception whose message says why, in Portuguese, for the user: the file or
// its folder missing, permission denied, disk full, ...
namespace ProposalStorage {

// Why a system call failed (errno), in Portuguese, without a final stop.
QString SystemErrorText(int error);

// The whole file at Path (no larger than the largest proposal), with what the
// read found in *Note when given.
QByteArray ReadFile(const QString& Path, SafeFile::ReadNote* Note = nullptr);

// Puts Bytes in the file at Path. A new file is written beside it and takes
// its place (with the old file's permissions) only once complete, so that a
// failure leaves the old file untouched. When the folder refuses a new file
// but the file itself may be written, it is rewritten in place instead: the
// old bytes are first kept in a journal and written back if the rewrite
// fails. With Expected given, a file that is no longer that one as it was is
// left untouched (SafeFile::Replace).
void WriteFile(const QString& Path, const QByteArray& Bytes,
               const FileIdentity* Expected = nullptr);

} // namespace ProposalStorage
