#pragma once

#include "report/ProposalReport.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;

// The document on paper: one layout for the printer, the print preview and
// the PDF file, rendered on any paged paint device.
namespace ProposalReport {

// Renders the document on the device's pages as they are set (the printer's
// paper, or A4 portrait for the PDF); returns the page count, 0 when the
// device could not be painted on. The device must not have a painter active.
// A document past the page limit throws ETooManyPages (ReportLayout.h)
// before anything is painted; memory running out throws bad_alloc, with the
// painter ended.
int Render(const Document& document, QPagedPaintDevice& device);

// Writes the document as a PDF at `path`, made in memory (bounded by the page
// limit), then through SafeFile::WriteWhole: nothing half-written is ever
// left there, and an existing file is replaced only by a complete new one.
// False, with the reason in Portuguese in `error` (no final stop), when it is
// too large, or could not be made or written.
bool WritePdf(const Document& document, const QString& path, QString* error = nullptr);

// The document's PDF in memory (for tests and benchmarks).
QByteArray PdfBytes(const Document& document, int* pages = nullptr);

// Where the PDF's parts lie, in points from its pages' top left corner (for
// tests): the printable area, the footer's top (its rule), the body's top on
// the pages after the first (below the running head and any draft notice),
// the left of the numbers' columns; and the page count.
struct PdfGeometry
{
    QRectF frame;
    double footerTop = 0;
    double bodyTop = 0;
    double numbersLeft = 0;
    int pages = 0;
};
PdfGeometry Geometry(const Document& document);

// A4 portrait with the document's margins (for the PDF and as the printer's
// first choice).
void SetUpPage(QPagedPaintDevice& device);

} // namespace ProposalReport
