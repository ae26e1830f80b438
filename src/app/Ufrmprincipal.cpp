#include "app/Ufrmprincipal.h"

#include "app/AnchorPanel.h"
#include "app/AnswersGrid.h"
#include "app/AnswersTable.h"
#include "app/EventGuard.h"
#include "app/FileDialog.h"
#include "app/MaskEdit.h"
#include "app/PanelStatusBar.h"
#include "app/ProposalPrinting.h"
#include "brdocs/Uvxfuncoesproposta.h"
#include "brdocs/Uvxvalidacaocnpj.h"
#include "brdocs/Uvxvalidacaocpf.h"
#include "data/DataSource.h"
#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "grid/GridColumn.h"
#include "grid/GridTableView.h"
#include "model/FileIdentity.h"
#include "model/Uvxlicitacaotecnicaproposta.h"
#include "rtl/Conversions.h"
#include "rtl/Exceptions.h"
#include "rtl/ScopeGuard.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTime>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>
#include <unordered_map>

TfrmPrincipal* frmPrincipal = nullptr;

namespace {

constexpr int kClientWidth = 984;
constexpr int kClientHeight = 541;

const QString kMakerLine = QStringLiteral("Vertaluz Sistemas - www.vertaluz.com.br");

// The CNPJ's first twelve positions take letters too (upper-cased), its check
// digits only digits.
const QString kMascaraCnpj = QStringLiteral(">aa.aaa.aaa/aaaa-99;1");
const QString kMascaraCpf = QStringLiteral("999.999.999-99;1;_");
// The text of each mask edit with nothing typed.
const QString kVazioCnpj = QStringLiteral("  .   .   /    -  ");
const QString kVazioCpf = QStringLiteral("   .   .   -  ");

MemField FieldOf(MemTable* table, const char* name)
{
    return table->FieldByName(QLatin1String(name));
}

// A label that names its edit, for screen readers too.
QLabel* MakeLabel(const QString& name, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

QLineEdit* MakeHeaderEdit(const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    // Read only but enabled, so that Tab reaches it; it looks disabled.
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, palette.color(QPalette::Window));
        palette.setColor(group, QPalette::Text, palette.color(QPalette::Disabled, QPalette::Text));
    }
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

// Ofertis files in any letter case, or every file.
const QString TfrmPrincipal::FiltroArquivo =
    QStringLiteral("Ofertis (*.[Oo][Ff][Ee][Rr][Tt][Ii][Ss]);;Todos (*)");

TfrmPrincipal::TfrmPrincipal(QWidget* parent) : QMainWindow(parent)
{
    CriarAcoes();
    CriarComponentes();
    // Recent files, read-only edits that show their whole text, Shift+F10 on the grid.
    CriarMenuRecentes();
    PrepararCamposSomenteLeitura();
    CriarAtalhoMenuGrade();

    NomeArquivo = QString();
    StatusBar->SetPanelText(0, kMakerLine);
    StatusBar->SetPanelText(1, TextoVersao());
    Proposta = std::make_unique<TvxLicitacaoTecnicaProposta>();
    DesabilitarSalvar();
    AtualizarAcoesImpressao();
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

    // The proposal on paper.
    acArquivoVisualizarImpressao = MakeAction(this, QStringLiteral("acArquivoVisualizarImpressao"),
                                              QStringLiteral("&Visualizar impressão…"));
    acArquivoImprimir =
        MakeAction(this, QStringLiteral("acArquivoImprimir"), QStringLiteral("&Imprimir…"));
    acArquivoImprimir->setShortcut(QKeySequence::Print);
    acArquivoAbrir->setShortcut(QKeySequence::Open);
    acArquivoSalvar->setShortcut(QKeySequence::Save);
    acArquivoExportarPdf =
        MakeAction(this, QStringLiteral("acArquivoExportarPdf"), QStringLiteral("&Exportar PDF…"));
    connect(acArquivoVisualizarImpressao, &QAction::triggered, this,
            [this] { RunGuarded([this] { acArquivoVisualizarImpressaoExecute(); }); });
    connect(acArquivoImprimir, &QAction::triggered, this,
            [this] { RunGuarded([this] { acArquivoImprimirExecute(); }); });
    connect(acArquivoExportarPdf, &QAction::triggered, this,
            [this] { RunGuarded([this] { acArquivoExportarPdfExecute(); }); });
    mniArquivo->addSeparator();
    mniArquivo->addAction(acArquivoVisualizarImpressao);
    mniArquivo->addAction(acArquivoImprimir);
    mniArquivo->addAction(acArquivoExportarPdf);

    pmRespostasAcoes = new QMenu(this);
    pmRespostasAcoes->setObjectName(QStringLiteral("pmRespostasAcoes"));
    pmRespostasAcoes->addAction(acZerarTodoFornecedor);
    pmRespostasAcoes->addAction(acCopiarPtMaxParaFornecedor);
}

void TfrmPrincipal::CriarComponentes()
{
    setObjectName(QStringLiteral("frmPrincipal"));
    setAcceptDrops(true);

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
    pnlTop->Place(MakeLabel(QStringLiteral("lblEntidade"), QStringLiteral("Entidade"), edtEntidade),
                  QRect(8, 6, 60, 13));
    pnlTop->Place(edtEntidade, QRect(8, 22, 635, 21), both);
    pnlTop->Place(MakeLabel(QStringLiteral("lblNumeroLicitacao"), QStringLiteral("Nº Licitação"),
                            edtNumeroLicitacao),
                  QRect(649, 6, 75, 13), AnchorPanel::Right);
    pnlTop->Place(edtNumeroLicitacao, QRect(649, 22, 75, 21), AnchorPanel::Right);
    pnlTop->Place(MakeLabel(QStringLiteral("lblExercicioLicitacao"), QStringLiteral("Exercício"),
                            edtExercicioLicitacao),
                  QRect(730, 6, 75, 13), AnchorPanel::Right);
    pnlTop->Place(edtExercicioLicitacao, QRect(730, 22, 75, 21), AnchorPanel::Right);
    pnlTop->Place(MakeLabel(QStringLiteral("lblModalidadeLicitacao"), QStringLiteral("Modalidade"),
                            edtModalidadeLicitacao),
                  QRect(811, 6, 167, 13), AnchorPanel::Right);
    pnlTop->Place(edtModalidadeLicitacao, QRect(811, 22, 167, 21), AnchorPanel::Right);

    // The supplier, enabled by the first successful open.
    pnlFornecedor = new AnchorPanel(QStringLiteral("pnlFornecedor"), kClientWidth, 49);
    rbCNPJ = new QRadioButton(QStringLiteral("CNPJ"));
    rbCNPJ->setObjectName(QStringLiteral("rbCNPJ"));
    rbCNPJ->setChecked(true);
    rbCPF = new QRadioButton(QStringLiteral("CPF"));
    rbCPF->setObjectName(QStringLiteral("rbCPF"));
    edtDocumento = new MaskEdit;
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtNomeFornecedor = new QLineEdit;
    // Files dropped on the edits go to the window, which opens them.
    edtDocumento->setAcceptDrops(false);
    edtNomeFornecedor->setAcceptDrops(false);
    edtNomeFornecedor->setObjectName(QStringLiteral("edtNomeFornecedor"));
    // The name is saved as the edit holds it: no length limit of the edit's own.
    edtNomeFornecedor->setMaxLength(std::numeric_limits<int>::max());
    // 42 pixels wide as designed, wider where the font needs it to show the caption whole.
    const int larguraCnpj = qMax(42, rbCNPJ->sizeHint().width());
    const int larguraCpf = qMax(42, rbCPF->sizeHint().width());
    pnlFornecedor->Place(rbCNPJ, QRect(8, 4, larguraCnpj, 17));
    pnlFornecedor->Place(rbCPF, QRect(qMax(59, 8 + larguraCnpj + 9), 4, larguraCpf, 17));
    pnlFornecedor->Place(edtDocumento, QRect(8, 22, 200, 21));
    pnlFornecedor->Place(MakeLabel(QStringLiteral("lblNomeFornecedor"),
                                   QStringLiteral("Nome do Fornecedor"), edtNomeFornecedor),
                         QRect(214, 6, 120, 13));
    pnlFornecedor->Place(edtNomeFornecedor, QRect(214, 22, 764, 21), both);
    pnlFornecedor->setEnabled(false);
    pnlTop->setAccessibleName(QStringLiteral("Licitação"));
    pnlFornecedor->setAccessibleName(QStringLiteral("Fornecedor"));
    rbCNPJ->setAccessibleDescription(QStringLiteral("Tipo de documento do fornecedor"));
    rbCPF->setAccessibleDescription(QStringLiteral("Tipo de documento do fornecedor"));
    // A button's handler runs when it becomes selected, by a click or by an open.
    connect(rbCNPJ, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            RunGuarded([this] { rbCNPJClick(); });
    });
    connect(rbCPF, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            RunGuarded([this] { rbCPFClick(); });
    });
    // The user's changes; the filling by an open leaves Save disabled anyway.
    connect(edtDocumento, &QLineEdit::textEdited, this,
            [this] { RunGuarded([this] { edtDocumentoPropertiesEditValueChanged(); }); });
    connect(edtNomeFornecedor, &QLineEdit::textEdited, this,
            [this] { RunGuarded([this] { edtNomeFornecedorPropertiesEditValueChanged(); }); });

    // The answers table, closed until the first open, and the grid over it,
    // which fills the space between the panels.
    memRespostas = new MemTable(this);
    memRespostas->setObjectName(QStringLiteral("memRespostas"));
    AnswersTable::DefineFields(*memRespostas);
    memRespostas->BeforePost = [this](MemTable* DataSet) {
        memRespostasBeforePost(DataSet);
    };
    memRespostas->AfterPost = [this](MemTable* DataSet) {
        memRespostasAfterPost(DataSet);
    };
    dsRespostas = new DataSource(this);
    dsRespostas->setObjectName(QStringLiteral("dsRespostas"));
    dsRespostas->SetDataSet(memRespostas);
    grdRespostas = AnswersGrid::Create(dsRespostas);
    grdRespostasDBTableView = grdRespostas->View();
    grdRespostasDBTableView->OnError = &ShowException;
    grdRespostasDBTableView->SetPopupMenu(pmRespostasAcoes);
    grdRespostasDBTableView->ColumnByFieldName(QLatin1String(AnswersTable::FATORDESC))
        ->OnGetDisplayText = [this](GridColumn* Sender, const GridRecord& ARecord, QString& AText) {
        grdRespostasDBTableViewFATORDESCGetDisplayText(Sender, ARecord, AText);
    };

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
    setTabOrder(edtNomeFornecedor, grdRespostasDBTableView);
    setTabOrder(grdRespostasDBTableView, edtEntidade);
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

// Loading a proposal

void TfrmPrincipal::acArquivoAbrirExecute()
{
    FileDialog::OpenRequest request;
    request.parent = this;
    request.filter = FiltroArquivo;
    request.mimeTypes = {QStringLiteral("application/x-ofertis")};
    request.directory = PastaInicial();
    const QString escolhido = FileDialog::GetOpenFileName(request);
    // A cancelled dialog changes nothing, the file name included: emptying it
    // would leave changes that could never be saved.
    if (!escolhido.isEmpty())
        AbrirArquivoEscolhido(escolhido);
    AtualizarTitulo();
}

void TfrmPrincipal::AbrirArquivoEscolhido(const QString& Escolhido)
{
    // An open that is stopped leaves the earlier proposal everywhere: on
    // screen, in the file name and, put back, in the model. A later save
    // then writes exactly what is shown into the file it came from.
    const QString anterior = NomeArquivo;
    TvxLicitacaoTecnicaProposta_Dados dados = Proposta->Dados();
    ScopeExit desfazer([&]() noexcept {
        NomeArquivo = anterior;
        Proposta->Dados() = std::move(dados);
    });
    NomeArquivo = Escolhido;
    CarregarProposta();
    desfazer.Dismiss();
    IdentidadeArquivo = FileIdentity::Of(NomeArquivo);
    pnlFornecedor->setEnabled(true);
    AtualizarAcoesImpressao();
    LembrarArquivo(NomeArquivo);
}

void TfrmPrincipal::AbrirArquivo(const QString& Caminho)
{
    RunGuarded([&] {
        AbrirArquivoEscolhido(QFileInfo(Caminho).absoluteFilePath());
        AtualizarTitulo();
    });
}

QString TfrmPrincipal::ArquivoArrastado(const QMimeData* Dados)
{
    if (!Dados || !Dados->hasUrls())
        return {};
    const QList<QUrl> urls = Dados->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString caminho = urls.front().toLocalFile();
    return QFileInfo(caminho).isDir() ? QString() : caminho;
}

void TfrmPrincipal::dragEnterEvent(QDragEnterEvent* event)
{
    if (!ArquivoArrastado(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmPrincipal::dragMoveEvent(QDragMoveEvent* event)
{
    if (!ArquivoArrastado(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmPrincipal::dropEvent(QDropEvent* event)
{
    const QString caminho = ArquivoArrastado(event->mimeData());
    if (caminho.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over, so that the drag source is not kept
    // waiting behind a message box.
    QTimer::singleShot(0, this, [this, caminho] { AbrirArquivo(caminho); });
}

void TfrmPrincipal::CarregarProposta()
{
    if (!Proposta->AbrirArquivoJSON(NomeArquivo))
        Avisar(QStringLiteral("Erro ao carregar arquivo.\nAbrirArquivoJSON"),
               Proposta->ErrorString());
    VerificarVersao(Proposta->Versao, Proposta->SubVersao);
    CarregarTela();
    DesabilitarSalvar();
}

void TfrmPrincipal::VerificarVersao(int Versao, int SubVersao)
{
    int versaoPrograma = 0;
    {
        const TvxLicitacaoTecnicaProposta temporaria;
        versaoPrograma =
            TvxLicitacaoTecnicaProposta::GetVersaoInteiro(temporaria.Versao, temporaria.SubVersao);
    }
    bool recusada = false;
    try {
        recusada =
            TvxLicitacaoTecnicaProposta::GetVersaoInteiro(Versao, SubVersao) > versaoPrograma;
    } catch (const EConvertError&) {
        // A version that does not even make a number (beyond the 32-bit
        // range, or a negative SubVersao) is none this program knows.
        recusada = true;
    }
    if (recusada)
        Avisar(QStringLiteral(
            "Ofertis desatualizado.\nBaixe o Ofertis atualizado no site da Vertaluz Sistemas!"));
}

void TfrmPrincipal::CarregarTela()
{
    // The rows first, made aside: a fill that fails leaves the table and
    // every field on screen as they were.
    CarregarRespostas();
    edtEntidade->setText(Proposta->DescricaoEntidade);
    edtNumeroLicitacao->setText(IntToStr(Proposta->CodLicitacao));
    edtExercicioLicitacao->setText(IntToStr(Proposta->Exercicio));
    edtModalidadeLicitacao->setText(Proposta->DescricaoTipoLicitacao);
    // Texts wider than their edits show their beginning.
    for (QLineEdit* edit :
         {edtEntidade, edtNumeroLicitacao, edtExercicioLicitacao, edtModalidadeLicitacao})
        edit->setCursorPosition(0);

    // Selecting a button runs its handler, which sets the mask; the earlier
    // document is not carried into it.
    edtDocumento->setText(QString());
    if (Proposta->DocumentoFornecedor.size() == 14)
        rbCPF->setChecked(true);
    else
        rbCNPJ->setChecked(true);
    AjustarMascaraDocumento();

    edtDocumento->PlaceText(Proposta->DocumentoFornecedor);
    edtNomeFornecedor->setText(Proposta->NomeFornecedor);
    edtNomeFornecedor->setCursorPosition(0);
}

void TfrmPrincipal::CarregarRespostas()
{
    // Filled aside, then put in the table's place whole: the grid is rebuilt
    // once, and a fill that fails leaves the table shown as it was.
    MemTable novas;
    AnswersTable::DefineFields(novas);
    novas.Open();
    {
        const FlagGuard carregando(Carregando);
        AppendRows(novas);
    }
    memRespostas->Close();
    memRespostas->Open();
    {
        // The grid is rebuilt once, when the rows are in place.
        memRespostas->DisableControls();
        ScopeExit fim([this]() noexcept { memRespostas->EnableControls(); });
        memRespostas->TakeRows(novas);
    }
    grdRespostasDBTableView->FullExpand();
}

std::function<void(int)> TfrmPrincipal::FillRowHook;

void TfrmPrincipal::AppendRows(MemTable& tabela)
{
    AnswersTable::Fields campos(tabela);
    const TypedList<TvxLicitacaoTecnicaProposta_Questao>& respostas = Proposta->Respostas;
    tabela.Reserve(respostas.Count());
    // FATORDESC is built from the row's own fields, as the table holds them,
    // once per factor: the rows of a factor share its text.
    struct Fator
    {
        QString descricao;
        QString desc;
    };
    std::unordered_map<int, Fator> fatores;
    for (int i = 0; i < respostas.Count(); ++i) {
        if (FillRowHook)
            FillRowHook(i);
        const TvxLicitacaoTecnicaProposta_Questao& q = respostas.Items(i);
        tabela.Append();
        campos.Store(q);
        Fator& fator = fatores[q.CodFator];
        const QString descricao = campos.DescricaoFator.AsString();
        if (fator.desc.isNull() || fator.descricao != descricao) {
            campos.FatorDesc.SetAsString(campos.CodFator.AsString() + QStringLiteral(") ") +
                                         descricao);
            fator = {descricao, campos.FatorDesc.AsString()};
        } else {
            campos.FatorDesc.SetAsString(fator.desc);
        }
        tabela.Post();
    }
}

void TfrmPrincipal::grdRespostasDBTableViewFATORDESCGetDisplayText(GridColumn* Sender,
                                                                   const GridRecord& ARecord,
                                                                   QString& AText)
{
    AText = QStringLiteral("Fator ") + ARecord.Values(Sender->Index()).toString();
}

// Editing answers

void TfrmPrincipal::memRespostasBeforePost(MemTable* DataSet)
{
    if (Carregando)
        return;
    const int pontos = FieldOf(DataSet, AnswersTable::PONTOFORNECEDOR).AsInteger();
    if (pontos < 0)
        Avisar(QStringLiteral("Pontuação fornecedor, não pode ser menor que zero."));
    if (pontos > FieldOf(DataSet, AnswersTable::PONTUACAOMAXIMA).AsInteger())
        Avisar(QStringLiteral("Pontuação fornecedor, não pode ser maior que a pontuação máxima."));
}

void TfrmPrincipal::memRespostasAfterPost(MemTable*)
{
    if (!Carregando)
        HabilitarSalvar();
}

void TfrmPrincipal::acZerarTodoFornecedorExecute()
{
    SetEveryScore(acZerarTodoFornecedor, false);
}

void TfrmPrincipal::acCopiarPtMaxParaFornecedorExecute()
{
    SetEveryScore(acCopiarPtMaxParaFornecedor, true);
}

void TfrmPrincipal::SetEveryScore(const QAction* action, bool toMaximum)
{
    if (!memRespostas->Active())
        return;
    if (!MsgConfirmacao(action->text() + QStringLiteral(" ?")))
        return;

    bool ownEdit = false;
    memRespostas->DisableControls();
    ScopeExit fim([&]() noexcept {
        // A row of ours that the checks refused goes back to its score; a
        // score the user typed and that was refused stays for the user to
        // correct, on its row.
        if (ownEdit && memRespostas->State() == DataSetState::Edit)
            memRespostas->Cancel();
        if (memRespostas->State() == DataSetState::Browse)
            memRespostas->First();
        memRespostas->EnableControls();
    });
    memRespostas->First();

    AnswersTable::Fields campos(*memRespostas);
    while (!memRespostas->Eof()) {
        ownEdit = true;
        memRespostas->Edit();
        campos.PontoFornecedor.SetAsInteger(toMaximum ? campos.PontuacaoMaxima.AsInteger() : 0);
        memRespostas->Post();
        ownEdit = false;
        memRespostas->Next();
    }
}

// Supplier identification and saving

void TfrmPrincipal::rbCNPJClick()
{
    AjustarMascaraDocumento();
}

void TfrmPrincipal::rbCPFClick()
{
    AjustarMascaraDocumento();
}

void TfrmPrincipal::AjustarMascaraDocumento()
{
    // The characters typed so far move into the new mask: that changes the
    // document, an empty edit stays unchanged.
    const bool digitado = !edtDocumento->TypedCharacters().isEmpty();
    edtDocumento->SetEditMask(rbCNPJ->isChecked() ? kMascaraCnpj : kMascaraCpf);
    edtDocumento->setAccessibleName(rbCNPJ->isChecked() ? QStringLiteral("CNPJ do fornecedor")
                                                        : QStringLiteral("CPF do fornecedor"));
    if (digitado)
        HabilitarSalvar();
}

void TfrmPrincipal::edtDocumentoPropertiesEditValueChanged()
{
    HabilitarSalvar();
}

void TfrmPrincipal::edtNomeFornecedorPropertiesEditValueChanged()
{
    HabilitarSalvar();
}

void TfrmPrincipal::acArquivoSalvarExecute()
{
    if (ArquivoCarregado())
        SalvarProposta();
}

bool TfrmPrincipal::ArquivoCarregado() const
{
    return !NomeArquivo.trimmed().isEmpty();
}

void TfrmPrincipal::SalvarProposta()
{
    const QString documento = edtDocumento->MaskedText();
    if (documento.trimmed().isEmpty() || documento == kVazioCnpj || documento == kVazioCpf)
        Avisar(QStringLiteral("Informe um CNPJ/CPF válido."));
    if (!DocumentoValido(documento))
        Avisar(QStringLiteral("CNPJ/CPF inválido."));
    if (edtNomeFornecedor->text().isEmpty())
        Avisar(QStringLiteral("Informar o Nome do Fornecedor."));
    // Another program (or another Ofertis) may have written, replaced or
    // removed the file since it was opened: its changes are not lost unasked.
    const QString mudanca = IdentidadeArquivo.ChangeTo(FileIdentity::Of(NomeArquivo));
    if (!mudanca.isEmpty() &&
        !MsgConfirmacao(QStringLiteral("O arquivo \"%1\" mudou desde que foi aberto no Ofertis: "
                                       "%2.\nDeseja gravar a proposta nele mesmo assim?")
                            .arg(NomeArquivo, mudanca)))
        Abort();

    Proposta->DocumentoFornecedor = documento;
    Proposta->NomeFornecedor = edtNomeFornecedor->text();
    CopiarRespostasParaProposta();
    if (!Proposta->SalvarArquivoJSON(NomeArquivo))
        Avisar(QStringLiteral("Erro ao carregar arquivo.\nCarregarClasseJSON"),
               Proposta->ErrorString());
    IdentidadeArquivo = FileIdentity::Of(NomeArquivo);
    DesabilitarSalvar();
    MostrarMensagemPassageira(QStringLiteral("Proposta salva às %1")
                                  .arg(QTime::currentTime().toString(QStringLiteral("HH:mm"))));
}

bool TfrmPrincipal::DocumentoValido(const QString& Documento) const
{
    // A text of the right shape with gaps or stray characters is no number:
    // it is refused like any other invalid document.
    TvxValidacaoCnpj cnpj(false);
    TvxValidacaoCpf cpf(false);
    try {
        if (cnpj.Validar(Documento))
            return true;
    } catch (const EConvertError&) {
    }
    try {
        return cpf.Validar(Documento);
    } catch (const EConvertError&) {
        return false;
    }
}

void TfrmPrincipal::CopiarRespostasParaProposta()
{
    const Bookmark marcador = memRespostas->GetBookmark();
    memRespostas->DisableControls();
    ScopeExit fim([&]() noexcept {
        // A score refused on its way out stays in editing on the current row.
        if (memRespostas->State() == DataSetState::Browse && memRespostas->BookmarkValid(marcador))
            memRespostas->GotoBookmark(marcador);
        memRespostas->EnableControls();
    });

    TypedList<TvxLicitacaoTecnicaProposta_Questao>& respostas = Proposta->Respostas;
    respostas.Clear();
    respostas.Reserve(memRespostas->RecordCount());
    AnswersTable::Fields campos(*memRespostas);
    for (memRespostas->First(); !memRespostas->Eof(); memRespostas->Next())
        respostas.Add(campos.Load());
}

// The proposal on paper (the document itself: app/ProposalReport)

void TfrmPrincipal::AtualizarAcoesImpressao()
{
    for (QAction* action : {acArquivoVisualizarImpressao, acArquivoImprimir, acArquivoExportarPdf})
        action->setEnabled(ArquivoCarregado());
}

ProposalReport::Document TfrmPrincipal::DocumentoImpresso()
{
    return ProposalPrinting::DocumentOf(*Proposta, edtDocumento->MaskedText(),
                                        edtNomeFornecedor->text(), *memRespostas, NomeArquivo,
                                        *acArquivoSalvar);
}

void TfrmPrincipal::acArquivoVisualizarImpressaoExecute()
{
    if (ArquivoCarregado())
        ProposalPrinting::Preview(this, DocumentoImpresso());
}

void TfrmPrincipal::acArquivoImprimirExecute()
{
    if (ArquivoCarregado())
        ProposalPrinting::Print(this, DocumentoImpresso());
}

void TfrmPrincipal::acArquivoExportarPdfExecute()
{
    if (ArquivoCarregado())
        ProposalPrinting::ExportPdf(this, DocumentoImpresso(), NomeArquivo);
}

// Recent files and the open dialog's folder, passing status messages,
// read-only edits that show their whole text, and the grid's pop-up menu from
// the keyboard.

namespace {

// The user's settings: ~/.config/Vertaluz/Ofertis.conf on Linux.
std::unique_ptr<QSettings> Configuracoes()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Vertaluz"), QStringLiteral("Ofertis"));
}

const QString kChaveRecentes = QStringLiteral("Arquivos/Recentes");
const QString kChaveUltimaPasta = QStringLiteral("Arquivos/UltimaPasta");

// Keeps a read-only edit's tooltip at its whole text while the text does not
// fit, and empty while it does.
class DicaTextoInteiro : public QObject
{
public:
    explicit DicaTextoInteiro(QLineEdit* edit) : QObject(edit), edit_(edit)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &DicaTextoInteiro::Atualizar);
        Atualizar();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edit_ &&
            (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
             event->type() == QEvent::Show))
            Atualizar();
        return false;
    }

private:
    void Atualizar()
    {
        // The room for text: the edit less its frame and the text margins.
        const int espaco =
            edit_->width() - 8 - edit_->textMargins().left() - edit_->textMargins().right();
        const bool cabe = edit_->fontMetrics().horizontalAdvance(edit_->text()) <= espaco;
        edit_->setToolTip(cabe ? QString() : edit_->text());
    }

    QLineEdit* edit_;
};

} // namespace

QStringList TfrmPrincipal::ArquivosRecentes()
{
    QStringList recentes = Configuracoes()->value(kChaveRecentes).toStringList();
    recentes.removeAll(QString());
    return recentes.mid(0, MaxRecentes);
}

QString TfrmPrincipal::PastaInicial()
{
    const QString ultima = Configuracoes()->value(kChaveUltimaPasta).toString();
    if (!ultima.isEmpty() && QFileInfo(ultima).isDir())
        return ultima;
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && QFileInfo(documentos).isDir())
        return documentos;
    return QDir::homePath();
}

void TfrmPrincipal::LembrarArquivo(const QString& Caminho)
{
    const QString caminho = QFileInfo(Caminho).absoluteFilePath();
    QStringList recentes = ArquivosRecentes();
    recentes.removeAll(caminho);
    recentes.prepend(caminho);
    const auto configuracoes = Configuracoes();
    configuracoes->setValue(kChaveRecentes, recentes.mid(0, MaxRecentes));
    configuracoes->setValue(kChaveUltimaPasta, QFileInfo(caminho).absolutePath());
    AtualizarMenuRecentes();
}

void TfrmPrincipal::CriarMenuRecentes()
{
    mniAbrirRecente = new QMenu(QStringLiteral("Abrir &recente"), this);
    mniAbrirRecente->setObjectName(QStringLiteral("mniAbrirRecente"));
    mniArquivo->insertMenu(acArquivoSalvar, mniAbrirRecente);
    // Files may come and go while the program runs: checked again on showing.
    connect(mniAbrirRecente, &QMenu::aboutToShow, this, [this] { AtualizarMenuRecentes(); });
    AtualizarMenuRecentes();
}

void TfrmPrincipal::AtualizarMenuRecentes()
{
    mniAbrirRecente->clear();
    const QStringList recentes = ArquivosRecentes();
    int numero = 0;
    for (const QString& caminho : recentes) {
        QString texto = QDir::toNativeSeparators(caminho);
        texto.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* action =
            mniAbrirRecente->addAction(QStringLiteral("&%1 %2").arg(++numero).arg(texto));
        action->setObjectName(QStringLiteral("acRecente%1").arg(numero));
        action->setData(caminho);
        // A proposal that is gone stays listed, greyed.
        action->setEnabled(QFileInfo(caminho).isFile());
        connect(action, &QAction::triggered, this, [this, caminho] { AbrirArquivo(caminho); });
    }
    mniAbrirRecente->setEnabled(!recentes.isEmpty());
}

void TfrmPrincipal::MostrarMensagemPassageira(const QString& Texto)
{
    if (!tmrMensagem) {
        tmrMensagem = new QTimer(this);
        tmrMensagem->setObjectName(QStringLiteral("tmrMensagem"));
        tmrMensagem->setSingleShot(true);
        connect(tmrMensagem, &QTimer::timeout, this,
                [this] { StatusBar->SetPanelText(0, kMakerLine); });
    }
    StatusBar->SetPanelText(0, Texto);
    tmrMensagem->start(DuracaoMensagem);
}

void TfrmPrincipal::PrepararCamposSomenteLeitura()
{
    // Enabled but read only (MakeHeaderEdit): the text can be selected and
    // copied, and shows whole as a tooltip when it does not fit.
    for (QLineEdit* edit :
         {edtEntidade, edtNumeroLicitacao, edtExercicioLicitacao, edtModalidadeLicitacao})
        new DicaTextoInteiro(edit);
}

void TfrmPrincipal::CriarAtalhoMenuGrade()
{
    // Shift+F10 opens the grid's pop-up menu at the current cell, as the Menu
    // key does.
    acMenuGrade = new QAction(grdRespostasDBTableView);
    acMenuGrade->setObjectName(QStringLiteral("acMenuGrade"));
    acMenuGrade->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    acMenuGrade->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grdRespostasDBTableView->addAction(acMenuGrade);
    connect(acMenuGrade, &QAction::triggered, this, [this] {
        QWidget* view = grdRespostasDBTableView;
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QCoreApplication::sendEvent(view, &event);
    });
}
