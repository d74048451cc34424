#pragma once

#include "core/utils/json.h"

namespace notification {

// The badge's counters. All zero is the badge's first state.
struct UnreadCount {
    int total = 0;
    int order = 0;
    int promo = 0;
    int system = 0;

    bool operator==(const UnreadCount &) const = default;
};

// Reads "total", "order", "promo" and "system"; a value that is no number and no decimal text gives 0.
UnreadCount unreadCountFromJson(const Json &json);

} // namespace notification
