#pragma once

#include <QList>

// One page of a list answer and the paging around it; a page count of 0 means not known.
template <class T>
struct Page {
    QList<T> items;
    int total = 0;
    int page = 1;
    int totalPages = 0;

    bool hasMore() const { return page < totalPages; }
    bool operator==(const Page &) const = default;
};
