#pragma once

class DataGrid;
class DataSource;
class QWidget;

// The answers grid of the main window: grdRespostas with its view
// grdRespostasDBTableView over the answers table, grouped by factor, with the
// factors' sums, the footer's totals and the style repository of its looks.
namespace AnswersGrid {

DataGrid* Create(DataSource* dsRespostas, QWidget* parent = nullptr);

} // namespace AnswersGrid
