#pragma once

#include <QString>

namespace standin {
class DocumentStore;
} // namespace standin

namespace standin::seed {

// The seven-day check-in streak: its settings (enabled, 5 to 50 coins, a day-7 bonus of 100) and
// claims by the order customers over the last days, some today and some on day 7.
void seedStreak(DocumentStore &documents);

inline const QString kStreakConfig = QStringLiteral("streak_config");
inline const QString kStreakClaims = QStringLiteral("streak_claims");
inline constexpr const char *kStreakConfigId = "66c5a0000000000000000001";

} // namespace standin::seed
