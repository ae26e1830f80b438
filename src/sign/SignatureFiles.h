#pragma once

#include "sign/SignError.h"

#include <QByteArray>
#include <QString>

// The files a signature reads and writes.
namespace SignatureFiles {

// The whole file; false when it cannot be read, with why in Portuguese.
bool Read(const QString& path, QByteArray& bytes, QString* why = nullptr);

// Writes `bytes` as the whole of `path`: a temporary file beside it, put in
// its place once complete.
SignFailure Write(const QString& path, const QByteArray& bytes);

} // namespace SignatureFiles
