// The main window's actions and widgets, built in code; its placing on the
// screen and its passing status messages.

#include "app/AnchorPanel.h"
#include "app/AnswersGrid.h"
#include "app/EventGuard.h"
#include "app/MaskEdit.h"
#include "app/PanelStatusBar.h"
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
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <functional>
#include <limits>
#include <utility>

namespace {

constexpr int kClientWidth = 984;
constexpr int kClientHeight = 541;

// The history keeps this many steps, as office suites do.
constexpr int kUndoLimit = 100;

const QString kMakerLine = QStringLiteral("Vertaluz Sistemas - www.vertaluz.com.br");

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

// Keeps a read-only edit's tooltip at its whole text while the text does not
// fit, and empty while it does.
class WholeTextTooltip : public QObject
{
public:
    explicit WholeTextTooltip(QLineEdit* edit) : QObject(edit), edit_(edit)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, &WholeTextTooltip::Update);
        Update();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edit_ &&
            (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
             event->type() == QEvent::Show))
            Update();
        return false;
    }

private:
    void Update()
    {
        // The room for text: the edit less its frame and the text margins.
        const int room =
            edit_->width() - 8 - edit_->textMargins().left() - edit_->textMargins().right();
        const bool fits = edit_->fontMetrics().horizontalAdvance(edit_->text()) <= room;
        edit_->setToolTip(fits ? QString() : edit_->text());
    }

    QLineEdit* edit_;
};

// An Undo or Redo item: its caption followed by the step's text, enabled
// while there is a step to take.
void FollowHistory(QAction* action, const QString& caption, QUndoStack* history,
                   void (QUndoStack::*available)(bool),
                   void (QUndoStack::*textChanged)(const QString&))
{
    action->setEnabled(false);
    QObject::connect(history, available, action, &QAction::setEnabled);
    QObject::connect(history, textChanged, action, [action, caption](const QString& text) {
        action->setText(text.isEmpty() ? caption : caption + QLatin1Char(' ') + text);
    });
}

// On the supplier's edits: ends a typing run when the edit is left or Enter
// is pressed, and lets Ctrl+Z and the redo keys reach the window's history
// rather than the edit's own undo.
class EditHistoryFilter : public QObject
{
public:
    EditHistoryFilter(QObject* parent, QList<const QAction*> actions, std::function<void()> endRun)
        : QObject(parent), actions_(std::move(actions)), endRun_(std::move(endRun))
    {
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            endRun_();
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                endRun_();
            return false;
        }
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : actions_) {
            if (action->shortcuts().contains(pressed)) {
                event->ignore();
                return true;
            }
        }
        return false;
    }

private:
    QList<const QAction*> actions_;
    std::function<void()> endRun_;
};

} // namespace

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

    // Undo and redo of the supplier's values; a save marks the clean state.
    history_ = new QUndoStack(this);
    history_->setUndoLimit(kUndoLimit);
    connect(history_, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (clean)
            DesabilitarSalvar();
        else
            HabilitarSalvar();
    });
    undoAction_ = MakeAction(this, QStringLiteral("acEditarDesfazer"), QStringLiteral("&Desfazer"));
    undoAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction_ = MakeAction(this, QStringLiteral("acEditarRefazer"), QStringLiteral("&Refazer"));
    redoAction_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    FollowHistory(undoAction_, undoAction_->text(), history_, &QUndoStack::canUndoChanged,
                  &QUndoStack::undoTextChanged);
    FollowHistory(redoAction_, redoAction_->text(), history_, &QUndoStack::canRedoChanged,
                  &QUndoStack::redoTextChanged);
    ConnectGuarded(undoAction_, &QAction::triggered, this, &TfrmPrincipal::Undo);
    ConnectGuarded(redoAction_, &QAction::triggered, this, &TfrmPrincipal::Redo);
    editMenu_ = menuBar()->addMenu(QStringLiteral("&Editar"));
    editMenu_->setObjectName(QStringLiteral("mniEditar"));
    editMenu_->addAction(undoAction_);
    editMenu_->addAction(redoAction_);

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
    ConnectGuarded(edtDocumento, &QLineEdit::textEdited, this,
                   &TfrmPrincipal::edtDocumentoPropertiesEditValueChanged);
    ConnectGuarded(edtNomeFornecedor, &QLineEdit::textEdited, this,
                   &TfrmPrincipal::edtNomeFornecedorPropertiesEditValueChanged);
    historyFilter_ =
        new EditHistoryFilter(this, {undoAction_, redoAction_}, [this] { ++typingRun_; });
    edtDocumento->installEventFilter(historyFilter_);
    edtNomeFornecedor->installEventFilter(historyFilter_);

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
    gridMenuAction_ = new QAction(grdRespostasDBTableView);
    gridMenuAction_->setObjectName(QStringLiteral("acMenuGrade"));
    gridMenuAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    gridMenuAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grdRespostasDBTableView->addAction(gridMenuAction_);
    connect(gridMenuAction_, &QAction::triggered, this, [this] {
        QWidget* view = grdRespostasDBTableView;
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QCoreApplication::sendEvent(view, &event);
    });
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

void TfrmPrincipal::ShowPassingMessage(const QString& text)
{
    if (!messageTimer_) {
        messageTimer_ = new QTimer(this);
        messageTimer_->setObjectName(QStringLiteral("tmrMensagem"));
        messageTimer_->setSingleShot(true);
        connect(messageTimer_, &QTimer::timeout, this, &TfrmPrincipal::ShowMakerLine);
    }
    StatusBar->SetPanelText(0, text);
    messageTimer_->start(DuracaoMensagem);
}

void TfrmPrincipal::ShowMakerLine()
{
    StatusBar->SetPanelText(0, kMakerLine);
}
