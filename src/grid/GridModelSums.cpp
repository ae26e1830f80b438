/*
 * Computes and formats the sums shown in the group rows and in the footer. SumGroup fills one
 * group's sums and counts, one slot per entry of summedFields_, and adds only stored values that
 * are 32-bit integers. SumTotals then adds every group's vectors into totals_ and totalCounts_, so
 * it must run after each group has been summed with the current summedFields_. SummaryText walks
 * the layout's group or footer sum items of one model column. It formats that column's slot once
 * per item and joins the non-empty texts with the layout's separator.
 */
#include "data/MemTable.h"
#include "grid/GridModel.h"

#include <QStringList>

#include <algorithm>

// The sums of the group rows and of the footer.

int GridModel::SlotOf(int field) const
{
    // The slot is the field's position in summedFields_, or -1 when it is not summed. If the field
    // occurs twice, the first position wins.
    const auto it = std::find(summedFields_.begin(), summedFields_.end(), field);
    return it == summedFields_.end() ? -1 : static_cast<int>(it - summedFields_.begin());
}

QString GridModel::SummaryText(const std::vector<qint64>& sums, const std::vector<int>& counts,
                               int modelColumn, bool footer) const
{
    if (!ColumnAt(modelColumn))
        return QString();
    QStringList texts;
    for (const GridLayout::Sum& item : footer ? layout_.FooterSums : layout_.GroupSums) {
        if (ModelColumnOf(item.Column) != modelColumn)
            continue;
        // Every item of this column reads the same slot, so two items with different formats show
        // the same sum twice. The sums and counts vectors must have summedFields_.size() entries,
        // as SumGroup and SumTotals make them.
        const int slot = SlotOf(FieldOf(modelColumn));
        // A count of zero means no row held an integer, so the column shows nothing rather than a
        // 0.
        if (slot < 0 || counts[static_cast<size_t>(slot)] == 0)
            continue;
        const QString text = FormatNumber(sums[static_cast<size_t>(slot)], item.Format);
        // FormatNumber gives an empty text for a zero sum when the format has no '0'. Such texts
        // are dropped, so no stray separator appears.
        if (!text.isEmpty())
            texts << text;
    }
    // For example, a sum of 0 with the items "00" and "#" gives "00" and an empty text, so the
    // result is just "00".
    return texts.join(layout_.SummarySeparator);
}

QString GridModel::GroupSummaryText(int group, int modelColumn) const
{
    // An out-of-range group gets an empty text rather than an out-of-bounds read.
    if (group < 0 || group >= GroupCount())
        return QString();
    const Group& g = groups_[static_cast<size_t>(group)];
    return SummaryText(g.sums, g.counts, modelColumn, false);
}

QString GridModel::FooterSummaryText(int modelColumn) const
{
    return SummaryText(totals_, totalCounts_, modelColumn, true);
}

bool GridModel::HasSum(const std::vector<GridLayout::Sum>& sums, int modelColumn)
{
    // The indicator column and anything at or below it never count as having a sum, whatever the
    // items say.
    for (const GridLayout::Sum& item : sums)
        if (modelColumn > IndicatorColumn && ModelColumnOf(item.Column) == modelColumn)
            return true;
    return false;
}

bool GridModel::HasGroupSummary(int modelColumn) const
{
    return ColumnAt(modelColumn) && HasSum(layout_.GroupSums, modelColumn);
}

bool GridModel::HasFooterSummary(int modelColumn) const
{
    return ColumnAt(modelColumn) && HasSum(layout_.FooterSums, modelColumn);
}

QStringList GridModel::FooterCaptions() const
{
    QStringList captions;
    for (const GridLayout::Sum& item : layout_.FooterSums)
        captions << item.Caption;
    return captions;
}

QString GridModel::FormatNumber(qint64 value, const QString& format)
{
    // Only the '0' characters are counted, wherever they stand; every other character of the
    // format is ignored. For example, "#,000" asks for 3 digits.
    const int minimumDigits = static_cast<int>(format.count(QLatin1Char('0')));
    if (value == 0 && minimumDigits == 0)
        return QString();
    // The magnitude is taken in quint64, so the smallest qint64 negates without overflow.
    QString digits = QString::number(value < 0 ? -static_cast<quint64>(value) : quint64(value));
    if (digits.size() < minimumDigits)
        digits = QString(minimumDigits - digits.size(), QLatin1Char('0')) + digits;
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

void GridModel::SumGroup(Group& group) const
{
    const MemTable* table = Table();
    // The vectors are reset to zeros sized to summedFields_ even when there is no table, so
    // SumTotals can still index them.
    group.sums.assign(summedFields_.size(), 0);
    group.counts.assign(summedFields_.size(), 0);
    if (!table)
        return;
    for (size_t slot = 0; slot < summedFields_.size(); ++slot) {
        const int field = summedFields_[slot];
        qint64 sum = 0;
        int count = 0;
        for (const int row : group.rows) {
            const FieldValue value = table->StoredValue(row, field);
            // Nulls and values of other types are skipped and not counted, so they leave the count
            // unchanged.
            if (const auto* number = std::get_if<qint32>(&value)) {
                // The sum is kept in qint64, so adding many qint32 values does not overflow it.
                sum += *number;
                ++count;
            }
        }
        group.sums[slot] = sum;
        group.counts[slot] = count;
    }
}

void GridModel::SumTotals()
{
    totals_.assign(summedFields_.size(), 0);
    totalCounts_.assign(summedFields_.size(), 0);
    for (const Group& group : groups_) {
        for (size_t slot = 0; slot < summedFields_.size(); ++slot) {
            // This relies on every group's vectors having one entry per summed field.
            totals_[slot] += group.sums[slot];
            totalCounts_[slot] += group.counts[slot];
        }
    }
}
