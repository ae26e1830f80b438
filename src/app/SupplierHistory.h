#pragma once

#include "app/ProposalUndo.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class MemTable;
class QAction;
class QUndoStack;
class QWidget;
class SupplierBinder;

// The history of the supplier's values behind Editar → Desfazer/Refazer: the
// user's changes become undo steps (a score, a bulk action, the document's
// kind, the document, the name); the window's own (an open, a step put back,
// a draft) do not. Its clean state is the saved point, which enables Salvar.
class SupplierHistory : public QObject, private ProposalUndo::Target
{
    Q_OBJECT
public:
    // `loading` is the window's flag of an open filling its fields.
    SupplierHistory(QObject* parent, SupplierBinder& supplier, MemTable& answers,
                    const bool& loading);
    ~SupplierHistory() override;

    QUndoStack* Stack() const { return stack_; }
    QAction* UndoAction() const { return undo_; }
    QAction* RedoAction() const { return redo_; }

    // Keystrokes in the supplier's edits: a run ends when an edit is left or
    // Enter pressed, and Ctrl+Z there reaches this history, not the edit's.
    void Watch(QWidget* edit);
    // Before the window goes: the edits lose focus while the base class
    // closes the window, when the window's members are already gone.
    void Detach();

    // The user's changes are recorded: not while the window loads or puts a
    // value back itself.
    bool Recording() const { return !loading_ && !applying_; }
    // Runs `put`, whose changes of the supplier's values are the window's.
    void Apply(const std::function<void()>& put);

    // A score row posted by the user, around its post.
    void BeforePost(int row);
    void AfterPost(int row);
    // Runs `posts`: the rows it posts, up to one the checks refuse, become one
    // step named `text`.
    void RecordBulk(const QString& text, const std::function<void()>& posts);
    // The document's kind was switched (`typed`: the edit held characters,
    // which moved into the other mask), the document or the name edited.
    void KindSwitched(bool typed);
    void DocumentEdited();
    void NameEdited();

    // The values shown are the base of the next step (an open, a draft).
    void Remember();
    // Another proposal: the earlier one's steps lead nowhere.
    void Restart();
    void Undo();
    void Redo();
    // Saved: this is the clean state. Changed without a step to undo: no
    // state is clean.
    void SetClean();
    void MarkModifiedWithoutHistory();

Q_SIGNALS:
    // After every change of the supplier's values: an edit, a bulk action,
    // an undo or a redo.
    void Changed();

private:
    void Push(QUndoCommand* step);
    void RecordScores(const QString& text, std::vector<ProposalUndo::ScoreChange> changes);
    void RecordDocument(const QString& text, int run);
    void PutScores(const std::vector<ProposalUndo::ScoreChange>& changes, bool after) override;
    void PutDocument(const ProposalUndo::Document& document) override;
    void PutName(const QString& name) override;
    // A score typed and not yet posted is no change: it is dropped.
    void DropUnpostedScore();

    SupplierBinder& supplier_;
    MemTable& answers_;
    const bool& loading_;
    QUndoStack* stack_;
    QAction* undo_;
    QAction* redo_;
    QObject* filter_ = nullptr;
    bool applying_ = false;
    // Keystrokes of the same run in one edit merge into one undo step.
    int typingRun_ = 0;
    // The document and name as the last step left them.
    ProposalUndo::Document document_;
    QString name_;
    // The score of the row being posted, as stored before the post.
    ProposalUndo::Score postedBefore_;
    // What a bulk action posts, gathered into its one step.
    ProposalUndo::BulkScores* bulk_ = nullptr;
};
