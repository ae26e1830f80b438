#include "grid/GridTableView.h"

#include "data/MemTable.h"
#include "grid/GridAccessible.h"
#include "grid/GridDelegate.h"
#include "grid/GridEditing.h"
#include "grid/GridHeader.h"
#include "rtl/Exceptions.h"
#include "rtl/ScopeGuard.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QtDebug>

GridTableView::GridTableView(const QString& name, QWidget* parent)
    : QTreeView(parent), model_(nullptr), header_(nullptr), delegate_(nullptr),
      editing_(std::make_unique<GridEditing>(*this)), link_(this)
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

    GridAccessible::Install();
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // What the user changes: an editable cell, and the text of its
                // group row, which holds the group's sums.
                if (topLeft != bottomRight)
                    return;
                if (model_->IsGroup(topLeft) ? topLeft.column() == FirstVisibleColumn()
                                             : (model_->flags(topLeft) & Qt::ItemIsEditable) != 0)
                    Announce(QAccessible::NameChanged, topLeft);
            });
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& group) { AnnounceExpansion(group, true); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& group) { AnnounceExpansion(group, false); });
}

void GridTableView::Announce(QAccessible::Event type, const QModelIndex& index)
{
    if (!QAccessible::isActive())
        return;
    const int child = GridAccessible::ChildIndex(this, index);
    if (child < 0)
        return;
    QAccessibleEvent event(this, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

void GridTableView::AnnounceExpansion(const QModelIndex& group, bool expanded)
{
    if (!QAccessible::isActive() || !model_->IsGroup(group))
        return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
    const int first = GridAccessible::ChildIndex(this, group);
    const int columns =
        table && table->tableInterface() ? table->tableInterface()->columnCount() : 0;
    if (first < 0 || columns == 0)
        return;
    const int row = first / columns - 1;
    QAccessibleTableModelChangeEvent rows(this,
                                          expanded ? QAccessibleTableModelChangeEvent::RowsInserted
                                                   : QAccessibleTableModelChangeEvent::RowsRemoved);
    rows.setFirstRow(row + 1);
    rows.setLastRow(row + model_->GroupSize(group.row()));
    QAccessible::updateAccessibility(&rows);

    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent state(this, changed);
    state.setChild(first);
    QAccessible::updateAccessibility(&state);
    // The AT-SPI bridge passes no change of expansion on: the group row is
    // announced again, with its new state.
    QAccessibleEvent again(this, QAccessible::NameChanged);
    again.setChild(first);
    QAccessible::updateAccessibility(&again);
}

GridTableView::~GridTableView()
{
    // The model's display-text handlers call the columns, which go before the
    // base view does: it goes first. The link leaves the source quietly when
    // it is destroyed. An open editor no longer reaches the editing part.
    if (QWidget* editor = editing_->Editor())
        editor->removeEventFilter(delegate_);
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
    Regroup([this] { model_->SetTable(DataSet()); });
}

void GridTableView::Regroup(const std::function<void()>& rebuild)
{
    editing_->Close();
    QSet<QString> expanded;
    for (int group = 0; group < model_->GroupCount(); ++group)
        if (isExpanded(model_->GroupIndex(group)))
            expanded.insert(model_->GroupKey(group));
    rebuild();
    // Expanding is only noted until the one layout that follows.
    scheduleDelayedItemsLayout();
    for (int group = 0; group < model_->GroupCount(); ++group)
        if (expanded.contains(model_->GroupKey(group)))
            setExpanded(model_->GroupIndex(group), true);
    delegate_->InvalidateHeights();
    SyncCurrentFromTable();
    viewport()->update();
    Q_EMIT LayoutChanged();
}

void GridTableView::TableRecordChanged(int row)
{
    delegate_->InvalidateHeight(row);
    if (!model_->RecordChanged(row))
        TableChanged();
}

void GridTableView::TableStateChanged()
{
    editing_->TableStateChanged();
    viewport()->update();
}

void GridTableView::FlushEditor()
{
    editing_->Flush();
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
            return column->ModelColumn();
    return -1;
}

int GridTableView::FocusColumn() const
{
    for (const GridColumn* column : columns_)
        if (column->Visible() && column->Focusing())
            return column->ModelColumn();
    return -1;
}

void GridTableView::ColumnsChanged()
{
    Regroup([this] {
        model_->SetLayout(
            MakeLayout(columns_, groupSummaries_, footerSummaries_, summarySeparator_));
    });
    ApplyColumns();
}

void GridTableView::ApplyColumns()
{
    setColumnHidden(GridModel::IndicatorColumn, false);
    for (const GridColumn* column : columns_)
        setColumnHidden(column->ModelColumn(), !column->Visible());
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
            header_->resizeSection(column->ModelColumn(), width);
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
        header_->resizeSection(column->ModelColumn(), width);
    }
}

void GridTableView::AddGroupSummary(GridColumn* column, const QString& format)
{
    groupSummaries_.append(GridSummaryItem{column, format, QString()});
    Regroup([this] {
        model_->SetLayout(
            MakeLayout(columns_, groupSummaries_, footerSummaries_, summarySeparator_));
    });
}

void GridTableView::AddFooterSummary(GridColumn* column, const QString& format,
                                     const QString& displayText)
{
    footerSummaries_.append(GridSummaryItem{column, format, displayText});
    Regroup([this] {
        model_->SetLayout(
            MakeLayout(columns_, groupSummaries_, footerSummaries_, summarySeparator_));
    });
}

void GridTableView::SetSummarySeparator(const QString& separator)
{
    summarySeparator_ = separator;
    Regroup([this] {
        model_->SetLayout(
            MakeLayout(columns_, groupSummaries_, footerSummaries_, summarySeparator_));
    });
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
    delegate_->InvalidateHeights();
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void GridTableView::RowLayoutChanged(const QModelIndex& index)
{
    if (index.isValid() && !model_->IsGroup(index))
        QTreeView::dataChanged(index.siblingAtColumn(0),
                               index.siblingAtColumn(model_->columnCount() - 1));
}

int GridTableView::RowHeight(const QModelIndex& index) const
{
    return delegate_->RowHeight(index);
}

void GridTableView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitColumns();
    Q_EMIT LayoutChanged();
}

void GridTableView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    delegate_->PaintRow(
        painter, QRect(0, option.rect.top(), viewport()->width(), option.rect.height()), index);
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
    const int height = delegate_->GroupRowHeight();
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
    delegate_->PaintRow(&painter, rect, model_->GroupIndex(group));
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
    // The tree view's own focus event counts the hidden columns: the grid's
    // accessible table does not, so the event is sent here instead.
    QAbstractItemView::currentChanged(current, previous);
    if (hasFocus() && now.isValid())
        Announce(QAccessible::Focus, now);
    if (model_->TableRow(now) != model_->TableRow(before)) {
        RowLayoutChanged(before);
        RowLayoutChanged(now);
    }
    viewport()->update();
    if (!syncing_)
        Guard([this, now] { FollowViewCurrent(now); });
}

void GridTableView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected)
{
    // Skips the tree view's selection events, which count the hidden columns.
    QAbstractItemView::selectionChanged(selected, deselected);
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

// Keyboard and mouse

void GridTableView::keyPressEvent(QKeyEvent* event)
{
    bool handled = true;
    Guard([&] { handled = editing_->ViewKey(event); });
    event->setAccepted(handled);
}

void GridTableView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    Guard([&] { editing_->MousePress(event); });
}

void GridTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        Guard([&] { editing_->MouseDoubleClick(event); });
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

bool GridTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // The view decides when to edit; Qt's own triggers of a click or a
    // change of the current cell are not used.
    if (trigger == NoEditTriggers || trigger == CurrentChanged || trigger == SelectedClicked)
        return false;
    if (!editing_->IsEditableCell(index))
        return false;
    return QTreeView::edit(index, trigger, event);
}

void GridTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    editing_->EditorClosed(editor);
}

void GridTableView::CloseEditorWidget(QWidget* editor)
{
    QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridTableView::commitData(QWidget* editor)
{
    editing_->CommitData(editor);
}

void GridTableView::LeaveGrid(bool next)
{
    QAbstractScrollArea::focusNextPrevChild(next);
}

bool GridTableView::IsEditorOpen() const
{
    return editing_->IsOpen();
}

QWidget* GridTableView::Editor() const
{
    return editing_->Editor();
}
