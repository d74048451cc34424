#pragma once

namespace notification {

// The badge's counters. All zero is the badge's first state.
struct UnreadCount {
    int total = 0;
    int order = 0;
    int promo = 0;
    int system = 0;

    bool operator==(const UnreadCount &) const = default;
};

} // namespace notification
