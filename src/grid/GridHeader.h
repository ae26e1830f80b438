#pragma once

#include <QHeaderView>

class GridTableView;

// The column headers: captions in the header style, broken into lines when
// they do not fit, aligned as each column says; an empty cell above the row
// indicator.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(GridTableView* view);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    GridTableView* view_;
};
