#pragma once

#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

#include <map>
#include <tuple>

class GridFooter;
class GridTableView;

// The grid view as assistive technology reads it: a table of the visible
// columns only (neither the row indicator nor the hidden columns) and of the
// rows on screen, group rows included; a group row reads as its first
// visible cell. Children are the column headers, then the cells row by row.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(GridTableView* view);
    ~GridAccessible() override;

    // Installs the factory of the grid's interfaces once.
    static void Install();

    // The child that shows a model index, or -1.
    static int ChildIndex(const GridTableView* view, const QModelIndex& index);

    // QAccessibleInterface
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    int selectedCellCount() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    QList<QAccessibleInterface*> selectedCells() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    GridTableView* View() const;
    QAccessibleInterface* HeaderCell(int column) const;
    QAccessibleInterface* Cell(const QModelIndex& index) const;
    void Clear();

    mutable QHash<int, QAccessible::Id> headers_;
    // By the model index's group, row and column.
    mutable std::map<std::tuple<quintptr, int, int>, QAccessible::Id> cells_;
};

// One cell of the grid, or one column header.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    // A cell of a model index, or the header of a model column.
    GridCellAccessible(GridTableView* view, const QModelIndex& index);
    GridCellAccessible(GridTableView* view, int headerColumn);

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    int columnIndex() const override;
    bool isSelected() const override;
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int rowIndex() const override;
    QAccessibleInterface* table() const override { return parent(); }

private:
    QPointer<GridTableView> view_;
    QPersistentModelIndex index_;
    int headerColumn_ = -1;
};

// The footer as text: each footer sum after its caption.
class GridFooterAccessible : public QAccessibleWidget
{
public:
    explicit GridFooterAccessible(GridFooter* footer);
    QString text(QAccessible::Text t) const override;
};
