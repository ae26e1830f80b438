/*
 * Turns a table's records into a two-level item model: Rebuild maps layout columns to table
 * fields, buckets rows by the text stored in the grouped field, sorts the groups, records each
 * row's group and position, and computes the sums. An index's internal id tells its level, 0 for a
 * group row and group + 1 for a data row, so parent and TableRow recover the group from the id
 * alone. data serves cell texts through each column's display-text handler, and group rows with
 * their sums or group text. setData writes into the table's current row, and RecordChanged
 * refreshes one row and its group without a reset.
 */
#include "grid/GridModel.h"

#include "data/MemTable.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace {

// Group rows carry 0 as their internal id; data rows their group + 1.
constexpr quintptr kGroupId = 0;

} // namespace

// Takes a layout column index; Value adds 1 to reach the model column.
QVariant GridRecord::Values(int columnIndex) const
{
    return model_->Value(recordIndex_, columnIndex);
}

// With no table and an empty layout, Rebuild leaves only the indicator column and no groups.
GridModel::GridModel(QObject* parent) : GridModel(nullptr, GridLayout(), parent) {}

GridModel::GridModel(MemTable* table, GridLayout layout, QObject* parent)
    : QAbstractItemModel(parent), table_(table), layout_(std::move(layout))
{
    Rebuild();
}

void GridModel::SetTable(MemTable* table)
{
    table_ = table;
    Rebuild();
}

void GridModel::SetLayout(GridLayout layout)
{
    layout_ = std::move(layout);
    Rebuild();
}

MemTable* GridModel::Table() const
{
    MemTable* table = table_.data();
    // A closed table reads as null even though table_ still holds it; QPointer itself turns null
    // once the table is destroyed.
    return table && table->Active() ? table : nullptr;
}

const GridLayout::Column* GridModel::ColumnAt(int modelColumn) const
{
    // Model column 0 and anything past the layout give null; model column c is Columns[c - 1].
    if (modelColumn <= IndicatorColumn || modelColumn > static_cast<int>(layout_.Columns.size()))
        return nullptr;
    return &layout_.Columns[static_cast<size_t>(modelColumn - 1)];
}

int GridModel::FirstVisibleColumn() const
{
    for (size_t i = 0; i < layout_.Columns.size(); ++i)
        if (layout_.Columns[i].Visible)
            return ModelColumnOf(static_cast<int>(i));
    return -1;
}

int GridModel::FieldOf(int modelColumn) const
{
    if (modelColumn < 0 || modelColumn >= static_cast<int>(fieldOfColumn_.size()))
        return -1;
    // fieldOfColumn_[0] stays -1, so the indicator never has a field.
    return fieldOfColumn_[static_cast<size_t>(modelColumn)];
}

bool GridModel::IsIntegerColumn(int modelColumn) const
{
    const int field = FieldOf(modelColumn);
    const MemTable* table = table_.data();
    // Reads table_ directly rather than Table(), so the field type is known even while the table
    // is closed.
    return field >= 0 && table && table->FieldDefs(field).type == FieldType::Integer;
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return QModelIndex();
    if (!parent.isValid())
        return row < GroupCount() ? createIndex(row, column, kGroupId) : QModelIndex();
    // Data rows have no children, and a row past the group's size has no index.
    if (!IsGroup(parent) || row >= GroupSize(parent.row()))
        return QModelIndex();
    // A data row's id is its group + 1; e.g. row 3 of group 2 gets id 3, which parent turns back
    // into group 2.
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex GridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == kGroupId)
        return QModelIndex();
    return createIndex(static_cast<int>(child.internalId() - 1), 0, kGroupId);
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return GroupCount();
    // Only column 0 of a group row has children, as a tree view expects.
    if (parent.column() == 0 && IsGroup(parent))
        return GroupSize(parent.row());
    return 0;
}

int GridModel::columnCount(const QModelIndex&) const
{
    // The columns change only with a reset.
    return static_cast<int>(fieldOfColumn_.size());
}

bool GridModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (IsGroup(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell is editable only when its layout column says so and its field was found in the table.
    if (const GridLayout::Column* column = ColumnAt(index.column()))
        if (column->Editable && FieldOf(index.column()) >= 0)
            flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const GridLayout::Column* column = orientation == Qt::Horizontal ? ColumnAt(section) : nullptr;
    if (!column)
        return QVariant();
    if (role == Qt::DisplayRole)
        return column->Caption;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(column->HeaderAlignment | Qt::AlignVCenter);
    return QVariant();
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() == IndicatorColumn)
        return QVariant();
    // A group row shows a sum in each summed column and its text only in the first visible column;
    // if that column also has a group sum, the sum wins.
    if (IsGroup(index)) {
        if (role == Qt::AccessibleTextRole && index.column() == FirstVisibleColumn())
            return GroupSpokenText(index.row());
        if (role != Qt::DisplayRole)
            return QVariant();
        if (HasGroupSummary(index.column()))
            return GroupSummaryText(index.row(), index.column());
        if (index.column() == FirstVisibleColumn())
            return GroupText(index.row());
        return QVariant();
    }
    const int row = TableRow(index);
    switch (role) {
    case Qt::DisplayRole:
        return CellText(row, index.column());
    case Qt::EditRole: {
        const MemTable* table = Table();
        const int field = FieldOf(index.column());
        // The editor starts from the field's display value as text, without the column's
        // display-text handler.
        return table && field >= 0 ? FieldText(table->DisplayValue(row, field)) : QString();
    }
    case Qt::AccessibleDescriptionRole:
        if (flags(index) & Qt::ItemIsEditable)
            return CellDescription(row, index.column());
        return QVariant();
    case Qt::TextAlignmentRole:
        // Integer fields are right-aligned, everything else left.
        return QVariant::fromValue(
            (IsIntegerColumn(index.column()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    MemTable* table = Table();
    const int row = TableRow(index);
    // Only the table's current row is written; an editor left open on a row that is no longer
    // current writes nothing and returns false.
    if (!table || row < 0 || row != table->CurrentRow())
        return false;
    // A confirmed value is written even when it is unchanged: the row is then
    // posted, with its checks, as for any other value.
    table->Edit();
    table->Fields(FieldOf(index.column())).SetAsString(value.toString());
    return true;
}

bool GridModel::IsGroup(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() == kGroupId;
}

int GridModel::TableRow(const QModelIndex& index) const
{
    if (!index.isValid() || index.internalId() == kGroupId)
        return -1;
    // An index whose group or position is out of range for the current groups gives -1.
    const size_t group = index.internalId() - 1;
    if (group >= groups_.size() || index.row() >= GroupSize(static_cast<int>(group)))
        return -1;
    return groups_[group].rows[static_cast<size_t>(index.row())];
}

int GridModel::GroupOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    return index.internalId() == kGroupId ? index.row() : static_cast<int>(index.internalId() - 1);
}

int GridModel::GroupOfRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(rowGroup_.size()))
        return -1;
    return rowGroup_[static_cast<size_t>(row)];
}

int GridModel::GroupSize(int group) const
{
    if (group < 0 || group >= GroupCount())
        return 0;
    return static_cast<int>(groups_[static_cast<size_t>(group)].rows.size());
}

// Unlike GroupSize this has no range check: group must lie in [0, GroupCount()).
const QString& GridModel::GroupKey(int group) const
{
    return groups_[static_cast<size_t>(group)].key;
}

QModelIndex GridModel::GroupIndex(int group, int column) const
{
    if (group < 0 || group >= GroupCount())
        return QModelIndex();
    return createIndex(group, column, kGroupId);
}

QModelIndex GridModel::RowIndex(int row, int column) const
{
    const int group = GroupOfRow(row);
    if (group < 0)
        return QModelIndex();
    // The row's position inside its group is its tree row; the id is group + 1.
    return createIndex(rowPosition_[static_cast<size_t>(row)], column, quintptr(group) + 1);
}

QVariant GridModel::Value(int row, int columnIndex) const
{
    const MemTable* table = Table();
    const int field = FieldOf(columnIndex + 1);
    if (!table || field < 0)
        return QVariant();
    const FieldValue& value = table->DisplayValue(row, field);
    // Only 32-bit integers and texts come through; any other value gives an invalid QVariant.
    if (const auto* number = std::get_if<qint32>(&value))
        return QVariant(*number);
    if (const auto* text = std::get_if<QString>(&value))
        return QVariant(*text);
    return QVariant();
}

QString GridModel::CellText(int row, int modelColumn) const
{
    const MemTable* table = Table();
    const int field = FieldOf(modelColumn);
    if (!table || field < 0)
        return QString();
    QString text = FieldText(table->DisplayValue(row, field));
    ApplyDisplayText(modelColumn, row, false, text);
    return text;
}

QString GridModel::GroupText(int group) const
{
    if (group < 0 || group >= GroupCount())
        return QString();
    QString text = GroupKey(group);
    // Every group holds at least one row, since a group is created only while placing a row.
    const int first = groups_[static_cast<size_t>(group)].rows.front();
    // A throwing handler may have changed text partway, so the plain key is restored.
    if (!ApplyDisplayText(ModelColumnOf(layout_.GroupedColumn), first, true, text))
        text = GroupKey(group);
    return text;
}

QString GridModel::GroupSpokenText(int group) const
{
    QStringList parts{GroupText(group)};
    std::vector<int> done;
    for (const GridLayout::Sum& item : layout_.GroupSums) {
        const int modelColumn = ModelColumnOf(item.Column);
        const GridLayout::Column* column = ColumnAt(modelColumn);
        // Only the first group sum of each column is spoken; sums on a column outside the layout
        // are skipped.
        if (!column || std::find(done.begin(), done.end(), modelColumn) != done.end())
            continue;
        done.push_back(modelColumn);
        // A sum that shows as blank (nothing, or a zero the format hides) reads as 0.
        const QString sum = GroupSummaryText(group, modelColumn);
        parts << (column->SpokenCaption.isEmpty() ? column->Caption : column->SpokenCaption) +
                     QLatin1Char(' ') + (sum.isEmpty() ? QStringLiteral("0") : sum);
    }
    return parts.join(QStringLiteral(", "));
}

QString GridModel::CellDescription(int row, int modelColumn) const
{
    QStringList parts;
    for (size_t i = 0; i < layout_.Columns.size(); ++i) {
        const int other = ModelColumnOf(static_cast<int>(i));
        // Leaves out the cell's own column and hidden ones, giving e.g. "A: 1, B: 2" for a row
        // with two other visible columns.
        if (other == modelColumn || !layout_.Columns[i].Visible)
            continue;
        parts << layout_.Columns[i].Caption + QStringLiteral(": ") + CellText(row, other);
    }
    return parts.join(QStringLiteral(", "));
}

bool GridModel::ApplyDisplayText(int modelColumn, int row, bool groupRow, QString& text) const
{
    const GridLayout::Column* column = ColumnAt(modelColumn);
    // No handler leaves text as it came and counts as success.
    if (!column || !column->DisplayText)
        return true;
    try {
        column->DisplayText(GridRecord(this, row, groupRow), text);
        return true;
    } catch (...) {
        // A handler that fails while the grid paints: the caller shows its own text.
        return false;
    }
}

void GridModel::MapFields()
{
    const MemTable* table = table_.data();
    const size_t columns = layout_.Columns.size() + 1;
    // One slot per model column; slot 0, the indicator, keeps -1, and every field is -1 without a
    // table.
    fieldOfColumn_.assign(columns, -1);
    for (size_t column = 1; column < columns; ++column)
        fieldOfColumn_[column] =
            table ? table->FindField(layout_.Columns[column - 1].FieldName) : -1;
    // Without a grouped column groupField_ is -1, so KeyOf returns the same null text for each row
    // and all rows fall into one group.
    groupField_ = FieldOf(ModelColumnOf(layout_.GroupedColumn));

    summedFields_.clear();
    const auto addSums = [this](const std::vector<GridLayout::Sum>& items) {
        for (const GridLayout::Sum& item : items) {
            const int field = FieldOf(ModelColumnOf(item.Column));
            // Group sums are added before footer sums; a field is pushed only while SlotOf reports
            // no slot for it.
            if (field >= 0 && SlotOf(field) < 0)
                summedFields_.push_back(field);
        }
    };
    addSums(layout_.GroupSums);
    addSums(layout_.FooterSums);
}

QString GridModel::KeyOf(int row) const
{
    const MemTable* table = Table();
    // Groups are keyed by the stored value's text, not the displayed one.
    return table && groupField_ >= 0 ? FieldText(table->StoredValue(row, groupField_)) : QString();
}

void GridModel::Rebuild()
{
    beginResetModel();
    MapFields();
    groups_.clear();
    rowGroup_.clear();
    rowPosition_.clear();

    if (const MemTable* table = Table()) {
        const int rows = table->RecordCount();
        std::vector<Group> found;
        QHash<QString, int> byKey;
        // Rows that hold a group's own text (one text shared by many rows)
        // find the group by where its characters lie, without hashing them;
        // the group's copy keeps those characters in place meanwhile.
        std::unordered_map<const QChar*, int> byData;
        rowGroup_.resize(static_cast<size_t>(rows));
        for (int row = 0; row < rows; ++row) {
            QString key = KeyOf(row);
            int group = -1;
            // Falls back to a lookup by content when the characters are not a known group's or the
            // length differs; a text not yet seen opens a new group, numbered in order of first
            // appearance.
            if (const auto shared = byData.find(key.constData());
                shared != byData.end() &&
                found[static_cast<size_t>(shared->second)].key.size() == key.size()) {
                group = shared->second;
            } else {
                auto it = byKey.find(key);
                if (it == byKey.end()) {
                    it = byKey.insert(key, static_cast<int>(found.size()));
                    // The pointer is taken before key is moved into the group, whose moved string
                    // keeps the same characters.
                    byData.emplace(key.constData(), *it);
                    found.push_back(Group{std::move(key), {}, {}, {}});
                }
                group = *it;
            }
            // Rows are appended in table order, so each group keeps table order.
            found[static_cast<size_t>(group)].rows.push_back(row);
        }
        // Groups in the order of their texts, compared code unit by code unit.
        std::vector<int> order(found.size());
        std::iota(order.begin(), order.end(), 0);
        // Case-sensitive code-unit order puts, e.g., "B" before "a".
        std::sort(order.begin(), order.end(), [&found](int a, int b) {
            return QString::compare(found[static_cast<size_t>(a)].key,
                                    found[static_cast<size_t>(b)].key, Qt::CaseSensitive) < 0;
        });
        groups_.reserve(found.size());
        rowPosition_.resize(static_cast<size_t>(rows));
        for (const int old : order) {
            Group& group = groups_.emplace_back(std::move(found[static_cast<size_t>(old)]));
            const int index = static_cast<int>(groups_.size()) - 1;
            for (size_t position = 0; position < group.rows.size(); ++position) {
                // rowGroup_ and rowPosition_ receive the group's final sorted index and the row's
                // place in it, the inverse of each group's rows.
                rowGroup_[static_cast<size_t>(group.rows[position])] = index;
                rowPosition_[static_cast<size_t>(group.rows[position])] =
                    static_cast<int>(position);
            }
            SumGroup(group);
        }
    }
    SumTotals();
    endResetModel();
    // Raised after the reset; the footer raises its accessible name change from it.
    Q_EMIT SummariesChanged();
}

bool GridModel::RecordChanged(int row)
{
    const MemTable* table = Table();
    const int group = GroupOfRow(row);
    // Refuses when the record count differs from the last rebuild, or when the row's key now
    // belongs to another group; either needs a Rebuild.
    if (!table || group < 0 || table->RecordCount() != static_cast<int>(rowGroup_.size()) ||
        KeyOf(row) != GroupKey(group))
        return false;
    // Only this row's group is summed again before the totals.
    SumGroup(groups_[static_cast<size_t>(group)]);
    SumTotals();
    // Cell by cell, so that each change can be announced on its own.
    for (int column = 0; column < columnCount(); ++column) {
        const QModelIndex cell = RowIndex(row, column);
        Q_EMIT dataChanged(cell, cell);
    }
    // The group row's cells too, since its sums and text may have changed.
    for (int column = 0; column < columnCount(); ++column) {
        const QModelIndex cell = GroupIndex(group, column);
        Q_EMIT dataChanged(cell, cell);
    }
    Q_EMIT SummariesChanged();
    return true;
}
