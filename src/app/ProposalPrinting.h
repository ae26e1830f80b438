#pragma once

#include "report/ProposalReport.h"

#include <QString>

class QWidget;

// The window's PDF export (the record itself: ProposalReport::Of; the
// printing: report/ReportPrinting.h).
namespace ProposalPrinting {

// Asks for the PDF's name through the file dialog seam (the proposal's own
// name with ".pdf", in its folder) and writes it; a cancelled dialog does
// nothing, a failure stops with a message.
void ExportPdf(QWidget* parent, const ProposalReport::Document& document, const QString& arquivo);

// The name the PDF export suggests for the proposal at `arquivo`.
QString SuggestedPdf(const QString& arquivo);

} // namespace ProposalPrinting
