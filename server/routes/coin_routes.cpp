/*
 * Serves the coin endpoints under admin/coins and seller/coins: configuration, issuing and
 * burning, fraud events, cash-outs, seller policies, promotions and rewards. A handler checks its
 * whole input first and throws an HttpError on the first problem, so a refused request has written
 * nothing. Balance changes go through coin_ledger::move, with the record they belong to updated in
 * the same transaction. The handlers keep no state of their own: each request reads wallets,
 * limits and totals afresh from the document store. Times are compared as ISO texts in UTC, which
 * sort in time order.
 */
#include "routes/coin_routes.h"

#include "backend.h"
#include "routes/coin_ledger.h"
#include "routes/money_checks.h"
#include "routes/router.h"
#include "seed/coin_seed.h"
#include "seed/order_seed.h"
#include "store/ids.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace standin {

namespace coin_routes_detail {

// Upper bound for coin amounts, policy limits and promotion limits. It also stands in as the
// allowance in award when neither the store nor the defaults set one.
constexpr qint64 kMaxCoins = 1'000'000'000;
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
constexpr double kRielPerDollar = 4100.0;

// Builds the 422 for input that breaks a rule and leaves the throw to the caller.
HttpError refused(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// A header of blanks alone counts as missing, because the value is trimmed before the test.
void requireDevice(const Request &request) {
    if (request.headers.value(QStringLiteral("x-device-id")).trimmed().isEmpty())
        throw HttpError(400, QStringLiteral("X-Device-Id is required"), QStringLiteral("device_required"));
}

// Wraps a handler so that the device check runs before any of its code. The inner handler is moved
// into the returned closure, which therefore owns it for as long as the router keeps the route.
Handler withDevice(Handler handler) {
    return [handler = std::move(handler)](const Request &request) {
        requireDevice(request);
        return handler(request);
    };
}

// The store comes from the session, not from the path or body, so a seller handler works on the
// store that was selected at sign-in or later. With none selected the request ends in 403.
QString storeOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("store_required"));
    return request.session.storeId;
}

// Treats a missing key and an explicit null alike and gives a null pointer for both. Code that
// must tell them apart, such as putPolicy and promotionFields, uses find itself. The pointer leads
// into the body, so the body must outlive it.
const Json *field(const Json &body, const char *key) {
    const auto it = body.find(key);
    return it == body.end() || it->is_null() ? nullptr : &*it;
}

// Both bounds are allowed values. The type is tested before the value is read, so a text such as
// "5" or a fraction such as 5.0 is refused and never converted.
qint64 whole(const Json &value, const char *key, qint64 low, qint64 high) {
    if (!value.is_number_integer() || value.get<qint64>() < low || value.get<qint64>() > high)
        throw refused(QStringLiteral("%1 must be a whole number from %2 to %3").arg(QLatin1String(key)).arg(low).arg(high));
    return value.get<qint64>();
}

QString text(const Json &body, const char *key) { return requireText(body, key).trimmed(); }

// A missing key, a null and a value that is not a text all become an empty choice, which is not in
// the allowed list, so they end in the same 422 as a wrong word.
QString choice(const Json &body, const char *key, const QStringList &allowed) {
    const Json *value = field(body, key);
    const QString chosen = value && value->is_string() ? qstr(value->get<std::string>()) : QString();
    if (!allowed.contains(chosen))
        throw refused(QStringLiteral("%1 must be one of %2").arg(QLatin1String(key), allowed.join(QStringLiteral(", "))));
    return chosen;
}

// Only lowercase digits match, and the length must be exactly 24. The pattern is static, so it is
// compiled once.
bool isHexId(const QString &id) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{24}$"));
    return pattern.match(id).hasMatch();
}

// Blanks around the id are dropped by text before the match, so the id given back is the trimmed
// one and can be used directly as a document key.
QString hexIdOf(const Json &body, const char *key) {
    const QString id = text(body, key);
    if (!isHexId(id)) throw refused(QStringLiteral("%1 must be 24 hexadecimal digits").arg(QLatin1String(key)));
    return id;
}

// Gives the fallback only when the parameter is absent. A value below 1 or one that is no number
// is refused, while one above the maximum is quietly lowered: with a maximum of 100, limit=500
// becomes 100 and limit=0 ends in 422.
int queryNumber(const Request &request, const char *name, int fallback, int high) {
    const QString key = QLatin1String(name);
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw refused(QStringLiteral("%1 must be a positive whole number").arg(key));
    return std::min(value, high);
}

// One page of `items` (newest first already) in the paged envelope.
Reply paged(const Request &request, const std::vector<Json> &items) {
    const int page = queryNumber(request, "page", 1, 1'000'000);
    const int limit = queryNumber(request, "limit", 20, 100);
    Json out = Json::array();
    // Page 2 with a limit of 20 starts at index 20 and ends before 40. The product is taken in
    // size_t, so page 1,000,000 with limit 100 does not overflow an int. A page past the end gives
    // an empty list with the full total still in the envelope.
    const size_t first = size_t(page - 1) * size_t(limit);
    for (size_t i = first; i < items.size() && i < first + size_t(limit); ++i) out.push_back(items.at(i));
    return pageEnvelope(std::move(out), page, limit, int(items.size()));
}

// Compares the created_at texts in descending order. The sort is stable, so documents with the
// same time keep the order the store gave them, and pages do not shuffle between requests because
// of the sort.
std::vector<Json> newestFirst(std::vector<Json> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const Json &x, const Json &y) { return textOf(x, "created_at") > textOf(y, "created_at"); });
    return items;
}

// The document without the store's bookkeeping keys.
Json shown(Json document) {
    // The document was taken by value, so the caller's copy keeps its keys. Erasing a key that is
    // absent does nothing.
    for (const char *key : {"_id", "created_at", "updated_at"}) document.erase(key);
    return document;
}

// ---- configuration

Json config(Backend &backend) {
    // A missing configuration reads as an empty object, so every reader needs its own fallback for
    // a section or key that is not there.
    return backend.documents().get(seed::kCoinConfig, QString::fromLatin1(seed::kCoinConfigId)).value_or(Json::object());
}

// Copies just the three known sections, which keeps the id and the times out of the reply. A
// section that is absent shows as an empty object.
Json configShown(const Json &document) {
    return Json{{"economy", document.value("economy", Json::object())},
                {"fraud", document.value("fraud", Json::object())},
                {"seller", document.value("seller", Json::object())}};
}

// Coins per dollar, used as a divisor by economy, balance and customerView, so it must never be 0.
// A rate that is missing, not a number or below 1 gives 100. A fraction is cut off: 150.9 becomes
// 150.
qint64 redeemRate(Backend &backend) {
    const Json economy = config(backend).value("economy", Json::object());
    const auto it = economy.find("redeem_rate");
    if (it != economy.end() && it->is_number() && it->get<double>() >= 1) return qint64(it->get<double>());
    return 100;
}

// Checks the numbers of one configuration section against a lower bound per key. The same table
// serves all three sections, so a key is held to its bound whichever section it appears in.
void checkSection(const Json &section, const char *name) {
    if (!section.is_object()) throw refused(QStringLiteral("%1 must be an object").arg(QLatin1String(name)));
    static const std::map<std::string, double> minimum{{"earn_rate_per_dollar", 0}, {"redeem_rate", 1},
                                                       {"first_purchase_bonus", 0}, {"referral_bonus", 0},
                                                       {"min_order_value_to_earn", 0}, {"daily_earn_cap", 0},
                                                       {"withdrawal_fee_pct", 0}, {"sale_earn_rate_per_dollar", 0}};
    for (auto it = section.begin(); it != section.end(); ++it) {
        const auto known = minimum.find(it.key());
        // Keys outside the table and nulls are passed over here, so the caller stores them as they
        // came.
        if (known == minimum.end() || it->is_null()) continue;
        // The finite test is needed beside the comparison, because NaN is not less than any
        // minimum and would pass on that alone.
        if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < known->second)
            throw refused(QStringLiteral("%1 must be a number of at least %2").arg(qstr(it.key())).arg(known->second));
        // The fee is a fraction despite the ending of its name: 0.02 means two percent, and 1 or
        // more is refused.
        if (it.key() == "withdrawal_fee_pct" && it->get<double>() >= 1)
            throw refused(QStringLiteral("withdrawal_fee_pct is a fraction below 1"));
        if (it->get<double>() > money_checks::kMaxAmount)
            throw refused(QStringLiteral("%1 must be at most %2").arg(qstr(it.key())).arg(money_checks::kMaxAmount, 0, 'f', 2));
        // This is the one key here that is an amount of money, so it also has to be a whole number
        // of cents.
        if (it.key() == "min_order_value_to_earn") money_checks::wholeCents(*it, qstr(it.key()));
    }
}

// Only sections present in the body enter the changes, so the stored ones that are left out are
// not touched. Every section is checked before the single update, so one bad section keeps the
// good ones from being saved too.
Reply putConfig(Backend &backend, const Request &request) {
    const Json body = request.jsonBody();
    Json changes = Json::object();
    for (const char *section : {"economy", "fraud", "seller"}) {
        const auto it = body.find(section);
        if (it == body.end()) continue;
        checkSection(*it, section);
        changes[section] = *it;
    }
    const auto updated = backend.documents().update(seed::kCoinConfig, QString::fromLatin1(seed::kCoinConfigId), changes);
    return envelope(configShown(updated.value_or(Json::object())), QStringLiteral("Configuration saved"));
}

// ---- economy and moves

Reply economy(Backend &backend) {
    // Circulation sums whole balances, and the reserved coins are a part of them, not an addition:
    // a wallet with balance 500 and reserved 200 adds 500 to the first and 200 to the second.
    qint64 circulation = 0, reserved = 0, earned = 0, spent = 0;
    const auto wallets = backend.documents().all(coin_ledger::kWallets);
    for (const auto &w : wallets) {
        circulation += w.value("balance", qint64(0));
        reserved += w.value("reserved", qint64(0));
        earned += w.value("lifetime_earned", qint64(0));
        spent += w.value("lifetime_spent", qint64(0));
    }
    // The bound is turned into the same ISO form as created_at, so the two can be compared as
    // texts. The window is 30 times 24 hours back from now, not a calendar month.
    const std::string since = str(isoUtc(nowMs() - 30 * kDayMs));
    qint64 credited = 0, creditedCount = 0, debited = 0, debitedCount = 0;
    for (const auto &entry : backend.documents().all(coin_ledger::kLedger)) {
        if (entry.value("created_at", std::string()) < since) continue;
        const qint64 amount = entry.value("amount", qint64(0));
        // Debits are stored as negative amounts, so subtracting them gives a positive total:
        // entries of -30 and -20 make debited 50 with a count of 2. An amount of 0 counts on
        // neither side.
        if (amount > 0) credited += amount, ++creditedCount;
        if (amount < 0) debited -= amount, ++debitedCount;
    }
    // The liability is worth circulation divided by the redeem rate, rounded to cents: 12,345
    // coins at 100 per dollar are 123.45.
    return envelope(Json{{"in_circulation", circulation},
                         {"circulation_usd_liability", std::round(double(circulation) / double(redeemRate(backend)) * 100) / 100},
                         {"reserved", reserved},
                         {"wallets", qint64(wallets.size())},
                         {"lifetime_earned", earned},
                         {"lifetime_spent", spent},
                         {"flow_30d",
                          {{"credited", {{"coins", credited}, {"count", creditedCount}}},
                           {"debited", {{"coins", debited}, {"count", debitedCount}}}}}});
}

// A coin holder is either a user account or a customer document, so an id is looked up in both
// before it is turned down. Without this, a mistyped id would open a wallet for nobody, since the
// ledger creates wallets on the first move.
bool knownHolder(Backend &backend, const QString &id) {
    return backend.accounts().user(id).has_value() || backend.documents().get(seed::kCustomers, id).has_value();
}

// Serves both issue and burn. The body always carries a positive number and the flag decides the
// sign, so a caller cannot turn one into the other with a negative amount.
Reply adminMove(Backend &backend, const Request &request, bool issue) {
    const Json body = request.jsonBody();
    const QString userId = hexIdOf(body, "user_id");
    const Json *coinsValue = field(body, "coins");
    if (!coinsValue) throw refused(QStringLiteral("coins is required"));
    const qint64 coins = whole(*coinsValue, "coins", 1, kMaxCoins);
    const QString reason = text(body, "reason");
    if (userId == request.session.userId)
        throw HttpError(403, QStringLiteral("Administrators cannot move their own coins"), QStringLiteral("forbidden"));
    if (!knownHolder(backend, userId)) throw HttpError(404, QStringLiteral("User not found"), QStringLiteral("not_found"));
    // A burn beyond the balance less the reserve is refused inside the move with 422
    // insufficient_coins, before the wallet or the ledger changes.
    const Json entry = coin_ledger::move(backend, {userId, issue ? QStringLiteral("issue") : QStringLiteral("burn"),
                                                   issue ? coins : -coins, reason, std::nullopt, false});
    return envelope(Json{{"user_id", str(userId)},
                         {"coins", coins},
                         {"new_balance", entry.at("balance_after")},
                         {"transaction_id", entry.at("_id")}},
                    issue ? QStringLiteral("Coins issued") : QStringLiteral("Coins burned"));
}

// ---- fraud

Reply fraudDashboard(Backend &backend) {
    // One pass over all risk events fills the band counts, the open queue, the blocks of the last
    // day and the figures per user.
    const auto events = backend.documents().all(seed::kCoinRiskEvents);
    const std::string dayAgo = str(isoUtc(nowMs() - kDayMs));
    Json bands{{"normal", 0}, {"review", 0}, {"block", 0}};
    qint64 open = 0, blocks = 0;
    std::map<std::string, std::pair<qint64, qint64>> users;  // events, max score
    for (const auto &e : events) {
        const std::string band = e.value("band", std::string());
        // Only the three bands set up above are counted. An event with another band adds nothing
        // here but still counts for its user and, when open, for the queue.
        if (bands.contains(band)) bands[band] = bands[band].get<qint64>() + 1;
        if (e.value("status", std::string()) == "open") ++open;
        if (band == "block" && e.value("created_at", std::string()) >= dayAgo) ++blocks;
        auto &u = users[e.value("user_id", std::string())];
        ++u.first;
        u.second = std::max(u.second, e.value("score", qint64(0)));
    }
    std::vector<std::pair<std::string, std::pair<qint64, qint64>>> ranked(users.begin(), users.end());
    // The map hands users over in id order and the sort is stable, so users with equal top scores
    // stay in id order. With scores 90, 70 and 90 for a, b and c the ranking is a, c, b.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &x, const auto &y) { return x.second.second > y.second.second; });
    Json top = Json::array();
    for (size_t i = 0; i < ranked.size() && i < 5; ++i)
        top.push_back({{"user_id", ranked[i].first}, {"events", ranked[i].second.first}, {"max_score", ranked[i].second.second}});
    return envelope(Json{{"by_band", bands}, {"open_review_queue", open}, {"blocks_24h", blocks}, {"top_risky_users", top}});
}

Reply riskEvents(Backend &backend, const Request &request) {
    auto events = newestFirst(backend.documents().all(seed::kCoinRiskEvents));
    if (request.query.hasQueryItem(QStringLiteral("band"))) {
        const QString band = request.queryValue(QStringLiteral("band"));
        if (!QStringList{QStringLiteral("normal"), QStringLiteral("review"), QStringLiteral("block")}.contains(band))
            throw refused(QStringLiteral("band must be normal, review or block"));
        // The filter runs before paging, so the total in the envelope counts only the events of
        // the chosen band.
        std::erase_if(events, [&](const Json &e) { return textOf(e, "band") != band; });
    }
    return paged(request, events);
}

// Closes an open risk event as confirmed fraud or cleared, and can take the coins back from the
// user. The decision itself becomes the status, which is why a second call finds the event no
// longer open and is refused.
Reply resolveEvent(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("id"));
    const auto event = backend.documents().get(seed::kCoinRiskEvents, id);
    if (!event) throw HttpError(404, QStringLiteral("Risk event not found"), QStringLiteral("not_found"));
    const Json body = request.jsonBody();
    const QString decision = choice(body, "decision", {QStringLiteral("confirmed_fraud"), QStringLiteral("cleared")});
    const Json *reverseValue = field(body, "reverse");
    if (reverseValue && !reverseValue->is_boolean()) throw refused(QStringLiteral("reverse must be true or false"));
    const bool reverse = reverseValue && reverseValue->get<bool>();
    // Taking coins back goes only with confirmed fraud. Leaving out the reverse flag, or sending
    // null, means false.
    if (reverse && decision != QLatin1String("confirmed_fraud"))
        throw refused(QStringLiteral("Only confirmed fraud can be reversed"));
    const Json *note = field(body, "note");
    if (note && !note->is_string()) throw refused(QStringLiteral("note must be a text"));
    if (textOf(*event, "status") != QLatin1String("open")) throw refused(QStringLiteral("The event is resolved already"));

    Json changes{{"status", str(decision)}, {"resolved_by", str(request.session.userId)}, {"resolved_at", str(nowIso())}};
    if (note) changes["note"] = *note;
    const QString userId = textOf(*event, "user_id");
    const Json holder = coin_ledger::wallet(backend, userId);
    const qint64 room = holder.value("balance", qint64(0)) - holder.value("reserved", qint64(0));
    // Takes back at most what the user still has free: an amount of 500 with balance 300 and
    // reserved 100 gives room 200, so 200 are taken. The inner max keeps the upper bound from
    // falling below 0, since clamp needs its bounds in order.
    const qint64 taken = reverse ? std::clamp<qint64>(event->value("amount", qint64(0)), 0, std::max<qint64>(room, 0)) : 0;
    if (reverse) {
        // The event records the coins really taken, which may be fewer than its amount and may be
        // 0 when the wallet is empty.
        changes["reversed"] = true;
        changes["reversed_coins"] = taken;
    }
    // The move and the event change share one transaction, so coins cannot leave while the event
    // stays open. With nothing to take the move is skipped, which keeps entries of 0 out of the
    // ledger.
    if (taken > 0) {
        coin_ledger::move(backend, {userId, QStringLiteral("reversal"), -taken, QStringLiteral("Fraud reversal"), std::nullopt, false},
                          [&](const Json &) { backend.documents().update(seed::kCoinRiskEvents, id, changes); });
    } else {
        backend.documents().update(seed::kCoinRiskEvents, id, changes);
    }
    return envelope(*backend.documents().get(seed::kCoinRiskEvents, id), QStringLiteral("Risk event resolved"));
}

// ---- cash-outs

Reply cashouts(Backend &backend, const Request &request) {
    // Filtering comes before paging here as well, so page numbers and the total refer to the
    // chosen status.
    auto items = newestFirst(backend.documents().all(seed::kCoinCashouts));
    if (request.query.hasQueryItem(QStringLiteral("status"))) {
        const QString status = request.queryValue(QStringLiteral("status"));
        if (!QStringList{QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("paid"), QStringLiteral("rejected")}
                 .contains(status))
            throw refused(QStringLiteral("status must be pending, approved, paid or rejected"));
        std::erase_if(items, [&](const Json &c) { return textOf(c, "status") != status; });
    }
    return paged(request, items);
}

// Moves a cash-out through its states: pending goes to approved or rejected, and approved goes to
// paid. Rejected and paid are final, and an approved one can no longer be rejected, because
// approve and reject both need pending.
Reply processCashout(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("id"));
    const auto cashout = backend.documents().get(seed::kCoinCashouts, id);
    if (!cashout) throw HttpError(404, QStringLiteral("Cash-out not found"), QStringLiteral("not_found"));
    const QString action = choice(request.jsonBody(), "action", {QStringLiteral("approve"), QStringLiteral("reject"), QStringLiteral("paid")});
    const QString status = textOf(*cashout, "status");
    const bool pending = status == QLatin1String("pending");
    // Money goes out only on a cash-out someone approved first.
    if (action == QLatin1String("paid") ? status != QLatin1String("approved") : !pending)
        throw refused(QStringLiteral("The cash-out is %1").arg(status));
    const QString userId = textOf(*cashout, "user_id");
    const qint64 coins = cashout->value("coins", qint64(0));
    const Json changes{{"status", action == QLatin1String("approve") ? "approved" : action == QLatin1String("reject") ? "rejected" : "paid"},
                       {"processed_by", str(request.session.userId)},
                       {"processed_at", str(nowIso())}};
    // Paying takes the coins out of the balance and the reserve together: balance 1000 and
    // reserved 300 with a cash-out of 300 leave 700 and 0. If the reserve does not cover the
    // coins, the move throws and the status stays approved.
    if (action == QLatin1String("paid")) {
        coin_ledger::move(backend, {userId, QStringLiteral("cashout_paid"), -coins, QStringLiteral("Cash-out paid"), std::nullopt, true},
                          [&](const Json &) { backend.documents().update(seed::kCoinCashouts, id, changes); });
    } else if (action == QLatin1String("reject")) {
        // Rejecting frees the reserved coins and leaves the balance as it is, so no ledger entry
        // is written. Both writes need the one transaction: otherwise the coins could be freed
        // while the cash-out still waits for a decision.
        backend.database().transaction([&] {
            coin_ledger::reserve(backend.documents(), userId, -coins);
            backend.documents().update(seed::kCoinCashouts, id, changes);
        });
    } else {
        // Approval moves no coins. They stay in the reserve until the cash-out is paid.
        backend.documents().update(seed::kCoinCashouts, id, changes);
    }
    return envelope(*backend.documents().get(seed::kCoinCashouts, id), QStringLiteral("Cash-out updated"));
}

// ---- seller policies

Json existingStore(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("id"));
    const auto store = backend.documents().get(QStringLiteral("stores"), id);
    if (!store) throw HttpError(404, QStringLiteral("Store not found"), QStringLiteral("not_found"));
    return *store;
}

// With no defaults stored this is an empty object, and effective then goes on to its fallback.
Json policyDefaults(Backend &backend) {
    return shown(backend.documents().get(seed::kCoinPolicyDefaults, QString::fromLatin1(seed::kCoinPolicyDefaultsId)).value_or(Json::object()));
}

// Policies are kept under the store's own id, so there is at most one per store. No value means
// that the store has none, which is different from a policy with no settings in it.
std::optional<Json> storePolicy(Backend &backend, const QString &storeId) {
    const auto found = backend.documents().get(seed::kCoinSellerPolicies, storeId);
    if (!found) return std::nullopt;
    return shown(*found);
}

// The store's value for `key`, else the default, else `fallback`.
Json effective(Backend &backend, const QString &storeId, const char *key, const Json &fallback) {
    // A null counts as not set at each step, so a store's null falls through to the default, while
    // its 0 is a real value and wins. With a default of 500, a store value of null gives 500 and
    // one of 0 gives 0. The value is copied out on return, before the policy it lies in is
    // destroyed.
    if (const auto policy = storePolicy(backend, storeId))
        if (const Json *value = field(*policy, key)) return *value;
    const Json defaults = policyDefaults(backend);
    if (const Json *value = field(defaults, key)) return *value;
    return fallback;
}

// Shows the defaults and the store's own policy side by side without merging them, so a reader can
// tell an inherited value from one of the store. The policy is null when the store has none.
Reply policyView(Backend &backend, const QString &storeId) {
    const auto policy = storePolicy(backend, storeId);
    return envelope(Json{{"defaults", policyDefaults(backend)}, {"policy", policy ? *policy : Json(nullptr)}});
}

// Replaces the store's whole policy with the body: a setting left out is gone afterwards and the
// default applies again. An unknown key is refused, so a misspelt setting is reported and not lost
// in silence.
Reply putPolicy(Backend &backend, const Request &request) {
    const QString storeId = textOf(existingStore(backend, request), "_id");
    const Json body = request.jsonBody();
    Json policy = Json::object();
    for (auto it = body.begin(); it != body.end(); ++it) {
        const std::string &key = it.key();
        if (key == "daily_reward_limit" || key == "weekly_reward_limit" || key == "max_active_promotions") {
            // A null is stored as it is, and effective reads it as no limit of the store's own.
            // The lowest number is 0, which allows nothing.
            policy[key] = it->is_null() ? Json(nullptr) : Json(whole(*it, key.c_str(), 0, kMaxCoins));
        } else if (key == "withdrawal_enabled" || key == "flagged") {
            if (!it->is_null() && !it->is_boolean()) throw refused(QStringLiteral("%1 must be true or false").arg(qstr(key)));
            policy[key] = *it;
        } else if (key == "flag_reason") {
            if (!it->is_null() && !it->is_string()) throw refused(QStringLiteral("flag_reason must be a text"));
            policy[key] = *it;
        } else {
            throw refused(QStringLiteral("%1 is not a policy setting").arg(qstr(key)));
        }
    }
    // Removing and inserting drops the old settings that an update would have kept. The
    // transaction makes sure that a failed insert does not leave the store without its policy.
    backend.database().transaction([&] {
        backend.documents().remove(seed::kCoinSellerPolicies, storeId);
        policy["_id"] = str(storeId);
        backend.documents().insertWithId(seed::kCoinSellerPolicies, policy);
    });
    return policyView(backend, storeId);
}

// Midnight of the current UTC date as an ISO text. At 02:00 in a zone seven hours ahead of UTC it
// is 19:00 of the day before in UTC, so that earlier day is the one that counts.
std::string startOfTodayUtc() {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC);
    return str(isoUtc(QDateTime(now.date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()));
}

struct RewardTotals {
    qint64 todayCoins = 0, todayCount = 0, weekCoins = 0, weekCount = 0;
};

// The store's awards since UTC midnight and over the last seven days.
RewardTotals rewardTotals(Backend &backend, const QString &storeId) {
    RewardTotals totals;
    const std::string today = startOfTodayUtc();
    // The week is a rolling span of seven times 24 hours, while the day starts anew at midnight
    // UTC. An award made at 23:00 leaves the daily total an hour later but stays in the weekly one
    // for seven full days.
    const std::string week = str(isoUtc(nowMs() - 7 * kDayMs));
    for (const auto &r : backend.documents().findBy(seed::kCoinRewards, QStringLiteral("store_id"), str(storeId))) {
        const std::string at = r.value("created_at", std::string());
        const qint64 coins = r.value("coins", qint64(0));
        if (at >= today) totals.todayCoins += coins, ++totals.todayCount;
        // An award of today is also inside the week, so it is added to both totals.
        if (at >= week) totals.weekCoins += coins, ++totals.weekCount;
    }
    return totals;
}

Reply activity(Backend &backend, const Request &request) {
    const QString storeId = textOf(existingStore(backend, request), "_id");
    const RewardTotals totals = rewardTotals(backend, storeId);
    // All four statuses start at 0, so the reply has the same shape for a store with no cash-outs.
    // A status outside these four is not counted.
    Json byStatus{{"pending", {{"count", 0}}}, {"approved", {{"count", 0}}}, {"paid", {{"count", 0}}}, {"rejected", {{"count", 0}}}};
    for (const auto &c : backend.documents().findBy(seed::kCoinCashouts, QStringLiteral("store_id"), str(storeId))) {
        const std::string status = c.value("status", std::string());
        if (byStatus.contains(status)) byStatus[status]["count"] = byStatus[status]["count"].get<qint64>() + 1;
    }
    // Counts promotions by their switch alone. One whose dates have passed, or not yet begun,
    // still counts while it is switched on, as in checkActiveLimit.
    qint64 active = 0;
    for (const auto &p : backend.documents().findBy(seed::kCoinPromotions, QStringLiteral("store_id"), str(storeId)))
        if (boolOf(p, "is_active")) ++active;
    const auto policy = storePolicy(backend, storeId);
    return envelope(Json{{"rewards_today", {{"coins", totals.todayCoins}, {"count", totals.todayCount}}},
                         {"rewards_week", {{"coins", totals.weekCoins}, {"count", totals.weekCount}}},
                         {"cashouts_by_status", byStatus},
                         {"active_promotions", active},
                         {"flagged", policy && policy->value("flagged", false) == true},
                         {"flag_reason", policy ? policy->value("flag_reason", Json(nullptr)) : Json(nullptr)}});
}

// ---- the seller's store

Reply balance(Backend &backend, const Request &request) {
    const Json wallet = coin_ledger::wallet(backend, storeOf(request));
    const qint64 balanceCoins = wallet.value("balance", qint64(0));
    const qint64 available = balanceCoins - wallet.value("reserved", qint64(0));
    const qint64 rate = redeemRate(backend);
    return envelope(Json{{"balance", balanceCoins},
                         {"reserved", wallet.value("reserved", qint64(0))},
                         {"available", available},
                         {"status", "active"},
                         {"redeem_rate", rate},
                         {"coin_value_usd", std::round(double(available) / double(rate) * 100) / 100},
                         {"lifetime_earned", wallet.value("lifetime_earned", qint64(0))},
                         {"lifetime_spent", wallet.value("lifetime_spent", qint64(0))}});
}

Json ownPromotion(Backend &backend, const Request &request) {
    const auto found = backend.documents().get(seed::kCoinPromotions, request.params.value(QStringLiteral("id")));
    // A promotion of another store gives the same 404 as one that does not exist, so the reply
    // does not tell a seller that the id is in use elsewhere.
    if (!found || textOf(*found, "store_id") != storeOf(request))
        throw HttpError(404, QStringLiteral("Promotion not found"), QStringLiteral("not_found"));
    return *found;
}

// Reads an ISO date-time and gives it back in the one UTC form the documents use, so that later
// comparisons as texts hold.
QString instant(const Json &value, const char *key) {
    QDateTime at = value.is_string() ? QDateTime::fromString(qstr(value.get<std::string>()), Qt::ISODateWithMs) : QDateTime();
    if (!at.isValid()) throw refused(QStringLiteral("%1 must be an ISO-8601 date-time").arg(QLatin1String(key)));
    // A time without an offset is parsed as local time. Setting the spec keeps the clock reading
    // and only relabels it, so 08:00 stays 08:00 UTC whatever zone the server runs in. A time with
    // an offset is converted: 08:00+07:00 becomes 01:00 UTC.
    if (at.timeSpec() == Qt::LocalTime) at.setTimeSpec(Qt::UTC);
    return isoUtc(at.toMSecsSinceEpoch());
}

// Each promotion type keeps its coin number under its own key. The last line is for
// fixed_coin_price, the only type left, since createPromotion admits just these three.
const char *amountKeyOf(const QString &type) {
    if (type == QLatin1String("bonus_coins")) return "bonus_coins";
    if (type == QLatin1String("bogo_coins")) return "bogo_coins";
    return "coin_price";
}

// The checked fields of a promotion body over `current` (the stored promotion, or the type alone
// on create); keys the body leaves out stay as they are.
Json promotionFields(Backend &backend, const QString &storeId, const Json &body, const Json &current, bool create) {
    Json fields = Json::object();
    if (const auto it = body.find("title"); it != body.end()) {
        if (!it->is_object()) throw refused(QStringLiteral("title must be an object"));
        // The title is rebuilt with both languages, so one that is left out or null becomes an
        // empty text and does not keep its stored value.
        Json title{{"en", ""}, {"km", ""}};
        for (const char *lang : {"en", "km"})
            if (const Json *v = field(*it, lang)) {
                if (!v->is_string()) throw refused(QStringLiteral("title.%1 must be a text").arg(QLatin1String(lang)));
                title[lang] = qstr(v->get<std::string>()).trimmed().toStdString();
            }
        fields["title"] = title;
    }
    // The type is read from the current promotion, not from the body. On create the caller has
    // already put the checked type there; on update a body may repeat the type but not change it.
    const QString type = textOf(current, "type");
    if (!create)
        if (const Json *t = field(body, "type"); t && (!t->is_string() || qstr(t->get<std::string>()) != type))
            throw refused(QStringLiteral("The type of a promotion cannot change"));
    const char *amountKey = amountKeyOf(type);
    // Only the key that fits the type is read. On create it has to be there; on update a missing
    // or null amount leaves the stored one in place.
    if (const Json *v = field(body, amountKey)) fields[amountKey] = whole(*v, amountKey, 1, kMaxCoins);
    else if (create) throw refused(QStringLiteral("%1 is required").arg(QLatin1String(amountKey)));
    // For the limits, an absent key and a null differ: absent leaves the stored limit alone, null
    // removes it. The lowest limit is 1.
    for (const char *key : {"stock_limit", "per_user_limit"}) {
        const auto it = body.find(key);
        if (it == body.end()) continue;
        fields[key] = it->is_null() ? Json(nullptr) : Json(whole(*it, key, 1, kMaxCoins));
    }
    // The dates follow the same rule, so a null clears the start or the end and opens the
    // promotion on that side.
    for (const char *key : {"starts_at", "ends_at"}) {
        const auto it = body.find(key);
        if (it == body.end()) continue;
        fields[key] = it->is_null() ? Json(nullptr) : Json(str(instant(*it, key)));
    }
    // The product is fixed at creation. An update may send the same id again, and a null is
    // ignored in both cases. On create the product must exist and belong to this store, and a
    // product of another store gets the same message as an unknown one.
    if (const auto it = body.find("product_id"); it != body.end() && !it->is_null()) {
        if (!create) {
            if (!it->is_string() || qstr(it->get<std::string>()) != textOf(current, "product_id"))
                throw refused(QStringLiteral("The product of a promotion cannot change"));
        } else {
            const QString productId = it->is_string() ? qstr(it->get<std::string>()).trimmed() : QString();
            const auto product = productId.isEmpty() ? std::nullopt : backend.documents().get(QStringLiteral("products"), productId);
            if (!product || textOf(*product, "store_id") != storeId)
                throw refused(QStringLiteral("product_id must be a product of the store"));
            fields["product_id"] = str(productId);
        }
    }
    if (const Json *v = field(body, "is_active")) {
        if (!v->is_boolean()) throw refused(QStringLiteral("is_active must be true or false"));
        fields["is_active"] = *v;
    }
    // The dates are compared after laying the new fields over the current ones, because an update
    // may send only one of them: a new end has to fit the start that is already stored. Equal
    // times are allowed.
    Json merged = current;
    for (auto it = fields.begin(); it != fields.end(); ++it) merged[it.key()] = it.value();
    const Json *start = field(merged, "starts_at");
    const Json *end = field(merged, "ends_at");
    if (start && end && end->get<std::string>() < start->get<std::string>())
        throw refused(QStringLiteral("ends_at must not be before starts_at"));
    // Returns just the changed fields, not the merged promotion, which served only for the date
    // check.
    return fields;
}

// A promotion switched on (or created on) when the store already runs its allowed number.
void checkActiveLimit(Backend &backend, const QString &storeId, const QString &exceptId) {
    // No limit in the policy or the defaults gives null here, and then any number may run.
    const Json limit = effective(backend, storeId, "max_active_promotions", Json(nullptr));
    if (!limit.is_number_integer()) return;
    qint64 active = 0;
    for (const auto &p : backend.documents().findBy(seed::kCoinPromotions, QStringLiteral("store_id"), str(storeId)))
        if (boolOf(p, "is_active") && textOf(p, "_id") != exceptId) ++active;
    if (active >= limit.get<qint64>())
        throw refused(QStringLiteral("The store may run at most %1 active coin promotions").arg(limit.get<qint64>()));
}

Reply createPromotion(Backend &backend, const Request &request) {
    const QString storeId = storeOf(request);
    const Json body = request.jsonBody();
    const QString type = choice(body, "type", {QStringLiteral("fixed_coin_price"), QStringLiteral("bonus_coins"), QStringLiteral("bogo_coins")});
    // The starting values double as the current promotion for promotionFields, which needs the
    // type from them. Nothing in the body can set the store or stock_used, because promotionFields
    // never returns those keys.
    Json promotion{{"store_id", str(storeId)}, {"type", str(type)}, {"product_id", nullptr}, {"title", {{"en", ""}, {"km", ""}}},
                   {"stock_limit", nullptr}, {"stock_used", 0}, {"per_user_limit", nullptr}, {"is_active", true}};
    const Json fields = promotionFields(backend, storeId, body, promotion, true);
    for (auto it = fields.begin(); it != fields.end(); ++it) promotion[it.key()] = it.value();
    // A promotion is active unless the body says otherwise, so the limit normally applies on
    // create. One created switched off passes even when the store is at its limit.
    if (boolOf(promotion, "is_active")) checkActiveLimit(backend, storeId, {});
    return envelope(backend.documents().create(seed::kCoinPromotions, promotion), QStringLiteral("Promotion created"), 201);
}

Reply updatePromotion(Backend &backend, const Request &request) {
    const Json current = ownPromotion(backend, request);
    const QString storeId = textOf(current, "store_id");
    const Json fields = promotionFields(backend, storeId, request.jsonBody(), current, false);
    // The limit is checked only when the promotion goes from off to on. A store that is over a
    // limit lowered later can therefore still edit the promotions it already runs.
    if (fields.value("is_active", false) == true && !boolOf(current, "is_active"))
        checkActiveLimit(backend, storeId, textOf(current, "_id"));
    return envelope(*backend.documents().update(seed::kCoinPromotions, textOf(current, "_id"), fields),
                    QStringLiteral("Promotion updated"));
}

// A seeded customer the store may look at: 404 when unknown, 403 "FORBIDDEN" when hidden from it.
Json visibleCustomer(Backend &backend, const QString &storeId, const QString &customerId) {
    const auto customer = backend.documents().get(seed::kCustomers, customerId);
    if (!customer) throw HttpError(404, QStringLiteral("Customer not found"), QStringLiteral("not_found"));
    const Json wallet = coin_ledger::wallet(backend, customerId);
    // The list of stores lives in the customer's wallet. A customer without a wallet or without
    // the list is visible to every store.
    for (const auto &hidden : wallet.value("hidden_from_stores", Json::array()))
        if (hidden == str(storeId))
            throw HttpError(403, QStringLiteral("This customer's coins are not shown to your store"), QStringLiteral("FORBIDDEN"));
    return *customer;
}

// Credits a customer with coins on behalf of the signed-in store, within the store's daily and
// weekly allowances. The checks run in order from body to customer to allowances, and the move
// comes last.
Reply award(Backend &backend, const Request &request) {
    const QString storeId = storeOf(request);
    const Json body = request.jsonBody();
    const QString customerId = hexIdOf(body, "customer_id");
    const Json *coinsValue = field(body, "coins");
    if (!coinsValue) throw refused(QStringLiteral("coins is required"));
    const qint64 coins = whole(*coinsValue, "coins", 1, kMaxCoins);
    const QString reason = text(body, "reason");
    visibleCustomer(backend, storeId, customerId);
    const Json daily = effective(backend, storeId, "daily_reward_limit", Json(nullptr));
    const Json weekly = effective(backend, storeId, "weekly_reward_limit", Json(nullptr));
    const RewardTotals totals = rewardTotals(backend, storeId);
    // Without a set limit the largest single amount serves as the allowance, so the sums and the
    // remaining figures below need no special case.
    const qint64 dayLimit = daily.is_number_integer() ? daily.get<qint64>() : kMaxCoins;
    const qint64 weekLimit = weekly.is_number_integer() ? weekly.get<qint64>() : kMaxCoins;
    // With a limit of 500 and 450 given today, an award of 50 passes and one of 60 is refused with
    // 50 remaining. The max keeps the message from showing a negative number when the limit was
    // lowered below what was already given.
    if (totals.todayCoins + coins > dayLimit)
        throw refused(QStringLiteral("Over the daily allowance: %1 coins remain today").arg(std::max<qint64>(0, dayLimit - totals.todayCoins)));
    if (totals.weekCoins + coins > weekLimit)
        throw refused(QStringLiteral("Over the weekly allowance: %1 coins remain this week").arg(std::max<qint64>(0, weekLimit - totals.weekCoins)));
    // Filled inside the transaction and read after it for the reply, so it has to live outside the
    // callback.
    Json reward;
    // The reward record is created in the same transaction as the ledger entry and carries its id.
    // The allowances are counted from these records, so coins credited without one would not count
    // against the store.
    const Json entry = coin_ledger::move(backend, {customerId, QStringLiteral("award"), coins, reason, storeId, false},
                                         [&](const Json &e) {
                                             reward = backend.documents().create(
                                                 seed::kCoinRewards, Json{{"store_id", str(storeId)},
                                                                          {"customer_id", str(customerId)},
                                                                          {"coins", coins},
                                                                          {"reason", str(reason)},
                                                                          {"ledger_id", e.at("_id")}});
                                         });
    return envelope(Json{{"reward_id", reward.at("_id")},
                         {"customer_id", str(customerId)},
                         {"coins", coins},
                         {"customer_new_balance", entry.at("balance_after")},
                         {"remaining_today", dayLimit - totals.todayCoins - coins},
                         {"remaining_week", weekLimit - totals.weekCoins - coins}},
                    QStringLiteral("Coins awarded"), 201);
}

Reply customerView(Backend &backend, const Request &request) {
    const QString storeId = storeOf(request);
    const QString customerId = request.params.value(QStringLiteral("id"));
    const Json customer = visibleCustomer(backend, storeId, customerId);
    const Json wallet = coin_ledger::wallet(backend, customerId);
    const qint64 coins = wallet.value("balance", qint64(0));
    // Values the whole balance, reserved coins included. The riel figure is taken from the dollars
    // already rounded to cents, so the two agree: 1234 coins at 100 are 12.34 dollars and 50,594
    // riel.
    const double usd = std::round(double(coins) / double(redeemRate(backend)) * 100) / 100;
    auto entries = newestFirst(backend.documents().findBy(coin_ledger::kLedger, QStringLiteral("owner_id"), str(customerId)));
    Json recent = Json::array();
    // Shows the ten newest entries with chosen keys only, so the store id of an entry, which may
    // be another store's, does not reach this seller.
    for (size_t i = 0; i < entries.size() && i < 10; ++i) {
        const Json &e = entries.at(i);
        recent.push_back({{"_id", e.at("_id")}, {"type", e.value("type", "")}, {"amount", e.value("amount", qint64(0))},
                          {"balance_after", e.value("balance_after", qint64(0))}, {"note", e.value("note", "")},
                          {"created_at", e.value("created_at", "")}});
    }
    return envelope(Json{{"customer", {{"name", customer.value("name", "")}, {"phone", customer.value("phone", "")}}},
                         {"balance", {{"coins", coins}, {"usd", usd}, {"khr", qint64(std::llround(usd * kRielPerDollar))}}},
                         {"recent", recent}});
}

} // namespace coin_routes_detail

void addCoinRoutes(Router &router, Backend &backend) {
    namespace d = coin_routes_detail;
    // The handlers hold this pointer by value and run long after this function has returned, so
    // the backend must outlive the router.
    auto *b = &backend;
    const Access admin = Access::of(Caller::session);
    // Registers a route with the device check already wrapped around it. Routes added through this
    // helper cannot miss the check, which a direct call to the router would leave out.
    const auto adminRoute = [&](const char *method, const char *pattern, Handler handler) {
        router.add(QLatin1String(method), QLatin1String(pattern), admin, d::withDevice(std::move(handler)));
    };
    adminRoute("GET", "admin/coins/config", [b](const Request &) { return envelope(d::configShown(d::config(*b))); });
    adminRoute("PUT", "admin/coins/config", [b](const Request &r) { return d::putConfig(*b, r); });
    adminRoute("GET", "admin/coins/economy", [b](const Request &) { return d::economy(*b); });
    adminRoute("POST", "admin/coins/issue", [b](const Request &r) { return d::adminMove(*b, r, true); });
    adminRoute("POST", "admin/coins/burn", [b](const Request &r) { return d::adminMove(*b, r, false); });
    adminRoute("GET", "admin/coins/fraud/dashboard", [b](const Request &) { return d::fraudDashboard(*b); });
    adminRoute("GET", "admin/coins/fraud/events", [b](const Request &r) { return d::riskEvents(*b, r); });
    adminRoute("POST", "admin/coins/fraud/events/:id/resolve", [b](const Request &r) { return d::resolveEvent(*b, r); });
    adminRoute("GET", "admin/coins/cashouts", [b](const Request &r) { return d::cashouts(*b, r); });
    adminRoute("POST", "admin/coins/cashouts/:id/process", [b](const Request &r) { return d::processCashout(*b, r); });
    // The store is looked up first, so an unknown id gives 404 and not a view with an empty
    // policy.
    adminRoute("GET", "admin/coins/sellers/:id/policy",
               [b](const Request &r) { return d::policyView(*b, textOf(d::existingStore(*b, r), "_id")); });
    adminRoute("PUT", "admin/coins/sellers/:id/policy", [b](const Request &r) { return d::putPolicy(*b, r); });
    adminRoute("GET", "admin/coins/sellers/:id/activity", [b](const Request &r) { return d::activity(*b, r); });

    // Seller routes share one access rule of their own, and their handlers take the store from the
    // session.
    const Access seller = Access::viewManage(QStringLiteral("coin"));
    const auto sellerRoute = [&](const char *method, const char *pattern, Handler handler) {
        router.add(QLatin1String(method), QLatin1String(pattern), seller, d::withDevice(std::move(handler)));
    };
    sellerRoute("GET", "seller/coins/balance", [b](const Request &r) { return d::balance(*b, r); });
    sellerRoute("GET", "seller/coins/promotions", [b](const Request &r) {
        // The query is bound to the session's store, so the list never holds promotions of another
        // one.
        return d::paged(r, d::newestFirst(b->documents().findBy(seed::kCoinPromotions, QStringLiteral("store_id"), str(d::storeOf(r)))));
    });
    sellerRoute("POST", "seller/coins/promotions", [b](const Request &r) { return d::createPromotion(*b, r); });
    sellerRoute("PUT", "seller/coins/promotions/:id", [b](const Request &r) { return d::updatePromotion(*b, r); });
    sellerRoute("DELETE", "seller/coins/promotions/:id", [b](const Request &r) {
        // The ownership check has to come before the removal: it throws 404 for another store's
        // promotion, and the removal then uses the id of the document it found.
        const Json promotion = d::ownPromotion(*b, r);
        b->documents().remove(seed::kCoinPromotions, textOf(promotion, "_id"));
        return envelope(nullptr, QStringLiteral("Promotion deleted"));
    });
    sellerRoute("GET", "seller/coins/rewards", [b](const Request &r) {
        return d::paged(r, d::newestFirst(b->documents().findBy(seed::kCoinRewards, QStringLiteral("store_id"), str(d::storeOf(r)))));
    });
    sellerRoute("POST", "seller/coins/rewards", [b](const Request &r) { return d::award(*b, r); });
    sellerRoute("GET", "seller/coins/customers/:id", [b](const Request &r) { return d::customerView(*b, r); });
}

} // namespace standin
