#pragma once

#include <QStyledItemDelegate>
#include <QValidator>

#include <functional>
#include <vector>

class GridViewState;

// Accepts a whole number in the 32-bit range, or nothing; a lone minus sign
// is a number still being typed. Keys that would leave the range are refused.
class IntegerValidator : public QValidator
{
    Q_OBJECT
public:
    explicit IntegerValidator(QObject* parent = nullptr) : QValidator(parent) {}

    State validate(QString& input, int& position) const override;
};

// Paints and measures the rows of a grid view in its styles (group rows with
// their button and sums, data rows with the indicator and wrapped text), and
// creates the cell editors, whose keys and focus changes go to the view's
// editing part, which decides when a value is written and posted.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit GridDelegate(GridViewState* view);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // A whole row, across the view's width.
    void PaintRow(QPainter* painter, const QRect& row, const QModelIndex& index) const;
    // The group rows' expand button.
    QRect ExpandButtonRect(const QRect& row) const;

    int RowHeight(const QModelIndex& index) const;
    int GroupRowHeight() const;
    // Forgets the measured heights (the texts, the widths or the fonts changed).
    void InvalidateHeights() const { rowHeights_.clear(); }
    void InvalidateHeight(int row) const;

    // The group whose row is held at the top of the rows while its rows
    // scroll under it, or -1; where it is; and its painting over the rows.
    int PinnedGroup() const;
    QRect PinnedGroupRect() const;
    void PaintPinnedGroup(QPainter* painter) const;

    // The editing part's: each new editor, and each event of an editor
    // (true when it took the event).
    std::function<void(QWidget* editor, const QModelIndex& index)> OnEditorCreated;
    std::function<bool(QWidget* editor, QEvent* event)> OnEditorEvent;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    int DataRowHeight(int row) const;
    int MeasureRow(int row, const QFont& font) const;
    QRect CellRect(int logical, int top, int height) const;
    void PaintIndicator(QPainter* painter, const QRect& cell, bool current, bool editing) const;
    void PaintGroupRow(QPainter* painter, const QRect& row, const QModelIndex& index) const;
    void PaintDataRow(QPainter* painter, const QRect& row, const QModelIndex& index) const;

    GridViewState* view_;
    mutable std::vector<int> rowHeights_;
};
