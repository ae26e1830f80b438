/*
 * Drives Qt's print preview and print dialogs over a proposal document. Each entry point builds a
 * high-resolution QPrinter with the A4 page and a title taken from the tender, shows the dialog,
 * and renders through RenderOn, which turns the page-limit and out-of-memory exceptions into a
 * sentence for the user. Preview renders whenever the dialog asks for pages, keeps the first
 * failure, closes the dialog with a queued reject and shows the message only after exec returns.
 * Print renders once, after the user accepts, and treats a zero page count as its own failure.
 */
#include "report/ReportPrinting.h"

#include "brdocs/Uvxfuncoesproposta.h"
#include "file/FileError.h"
#include "report/ReportLayout.h"
#include "report/ReportPdf.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <new>
#include <optional>

namespace ReportPrinting {
namespace {

QString Title(const ProposalReport::Document& document)
{
    // The tender's number, then its year, then the file's name, filled in that order.
    return QStringLiteral("Proposta técnica - Licitação nº %1/%2 - %3")
        .arg(document.tenderNumber)
        .arg(document.tenderYear)
        .arg(document.fileName);
}

void SetUp(QPrinter& printer, const ProposalReport::Document& document)
{
    // Goes first, so A4 with the document's margins is what the dialogs open with; the user may
    // still change it there.
    ProposalReport::SetUpPage(printer);
    // The name the system's print queue shows for the job.
    printer.setDocName(Title(document));
    printer.setCreator(QStringLiteral("Ofertis"));
}

void Name(QWidget& dialog, const QString& name, const QString& title)
{
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
}

// Renders the document on the printer with the wait cursor; returns the page
// count, or nothing with the sentence that says why in `failure`: too many
// pages, or the memory running out while they are drawn (`doing`: what it
// was for, as "imprimi-la").
std::optional<int> RenderOn(QPrinter& printer, const ProposalReport::Document& document,
                            const QString& doing, QString& failure)
{
    // Declared outside the try, so the cursor is restored on the normal return and on both caught
    // exceptions alike; any other exception also unwinds through its destructor.
    const BusyCursor busy;
    try {
        // A page count of 0 comes back as a value, not as nothing, so callers can tell an
        // unpaintable device from a refused document.
        return ProposalReport::Render(document, printer);
    } catch (const ProposalReport::ETooManyPages& refused) {
        // The message of the refusal itself, not one built here.
        failure = refused.Message();
    } catch (const std::bad_alloc&) {
        failure =
            QStringLiteral("O arquivo %1 é grande demais para o Ofertis: falta memória para %2.")
                .arg(QuotedPath(document.fileName), doing);
    }
    // Only reached from a catch, with `failure` already set.
    return std::nullopt;
}

} // namespace

BusyCursor::BusyCursor()
{
    // Qt stacks override cursors, so each construction is paired with one restore and nested
    // BusyCursors balance; copying is deleted so no restore runs twice.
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
    // A document that cannot be shown closes the dialog, then says why.
    QString failure;
    // The dialog may ask for pages more than once, as when its page setup changes; once a failure
    // is kept, later requests draw nothing.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document, &dialog, &failure](QPrinter* target) {
                         if (!failure.isEmpty())
                             return;
                         const QString doing = QStringLiteral("visualizar a impressão");
                         // The reject is queued so the dialog closes after this handler returns,
                         // not from inside its own repaint.
                         if (!RenderOn(*target, document, doing, failure))
                             QMetaObject::invokeMethod(&dialog, &QDialog::reject,
                                                       Qt::QueuedConnection);
                     });
    dialog.exec();
    // Shown after the dialog has closed, over the parent.
    if (!failure.isEmpty())
        Avisar(failure);
}

void Print(QWidget* parent, const ProposalReport::Document& document)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUp(printer, document);
    QPrintDialog dialog(&printer, parent);
    Name(dialog, QStringLiteral("dlgImprimir"), QStringLiteral("Imprimir proposta"));
    // Render draws the whole document, so the dialog offers neither a selection nor the current
    // page.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    // Cancelled: nothing is rendered and nothing is said.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString failure;
    const std::optional<int> pages =
        RenderOn(printer, document, QStringLiteral("imprimi-la"), failure);
    // No value means RenderOn set the reason; 0 means the printer could not be painted on.
    if (!pages)
        Avisar(failure);
    else if (*pages == 0)
        Avisar(QStringLiteral("Não foi possível imprimir a proposta."));
}

} // namespace ReportPrinting
