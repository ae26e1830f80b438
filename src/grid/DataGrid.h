#pragma once

#include <QFrame>

class GridFooter;
class GridTableView;
class QScrollBar;

// A grid: one table view, its footer row, and the horizontal scroll bar
// under both.
class DataGrid : public QFrame
{
    Q_OBJECT
public:
    DataGrid(const QString& name, const QString& viewName, QWidget* parent = nullptr);

    GridTableView* View() const { return view_; }
    GridFooter* Footer() const { return footer_; }

private:
    void SyncScrollBar();

    GridTableView* view_;
    GridFooter* footer_;
    QScrollBar* scrollBar_;
};
