#pragma once

#include <QHeaderView>

class GridColumn;
class GridViewState;

// The column headers: captions in the header style, broken into lines when
// they do not fit, aligned as each column says; an empty cell above the row
// indicator.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit GridHeader(GridViewState* view);

    // Sizes the sections to the columns within `width`: the indicator and the
    // fixed columns keep their widths, the others share what is left (all
    // columns are fixed without `autoWidth`).
    void FitColumns(const QList<GridColumn*>& columns, int indicatorWidth, bool autoWidth,
                    int width);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    GridViewState* view_;
};
