#include "report/ReportPdf.h"

#include "report/ReportLayout.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace ProposalReport {
namespace {

void SetUpPdf(QPdfWriter& writer, const Document& document)
{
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
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
}

int Render(const Document& document, QPagedPaintDevice& device)
{
    const Layout layout(document, device);
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    layout.Paint(painter);
    painter.end();
    return layout.PageCount();
}

bool WritePdf(const Document& document, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    int pages = 0;
    {
        QPdfWriter writer(&file);
        SetUpPdf(writer, document);
        pages = Render(document, writer);
    }
    if (pages == 0 || file.error() != QFileDevice::NoError) {
        if (error)
            *error = pages == 0 ? QStringLiteral("o PDF não pôde ser gerado") : file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QByteArray PdfBytes(const Document& document, int* pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    int count = 0;
    {
        QPdfWriter writer(&buffer);
        SetUpPdf(writer, document);
        count = Render(document, writer);
    }
    if (pages)
        *pages = count;
    return bytes;
}

} // namespace ProposalReport
