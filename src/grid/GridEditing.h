#pragma once

#include <QPersistentModelIndex>
#include <QPointer>

class GridDelegate;
class GridViewControl;
class QEvent;
class QKeyEvent;
class QModelIndex;
class QMouseEvent;
class QPoint;
class QWidget;

// The row-level editing of a grid view: the cell editor of the current row,
// the keys and the clicks. Typing puts the table's current row in editing;
// the editor's value reaches the row when the editor closes or the row is
// posted; moving to another row posts it, Escape cancels it. The moves
// between rows and groups are made here too, since every move may post the
// row, and so is the keeping of the view's current cell in step with the
// table's current row.
class GridEditing
{
public:
    // Takes the editors that the delegate creates, and their events.
    GridEditing(GridViewControl& view, GridDelegate& delegate);
    ~GridEditing();
    GridEditing(const GridEditing&) = delete;
    GridEditing& operator=(const GridEditing&) = delete;

    bool IsOpen() const { return !editor_.isNull(); }
    QWidget* Editor() const { return editor_; }
    bool Closing() const { return closing_; }

    // A cell of the table's current row that may be edited now.
    bool IsEditableCell(const QModelIndex& index) const;
    // Opens the editor on the current cell (typing `key` into it), or gives
    // the open editor the focus; false when the cell cannot be edited.
    bool Open(QKeyEvent* key);
    // Writes the editor's value into the row.
    void Commit();
    void Close();
    // Commit and close: the row is about to be posted.
    void Flush();

    // The view's own keys; false for a key the view leaves to others.
    bool ViewKey(QKeyEvent* event);
    void MousePress(const QMouseEvent* event);
    void MouseDoubleClick(const QMouseEvent* event);

    // The current cell, set without moving the table; the table's current
    // row shown as the current cell; the table moved to the view's current
    // cell; and the current cell, inside a collapsed group its group row.
    void SetCurrent(const QModelIndex& index);
    void SyncFromTable();
    void FollowCurrent(const QModelIndex& current);
    QModelIndex VisibleCurrent() const;
    // True while the current cell is being set here.
    bool Syncing() const { return syncing_; }

    // Called by the view.
    void EditorClosed(QWidget* editor);
    void CommitData(QWidget* editor);
    void TableStateChanged();

private:
    void EditorCreated(QWidget* editor, const QModelIndex& index);
    bool EditorEvent(QWidget* editor, QEvent* event);
    void TextEdited();
    bool Acceptable() const;
    void EditorKey(const QKeyEvent* key);
    void CancelRow();

    // Moves to a row or a group row; moving off a row in editing posts it.
    void GoTo(const QModelIndex& index);
    void GoToRow(int row);
    void GoToGroup(const QModelIndex& group);
    void ToggleGroup(const QModelIndex& group);
    // Moves to the next (step +1) or previous data row, across group rows;
    // false at either end, where leaveAtEnd leaves the current row alone.
    bool MoveToRow(int step, bool leaveAtEnd);
    QModelIndex IndexAtPoint(const QPoint& pos, bool* pinned) const;

    GridViewControl& view_;
    GridDelegate& delegate_;
    QPointer<QWidget> editor_;
    QPersistentModelIndex index_;
    bool closing_ = false;
    bool syncing_ = false;
};
