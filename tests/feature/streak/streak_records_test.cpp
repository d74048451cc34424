// The streak's records as read and written, the save refusals, the reward curve and the row names.
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "feature/streak/data/streak_json.h"
#include "feature/streak/presentation/streak_config_cubit.h"
#include "feature/streak/presentation/streak_config_page.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace streak_records_test {

using namespace streak;

// A missing or null switch counts as on, while a value of another kind than boolean, such as
// "true" or 1, counts as off. A missing or empty colour falls back to the default, and a number is
// turned into its text, so 5 becomes "5".
TEST(StreakRecords, TheSwitchAndColourReadByTheirRules) {
    struct Case {
        Json json;
        bool enabled;
        QString colour;
    };
    const Case cases[] = {
        {Json::object(), true, QStringLiteral("#FFB300")},
        {{{"is_enabled", nullptr}, {"theme_color", ""}}, true, QStringLiteral("#FFB300")},
        {{{"is_enabled", false}, {"theme_color", "#112233"}}, false, QStringLiteral("#112233")},
        {{{"is_enabled", "true"}}, false, QStringLiteral("#FFB300")},  // the word is not the value
        {{{"is_enabled", 1}, {"theme_color", 5}}, false, QStringLiteral("5")},
    };
    for (const auto &c : cases) {
        const auto config = streakConfigFromJson(c.json);
        EXPECT_EQ(config.isEnabled, c.enabled) << c.json.dump();
        EXPECT_EQ(config.themeColor, c.colour) << c.json.dump();
    }
}

TEST(StreakRecords, DaysAreSortedSkippedWhenNotObjectsAndWrittenBack) {
    // Five entries in the wrong order, two of them no objects: three days remain, sorted by
    // number.
    const Json json = Json::parse(R"({"title_en": "Check in", "is_enabled": false, "days": [
        {"day": 3, "coins": 30.9, "note_km": "ក"}, "junk", {"day": 1, "coins": 10, "bonus_coins": 0, "note_en": ""},
        {"day": 2, "coins": 20, "bonus_coins": 5, "note_en": "Two"}, null]})");
    const auto config = streakConfigFromJson(json);
    ASSERT_EQ(config.days.size(), 3);
    EXPECT_EQ(config.days.at(0).day, 1);
    EXPECT_EQ(config.days.at(2).coins, 30);  // cut toward zero
    const Json body = streakConfigUpdateJson(config);
    // The switch was read as false, yet it is left out of the update body, so saving the days
    // cannot move it.
    EXPECT_FALSE(body.contains("is_enabled"));
    EXPECT_EQ(body.at("title_en"), "Check in");
    EXPECT_EQ(body.at("theme_color"), "#FFB300");
    // Day 1 loses its zero bonus and empty note, and 30.9 goes out as 30. Comparing the dumped
    // text checks the order of the keys as well.
    EXPECT_EQ(body.at("days").dump(),
              R"([{"day":1,"coins":10},{"day":2,"coins":20,"bonus_coins":5,"note_en":"Two"},{"day":3,"coins":30,"note_km":"ក"}])");
}

TEST(StreakRecords, AWrongKindFailsTheWholeReading) {
    for (const char *text : {R"({"days": [{"day": "1"}]})", R"({"days": {"day": 1}})", R"({"active_participants": "3"})"}) {
        const Json json = Json::parse(text);
        // Both readers run on each text because the wrong kinds are spread over the two records; a
        // throw from either one satisfies the check.
        EXPECT_THROW(
            {
                streakConfigFromJson(json);
                streakStatsFromJson(json);
            },
            JsonReadError)
            << text;
    }
    // Null and stray entries are milder than a wrong kind: the null count reads as 0, and the bare
    // 7 is skipped while its neighbour is kept.
    const auto stats = streakStatsFromJson(Json::parse(
        R"({"active_participants": 4, "claimed_today": null, "total_coins_distributed": 900,
            "streak_distribution": [{"day": 2, "count": 3}, 7]})"));
    EXPECT_EQ(stats.activeParticipants, 4);
    EXPECT_EQ(stats.claimedToday, 0);
    EXPECT_EQ(stats.totalCoinsDistributed, 900);
    EXPECT_EQ(stats.streakDistribution, (QList<StreakDistribution>{{2, 3}}));
}

// Day i + 1 gets the i-th count, with no bonus and no notes. The length is not checked, so that
// tests can build weeks that are too short or too long.
QList<StreakDayAdmin> streakRecordsDays(const QList<qint64> &coins) {
    QList<StreakDayAdmin> days;
    for (int i = 0; i < coins.size(); ++i) days.append({i + 1, coins.at(i), 0, {}, {}});
    return days;
}

TEST(StreakRecords, OnlySevenDaysWithoutNegativeCoinsMayBeSaved) {
    struct Case {
        QList<qint64> coins;
        std::optional<QString> refusal;
    };
    // validate() gives the key of a text, or nothing when the save may go ahead. A week of zeros
    // is allowed; six or eight days and a negative count are not.
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 6, 7}, std::nullopt},
        {{0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {{1, 2, 3, 4, 5, 6}, QStringLiteral("streak_admin.need_seven")},
        {{1, 2, 3, 4, 5, 6, 7, 8}, QStringLiteral("streak_admin.need_seven")},
        {{1, 2, -3, 4, 5, 6, 7}, QStringLiteral("streak_admin.coins_invalid")},
    };
    for (const auto &c : cases) {
        StreakConfigAdmin config;
        config.days = streakRecordsDays(c.coins);
        EXPECT_EQ(StreakConfigCubit::validate(config), c.refusal) << c.coins.size();
    }
    StreakConfigAdmin bonus;
    bonus.days = streakRecordsDays({1, 2, 3, 4, 5, 6, 7});
    bonus.days[6].bonusCoins = -5;  // the bonus has no rule
    EXPECT_EQ(StreakConfigCubit::validate(bonus), std::nullopt);
}

TEST(StreakRecords, TheCurveScalesTotalsToTheLargestWithAFloor) {
    auto days = streakRecordsDays({10, 20, 30, 40, 50, 60, 0});
    const auto heights = streakCurveHeights(days);
    ASSERT_EQ(heights.size(), 7);
    // The largest total, 60, fills the height of 70, so day 1 with 10 gets 70 * 10 / 60, about
    // 11.67.
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(heights.at(i), 70.0 * (i + 1) * 10 / 60) << i;
    EXPECT_DOUBLE_EQ(heights.at(6), 70.0 * 0.05);
    // Day 7 now totals 120 and sets the scale, which halves day 6: 70 * 60 / 120 = 35.
    days[6].bonusCoins = 120;  // the bonus counts toward the total
    EXPECT_DOUBLE_EQ(streakCurveHeights(days).at(6), 70.0);
    EXPECT_DOUBLE_EQ(streakCurveHeights(days).at(5), 35.0);
    // With all totals at zero there is no largest one to divide by, and each bar stands at the
    // floor.
    for (double h : streakCurveHeights(streakRecordsDays({0, 0, 0}))) EXPECT_DOUBLE_EQ(h, 3.5);
}

TEST(StreakRecords, RowsBeyondTheSeventhHaveAFallbackName) {
    EXPECT_EQ(streakRowName(0), QStringLiteral("Monday"));
    EXPECT_EQ(streakRowName(6), QStringLiteral("Sunday"));
    // The fallback's wording is left open here; what counts is that it is not empty and that two
    // extra rows can be told apart.
    EXPECT_FALSE(streakRowName(7).isEmpty());
    EXPECT_NE(streakRowName(7), streakRowName(8));
}

} // namespace streak_records_test
