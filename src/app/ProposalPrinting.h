#pragma once

#include "report/ProposalReport.h"

#include <QString>

class MemTable;
class QAction;
class QWidget;
class TvxLicitacaoTecnicaProposta;

// The window's printed document and its PDF export (the printing itself:
// report/ReportPrinting.h).
namespace ProposalPrinting {

// What the window shows, as a document: the tender of `proposta`, the
// supplier as typed, the answers table (a pending edit of the grid is posted
// first, with its checks), the file's name and, with no unsaved changes (the
// Save action disabled), the SHA-256 of the file on disk and what the
// signature beside it says; a draft otherwise.
// A file whose fingerprint cannot be read stops with a message.
ProposalReport::Document DocumentOf(const TvxLicitacaoTecnicaProposta& proposta,
                                    const QString& documento, const QString& nome,
                                    MemTable& respostas, const QString& arquivo,
                                    const QAction& salvar);

// Asks for the PDF's name through the file dialog seam (the proposal's own
// name with ".pdf", in its folder) and writes it; a cancelled dialog does
// nothing, a failure stops with a message.
void ExportPdf(QWidget* parent, const ProposalReport::Document& document, const QString& arquivo);

// The name the PDF export suggests for the proposal at `arquivo`.
QString SuggestedPdf(const QString& arquivo);

} // namespace ProposalPrinting
