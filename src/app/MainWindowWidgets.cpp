// The main window's actions and widgets, built in code; its placing on the
// screen, the files dropped on it and its passing status messages.

#include "app/AnchorPanel.h"
#include "app/AnswersGrid.h"
#include "app/EventGuard.h"
#include "app/MaskEdit.h"
#include "app/PanelStatusBar.h"
#include "app/SupplierHistory.h"
#include "app/TallyWindow.h"
#include "app/Ufrmprincipal.h"
#include "data/DataSource.h"
#include "data/MemTable.h"
#include "grid/DataGrid.h"
#include "grid/GridColumn.h"
#include "grid/GridTableView.h"
#include "model/AnswersTable.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>
#include <QVBoxLayout>

#include <limits>

namespace {

// The client area's designed size in pixels. The panels are built to this width, and the window is
// resized to this height plus the menu bar's height at the end of CriarComponentes.
constexpr int kClientWidth = 984;
constexpr int kClientHeight = 541;

// The fixed line that the status bar's message panel returns to once a passing message's timer
// runs out (ShowMakerLine).
const QString kMakerLine = QStringLiteral("Vertaluz Sistemas - www.vertaluz.com.br");

// A label that names its edit, for screen readers too.
QLabel* MakeLabel(const QString& name, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setObjectName(name);
    // setBuddy ties the label to its edit; none of the label texts here carries an '&' mnemonic.
    label->setBuddy(buddy);
    return label;
}

QLineEdit* MakeHeaderEdit(const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    // Read only but enabled, so that Tab reaches it; it looks disabled.
    edit->setReadOnly(true);
    // In the active and inactive groups, Base takes the Window colour and Text takes the disabled
    // text colour, so the enabled edit is painted as a disabled one would be; the disabled group
    // gets the same Base.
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
    // The action is a child of `owner`, so it lives as long as the window; its object name lets it
    // be found with findChild.
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    return action;
}

// The button shows the action's caption and state and triggers it.
void BindButton(QPushButton* button, QAction* action)
{
    // sync runs once now and again on every changed signal of the action. The button is the
    // connection's context, so the connection ends when the button is destroyed.
    const auto sync = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    sync();
    QObject::connect(action, &QAction::changed, button, sync);
    // A click calls trigger, so it reaches the same triggered connections as the menu entry and
    // the shortcut.
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

// Keeps a read-only edit's tooltip at its whole text while the text does not
// fit, and empty while it does.
class WholeTextTooltip : public QObject
{
public:
    // The helper is parented to the edit, so it is deleted with it; the first Update sets the
    // tooltip for the text already there.
    explicit WholeTextTooltip(QLineEdit* edit) : QObject(edit), edit_(edit)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &WholeTextTooltip::Update);
        Update();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Resizing, a font change and showing change the room or the metrics without a
        // textChanged, so each one recomputes the tooltip.
        if (watched == edit_ &&
            (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
             event->type() == QEvent::Show))
            Update();
        // Returning false lets the edit still handle every event itself.
        return false;
    }

private:
    void Update()
    {
        // The room for text: the edit less its frame and the text margins.
        const int room =
            edit_->width() - 8 - edit_->textMargins().left() - edit_->textMargins().right();
        // Example: a width of 200 and zero margins give a room of 192; a text 193 pixels wide gets
        // itself as the tooltip, and one 192 wide gets an empty tooltip.
        const bool fits = edit_->fontMetrics().horizontalAdvance(edit_->text()) <= room;
        edit_->setToolTip(fits ? QString() : edit_->text());
    }

    QLineEdit* edit_;
};

} // namespace

// CriarComponentes uses acArquivoSalvar, acZerarTodoFornecedor and acCopiarPtMaxParaFornecedor, so
// this must run before it.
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

    // Each action's triggered signal reaches its Execute handler through ConnectGuarded.
    ConnectGuarded(acArquivoAbrir, &QAction::triggered, this,
                   &TfrmPrincipal::acArquivoAbrirExecute);
    ConnectGuarded(acArquivoSalvar, &QAction::triggered, this,
                   &TfrmPrincipal::acArquivoSalvarExecute);
    ConnectGuarded(acZerarTodoFornecedor, &QAction::triggered, this,
                   &TfrmPrincipal::acZerarTodoFornecedorExecute);
    ConnectGuarded(acCopiarPtMaxParaFornecedor, &QAction::triggered, this,
                   &TfrmPrincipal::acCopiarPtMaxParaFornecedorExecute);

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
    // These are the platform's standard key sequences for Print, Open and Save.
    acArquivoImprimir->setShortcut(QKeySequence::Print);
    acArquivoAbrir->setShortcut(QKeySequence::Open);
    acArquivoSalvar->setShortcut(QKeySequence::Save);
    acArquivoExportarPdf =
        MakeAction(this, QStringLiteral("acArquivoExportarPdf"), QStringLiteral("&Exportar PDF…"));
    ConnectGuarded(acArquivoVisualizarImpressao, &QAction::triggered, this,
                   &TfrmPrincipal::acArquivoVisualizarImpressaoExecute);
    ConnectGuarded(acArquivoImprimir, &QAction::triggered, this,
                   &TfrmPrincipal::acArquivoImprimirExecute);
    ConnectGuarded(acArquivoExportarPdf, &QAction::triggered, this,
                   &TfrmPrincipal::acArquivoExportarPdfExecute);
    mniArquivo->addSeparator();
    mniArquivo->addAction(acArquivoVisualizarImpressao);
    mniArquivo->addAction(acArquivoImprimir);
    mniArquivo->addAction(acArquivoExportarPdf);

    // The committee's side: its own window, which never writes these files.
    QAction* apurar =
        MakeAction(this, QStringLiteral("acArquivoApurar"), QStringLiteral("A&purar propostas…"));
    // The action is not kept in a member; it is reached only through the menu. Its call runs
    // inside RunGuarded, as the handlers above run through ConnectGuarded.
    connect(apurar, &QAction::triggered, this,
            [this] { RunGuarded([this] { TallyWindow::Start(this); }); });
    mniArquivo->addSeparator();
    mniArquivo->addAction(apurar);
}

// Builds the central widget as four stacked rows: the tender header, the supplier panel, the
// answers grid that takes the spare height, and the Save row. It also sets up the status bar, the
// answers table and the supplier's undo history.
void TfrmPrincipal::CriarComponentes()
{
    setObjectName(QStringLiteral("frmPrincipal"));
    // The window accepts drops in general; dragEnterEvent, dragMoveEvent and dropEvent then decide
    // each drag by DroppedFile.
    setAcceptDrops(true);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The tender, read only.
    auto* pnlTop = new AnchorPanel(QStringLiteral("pnlTop"), kClientWidth, 49);
    edtEntidade = MakeHeaderEdit(QStringLiteral("edtEntidade"));
    edtNumeroLicitacao = MakeHeaderEdit(QStringLiteral("edtNumeroLicitacao"));
    edtExercicioLicitacao = MakeHeaderEdit(QStringLiteral("edtExercicioLicitacao"));
    edtModalidadeLicitacao = MakeHeaderEdit(QStringLiteral("edtModalidadeLicitacao"));
    // Only the two wide edits, Entidade and Nome do Fornecedor, get both sides.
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
    auto* fornecedor = new AnchorPanel(QStringLiteral("pnlFornecedor"), kClientWidth, 49);
    pnlFornecedor = fornecedor;
    rbCNPJ = new QRadioButton(QStringLiteral("CNPJ"));
    rbCNPJ->setObjectName(QStringLiteral("rbCNPJ"));
    // CNPJ starts selected; its toggled connection is made further down, so this does not run
    // rbCNPJClick.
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
    fornecedor->Place(rbCNPJ, QRect(8, 4, larguraCnpj, 17));
    // CPF starts 9 pixels after CNPJ's end, and never before x 59. For example, a 42-pixel caption
    // puts it at 59, and a 50-pixel one at 67.
    fornecedor->Place(rbCPF, QRect(qMax(59, 8 + larguraCnpj + 9), 4, larguraCpf, 17));
    fornecedor->Place(edtDocumento, QRect(8, 22, 200, 21));
    fornecedor->Place(MakeLabel(QStringLiteral("lblNomeFornecedor"),
                                QStringLiteral("Nome do Fornecedor"), edtNomeFornecedor),
                      QRect(214, 6, 120, 13));
    fornecedor->Place(edtNomeFornecedor, QRect(214, 22, 764, 21), both);
    // Disabling the panel disables every child in it until the first open.
    pnlFornecedor->setEnabled(false);
    pnlTop->setAccessibleName(QStringLiteral("Licitação"));
    pnlFornecedor->setAccessibleName(QStringLiteral("Fornecedor"));
    rbCNPJ->setAccessibleDescription(QStringLiteral("Tipo de documento do fornecedor"));
    rbCPF->setAccessibleDescription(QStringLiteral("Tipo de documento do fornecedor"));
    // A button's handler runs when it becomes selected, by a click or by an open.
    connect(rbCNPJ, &QRadioButton::toggled, this, [this](bool checked) {
        // toggled fires for the button that loses the check too; only the newly checked button
        // runs its handler, once per change.
        if (checked)
            RunGuarded([this] { rbCNPJClick(); });
    });
    connect(rbCPF, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            RunGuarded([this] { rbCPFClick(); });
    });
    // The user's changes; the filling by an open leaves Save disabled anyway.
    ConnectGuarded(edtDocumento, &QLineEdit::textEdited, this,
                   &TfrmPrincipal::edtDocumentoPropertiesEditValueChanged);
    ConnectGuarded(edtNomeFornecedor, &QLineEdit::textEdited, this,
                   &TfrmPrincipal::edtNomeFornecedorPropertiesEditValueChanged);
    // The answers table, closed until the first open, and the grid over it,
    // which fills the space between the panels.
    memRespostas = new MemTable(this);
    memRespostas->setObjectName(QStringLiteral("memRespostas"));
    // ColumnByFieldName's result below is used without a check, so the grid built over this table
    // must have a FATORDESC column.
    AnswersTable::DefineFields(*memRespostas);
    // The table is a child of the window, so these lambdas that capture `this` do not outlive it.
    memRespostas->BeforePost = [this](MemTable* DataSet) {
        memRespostasBeforePost(DataSet);
    };
    memRespostas->AfterPost = [this](MemTable* DataSet) {
        memRespostasAfterPost(DataSet);
    };
    auto* dsRespostas = new DataSource(this);
    dsRespostas->setObjectName(QStringLiteral("dsRespostas"));
    dsRespostas->SetDataSet(memRespostas);
    DataGrid* grdRespostas = AnswersGrid::Create(dsRespostas);
    grdRespostasDBTableView = grdRespostas->View();
    // Errors raised in the grid view are shown through ShowException.
    grdRespostasDBTableView->OnError = &ShowException;
    auto* pmRespostasAcoes = new QMenu(this);
    pmRespostasAcoes->setObjectName(QStringLiteral("pmRespostasAcoes"));
    pmRespostasAcoes->addAction(acZerarTodoFornecedor);
    pmRespostasAcoes->addAction(acCopiarPtMaxParaFornecedor);
    // The grid's pop-up menu holds the two answer actions built in CriarAcoes.
    grdRespostasDBTableView->SetPopupMenu(pmRespostasAcoes);
    grdRespostasDBTableView->ColumnByFieldName(QLatin1String(AnswersTable::FATORDESC))
        ->OnGetDisplayText = [this](GridColumn* Sender, const GridRecord& ARecord, QString& AText) {
        grdRespostasDBTableViewFATORDESCGetDisplayText(Sender, ARecord, AText);
    };

    // The supplier's values, read and written through the binder; their
    // history behind Editar → Desfazer/Refazer, whose clean state is what
    // disables Salvar.
    binder_ = std::make_unique<SupplierBinder>(rbCNPJ, rbCPF, edtDocumento, edtNomeFornecedor,
                                               memRespostas);
    history_ = new SupplierHistory(this, *binder_, *memRespostas, Carregando);
    connect(history_, &SupplierHistory::Changed, this, &TfrmPrincipal::EditsChanged);
    connect(history_->Stack(), &QUndoStack::cleanChanged, this, [this](bool clean) {
        // For example, a first edit leaves the clean state and enables Save; undoing it returns
        // there and disables Save again.
        if (clean)
            DesabilitarSalvar();
        else
            HabilitarSalvar();
    });
    ConnectGuarded(history_->UndoAction(), &QAction::triggered, history_, &SupplierHistory::Undo);
    ConnectGuarded(history_->RedoAction(), &QAction::triggered, history_, &SupplierHistory::Redo);
    QMenu* editMenu = menuBar()->addMenu(QStringLiteral("&Editar"));
    editMenu->setObjectName(QStringLiteral("mniEditar"));
    editMenu->addAction(history_->UndoAction());
    editMenu->addAction(history_->RedoAction());
    history_->Watch(edtDocumento);
    history_->Watch(edtNomeFornecedor);

    // The Save button.
    auto* Panel1 = new AnchorPanel(QStringLiteral("Panel1"), kClientWidth, 36);
    auto* btnSalvar = new QPushButton;
    btnSalvar->setObjectName(QStringLiteral("btnSalvar"));
    // Whatever enables, disables or renames acArquivoSalvar also reaches the button.
    BindButton(btnSalvar, acArquivoSalvar);
    Panel1->Place(btnSalvar, QRect(903, 5, 75, 25), AnchorPanel::Right);

    layout->addWidget(pnlTop);
    layout->addWidget(pnlFornecedor);
    // Only the grid has a stretch factor, so it alone takes extra height when the window grows.
    layout->addWidget(grdRespostas, 1);
    layout->addWidget(Panel1);
    setCentralWidget(client);

    // The status bar has two panels, the message and the version.
    StatusBar = new PanelStatusBar(QStringLiteral("StatusBar"), {PainelMensagem, PainelVersao});
    StatusBar->OnResize = [this] {
        RunGuarded([this] { StatusBarResize(); });
    };
    setStatusBar(StatusBar);

    // Tab goes through the supplier fields first, then the grid, then the read-only header edits,
    // and ends on Save.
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

// This needs the four header edits built by CriarComponentes.
void TfrmPrincipal::AddWholeTextTooltips()
{
    // Enabled but read only (MakeHeaderEdit): the text can be selected and
    // copied, and shows whole as a tooltip when it does not fit.
    for (QLineEdit* edit :
         {edtEntidade, edtNumeroLicitacao, edtExercicioLicitacao, edtModalidadeLicitacao})
        new WholeTextTooltip(edit);
}

void TfrmPrincipal::AddGridMenuShortcut()
{
    // Shift+F10 opens the grid's pop-up menu at the current cell, as the Menu
    // key does.
    auto* gridMenuAction_ = new QAction(grdRespostasDBTableView);
    gridMenuAction_->setObjectName(QStringLiteral("acMenuGrade"));
    gridMenuAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    gridMenuAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grdRespostasDBTableView->addAction(gridMenuAction_);
    connect(gridMenuAction_, &QAction::triggered, this, [this] {
        QWidget* view = grdRespostasDBTableView;
        // The event is sent at once, not posted, so living on the stack is enough; its reason is
        // Keyboard with an empty local position.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QCoreApplication::sendEvent(view, &event);
    });
}

void TfrmPrincipal::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only the first show centres the window; a later show after a hide keeps wherever the window
    // was.
    if (centered_)
        return;
    centered_ = true;
    if (const QScreen* screen = this->screen()) {
        // frameGeometry includes the title bar and borders, so the whole window is centred in the
        // screen's available area.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TfrmPrincipal::ShowPassingMessage(const QString& text)
{
    // The single-shot timer is made on the first message and reused by every later one.
    if (!messageTimer_) {
        messageTimer_ = new QTimer(this);
        messageTimer_->setObjectName(QStringLiteral("tmrMensagem"));
        messageTimer_->setSingleShot(true);
        connect(messageTimer_, &QTimer::timeout, this, &TfrmPrincipal::ShowMakerLine);
    }
    StatusBar->SetPanelText(PainelMensagem, text);
    // start restarts a running timer. A new message within DuracaoMensagem therefore replaces the
    // text, and the maker line comes back DuracaoMensagem milliseconds after the last message.
    messageTimer_->start(DuracaoMensagem);
}

void TfrmPrincipal::ShowMakerLine()
{
    StatusBar->SetPanelText(PainelMensagem, kMakerLine);
}

// Files dropped on the window

QString TfrmPrincipal::DroppedFile(const QMimeData* data)
{
    // Only exactly one local URL that is not a folder gives a path. For example, dragging two
    // files, a web link or a folder gives an empty text, and the drag is refused.
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString caminho = urls.front().toLocalFile();
    return QFileInfo(caminho).isDir() ? QString() : caminho;
}

void TfrmPrincipal::dragEnterEvent(QDragEnterEvent* event)
{
    // The enter and move events must both accept, or the drop is refused.
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmPrincipal::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TfrmPrincipal::dropEvent(QDropEvent* event)
{
    const QString caminho = DroppedFile(event->mimeData());
    if (caminho.isEmpty())
        return;
    // caminho is captured by value. With `this` as the context, the call is dropped if the window
    // is destroyed before the event loop gets to it.
    event->acceptProposedAction();
    // Opened once the drop is over, so that the drag source is not kept
    // waiting behind a message box.
    QTimer::singleShot(0, this, [this, caminho] { AbrirArquivo(caminho); });
}
