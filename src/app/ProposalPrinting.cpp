#include "app/ProposalPrinting.h"

#include "app/FileDialog.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "data/MemTable.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace ProposalPrinting {
namespace {

QString Title(const ProposalReport::Document& document)
{
    return QStringLiteral("Proposta técnica - Licitação nº %1/%2 - %3")
        .arg(document.numeroLicitacao)
        .arg(document.exercicio)
        .arg(document.arquivo);
}

void SetUp(QPrinter& printer, const ProposalReport::Document& document)
{
    ProposalReport::SetUpPage(printer);
    printer.setDocName(Title(document));
    printer.setCreator(QStringLiteral("Ofertis"));
}

// The wait cursor while pages are laid out and drawn.
class Busy
{
public:
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

} // namespace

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
    document.entidade = proposta.DescricaoEntidade;
    document.numeroLicitacao = proposta.CodLicitacao;
    document.exercicio = proposta.Exercicio;
    document.modalidade = proposta.DescricaoTipoLicitacao;
    document.documentoFornecedor = documento;
    document.nomeFornecedor = nome;
    ProposalReport::SetQuestions(document, ProposalReport::QuestionsOf(respostas));
    document.arquivo = QFileInfo(arquivo).fileName();
    // Read after the post above, which marks a change.
    document.rascunho = salvar.isEnabled();
    if (!document.rascunho) {
        QString erro;
        const std::optional<QString> sha256 = ProposalReport::FileFingerprint(arquivo, &erro);
        if (!sha256)
            Avisar(QStringLiteral("Não foi possível ler o arquivo salvo para a impressão "
                                  "digital.\n") +
                   erro);
        document.sha256 = *sha256;
    }
    return document;
}

void Preview(QWidget* parent, const ProposalReport::Document& document)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUp(printer, document);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgVisualizarImpressao"));
    dialog.setWindowTitle(QStringLiteral("Visualizar impressão"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter* target) {
                         const Busy busy;
                         ProposalReport::Render(document, *target);
                     });
    dialog.exec();
}

void Print(QWidget* parent, const ProposalReport::Document& document)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUp(printer, document);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("dlgImprimir"));
    dialog.setWindowTitle(QStringLiteral("Imprimir proposta"));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int pages = 0;
    {
        const Busy busy;
        pages = ProposalReport::Render(document, printer);
    }
    if (pages == 0)
        Avisar(QStringLiteral("Não foi possível imprimir a proposta."));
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
    const QFileInfo saida(destino);
    if (saida.absoluteFilePath() == QFileInfo(arquivo).absoluteFilePath() ||
        (saida.exists() && saida.canonicalFilePath() == QFileInfo(arquivo).canonicalFilePath()))
        Avisar(QStringLiteral("O PDF não pode substituir o arquivo da proposta."));
    QString erro;
    bool gravado = false;
    {
        const Busy busy;
        gravado = ProposalReport::WritePdf(document, destino, &erro);
    }
    if (!gravado)
        Avisar(QStringLiteral("Não foi possível gravar o PDF.\n") + erro);
}

} // namespace ProposalPrinting
