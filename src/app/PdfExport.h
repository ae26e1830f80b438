#pragma once

#include <QString>

// `ofertis --pdf PROPOSTA.Ofertis SAIDA.pdf`: the proposal's PDF written
// without a display and without a window.
namespace PdfExport {

// Whether the program's arguments ask for the PDF ("--pdf" among them): then
// no window system is needed, and RunHeadless does the whole run.
bool Requested(int argc, char** argv);

// The headless run: an application object on Qt's offscreen platform, the
// command line read, the PDF written. Returns the exit code: 0, 1 when the
// proposal cannot be read or the PDF cannot be written, 2 with the usage on
// standard error for a command line that is not right.
int RunHeadless(int argc, char** argv);

} // namespace PdfExport

// Writes the PDF of the proposal file `proposta` at `saida` (through a
// temporary file beside it, so that nothing half-written is left there).
// Returns 0, or 1 with the reason on standard error: the window's text for a
// proposal that cannot be opened or needs a newer Ofertis, the file system's
// reason for an output that cannot be written. Needs a QGuiApplication.
int ExportarPdf(const QString& proposta, const QString& saida);
