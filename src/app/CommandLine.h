#pragma once

#include <QString>
#include <QStringList>

// The program's command line: nothing, one proposal file to open, or
// `--pdf PROPOSTA SAIDA` to write a proposal's PDF without a window.
struct CommandLine
{
    bool valid = true;
    QString file;
    QString pdfProposta;
    QString pdfSaida;

    bool Pdf() const { return !pdfSaida.isEmpty(); }

    // `arguments` as QCoreApplication::arguments() gives them (the program
    // first, Qt's own options already taken out).
    static CommandLine Parse(const QStringList& arguments);

    static QString Usage();
};
