/*
 * Holds one view column's settings as a QObject owned by the view, and turns a list of columns and
 * sums into the model's GridLayout. Each setter in this file stores its value and emits Changed
 * without comparing it to the old one. MakeLayout copies the settings at call time, except the
 * display-text handler, which it looks up on each call. The lookup helpers scan the list in its
 * given order and return the first match.
 */
#include "grid/GridColumn.h"

#include "grid/GridModel.h"

GridColumn::GridColumn(const QString& fieldName, int index, QObject* view)
    : QObject(view), index_(index), fieldName_(fieldName), caption_(fieldName)
{
    // The view's name and the field name are joined with no separator.
    setObjectName(view->objectName() + fieldName);
}

int GridColumn::ModelColumn() const
{
    // GridModel maps the view column's index to its model column.
    return GridModel::ModelColumnOf(Index());
}

void GridColumn::SetCaption(const QString& caption)
{
    caption_ = caption;
    // Changed is emitted even when the value is unchanged, so each call makes listeners refresh.
    Q_EMIT Changed();
}

void GridColumn::SetVisible(bool visible)
{
    visible_ = visible;
    Q_EMIT Changed();
}

void GridColumn::SetWidth(int width)
{
    width_ = width;
    Q_EMIT Changed();
}

void GridColumn::SetMinWidth(int width)
{
    minWidth_ = width;
    Q_EMIT Changed();
}

void GridColumn::SetFixedWidth(bool fixed)
{
    fixedWidth_ = fixed;
    Q_EMIT Changed();
}

void GridColumn::SetHeaderAlignment(Qt::Alignment alignment)
{
    headerAlignment_ = alignment;
    Q_EMIT Changed();
}

void GridColumn::SetEditing(bool editing)
{
    editing_ = editing;
    Q_EMIT Changed();
}

void GridColumn::SetFocusing(bool focusing)
{
    focusing_ = focusing;
    Q_EMIT Changed();
}

void GridColumn::SetSpokenCaption(const QString& caption)
{
    spokenCaption_ = caption;
    Q_EMIT Changed();
}

void GridColumn::SetGroupIndex(int index)
{
    groupIndex_ = index;
    Q_EMIT Changed();
}

GridLayout MakeLayout(const QList<GridColumn*>& columns, const QList<GridSummaryItem>& groupSums,
                      const QList<GridSummaryItem>& footerSums, const QString& separator)
{
    GridLayout layout;
    for (GridColumn* column : columns) {
        GridLayout::Column& shown = layout.Columns.emplace_back();
        shown.FieldName = column->FieldName();
        shown.Caption = column->Caption();
        shown.SpokenCaption = column->SpokenCaption();
        shown.Visible = column->Visible();
        // The layout marks a column editable only when it both allows editing and takes focus.
        shown.Editable = column->Editing() && column->Focusing();
        shown.HeaderAlignment = column->HeaderAlignment();
        // The first column at grouping level 0 wins, and any later ones are ignored. GroupedColumn
        // holds the column's view index, not its model column, and stays -1 when no column is
        // grouped.
        if (column->GroupIndex() == 0 && layout.GroupedColumn < 0)
            layout.GroupedColumn = column->Index();
        // The handler may be set on the column at any time: it is looked up when called.
        shown.DisplayText = [column](const GridRecord& record, QString& text) {
            if (column->OnGetDisplayText)
                column->OnGetDisplayText(column, record, text);
        };
    }
    const auto sums = [](const QList<GridSummaryItem>& items) {
        std::vector<GridLayout::Sum> result;
        for (const GridSummaryItem& item : items)
            result.push_back(
                {item.Column ? item.Column->Index() : -1, item.Format, item.DisplayText});
        return result;
    };
    layout.GroupSums = sums(groupSums);
    layout.FooterSums = sums(footerSums);
    layout.SummarySeparator = separator;
    return layout;
}

GridColumn* FindColumn(const QList<GridColumn*>& columns, const QString& fieldName)
{
    // Names are compared case-insensitively, and the first match in list order is returned.
    for (GridColumn* column : columns)
        if (column->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return column;
    return nullptr;
}

GridColumn* FindGroupedColumn(const QList<GridColumn*>& columns)
{
    // The same rule as MakeLayout: the first column at level 0.
    for (GridColumn* column : columns)
        if (column->GroupIndex() == 0)
            return column;
    return nullptr;
}

int FirstVisibleModelColumn(const QList<GridColumn*>& columns)
{
    // The result follows the list's order, not the header's visual order.
    for (const GridColumn* column : columns)
        if (column->Visible())
            return column->ModelColumn();
    return -1;
}

int FocusModelColumn(const QList<GridColumn*>& columns)
{
    for (const GridColumn* column : columns)
        if (column->Visible() && column->Focusing())
            return column->ModelColumn();
    return -1;
}
