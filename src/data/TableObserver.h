#pragma once

// What a table tells those bound to it (its data sources), whom it knows by
// this interface only.
class TableObserver
{
public:
    // One notification: everything may have changed (the rest then does not
    // apply); or the values of `row` (when not -1), the current row and the
    // state, told in that order.
    struct Change
    {
        bool all = false;
        int row = -1;
        bool current = false;
        bool state = false;
    };

    virtual void TableChanged(const Change& change) = 0;
    // Pending edits go into the row, which is about to be posted.
    virtual void UpdateData() = 0;
    // The table is being destroyed.
    virtual void TableDestroyed() = 0;

protected:
    ~TableObserver() = default;
};
