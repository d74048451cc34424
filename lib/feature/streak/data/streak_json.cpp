/*
 * Converts between the streak JSON and the domain records. The public readers are built from the
 * small helpers integer, text, flag and objects, which decide what a missing or odd value becomes.
 * A wrong kind in one number or list stops the whole read, while list entries that are not objects
 * are passed over. The writers work the other way and produce the body for saving the settings,
 * without the on/off flag.
 */
#include "feature/streak/data/streak_json.h"

#include "core/utils/wire_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace streak {

namespace streak_json_detail {

qint64 integer(const Json &object, const char *key) {
    const Json *value = wire_json::present(object, key);
    if (!value) return 0;
    if (value->is_number_integer()) return value->get<qint64>();
    if (value->is_number_unsigned()) return qint64(std::min<quint64>(value->get<quint64>(), std::numeric_limits<qint64>::max()));
    if (!value->is_number()) wire_json::wrongKind(key, "a number");
    // Cuts toward zero on both sides: 12.9 gives 12 and -12.9 gives -12.
    const double cut = std::trunc(value->get<double>());
    // Clamping cannot repair a NaN, and converting one to an integer is undefined, so it is
    // refused before the next line.
    if (!std::isfinite(cut)) wire_json::wrongKind(key, "a finite number");
    // The bounds lie just inside the qint64 range of about 9.223e18, so the conversion cannot
    // overflow: 1e19 becomes 9200000000000000000.
    return qint64(std::clamp(cut, -9.2e18, 9.2e18));
}

QString text(const Json &object, const char *key) {
    const Json *value = wire_json::present(object, key);
    if (!value) return {};
    // Strings are taken directly because dump would put quotes around them. Other kinds use dump,
    // so the number 5 reads as "5".
    if (value->is_string()) return json::qstr(value->get<std::string>());
    return json::qstr(value->dump());
}

// Absent means on; a word "true" is not the JSON value.
bool flag(const Json &object, const char *key) {
    const Json *value = wire_json::present(object, key);
    return !value || (value->is_boolean() && value->get<bool>());
}

template <class Item>
QList<Item> objects(const Json &object, const char *key, Item (*read)(const Json &)) {
    QList<Item> out;
    const Json *list = wire_json::present(object, key);
    if (!list) return out;
    if (!list->is_array()) wire_json::wrongKind(key, "a list");
    // A list holding one object, a 5 and a null gives one item. An object with a wrong kind inside
    // still throws through its reader.
    for (const auto &item : *list)
        if (item.is_object()) out.append(read(item));
    return out;
}

StreakDistribution distributionFromJson(const Json &json) {
    return {integer(json, "day"), integer(json, "count")};
}

} // namespace streak_json_detail

namespace sjd = streak_json_detail;

StreakDayAdmin streakDayFromJson(const Json &json) {
    // The braces fill StreakDayAdmin in declaration order. Coins and bonus coins share a type, so
    // reordering the struct's fields would swap them without a compile error.
    return {sjd::integer(json, "day"), sjd::integer(json, "coins"), sjd::integer(json, "bonus_coins"),
            sjd::text(json, "note_en"), sjd::text(json, "note_km")};
}

StreakConfigAdmin streakConfigFromJson(const Json &json) {
    StreakConfigAdmin config;
    config.isEnabled = sjd::flag(json, "is_enabled");
    config.themeColor = sjd::text(json, "theme_color");
    // The line above has overwritten the struct's own default, so it is put back here when the
    // colour is absent, null or empty.
    if (config.themeColor.isEmpty()) config.themeColor = kStreakDefaultTheme;
    config.titleEn = sjd::text(json, "title_en");
    config.titleKm = sjd::text(json, "title_km");
    config.descriptionEn = sjd::text(json, "description_en");
    config.descriptionKm = sjd::text(json, "description_km");
    config.days = sjd::objects(json, "days", &streakDayFromJson);
    // Days arriving as 3, 1, 2 are held as 1, 2, 3. Equal day numbers keep their arrival order,
    // which keeps row positions predictable for the page.
    std::stable_sort(config.days.begin(), config.days.end(),
                     [](const StreakDayAdmin &a, const StreakDayAdmin &b) { return a.day < b.day; });
    return config;
}

StreakStats streakStatsFromJson(const Json &json) {
    StreakStats stats;
    stats.activeParticipants = sjd::integer(json, "active_participants");
    stats.claimedToday = sjd::integer(json, "claimed_today");
    stats.day7Completions = sjd::integer(json, "day7_completions");
    stats.totalClaims = sjd::integer(json, "total_claims");
    stats.totalCoinsDistributed = sjd::integer(json, "total_coins_distributed");
    stats.streakDistribution = sjd::objects(json, "streak_distribution", &sjd::distributionFromJson);
    return stats;
}

Json streakDayToJson(const StreakDayAdmin &day) {
    Json out{{"day", day.day}, {"coins", day.coins}};
    // A bonus of 0 is left out and reads back as 0, because integer treats a missing key as 0.
    if (day.bonusCoins > 0) out["bonus_coins"] = day.bonusCoins;
    if (!day.noteEn.isEmpty()) out["note_en"] = json::str(day.noteEn);
    if (!day.noteKm.isEmpty()) out["note_km"] = json::str(day.noteKm);
    return out;
}

Json streakConfigUpdateJson(const StreakConfigAdmin &config) {
    // Starts as an array so that settings without days give an empty list and not null.
    Json days = Json::array();
    for (const auto &day : config.days) days.push_back(streakDayToJson(day));
    return Json{{"theme_color", json::str(config.themeColor)},
                {"title_en", json::str(config.titleEn)},
                {"title_km", json::str(config.titleKm)},
                {"description_en", json::str(config.descriptionEn)},
                {"description_km", json::str(config.descriptionKm)},
                {"days", days}};
}

} // namespace streak
