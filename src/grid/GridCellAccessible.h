#pragma once

#include <QAccessibleInterface>
#include <QPersistentModelIndex>
#include <QPointer>

class GridViewState;
class QTreeView;

// One cell of a grid view as assistive technology reads it, or one column header.
class GridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    // A cell of a model index, or the header of a model column.
    GridCellAccessible(GridViewState* view, const QModelIndex& index);
    GridCellAccessible(GridViewState* view, int headerColumn);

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
    GridViewState* view_;
    // The view's widget, which tells when the view is gone.
    QPointer<QTreeView> tree_;
    QPersistentModelIndex index_;
    int headerColumn_ = -1;
};
