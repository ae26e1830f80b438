#pragma once

#include "report/ProposalReport.h"

#include <QByteArray>
#include <QString>

class QPagedPaintDevice;

// The document on paper: one layout for the printer, the print preview and
// the PDF file, rendered on any paged paint device.
namespace ProposalReport {

// Renders the document on the device's pages as they are set (the printer's
// paper, or A4 portrait for the PDF); returns the page count, 0 when the
// device could not be painted on. The device must not have a painter active.
// Memory running out throws bad_alloc, with the painter ended.
int Render(const Document& document, QPagedPaintDevice& device);

// Writes the document as a PDF at `path`, made in memory, then through
// SafeFile::WriteWhole: nothing half-written is ever left there, and an
// existing file is replaced only by a complete new one. False, with the
// reason in Portuguese in `error` (no final stop), when it could not be made
// or written.
bool WritePdf(const Document& document, const QString& path, QString* error = nullptr);

// The document's PDF in memory (for tests and benchmarks).
QByteArray PdfBytes(const Document& document, int* pages = nullptr);

// A4 portrait with the document's margins (for the PDF and as the printer's
// first choice).
void SetUpPage(QPagedPaintDevice& device);

} // namespace ProposalReport
