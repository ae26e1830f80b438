#pragma once

#include <QWidget>

class GridViewState;

// The footer row under a grid view's rows: the footer sums in sunken cells
// under their columns, their captions beside them.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    GridFooter(GridViewState* view, QWidget* parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // What the footer shows, as one text: each sum after its caption, or
    // after its column's caption when it has none.
    QString Text() const;

    // Where a column's cell lies in the footer.
    QRect CellRect(int modelColumn) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Offset() const;

    GridViewState* view_;
};
