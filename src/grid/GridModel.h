#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <vector>

class GridColumn;
class GridTableView;
class MemTable;

// A sum of a column's values, shown under that column in the group rows or
// in the footer, formatted with a display format such as "#####".
struct GridSummaryItem
{
    GridColumn* Column = nullptr;
    QString Format;
    // A caption for the sum, shown beside it.
    QString DisplayText;
};

// The rows of a grid view's table grouped by the view's grouped column: the
// top level holds one row per group, ordered by the group's text; each group
// holds its table rows in table order. Model column 0 is the row indicator;
// column i + 1 is the view's column i.
class GridModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int IndicatorColumn = 0;

    explicit GridModel(GridTableView* view);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Writes the score being edited into the table's current row (putting
    // the row in editing); errors of the table are raised as they come.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Regroups everything (one model reset).
    void Rebuild();
    // One row's values changed: its cells and its group's sums are refreshed.
    // False when the row's group changed, which needs a Rebuild.
    bool RecordChanged(int row);

    MemTable* Table() const;
    GridColumn* ColumnAt(int modelColumn) const;
    static int ModelColumnOf(const GridColumn* column);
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

    // A record's value in a view column (what a display-text handler reads).
    QVariant Value(int row, int columnIndex) const;
    // A data cell's text, after the column's display-text handler.
    QString CellText(int row, int modelColumn) const;
    // A group row's text: the grouped column's display text of its first row.
    QString GroupText(int group) const;
    QString GroupSummaryText(int group, int modelColumn) const;
    QString FooterSummaryText(int modelColumn) const;
    bool HasGroupSummary(int modelColumn) const;
    bool HasFooterSummary(int modelColumn) const;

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
    int SlotOf(int field) const;
    QString KeyOf(int row) const;

    GridTableView* view_;
    std::vector<int> fieldOfColumn_;
    int groupField_ = -1;
    std::vector<int> summedFields_;
    std::vector<Group> groups_;
    std::vector<int> rowGroup_;
    std::vector<int> rowPosition_;
    std::vector<qint64> totals_;
    std::vector<int> totalCounts_;
};
