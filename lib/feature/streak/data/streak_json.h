#pragma once

#include "core/utils/json.h"
#include "feature/streak/domain/streak_records.h"

// The streak readers: an integer is any JSON number cut toward zero (absent or null 0, another
// kind throws JsonReadError), a text is any value's text form (absent or null ""), a flag is
// true when absent or null and otherwise only for JSON true.
namespace streak {

StreakDayAdmin streakDayFromJson(const Json &json);
StreakConfigAdmin streakConfigFromJson(const Json &json);
StreakStats streakStatsFromJson(const Json &json);

// "day" and "coins" always, "bonus_coins" above 0, notes when not empty.
Json streakDayToJson(const StreakDayAdmin &day);
// The settings as loaded with the days in list order; never "is_enabled".
Json streakConfigUpdateJson(const StreakConfigAdmin &config);

} // namespace streak
