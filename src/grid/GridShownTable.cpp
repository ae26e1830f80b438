/*
 * Maps between the grid's grouped tree and the flat table that assistive technology reads. Screen
 * rows are counted group by group: each group row comes first, then the group's GroupSize rows if
 * it is expanded. Columns follow the header's visual order, leaving out the indicator and hidden
 * sections. ChildIndex puts the header cells first, so the cells of screen row r start at child
 * columns*(r+1).
 */
#include "grid/GridShownTable.h"

#include "grid/GridModel.h"
#include "grid/GridViewState.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace GridShownTable {

QList<int> Columns(GridViewState& view)
{
    QList<int> columns;
    const QHeaderView* header = view.TreeView()->header();
    // The loop runs in visual order, so columns moved by the user keep their place on screen.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column != GridModel::IndicatorColumn && !header->isSectionHidden(column))
            columns << column;
    }
    return columns;
}

int RowCount(GridViewState& view)
{
    const GridModel* model = view.Model();
    const QTreeView* tree = view.TreeView();
    int rows = 0;
    for (int group = 0; group < model->GroupCount(); ++group)
        rows += 1 + (tree->isExpanded(model->GroupIndex(group)) ? model->GroupSize(group) : 0);
    return rows;
}

QModelIndex IndexOfRow(GridViewState& view, int row, int column)
{
    const GridModel* model = view.Model();
    const QTreeView* tree = view.TreeView();
    // Each group consumes its own row and, if expanded, its children from row. A negative row
    // never enters the loop.
    for (int group = 0; group < model->GroupCount() && row >= 0; ++group) {
        if (row == 0)
            return model->GroupIndex(group, column);
        --row;
        if (!tree->isExpanded(model->GroupIndex(group)))
            continue;
        // With the example above, row 2 becomes 1 after the group row is consumed, which is below
        // 3, so it maps to child row 1 of group 0.
        if (row < model->GroupSize(group))
            return model->index(row, column, model->GroupIndex(group));
        row -= model->GroupSize(group);
    }
    // A row at or past the end yields an invalid index.
    return QModelIndex();
}

int RowOfIndex(GridViewState& view, const QModelIndex& index)
{
    const GridModel* model = view.Model();
    const QTreeView* tree = view.TreeView();
    // An index that lies in no group has no screen row.
    const int target = model->GroupOf(index);
    if (target < 0)
        return -1;
    int row = 0;
    for (int group = 0; group < target; ++group)
        row += 1 + (tree->isExpanded(model->GroupIndex(group)) ? model->GroupSize(group) : 0);
    if (model->IsGroup(index))
        return row;
    // A child of a collapsed group is not on screen.
    return tree->isExpanded(model->GroupIndex(target)) ? row + 1 + index.row() : -1;
}

int ChildIndex(GridViewState& view, const QModelIndex& index)
{
    const QList<int> columns = Columns(view);
    const int row = RowOfIndex(view, index);
    if (row < 0 || columns.isEmpty())
        return -1;
    // indexOf gives -1 for hidden columns and for the indicator; max turns that into the row's
    // first shown cell. For example, with 4 shown columns, screen row 2 at position 1 is child
    // 4*3+1 = 13, after headers 0 to 3.
    const int column = std::max(0, static_cast<int>(columns.indexOf(index.column())));
    return static_cast<int>(columns.size()) * (row + 1) + column;
}

} // namespace GridShownTable
