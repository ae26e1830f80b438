#pragma once

#include <QString>

// `ofertis --pdf PROPOSTA.Ofertis SAIDA.pdf`: the proposal's PDF written
// without a display and without a window, through the open proposal and the
// record the window's "Exportar PDF…" writes.
namespace PdfCommand {

// The headless run: an application object on Qt's offscreen platform, then
// the PDF of `proposta` written at `saida`. Returns the exit code: 0, or 1 when
// the proposal cannot be read or the PDF cannot be written.
int RunHeadless(int argc, char** argv, const QString& proposta, const QString& saida);

// Writes the PDF of the proposal file `proposta` at `saida` (through a
// temporary file beside it, so that nothing half-written is left there).
// Returns 0, or 1 with the reason on standard error: the window's text for a
// proposal that cannot be opened or needs a newer Ofertis, the file system's
// reason for an output that cannot be written. Needs a QGuiApplication.
int Export(const QString& proposta, const QString& saida);

} // namespace PdfCommand
