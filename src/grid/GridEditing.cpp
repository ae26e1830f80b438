/*
 * Carries out the row-level editing of a grid view over a MemTable: it hooks the delegate's editor
 * callbacks, tracks the one open editor and its cell, and turns keys, clicks and focus changes
 * into table moves, edits, posts and cancels. Editor keys come through EditorEvent to EditorKey,
 * which writes and closes before it moves; the view's other keys come through ViewKey. Moves end
 * in GoToRow or GoToGroup, which move or post the table first and then set the view's current cell
 * through SetCurrent, under the syncing flag. SyncFromTable shows the table's current row in the
 * view, and FollowCurrent moves the table to a cell the view made current. The closing flag is
 * raised around each closing of an editor, so the focus loss that closing causes is not taken as
 * the user leaving the editor.
 */
#include "grid/GridEditing.h"

#include "data/MemTable.h"
#include "grid/GridDelegate.h"
#include "grid/GridKeys.h"
#include "grid/GridModel.h"
#include "grid/GridViewState.h"
#include "rtl/ScopeGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeView>

GridEditing::GridEditing(GridViewControl& view, GridDelegate& delegate)
    : view_(view), delegate_(delegate)
{
    // The delegate keeps these callbacks with a raw this; the destructor clears them so a delegate
    // that outlives this object does not call into it.
    delegate_.OnEditorCreated = [this](QWidget* editor, const QModelIndex& index) {
        EditorCreated(editor, index);
    };
    delegate_.OnEditorEvent = [this](QWidget* editor, QEvent* event) {
        return EditorEvent(editor, event);
    };
}

GridEditing::~GridEditing()
{
    delegate_.OnEditorCreated = nullptr;
    delegate_.OnEditorEvent = nullptr;
}

bool GridEditing::IsEditableCell(const QModelIndex& index) const
{
    // A cell is editable only on a data row whose model flags allow editing, while the table is
    // active, not inserting, and has that very row current.
    const GridModel* model = view_.Model();
    const MemTable* table = view_.DataSet();
    return index.isValid() && !model->IsGroup(index) &&
           (model->flags(index) & Qt::ItemIsEditable) && table && table->Active() &&
           table->State() != DataSetState::Insert && table->CurrentRow() == model->TableRow(index);
}

bool GridEditing::Open(QKeyEvent* key)
{
    const QModelIndex index = view_.TreeView()->currentIndex();
    if (!IsEditableCell(index))
        return false;
    // An open editor is not opened a second time; it only takes the focus back.
    if (editor_) {
        editor_->setFocus();
        return true;
    }
    // With no key the editor opens as for F2; with a key it opens as typing, and the key goes
    // along to be typed in.
    return view_.OpenEditor(
        index, key ? QAbstractItemView::AnyKeyPressed : QAbstractItemView::EditKeyPressed, key);
}

void GridEditing::EditorCreated(QWidget* editor, const QModelIndex& index)
{
    // editor_ is a QPointer, so it turns null by itself if the widget is destroyed; index_ is
    // persistent and follows rows that move in the model.
    editor_ = editor;
    index_ = index;
    if (auto* lineEdit = qobject_cast<QLineEdit*>(editor))
        QObject::connect(lineEdit, &QLineEdit::textEdited, view_.TreeView(),
                         [this] { TextEdited(); });
}

void GridEditing::TextEdited()
{
    // Typing puts the row in editing; the value reaches the row when the
    // editor closes, or when the row is posted.
    view_.Guard([this] {
        MemTable* table = view_.DataSet();
        // Only a Browse row is put into Edit, so later keystrokes on a row already in Edit or
        // Insert do nothing here.
        if (table && table->Active() && table->State() == DataSetState::Browse)
            table->Edit();
    });
}

bool GridEditing::Acceptable() const
{
    const auto* lineEdit = qobject_cast<const QLineEdit*>(editor_.data());
    // Any editor other than a line edit counts as acceptable; a line edit counts only when its
    // text is acceptable to its validator, so a number still being typed is not written.
    return !lineEdit || lineEdit->hasAcceptableInput();
}

void GridEditing::Commit()
{
    // Writes at the editor's own cell, which may differ from the view's current cell by now.
    if (editor_ && index_.isValid())
        delegate_.setModelData(editor_, view_.Model(), index_);
}

void GridEditing::Close()
{
    if (!editor_)
        return;
    FlagGuard scope(closing_);
    EditorClosed(editor_);
}

void GridEditing::Flush()
{
    if (!editor_)
        return;
    // Commit must come first: closing forgets the editor and its index, after which Commit writes
    // nothing.
    Commit();
    Close();
}

void GridEditing::EditorClosed(QWidget* editor)
{
    // Only the tracked editor clears the state; an older editor is still closed by the view.
    if (editor == editor_) {
        editor_ = nullptr;
        index_ = QModelIndex();
    }
    FlagGuard scope(closing_);
    // Moving on after an edit is the view's own business, never the hint's.
    view_.CloseEditorWidget(editor);
}

void GridEditing::CommitData(QWidget* editor)
{
    // Data from an editor other than the tracked one is ignored.
    if (editor != editor_)
        return;
    view_.Guard([this] {
        if (Acceptable())
            Commit();
    });
}

void GridEditing::TableStateChanged()
{
    const MemTable* table = view_.DataSet();
    const bool editing =
        table && (table->State() == DataSetState::Edit || table->State() == DataSetState::Insert);
    // Once the table is in neither Edit nor Insert (or there is no table), the editor has no row
    // to write into and is closed without writing.
    if (!editing)
        Close();
}

void GridEditing::CancelRow()
{
    MemTable* table = view_.DataSet();
    // Only an Edit row is cancelled, just as IsEditableCell refuses cells while the table inserts.
    if (table && table->Active() && table->State() == DataSetState::Edit)
        table->Cancel();
}

bool GridEditing::EditorEvent(QWidget* editor, QEvent* event)
{
    // Events of editors other than the tracked one pass on untouched.
    if (editor != editor_)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!GridKeys::IsEditorKey(key))
            return false;
        // The key is ours even when the value cannot be written.
        view_.Guard([&] { EditorKey(key); });
        return true;
    }
    // A focus loss while closing_ is raised comes from the editor's own closing and is ignored.
    if (event->type() == QEvent::FocusOut && !closing_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window over the grid: the edit goes on where it was.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        // Focus that moved into a widget inside the editor still counts as the editor's, and the
        // edit goes on.
        for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
            if (widget == editor)
                return false;
        // Leaving the grid writes the value into the row, which stays in
        // editing; a number still incomplete stays in its editor.
        view_.Guard([this] {
            if (Acceptable()) {
                Commit();
                Close();
            }
        });
    }
    return false;
}

void GridEditing::EditorKey(const QKeyEvent* key)
{
    // Escape closes without writing the text, then cancels the row's editing.
    if (key->key() == Qt::Key_Escape) {
        Close();
        CancelRow();
        return;
    }
    // Every other editor key writes the value and closes first, so the move that follows starts
    // from a row holding the typed value.
    Commit();
    Close();
    // A nonzero LeaveKey leaves the grid; a positive value leaves forwards, a negative one
    // backwards.
    if (const int leave = GridKeys::LeaveKey(key)) {
        view_.LeaveGrid(leave > 0);
        return;
    }
    switch (key->key()) {
    case Qt::Key_Tab:
        // Tab past the last data row, or Backtab before the first, leaves the grid.
        if (!MoveToRow(+1, true))
            view_.LeaveGrid(true);
        break;
    case Qt::Key_Backtab:
        if (!MoveToRow(-1, true))
            view_.LeaveGrid(false);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveToRow(+1, false);
        break;
    case Qt::Key_Up:
        // Up and Down step from the visible current cell, so inside a collapsed group they start
        // from its group row and may land on a group row.
        GoTo(view_.TreeView()->indexAbove(VisibleCurrent()));
        break;
    case Qt::Key_Down:
        GoTo(view_.TreeView()->indexBelow(VisibleCurrent()));
        break;
    default:
        break;
    }
}

bool GridEditing::ViewKey(QKeyEvent* event)
{
    // The keypad flag is dropped so keypad keys count as plain; plain allows Shift but not
    // Control, Alt or Meta.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QModelIndex current = VisibleCurrent();
    const GridModel* model = view_.Model();
    const bool onGroup = model->IsGroup(current);
    const auto move = [&](GridViewControl::Move to) {
        return view_.MoveTarget(to, event->modifiers());
    };

    if (const int leave = GridKeys::LeaveKey(event)) {
        view_.LeaveGrid(leave > 0);
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Tab:
        // Tab or Backtab with a modifier, or at either end, returns false and leaves the key to
        // others.
        return plain && MoveToRow(+1, true);
    case Qt::Key_Backtab:
        return plain && MoveToRow(-1, true);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveToRow(+1, false);
        return true;
    case Qt::Key_Up:
        // With no current cell, both Up and Down go to the Home target.
        GoTo(current.isValid() ? view_.TreeView()->indexAbove(current)
                               : move(GridViewControl::Move::Home));
        return true;
    case Qt::Key_Down:
        GoTo(current.isValid() ? view_.TreeView()->indexBelow(current)
                               : move(GridViewControl::Move::Home));
        return true;
    case Qt::Key_PageUp:
        GoTo(move(GridViewControl::Move::PageUp));
        return true;
    case Qt::Key_PageDown:
        GoTo(move(GridViewControl::Move::PageDown));
        return true;
    case Qt::Key_Home:
        GoTo(move(GridViewControl::Move::Home));
        return true;
    case Qt::Key_End:
        GoTo(move(GridViewControl::Move::End));
        return true;
    case Qt::Key_Left:
        // Left collapses an expanded group and from a data row goes to its group row; on a
        // collapsed group it does nothing but is still taken.
        if (onGroup && view_.TreeView()->isExpanded(current))
            ToggleGroup(current);
        else if (current.isValid() && !onGroup)
            GoTo(current.parent());
        return true;
    case Qt::Key_Right:
        // Right expands a collapsed group, and on an expanded one goes to its first row.
        if (onGroup && !view_.TreeView()->isExpanded(current))
            ToggleGroup(current);
        else if (onGroup)
            GoTo(model->index(0, 0, current));
        return true;
    case Qt::Key_Plus:
        if (onGroup && !view_.TreeView()->isExpanded(current))
            ToggleGroup(current);
        return true;
    case Qt::Key_Minus:
        if (onGroup) {
            if (view_.TreeView()->isExpanded(current))
                ToggleGroup(current);
            return true;
        }
        // Minus on a data row is not taken here, so it can still start a number below; Plus is
        // always taken and never does.
        break;
    case Qt::Key_Escape: {
        const MemTable* table = view_.DataSet();
        if (table && table->Active() && table->State() == DataSetState::Edit) {
            CancelRow();
            return true;
        }
        return false;
    }
    case Qt::Key_F2:
        Open(nullptr);
        return true;
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Rows are neither inserted nor deleted here.
        return true;
    default:
        break;
    }
    if (plain && GridKeys::StartsNumber(event->text()))
        return Open(event) || true;
    return false;
}

// The current row

void GridEditing::SetCurrent(const QModelIndex& index)
{
    // syncing_ stays raised while the selection changes here, so Syncing() is true during them;
    // setting the same index again is skipped.
    FlagGuard scope(syncing_);
    QTreeView* tree = view_.TreeView();
    if (!index.isValid()) {
        tree->selectionModel()->clear();
    } else if (index != tree->currentIndex()) {
        tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
    }
    tree->viewport()->update();
}

void GridEditing::SyncFromTable()
{
    const GridModel* model = view_.Model();
    QTreeView* tree = view_.TreeView();
    const MemTable* table = view_.DataSet();
    const int row = table && table->Active() ? table->CurrentRow() : -1;
    const int group = model->GroupOfRow(row);
    // When the row has no group (group < 0), a current data-row cell is cleared while a current
    // group row is kept.
    if (group < 0) {
        const QModelIndex current = tree->currentIndex();
        if (current.isValid() && !model->IsGroup(current))
            SetCurrent(QModelIndex());
        tree->viewport()->update();
        return;
    }
    const QModelIndex groupIndex = model->GroupIndex(group);
    const int focus = view_.FocusColumn();
    // Inside a collapsed group the group row stands for the table's row; otherwise the row's focus
    // column is used, or the indicator column when there is none.
    SetCurrent(tree->isExpanded(groupIndex)
                   ? model->RowIndex(row, focus >= 0 ? focus : GridModel::IndicatorColumn)
                   : groupIndex);
}

void GridEditing::FollowCurrent(const QModelIndex& current)
{
    const GridModel* model = view_.Model();
    if (!current.isValid() || model->IsGroup(current))
        return;
    const int row = model->TableRow(current);
    MemTable* table = view_.DataSet();
    if (table && table->Active() && table->CurrentRow() != row) {
        // If the table refuses the move, the view is put back on the table's real row before the
        // exception goes on.
        try {
            table->MoveTo(row);
        } catch (...) {
            SyncFromTable();
            throw;
        }
    }
    const int focus = view_.FocusColumn();
    if (focus >= 0 && current.column() != focus)
        SetCurrent(current.siblingAtColumn(focus));
}

QModelIndex GridEditing::VisibleCurrent() const
{
    const QTreeView* tree = view_.TreeView();
    const QModelIndex current = tree->currentIndex();
    // A data row inside a collapsed group is reported as its group row, the row that is shown.
    if (current.isValid() && !view_.Model()->IsGroup(current) &&
        !tree->isExpanded(current.parent()))
        return current.parent();
    return current;
}

// Moves

void GridEditing::ToggleGroup(const QModelIndex& group)
{
    const QModelIndex index = group.siblingAtColumn(0);
    view_.TreeView()->setExpanded(index, !view_.TreeView()->isExpanded(index));
}

void GridEditing::GoTo(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (view_.Model()->IsGroup(index))
        GoToGroup(index);
    else
        GoToRow(view_.Model()->TableRow(index));
}

void GridEditing::GoToGroup(const QModelIndex& group)
{
    // Leaving a row in editing posts it, as any move off the row does.
    MemTable* table = view_.DataSet();
    if (table && table->Active())
        table->CheckBrowseMode();
    SetCurrent(group.siblingAtColumn(0));
}

void GridEditing::GoToRow(int row)
{
    MemTable* table = view_.DataSet();
    if (!table || !table->Active() || row < 0)
        return;
    // The table moves first; if MoveTo throws, the view's current cell stays where it was.
    if (table->CurrentRow() != row)
        table->MoveTo(row);
    const int focus = view_.FocusColumn();
    SetCurrent(view_.Model()->RowIndex(row, focus >= 0 ? focus : GridModel::IndicatorColumn));
}

bool GridEditing::MoveToRow(int step, bool leaveAtEnd)
{
    QModelIndex index = VisibleCurrent();
    if (!index.isValid())
        return !leaveAtEnd;
    // Group rows are stepped over: with rows r1, expanded group G, r2, a step +1 from r1 skips G
    // and lands on r2; indexBelow never enters a collapsed group.
    do
        index =
            step > 0 ? view_.TreeView()->indexBelow(index) : view_.TreeView()->indexAbove(index);
    while (index.isValid() && view_.Model()->IsGroup(index));
    // At an end the result is !leaveAtEnd: true for Enter, which stays put, false for Tab, which
    // then leaves the grid.
    if (!index.isValid())
        return !leaveAtEnd;
    GoToRow(view_.Model()->TableRow(index));
    return true;
}

// The mouse

QModelIndex GridEditing::IndexAtPoint(const QPoint& pos, bool* pinned) const
{
    *pinned = false;
    // The pinned group row is painted over the rows, so a point under it belongs to that group and
    // not to the row scrolled beneath.
    if (delegate_.PinnedGroupRect().contains(pos)) {
        *pinned = true;
        return view_.Model()->GroupIndex(delegate_.PinnedGroup());
    }
    const QModelIndex index = view_.TreeView()->indexAt(pos);
    // A point past the last column is tried again at x 0, so a press anywhere across a row's width
    // finds the row.
    return index.isValid() ? index : view_.TreeView()->indexAt(QPoint(0, pos.y()));
}

void GridEditing::MousePress(const QMouseEvent* event)
{
    const GridModel* model = view_.Model();
    const QPoint pos = event->position().toPoint();
    bool pinned = false;
    const QModelIndex index = IndexAtPoint(pos, &pinned);
    if (!index.isValid())
        return;
    if (model->IsGroup(index)) {
        const QRect rowRect = pinned ? delegate_.PinnedGroupRect()
                                     : view_.TreeView()->visualRect(index.siblingAtColumn(0));
        // Only a left press inside the expand button toggles the group; any other press on a group
        // row makes it current.
        if (event->button() == Qt::LeftButton &&
            delegate_.ExpandButtonRect(QRect(0, rowRect.top(), 1, rowRect.height())).contains(pos))
            ToggleGroup(index);
        else
            GoToGroup(index);
        return;
    }
    const int row = model->TableRow(index);
    const int focus = view_.FocusColumn();
    // Read before GoToRow moves the current cell: a left press on the focus cell of the row
    // already current opens the editor, so a first press selects and a second edits.
    const bool wasCurrent =
        focus >= 0 && view_.TreeView()->currentIndex() == model->RowIndex(row, focus);
    GoToRow(row);
    if (event->button() == Qt::LeftButton && wasCurrent && index.column() == focus)
        Open(nullptr);
}

void GridEditing::MouseDoubleClick(const QMouseEvent* event)
{
    bool pinned = false;
    const QModelIndex index = IndexAtPoint(event->position().toPoint(), &pinned);
    if (!index.isValid())
        return;
    if (view_.Model()->IsGroup(index)) {
        ToggleGroup(index);
        return;
    }
    GoToRow(view_.Model()->TableRow(index));
    // Only the focus column opens the editor; a FocusColumn of -1 matches no valid column.
    if (index.column() == view_.FocusColumn())
        Open(nullptr);
}
