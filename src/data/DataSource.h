#pragma once

#include "data/TableObserver.h"

#include <QObject>

#include <vector>

class DataLink;
class MemTable;

// Binds a table to the views that show it: every link attached to the source
// hears of the table's changes.
class DataSource : public QObject, private TableObserver
{
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    MemTable* DataSet() const { return dataSet_; }
    // Attached links see the new table as a change of everything.
    void SetDataSet(MemTable* table);

private:
    friend class DataLink;

    // TableObserver
    void TableChanged(const Change& change) override;
    void UpdateData() override;
    void TableDestroyed() override;

    template <typename Call> void ForEachLink(Call call);
    bool HasLink(const DataLink* link) const;

    MemTable* dataSet_ = nullptr;
    std::vector<DataLink*> links_;
};

// A view's connection to a data source. The table calls these while it
// changes; while its controls are disabled it calls them once, at the end.
class DataLink
{
public:
    DataLink() = default;
    virtual ~DataLink();
    DataLink(const DataLink&) = delete;
    DataLink& operator=(const DataLink&) = delete;

    void SetDataSource(DataSource* source);
    DataSource* Source() const { return source_; }
    MemTable* DataSet() const;

protected:
    friend class DataSource;

    // Anything may have changed: rows, values, the current row, the state.
    virtual void DataSetChanged() {}
    // The values shown for one row changed (a post, or a field set in editing).
    virtual void RecordChanged(int row) { (void)row; }
    virtual void CurrentChanged() {}
    virtual void StateChanged() {}
    // Write any pending edit into the row before it is posted; an exception
    // refuses the post.
    virtual void UpdateData() {}

private:
    DataSource* source_ = nullptr;
};
