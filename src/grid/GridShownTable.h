#pragma once

#include <QList>
#include <QModelIndex>

class GridViewState;

// A grid view as the table that assistive technology reads: the visible
// columns only (neither the row indicator nor the hidden columns) and the
// rows on screen, group rows included. Children of the table are the column
// headers, then the cells row by row.
namespace GridShownTable {

// The model columns shown, in the order shown.
QList<int> Columns(GridViewState& view);
int RowCount(GridViewState& view);
// The model index of a row on screen, in a model column.
QModelIndex IndexOfRow(GridViewState& view, int row, int column);
// The row on screen of a model index, or -1 when it is inside a collapsed group.
int RowOfIndex(GridViewState& view, const QModelIndex& index);
// The child that shows a model index, or -1; a row's hidden cells (the
// indicator among them) read as its first cell.
int ChildIndex(GridViewState& view, const QModelIndex& index);

} // namespace GridShownTable
