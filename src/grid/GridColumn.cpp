#include "grid/GridColumn.h"

#include "grid/GridModel.h"
#include "grid/GridTableView.h"

GridColumn::GridColumn(const QString& fieldName, GridTableView* view)
    : QObject(view), view_(view), fieldName_(fieldName), caption_(fieldName)
{
    setObjectName(view->objectName() + fieldName);
}

int GridColumn::Index() const
{
    return view_->Columns().indexOf(this);
}

int GridColumn::ModelColumn() const
{
    return GridModel::ModelColumnOf(Index());
}

void GridColumn::Changed()
{
    view_->ColumnsChanged();
}

void GridColumn::SetCaption(const QString& caption)
{
    caption_ = caption;
    Changed();
}

void GridColumn::SetVisible(bool visible)
{
    visible_ = visible;
    Changed();
}

void GridColumn::SetWidth(int width)
{
    width_ = width;
    Changed();
}

void GridColumn::SetMinWidth(int width)
{
    minWidth_ = width;
    Changed();
}

void GridColumn::SetFixedWidth(bool fixed)
{
    fixedWidth_ = fixed;
    Changed();
}

void GridColumn::SetHeaderAlignment(Qt::Alignment alignment)
{
    headerAlignment_ = alignment;
    Changed();
}

void GridColumn::SetEditing(bool editing)
{
    editing_ = editing;
    Changed();
}

void GridColumn::SetFocusing(bool focusing)
{
    focusing_ = focusing;
    Changed();
}

void GridColumn::SetSpokenCaption(const QString& caption)
{
    spokenCaption_ = caption;
    Changed();
}

void GridColumn::SetGroupIndex(int index)
{
    groupIndex_ = index;
    Changed();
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
        shown.Editable = column->Editing() && column->Focusing();
        shown.HeaderAlignment = column->HeaderAlignment();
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
