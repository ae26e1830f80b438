/*
 * Implements the grouped, data-bound tree view; the constructor creates its model, header,
 * delegate and editing part. Table notifications come in through Link, and column or sum changes
 * come through Relayout. Both paths end in Regroup, which closes the editor, rebuilds the model
 * and re-expands groups by key. Changes that move the rows, columns or sums emit LayoutChanged for
 * the footer. Key and mouse handling and current-index following run inside Guard, which sends
 * errors to OnError or logs them.
 */
#include "grid/GridTableView.h"

#include "data/MemTable.h"
#include "grid/GridAccessible.h"
#include "grid/GridDelegate.h"
#include "grid/GridEditing.h"
#include "grid/GridHeader.h"
#include "rtl/Guarded.h"
#include "rtl/ScopeGuard.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QtDebug>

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
    // The editing part needs the delegate, so it is created after setItemDelegate. Until then
    // editing_ is null.
    editing_ = std::make_unique<GridEditing>(*this, *delegate_);

    header_->setStretchLastSection(false);
    // Section widths are set only by FitColumns, never by dragging.
    header_->setSectionResizeMode(QHeaderView::Fixed);
    header_->setFixedHeight(headerHeight_);
    // Rows take the height of their wrapped text, so they are not uniform.
    setUniformRowHeights(false);
    setRootIsDecorated(false);
    // Group rows carry no branch decoration or indent and line up with their rows.
    setIndentation(0);
    setItemsExpandable(true);
    // Double-clicks go to the editing part instead of toggling groups.
    setExpandsOnDoubleClick(false);
    setAnimated(false);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::DoubleClicked);
    setTabKeyNavigation(true);
    setAllColumnsShowFocus(true);
    // Per-item vertical scrolling makes scrollTo's loop below step one row at a time.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    // A new width changes how text wraps, so every row height is measured again.
    connect(header_, &QHeaderView::sectionResized, this, [this] {
        InvalidateHeights();
        Q_EMIT LayoutChanged();
    });
    // When a group holding the current row collapses, the current row moves to the group row, so
    // the current index never sits on a hidden row.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& group) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && current.parent() == group.siblingAtColumn(0))
            editing_->SetCurrent(group.siblingAtColumn(0));
    });
    connect(model_, &GridModel::SummariesChanged, this, &GridTableView::LayoutChanged);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridTableView::LayoutChanged);
    // With no columns yet, this shows the indicator and fits the header.
    ApplyColumns();

    GridAccessible::Install();
    GridAccessible::AnnounceChanges(this);
}

GridTableView::~GridTableView()
{
    // The model's display-text handlers call the columns, which go before the
    // base view does: it goes first. The link leaves the source quietly when
    // it is destroyed. An open editor no longer reaches the editing part.
    if (QWidget* editor = editing_->Editor())
        editor->removeEventFilter(delegate_);
    // The model is detached before it is deleted, so the view never holds a dangling model.
    setModel(nullptr);
    delete model_;
    model_ = nullptr;
}

// Data

void GridTableView::SetDataSource(DataSource* source)
{
    link_.SetDataSource(source);
}

void GridTableView::Link::CurrentChanged()
{
    // The table's current row moved, so the view's current index follows it.
    view_->editing_->SyncFromTable();
}

void GridTableView::TableChanged()
{
    Regroup([this] { model_->SetTable(DataSet()); });
}

void GridTableView::Regroup(const std::function<void()>& rebuild)
{
    // The editor is closed first because rebuild invalidates the indexes it edits.
    editing_->Close();
    // Expansion is saved by group key, not by index, since indexes shift when groups are added or
    // removed. A key that is gone after the rebuild is dropped, and a new group starts collapsed.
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
    // After the rebuild, the current index is taken again from the table's current row.
    editing_->SyncFromTable();
    viewport()->update();
    Q_EMIT LayoutChanged();
}

void GridTableView::TableRecordChanged(int row)
{
    delegate_->InvalidateHeight(row);
    // When the model cannot take the change in place, the whole table is regrouped.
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
    // The new column's index is the number of columns made before it.
    auto* column = new GridColumn(fieldName, static_cast<int>(columns_.size()), this);
    columns_.append(column);
    // Any later setting change of the column relayouts the whole grid.
    connect(column, &GridColumn::Changed, this, &GridTableView::ColumnsChanged);
    ColumnsChanged();
    return column;
}

void GridTableView::Relayout()
{
    Regroup([this] {
        model_->SetLayout(
            MakeLayout(columns_, groupSummaries_, footerSummaries_, summarySeparator_));
    });
}

void GridTableView::ColumnsChanged()
{
    Relayout();
    ApplyColumns();
}

void GridTableView::ApplyColumns()
{
    // The indicator column is always shown; each column's section follows its Visible flag.
    setColumnHidden(GridModel::IndicatorColumn, false);
    for (const GridColumn* column : columns_)
        setColumnHidden(column->ModelColumn(), !column->Visible());
    FitColumns();
    header_->viewport()->update();
}

void GridTableView::FitColumns()
{
    // While a fit is running, a nested call (for example from resizeEvent) returns at once.
    if (fitting_)
        return;
    FlagGuard scope(fitting_);
    header_->FitColumns(columns_, indicatorWidth_, columnAutoWidth_, viewport()->width());
}

void GridTableView::AddGroupSummary(GridColumn* column, const QString& format)
{
    // Group sums carry no caption; only footer sums have display text.
    groupSummaries_.append(GridSummaryItem{column, format, QString()});
    Relayout();
}

void GridTableView::AddFooterSummary(GridColumn* column, const QString& format,
                                     const QString& displayText)
{
    footerSummaries_.append(GridSummaryItem{column, format, displayText});
    Relayout();
}

void GridTableView::SetSummarySeparator(const QString& separator)
{
    summarySeparator_ = separator;
    Relayout();
}

void GridTableView::SetHeaderHeight(int height)
{
    headerHeight_ = height;
    header_->setFixedHeight(height);
    // This places the viewport below the header at its new height.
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
    // The footer is drawn elsewhere, so only the signal is needed.
    Q_EMIT LayoutChanged();
}

void GridTableView::SetGroupRowsFixed(bool fixed)
{
    groupRowsFixed_ = fixed;
    // Only a repaint is needed, since paintEvent draws the fixed group row.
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

// Groups

void GridTableView::FullExpand()
{
    expandAll();
    editing_->SyncFromTable();
    // After expanding, the current row may lie far away, so it is scrolled into view.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void GridTableView::FullCollapse()
{
    collapseAll();
    editing_->SyncFromTable();
}

// Row heights

void GridTableView::InvalidateHeights()
{
    delegate_->InvalidateHeights();
    // The delayed layout makes the tree ask the delegate for each row's height again.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void GridTableView::RowLayoutChanged(const QModelIndex& index)
{
    // Group rows are skipped. A dataChanged across the whole row makes the tree measure and
    // repaint it.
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
    // The delegate paints the whole row across the viewport's full width, ignoring the per-cell
    // rectangles.
    delegate_->PaintRow(
        painter, QRect(0, option.rect.top(), viewport()->width(), option.rect.height()), index);
}

int GridTableView::PinnedGroup() const
{
    return delegate_->PinnedGroup();
}

QRect GridTableView::PinnedGroupRect() const
{
    return delegate_->PinnedGroupRect();
}

void GridTableView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    // The fixed group row is painted over the rows, after the base class has drawn them.
    if (delegate_->PinnedGroup() < 0)
        return;
    QPainter painter(viewport());
    delegate_->PaintPinnedGroup(&painter);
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
    // The guard caps the loop at 64 one-row steps. It stops at the top of the range, or once the
    // row's top lies below the fixed group row.
    for (int guard = 0; guard < 64 && bar->value() > bar->minimum(); ++guard) {
        const QRect pinned = PinnedGroupRect();
        if (pinned.isEmpty() || visualRect(index.siblingAtColumn(0)).top() > pinned.bottom())
            break;
        bar->setValue(bar->value() - 1);
    }
}

// The current cell

void GridTableView::Guard(const std::function<void()>& action)
{
    GuardedCall(action, [this](const std::exception& error) {
        if (OnError)
            OnError(error);
        else
            qWarning("%s: %s", qPrintable(objectName()), error.what());
    });
}

void GridTableView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The arguments may change under us when the current index is set again below.
    const QModelIndex now = current;
    const QModelIndex before = previous;
    // The tree view's own focus event counts the hidden columns: the grid's
    // accessible table does not, so the event is sent here instead.
    QAbstractItemView::currentChanged(current, previous);
    // The focus event is sent only when the view has focus, so moves made by code while it is
    // unfocused stay silent.
    if (hasFocus() && now.isValid())
        GridAccessible::Announce(this, QAccessible::Focus, now);
    // When the row changes, both the old and the new row are re-measured and repainted; moves
    // within one row skip this.
    if (model_->TableRow(now) != model_->TableRow(before)) {
        RowLayoutChanged(before);
        RowLayoutChanged(now);
    }
    viewport()->update();
    // Setting the model in the constructor comes here before the editing part exists.
    if (editing_ && !editing_->Syncing())
        Guard([this, now] { editing_->FollowCurrent(now); });
}

void GridTableView::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected)
{
    // Skips the tree view's selection events, which count the hidden columns.
    QAbstractItemView::selectionChanged(selected, deselected);
}

// Keyboard and mouse

void GridTableView::keyPressEvent(QKeyEvent* event)
{
    bool handled = true;
    // handled starts true, so a key whose handler threw an error still counts as handled.
    Guard([&] { handled = editing_->ViewKey(event); });
    event->setAccepted(handled);
}

void GridTableView::mousePressEvent(QMouseEvent* event)
{
    // The base class's click handling (selection, edit triggers) is skipped; the editing part
    // decides what a press does.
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
        // Without a menu, the event is ignored so that a parent widget can handle it.
        event->ignore();
        return;
    }
    QPoint global = event->globalPos();
    // A menu opened from the keyboard pops up at the centre of the current cell, or at the
    // viewport's corner when there is no current cell.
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
    // Only cells that the editing part allows get an editor.
    if (!editing_->IsEditableCell(index))
        return false;
    return QTreeView::edit(index, trigger, event);
}

QModelIndex GridTableView::MoveTarget(Move move, Qt::KeyboardModifiers modifiers)
{
    // The Move values index this array, so they must run Home, End, PageUp, PageDown from 0.
    static constexpr CursorAction kActions[] = {MoveHome, MoveEnd, MovePageUp, MovePageDown};
    return moveCursor(kActions[static_cast<int>(move)], modifiers);
}

void GridTableView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint)
{
    // Qt's request to close goes to the editing part; the widget itself is closed through
    // CloseEditorWidget.
    editing_->EditorClosed(editor);
}

void GridTableView::CloseEditorWidget(QWidget* editor)
{
    // This is the only path to the base class's closeEditor.
    QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void GridTableView::commitData(QWidget* editor)
{
    // Committing is left to the editing part, not to the base class.
    editing_->CommitData(editor);
}

void GridTableView::LeaveGrid(bool next)
{
    // The scroll area's version is called directly, because QAbstractItemView's, with tab
    // navigation on, moves between cells instead of leaving the grid.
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
