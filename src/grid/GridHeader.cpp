/*
 * Column headers that draw each section's background through the style with no text, then paint
 * the model's caption themselves in the header font and style color, word-wrapped and aligned by
 * the model's TextAlignmentRole; the indicator section stays blank. FitColumns sets section widths
 * from the grid's columns and an available width. Sections cannot be clicked, moved or
 * highlighted.
 */
#include "grid/GridHeader.h"

#include "grid/GridColumn.h"
#include "grid/GridModel.h"
#include "grid/GridStyle.h"
#include "grid/GridViewState.h"

#include <QPainter>
#include <QStyleOptionHeader>
#include <QTreeView>

GridHeader::GridHeader(GridViewState* view)
    : QHeaderView(Qt::Horizontal, view->TreeView()), view_(view)
{
    setObjectName(view->TreeView()->objectName() + QStringLiteral("Header"));
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setMinimumSectionSize(10);
}

void GridHeader::FitColumns(const QList<GridColumn*>& columns, int indicatorWidth, bool autoWidth,
                            int width)
{
    resizeSection(GridModel::IndicatorColumn, indicatorWidth);

    QList<const GridColumn*> flexible;
    int fixedWidth = 0;
    int flexibleDesign = 0;
    for (const GridColumn* column : columns) {
        if (!column->Visible())
            continue;
        // Without autoWidth every visible column is fixed at the larger of its designed and
        // minimum width.
        if (!autoWidth || column->FixedWidth()) {
            const int fixed = qMax(column->Width(), column->MinWidth());
            resizeSection(column->ModelColumn(), fixed);
            fixedWidth += fixed;
        } else {
            flexible << column;
            // qMax(1, …) keeps a zero designed width from getting no share and keeps the divisor
            // above zero.
            flexibleDesign += qMax(1, column->Width());
        }
    }
    // The columns without a fixed width share what is left, each in
    // proportion to its designed width and never below its minimum.
    const int space = width - indicatorWidth - fixedWidth;
    int left = space;
    for (int i = 0; i < flexible.size(); ++i) {
        const GridColumn* column = flexible[i];
        // The last flexible column takes whatever is left, so rounding loses nothing; e.g. space
        // 301 split by designs 100 and 200 gives 100 and 201. Minimums can push the total past
        // width.
        int share =
            i + 1 == flexible.size()
                ? left
                : static_cast<int>(qint64(space) * qMax(1, column->Width()) / flexibleDesign);
        share = qMax(share, column->MinWidth());
        left -= share;
        resizeSection(column->ModelColumn(), share);
    }
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    // Cleared so the style draws no caption; the caption is drawn below with word wrap.
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    if (logicalIndex != GridModel::IndicatorColumn && model()) {
        const QString caption = model()->headerData(logicalIndex, Qt::Horizontal).toString();
        const auto alignment = Qt::Alignment(
            model()->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        const GridStyle* headerStyle = view_->Styles().Header;
        const QColor color =
            headerStyle ? headerStyle->TextColor(palette(), palette().color(QPalette::ButtonText))
                        : palette().color(QPalette::ButtonText);
        painter->setFont(view_->HeaderFont());
        painter->setPen(color);
        painter->drawText(rect.adjusted(4, 2, -4, -2), int(alignment) | Qt::TextWordWrap, caption);
    }
    painter->restore();
}
