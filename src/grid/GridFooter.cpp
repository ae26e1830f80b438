/*
 * Paints the footer row of a grid view: under each shown column with a footer sum it draws a
 * sunken panel holding the sum right-aligned, and left of the first sum it draws the footer
 * captions, joined and elided. Cells line up with the tree view's columns by taking each header
 * section's viewport position and adding the gap between the view's viewport and this widget. Text
 * gives the same sums as one string, and each SummariesChanged from the model raises an accessible
 * NameChanged event for this widget.
 */
#include "grid/GridFooter.h"

#include "grid/GridColumn.h"
#include "grid/GridModel.h"
#include "grid/GridStyle.h"
#include "grid/GridViewState.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPainter>
#include <QTreeView>
#include <qdrawutil.h>

GridFooter::GridFooter(GridViewState* view, QWidget* parent) : QWidget(parent), view_(view)
{
    setObjectName(view->TreeView()->objectName() + QStringLiteral("Footer"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(view->Model(), &GridModel::SummariesChanged, this, [this] {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    });
}

QString GridFooter::Text() const
{
    const GridModel* model = view_->Model();
    QStringList parts;
    // Holds the model columns already listed, so only the first summary item of a column is used;
    // a second item on the same column adds nothing.
    QList<int> done;
    for (const GridSummaryItem& item : view_->FooterSummaryItems()) {
        if (!item.Column || done.contains(item.Column->ModelColumn()))
            continue;
        done << item.Column->ModelColumn();
        const QString caption =
            item.DisplayText.isEmpty() ? item.Column->Caption() : item.DisplayText;
        // A blank sum (nothing, or a zero the format hides) reads as 0.
        const QString sum = model->FooterSummaryText(item.Column->ModelColumn());
        parts << caption + QStringLiteral(": ") + (sum.isEmpty() ? QStringLiteral("0") : sum);
    }
    return parts.join(QStringLiteral(", "));
}

QSize GridFooter::sizeHint() const
{
    // Font height plus 12 pixels of padding, e.g. 16 becomes 28; the width of 100 is only a
    // preference, since the size policy fixes just the height.
    return QSize(100, QFontMetrics(view_->FooterFont()).height() + 12);
}

int GridFooter::Offset() const
{
    // The horizontal gap between the view's viewport and this footer, both mapped into the window;
    // e.g. a viewport at x 20 and a footer at x 8 give 12.
    return view_->TreeView()->viewport()->mapTo(window(), QPoint(0, 0)).x() -
           mapTo(window(), QPoint(0, 0)).x();
}

QRect GridFooter::CellRect(int modelColumn) const
{
    const QHeaderView* header = view_->TreeView()->header();
    // A hidden section yields an empty, invalid rectangle, which paintEvent skips.
    if (header->isSectionHidden(modelColumn))
        return QRect();
    return QRect(header->sectionViewportPosition(modelColumn) + Offset(), 0,
                 header->sectionSize(modelColumn), height());
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);

    const GridModel* model = view_->Model();
    const QHeaderView* header = view_->TreeView()->header();
    const GridStyle* style = view_->Styles().Footer;
    const QColor color = style ? style->TextColor(palette(), palette().color(QPalette::WindowText))
                               : palette().color(QPalette::WindowText);
    painter.setFont(view_->FooterFont());
    painter.setPen(color);

    int contentLeft = -1;
    int firstSum = -1;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        const QRect cell = CellRect(column);
        if (!cell.isValid() || column == GridModel::IndicatorColumn)
            continue;
        // The left edge of the first shown data column, whether or not it has a sum; the caption
        // area starts here.
        if (contentLeft < 0)
            contentLeft = cell.left();
        if (!model->HasFooterSummary(column))
            continue;
        if (firstSum < 0)
            firstSum = cell.left();
        const QRect box = cell.adjusted(1, 3, -2, -3);
        qDrawShadePanel(&painter, box, palette(), true, 1);
        painter.setPen(color);
        painter.drawText(box.adjusted(3, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                         model->FooterSummaryText(column));
    }

    QStringList captions;
    for (const GridSummaryItem& item : view_->FooterSummaryItems())
        if (!item.DisplayText.isEmpty())
            captions << item.DisplayText;
    // Captions are drawn only when some shown column lies left of the first sum; e.g. contentLeft
    // 30 and firstSum 230 give an area from x 34, 190 wide, ending 6 pixels before the first
    // panel. With no sum firstSum stays -1 and nothing is drawn.
    if (!captions.isEmpty() && contentLeft >= 0 && firstSum > contentLeft) {
        const QRect area(contentLeft + 4, 0, firstSum - contentLeft - 10, height());
        const QString text = painter.fontMetrics().elidedText(captions.join(QStringLiteral("  ")),
                                                              Qt::ElideRight, area.width());
        painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter, text);
    }
}
