#include "grid/GridHeader.h"

#include "grid/GridModel.h"
#include "grid/GridTableView.h"

#include <QPainter>
#include <QStyleOptionHeader>

GridHeader::GridHeader(GridTableView* view) : QHeaderView(Qt::Horizontal, view), view_(view)
{
    setObjectName(view->objectName() + QStringLiteral("Header"));
    setSectionsClickable(false);
    setSectionsMovable(false);
    setHighlightSections(false);
    setMinimumSectionSize(10);
}

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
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
