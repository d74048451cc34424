#pragma once

#include <QDate>

// A chosen span of whole local days, both included.
struct DateRange {
    QDate first;
    QDate last;
    bool operator==(const DateRange &) const = default;
};
