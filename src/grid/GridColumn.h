#pragma once

#include "grid/GridLayout.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// A column of a grid view, bound to a table field by name.
class GridColumn : public QObject
{
    Q_OBJECT
public:
    // The view's column at `index`, named after the view and its field.
    GridColumn(const QString& fieldName, int index, QObject* view);

    // The column's place among the view's columns.
    int Index() const { return index_; }
    // The model column that shows it.
    int ModelColumn() const;
    const QString& FieldName() const { return fieldName_; }

    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // What a screen reader says for the column beside a sum; the caption when empty.
    const QString& SpokenCaption() const { return spokenCaption_; }
    void SetSpokenCaption(const QString& caption);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    int Width() const { return width_; }
    void SetWidth(int width);
    int MinWidth() const { return minWidth_; }
    void SetMinWidth(int width);
    // Keeps its width when the columns are fitted to the view.
    bool FixedWidth() const { return fixedWidth_; }
    void SetFixedWidth(bool fixed);
    Qt::Alignment HeaderAlignment() const { return headerAlignment_; }
    void SetHeaderAlignment(Qt::Alignment alignment);
    // Only a column that takes focus and allows editing gets an editor.
    bool Editing() const { return editing_; }
    void SetEditing(bool editing);
    bool Focusing() const { return focusing_; }
    void SetFocusing(bool focusing);
    // The grid's grouping level of this column, or -1. One level is supported.
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int index);
    // What the user may do with the column (grouping, moving, sorting). The
    // grid offers none of them to the user, so these only record the setting.
    bool Grouping() const { return grouping_; }
    void SetGrouping(bool allowed) { grouping_ = allowed; }
    bool Moving() const { return moving_; }
    void SetMoving(bool allowed) { moving_ = allowed; }
    bool Sorting() const { return sorting_; }
    void SetSorting(bool allowed) { sorting_ = allowed; }
    // The editor of a text column accepts line breaks.
    bool MultiLine() const { return multiLine_; }
    void SetMultiLine(bool multiLine) { multiLine_ = multiLine; }

    // Changes the text shown for a record in this column, group rows
    // included; AText comes in as the value's text.
    std::function<void(GridColumn* Sender, const GridRecord& ARecord, QString& AText)>
        OnGetDisplayText;

Q_SIGNALS:
    // A setting that the view shows changed.
    void Changed();

private:
    int index_;
    QString fieldName_;
    QString caption_;
    QString spokenCaption_;
    bool visible_ = true;
    int width_ = 64;
    int minWidth_ = 20;
    bool fixedWidth_ = false;
    Qt::Alignment headerAlignment_ = Qt::AlignLeft;
    bool editing_ = true;
    bool focusing_ = true;
    int groupIndex_ = -1;
    bool grouping_ = true;
    bool moving_ = true;
    bool sorting_ = true;
    bool multiLine_ = false;
};

// A sum of a column's values, shown under that column in the group rows or
// in the footer, formatted with a display format such as "#####".
struct GridSummaryItem
{
    GridColumn* Column = nullptr;
    QString Format;
    // A caption for the sum, shown beside it.
    QString DisplayText;
};

// The columns and sums of a view as its model's layout.
GridLayout MakeLayout(const QList<GridColumn*>& columns, const QList<GridSummaryItem>& groupSums,
                      const QList<GridSummaryItem>& footerSums, const QString& separator);

// Among a view's columns: the one of a field (names compared without regard
// to case), the grouped one, or null; the model column of the first visible
// one, and of the first visible one that takes focus, or -1.
GridColumn* FindColumn(const QList<GridColumn*>& columns, const QString& fieldName);
GridColumn* FindGroupedColumn(const QList<GridColumn*>& columns);
int FirstVisibleModelColumn(const QList<GridColumn*>& columns);
int FocusModelColumn(const QList<GridColumn*>& columns);
