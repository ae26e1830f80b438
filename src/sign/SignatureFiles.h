#pragma once

#include "sign/SignError.h"

#include <QByteArray>
#include <QString>

// The files a signature reads and writes.
namespace SignatureFiles {

// The whole file; false when it cannot be read.
bool Read(const QString& path, QByteArray& bytes);

// Writes `bytes` as the whole of `path`: a temporary file beside it, put in
// its place once complete.
SignFailure Write(const QString& path, const QByteArray& bytes);

// A path between double quotes, with the system's separators.
QString Quoted(const QString& path);

} // namespace SignatureFiles
