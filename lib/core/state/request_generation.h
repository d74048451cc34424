#pragma once

#include <QtGlobal>

// "Latest answer wins": every load takes a ticket; an answer whose ticket is no longer current
// belongs to a load that a newer one replaced and is dropped.
class RequestGeneration {
public:
    using Ticket = quint64;

    Ticket next() { return ++current_; }
    bool isCurrent(Ticket ticket) const { return ticket == current_; }
    // The ticket of the latest load, for work that belongs to it (a further page of its list).
    Ticket current() const { return current_; }
    // Makes every outstanding ticket stale without starting a new load.
    void invalidate() { ++current_; }

private:
    Ticket current_ = 0;
};
