#include "app/ProposalPrinting.h"

#include "app/FileDialog.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "data/MemTable.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "report/ReportPdf.h"
#include "report/ReportPrinting.h"
#include "sign/SignatureVerifier.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

namespace ProposalPrinting {

ProposalReport::Document DocumentOf(const TvxLicitacaoTecnicaProposta& proposta,
                                    const QString& documento, const QString& nome,
                                    MemTable& respostas, const QString& arquivo,
                                    const QAction& salvar)
{
    if (respostas.Active()) {
        respostas.UpdateRecord();
        respostas.CheckBrowseMode();
    }
    ProposalReport::Document document;
    document.entity = proposta.DescricaoEntidade;
    document.tenderNumber = proposta.CodLicitacao;
    document.tenderYear = proposta.Exercicio;
    document.tenderKind = proposta.DescricaoTipoLicitacao;
    document.supplierDocument = documento;
    document.supplierName = nome;
    ProposalReport::SetQuestions(document, ProposalReport::QuestionsOf(respostas));
    document.fileName = QFileInfo(arquivo).fileName();
    // Read after the post above, which marks a change.
    document.draft = salvar.isEnabled();
    // The fingerprint of the bytes last read or written, while the file on
    // disk still holds them; a draft otherwise.
    const FileIdentity& salvo = proposta.Zip.Identity;
    if (!document.draft && (salvo.sha256.isEmpty() || !salvo.ChangeOnDisk(arquivo).isEmpty())) {
        document.draft = true;
        document.changedOnDisk = true;
    }
    if (!document.draft) {
        document.sha256 = QString::fromLatin1(salvo.sha256.toHex());
        const SignatureVerifier::RecordLine signature = SignatureVerifier::ForRecord(arquivo);
        document.signature = signature.text;
        document.signatureValid = signature.valid;
    }
    return document;
}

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
    const QString destino = FileDialog::GetSaveFileName(request);
    if (destino.isEmpty())
        return;
    if (ProposalReport::ReplacesProposal(destino, arquivo))
        Avisar(QStringLiteral("O PDF não pode substituir o arquivo da proposta."));
    QString erro;
    bool gravado = false;
    {
        const ReportPrinting::BusyCursor busy;
        gravado = ProposalReport::WritePdf(document, destino, &erro);
    }
    if (!gravado)
        Avisar(QStringLiteral("Não foi possível gravar o PDF.\n") + erro);
}

} // namespace ProposalPrinting
