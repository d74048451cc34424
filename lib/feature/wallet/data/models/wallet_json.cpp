/*
 * Turns wallet answers into entities and builds the bodies of the withdrawal calls. The small
 * readers go through valueAt, which makes a missing key and a null look alike; text then falls
 * back to a default, while a number, object or list of the wrong kind throws JsonReadError. The
 * entity readers are put together from these, and the nested ones are handed to list as functions
 * or fed from object. One bad amount in one item therefore fails the whole page.
 */
#include "feature/wallet/data/models/wallet_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wallet {

namespace wallet_json_detail {

// The key goes into the message so that a failed read names its field: "amount" sent as text gives
// "Wallet: amount must be a number".
[[noreturn]] void refuse(const char *key, const char *what) {
    throw JsonReadError(QStringLiteral("Wallet: %1 %2").arg(QLatin1String(key), QLatin1String(what)));
}

// The pointer aims into `object`, so it holds only while that document lives unchanged. A value
// that is not an object has no keys and gives null too, which spares the callers a check.
const Json *valueAt(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

QString text(const Json &object, const char *key) {
    const Json *value = valueAt(object, key);
    return value ? json::scalarText(*value).value_or(QString()) : QString();
}

std::optional<QString> optText(const Json &object, const char *key) {
    const Json *value = valueAt(object, key);
    return value ? json::scalarText(*value) : std::nullopt;
}

double decimal(const Json &object, const char *key) {
    const Json *value = valueAt(object, key);
    if (!value) return 0.0;
    if (!value->is_number()) refuse(key, "must be a number");
    return value->get<double>();
}

// Cuts towards zero, so 3.9 reads as 3 and -3.9 as -3. The clamp has to come before the cast,
// because converting a double outside the range of int is undefined; a number that is not finite
// gives 0.
int whole(const Json &object, const char *key) {
    const double number = decimal(object, key);
    constexpr double lowest = std::numeric_limits<int>::min(), highest = std::numeric_limits<int>::max();
    return std::isfinite(number) ? int(std::clamp(std::trunc(number), lowest, highest)) : 0;
}

std::optional<QDateTime> date(const Json &object, const char *key) {
    const Json *value = valueAt(object, key);
    if (!value) return std::nullopt;
    // Text and integers reach the parser as they are; another scalar, such as a fraction, is first
    // turned into text.
    if (value->is_string() || value->is_number_integer()) return parseApiDateTime(*value);
    const auto shown = json::scalarText(*value);
    return shown ? parseApiDateTime(Json(json::str(*shown))) : std::nullopt;
}

// An object, or an empty one for a missing or null value.
const Json &object(const Json &from, const char *key) {
    // Static because the function returns a reference, which would dangle if it named a local
    // object.
    static const Json empty = Json::object();
    const Json *value = valueAt(from, key);
    if (!value) return empty;
    if (!value->is_object()) refuse(key, "must be an object");
    return *value;
}

// Elements that are not objects are skipped, so a list of one object, a 7 and a null gives one
// entry. An exception from `read` ends the whole list.
template <class T, class Read>
QList<T> list(const Json &from, const char *key, Read read) {
    QList<T> out;
    const Json *value = valueAt(from, key);
    if (!value) return out;
    if (!value->is_array()) refuse(key, "must be a list");
    for (const auto &element : *value)
        if (element.is_object()) out.append(read(element));
    return out;
}

Json cents(double amount) { return MoneyFormatter::roundToCents(amount); }

} // namespace wallet_json_detail

StoreWithdrawal storeWithdrawalFromJson(const Json &json) {
    namespace d = wallet_json_detail;
    StoreWithdrawal w;
    w.id = d::text(json, "_id");
    // store_id comes in two forms: the plain id, or the expanded store with its own _id and name.
    // Only the expanded form fills storeName.
    const Json *store = d::valueAt(json, "store_id");
    if (store && store->is_object()) {
        w.storeId = d::text(*store, "_id");
        w.storeName = d::optText(*store, "name");
    } else {
        w.storeId = d::text(json, "store_id");
    }
    w.amount = d::decimal(json, "amount");
    w.currency = d::text(json, "currency");
    w.status = d::text(json, "status");
    w.note = d::optText(json, "note");
    w.bakongAccountNumber = d::optText(json, "bakong_account_number");
    w.qrString = d::optText(json, "qr_string");
    w.qrMd5 = d::optText(json, "qr_md5");
    w.qrExpiresAt = d::date(json, "qr_expires_at");
    w.payoutReference = d::optText(json, "payout_reference");
    w.createdAt = d::date(json, "created_at");
    w.processedAt = d::date(json, "processed_at");
    return w;
}

StoreWithdrawalPage storeWithdrawalPageFromJson(const Json &json) {
    namespace d = wallet_json_detail;
    // The values are positional and must follow the member order of StoreWithdrawalPage; page and
    // totalPages are both int, so swapping them would still compile.
    return {d::whole(json, "page"), d::list<StoreWithdrawal>(json, "items", storeWithdrawalFromJson),
            d::whole(json, "total_pages")};
}

StoreWallet storeWalletFromJson(const Json &json) {
    namespace d = wallet_json_detail;
    // Positional as well: balance, reserved and available are all doubles, and only their order
    // tells them apart.
    StoreWallet wallet{d::text(json, "store_id"),    d::text(json, "currency"),     d::decimal(json, "balance"),
                       d::decimal(json, "reserved"), d::decimal(json, "available"), d::text(json, "status"),
                       std::nullopt};
    // An account without an id names no account.
    const Json &account = d::object(json, "payout_account");
    // Trimmed before the test, so an id of blanks counts as no account. A missing payout_account
    // arrives here as an empty object and ends the same way.
    if (const QString id = d::text(account, "account_id").trimmed(); !id.isEmpty())
        wallet.payoutAccount = WalletPayoutAccount{id, d::optText(account, "full_name"), d::text(account, "_id")};
    return wallet;
}

StoreWalletTransaction storeWalletTransactionFromJson(const Json &json) {
    namespace d = wallet_json_detail;
    StoreWalletTransaction t;
    t.id = d::text(json, "_id");
    t.transactionId = d::text(json, "transaction_id");
    t.type = d::text(json, "type");
    t.amount = d::decimal(json, "amount");
    t.balanceAfter = d::decimal(json, "balance_after");
    t.status = d::text(json, "status");
    t.referenceType = d::optText(json, "reference_type");
    t.note = d::text(json, "note");
    t.createdAt = d::date(json, "created_at");
    t.expiresAt = d::date(json, "expires_at");
    return t;
}

StoreWalletData storeWalletDataFromJson(const Json &json) {
    namespace d = wallet_json_detail;
    StoreWalletData out;
    out.wallet = storeWalletFromJson(d::object(json, "wallet"));
    out.transactions = d::list<StoreWalletTransaction>(json, "transactions", storeWalletTransactionFromJson);
    const Json &meta = d::object(json, "meta");
    out.page = d::whole(meta, "page");
    // A missing meta, a missing page and a page of 0 are all read as the first page. totalPages
    // gets no such floor and stays 0.
    if (out.page == 0) out.page = 1;
    out.totalPages = d::whole(meta, "total_pages");
    return out;
}

// Makes one pass: the first usable account is held, and a later default one replaces it and ends
// the search. With usable accounts A, B (default) and C the result is B; without a default it is
// A.
std::optional<WalletPayoutAccount> payoutAccountOfList(const Json &accounts) {
    namespace d = wallet_json_detail;
    if (accounts.is_null()) return std::nullopt;
    if (!accounts.is_array()) throw JsonReadError(QStringLiteral("the accounts must be a list"));
    std::optional<WalletPayoutAccount> chosen;
    for (const Json &account : accounts) {
        if (!account.is_object()) throw JsonReadError(QStringLiteral("a Bakong account must be an object"));
        // This filter runs before the default flag is looked at, so a default account that is
        // inactive or in another currency is not chosen.
        if (d::text(account, "currency") != QLatin1String("USD") || d::text(account, "status") != QLatin1String("active"))
            continue;
        const QString id = d::text(account, "account_id").trimmed();
        if (id.isEmpty()) continue;
        const bool isDefault = account.value("is_default", false) == true;
        if (!chosen || isDefault) chosen = WalletPayoutAccount{id, d::optText(account, "full_name"), d::text(account, "_id")};
        if (isDefault) break;
    }
    return chosen;
}

Json withdrawalRequestBody(double amount, const std::optional<QString> &note, const std::optional<QString> &bakongAccountId) {
    Json body{{"amount", wallet_json_detail::cents(amount)}};
    if (note) body["note"] = json::str(*note);
    // An empty account id is left out like a missing one, whereas a note that is given but empty
    // is still sent.
    if (bakongAccountId && !bakongAccountId->isEmpty()) body["bakong_account_id"] = json::str(*bakongAccountId);
    return body;
}

Json withdrawalRejectBody(const std::optional<QString> &note) {
    // A default-constructed Json is null, so the body starts as an object and goes out as {} when
    // there is no note.
    Json body = Json::object();
    if (note) body["note"] = json::str(*note);
    return body;
}

Json withdrawalPaidBody(const std::optional<QString> &payoutReference) {
    Json body = Json::object();
    if (payoutReference) body["payout_reference"] = json::str(*payoutReference);
    return body;
}

} // namespace wallet
