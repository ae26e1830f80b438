/*
 * Builds a read-only dialog for one proposal file. It opens the file through OpenProposal, puts
 * the tender and supplier in a heading label and each answer in one row of a five-column table,
 * then adds a Close button. If the file cannot be opened, no table is built and the heading shows
 * the error text instead.
 */
#include "app/ProposalViewer.h"

#include "brdocs/Uvxfuncoesproposta.h"
#include "document/OpenProposal.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

ProposalViewer::ProposalViewer(const QString& path, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLeituraProposta"));
    setWindowTitle(QStringLiteral("%1 (somente leitura)").arg(QFileInfo(path).fileName()));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("lblLeitura"));
    heading->setWordWrap(true);
    // Plain text, so that names or descriptions taken from the file are never read as rich-text
    // markup.
    heading->setTextFormat(Qt::PlainText);
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(heading);

    OpenProposal proposal;
    if (!proposal.Open(path)) {
        heading->setText(QStringLiteral("O arquivo não pôde ser lido.\n") + proposal.ErrorString());
    } else {
        const auto& data = proposal.Data();
        heading->setText(QStringLiteral("%1\nLicitação nº %2/%3 - %4\nFornecedor: %5 (%6)")
                             .arg(data.DescricaoEntidade, QString::number(data.CodLicitacao),
                                  QString::number(data.Exercicio), data.DescricaoTipoLicitacao,
                                  data.NomeFornecedor, data.DocumentoFornecedor));
        // One row for each answer, in the order Items returns them, and five columns to match the
        // header labels set below.
        auto* table = new QTableWidget(data.Respostas.Count(), 5, this);
        table->setObjectName(QStringLiteral("grdLeitura"));
        table->setHorizontalHeaderLabels({QStringLiteral("Fator"), QStringLiteral("Questão"),
                                          QStringLiteral("Descrição"), QStringLiteral("Máxima"),
                                          QStringLiteral("Pontuação")});
        // With no edit triggers, cells can be selected but never edited, so the dialog only shows
        // the values.
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setWordWrap(true);
        for (int i = 0; i < data.Respostas.Count(); ++i) {
            const auto& q = data.Respostas.Items(i);
            // The factor code and its description share the first cell, and scores use
            // QString::number's default formatting.
            const QStringList cells{
                QStringLiteral("%1 - %2").arg(QString::number(q.CodFator), q.DescricaoFator),
                QString::number(q.CodQuestao), q.DescricaoQuestao,
                QString::number(q.PontuacaoMaxima), QString::number(q.PontuacaoFornecedor)};
            for (int c = 0; c < cells.size(); ++c)
                table->setItem(i, c, new QTableWidgetItem(cells.at(c)));
        }
        // Only the description column stretches into the spare width; the rows are then resized so
        // that wrapped descriptions show in full.
        table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        table->resizeRowsToContents();
        layout->addWidget(table);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so pressing it emits rejected, which closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(900, 600);
}
