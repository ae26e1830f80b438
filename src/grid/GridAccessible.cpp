#include "grid/GridAccessible.h"

#include "grid/GridFooter.h"
#include "grid/GridModel.h"
#include "grid/GridTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QWindow>

namespace {

// The model columns shown, in the order shown, the row indicator left out.
QList<int> ShownColumns(const GridTableView* view)
{
    QList<int> columns;
    const QHeaderView* header = view->header();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column != GridModel::IndicatorColumn && !header->isSectionHidden(column))
            columns << column;
    }
    return columns;
}

int ShownRowCount(const GridTableView* view)
{
    const GridModel* model = view->Model();
    int rows = 0;
    for (int group = 0; group < model->GroupCount(); ++group)
        rows += 1 + (view->isExpanded(model->GroupIndex(group)) ? model->GroupSize(group) : 0);
    return rows;
}

// The model index of a row on screen, in a model column.
QModelIndex IndexOfRow(const GridTableView* view, int row, int column)
{
    const GridModel* model = view->Model();
    for (int group = 0; group < model->GroupCount() && row >= 0; ++group) {
        if (row == 0)
            return model->GroupIndex(group, column);
        --row;
        if (!view->isExpanded(model->GroupIndex(group)))
            continue;
        if (row < model->GroupSize(group))
            return model->index(row, column, model->GroupIndex(group));
        row -= model->GroupSize(group);
    }
    return QModelIndex();
}

// The row on screen of a model index, or -1 when it is inside a collapsed group.
int RowOfIndex(const GridTableView* view, const QModelIndex& index)
{
    const GridModel* model = view->Model();
    const int target = model->GroupOf(index);
    if (target < 0)
        return -1;
    int row = 0;
    for (int group = 0; group < target; ++group)
        row += 1 + (view->isExpanded(model->GroupIndex(group)) ? model->GroupSize(group) : 0);
    if (model->IsGroup(index))
        return row;
    return view->isExpanded(model->GroupIndex(target)) ? row + 1 + index.row() : -1;
}

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("GridTableView"))
        if (auto* view = qobject_cast<GridTableView*>(object))
            return new GridAccessible(view);
    if (className == QLatin1String("GridFooter"))
        if (auto* footer = qobject_cast<GridFooter*>(object))
            return new GridFooterAccessible(footer);
    return nullptr;
}

} // namespace

// The table

GridAccessible::GridAccessible(GridTableView* view) : QAccessibleWidget(view, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    Clear();
}

void GridAccessible::Install()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

GridTableView* GridAccessible::View() const
{
    return static_cast<GridTableView*>(widget());
}

void GridAccessible::Clear()
{
    for (const QAccessible::Id id : std::as_const(headers_))
        QAccessible::deleteAccessibleInterface(id);
    for (const auto& [key, id] : cells_)
        QAccessible::deleteAccessibleInterface(id);
    headers_.clear();
    cells_.clear();
}

int GridAccessible::ChildIndex(const GridTableView* view, const QModelIndex& index)
{
    const QList<int> columns = ShownColumns(view);
    const int row = RowOfIndex(view, index);
    if (row < 0 || columns.isEmpty())
        return -1;
    // A row's hidden cells (the indicator among them) read as its first cell.
    const int column = std::max(0, static_cast<int>(columns.indexOf(index.column())));
    return static_cast<int>(columns.size()) * (row + 1) + column;
}

QAccessibleInterface* GridAccessible::HeaderCell(int column) const
{
    if (const auto it = headers_.constFind(column); it != headers_.constEnd())
        return QAccessible::accessibleInterface(*it);
    QAccessibleInterface* cell = new GridCellAccessible(View(), column);
    headers_.insert(column, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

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
    QAccessibleInterface* cell = new GridCellAccessible(View(), index);
    cells_.emplace(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

QAccessibleInterface* GridAccessible::child(int index) const
{
    const QList<int> columns = ShownColumns(View());
    const int count = static_cast<int>(columns.size());
    if (index < 0 || count == 0)
        return nullptr;
    if (index < count)
        return HeaderCell(columns[index]);
    return cellAt(index / count - 1, index % count);
}

int GridAccessible::childCount() const
{
    return columnCount() * (rowCount() + 1);
}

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
    const GridTableView* view = View();
    const QPoint point = view->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view->indexAt(point);
    const int child = ChildIndex(view, index);
    return child < 0 ? nullptr : this->child(child);
}

QAccessibleInterface* GridAccessible::focusChild() const
{
    const int child = ChildIndex(View(), View()->currentIndex());
    return child < 0 ? nullptr : this->child(child);
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const
{
    const QList<int> columns = ShownColumns(View());
    if (column < 0 || column >= columns.size())
        return nullptr;
    return Cell(IndexOfRow(View(), row, columns[column]));
}

int GridAccessible::columnCount() const
{
    return static_cast<int>(ShownColumns(View()).size());
}

int GridAccessible::rowCount() const
{
    return ShownRowCount(View());
}

int GridAccessible::selectedCellCount() const
{
    return static_cast<int>(selectedCells().size());
}

int GridAccessible::selectedRowCount() const
{
    return static_cast<int>(selectedRows().size());
}

QString GridAccessible::columnDescription(int column) const
{
    const QList<int> columns = ShownColumns(View());
    if (column < 0 || column >= columns.size())
        return QString();
    return View()->model()->headerData(columns[column], Qt::Horizontal).toString();
}

QList<int> GridAccessible::selectedRows() const
{
    QList<int> rows;
    const QItemSelectionModel* selection = View()->selectionModel();
    if (!selection)
        return rows;
    for (const QModelIndex& index : selection->selectedRows()) {
        const int row = RowOfIndex(View(), index);
        if (row >= 0)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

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

bool GridAccessible::isRowSelected(int row) const
{
    return selectedRows().contains(row);
}

bool GridAccessible::selectRow(int row)
{
    const QModelIndex index = IndexOfRow(View(), row, View()->FocusColumn());
    if (!index.isValid())
        return false;
    View()->setCurrentIndex(index);
    return true;
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // Cells follow their model index; only a reset of the model ends them all.
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset)
        Clear();
}

// A cell

GridCellAccessible::GridCellAccessible(GridTableView* view, const QModelIndex& index)
    : view_(view), index_(index)
{
}

GridCellAccessible::GridCellAccessible(GridTableView* view, int headerColumn)
    : view_(view), headerColumn_(headerColumn)
{
}

bool GridCellAccessible::isValid() const
{
    if (!view_ || !view_->model())
        return false;
    return headerColumn_ >= 0 ? headerColumn_ < view_->model()->columnCount()
                              : index_.isValid() && RowOfIndex(view_, index_) >= 0;
}

QWindow* GridCellAccessible::window() const
{
    QAccessibleInterface* table = parent();
    return table ? table->window() : nullptr;
}

QAccessibleInterface* GridCellAccessible::parent() const
{
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

QString GridCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return QString();
    const QAbstractItemModel* model = view_->model();
    if (headerColumn_ >= 0)
        return t == QAccessible::Name ? model->headerData(headerColumn_, Qt::Horizontal).toString()
                                      : QString();
    switch (t) {
    case QAccessible::Name: {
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
        const QHeaderView* header = view_->header();
        const QRect local(header->sectionViewportPosition(headerColumn_), 0,
                          header->sectionSize(headerColumn_), header->height());
        return QRect(header->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    const QRect local = view_->visualRect(index_);
    return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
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
    if (headerColumn_ >= 0)
        return state;
    const QRect visible = view_->viewport()->rect();
    if (!visible.intersects(view_->visualRect(index_)))
        state.invisible = state.offscreen = true;
    state.focusable = true;
    state.selectable = true;
    state.selected = isSelected();
    const Qt::ItemFlags flags = view_->model()->flags(index_);
    state.editable = (flags & Qt::ItemIsEditable) != 0;
    if (view_->hasFocus() && GridAccessible::ChildIndex(view_, view_->currentIndex()) ==
                                 GridAccessible::ChildIndex(view_, index_))
        state.focused = true;
    const GridModel* model = view_->Model();
    // The group row's first cell stands for the row.
    if (model->IsGroup(index_) && index_.column() == view_->FirstVisibleColumn()) {
        state.expandable = true;
        const bool expanded = view_->isExpanded(QModelIndex(index_).siblingAtColumn(0));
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
    if (QAccessibleInterface* header = table->child(column))
        return {header};
    return {};
}

int GridCellAccessible::columnIndex() const
{
    if (!view_)
        return -1;
    const QList<int> columns = ShownColumns(view_);
    return static_cast<int>(columns.indexOf(headerColumn_ >= 0 ? headerColumn_ : index_.column()));
}

int GridCellAccessible::rowIndex() const
{
    if (!view_ || headerColumn_ >= 0)
        return -1;
    return RowOfIndex(view_, index_);
}

bool GridCellAccessible::isSelected() const
{
    return view_ && headerColumn_ < 0 && view_->selectionModel() &&
           view_->selectionModel()->isRowSelected(index_.row(), index_.parent());
}

// The footer

GridFooterAccessible::GridFooterAccessible(GridFooter* footer)
    : QAccessibleWidget(footer, QAccessible::StaticText)
{
}

QString GridFooterAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<GridFooter*>(widget())->Text();
    return QAccessibleWidget::text(t);
}
