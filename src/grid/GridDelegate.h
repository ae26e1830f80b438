#pragma once

#include <QStyledItemDelegate>
#include <QValidator>

class GridTableView;

// Accepts a whole number in the 32-bit range, or nothing; a lone minus sign
// is a number still being typed. Keys that would leave the range are refused.
class IntegerValidator : public QValidator
{
    Q_OBJECT
public:
    explicit IntegerValidator(QObject* parent = nullptr) : QValidator(parent) {}

    State validate(QString& input, int& position) const override;
};

// Creates the cell editors of a grid view and hands their keys and focus
// changes to the view, which decides when a value is written and posted.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(GridTableView* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    GridTableView* view_;
};
