#include "report/ReportPrinting.h"

#include "brdocs/Uvxfuncoesproposta.h"
#include "report/ReportPdf.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace ReportPrinting {
namespace {

QString Title(const ProposalReport::Document& document)
{
    return QStringLiteral("Proposta técnica - Licitação nº %1/%2 - %3")
        .arg(document.tenderNumber)
        .arg(document.tenderYear)
        .arg(document.fileName);
}

void SetUp(QPrinter& printer, const ProposalReport::Document& document)
{
    ProposalReport::SetUpPage(printer);
    printer.setDocName(Title(document));
    printer.setCreator(QStringLiteral("Ofertis"));
}

void Name(QWidget& dialog, const QString& name, const QString& title)
{
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
}

} // namespace

BusyCursor::BusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor()
{
    QApplication::restoreOverrideCursor();
}

void Preview(QWidget* parent, const ProposalReport::Document& document)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUp(printer, document);
    QPrintPreviewDialog dialog(&printer, parent);
    Name(dialog, QStringLiteral("dlgVisualizarImpressao"), QStringLiteral("Visualizar impressão"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter* target) {
                         const BusyCursor busy;
                         ProposalReport::Render(document, *target);
                     });
    dialog.exec();
}

void Print(QWidget* parent, const ProposalReport::Document& document)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUp(printer, document);
    QPrintDialog dialog(&printer, parent);
    Name(dialog, QStringLiteral("dlgImprimir"), QStringLiteral("Imprimir proposta"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int pages = 0;
    {
        const BusyCursor busy;
        pages = ProposalReport::Render(document, printer);
    }
    if (pages == 0)
        Avisar(QStringLiteral("Não foi possível imprimir a proposta."));
}

} // namespace ReportPrinting
