/*
 * A vector-backed list template whose index-taking methods (Items, Delete) go through Check, which
 * throws Exception naming the bad index. The item-taking methods (IndexOf, Contains, Remove)
 * search linearly with the element's operator== and report a missing item as -1 rather than
 * throwing.
 */
#pragma once

#include "rtl/Exceptions.h"

#include <QString>

#include <algorithm>
#include <vector>

// The library's typed list: elements kept by value, in insertion order, with
// bounds-checked access.
template <typename T> class TypedList
{
public:
    int Count() const { return static_cast<int>(items_.size()); }

    T& Items(int index)
    {
        Check(index);
        return items_[static_cast<std::size_t>(index)];
    }

    const T& Items(int index) const
    {
        Check(index);
        return items_[static_cast<std::size_t>(index)];
    }

    int Add(const T& item)
    {
        items_.push_back(item);
        // The new element's index is its position after push_back, so the first Add on an empty
        // list returns 0.
        return Count() - 1;
    }

    int IndexOf(const T& item) const
    {
        const auto it = std::find(items_.begin(), items_.end(), item);
        return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
    }

    bool Contains(const T& item) const { return IndexOf(item) != -1; }

    int Remove(const T& item)
    {
        const int index = IndexOf(item);
        // Only the first equal element is erased and any later duplicates stay; a missing item
        // leaves the list unchanged and returns -1.
        if (index != -1)
            items_.erase(items_.begin() + index);
        return index;
    }

    void Delete(int index)
    {
        Check(index);
        items_.erase(items_.begin() + index);
    }

    void Clear() { items_.clear(); }

    // Room for a known number of elements; changes nothing else.
    void Reserve(int count) { items_.reserve(static_cast<std::size_t>(std::max(count, 0))); }

    // Two lists are equal when they hold equal elements in the same order.
    bool operator==(const TypedList&) const = default;

private:
    void Check(int index) const
    {
        // Valid indexes run from 0 to Count() - 1, so an empty list rejects every index.
        if (index < 0 || index >= Count())
            throw Exception(QStringLiteral("Index out of bounds (") + QString::number(index) +
                            QStringLiteral(")"));
    }

    std::vector<T> items_;
};
