#pragma once

#include <QByteArray>
#include <QString>

// A password or a PIN read from standard input: asked on standard error
// without echo when the input is a terminal, else the first line of the
// input. The caller wipes it (ossl::Wipe) once used.
namespace SecretInput {

QByteArray Read(const QString& prompt);

} // namespace SecretInput
