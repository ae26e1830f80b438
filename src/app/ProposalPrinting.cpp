/*
 * Connects the window's "Exportar PDF" action to the report writer: the save dialog suggests a
 * name next to the proposal, and the chosen path goes to ProposalReport::WritePdf.
 */
#include "app/ProposalPrinting.h"

#include "app/FileDialog.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "report/ReportPdf.h"
#include "report/ReportPrinting.h"

#include <QDir>
#include <QFileInfo>

namespace ProposalPrinting {

// For example, "/a/b/prop.v2.Ofertis" becomes "/a/b/prop.v2.pdf", because only the last suffix is
// replaced.
QString SuggestedPdf(const QString& arquivo)
{
    const QFileInfo info(arquivo);
    return QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".pdf"));
}

void ExportPdf(QWidget* parent, const ProposalReport::Document& document, const QString& arquivo)
{
    FileDialog::SaveRequest request;
    request.parent = parent;
    request.caption = QStringLiteral("Exportar PDF");
    request.filter = QStringLiteral("PDF (*.pdf)");
    request.suggested = SuggestedPdf(arquivo);
    request.defaultSuffix = QStringLiteral("pdf");
    // An empty name means the dialog was cancelled.
    const QString destino = FileDialog::GetSaveFileName(request);
    if (destino.isEmpty())
        return;
    if (ProposalReport::ReplacesProposal(destino, arquivo))
        Avisar(QStringLiteral("O PDF não pode substituir o arquivo da proposta."));
    QString erro;
    bool gravado = false;
    {
        // The busy cursor lasts only while the PDF is written, so it is gone before any message
        // box appears.
        const ReportPrinting::BusyCursor busy;
        gravado = ProposalReport::WritePdf(document, destino, &erro);
    }
    if (!gravado)
        Avisar(QStringLiteral("Não foi possível gravar o PDF.\n") + erro);
}

} // namespace ProposalPrinting
