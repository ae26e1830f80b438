#include "app/Ufrmprincipal.h"

#include "app/AnchorPanel.h"
#include "app/EventGuard.h"
#include "app/PanelStatusBar.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "model/Uvxlicitacaotecnicaproposta.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmPrincipal* frmPrincipal = nullptr;

namespace {

constexpr int kClientWidth = 984;
constexpr int kClientHeight = 541;

const QString kMakerLine = QStringLiteral("Vertaluz Sistemas - www.vertaluz.com.br");

QLabel* MakeLabel(const QString& name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    return label;
}

QLineEdit* MakeHeaderEdit(const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setEnabled(false);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    return edit;
}

QAction* MakeAction(QObject* owner, const QString& name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    return action;
}

// The button shows the action's caption and state and triggers it.
void BindButton(QPushButton* button, QAction* action)
{
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

} // namespace

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent)
{
    CriarAcoes();
    CriarComponentes();

    NomeArquivo = QString();
    StatusBar->SetPanelText(0, kMakerLine);
    StatusBar->SetPanelText(1, TextoVersao());
    Proposta = std::make_unique<TvxLicitacaoTecnicaProposta>();
    DesabilitarSalvar();
    AjustarMascaraDocumento();
    AtualizarTitulo();
}

TfrmPrincipal::~TfrmPrincipal() = default;

void TfrmPrincipal::CriarAcoes()
{
    acArquivoAbrir = MakeAction(this, QStringLiteral("acArquivoAbrir"), QStringLiteral("&Abrir"));
    acArquivoSalvar =
        MakeAction(this, QStringLiteral("acArquivoSalvar"), QStringLiteral("&Salvar"));
    acZerarTodoFornecedor = MakeAction(this, QStringLiteral("acZerarTodoFornecedor"),
                                       QStringLiteral("Zerar todas respostas do fornecedor"));
    acCopiarPtMaxParaFornecedor =
        MakeAction(this, QStringLiteral("acCopiarPtMaxParaFornecedor"),
                   QStringLiteral("Copiar pontuação máxima para todos itens"));

    connect(acArquivoAbrir, &QAction::triggered, this,
            [this] { RunGuarded([this] { acArquivoAbrirExecute(); }); });
    connect(acArquivoSalvar, &QAction::triggered, this,
            [this] { RunGuarded([this] { acArquivoSalvarExecute(); }); });
    connect(acZerarTodoFornecedor, &QAction::triggered, this,
            [this] { RunGuarded([this] { acZerarTodoFornecedorExecute(); }); });
    connect(acCopiarPtMaxParaFornecedor, &QAction::triggered, this,
            [this] { RunGuarded([this] { acCopiarPtMaxParaFornecedorExecute(); }); });

    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    mniArquivo = menuBar()->addMenu(QStringLiteral("A&rquivo"));
    mniArquivo->setObjectName(QStringLiteral("mniArquivo"));
    mniArquivo->addAction(acArquivoAbrir);
    mniArquivo->addAction(acArquivoSalvar);

    pmRespostasAcoes = new QMenu(this);
    pmRespostasAcoes->setObjectName(QStringLiteral("pmRespostasAcoes"));
    pmRespostasAcoes->addAction(acZerarTodoFornecedor);
    pmRespostasAcoes->addAction(acCopiarPtMaxParaFornecedor);
}

void TfrmPrincipal::CriarComponentes()
{
    setObjectName(QStringLiteral("frmPrincipal"));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The tender, read only.
    pnlTop = new AnchorPanel(QStringLiteral("pnlTop"), kClientWidth, 49);
    edtEntidade = MakeHeaderEdit(QStringLiteral("edtEntidade"));
    edtNumeroLicitacao = MakeHeaderEdit(QStringLiteral("edtNumeroLicitacao"));
    edtExercicioLicitacao = MakeHeaderEdit(QStringLiteral("edtExercicioLicitacao"));
    edtModalidadeLicitacao = MakeHeaderEdit(QStringLiteral("edtModalidadeLicitacao"));
    const int both = AnchorPanel::Left | AnchorPanel::Right;
    pnlTop->Place(MakeLabel(QStringLiteral("lblEntidade"), QStringLiteral("Entidade")),
                  QRect(8, 6, 60, 13));
    pnlTop->Place(edtEntidade, QRect(8, 22, 635, 21), both);
    pnlTop->Place(MakeLabel(QStringLiteral("lblNumeroLicitacao"), QStringLiteral("Nº Licitação")),
                  QRect(649, 6, 75, 13), AnchorPanel::Right);
    pnlTop->Place(edtNumeroLicitacao, QRect(649, 22, 75, 21), AnchorPanel::Right);
    pnlTop->Place(MakeLabel(QStringLiteral("lblExercicioLicitacao"), QStringLiteral("Exercício")),
                  QRect(730, 6, 75, 13), AnchorPanel::Right);
    pnlTop->Place(edtExercicioLicitacao, QRect(730, 22, 75, 21), AnchorPanel::Right);
    pnlTop->Place(MakeLabel(QStringLiteral("lblModalidadeLicitacao"), QStringLiteral("Modalidade")),
                  QRect(811, 6, 167, 13), AnchorPanel::Right);
    pnlTop->Place(edtModalidadeLicitacao, QRect(811, 22, 167, 21), AnchorPanel::Right);

    // The supplier, enabled by the first successful open.
    pnlFornecedor = new AnchorPanel(QStringLiteral("pnlFornecedor"), kClientWidth, 49);
    rbCNPJ = new QRadioButton(QStringLiteral("CNPJ"));
    rbCNPJ->setObjectName(QStringLiteral("rbCNPJ"));
    rbCNPJ->setChecked(true);
    rbCPF = new QRadioButton(QStringLiteral("CPF"));
    rbCPF->setObjectName(QStringLiteral("rbCPF"));
    edtDocumento = new QLineEdit;
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtNomeFornecedor = new QLineEdit;
    edtNomeFornecedor->setObjectName(QStringLiteral("edtNomeFornecedor"));
    // 42 pixels wide as designed, wider where the font needs it to show the caption whole.
    const int larguraCnpj = qMax(42, rbCNPJ->sizeHint().width());
    const int larguraCpf = qMax(42, rbCPF->sizeHint().width());
    pnlFornecedor->Place(rbCNPJ, QRect(8, 4, larguraCnpj, 17));
    pnlFornecedor->Place(rbCPF, QRect(qMax(59, 8 + larguraCnpj + 9), 4, larguraCpf, 17));
    pnlFornecedor->Place(edtDocumento, QRect(8, 22, 200, 21));
    pnlFornecedor->Place(
        MakeLabel(QStringLiteral("lblNomeFornecedor"), QStringLiteral("Nome do Fornecedor")),
        QRect(214, 6, 120, 13));
    pnlFornecedor->Place(edtNomeFornecedor, QRect(214, 22, 764, 21), both);
    pnlFornecedor->setEnabled(false);
    connect(rbCNPJ, &QRadioButton::clicked, this,
            [this] { RunGuarded([this] { rbCNPJClick(); }); });
    connect(rbCPF, &QRadioButton::clicked, this, [this] { RunGuarded([this] { rbCPFClick(); }); });

    // The answers grid fills the space between the panels.
    grdRespostas = new QWidget;
    grdRespostas->setObjectName(QStringLiteral("grdRespostas"));
    grdRespostas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grdRespostas, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmRespostasAcoes->popup(grdRespostas->mapToGlobal(at)); });

    // The Save button.
    Panel1 = new AnchorPanel(QStringLiteral("Panel1"), kClientWidth, 36);
    btnSalvar = new QPushButton;
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    BindButton(btnSalvar, acArquivoSalvar);
    Panel1->Place(btnSalvar, QRect(903, 5, 75, 25), AnchorPanel::Right);

    layout->addWidget(pnlTop);
    layout->addWidget(pnlFornecedor);
    layout->addWidget(grdRespostas, 1);
    layout->addWidget(Panel1);
    setCentralWidget(client);

    StatusBar = new PanelStatusBar(QStringLiteral("StatusBar"), 2);
    StatusBar->OnResize = [this] {
        RunGuarded([this] { StatusBarResize(); });
    };
    setStatusBar(StatusBar);

    setTabOrder(rbCNPJ, rbCPF);
    setTabOrder(rbCPF, edtDocumento);
    setTabOrder(edtDocumento, edtNomeFornecedor);
    setTabOrder(edtNomeFornecedor, grdRespostas);
    setTabOrder(grdRespostas, edtEntidade);
    setTabOrder(edtEntidade, edtNumeroLicitacao);
    setTabOrder(edtNumeroLicitacao, edtExercicioLicitacao);
    setTabOrder(edtExercicioLicitacao, edtModalidadeLicitacao);
    setTabOrder(edtModalidadeLicitacao, btnSalvar);

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

void TfrmPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (centered_)
        return;
    centered_ = true;
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmPrincipal::closeEvent(QCloseEvent* event)
{
    TCloseAction action = TCloseAction::caNone;
    RunGuarded([&] {
        TCloseAction chosen = TCloseAction::caFree;
        FormClose(chosen);
        action = chosen;
    });
    if (action == TCloseAction::caNone)
        event->ignore();
    else
        event->accept();
}

void TfrmPrincipal::FormClose(TCloseAction& Action)
{
    if (!acArquivoSalvar->isEnabled())
        return;
    if (!MsgConfirmacao(QStringLiteral("Deseja sair sem salvar?")))
        Action = TCloseAction::caNone;
}

void TfrmPrincipal::StatusBarResize()
{
    const int count = StatusBar->PanelCount();
    for (int i = 0; i < count; ++i)
        StatusBar->SetPanelWidth(i, StatusBar->ClientWidth() / count);
}

void TfrmPrincipal::HabilitarSalvar()
{
    acArquivoSalvar->setEnabled(true);
}

void TfrmPrincipal::DesabilitarSalvar()
{
    acArquivoSalvar->setEnabled(false);
}

void TfrmPrincipal::AtualizarTitulo()
{
    QString titulo = QStringLiteral("Ofertis");
    if (!NomeArquivo.isEmpty())
        titulo += QStringLiteral(" - ") + NomeArquivo;
    // "[*]" is Qt's modified-mark placeholder; a path may hold it literally.
    titulo.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(titulo);
}

QString TfrmPrincipal::TextoVersao() const
{
    const TvxLicitacaoTecnicaProposta temporaria;
    return QStringLiteral("Versão: ") + temporaria.GetVersaoCompleta();
}

void TfrmPrincipal::acArquivoAbrirExecute() {}

void TfrmPrincipal::acArquivoSalvarExecute() {}

void TfrmPrincipal::acZerarTodoFornecedorExecute() {}

void TfrmPrincipal::acCopiarPtMaxParaFornecedorExecute() {}

void TfrmPrincipal::rbCNPJClick()
{
    AjustarMascaraDocumento();
}

void TfrmPrincipal::rbCPFClick()
{
    AjustarMascaraDocumento();
}

void TfrmPrincipal::AjustarMascaraDocumento() {}
