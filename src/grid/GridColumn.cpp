#include "grid/GridColumn.h"

#include "grid/GridModel.h"
#include "grid/GridTableView.h"

QVariant GridRecord::Values(int columnIndex) const
{
    return model_->Value(recordIndex_, columnIndex);
}

GridColumn::GridColumn(const QString& fieldName, GridTableView* view)
    : QObject(view), view_(view), fieldName_(fieldName), caption_(fieldName)
{
    setObjectName(view->objectName() + fieldName);
}

int GridColumn::Index() const
{
    return view_->Columns().indexOf(this);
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

void GridColumn::SetFocusing(bool focusing)
{
    focusing_ = focusing;
    Changed();
}

void GridColumn::SetGroupIndex(int index)
{
    groupIndex_ = index;
    Changed();
}
