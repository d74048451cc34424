/*
 * Manages prize wheels: the games, the slices on them and figures drawn from recorded spins. Game
 * and slice bodies are first checked and rebuilt by gameChanges and itemChanges into a fresh
 * object of known keys, so unknown keys are dropped before storing. Rules that span several fields
 * or slices are checked afterwards on the merged result. Slices and spins point to their game by
 * "game_id", and detail and summary join them at read time. Going live has a route of its own
 * because it depends on the slices. The seed at the end writes straight to the store, past these
 * checks.
 */
#include "routes/spin_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "seed/category_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "store/upload_store.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <cmath>
#include <map>

namespace standin {

namespace spin_routes_detail {

const QString kGames = QStringLiteral("spin_games");
const QString kItems = QStringLiteral("spin_items");
const QString kSpins = QStringLiteral("spin_spins");

// The words a slice's "type" may hold. itemChanges tests against this list and also prints it in
// its refusal, so a new type added here is accepted and named at once; needsCoupon has to be
// looked at as well.
const QStringList &rewardTypes() {
    static const QStringList types{QStringLiteral("coins"),    QStringLiteral("coupon"),  QStringLiteral("discount"),
                                   QStringLiteral("free_shipping"), QStringLiteral("mystery"), QStringLiteral("product"),
                                   QStringLiteral("nothing")};
    return types;
}

// For these types itemChanges insists on a coupon_config or a coupon_code; for the others it
// ignores both.
bool needsCoupon(const QString &type) {
    return type == QLatin1String("coupon") || type == QLatin1String("discount") || type == QLatin1String("free_shipping");
}

HttpError refused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// Wraps a handler so that a request with a missing or blank device header gets 400 before the
// handler runs. Only presence is tested; the value is not passed on.
Handler withDevice(Handler handler) {
    return [handler = std::move(handler)](const Request &request) {
        if (request.headers.value(QStringLiteral("x-device-id")).trimmed().isEmpty())
            throw HttpError(400, QStringLiteral("X-Device-Id is required"), QStringLiteral("device_required"));
        return handler(request);
    };
}

// Treats an explicit null like a missing key. The pointer leads into the body, so it holds only as
// long as that object lives unchanged.
const Json *field(const Json &body, const char *key) {
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

// Both bounds are allowed values. The test is on the JSON type, not only the value: 5 passes,
// while 5.0 is parsed as a floating-point number and is refused.
qint64 whole(const Json &body, const char *key, qint64 low, qint64 high) {
    const Json &value = requireField(body, key);
    if (!value.is_number_integer() || value.get<qint64>() < low || value.get<qint64>() > high)
        throw refused(QStringLiteral("%1 must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(low).arg(high));
    return value.get<qint64>();
}

double number(const Json &body, const char *key, double low, double high) {
    const Json &value = requireField(body, key);
    // The finiteness test is needed beside the bounds, because NaN compares false with both and
    // would otherwise pass.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < low || value.get<double>() > high)
        throw refused(QStringLiteral("%1 must be a number from %2 to %3").arg(QLatin1String(key)).arg(low).arg(high));
    return value.get<double>();
}

bool flag(const Json &body, const char *key) {
    const Json &value = requireField(body, key);
    if (!value.is_boolean()) throw refused(QStringLiteral("%1 must be true or false").arg(QLatin1String(key)));
    return value.get<bool>();
}

// Returns the text untrimmed; callers that want it trimmed do so themselves. The length is
// measured before trimming and in UTF-16 units, so 100 letters and a trailing space are too long
// for a limit of 100.
QString text(const Json &body, const char *key, int maxLength, bool required) {
    const Json &value = requireField(body, key);
    if (!value.is_string()) throw refused(QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
    const QString out = qstr(value.get<std::string>());
    if (required && out.trimmed().isEmpty()) throw refused(QStringLiteral("%1 is required").arg(QLatin1String(key)));
    if (out.size() > maxLength) throw refused(QStringLiteral("%1 is too long").arg(QLatin1String(key)));
    return out;
}

QString colour(const Json &body, const char *key) {
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    // The longest form, "#" with eight digits, has 9 characters, so a longer text is refused as
    // too long before the pattern is tried.
    const QString value = text(body, key, 9, true);
    if (!pattern.match(value).hasMatch()) throw refused(QStringLiteral("%1 must be a colour code").arg(QLatin1String(key)));
    return value;
}

// Gives null for a missing or null date, and otherwise one fixed UTC form with milliseconds. A
// time of 07:00 at +07:00 is stored as 00:00:00.000Z of the same day. A text without an offset is
// read in the server's local zone.
Json dateOrNull(const Json &body, const char *key) {
    const Json *value = field(body, key);
    if (!value) return nullptr;
    if (!value->is_string()) throw refused(QStringLiteral("%1 must be a date").arg(QLatin1String(key)));
    const auto parsed = QDateTime::fromString(qstr(value->get<std::string>()), Qt::ISODateWithMs);
    if (!parsed.isValid()) throw refused(QStringLiteral("%1 must be a date").arg(QLatin1String(key)));
    return str(parsed.toUTC().toString(Qt::ISODateWithMs));
}

// The general fields a body gives, checked; `creating` asks only for the name.
Json gameChanges(const Json &body, bool creating) {
    Json out = Json::object();
    // On creation a null counts as not given, so the route's default stands; on an update it goes
    // on to the field's own check. The contains test must come first, as at() throws on a missing
    // key.
    const auto has = [&](const char *key) { return body.contains(key) && !(creating && body.at(key).is_null()); };
    if (creating || has("name")) {
        if (!body.contains("name")) throw refused(QStringLiteral("name is required"));
        out["name"] = str(text(body, "name", 100, true).trimmed());
    }
    for (const char *key : {"description_en", "description_km"})
        if (has(key)) out[key] = str(text(body, key, 1000, false));
    if (has("is_enabled")) out["is_enabled"] = flag(body, "is_enabled");
    if (has("priority")) out["priority"] = whole(body, "priority", -1000, 1000);
    if (has("cost_per_spin")) out["cost_per_spin"] = whole(body, "cost_per_spin", 0, 1'000'000);
    if (has("free_spins_per_day")) out["free_spins_per_day"] = whole(body, "free_spins_per_day", 0, 100);
    if (has("max_spins_per_day")) out["max_spins_per_day"] = whole(body, "max_spins_per_day", 0, 1000);
    if (has("theme_color")) out["theme_color"] = str(colour(body, "theme_color"));
    // The dates use a plain contains test instead of has, since null has a meaning here: it
    // removes the limit on that side.
    if (body.contains("starts_at")) out["starts_at"] = dateOrNull(body, "starts_at");
    if (body.contains("ends_at")) out["ends_at"] = dateOrNull(body, "ends_at");
    // Comparing the texts gives the order in time because dateOrNull has written both in the same
    // UTC form. Equal dates pass, and a null on either side leaves nothing to compare.
    if (out.contains("starts_at") && out.contains("ends_at") && out["starts_at"].is_string() && out["ends_at"].is_string() &&
        out["ends_at"].get<std::string>() < out["starts_at"].get<std::string>())
        throw refused(QStringLiteral("ends_at must not be before starts_at"));
    return out;
}

// The free spins are part of the day's spins, so they cannot outnumber them. A maximum of 0 is
// the default of 10, as the apps read it.
void requireFreeWithinDaily(const Json &game) {
    // Needs the whole game, not only the changes: with 5 free spins stored, a body that lowers
    // just the maximum to 3 is caught only once the two are merged.
    const int daily = game.value("max_spins_per_day", 0);
    if (game.value("free_spins_per_day", 0) > (daily == 0 ? 10 : daily))
        throw refused(QStringLiteral("free_spins_per_day must not be above max_spins_per_day"));
}

// A prize's picture is one the administrator uploaded, or the one the slice holds already.
void requirePrizeImage(Backend &backend, const Request &request, const Json &item, const QString &held = {}) {
    // Call it after itemChanges, which has made sure that "image" is a text or null.
    uploads::requireOwnAddress(backend, uploads::uploaderOf(request), product_records::baseOf(request), QStringLiteral("image"),
                               textOf(item, "image"), {held});
}

Json couponConfig(const Json &body) {
    if (!body.is_object()) throw refused(QStringLiteral("coupon_config must be an object"));
    Json out = Json::object();
    // The type falls back to percent and the value to 0, and a percent of 0 is refused below. An
    // empty config therefore fails, and a percent coupon has to state its value.
    const QString type = body.contains("discount_type") ? text(body, "discount_type", 20, true) : QStringLiteral("percent");
    if (type != QLatin1String("percent") && type != QLatin1String("fixed") && type != QLatin1String("free_shipping"))
        throw refused(QStringLiteral("discount_type must be percent, fixed or free_shipping"));
    out["discount_type"] = str(type);
    const double value = body.contains("discount_value") ? number(body, "discount_value", 0, 1e9) : 0.0;
    if (type == QLatin1String("percent") && (value <= 0 || value > 100))
        throw refused(QStringLiteral("discount_value must be above 0 and at most 100 for a percent"));
    if (type == QLatin1String("fixed") && value <= 0) throw refused(QStringLiteral("discount_value must be above 0"));
    // Free shipping has no amount of its own, so a value sent with it is checked for range but
    // stored as 0.
    out["discount_value"] = type == QLatin1String("free_shipping") ? Json(0) : Json(value);
    // Optional limits: when missing or null, the key is left out of the config instead of being
    // stored as 0.
    for (const char *key : {"min_order_amount", "max_discount"})
        if (field(body, key)) out[key] = number(body, key, 0, 1e9);
    out["expiry_days"] = body.contains("expiry_days") ? whole(body, "expiry_days", 1, 365) : 7;
    if (field(body, "code_prefix")) out["code_prefix"] = str(text(body, "code_prefix", 12, false));
    // Only the form of the ids is checked here. Whether a category exists comes up at reading
    // time, in withCategories.
    if (const Json *categories = field(body, "applicable_categories")) {
        if (!categories->is_array()) throw refused(QStringLiteral("applicable_categories must be a list"));
        Json ids = Json::array();
        for (const auto &id : *categories) {
            if (!id.is_string() || id.get<std::string>().empty())
                throw refused(QStringLiteral("applicable_categories must hold category ids"));
            ids.push_back(id);
        }
        out["applicable_categories"] = std::move(ids);
    }
    return out;
}

// Builds a complete slice, not a partial change, for both creation and update. Optional fields
// that the body leaves out get their defaults, so an update without "weight" stores 0 and one
// without "order" stores 0 as well.
Json itemChanges(const Json &body) {
    Json out = Json::object();
    out["label_en"] = str(text(body, "label_en", 60, true).trimmed());
    out["label_km"] = body.contains("label_km") && !body.at("label_km").is_null() ? str(text(body, "label_km", 60, false)) : "";
    const QString type = text(body, "type", 20, true);
    if (!rewardTypes().contains(type)) throw refused(QStringLiteral("type must be one of %1").arg(rewardTypes().join(QStringLiteral(", "))));
    out["type"] = str(type);
    const double value = body.contains("value") ? number(body, "value", 0, 1e9) : 0.0;
    // Other types may carry a value of 0, as "nothing" and "mystery" do in the seed.
    if (type == QLatin1String("coins") && value <= 0) throw refused(QStringLiteral("value must be above 0 for coins"));
    out["value"] = value;
    // A config and a code may come together; at least one is required. For a type outside
    // needsCoupon neither key gets into the result, which the update route relies on to clear old
    // ones.
    if (needsCoupon(type)) {
        const Json *config = field(body, "coupon_config");
        const Json *code = field(body, "coupon_code");
        if (config) out["coupon_config"] = couponConfig(*config);
        if (code) out["coupon_code"] = str(text(body, "coupon_code", 40, true).trimmed());
        if (!config && !code) throw refused(QStringLiteral("coupon_config or coupon_code is required"));
    }
    // A weight of 0 is allowed for a single slice; what a live game needs is a sum above 0, which
    // requireWeightWhileLive checks.
    out["weight"] = body.contains("weight") ? whole(body, "weight", 0, 1'000'000) : 0;
    out["color"] = str(body.contains("color") ? colour(body, "color") : QStringLiteral("#FFB300"));
    if (const Json *image = field(body, "image")) {
        if (!image->is_string()) throw refused(QStringLiteral("image must be a text"));
        // The address is kept under two keys that must stay equal, so both are set here and both
        // are cleared below.
        out["image"] = *image;
        out["image_url"] = *image;
    } else {
        out["image"] = nullptr;
        out["image_url"] = nullptr;
    }
    out["is_jackpot"] = body.contains("is_jackpot") ? flag(body, "is_jackpot") : false;
    out["is_enabled"] = body.contains("is_enabled") ? flag(body, "is_enabled") : true;
    out["order"] = body.contains("order") ? whole(body, "order", 0, 10'000) : 0;
    return out;
}

// Ends the request with 404 when the document is missing, so callers can use the result without a
// test. Several call it for that refusal alone.
Json existing(Backend &backend, const QString &collection, const QString &id, const char *what) {
    const auto found = backend.documents().get(collection, id);
    if (!found) throw HttpError(404, QStringLiteral("%1 not found").arg(QLatin1String(what)), QStringLiteral("not_found"));
    return *found;
}

std::vector<Json> itemsOf(Backend &backend, const QString &gameId) {
    auto items = backend.documents().findBy(kItems, QStringLiteral("game_id"), str(gameId));
    // The sort is stable, so slices that share an "order" keep the sequence in which the store
    // returned them.
    std::stable_sort(items.begin(), items.end(), [](const Json &a, const Json &b) {
        return a.value("order", 0) < b.value("order", 0);
    });
    return items;
}

// Replaces category ids by {"_id", "name"} for the reply only, on a copy of the slice. Never store
// the result: the next read would find objects where it expects text, and get<std::string>() would
// throw.
Json withCategories(Backend &backend, Json item) {
    auto config = item.find("coupon_config");
    // A coupon_config can be null, as the update route writes it for slices without one, so its
    // type is tested before its keys.
    if (config == item.end() || !config->is_object() || !config->contains("applicable_categories")) return item;
    Json shown = Json::array();
    for (const auto &id : (*config)["applicable_categories"]) {
        const auto category = backend.documents().get(QStringLiteral("platform_categories"), qstr(id.get<std::string>()));
        // An id whose category is gone stays a plain text, so a reader of this list has to handle
        // both shapes.
        if (category) shown.push_back({{"_id", id}, {"name", category->value("name", Json(""))}});
        else shown.push_back(id);
    }
    (*config)["applicable_categories"] = std::move(shown);
    return item;
}

Json detail(Backend &backend, const Json &game) {
    Json out = game;
    Json items = Json::array();
    for (auto &item : itemsOf(backend, textOf(game, "_id"))) items.push_back(withCategories(backend, std::move(item)));
    out["items"] = std::move(items);
    return out;
}

// Reads the slices and spins of the game each time it is called, so the counts are never stale,
// but listing the games costs two lookups for each.
Json summary(Backend &backend, const Json &game) {
    const QString id = textOf(game, "_id");
    const auto items = itemsOf(backend, id);
    const auto spins = backend.documents().findBy(kSpins, QStringLiteral("game_id"), str(id));
    // A win is a spin whose type is not "nothing". The seeded daily wheel has 8 spins, 2 of them
    // "nothing", which makes a win_rate of 6 / 8 = 0.75.
    const auto wins = std::count_if(spins.begin(), spins.end(), [](const Json &s) { return s.value("type", "") != "nothing"; });
    Json out = game;
    out["item_count"] = items.size();
    out["enabled_item_count"] = std::count_if(items.begin(), items.end(), [](const Json &i) { return i.value("is_enabled", true); });
    out["total_spins"] = spins.size();
    // The rate is a fraction from 0 to 1, not a percentage, and 0 for a game nobody has spun,
    // which also avoids dividing by zero.
    out["win_rate"] = spins.empty() ? 0.0 : double(wins) / double(spins.size());
    return out;
}

Reply stats(Backend &backend, const Request &request) {
    std::vector<Json> spins;
    if (request.query.hasQueryItem(QStringLiteral("game_id"))) {
        const QString gameId = request.queryValue(QStringLiteral("game_id"));
        // Makes an unknown game a 404 instead of a page of zeros.
        existing(backend, kGames, gameId, "Game");
        spins = backend.documents().findBy(kSpins, QStringLiteral("game_id"), str(gameId));
    } else {
        spins = backend.documents().all(kSpins);
    }
    // "Today" is the calendar day in UTC, while the week below is a rolling 168 hours back from
    // now.
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    const QString weekAgo = isoUtc(nowMs() - 7LL * 24 * 3600 * 1000);
    qint64 spent = 0, awarded = 0, free = 0, todayCount = 0, week = 0;
    std::map<std::string, std::pair<qint64, qint64>> byType;
    // The map sorts its types by name; this list remembers the order in which they first appeared,
    // and the distribution follows it.
    std::vector<std::string> order;
    for (const auto &spin : spins) {
        const qint64 cost = spin.value("coins_spent", 0);
        const qint64 won = spin.value("coins_awarded", 0);
        spent += cost;
        awarded += won;
        // A spin counts as free when it cost no coins. The seeded spins give 3 free and 5 paid,
        // 100 coins spent, 30 awarded and a net of 70.
        if (cost == 0) ++free;
        const QString at = qstr(spin.value("spun_at", std::string()));
        if (at.startsWith(today)) ++todayCount;
        // Compared as texts, which holds only while "spun_at" is written in the form isoUtc gives,
        // as the seed does.
        if (at >= weekAgo) ++week;
        const std::string type = spin.value("type", std::string("nothing"));
        // Must come before the lines below, since byType[type] creates the entry and the type
        // would then no longer look new.
        if (!byType.count(type)) order.push_back(type);
        byType[type].first += 1;
        byType[type].second += won;
    }
    Json distribution = Json::array();
    for (const auto &type : order)
        distribution.push_back({{"type", type}, {"count", byType[type].first}, {"coins", byType[type].second}});
    const qint64 total = qint64(spins.size());
    return envelope({{"total_spins", total},
                     {"coins_spent", spent},
                     {"coins_awarded", awarded},
                     {"net_coins", spent - awarded},
                     {"free_spins", free},
                     {"paid_spins", total - free},
                     {"spins_today", todayCount},
                     {"spins_7d", week},
                     {"reward_distribution", std::move(distribution)}});
}

// What the enabled slices of a game weigh together, with `changed` in place of the stored slice
// `itemId` (none: the slice is gone).
qint64 enabledWeight(Backend &backend, const QString &gameId, const QString &itemId, const std::optional<Json> &changed) {
    auto items = itemsOf(backend, gameId);
    // The stored version goes out before the changed one comes in, or the slice would be counted
    // twice. With weights 40 and 20, changing the first to 0 gives 20, not 60.
    std::erase_if(items, [&](const Json &item) { return textOf(item, "_id") == itemId; });
    if (changed) items.push_back(*changed);
    qint64 weight = 0;
    for (const auto &item : items)
        if (item.value("is_enabled", true)) weight += item.value("weight", qint64(0));
    return weight;
}

// A wheel whose slices all weigh 0 has nothing to land on: it does not go live, and a live one
// keeps some weight.
void requireWeightWhileLive(Backend &backend, const Json &item, const std::optional<Json> &changed) {
    // `item` must be the stored slice, because its game and id are read from it; `changed` is the
    // slice as it would become.
    const QString gameId = textOf(item, "game_id");
    const auto game = backend.documents().get(kGames, gameId);
    // Disabling the only slice with a weight brings the sum to 0 and is refused while the game is
    // live; the same change passes when the game is not.
    if (game && boolOf(*game, "is_active") && enabledWeight(backend, gameId, textOf(item, "_id"), changed) <= 0)
        throw refused(QStringLiteral("A live game keeps enabled slices that weigh more than 0 together"));
}

Reply activate(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("id"));
    const Json game = existing(backend, kGames, id, "Game");
    const Json body = request.jsonBody();
    if (!body.contains("is_active")) throw refused(QStringLiteral("is_active is required"));
    const bool active = flag(body, "is_active");
    // The conditions apply only to going live. Switching a game off is allowed whatever its slices
    // look like.
    if (active) {
        const auto items = itemsOf(backend, id);
        // Counts enabled slices whatever their weight, so two slices weighing 0 and 10 pass here
        // and also pass the sum below.
        if (std::count_if(items.begin(), items.end(), [](const Json &i) { return i.value("is_enabled", true); }) < 2)
            throw refused(QStringLiteral("A game goes live only with at least two enabled slices"));
        if (enabledWeight(backend, id, {}, std::nullopt) <= 0) throw refused(QStringLiteral("A game goes live only when its enabled slices weigh more than 0 together"));
    }
    const auto updated = backend.documents().update(kGames, id, {{"is_active", active}});
    return envelope(detail(backend, *updated), QStringLiteral("Game updated"));
}

Reply reorder(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    const QString gameId = text(body, "game_id", 40, true);
    existing(backend, kGames, gameId, "Game");
    const Json *ids = field(body, "item_ids");
    if (!ids || !ids->is_array()) throw refused(QStringLiteral("item_ids must be a list"));
    QStringList wanted;
    for (const auto &id : *ids) {
        if (!id.is_string()) throw refused(QStringLiteral("item_ids must hold slice ids"));
        wanted << qstr(id.get<std::string>());
    }
    QStringList current;
    for (const auto &item : itemsOf(backend, gameId)) current << textOf(item, "_id");
    // Sorted copies are compared so that only the content counts, while `wanted` keeps the order
    // asked for. For slices a, b, c the list c, a, b passes; a, b misses one and a, a, b repeats
    // one, and both are refused.
    QStringList sortedWanted = wanted, sortedCurrent = current;
    sortedWanted.sort();
    sortedCurrent.sort();
    if (sortedWanted != sortedCurrent) throw refused(QStringLiteral("item_ids must list every slice of the game once"));
    // The position becomes the "order", so the slices end up numbered from 0 without gaps or ties.
    // This may run only after the check above, or slices left out would keep old numbers that
    // clash.
    for (int i = 0; i < wanted.size(); ++i) backend.documents().update(kItems, wanted[i], {{"order", i}});
    return envelope(detail(backend, existing(backend, kGames, gameId, "Game")), QStringLiteral("Slices reordered"));
}

} // namespace spin_routes_detail

void addSpinRoutes(Router &router, Backend &backend) {
    namespace d = spin_routes_detail;
    auto *b = &backend;
    const Access admin = Access::of(Caller::session);
    // Registers through withDevice, so a route added with this helper cannot miss the device
    // check. The helper itself is used only during this call; the handlers keep just the pointer
    // `b`.
    const auto route = [&](const char *method, const char *pattern, Handler handler) {
        router.add(QLatin1String(method), QLatin1String(pattern), admin, d::withDevice(std::move(handler)));
    };
    route("GET", "super-admin/spin/games", [b](const Request &) {
        Json games = Json::array();
        for (const auto &game : b->documents().all(d::kGames)) games.push_back(d::summary(*b, game));
        return envelope(games);
    });
    route("POST", "super-admin/spin/games", [b](const Request &r) {
        Json fields = d::gameChanges(r.jsonBody(), true);
        // A new game gets defaults for what the body left out. It starts inactive even if the body
        // says otherwise, because gameChanges does not take "is_active" over.
        Json game{{"name", fields["name"]}, {"description_en", ""}, {"description_km", ""}, {"is_enabled", true},
                  {"is_active", false}, {"priority", 0}, {"cost_per_spin", 0}, {"free_spins_per_day", 1},
                  {"max_spins_per_day", 10}, {"theme_color", "#FFB300"}, {"starts_at", nullptr}, {"ends_at", nullptr}};
        for (auto it = fields.begin(); it != fields.end(); ++it) game[it.key()] = it.value();
        // Checked after the overlay, since a body may give one of the two numbers and leave the
        // other at its default: 11 free spins alone fail against the default maximum of 10.
        d::requireFreeWithinDaily(game);
        return envelope(d::detail(*b, b->documents().create(d::kGames, std::move(game))), QStringLiteral("Game created"), 201);
    });
    route("GET", "super-admin/spin/games/:id", [b](const Request &r) {
        return envelope(d::detail(*b, d::existing(*b, d::kGames, r.params.value(QStringLiteral("id")), "Game")));
    });
    route("PUT", "super-admin/spin/games/:id", [b](const Request &r) {
        const QString id = r.params.value(QStringLiteral("id"));
        Json game = d::existing(*b, d::kGames, id, "Game");
        const Json body = r.jsonBody();
        // gameChanges would drop this key silently; refusing it tells the caller that the slices
        // are checked in activate.
        if (body.contains("is_active")) throw d::refused(QStringLiteral("is_active changes only through activate"));
        const Json changes = d::gameChanges(body, false);
        // The merged game serves only the check below. What gets written is `changes`, so fields
        // the body did not mention are not rewritten.
        for (auto it = changes.begin(); it != changes.end(); ++it) game[it.key()] = it.value();
        d::requireFreeWithinDaily(game);
        const auto updated = b->documents().update(d::kGames, id, changes);
        return envelope(d::detail(*b, *updated), QStringLiteral("Game saved"));
    });
    route("DELETE", "super-admin/spin/games/:id", [b](const Request &r) {
        const QString id = r.params.value(QStringLiteral("id"));
        d::existing(*b, d::kGames, id, "Game");
        // Slices and spins go with their game in one transaction, so a failure does not leave some
        // of them pointing to a game that is gone. The deleted spins also vanish from the overall
        // stats.
        b->database().transaction([&] {
            for (const auto &item : d::itemsOf(*b, id)) b->documents().remove(d::kItems, textOf(item, "_id"));
            for (const auto &spin : b->documents().findBy(d::kSpins, QStringLiteral("game_id"), str(id)))
                b->documents().remove(d::kSpins, textOf(spin, "_id"));
            b->documents().remove(d::kGames, id);
        });
        return envelope(nullptr, QStringLiteral("Game deleted"));
    });
    route("POST", "super-admin/spin/games/:id/activate", [b](const Request &r) { return d::activate(*b, r); });
    route("POST", "super-admin/spin/items", [b](const Request &r) {
        const Json body = r.jsonBody();
        const QString gameId = d::text(body, "game_id", 40, true);
        d::existing(*b, d::kGames, gameId, "Game");
        // No weight check is needed when adding: weights are never below 0, so a new slice cannot
        // lower a live game's sum.
        Json item = d::itemChanges(body);
        d::requirePrizeImage(*b, r, item);
        // itemChanges does not carry "game_id" over, so it is set here from the checked value. The
        // update route never sets it, and a slice stays with its game.
        item["game_id"] = str(gameId);
        return envelope(d::withCategories(*b, b->documents().create(d::kItems, std::move(item))), QStringLiteral("Slice added"), 201);
    });
    route("PUT", "super-admin/spin/items/reorder", [b](const Request &r) { return d::reorder(*b, r); });
    route("PUT", "super-admin/spin/items/:id", [b](const Request &r) {
        const QString id = r.params.value(QStringLiteral("id"));
        const Json old = d::existing(*b, d::kItems, id, "Slice");
        Json changes = d::itemChanges(r.jsonBody());
        // The picture held so far is passed along, so saving a slice without changing its picture
        // is not refused.
        d::requirePrizeImage(*b, r, changes, textOf(old, "image"));
        // An update leaves fields it is not given as they were. Without these nulls, a slice
        // changed from a coupon to coins would keep its old coupon.
        if (!changes.contains("coupon_config")) changes["coupon_config"] = nullptr;
        if (!changes.contains("coupon_code")) changes["coupon_code"] = nullptr;
        Json merged = old;
        for (auto it = changes.begin(); it != changes.end(); ++it) merged[it.key()] = it.value();
        // Must run before the update, on the old slice with the changes laid over it, as the
        // weight and the enabled flag may both have changed.
        d::requireWeightWhileLive(*b, old, merged);
        const auto updated = b->documents().update(d::kItems, id, changes);
        return envelope(d::withCategories(*b, *updated), QStringLiteral("Slice saved"));
    });
    route("DELETE", "super-admin/spin/items/:id", [b](const Request &r) {
        const QString id = r.params.value(QStringLiteral("id"));
        // No replacement is passed, so the sum is taken as if the slice were already gone.
        d::requireWeightWhileLive(*b, d::existing(*b, d::kItems, id, "Slice"), std::nullopt);
        b->documents().remove(d::kItems, id);
        return envelope(nullptr, QStringLiteral("Slice deleted"));
    });
    route("GET", "super-admin/spin/stats", [b](const Request &r) { return d::stats(*b, r); });
}

namespace seed {

namespace spin_seed_detail {

Json slice(const char *en, const char *km, const char *type, double value, int weight, const char *color, int order,
           Json config = nullptr, bool jackpot = false) {
    Json item{{"label_en", en}, {"label_km", km}, {"type", type}, {"value", value}, {"weight", weight},
              {"color", color}, {"image", nullptr}, {"image_url", nullptr}, {"is_jackpot", jackpot},
              {"is_enabled", true}, {"order", order}};
    // Without a config the key is left out altogether, which withCategories handles the same way
    // as a null.
    if (!config.is_null()) item["coupon_config"] = std::move(config);
    return item;
}

} // namespace spin_seed_detail

// Creates two sample wheels, their slices and some spins. It does not look for existing ones, so a
// second call on the same store adds them again. The route checks do not run here, so the values
// have to keep the same rules themselves.
void seedSpinGames(DocumentStore &documents) {
    namespace s = spin_seed_detail;
    namespace d = spin_routes_detail;
    // Turns category numbers into the ids the category seed uses, so the sample coupons point to
    // the seeded categories.
    const auto categories = [](std::initializer_list<int> numbers) {
        Json ids = Json::array();
        for (int n : numbers) ids.push_back(str(platformCategorySeedId(n)));
        return ids;
    };
    // Created as live, which its slices must justify: five enabled ones weighing 40 + 20 + 15 + 10
    // + 15 = 100.
    const Json daily = documents.create(d::kGames, {{"name", "Daily Lucky Wheel"}, {"description_en", "One free spin every day"},
                                                    {"description_km", "បង្វិលឥតគិតថ្លៃម្តងរៀងរាល់ថ្ងៃ"}, {"is_enabled", true},
                                                    {"is_active", true}, {"priority", 10}, {"cost_per_spin", 20},
                                                    {"free_spins_per_day", 1}, {"max_spins_per_day", 10},
                                                    {"theme_color", "#FFB300"}, {"starts_at", nullptr}, {"ends_at", nullptr}});
    // Not live, with a window that opens at seeding time and closes 30 days later. Its slices
    // weigh 10 + 2 + 20 + 30 = 62, so activate would accept it.
    const Json festival = documents.create(d::kGames, {{"name", "Water Festival Wheel"}, {"description_en", "Festival prizes"},
                                                       {"description_km", "រង្វាន់បុណ្យអុំទូក"}, {"is_enabled", true},
                                                       {"is_active", false}, {"priority", 5}, {"cost_per_spin", 50},
                                                       {"free_spins_per_day", 0}, {"max_spins_per_day", 5},
                                                       {"theme_color", "#1E88E5"}, {"starts_at", str(isoUtc(nowMs()))},
                                                       {"ends_at", str(isoUtc(nowMs() + 30LL * 24 * 3600 * 1000))}});
    // The ids exist only once the games are created, so the games must come before the slices that
    // refer to them.
    const QString dailyId = textOf(daily, "_id");
    const QString festivalId = textOf(festival, "_id");
    std::vector<std::pair<QString, Json>> slices{
        {dailyId, s::slice("10 coins", "១០ កាក់", "coins", 10, 40, "#FFB300", 0)},
        {dailyId, s::slice("10% off", "បញ្ចុះ ១០%", "coupon", 10, 20, "#43A047", 1,
                           Json{{"discount_type", "percent"}, {"discount_value", 10}, {"max_discount", 5}, {"expiry_days", 7},
                                {"applicable_categories", categories({1, 2})}, {"code_prefix", "SPIN"}})},
        {dailyId, s::slice("$2 off", "បញ្ចុះ $2", "discount", 2, 15, "#E53935", 2,
                           Json{{"discount_type", "fixed"}, {"discount_value", 2}, {"min_order_amount", 10}, {"expiry_days", 14}})},
        {dailyId, s::slice("Free delivery", "ដឹកជញ្ជូនឥតគិតថ្លៃ", "free_shipping", 0, 10, "#8E24AA", 3,
                           Json{{"discount_type", "free_shipping"}, {"discount_value", 0}, {"expiry_days", 7},
                                {"applicable_categories", categories({3})}})},
        {dailyId, s::slice("Try again", "សាកម្តងទៀត", "nothing", 0, 15, "#757575", 4)},
        {festivalId, s::slice("Mystery box", "ប្រអប់អាថ៌កំបាំង", "mystery", 0, 10, "#F4511E", 0)},
        {festivalId, s::slice("Speaker", "ឧបករណ៍បំពងសំឡេង", "product", 1, 2, "#3949AB", 1, nullptr, true)},
        {festivalId, s::slice("100 coins", "១០០ កាក់", "coins", 100, 20, "#FFB300", 2)},
        {festivalId, s::slice("Try again", "សាកម្តងទៀត", "nothing", 0, 30, "#757575", 3)},
    };
    // Bound by reference, so "game_id" is added to the item in the list itself and not to a copy.
    for (auto &[gameId, item] : slices) {
        item["game_id"] = str(gameId);
        documents.create(d::kItems, item);
    }
    // Recorded spins of the daily wheel: a free one and paid ones, today and earlier.
    const struct {
        const char *type;
        qint64 spent;
        qint64 awarded;
        // Ages are relative to the moment of seeding. 200 and 300 hours lie beyond the 168 of a
        // week, so right after seeding spins_7d is 6 of 8; the spins 1 to 3 hours old count as
        // today only if the UTC day is old enough.
        qint64 hoursAgo;
    } spins[] = {{"coins", 0, 10, 1},   {"coins", 20, 10, 2}, {"nothing", 20, 0, 3},  {"coupon", 0, 0, 30},
                 {"nothing", 20, 0, 50}, {"free_shipping", 20, 0, 80}, {"coins", 0, 10, 200}, {"discount", 20, 0, 300}};
    for (const auto &spin : spins)
        documents.create(d::kSpins, {{"game_id", str(dailyId)}, {"type", spin.type}, {"coins_spent", spin.spent},
                                     {"coins_awarded", spin.awarded}, {"spun_at", str(isoUtc(nowMs() - spin.hoursAgo * 3600 * 1000))}});
}

} // namespace seed

} // namespace standin
