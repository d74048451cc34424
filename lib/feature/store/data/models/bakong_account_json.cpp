/*
 * Translates Bakong accounts between the entity structs and JSON. Reading goes field by field and
 * stops at the first bad one, so a caller gets a complete account or an exception. Writing keeps
 * absent values as explicit nulls. The create and update bodies share one template, since they
 * differ just in whether the currency may be missing.
 */
#include "feature/store/data/models/bakong_account_json.h"

#include "core/errors/app_exception.h"
#include "core/utils/date_helpers.h"

#include <nlohmann/json.hpp>

namespace store {

// The inverse of currencyOf(); a currency added to the enum would come out as "USD" here until it
// gets its own case.
QString bakongCurrencyText(BakongAccountCurrency currency) {
    return currency == BakongAccountCurrency::khr ? QStringLiteral("KHR") : QStringLiteral("USD");
}

namespace bakong_account_json_detail {

// The match is exact and case-sensitive: "KHR" gives khr, while "khr" throws instead of falling
// back to a default.
BakongAccountCurrency currencyOf(const Json &json) {
    const QString text = json::requireString(json, "currency");
    if (text == QLatin1String("USD")) return BakongAccountCurrency::usd;
    if (text == QLatin1String("KHR")) return BakongAccountCurrency::khr;
    throw JsonReadError(QStringLiteral("field \"currency\" has the unknown value \"%1\"").arg(text));
}

// No text gives none, but text that does not parse throws, so a malformed time is not mistaken for
// an absent one.
std::optional<QDateTime> instantOf(const Json &json, const char *key) {
    const auto text = json::optString(json, key);
    if (!text) return std::nullopt;
    // parseApiDateTime() takes a JSON value, so the text is wrapped again.
    const auto at = parseApiDateTime(Json(json::str(*text)));
    if (!at) throw JsonReadError(QStringLiteral("field \"%1\" must be an ISO-8601 date-time").arg(QLatin1String(key)));
    return at;
}

// Both arms are made Json because the conditional needs one common type.
Json instantOrNull(const std::optional<QDateTime> &at) { return at ? Json(json::str(toApiUtcString(*at))) : Json(nullptr); }

} // namespace bakong_account_json_detail

StoreBakongAccountModel bakongAccountFromJson(const Json &json) {
    namespace d = bakong_account_json_detail;
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a Bakong account must be an object"));
    StoreBakongAccountModel a;
    a.id = json::requireString(json, "_id");
    a.storeId = json::requireString(json, "store_id");
    a.accountId = json::requireString(json, "account_id");
    a.phoneNumber = json::optString(json, "phone_number");
    a.fullName = json::optString(json, "full_name");
    a.email = json::requireString(json, "email");
    a.status = json::requireString(json, "status");
    a.currency = d::currencyOf(json);
    a.isDefault = json::requireBool(json, "is_default");
    a.createdAt = d::instantOf(json, "created_at");
    a.updatedAt = d::instantOf(json, "updated_at");
    return a;
}

Json toJson(const StoreBakongAccountModel &a) {
    namespace d = bakong_account_json_detail;
    // nlohmann turns a braced list into an object when each element is a pair that starts with a
    // string, so each entry must keep that shape.
    return Json{{"_id", json::str(a.id)},
                {"store_id", json::str(a.storeId)},
                {"account_id", json::str(a.accountId)},
                {"phone_number", json::orNull(a.phoneNumber)},
                {"full_name", json::orNull(a.fullName)},
                {"email", json::str(a.email)},
                {"status", json::str(a.status)},
                {"currency", json::str(bakongCurrencyText(a.currency))},
                {"is_default", a.isDefault},
                {"created_at", d::instantOrNull(a.createdAt)},
                {"updated_at", d::instantOrNull(a.updatedAt)}};
}

namespace bakong_account_json_detail {

// The currency comes in separately: a create's plain value converts to a filled optional, and an
// update's optional passes through, none becoming null.
template <class Body>
Json bodyJson(const Body &b, const std::optional<BakongAccountCurrency> &currency) {
    Json metadata = nullptr;
    if (b.metadata) {
        // The text is parsed so that it goes out as a nested object and not as a quoted string:
        // {"a":1} is accepted, while [1] parses but throws below.
        metadata = json::parse(b.metadata->toUtf8());
        if (!metadata.is_object()) throw JsonReadError(QStringLiteral("metadata must be an object"));
    }
    return Json{{"account_id", json::str(b.accountId)},
                {"phone_number", json::orNull(b.phoneNumber)},
                {"full_name", json::orNull(b.fullName)},
                {"email", json::str(b.email)},
                {"status", json::orNull(b.status)},
                {"currency", currency ? Json(json::str(bakongCurrencyText(*currency))) : Json(nullptr)},
                {"is_default", b.isDefault},
                {"metadata", std::move(metadata)}};
}

} // namespace bakong_account_json_detail

Json toJson(const StoreBakongAccountCreateBody &b) { return bakong_account_json_detail::bodyJson(b, b.currency); }
Json toJson(const StoreBakongAccountUpdateBody &b) { return bakong_account_json_detail::bodyJson(b, b.currency); }

// Carries neither status, default flag nor metadata, so it cannot share bodyJson().
Json toJson(const BakongVerifyAccountBody &b) {
    return Json{{"account_id", json::str(b.accountId)},
                {"phone_number", json::orNull(b.phoneNumber)},
                {"full_name", json::orNull(b.fullName)},
                {"email", json::str(b.email)},
                {"currency", json::str(bakongCurrencyText(b.currency))}};
}

} // namespace store
