#pragma once

#include "core/utils/json_value.h"
#include "feature/streak/domain/streak_records.h"

#include <qcoro/qcorotask.h>

namespace streak {

// The platform's streak programme: its settings, the switch and the participation figures.
class StreakAdminRepository {
public:
    virtual ~StreakAdminRepository() = default;

    virtual QCoro::Task<StreakConfigAdmin> getConfig() = 0;
    // The saved settings.
    virtual QCoro::Task<StreakConfigAdmin> updateConfig(JsonValue body) = 0;
    // The whole settings after the change.
    virtual QCoro::Task<StreakConfigAdmin> setEnabled(bool enabled) = 0;
    virtual QCoro::Task<StreakStats> getStats() = 0;
};

} // namespace streak
