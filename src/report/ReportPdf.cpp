/*
 * Makes a PDF from a Document, in memory and then in a file. PdfBytes sets a QPdfWriter on a
 * buffer, where Render lays the document out and paints it, and gives back the bytes and the page
 * count. WritePdf turns each failure (page limit, memory, zero pages, file errors) into a
 * lowercase Portuguese reason and writes the bytes whole through SafeFile. Geometry lays the same
 * document out on a writer whose output is discarded, to give in points where the frame, footer,
 * body and numbers' column lie.
 */
#include "report/ReportPdf.h"

#include "file/SafeFile.h"
#include "report/ReportLayout.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include <memory>
#include <new>

namespace ProposalReport {
namespace {

void SetUpPdf(QPdfWriter& writer, const Document& document)
{
    // At 600 dots per inch, a device unit is 72/600 = 0.12 points, the factor Geometry uses.
    writer.setResolution(600);
    SetUpPage(writer);
    writer.setCreator(QStringLiteral("Ofertis"));
    writer.setTitle(QStringLiteral("Proposta técnica - Licitação nº %1/%2 - %3")
                        .arg(document.tenderNumber)
                        .arg(document.tenderYear)
                        .arg(document.entity));
}

} // namespace

void SetUpPage(QPagedPaintDevice& device)
{
    // Margins are left 15, top 15, right 15 and bottom 12 millimetres, on A4 upright.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
}

int Render(const Document& document, QPagedPaintDevice& device)
{
    // The layout is made before the painter begins, so ETooManyPages leaves before any page is
    // painted.
    const Layout layout(document, device);
    auto painter = std::make_unique<QPainter>();
    // A painter that cannot begin gives 0 pages, which WritePdf reports as a failure.
    if (!painter->begin(&device))
        return 0;
    try {
        painter->setRenderHint(QPainter::Antialiasing);
        layout.Paint(*painter);
        painter->end();
    } catch (const std::bad_alloc&) {
        try {
            painter->end();
        } catch (const std::bad_alloc&) {
            // Ending it again in its destructor would abort the program: it
            // is let go instead, as the memory has run out anyway.
            (void)painter.release();
        }
        // After the painter is ended or let go, the memory failure goes on to WritePdf, which
        // reports it.
        throw;
    }
    return layout.PageCount();
}

bool WritePdf(const Document& document, const QString& path, QString* error)
{
    int pages = 0;
    QByteArray bytes;
    try {
        bytes = PdfBytes(document, &pages);
    } catch (const ETooManyPages& refused) {
        if (error)
            *error = refused.Reason();
        return false;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = QStringLiteral("falta memória para gerar o PDF");
        return false;
    }
    if (pages == 0) {
        if (error)
            *error = QStringLiteral("o PDF não pôde ser gerado");
        return false;
    }
    FileError failure;
    if (SafeFile::WriteWhole(path, bytes, &failure))
        return true;
    if (error) {
        if (failure.cause == FileFailure::FolderInPlace)
            *error = QStringLiteral("existe uma pasta com esse nome");
        else if (failure.cause == FileFailure::FolderMissing)
            *error = QStringLiteral("a pasta %1 não existe").arg(QuotedPath(failure.path));
        else if (failure.cause == FileFailure::CreateDenied)
            *error = QStringLiteral("sem permissão para criar arquivos na pasta %1")
                         .arg(QuotedPath(failure.path));
        else
            *error = SystemErrorText(failure.error);
    }
    return false;
}

QByteArray PdfBytes(const Document& document, int* pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    int count = 0;
    {
        // The writer lives in its own scope, so it is destroyed before the bytes are handed back.
        QPdfWriter writer(&buffer);
        SetUpPdf(writer, document);
        count = Render(document, writer);
    }
    if (pages)
        *pages = count;
    return bytes;
}

PdfGeometry Geometry(const Document& document)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    SetUpPdf(writer, document);
    const Layout layout(document, writer);
    const QRectF frame = writer.pageLayout().paintRect(QPageLayout::Point);
    const double points = 72.0 / writer.resolution();
    PdfGeometry geometry;
    geometry.frame = frame;
    // A footer top of 6000 device units lies 6000 × 0.12 = 720 points below the frame's top.
    geometry.footerTop = frame.top() + layout.FooterTop() * points;
    // BodyTop(1) is a later page's body top: below the running head and, on drafts, the banner.
    geometry.bodyTop = frame.top() + layout.BodyTop(1) * points;
    geometry.numbersLeft = frame.left() + layout.NumbersLeft() * points;
    geometry.pages = layout.PageCount();
    return geometry;
}

} // namespace ProposalReport
