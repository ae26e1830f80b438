#pragma once

#include "grid/GridLayout.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class MemTable;

// The rows of a table grouped by the layout's grouped column: the top level
// holds one row per group, ordered by the group's text; each group holds its
// table rows in table order. Model column 0 is the row indicator; column
// i + 1 is the layout's column i.
//
// The model reads the table and the layout only: whoever watches the table
// calls Rebuild after a change of everything and RecordChanged after a change
// of one row.
//
// For assistive technology, a group row's first visible cell answers
// Qt::AccessibleTextRole with its spoken text, and an editable cell
// Qt::AccessibleDescriptionRole with its row's context.
class GridModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int IndicatorColumn = 0;

    explicit GridModel(QObject* parent = nullptr);
    GridModel(MemTable* table, GridLayout layout, QObject* parent = nullptr);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Writes the value being edited into the table's current row, putting the
    // row in editing and marking it modified even when the value is the same;
    // errors of the table are raised as they come.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Each of these regroups everything (one model reset).
    void SetTable(MemTable* table);
    void SetLayout(GridLayout layout);
    void Rebuild();
    // One row's values changed: its cells and its group's sums are refreshed.
    // False when the row's group changed, which needs a Rebuild.
    bool RecordChanged(int row);

    // The table while it is open, or null.
    MemTable* Table() const;
    const GridLayout& Layout() const { return layout_; }
    static int ModelColumnOf(int columnIndex) { return columnIndex < 0 ? -1 : columnIndex + 1; }
    // The layout's column shown in a model column, or null.
    const GridLayout::Column* ColumnAt(int modelColumn) const;
    // The model column of the first visible column, or -1.
    int FirstVisibleColumn() const;
    // The table field shown in a model column, or -1.
    int FieldOf(int modelColumn) const;
    bool IsIntegerColumn(int modelColumn) const;

    bool IsGroup(const QModelIndex& index) const;
    // The table row of a data row, or -1.
    int TableRow(const QModelIndex& index) const;
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    int GroupOf(const QModelIndex& index) const;
    int GroupOfRow(int row) const;
    int GroupSize(int group) const;
    const QString& GroupKey(int group) const;
    QModelIndex GroupIndex(int group, int column = IndicatorColumn) const;
    QModelIndex RowIndex(int row, int column = IndicatorColumn) const;

    // A record's value in a layout column (what a display-text handler reads).
    QVariant Value(int row, int columnIndex) const;
    // A data cell's text, after the column's display-text handler.
    QString CellText(int row, int modelColumn) const;
    // A group row's text: the grouped column's display text of its first row.
    QString GroupText(int group) const;
    QString GroupSummaryText(int group, int modelColumn) const;
    // What a screen reader says for a group row: its text and each of its
    // sums after the spoken caption of its column ("…, máxima 40").
    QString GroupSpokenText(int group) const;
    // The context of an editable cell: the other visible cells of its row,
    // each after its column's caption.
    QString CellDescription(int row, int modelColumn) const;
    QString FooterSummaryText(int modelColumn) const;
    bool HasGroupSummary(int modelColumn) const;
    bool HasFooterSummary(int modelColumn) const;
    // The captions of the footer sums, in the layout's order.
    QStringList FooterCaptions() const;

    // A sum in a display format: digits only, no separators; with no '0' in
    // the format a zero shows as an empty text.
    static QString FormatNumber(qint64 value, const QString& format);

Q_SIGNALS:
    void SummariesChanged();

private:
    struct Group
    {
        QString key;
        std::vector<int> rows;
        std::vector<qint64> sums; // one per summed field
        std::vector<int> counts;  // values that were not empty
    };

    void MapFields();
    void SumGroup(Group& group) const;
    void SumTotals();
    QString SummaryText(const std::vector<qint64>& sums, const std::vector<int>& counts,
                        int modelColumn, bool footer) const;
    static bool HasSum(const std::vector<GridLayout::Sum>& sums, int modelColumn);
    int SlotOf(int field) const;
    QString KeyOf(int row) const;
    // False when the column's handler failed.
    bool ApplyDisplayText(int modelColumn, int row, bool groupRow, QString& text) const;

    QPointer<MemTable> table_;
    GridLayout layout_;
    std::vector<int> fieldOfColumn_; // one per model column
    int groupField_ = -1;
    std::vector<int> summedFields_;
    std::vector<Group> groups_;
    std::vector<int> rowGroup_;
    std::vector<int> rowPosition_;
    std::vector<qint64> totals_;
    std::vector<int> totalCounts_;
};
