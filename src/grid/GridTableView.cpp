#include "grid/GridTableView.h"

#include "data/MemTable.h"
#include "grid/GridColumn.h"
#include "grid/GridDelegate.h"
#include "grid/GridHeader.h"
#include "grid/GridText.h"
#include "rtl/Exceptions.h"
#include "rtl/ScopeGuard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSet>
#include <QtDebug>

namespace {

constexpr int kIndent = 18;  // the group level's offset of the data rows
constexpr int kPaddingX = 4; // text inside a cell
constexpr int kPaddingY = 3;
constexpr int kButton = 9; // the group rows' expand button

const QColor kGridLine(0xD8, 0xD8, 0xD8);

bool StartsNumber(const QString& text)
{
    if (text.size() != 1)
        return false;
    const QChar c = text.front();
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

QColor Blend(const QColor& a, const QColor& b, qreal amountOfB)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * amountOfB,
                            a.greenF() + (b.greenF() - a.greenF()) * amountOfB,
                            a.blueF() + (b.blueF() - a.blueF()) * amountOfB);
}

} // namespace

GridTableView::GridTableView(const QString& name, QWidget* parent)
    : QTreeView(parent), model_(nullptr), header_(nullptr), delegate_(nullptr), link_(this)
{
    setObjectName(name);
    model_ = new GridModel(this);
    header_ = new GridHeader(this);
    setHeader(header_);
    setModel(model_);
    delegate_ = new GridDelegate(this);
    setItemDelegate(delegate_);

    header_->setStretchLastSection(false);
    header_->setSectionResizeMode(QHeaderView::Fixed);
    header_->setFixedHeight(headerHeight_);
    setUniformRowHeights(false);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setTabKeyNavigation(true);
    setAllColumnsShowFocus(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    connect(header_, &QHeaderView::sectionResized, this, [this] {
        InvalidateHeights();
        Q_EMIT LayoutChanged();
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& group) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && current.parent() == group.siblingAtColumn(0))
            SetViewCurrent(group.siblingAtColumn(0));
    });
    connect(model_, &GridModel::SummariesChanged, this, &GridTableView::LayoutChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridTableView::LayoutChanged);
    ApplyColumns();
}

GridTableView::~GridTableView()
{
    // The model reads the columns, which go before the base view does: it
    // goes first. The link leaves the source quietly when it is destroyed.
    setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

// Data

void GridTableView::SetDataSource(DataSource* source)
{
    link_.SetDataSource(source);
}

void GridTableView::TableChanged()
{
    CloseEditor();
    QSet<QString> expanded;
    for (int group = 0; group < model_->GroupCount(); ++group)
        if (isExpanded(model_->GroupIndex(group)))
            expanded.insert(model_->GroupKey(group));
    model_->Rebuild();
    // Expanding is only noted until the one layout that follows.
    scheduleDelayedItemsLayout();
    for (int group = 0; group < model_->GroupCount(); ++group)
        if (expanded.contains(model_->GroupKey(group)))
            setExpanded(model_->GroupIndex(group), true);
    rowHeights_.clear();
    SyncCurrentFromTable();
    viewport()->update();
    Q_EMIT LayoutChanged();
}

void GridTableView::TableRecordChanged(int row)
{
    if (row >= 0 && row < static_cast<int>(rowHeights_.size()))
        rowHeights_[static_cast<size_t>(row)] = 0;
    if (!model_->RecordChanged(row))
        TableChanged();
}

void GridTableView::TableStateChanged()
{
    const MemTable* table = DataSet();
    const bool editing =
        table && (table->State() == DataSetState::Edit || table->State() == DataSetState::Insert);
    if (!editing)
        CloseEditor();
    viewport()->update();
}

void GridTableView::FlushEditor()
{
    if (!editor_)
        return;
    CommitEditor();
    CloseEditor();
}

// Columns and settings

GridColumn* GridTableView::CreateColumn(const QString& fieldName)
{
    auto* column = new GridColumn(fieldName, this);
    columns_.append(column);
    ColumnsChanged();
    return column;
}

GridColumn* GridTableView::ColumnByFieldName(const QString& fieldName) const
{
    for (GridColumn* column : columns_)
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    return nullptr;
}

GridColumn* GridTableView::GroupedColumn() const
{
    for (GridColumn* column : columns_)
        if (column->GroupIndex() == 0)
            return column;
    return nullptr;
}

int GridTableView::FirstVisibleColumn() const
{
    for (const GridColumn* column : columns_)
        if (column->Visible())
            return GridModel::ModelColumnOf(column);
    return -1;
}

int GridTableView::FocusColumn() const
{
    for (const GridColumn* column : columns_)
        if (column->Visible() && column->Focusing())
            return GridModel::ModelColumnOf(column);
    return -1;
}

void GridTableView::ColumnsChanged()
{
    TableChanged();
    ApplyColumns();
}

void GridTableView::ApplyColumns()
{
    setColumnHidden(GridModel::IndicatorColumn, false);
    for (const GridColumn* column : columns_)
        setColumnHidden(GridModel::ModelColumnOf(column), !column->Visible());
    FitColumns();
    header_->viewport()->update();
}

void GridTableView::FitColumns()
{
    if (fitting_)
        return;
    FlagGuard scope(fitting_);
    header_->resizeSection(GridModel::IndicatorColumn, indicatorWidth_);

    QList<const GridColumn*> flexible;
    int fixedWidth = 0;
    int flexibleDesign = 0;
    for (const GridColumn* column : columns_) {
        if (!column->Visible())
            continue;
        if (!columnAutoWidth_ || column->FixedWidth()) {
            const int width = qMax(column->Width(), column->MinWidth());
            header_->resizeSection(GridModel::ModelColumnOf(column), width);
            fixedWidth += width;
        } else {
            flexible << column;
            flexibleDesign += qMax(1, column->Width());
        }
    }
    // The columns without a fixed width share what is left, each in
    // proportion to its designed width and never below its minimum.
    const int space = viewport()->width() - indicatorWidth_ - fixedWidth;
    int left = space;
    for (int i = 0; i < flexible.size(); ++i) {
        const GridColumn* column = flexible[i];
        int width =
            i + 1 == flexible.size()
                ? left
                : static_cast<int>(qint64(space) * qMax(1, column->Width()) / flexibleDesign);
        width = qMax(width, column->MinWidth());
        left -= width;
        header_->resizeSection(GridModel::ModelColumnOf(column), width);
    }
}

void GridTableView::AddGroupSummary(GridColumn* column, const QString& format)
{
    groupSummaries_.append(GridSummaryItem{column, format, QString()});
    TableChanged();
}

void GridTableView::AddFooterSummary(GridColumn* column, const QString& format,
                                     const QString& displayText)
{
    footerSummaries_.append(GridSummaryItem{column, format, displayText});
    TableChanged();
}

void GridTableView::SetSummarySeparator(const QString& separator)
{
    summarySeparator_ = separator;
    viewport()->update();
    Q_EMIT LayoutChanged();
}

void GridTableView::SetHeaderHeight(int height)
{
    headerHeight_ = height;
    header_->setFixedHeight(height);
    updateGeometries();
}

void GridTableView::SetIndicatorWidth(int width)
{
    indicatorWidth_ = width;
    FitColumns();
}

void GridTableView::SetFooterVisible(bool visible)
{
    footerVisible_ = visible;
    Q_EMIT LayoutChanged();
}

void GridTableView::SetGroupRowsFixed(bool fixed)
{
    groupRowsFixed_ = fixed;
    viewport()->update();
}

void GridTableView::SetCellAutoHeight(bool autoHeight)
{
    cellAutoHeight_ = autoHeight;
    InvalidateHeights();
}

void GridTableView::SetColumnAutoWidth(bool autoWidth)
{
    columnAutoWidth_ = autoWidth;
    FitColumns();
}

void GridTableView::StylesChanged()
{
    header_->viewport()->update();
    InvalidateHeights();
    Q_EMIT LayoutChanged();
}

QFont GridTableView::ContentFont() const
{
    return styles_.Content ? styles_.Content->Font(font()) : font();
}

QFont GridTableView::HeaderFont() const
{
    return styles_.Header ? styles_.Header->Font(font()) : font();
}

QFont GridTableView::FooterFont() const
{
    return styles_.Footer ? styles_.Footer->Font(font()) : font();
}

QFont GridTableView::GroupFont() const
{
    if (styles_.Group && styles_.Group->HasFont())
        return styles_.Group->Font(font());
    QFont bold = ContentFont();
    bold.setBold(true);
    return bold;
}

// Groups

void GridTableView::FullExpand()
{
    expandAll();
    SyncCurrentFromTable();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void GridTableView::FullCollapse()
{
    collapseAll();
    SyncCurrentFromTable();
}

void GridTableView::ToggleGroup(const QModelIndex& group)
{
    const QModelIndex index = group.siblingAtColumn(0);
    setExpanded(index, !isExpanded(index));
}

// Row heights

void GridTableView::InvalidateHeights()
{
    rowHeights_.clear();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

int GridTableView::GroupRowHeight() const
{
    return QFontMetrics(GroupFont()).height() + 2 * kPaddingY + 4;
}

int GridTableView::MeasureRow(int row, const QFont& font) const
{
    int height = QFontMetrics(font).height() + 2 * kPaddingY + 1;
    if (!cellAutoHeight_)
        return height;
    const int firstVisible = FirstVisibleColumn();
    for (const GridColumn* column : columns_) {
        const int modelColumn = GridModel::ModelColumnOf(column);
        if (!column->Visible() || model_->IsIntegerColumn(modelColumn))
            continue;
        int width = header_->sectionSize(modelColumn) - 2 * kPaddingX - 1;
        if (modelColumn == firstVisible)
            width -= kIndent;
        height =
            qMax(height, GridText::WrappedHeight(model_->CellText(row, modelColumn), font, width) +
                             2 * kPaddingY + 1);
    }
    return height;
}

int GridTableView::DataRowHeight(int row) const
{
    const MemTable* table = DataSet();
    const int rows = table && table->Active() ? table->RecordCount() : 0;
    if (row < 0 || row >= rows)
        return 0;
    // The selected row is measured in its own font, which may be bolder.
    const QModelIndex current = currentIndex();
    if (styles_.Selection && styles_.Selection->HasFont() && current.isValid() &&
        model_->TableRow(current) == row)
        return MeasureRow(row, styles_.Selection->Font(font()));
    if (static_cast<int>(rowHeights_.size()) != rows)
        rowHeights_.assign(static_cast<size_t>(rows), 0);
    int& height = rowHeights_[static_cast<size_t>(row)];
    if (height == 0)
        height = MeasureRow(row, ContentFont());
    return height;
}

void GridTableView::RowLayoutChanged(const QModelIndex& index)
{
    if (index.isValid() && !model_->IsGroup(index))
        QTreeView::dataChanged(index.siblingAtColumn(0),
                               index.siblingAtColumn(model_->columnCount() - 1));
}

int GridTableView::RowHeight(const QModelIndex& index) const
{
    if (!index.isValid())
        return 0;
    return model_->IsGroup(index) ? GroupRowHeight() : DataRowHeight(model_->TableRow(index));
}

void GridTableView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitColumns();
    Q_EMIT LayoutChanged();
}

// Painting

QRect GridTableView::CellRect(int logical, int top, int height) const
{
    return QRect(header_->sectionViewportPosition(logical), top, header_->sectionSize(logical),
                 height);
}

QRect GridTableView::ExpandButtonRect(const QRect& row) const
{
    const int first = FirstVisibleColumn();
    const int left = first >= 0 ? header_->sectionViewportPosition(first) : row.left();
    return QRect(left + (kIndent - kButton) / 2, row.top() + (row.height() - kButton) / 2, kButton,
                 kButton);
}

void GridTableView::PaintIndicator(QPainter* painter, const QRect& cell, bool current,
                                   bool editing) const
{
    const QPalette& pal = palette();
    painter->fillRect(cell, pal.color(QPalette::Button));
    painter->setPen(pal.color(QPalette::Light));
    painter->drawLine(cell.topLeft(), cell.topRight());
    painter->setPen(pal.color(QPalette::Mid));
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    if (!current && !editing)
        return;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(QRectF(cell).center());
    painter->setPen(Qt::NoPen);
    painter->setBrush(pal.color(QPalette::ButtonText));
    if (editing) {
        // A pencil, point down to the left.
        painter->rotate(-45);
        painter->drawRect(QRectF(-3.0, -2.0, 9.0, 4.0));
        QPainterPath point;
        point.moveTo(-4.0, -2.0);
        point.lineTo(-7.5, 0.0);
        point.lineTo(-4.0, 2.0);
        point.closeSubpath();
        painter->drawPath(point);
    } else {
        QPainterPath arrow;
        arrow.moveTo(-2.5, -4.5);
        arrow.lineTo(2.5, 0.0);
        arrow.lineTo(-2.5, 4.5);
        arrow.closeSubpath();
        painter->drawPath(arrow);
    }
    painter->restore();
}

void GridTableView::PaintGroupRow(QPainter* painter, const QRect& row,
                                  const QModelIndex& index) const
{
    const QPalette& pal = palette();
    const int group = index.row();
    const QModelIndex current = currentIndex();
    const bool focused = current.isValid() && model_->IsGroup(current) && current.row() == group;
    const GridStyle* style = styles_.Group;
    const QColor text =
        style ? style->TextColor(pal, pal.color(QPalette::Text)) : pal.color(QPalette::Text);
    QColor back =
        style ? style->Color(pal, pal.color(QPalette::Window)) : pal.color(QPalette::Window);
    if (focused)
        back = Blend(back, pal.color(QPalette::Highlight), hasFocus() ? 0.30 : 0.15);

    const int first = FirstVisibleColumn();
    const int left = first >= 0 ? header_->sectionViewportPosition(first) : row.left();
    const QRect band(left, row.top(), row.right() - left + 1, row.height());
    painter->fillRect(band, back);
    painter->setPen(kGridLine.darker(115));
    painter->drawLine(band.bottomLeft(), band.bottomRight());
    PaintIndicator(painter, CellRect(GridModel::IndicatorColumn, row.top(), row.height()), focused,
                   false);

    // The expand button.
    const QRect button = ExpandButtonRect(row);
    painter->setPen(pal.color(QPalette::Dark));
    painter->setBrush(pal.color(QPalette::Base));
    painter->drawRect(button.adjusted(0, 0, -1, -1));
    painter->setPen(pal.color(QPalette::ButtonText));
    const QPoint center = button.center();
    painter->drawLine(center.x() - 2, center.y(), center.x() + 2, center.y());
    if (!isExpanded(index.siblingAtColumn(0)))
        painter->drawLine(center.x(), center.y() - 2, center.x(), center.y() + 2);

    // The sums, each under its column; the text stops where they start.
    int textRight = band.right() - kPaddingX;
    const GridStyle* summaryStyle = styles_.GroupSummary ? styles_.GroupSummary : style;
    painter->setFont(summaryStyle ? summaryStyle->Font(GroupFont()) : GroupFont());
    painter->setPen(summaryStyle ? summaryStyle->TextColor(pal, text) : text);
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (header_->isSectionHidden(logical) || !model_->HasGroupSummary(logical))
            continue;
        const QRect cell = CellRect(logical, row.top(), row.height());
        textRight = qMin(textRight, cell.left() - kPaddingX);
        painter->drawText(cell.adjusted(kPaddingX, 0, -kPaddingX - 1, 0),
                          Qt::AlignRight | Qt::AlignVCenter,
                          model_->GroupSummaryText(group, logical));
    }

    const QFont font = GroupFont();
    painter->setFont(font);
    painter->setPen(text);
    const int textLeft = left + kIndent + 2;
    const QRect textRect(textLeft, row.top(), qMax(0, textRight - textLeft), row.height());
    painter->drawText(
        textRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(font).elidedText(model_->GroupText(group), Qt::ElideRight, textRect.width()));
}

void GridTableView::PaintDataRow(QPainter* painter, const QRect& row,
                                 const QModelIndex& index) const
{
    const QPalette& pal = palette();
    const int tableRow = model_->TableRow(index);
    const MemTable* table = DataSet();
    const QModelIndex current = currentIndex();
    const bool selected =
        current.isValid() && !model_->IsGroup(current) && model_->TableRow(current) == tableRow;
    const bool editing =
        table && table->State() == DataSetState::Edit && table->CurrentRow() == tableRow;

    const GridStyle* plain =
        (tableRow % 2 == 1 && styles_.ContentOdd) ? styles_.ContentOdd : styles_.Content;
    const GridStyle* style = selected && styles_.Selection ? styles_.Selection : plain;
    QFont font = style ? style->Font(ContentFont()) : ContentFont();
    const QColor defaultText = pal.color(QPalette::Text);
    QColor text = plain ? plain->TextColor(pal, defaultText) : defaultText;
    QColor back = plain ? plain->Color(pal, pal.color(QPalette::Base)) : pal.color(QPalette::Base);
    if (selected) {
        if (style)
            text = style->TextColor(pal, text);
        const QColor highlight =
            Blend(back, pal.color(QPalette::Highlight), hasFocus() ? 0.22 : 0.12);
        back = style ? style->Color(pal, highlight) : highlight;
    }
    const QColor groupBack = styles_.Group ? styles_.Group->Color(pal, pal.color(QPalette::Window))
                                           : pal.color(QPalette::Window);

    const int firstVisible = FirstVisibleColumn();
    const int focusColumn = FocusColumn();
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (header_->isSectionHidden(logical))
            continue;
        const QRect cell = CellRect(logical, row.top(), row.height());
        if (logical == GridModel::IndicatorColumn) {
            PaintIndicator(painter, cell, selected, editing);
            continue;
        }
        QRect content = cell;
        if (logical == firstVisible) {
            painter->fillRect(QRect(cell.left(), cell.top(), kIndent, cell.height()), groupBack);
            content.setLeft(cell.left() + kIndent);
        }
        painter->fillRect(content, back);
        painter->setPen(kGridLine);
        painter->drawLine(content.topRight(), content.bottomRight());
        painter->drawLine(content.bottomLeft(), content.bottomRight());

        const QRect textRect =
            content.adjusted(kPaddingX, kPaddingY, -kPaddingX - 1, -kPaddingY - 1);
        const QString value = model_->CellText(tableRow, logical);
        painter->setPen(text);
        painter->setFont(font);
        if (model_->IsIntegerColumn(logical)) {
            painter->drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, value);
        } else if (cellAutoHeight_) {
            GridText::DrawWrapped(painter, textRect, value, font, Qt::AlignLeft);
        } else {
            painter->drawText(
                textRect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(value, Qt::ElideRight, textRect.width()));
        }
        if (selected && logical == focusColumn && hasFocus()) {
            painter->setPen(QPen(pal.color(QPalette::Highlight), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(content.adjusted(0, 0, -2, -2));
        }
    }
}

void GridTableView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    painter->save();
    if (model_->IsGroup(index))
        PaintGroupRow(painter, row, index);
    else
        PaintDataRow(painter, row, index);
    painter->restore();
}

int GridTableView::PinnedGroup() const
{
    if (!groupRowsFixed_ || model_->GroupCount() == 0)
        return -1;
    const QModelIndex top = indexAt(QPoint(0, 0));
    if (!top.isValid() || model_->IsGroup(top))
        return -1;
    return model_->GroupOf(top);
}

QRect GridTableView::PinnedGroupRect() const
{
    if (PinnedGroup() < 0)
        return QRect();
    const int height = GroupRowHeight();
    int top = 0;
    // The next group's row pushes it up as it comes near.
    QModelIndex item = indexAt(QPoint(0, 0));
    for (int guard = 0; guard < 64; ++guard) {
        item = indexBelow(item);
        if (!item.isValid())
            break;
        const QRect rect = visualRect(item.siblingAtColumn(0));
        if (rect.top() >= height)
            break;
        if (model_->IsGroup(item)) {
            top = rect.top() - height;
            break;
        }
    }
    return QRect(0, top, viewport()->width(), height);
}

void GridTableView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    const int group = PinnedGroup();
    if (group < 0)
        return;
    QPainter painter(viewport());
    const QRect rect = PinnedGroupRect();
    PaintGroupRow(&painter, rect, model_->GroupIndex(group));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
}

void GridTableView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // The fixed group row must not move with the rows.
    if (dy != 0 && groupRowsFixed_)
        viewport()->update();
}

void GridTableView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    QTreeView::scrollTo(index, hint);
    if (!groupRowsFixed_ || !index.isValid() || model_->IsGroup(index))
        return;
    // A row is not visible under the fixed group row: scroll up until it clears it.
    QScrollBar* bar = verticalScrollBar();
    for (int guard = 0; guard < 64 && bar->value() > bar->minimum(); ++guard) {
        const QRect pinned = PinnedGroupRect();
        if (pinned.isEmpty() || visualRect(index.siblingAtColumn(0)).top() > pinned.bottom())
            break;
        bar->setValue(bar->value() - 1);
    }
}

// The current row

void GridTableView::Guard(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EAbort&) {
        // The silent abort: whoever raised it has said what was wrong.
    } catch (const std::exception& error) {
        ReportError(error);
    } catch (...) {
        ReportError(Exception());
    }
}

void GridTableView::ReportError(const std::exception& error)
{
    if (OnError)
        OnError(error);
    else
        qWarning("%s: %s", qPrintable(objectName()), error.what());
}

void GridTableView::SetViewCurrent(const QModelIndex& index)
{
    FlagGuard scope(syncing_);
    if (!index.isValid()) {
        selectionModel()->clear();
    } else if (index != currentIndex()) {
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    }
    viewport()->update();
}

void GridTableView::SyncCurrentFromTable()
{
    const MemTable* table = DataSet();
    const int row = table && table->Active() ? table->CurrentRow() : -1;
    const int group = model_->GroupOfRow(row);
    if (group < 0) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && !model_->IsGroup(current))
            SetViewCurrent(QModelIndex());
        viewport()->update();
        return;
    }
    const QModelIndex groupIndex = model_->GroupIndex(group);
    const int focus = FocusColumn();
    SetViewCurrent(isExpanded(groupIndex)
                       ? model_->RowIndex(row, focus >= 0 ? focus : GridModel::IndicatorColumn)
                       : groupIndex);
}

void GridTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The arguments may change under us when the current index is set again below.
    const QModelIndex now = current;
    const QModelIndex before = previous;
    QTreeView::currentChanged(current, previous);
    if (model_->TableRow(now) != model_->TableRow(before)) {
        RowLayoutChanged(before);
        RowLayoutChanged(now);
    }
    viewport()->update();
    if (!syncing_)
        Guard([this, now] { FollowViewCurrent(now); });
}

void GridTableView::FollowViewCurrent(const QModelIndex& current)
{
    if (!current.isValid() || model_->IsGroup(current))
        return;
    const int row = model_->TableRow(current);
    MemTable* table = DataSet();
    if (table && table->Active() && table->CurrentRow() != row) {
        try {
            table->MoveTo(row);
        } catch (...) {
            SyncCurrentFromTable();
            throw;
        }
    }
    const int focus = FocusColumn();
    if (focus >= 0 && current.column() != focus)
        SetViewCurrent(current.siblingAtColumn(focus));
}

QModelIndex GridTableView::VisibleCurrent() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && !model_->IsGroup(current) && !isExpanded(current.parent()))
        return current.parent();
    return current;
}

void GridTableView::GoTo(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (model_->IsGroup(index))
        GoToGroup(index);
    else
        GoToRow(model_->TableRow(index));
}

void GridTableView::GoToGroup(const QModelIndex& group)
{
    // Leaving a row in editing posts it, as any move off the row does.
    MemTable* table = DataSet();
    if (table && table->Active())
        table->CheckBrowseMode();
    SetViewCurrent(group.siblingAtColumn(0));
}

void GridTableView::GoToRow(int row)
{
    MemTable* table = DataSet();
    if (!table || !table->Active() || row < 0)
        return;
    if (table->CurrentRow() != row)
        table->MoveTo(row);
    const int focus = FocusColumn();
    SetViewCurrent(model_->RowIndex(row, focus >= 0 ? focus : GridModel::IndicatorColumn));
}

bool GridTableView::MoveToScore(int step, bool leaveAtEnd)
{
    QModelIndex index = VisibleCurrent();
    if (!index.isValid())
        return !leaveAtEnd;
    do
        index = step > 0 ? indexBelow(index) : indexAbove(index);
    while (index.isValid() && model_->IsGroup(index));
    if (!index.isValid())
        return !leaveAtEnd;
    GoToRow(model_->TableRow(index));
    return true;
}

// Keyboard and mouse

void GridTableView::keyPressEvent(QKeyEvent* event)
{
    bool handled = true;
    Guard([&] { handled = HandleKey(event); });
    event->setAccepted(handled);
}

bool GridTableView::HandleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QModelIndex current = VisibleCurrent();
    const bool onGroup = model_->IsGroup(current);
    MemTable* table = DataSet();

    switch (event->key()) {
    case Qt::Key_Tab:
        return plain && MoveToScore(+1, true);
    case Qt::Key_Backtab:
        return plain && MoveToScore(-1, true);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveToScore(+1, false);
        return true;
    case Qt::Key_Up:
        GoTo(current.isValid() ? indexAbove(current) : moveCursor(MoveHome, event->modifiers()));
        return true;
    case Qt::Key_Down:
        GoTo(current.isValid() ? indexBelow(current) : moveCursor(MoveHome, event->modifiers()));
        return true;
    case Qt::Key_PageUp:
        GoTo(moveCursor(MovePageUp, event->modifiers()));
        return true;
    case Qt::Key_PageDown:
        GoTo(moveCursor(MovePageDown, event->modifiers()));
        return true;
    case Qt::Key_Home:
        GoTo(moveCursor(MoveHome, event->modifiers()));
        return true;
    case Qt::Key_End:
        GoTo(moveCursor(MoveEnd, event->modifiers()));
        return true;
    case Qt::Key_Left:
        if (onGroup && isExpanded(current))
            ToggleGroup(current);
        else if (current.isValid() && !onGroup)
            GoTo(current.parent());
        return true;
    case Qt::Key_Right:
        if (onGroup && !isExpanded(current))
            ToggleGroup(current);
        else if (onGroup)
            GoTo(model_->index(0, 0, current));
        return true;
    case Qt::Key_Plus:
        if (onGroup && !isExpanded(current))
            ToggleGroup(current);
        return true;
    case Qt::Key_Minus:
        if (onGroup) {
            if (isExpanded(current))
                ToggleGroup(current);
            return true;
        }
        break;
    case Qt::Key_Escape:
        if (table && table->Active() && table->State() == DataSetState::Edit) {
            table->Cancel();
            return true;
        }
        return false;
    case Qt::Key_F2:
        OpenEditor(nullptr);
        return true;
    case Qt::Key_Insert:
    case Qt::Key_Delete:
        // Rows are neither inserted nor deleted here.
        return true;
    default:
        break;
    }
    if (plain && StartsNumber(event->text()))
        return OpenEditor(event) || true;
    return false;
}

QModelIndex GridTableView::IndexAtPoint(const QPoint& pos, bool* pinned) const
{
    *pinned = false;
    if (PinnedGroupRect().contains(pos)) {
        *pinned = true;
        return model_->GroupIndex(PinnedGroup());
    }
    const QModelIndex index = indexAt(pos);
    return index.isValid() ? index : indexAt(QPoint(0, pos.y()));
}

void GridTableView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    Guard([&] {
        const QPoint pos = event->position().toPoint();
        bool pinned = false;
        const QModelIndex index = IndexAtPoint(pos, &pinned);
        if (!index.isValid())
            return;
        if (model_->IsGroup(index)) {
            const QRect rowRect = pinned ? PinnedGroupRect() : visualRect(index.siblingAtColumn(0));
            if (event->button() == Qt::LeftButton &&
                ExpandButtonRect(QRect(0, rowRect.top(), 1, rowRect.height())).contains(pos))
                ToggleGroup(index);
            else
                GoToGroup(index);
            return;
        }
        const int row = model_->TableRow(index);
        const int focus = FocusColumn();
        const bool wasCurrent = focus >= 0 && currentIndex() == model_->RowIndex(row, focus);
        GoToRow(row);
        if (event->button() == Qt::LeftButton && wasCurrent && index.column() == focus)
            OpenEditor(nullptr);
    });
}

void GridTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    Guard([&] {
        bool pinned = false;
        const QModelIndex index = IndexAtPoint(event->position().toPoint(), &pinned);
        if (!index.isValid())
            return;
        if (model_->IsGroup(index)) {
            ToggleGroup(index);
            return;
        }
        GoToRow(model_->TableRow(index));
        if (index.column() == FocusColumn())
            OpenEditor(nullptr);
    });
}

void GridTableView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void GridTableView::mouseMoveEvent(QMouseEvent* event)
{
    // No drag selection: one row is current at a time.
    event->accept();
}

void GridTableView::contextMenuEvent(QContextMenuEvent* event)
{
    if (!popupMenu_) {
        event->ignore();
        return;
    }
    QPoint global = event->globalPos();
    if (event->reason() != QContextMenuEvent::Mouse) {
        const QRect rect = visualRect(currentIndex());
        global = viewport()->mapToGlobal(rect.isValid() ? rect.center() : QPoint(0, 0));
    }
    popupMenu_->popup(global);
    event->accept();
}

// Editing

bool GridTableView::IsEditableCell(const QModelIndex& index) const
{
    const MemTable* table = DataSet();
    return index.isValid() && !model_->IsGroup(index) &&
           (model_->flags(index) & Qt::ItemIsEditable) && table && table->Active() &&
           table->State() != DataSetState::Insert && table->CurrentRow() == model_->TableRow(index);
}

bool GridTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The view decides when to edit; Qt's own triggers of a click or a
    // change of the current cell are not used.
    if (trigger == NoEditTriggers || trigger == CurrentChanged || trigger == SelectedClicked)
        return false;
    if (!IsEditableCell(index))
        return false;
    return QTreeView::edit(index, trigger, event);
}

bool GridTableView::OpenEditor(QKeyEvent* key)
{
    const QModelIndex index = currentIndex();
    if (!IsEditableCell(index))
        return false;
    if (editor_) {
        editor_->setFocus();
        return true;
    }
    return edit(index, key ? AnyKeyPressed : EditKeyPressed, key);
}

void GridTableView::EditorCreated(QWidget* editor, const QModelIndex& index)
{
    editor_ = editor;
    editorIndex_ = index;
    if (auto* lineEdit = qobject_cast<QLineEdit*>(editor))
        connect(lineEdit, &QLineEdit::textEdited, this, &GridTableView::EditorTextEdited);
}

void GridTableView::EditorTextEdited()
{
    // Typing puts the row in editing; the value reaches the row when the
    // editor closes, or when the row is posted.
    Guard([this] {
        MemTable* table = DataSet();
        if (table && table->Active() && table->State() == DataSetState::Browse)
            table->Edit();
    });
}

bool GridTableView::EditorAcceptable() const
{
    const auto* lineEdit = qobject_cast<const QLineEdit*>(editor_.data());
    return !lineEdit || lineEdit->hasAcceptableInput();
}

void GridTableView::CommitEditor()
{
    if (editor_ && editorIndex_.isValid())
        delegate_->setModelData(editor_, model_, editorIndex_);
}

void GridTableView::CloseEditor()
{
    if (!editor_)
        return;
    FlagGuard scope(closingEditor_);
    closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void GridTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    if (editor == editor_) {
        editor_ = nullptr;
        editorIndex_ = QModelIndex();
    }
    FlagGuard scope(closingEditor_);
    // Moving on after an edit is the view's own business, never the hint's.
    QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridTableView::commitData(QWidget* editor)
{
    if (editor != editor_)
        return;
    Guard([this] {
        if (EditorAcceptable())
            CommitEditor();
    });
}

bool GridTableView::EditorEvent(QWidget* editor, QEvent* event)
{
    if (editor != editor_)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!IsEditorKey(key))
            return false;
        // The key is ours even when the value cannot be written.
        Guard([&] { EditorKey(key); });
        return true;
    }
    if (event->type() == QEvent::FocusOut && !closingEditor_) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window over the grid: the edit goes on where it was.
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
            if (widget == editor)
                return false;
        // Leaving the grid writes the value into the row, which stays in
        // editing; a number still incomplete stays in its editor.
        Guard([this] {
            if (EditorAcceptable()) {
                CommitEditor();
                CloseEditor();
            }
        });
    }
    return false;
}

bool GridTableView::IsEditorKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

void GridTableView::EditorKey(const QKeyEvent* key)
{
    if (key->key() == Qt::Key_Escape) {
        CloseEditor();
        MemTable* table = DataSet();
        if (table && table->Active() && table->State() == DataSetState::Edit)
            table->Cancel();
        return;
    }
    CommitEditor();
    CloseEditor();
    switch (key->key()) {
    case Qt::Key_Tab:
        if (!MoveToScore(+1, true))
            QAbstractScrollArea::focusNextPrevChild(true);
        break;
    case Qt::Key_Backtab:
        if (!MoveToScore(-1, true))
            QAbstractScrollArea::focusNextPrevChild(false);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        MoveToScore(+1, false);
        break;
    case Qt::Key_Up:
        GoTo(indexAbove(VisibleCurrent()));
        break;
    case Qt::Key_Down:
        GoTo(indexBelow(VisibleCurrent()));
        break;
    default:
        break;
    }
}
