/*
 * Gives assistive technology one grid cell or one column header through Qt's accessibility
 * interfaces. The constructor taken picks the mode: a cell keeps a persistent model index, while a
 * header keeps a model column and leaves that index invalid, so `headerColumn_ >= 0` marks a
 * header throughout. Most queries first pass through isValid, which fails once the tree widget is
 * destroyed (the QPointer turns null), the model is gone, or the cell's row is no longer among the
 * shown rows. Table coordinates come from GridShownTable rather than from the model's rows and
 * columns, and the parent is the tree widget's own interface.
 */
#include "grid/GridCellAccessible.h"

#include "grid/GridModel.h"
#include "grid/GridShownTable.h"
#include "grid/GridViewState.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QWindow>

GridCellAccessible::GridCellAccessible(GridViewState* view, const QModelIndex& index)
    : view_(view), tree_(view->TreeView()), index_(index)
{
}

GridCellAccessible::GridCellAccessible(GridViewState* view, int headerColumn)
    : view_(view), tree_(view->TreeView()), headerColumn_(headerColumn)
{
}

bool GridCellAccessible::isValid() const
{
    if (!tree_ || !tree_->model())
        return false;
    // A header is valid while its column still exists in the model. A cell is valid only while its
    // persistent index is valid and GridShownTable places it on a shown row.
    return headerColumn_ >= 0 ? headerColumn_ < tree_->model()->columnCount()
                              : index_.isValid() && GridShownTable::RowOfIndex(*view_, index_) >= 0;
}

QWindow* GridCellAccessible::window() const
{
    // The window is taken from the parent table, so it is null once the tree widget is gone.
    QAccessibleInterface* table = parent();
    return table ? table->window() : nullptr;
}

QAccessibleInterface* GridCellAccessible::parent() const
{
    return tree_ ? QAccessible::queryAccessibleInterface(tree_.data()) : nullptr;
}

QString GridCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return QString();
    const QAbstractItemModel* model = tree_->model();
    // A header answers only Name, with the model's horizontal header text.
    if (headerColumn_ >= 0)
        return t == QAccessible::Name ? model->headerData(headerColumn_, Qt::Horizontal).toString()
                                      : QString();
    switch (t) {
    case QAccessible::Name: {
        // The model's AccessibleTextRole is preferred when it supplies one; otherwise the display
        // text is read.
        const QVariant spoken = index_.data(Qt::AccessibleTextRole);
        return spoken.isValid() ? spoken.toString() : index_.data(Qt::DisplayRole).toString();
    }
    case QAccessible::Description:
        return index_.data(Qt::AccessibleDescriptionRole).toString();
    default:
        return QString();
    }
}

QRect GridCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    if (headerColumn_ >= 0) {
        const QHeaderView* header = tree_->header();
        // The section's position within the header viewport already includes horizontal scrolling.
        // It is mapped to global coordinates, as QAccessibleInterface::rect expects.
        const QRect local(header->sectionViewportPosition(headerColumn_), 0,
                          header->sectionSize(headerColumn_), header->height());
        return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    // visualRect is in viewport coordinates, so it is mapped to global coordinates the same way.
    const QRect local = tree_->visualRect(index_);
    return QRect(tree_->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::Role GridCellAccessible::role() const
{
    return headerColumn_ >= 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State GridCellAccessible::state() const
{
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // A header reports an empty state.
    if (headerColumn_ >= 0)
        return state;
    // A cell scrolled out of the viewport is still reported, but it is flagged both invisible and
    // offscreen.
    const QRect visible = tree_->viewport()->rect();
    if (!visible.intersects(tree_->visualRect(index_)))
        state.invisible = state.offscreen = true;
    state.focusable = true;
    state.selectable = true;
    state.selected = isSelected();
    const Qt::ItemFlags flags = tree_->model()->flags(index_);
    state.editable = (flags & Qt::ItemIsEditable) != 0;
    // Focus is matched by comparing the two cells' child positions in the shown table, not by
    // comparing the model indexes themselves.
    if (tree_->hasFocus() && GridShownTable::ChildIndex(*view_, tree_->currentIndex()) ==
                                 GridShownTable::ChildIndex(*view_, index_))
        state.focused = true;
    const GridModel* model = view_->Model();
    // The group row's first cell stands for the row.
    if (model->IsGroup(index_) && index_.column() == view_->FirstVisibleColumn()) {
        state.expandable = true;
        const bool expanded = tree_->isExpanded(QModelIndex(index_).siblingAtColumn(0));
        state.expanded = expanded;
        state.collapsed = !expanded;
    }
    return state;
}

void* GridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface*>(this)
               : nullptr;
}

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const
{
    QAccessibleInterface* table = parent();
    const int column = columnIndex();
    if (!table || column < 0)
        return {};
    // The table's first children are the column headers, so child number `column` is this cell's
    // header.
    if (QAccessibleInterface* header = table->child(column))
        return {header};
    return {};
}

int GridCellAccessible::columnIndex() const
{
    if (!tree_)
        return -1;
    const QList<int> columns = GridShownTable::Columns(*view_);
    // indexOf returns -1 when the cell's column is not among the shown columns.
    return static_cast<int>(columns.indexOf(headerColumn_ >= 0 ? headerColumn_ : index_.column()));
}

int GridCellAccessible::rowIndex() const
{
    // A header sits in no row.
    if (!tree_ || headerColumn_ >= 0)
        return -1;
    return GridShownTable::RowOfIndex(*view_, index_);
}

bool GridCellAccessible::isSelected() const
{
    // Selection works by whole rows, so every cell of a selected row reads as selected. A header
    // never does.
    return tree_ && headerColumn_ < 0 && tree_->selectionModel() &&
           tree_->selectionModel()->isRowSelected(index_.row(), index_.parent());
}
