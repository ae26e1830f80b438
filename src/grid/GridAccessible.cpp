/*
 * Shows a grid's tree view to assistive tools as a table, and its footer as static text, through a
 * factory installed once. Children are numbered with the header cells first, one for each shown
 * column, and then each row's cells in turn: child = columns × (row + 1) + column. Cell and header
 * interfaces are made on demand, registered with QAccessible and cached by their ids until a model
 * reset or the table's end. AnnounceChanges ties the model's and the tree's signals to the events
 * that tools expect.
 */
#include "grid/GridAccessible.h"

#include "grid/GridCellAccessible.h"
#include "grid/GridFooter.h"
#include "grid/GridModel.h"
#include "grid/GridShownTable.h"
#include "grid/GridViewState.h"

#include <QItemSelectionModel>
#include <QTreeView>

namespace {

// An object that is both a widget and a GridViewState gets the table interface. The footer is
// matched by class name and then confirmed by qobject_cast. Returning nullptr lets Qt try its
// other factories.
QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (object && object->isWidgetType())
        if (auto* view = dynamic_cast<GridViewState*>(object))
            return new GridAccessible(view);
    if (className == QLatin1String("GridFooter"))
        if (auto* footer = qobject_cast<GridFooter*>(object))
            return new GridFooterAccessible(footer);
    return nullptr;
}

} // namespace

// The table

GridAccessible::GridAccessible(GridViewState* view)
    : QAccessibleWidget(view->TreeView(), QAccessible::Table), view_(view)
{
}

// Cached interfaces are registered with QAccessible, so they are deleted explicitly through their
// ids.
GridAccessible::~GridAccessible()
{
    Clear();
}

// A function-local static is initialized once, so any number of calls installs the factory only
// once.
void GridAccessible::Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The tree is the context object of each connection, so all of them end when the tree is
// destroyed.
void GridAccessible::AnnounceChanges(GridViewState* view)
{
    QTreeView* tree = view->TreeView();
    const GridModel* model = view->Model();
    QObject::connect(model, &QAbstractItemModel::dataChanged, tree,
                     [view, model](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         // What the user changes: an editable cell, and the text of
                         // its group row, which holds the group's sums.
                         if (topLeft != bottomRight)
                             return;
                         if (model->IsGroup(topLeft)
                                 ? topLeft.column() == view->FirstVisibleColumn()
                                 : (model->flags(topLeft) & Qt::ItemIsEditable) != 0)
                             Announce(view, QAccessible::NameChanged, topLeft);
                     });
    QObject::connect(tree, &QTreeView::expanded, tree,
                     [view](const QModelIndex& group) { AnnounceExpansion(view, group, true); });
    QObject::connect(tree, &QTreeView::collapsed, tree,
                     [view](const QModelIndex& group) { AnnounceExpansion(view, group, false); });
}

// Nothing is sent when no assistive tool is listening, or when the index has no child number (a
// negative ChildIndex).
void GridAccessible::Announce(GridViewState* view, QAccessible::Event type,
                              const QModelIndex& index)
{
    if (!QAccessible::isActive())
        return;
    const int child = GridShownTable::ChildIndex(*view, index);
    if (child < 0)
        return;
    QAccessibleEvent event(view->TreeView(), type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

// Tells tools that a group's rows appeared or went, and that the group row's state changed.
void GridAccessible::AnnounceExpansion(GridViewState* view, const QModelIndex& group, bool expanded)
{
    const GridModel* model = view->Model();
    if (!QAccessible::isActive() || !model->IsGroup(group))
        return;
    QTreeView* tree = view->TreeView();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(tree);
    const int first = GridShownTable::ChildIndex(*view, group);
    const int columns =
        table && table->tableInterface() ? table->tableInterface()->columnCount() : 0;
    // A table with no columns would divide by zero below, so it sends nothing.
    if (first < 0 || columns == 0)
        return;
    // The header row takes the first `columns` children, hence the -1. With 4 columns and the
    // group's cell at child 12, the group is row 2, and rows 3 through 2 + GroupSize are inserted
    // or removed.
    const int row = first / columns - 1;
    QAccessibleTableModelChangeEvent rows(tree,
                                          expanded ? QAccessibleTableModelChangeEvent::RowsInserted
                                                   : QAccessibleTableModelChangeEvent::RowsRemoved);
    rows.setFirstRow(row + 1);
    rows.setLastRow(row + model->GroupSize(group.row()));
    QAccessible::updateAccessibility(&rows);

    // Both flags are set to mark both states as changed; the event carries which states changed,
    // not their new values.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent state(tree, changed);
    state.setChild(first);
    QAccessible::updateAccessibility(&state);
    // The AT-SPI bridge passes no change of expansion on: the group row is
    // announced again, with its new state.
    QAccessibleEvent again(tree, QAccessible::NameChanged);
    again.setChild(first);
    QAccessible::updateAccessibility(&again);
}

// Deletes every registered header and cell interface, then empties both caches.
void GridAccessible::Clear()
{
    for (const QAccessible::Id id : std::as_const(headers_))
        QAccessible::deleteAccessibleInterface(id);
    for (const auto& [key, id] : cells_)
        QAccessible::deleteAccessibleInterface(id);
    headers_.clear();
    cells_.clear();
}

// Each model column gets one header interface, which is reused on later calls. The caches are
// changed inside const methods.
QAccessibleInterface* GridAccessible::HeaderCell(int column) const
{
    if (const auto it = headers_.constFind(column); it != headers_.constEnd())
        return QAccessible::accessibleInterface(*it);
    QAccessibleInterface* cell = new GridCellAccessible(view_, column);
    headers_.insert(column, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// The key (internal id, row, column) stands for a model index. A cached interface that is no
// longer valid is deleted and replaced by a new one for the same key.
QAccessibleInterface* GridAccessible::Cell(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    const auto key = std::make_tuple(index.internalId(), index.row(), index.column());
    if (const auto it = cells_.find(key); it != cells_.end()) {
        QAccessibleInterface* cell = QAccessible::accessibleInterface(it->second);
        if (cell && cell->isValid())
            return cell;
        QAccessible::deleteAccessibleInterface(it->second);
        cells_.erase(it);
    }
    QAccessibleInterface* cell = new GridCellAccessible(view_, index);
    cells_.emplace(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// Inverse of indexOfChild. With 3 shown columns, child 1 is the header of the second shown column,
// and child 7 is row 7/3 − 1 = 1, column 7 % 3 = 1.
QAccessibleInterface* GridAccessible::child(int index) const
{
    const QList<int> columns = GridShownTable::Columns(*view_);
    const int count = static_cast<int>(columns.size());
    if (index < 0 || count == 0)
        return nullptr;
    if (index < count)
        return HeaderCell(columns[index]);
    return cellAt(index / count - 1, index % count);
}

int GridAccessible::childCount() const
{
    // One row of headers on top of the table's rows.
    return columnCount() * (rowCount() + 1);
}

// A header is numbered by its column index alone. A cell with a negative row, or any child without
// a table-cell interface or a parent, gets -1.
int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const QAccessibleTableCellInterface* cell =
        child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    if (!cell || child->parent() == nullptr)
        return -1;
    if (child->role() == QAccessible::ColumnHeader)
        return cell->columnIndex();
    const int row = cell->rowIndex();
    return row < 0 ? -1 : columnCount() * (row + 1) + cell->columnIndex();
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    const QTreeView* tree = view_->TreeView();
    // Tools give screen coordinates, so the point is mapped into the viewport before the index is
    // looked up.
    const QPoint point = tree->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = tree->indexAt(point);
    const int child = GridShownTable::ChildIndex(*view_, index);
    return child < 0 ? nullptr : this->child(child);
}

QAccessibleInterface* GridAccessible::focusChild() const
{
    const int child = GridShownTable::ChildIndex(*view_, view_->TreeView()->currentIndex());
    return child < 0 ? nullptr : this->child(child);
}

// The table interface is answered by this object; every other type goes to QAccessibleWidget.
void* GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// column is a position among the shown columns, mapped here to its model column. The row is left
// to IndexOfRow, and Cell gives nullptr for an invalid index.
QAccessibleInterface* GridAccessible::cellAt(int row, int column) const
{
    const QList<int> columns = GridShownTable::Columns(*view_);
    if (column < 0 || column >= columns.size())
        return nullptr;
    return Cell(GridShownTable::IndexOfRow(*view_, row, columns[column]));
}

int GridAccessible::columnCount() const
{
    return static_cast<int>(GridShownTable::Columns(*view_).size());
}

int GridAccessible::rowCount() const
{
    return GridShownTable::RowCount(*view_);
}

// Builds the full list of cells just to count them.
int GridAccessible::selectedCellCount() const
{
    return static_cast<int>(selectedCells().size());
}

int GridAccessible::selectedRowCount() const
{
    return static_cast<int>(selectedRows().size());
}

// The header text comes from the model column behind the shown position; an out-of-range position
// gives an empty string.
QString GridAccessible::columnDescription(int column) const
{
    const QList<int> columns = GridShownTable::Columns(*view_);
    if (column < 0 || column >= columns.size())
        return QString();
    return view_->TreeView()->model()->headerData(columns[column], Qt::Horizontal).toString();
}

// QItemSelectionModel::selectedRows lists only the rows whose every column is selected. Rows that
// are not shown map to a negative number and are dropped, and the rest are sorted ascending.
QList<int> GridAccessible::selectedRows() const
{
    QList<int> rows;
    const QItemSelectionModel* selection = view_->TreeView()->selectionModel();
    if (!selection)
        return rows;
    for (const QModelIndex& index : selection->selectedRows()) {
        const int row = GridShownTable::RowOfIndex(*view_, index);
        if (row >= 0)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A selected row counts as selected in every shown column.
QList<QAccessibleInterface*> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    const int columns = columnCount();
    for (const int row : selectedRows())
        for (int column = 0; column < columns; ++column)
            if (QAccessibleInterface* cell = cellAt(row, column))
                cells << cell;
    return cells;
}

// Rebuilds and searches the whole list on each call.
bool GridAccessible::isRowSelected(int row) const
{
    return selectedRows().contains(row);
}

// Makes the row current at the view's focus column; a row that maps to no index gives false.
bool GridAccessible::selectRow(int row)
{
    const QModelIndex index = GridShownTable::IndexOfRow(*view_, row, view_->FocusColumn());
    if (!index.isValid())
        return false;
    view_->TreeView()->setCurrentIndex(index);
    return true;
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // Cells follow their model index; only a reset of the model ends them all.
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset)
        Clear();
}

// The footer

GridFooterAccessible::GridFooterAccessible(GridFooter* footer)
    : QAccessibleWidget(footer, QAccessible::StaticText)
{
}

QString GridFooterAccessible::text(QAccessible::Text t) const
{
    // A name set on the widget wins; otherwise the footer's own text serves as its name.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<GridFooter*>(widget())->Text();
    return QAccessibleWidget::text(t);
}
