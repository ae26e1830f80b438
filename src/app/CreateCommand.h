#pragma once

#include <QString>

// `ofertis --criar QUESTIONARIO.csv SAIDA.Ofertis`: a new proposal file (no
// supplier, every score 0) from a spreadsheet's CSV. Every problem of the
// CSV goes to standard error with its line; nothing is written unless all
// rows are right, and an existing file is never replaced.
namespace CreateCommand {

// The exit code: 0 when the file was written, 1 otherwise.
int Run(const QString& csv, const QString& output);

} // namespace CreateCommand
