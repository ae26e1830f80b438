#include "app/SupplierHistory.h"

#include "app/SupplierBinder.h"
#include "data/MemTable.h"
#include "model/AnswersTable.h"
#include "rtl/ScopeGuard.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QUndoStack>
#include <QWidget>

namespace {

// The history keeps this many steps, as office suites do.
constexpr int kUndoLimit = 100;

QAction* MakeAction(QObject* owner, const QString& name, const QString& caption)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    return action;
}

// An Undo or Redo item: its caption followed by the step's text, enabled
// while there is a step to take.
void FollowHistory(QAction* action, QUndoStack* history, void (QUndoStack::*available)(bool),
                   void (QUndoStack::*textChanged)(const QString&))
{
    const QString caption = action->text();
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
        // The window's shortcut wins over the edit's own handling of it.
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

SupplierHistory::SupplierHistory(QObject* parent, SupplierBinder& supplier, MemTable& answers,
                                 const bool& loading)
    : QObject(parent), supplier_(supplier), answers_(answers), loading_(loading),
      stack_(new QUndoStack(this)),
      undo_(MakeAction(parent, QStringLiteral("acEditarDesfazer"), QStringLiteral("&Desfazer"))),
      redo_(MakeAction(parent, QStringLiteral("acEditarRefazer"), QStringLiteral("&Refazer")))
{
    stack_->setUndoLimit(kUndoLimit);
    undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    FollowHistory(undo_, stack_, &QUndoStack::canUndoChanged, &QUndoStack::undoTextChanged);
    FollowHistory(redo_, stack_, &QUndoStack::canRedoChanged, &QUndoStack::redoTextChanged);
    filter_ = new EditHistoryFilter(this, {undo_, redo_}, [this] { ++typingRun_; });
}

SupplierHistory::~SupplierHistory() = default;

void SupplierHistory::Watch(QWidget* edit)
{
    edit->installEventFilter(filter_);
}

void SupplierHistory::Detach()
{
    delete filter_;
    filter_ = nullptr;
    // The stack is cleared as it goes, after the actions it tells of are gone.
    stack_->blockSignals(true);
}

void SupplierHistory::Apply(const std::function<void()>& put)
{
    const FlagGuard applying(applying_);
    put();
}

void SupplierHistory::Push(QUndoCommand* step)
{
    stack_->push(step);
    Q_EMIT Changed();
}

void SupplierHistory::BeforePost(int row)
{
    postedBefore_ = supplier_.StoredScore(row);
}

void SupplierHistory::AfterPost(int row)
{
    // Every post is a change, a score typed again unchanged included.
    const ProposalUndo::ScoreChange change{row, postedBefore_, supplier_.StoredScore(row)};
    if (bulk_) {
        bulk_->posted = true;
        if (change.after != change.before)
            bulk_->changed.push_back(change);
        return;
    }
    const TvxLicitacaoTecnicaProposta_Questao questao =
        AnswersTable::StoredRows(answers_).Load(row);
    RecordScores(ProposalUndo::ScoreText(questao.CodFator, questao.CodQuestao), {change});
}

void SupplierHistory::RecordBulk(const QString& text, const std::function<void()>& posts)
{
    ProposalUndo::BulkScores posted;
    bulk_ = &posted;
    ScopeExit gathered([this]() noexcept { bulk_ = nullptr; });
    // The rows posted before a refusal are a step too: they changed.
    const auto record = [&] {
        if (posted.posted)
            RecordScores(text, std::move(posted.changed));
    };
    try {
        posts();
    } catch (...) {
        bulk_ = nullptr;
        record();
        throw;
    }
    bulk_ = nullptr;
    record();
}

void SupplierHistory::RecordScores(const QString& text,
                                   std::vector<ProposalUndo::ScoreChange> changes)
{
    Push(new ProposalUndo::ScoresStep(*this, text, std::move(changes)));
}

void SupplierHistory::RecordDocument(const QString& text, int run)
{
    const ProposalUndo::Document before = document_;
    document_ = {supplier_.Kind(), supplier_.Document()};
    Push(new ProposalUndo::DocumentStep(*this, text, before, document_, run));
}

void SupplierHistory::KindSwitched(bool typed)
{
    // The characters typed moved into the new mask: a change of the
    // document; an empty edit stays unchanged.
    if (typed)
        RecordDocument(ProposalUndo::DocumentKindText(), -1);
    else
        document_ = {supplier_.Kind(), supplier_.Document()};
}

void SupplierHistory::DocumentEdited()
{
    RecordDocument(ProposalUndo::DocumentText(supplier_.Kind()), typingRun_);
}

void SupplierHistory::NameEdited()
{
    const QString before = name_;
    name_ = supplier_.Name();
    Push(new ProposalUndo::NameStep(*this, ProposalUndo::NameText(), before, name_, typingRun_));
}

void SupplierHistory::Remember()
{
    document_ = {supplier_.Kind(), supplier_.Document()};
    name_ = supplier_.Name();
}

void SupplierHistory::Restart()
{
    stack_->clear();
    ++typingRun_;
}

void SupplierHistory::PutScores(const std::vector<ProposalUndo::ScoreChange>& changes, bool after)
{
    if (!answers_.Active())
        return;
    const FlagGuard applying(applying_);
    // One score is shown on its row; many leave the current row where it
    // was, the grid rebuilt once.
    const bool many = changes.size() > 1;
    const Bookmark marcador = answers_.GetBookmark();
    if (many)
        answers_.DisableControls();
    ScopeExit fim([&]() noexcept {
        if (answers_.State() == DataSetState::Edit)
            answers_.Cancel();
        if (many) {
            if (answers_.BookmarkValid(marcador))
                answers_.GotoBookmark(marcador);
            answers_.EnableControls();
        }
    });
    for (const ProposalUndo::ScoreChange& change : changes)
        supplier_.WriteScore(change.row, after ? change.after : change.before);
    Q_EMIT Changed();
}

void SupplierHistory::PutDocument(const ProposalUndo::Document& document)
{
    Apply([&] { supplier_.ShowDocument(document.kind, document.text, false); });
    document_ = document;
    Q_EMIT Changed();
}

void SupplierHistory::PutName(const QString& name)
{
    Apply([&] { supplier_.ShowName(name, false); });
    name_ = name;
    Q_EMIT Changed();
}

void SupplierHistory::DropUnpostedScore()
{
    if (answers_.Active() && answers_.State() == DataSetState::Edit)
        answers_.Cancel();
}

void SupplierHistory::Undo()
{
    DropUnpostedScore();
    ++typingRun_;
    stack_->undo();
}

void SupplierHistory::Redo()
{
    DropUnpostedScore();
    ++typingRun_;
    stack_->redo();
}

void SupplierHistory::SetClean()
{
    stack_->setClean();
}

void SupplierHistory::MarkModifiedWithoutHistory()
{
    stack_->resetClean();
}
