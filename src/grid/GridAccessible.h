#pragma once

#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QHash>

#include <map>
#include <tuple>

class GridFooter;
class GridViewState;

// The grid view as assistive technology reads it: a table of the visible
// columns only (neither the row indicator nor the hidden columns) and of the
// rows on screen, group rows included; a group row reads as its first
// visible cell. Children are the column headers, then the cells row by row.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(GridViewState* view);
    ~GridAccessible() override;

    // Installs once the factory of the interfaces of grid views (any widget
    // that is a GridViewState) and of their footers.
    static void Install();
    // Tells assistive technology of the changes of a view that it hears of
    // no other way: a cell's new text, a group expanded or collapsed.
    static void AnnounceChanges(GridViewState* view);
    // Tells of an event of the cell of a model index.
    static void Announce(GridViewState* view, QAccessible::Event type, const QModelIndex& index);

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
    static void AnnounceExpansion(GridViewState* view, const QModelIndex& group, bool expanded);
    QAccessibleInterface* HeaderCell(int column) const;
    QAccessibleInterface* Cell(const QModelIndex& index) const;
    void Clear();

    GridViewState* view_;
    mutable QHash<int, QAccessible::Id> headers_;
    // By the model index's group, row and column.
    mutable std::map<std::tuple<quintptr, int, int>, QAccessible::Id> cells_;
};

// The footer as text: each footer sum after its caption.
class GridFooterAccessible : public QAccessibleWidget
{
public:
    explicit GridFooterAccessible(GridFooter* footer);
    QString text(QAccessible::Text t) const override;
};
