#include "data/DataSource.h"

#include "data/MemTable.h"

#include <algorithm>

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource()
{
    if (dataSet_)
        std::erase(dataSet_->sources_, this);
    for (DataLink* link : links_)
        link->source_ = nullptr;
}

void DataSource::SetDataSet(MemTable* table)
{
    if (table == dataSet_)
        return;
    if (dataSet_)
        std::erase(dataSet_->sources_, this);
    dataSet_ = table;
    if (dataSet_)
        dataSet_->sources_.push_back(this);
    ForEachLink([](DataLink* link) { link->DataSetChanged(); });
}

void DataSource::TableDestroyed()
{
    dataSet_ = nullptr;
    ForEachLink([](DataLink* link) { link->DataSetChanged(); });
}

bool DataSource::HasLink(const DataLink* link) const
{
    return std::find(links_.begin(), links_.end(), link) != links_.end();
}

DataLink::~DataLink()
{
    SetDataSource(nullptr);
}

void DataLink::SetDataSource(DataSource* source)
{
    if (source == source_)
        return;
    if (source_)
        std::erase(source_->links_, this);
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
    DataSetChanged();
}

MemTable* DataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}
