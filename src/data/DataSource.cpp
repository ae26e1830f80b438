/*
 * Connects a MemTable to its views. A DataSource registers as the table's observer and forwards
 * each notification to every attached DataLink, while DataLink::SetDataSource keeps the source's
 * links_ list in step. Each side clears the other's pointer to it when it is destroyed.
 */
#include "data/DataSource.h"

#include "data/MemTable.h"

#include <algorithm>

template <typename Call> void DataSource::ForEachLink(Call call)
{
    // A link may detach itself, or another one, while it is told.
    const std::vector<DataLink*> links = links_;
    for (DataLink* link : links)
        if (HasLink(link))
            call(link);
}

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource()
{
    // Links keep a pointer back to the source; nulling it keeps their own later detach from
    // reaching this destroyed source.
    if (dataSet_)
        dataSet_->RemoveObserver(this);
    for (DataLink* link : links_)
        link->source_ = nullptr;
}

void DataSource::SetDataSet(MemTable* table)
{
    if (table == dataSet_)
        return;
    if (dataSet_)
        dataSet_->RemoveObserver(this);
    dataSet_ = table;
    if (dataSet_)
        dataSet_->AddObserver(this);
    ForEachLink([](DataLink* link) { link->DataSetChanged(); });
}

void DataSource::TableChanged(const Change& change)
{
    ForEachLink([&change](DataLink* link) {
        // A change of everything replaces the finer notifications; otherwise the row, the current
        // row and the state are reported in that order.
        if (change.all) {
            link->DataSetChanged();
            return;
        }
        if (change.row >= 0)
            link->RecordChanged(change.row);
        if (change.current)
            link->CurrentChanged();
        if (change.state)
            link->StateChanged();
    });
}

void DataSource::UpdateData()
{
    ForEachLink([](DataLink* link) { link->UpdateData(); });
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
    // Also reached from ~DataLink, where only DataLink's own empty DataSetChanged runs, not a
    // derived override.
    DataSetChanged();
}

MemTable* DataLink::DataSet() const
{
    return source_ ? source_->DataSet() : nullptr;
}
