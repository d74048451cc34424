/*
 * Writes one settings document for the check-in streak and the past claims of order customers 1 to
 * 8. Both parts read the same coin table, so the amount of a claim agrees with the setting for its
 * day. Claim times are counted back from the clock at seeding, which keeps the streaks recent
 * whenever the data is made.
 */
#include "seed/streak_seed.h"

#include "seed/order_seed.h"
#include "store/document_store.h"
#include "store/ids.h"

#include <algorithm>

namespace standin::seed {

void seedStreak(DocumentStore &documents) {
    Json days = Json::array();
    const qint64 coins[] = {5, 10, 15, 20, 25, 30, 50};
    for (int day = 1; day <= 7; ++day) {
        Json entry{{"day", day}, {"coins", coins[day - 1]}};
        if (day == 7) {
            entry["bonus_coins"] = 100;
            entry["note_en"] = "Grand prize";
            entry["note_km"] = "រង្វាន់ធំ";
        }
        days.push_back(entry);
    }
    documents.insertWithId(kStreakConfig, Json{{"_id", kStreakConfigId},
                                               {"is_enabled", true},
                                               {"theme_color", "#FFB300"},
                                               {"title_en", "Daily check-in"},
                                               {"title_km", "ចុះឈ្មោះប្រចាំថ្ងៃ"},
                                               {"description_en", "Check in seven days in a row for a grand prize."},
                                               {"description_km", "ចុះឈ្មោះប្រាំពីរថ្ងៃជាប់គ្នា ដើម្បីទទួលរង្វាន់ធំ។"},
                                               {"days", days}});
    // Customer n has claimed days 1..(n % 7 + 1), the last one today for the odd ones. "Today"
    // stays inside the day the stats count, even when the data is seeded just after midnight.
    constexpr qint64 kDayMs = 24LL * 3600 * 1000;
    const qint64 now = nowMs();
    // One minute ago, but not before midnight UTC: seeded at 00:00:20, the claim falls on 00:00:00
    // instead of 23:59:20 the day before.
    const qint64 todayAt = std::max(now - 60LL * 1000, now - now % kDayMs);
    for (int n = 1; n <= 8; ++n) {
        // Customer 6 alone reaches day 7; customer 7 wraps round to day 1 and customer 8 to day 2.
        const int reached = n % 7 + 1;
        const qint64 lastAt = n % 2 == 1 ? todayAt : now - kDayMs;
        for (int day = 1; day <= reached; ++day) {
            // The bonus is added to the day's own coins, so the seventh claim pays 50 + 100 = 150.
            const qint64 paid = coins[day - 1] + (day == 7 ? 100 : 0);
            // Day `reached` falls on lastAt and the days before it 24 hours apart: customer 3 has
            // days 1 to 4, day 1 being three days before today's claim.
            documents.create(kStreakClaims, Json{{"user_id", str(orderCustomerId(n))},
                                                 {"day", day},
                                                 {"coins", paid},
                                                 {"claimed_at", str(isoUtc(lastAt - (reached - day) * kDayMs))}});
        }
    }
}

} // namespace standin::seed
