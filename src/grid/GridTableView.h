#pragma once

#include "data/DataSource.h"
#include "grid/GridColumn.h"
#include "grid/GridModel.h"
#include "grid/GridStyle.h"
#include "grid/GridViewState.h"

#include <QMenu>
#include <QPointer>
#include <QTreeView>

#include <exception>
#include <functional>
#include <memory>

class GridDelegate;
class GridEditing;
class GridHeader;
class MemTable;

// A data-bound table view over a table, grouped by one column: group rows
// with their sums (fixed at the top while their rows scroll under them), a
// row indicator, rows as tall as their wrapped text, columns fitted to the
// width, and row-level editing of the one focusable column: typing edits the
// table's current row, moving to another row posts it, Escape cancels it.
//
// The view keeps its columns and sums and hands them to its model as a
// layout; its delegate paints and measures the rows, and its editing part
// (GridEditing) takes the keys, the clicks and the cell editor. The parts
// see the view only as GridViewState.
//
// No exception of the table leaves the view into the event loop: the silent
// abort is dropped, anything else goes to OnError.
class GridTableView : public QTreeView, public GridViewControl
{
    Q_OBJECT
public:
    explicit GridTableView(const QString& name, QWidget* parent = nullptr);
    ~GridTableView() override;

    void SetDataSource(DataSource* source);
    DataSource* Source() const { return link_.Source(); }
    MemTable* DataSet() const override { return link_.DataSet(); }
    GridModel* Model() const override { return model_; }

    // Columns, named after the view and their field ("<view><FIELD>").
    GridColumn* CreateColumn(const QString& fieldName);
    const QList<GridColumn*>& Columns() const override { return columns_; }
    GridColumn* ColumnByFieldName(const QString& fieldName) const
    {
        return FindColumn(columns_, fieldName);
    }
    GridColumn* GroupedColumn() const { return FindGroupedColumn(columns_); }
    int FirstVisibleColumn() const override { return FirstVisibleModelColumn(columns_); }
    int FocusColumn() const override { return FocusModelColumn(columns_); }

    void AddGroupSummary(GridColumn* column, const QString& format);
    void AddFooterSummary(GridColumn* column, const QString& format,
                          const QString& displayText = QString());
    const QList<GridSummaryItem>& GroupSummaryItems() const { return groupSummaries_; }
    const QList<GridSummaryItem>& FooterSummaryItems() const override { return footerSummaries_; }
    const QString& SummarySeparator() const { return summarySeparator_; }
    void SetSummarySeparator(const QString& separator);

    int HeaderHeight() const { return headerHeight_; }
    void SetHeaderHeight(int height);
    int IndicatorWidth() const { return indicatorWidth_; }
    void SetIndicatorWidth(int width);
    bool FooterVisible() const { return footerVisible_; }
    void SetFooterVisible(bool visible);
    bool GroupRowsFixed() const override { return groupRowsFixed_; }
    void SetGroupRowsFixed(bool fixed);
    // Rows grow to show the whole text of their text columns.
    bool CellAutoHeight() const override { return cellAutoHeight_; }
    void SetCellAutoHeight(bool autoHeight);
    // Columns share the view's width; only the ones without a fixed width
    // take up its changes.
    bool ColumnAutoWidth() const { return columnAutoWidth_; }
    void SetColumnAutoWidth(bool autoWidth);

    GridStyles& Styles() { return styles_; }
    const GridStyles& Styles() const override { return styles_; }
    void StylesChanged();
    QFont ContentFont() const override { return styles_.ContentFont(font()); }
    QFont HeaderFont() const override { return styles_.HeaderFont(font()); }
    QFont FooterFont() const override { return styles_.FooterFont(font()); }
    QFont GroupFont() const override { return styles_.GroupFont(font()); }

    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }

    // Receives every exception other than the silent abort that a user
    // action raised in the grid.
    std::function<void(const std::exception&)> OnError;

    void FullExpand();
    void FullCollapse();

    // The group whose row is held at the top of the rows, or -1, and where.
    int PinnedGroup() const;
    QRect PinnedGroupRect() const;
    bool IsEditorOpen() const;
    QWidget* Editor() const;
    int RowHeight(const QModelIndex& index) const;

    // A column's setting changed: the model and the sections follow it.
    void ColumnsChanged();

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void keyboardSearch(const QString&) override {}

Q_SIGNALS:
    // The footer and anything else that shows the view's layout.
    void LayoutChanged();

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    class Link : public DataLink
    {
    public:
        explicit Link(GridTableView* view) : view_(view) {}

    protected:
        void DataSetChanged() override { view_->TableChanged(); }
        void RecordChanged(int row) override { view_->TableRecordChanged(row); }
        void CurrentChanged() override;
        void StateChanged() override { view_->TableStateChanged(); }
        void UpdateData() override { view_->FlushEditor(); }

    private:
        GridTableView* view_;
    };

    // GridViewControl
    QTreeView* TreeView() override { return this; }
    void Guard(const std::function<void()>& action) override;
    QModelIndex MoveTarget(Move move, Qt::KeyboardModifiers modifiers) override;
    bool OpenEditor(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        return edit(index, trigger, event);
    }
    void CloseEditorWidget(QWidget* editor) override;
    void LeaveGrid(bool next) override;

    void Regroup(const std::function<void()>& rebuild);
    // Hands the columns and sums to the model as its layout.
    void Relayout();
    void TableChanged();
    void TableRecordChanged(int row);
    void TableStateChanged();
    void FlushEditor();

    void FitColumns();
    void ApplyColumns();
    void InvalidateHeights();
    void RowLayoutChanged(const QModelIndex& index);

    GridModel* model_;
    GridHeader* header_;
    GridDelegate* delegate_;
    std::unique_ptr<GridEditing> editing_;
    Link link_;
    QList<GridColumn*> columns_;
    QList<GridSummaryItem> groupSummaries_;
    QList<GridSummaryItem> footerSummaries_;
    QString summarySeparator_ = QStringLiteral(" ");
    GridStyles styles_;
    QPointer<QMenu> popupMenu_;

    int headerHeight_ = 40;
    int indicatorWidth_ = 25;
    bool footerVisible_ = true;
    bool groupRowsFixed_ = true;
    bool cellAutoHeight_ = true;
    bool columnAutoWidth_ = true;

    bool fitting_ = false;
};
