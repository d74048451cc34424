#pragma once

#include "feature/streak/domain/streak_records.h"

#include <QString>

#include <optional>

namespace streak {

struct StreakConfigState {
    bool loading = true;
    bool saving = false;
    bool busy = false;  // the enable switch is waiting
    std::optional<QString> error;
    std::optional<StreakConfigAdmin> config;
    std::optional<StreakStats> stats;
    int version = 0;  // one up on every edit, save and switch
    bool operator==(const StreakConfigState &) const = default;
};

} // namespace streak
