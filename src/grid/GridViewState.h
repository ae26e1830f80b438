#pragma once

#include <QAbstractItemView>
#include <QFont>
#include <QList>
#include <QModelIndex>

#include <functional>

class GridColumn;
class GridModel;
class MemTable;
class QTreeView;
struct GridStyles;
struct GridSummaryItem;

// What the parts of a grid view (its header, delegate, footer and
// accessibility) read of the view: the tree view it is, its model and table,
// its columns, styles and fonts. The view implements it; the parts never
// include the view.
class GridViewState
{
public:
    // The view as a tree view: its header, rows, expansion, current index and scrolling.
    virtual QTreeView* TreeView() = 0;
    virtual GridModel* Model() const = 0;
    virtual MemTable* DataSet() const = 0;

    virtual const QList<GridColumn*>& Columns() const = 0;
    virtual const QList<GridSummaryItem>& FooterSummaryItems() const = 0;
    // The model column of the first visible column, and of the one that takes
    // focus (the first visible focusable column), or -1.
    virtual int FirstVisibleColumn() const = 0;
    virtual int FocusColumn() const = 0;
    virtual bool CellAutoHeight() const = 0;
    virtual bool GroupRowsFixed() const = 0;

    virtual const GridStyles& Styles() const = 0;
    virtual QFont ContentFont() const = 0;
    virtual QFont HeaderFont() const = 0;
    virtual QFont FooterFont() const = 0;
    virtual QFont GroupFont() const = 0;

protected:
    ~GridViewState() = default;
};

// What the editing part does to its view besides reading it: moves the
// cursor, opens and closes the editor, leaves the grid. Exceptions of
// an action run through Guard go to the view's error handler.
class GridViewControl : public GridViewState
{
public:
    virtual void Guard(const std::function<void()>& action) = 0;
    // Where the tree view's cursor goes with a key, the current index left alone.
    enum class Move
    {
        Home,
        End,
        PageUp,
        PageDown
    };
    virtual QModelIndex MoveTarget(Move move, Qt::KeyboardModifiers modifiers) = 0;
    virtual bool OpenEditor(const QModelIndex& index, QAbstractItemView::EditTrigger trigger,
                            QEvent* event) = 0;
    // The tree view's own closing of an editor widget.
    virtual void CloseEditorWidget(QWidget* editor) = 0;
    // Moves the focus out of the grid to the next or previous control.
    virtual void LeaveGrid(bool next) = 0;

protected:
    ~GridViewControl() = default;
};
