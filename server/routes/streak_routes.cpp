/*
 * Serves the streak settings and figures behind a required device header. The settings live in one
 * document: both writers check the body first, change that document and then answer with a fresh
 * read of it, so the client sees what was stored. The week is sent as a whole and kept sorted by
 * day. The figures are counted anew from the full list of claims at each call and do not depend on
 * the settings.
 */
#include "routes/streak_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "seed/streak_seed.h"
#include "store/ids.h"

#include <QDateTime>
#include <QRegularExpression>

#include <map>
#include <set>

namespace standin {

namespace streak_routes_detail {

constexpr qint64 kMaxCoins = 1'000'000;
constexpr qint64 kDayMs = 24LL * 3600 * 1000;

HttpError refused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// Wraps a handler so that the check runs before it. Only the presence of the header counts here:
// blanks alone are treated as absent, and the value is not compared with anything.
Handler withDevice(Handler handler) {
    return [handler = std::move(handler)](const Request &request) {
        if (request.headers.value(QStringLiteral("x-device-id")).trimmed().isEmpty())
            throw HttpError(400, QStringLiteral("X-Device-Id is required"), QStringLiteral("device_required"));
        return handler(request);
    };
}

Json config(Backend &backend) {
    auto stored = backend.documents().get(seed::kStreakConfig, QString::fromLatin1(seed::kStreakConfigId));
    if (!stored) throw HttpError(404, QStringLiteral("The streak is not set up"), QStringLiteral("not_found"));
    Json shown = *stored;
    for (const char *internal : {"_id", "created_at", "updated_at"}) shown.erase(internal);
    return shown;
}

// An absent or null amount is an error when required and 0 otherwise. A JSON 5.0 is refused, as it
// parses as a floating-point number.
qint64 coinsOf(const Json &day, const char *key, bool required) {
    const auto it = day.find(key);
    if (it == day.end() || it->is_null()) {
        if (required) throw refused(QStringLiteral("Every day needs %1").arg(QLatin1String(key)));
        return 0;
    }
    if (!it->is_number_integer() || it->get<qint64>() < 0 || it->get<qint64>() > kMaxCoins)
        throw refused(QStringLiteral("%1 must be a whole number from 0 to %2").arg(QLatin1String(key)).arg(kMaxCoins));
    return it->get<qint64>();
}

std::optional<std::string> textOf(const Json &body, const char *key, int longest) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::nullopt;
    // The length is counted on the QString, not in UTF-8 bytes, so text outside ASCII is not cut
    // short by its longer encoding.
    if (!it->is_string() || qstr(it->get<std::string>()).size() > longest)
        throw refused(QStringLiteral("%1 must be a text of at most %2 characters").arg(QLatin1String(key)).arg(longest));
    return it->get<std::string>();
}

Json checkedDays(const Json &body) {
    const auto it = body.find("days");
    // Seven entries, each numbered from 1 to 7 and none twice, can only be the complete week, so
    // no separate search for a missing day is needed.
    if (it == body.end() || !it->is_array() || it->size() != 7)
        throw refused(QStringLiteral("days must list exactly seven days"));
    std::map<qint64, Json> byNumber;
    for (const auto &day : *it) {
        if (!day.is_object()) throw refused(QStringLiteral("days must list objects"));
        const auto number = day.find("day");
        if (number == day.end() || !number->is_number_integer() || number->get<qint64>() < 1 || number->get<qint64>() > 7)
            throw refused(QStringLiteral("day must be a whole number from 1 to 7"));
        const qint64 n = number->get<qint64>();
        if (byNumber.count(n)) throw refused(QStringLiteral("day %1 is listed twice").arg(n));
        Json kept{{"day", n}, {"coins", coinsOf(day, "coins", true)}, {"bonus_coins", coinsOf(day, "bonus_coins", false)}};
        for (const char *note : {"note_en", "note_km"})
            if (auto text = textOf(day, note, 200)) kept[note] = *text;
        byNumber[n] = kept;
    }
    // The map is ordered by day number, so entries sent as 7, 1, 2 and so on are stored from 1 to
    // 7.
    Json days = Json::array();
    for (auto &[n, day] : byNumber) days.push_back(day);
    return days;
}

Reply putConfig(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    if (!body.is_object()) throw refused(QStringLiteral("The settings must be an object"));
    // The days are required on each save, while an absent text or colour is left out of the
    // changes. Everything is checked before the one update, so a refusal writes nothing.
    Json changes{{"days", checkedDays(body)}};
    if (auto colour = textOf(body, "theme_color", 7)) {
        static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
        if (!hex.match(qstr(*colour)).hasMatch()) throw refused(QStringLiteral("theme_color must be #RRGGBB"));
        changes["theme_color"] = *colour;
    }
    for (const char *key : {"title_en", "title_km"})
        if (auto text = textOf(body, key, 120)) changes[key] = *text;
    for (const char *key : {"description_en", "description_km"})
        if (auto text = textOf(body, key, 1000)) changes[key] = *text;
    backend.documents().update(seed::kStreakConfig, QString::fromLatin1(seed::kStreakConfigId), changes);
    return envelope(config(backend), QStringLiteral("Streak settings saved"));
}

Reply setEnabled(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    const auto it = body.is_object() ? body.find("is_enabled") : body.end();
    if (!body.is_object() || it == body.end() || !it->is_boolean()) throw refused(QStringLiteral("is_enabled must be true or false"));
    // Called for its 404: without a settings document the switch stops before the update.
    config(backend);
    backend.documents().update(seed::kStreakConfig, QString::fromLatin1(seed::kStreakConfigId), Json{{"is_enabled", it->get<bool>()}});
    return envelope(config(backend), QStringLiteral("Streak switched"));
}

// Participants are users whose last claim is under two days old; the distribution counts them by
// the day they reached.
Reply stats(Backend &backend) {
    const qint64 now = backend.clockMs();
    // Taking off the remainder gives midnight UTC: 200,000,000 ms less 27,200,000 is 172,800,000,
    // the start of the third day. The bounds are texts because claimed_at is compared as text,
    // which orders by time only while both have the isoUtc format.
    const std::string todayStart = str(isoUtc(now - now % kDayMs));
    const std::string aliveSince = str(isoUtc(now - 2 * kDayMs));
    qint64 claimedToday = 0, day7 = 0, total = 0, coins = 0;
    std::map<std::string, std::pair<std::string, qint64>> latest;  // user → (claimed at, day)
    for (const auto &claim : backend.documents().all(seed::kStreakClaims)) {
        const std::string at = claim.value("claimed_at", "");
        const std::string user = claim.value("user_id", "");
        const qint64 day = claim.value("day", qint64(0));
        ++total;
        coins += claim.value("coins", qint64(0));
        if (at >= todayStart) ++claimedToday;
        // Counts claims, not users: one user who claimed day 7 twice adds 2.
        if (day == 7) ++day7;
        auto &last = latest[user];
        // A new user starts with an empty time, so the first claim always replaces it; at equal
        // times the claim listed later wins.
        if (at >= last.first) last = {at, day};
    }
    std::map<qint64, qint64> reached;
    qint64 active = 0;
    for (const auto &[user, last] : latest) {
        // Only the last claim decides: day 3 claimed 47 hours ago counts under day 3, while 49
        // hours ago drops the user.
        if (last.first < aliveSince) continue;
        ++active;
        ++reached[last.second];
    }
    Json distribution = Json::array();
    // Asking the map for a day nobody reached gives 0, so all seven days are listed.
    for (qint64 day = 1; day <= 7; ++day) distribution.push_back({{"day", day}, {"count", reached[day]}});
    return envelope(Json{{"active_participants", active},
                         {"claimed_today", claimedToday},
                         {"day7_completions", day7},
                         {"total_claims", total},
                         {"total_coins_distributed", coins},
                         {"streak_distribution", distribution}});
}

} // namespace streak_routes_detail

void addStreakRoutes(Router &router, Backend &backend) {
    namespace d = streak_routes_detail;
    auto *b = &backend;
    const Access admin = Access::of(Caller::session);
    const auto adminRoute = [&](const char *method, const char *pattern, Handler handler) {
        router.add(QLatin1String(method), QLatin1String(pattern), admin, d::withDevice(std::move(handler)));
    };
    adminRoute("GET", "super-admin/streak/config", [b](const Request &) { return envelope(d::config(*b)); });
    adminRoute("PUT", "super-admin/streak/config", [b](const Request &r) { return d::putConfig(*b, r); });
    adminRoute("POST", "super-admin/streak/enable", [b](const Request &r) { return d::setEnabled(*b, r); });
    adminRoute("GET", "super-admin/streak/stats", [b](const Request &) { return d::stats(*b); });
}

} // namespace standin
