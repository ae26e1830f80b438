#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class GridModel;

// One record of a grid as its display-text handlers see it: a data row, or a
// group row (which reads as the first row of its group).
class GridRecord
{
public:
    GridRecord(const GridModel* model, int recordIndex, bool groupRow)
        : model_(model), recordIndex_(recordIndex), groupRow_(groupRow)
    {
    }

    // The table row.
    int RecordIndex() const { return recordIndex_; }
    bool IsGroupRow() const { return groupRow_; }
    // The record's value in the layout's column of that index (an invalid
    // QVariant when empty).
    QVariant Values(int columnIndex) const;

private:
    const GridModel* model_;
    int recordIndex_;
    bool groupRow_;
};

// What a grid model shows of its table, as plain values: the columns, each
// bound to a field by name, the column whose texts group the rows, and the
// sums shown in the group rows and in the footer.
struct GridLayout
{
    struct Column
    {
        QString FieldName;
        QString Caption;
        // The caption read out beside a sum, such as "máxima" for "Pontuação
        // máxima"; empty for the caption itself.
        QString SpokenCaption;
        bool Visible = true;
        // The one kind of cell that gets an editor.
        bool Editable = false;
        Qt::Alignment HeaderAlignment = Qt::AlignLeft;
        // Changes the text shown for a record in this column, group rows
        // included; the text comes in as the value's text.
        std::function<void(const GridRecord& record, QString& text)> DisplayText;
    };

    // The sum of a column's values, formatted with a display format of '#'
    // (an optional digit) and '0' (a digit always shown), such as "#####".
    struct Sum
    {
        int Column = -1; // an index into Columns
        QString Format;
        // A caption for the sum, shown beside it (footer sums).
        QString Caption;
    };

    std::vector<Column> Columns;
    int GroupedColumn = -1; // an index into Columns, or -1
    std::vector<Sum> GroupSums;
    std::vector<Sum> FooterSums;
    // Between the texts of two sums of one column.
    QString SummarySeparator = QStringLiteral(" ");
};
