#pragma once

#include <QString>
#include <QStringList>

// `ofertis --apurar ORIGINAL ENTRADA... [--csv SAIDA.csv] [--pdf SAIDA.pdf]`:
// every returned file checked against the original and the apt ones ranked,
// the table on standard output, the CSV and the map's PDF written whole.
// Nothing is ever written to a proposal file.
namespace TallyCommand {

struct Request
{
    QString original;
    QStringList inputs; // files and folders
    QString csv;        // empty: none
    QString pdf;        // empty: none
};

// The run without a display (the map's PDF needs Qt's offscreen platform).
// Exit code: 0 when every file was read and checked, whatever it holds; 1
// when the original cannot be read or an output cannot be written.
int RunHeadless(int argc, char** argv, const Request& request);

// The same within a running application (a QGuiApplication when a PDF is
// asked for).
int Run(const Request& request);

} // namespace TallyCommand
