#pragma once

#include "file/FileError.h"

#include <QByteArray>
#include <QString>

// Whole files read and written safely. Failures raise EFileError (or, for
// WriteWhole, fill a FileError), whose message says why in Portuguese.
namespace SafeFile {

// The whole file at path. A named pipe is refused rather than waited on.
QByteArray ReadWhole(const QString& path);

// Puts bytes in the file at path, following a symbolic link to its target.
// A new file is written beside it (without a name where the file system
// allows, else under ".<name>.<16 hex digits>.tmp"), flushed to disk and
// renamed over it only once complete, with the old file's mode, owner and
// group where the process may give them, so that a failure leaves the old
// file untouched. A file with other names (hard links), or one whose folder
// refuses a new file while the file itself may be written, is rewritten in
// place instead: the old bytes are kept in memory and written back if the
// rewrite fails. Temporary files left by a save killed before its rename are
// removed by the next save.
void Replace(const QString& path, const QByteArray& bytes);

// Writes bytes as the whole file at path through a temporary file renamed
// over it once complete (as Replace does, without its rewrite in place: a
// hard link is replaced by a file of its own). True on success; on failure
// false, with *error (when given) saying why and the file at path untouched.
// error->Message() is a whole Portuguese sentence; SystemErrorText(
// error->error) the bare reason, when there is a system error.
bool WriteWhole(const QString& path, const QByteArray& bytes, FileError* error);

// Removes the file at path; true when it is gone, false with *error set to
// the system's error number otherwise.
bool Remove(const QString& path, int* error = nullptr);

} // namespace SafeFile
