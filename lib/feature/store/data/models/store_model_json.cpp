/*
 * Reads and writes the store profile, its KYC record and the profile save as JSON, and renders
 * each as one line of text. The text form is built from the JSON form: toString() calls toJson()
 * and passes the result to describe(), which pairs field names with JSON values by position. The
 * order of keys in a toJson() and the order of names in its toString() therefore have to change
 * together.
 */
#include "feature/store/data/models/store_model_json.h"

#include "core/errors/app_exception.h"

#include <nlohmann/json.hpp>

#include <array>
#include <initializer_list>

namespace store {

namespace store_model_json_detail {

using json::orNull;
using json::optString;
using json::requireString;

// Reads a required text and maps it to the enum through fromWireValue(); a text without a match
// throws with both the key and the offending value in the message.
template <class E>
E requireChoice(const Json &object, const char *key) {
    const QString text = requireString(object, key);
    const auto value = fromWireValue<E>(text);
    if (!value) throw JsonReadError(QStringLiteral("field \"%1\" has the unknown value \"%2\"").arg(QLatin1String(key), text));
    return *value;
}

template <class E>
std::optional<E> optChoice(const Json &object, const char *key) {
    // Only a missing value gives none. A value that is present but unknown still throws through
    // requireChoice(), so bad data does not pass as absent.
    if (!json::hasValue(object, key)) return std::nullopt;
    return requireChoice<E>(object, key);
}

// The counterpart of optChoice(): none is written as an explicit null.
template <class E>
Json choiceOrNull(const std::optional<E> &value) {
    return value ? Json(json::str(wireValue(*value))) : Json(nullptr);
}

// "Name(field: value, ...)", the values as the wire writes them.
QString describe(const char *name, std::initializer_list<const char *> fields, const Json &wire) {
    QStringList parts;
    auto field = fields.begin();
    // Walks both lists in step and stops at the shorter one. A name left out in the middle would
    // shift the later labels onto the wrong values without an error.
    for (auto it = wire.begin(); it != wire.end() && field != fields.end(); ++it, ++field) {
        // Strings are taken raw so that they show without JSON quotes; other values are dumped, so
        // an absent reason reads "rejectionReason: null" and a flag reads "isDeleted: false".
        const QString value = it->is_string() ? json::qstr(it->get<std::string>()) : json::qstr(it->dump());
        // Passing both values in one arg() call fills the markers in a single pass, so a "%2"
        // inside a value is left as it is.
        parts << QStringLiteral("%1: %2").arg(QLatin1String(*field), value);
    }
    return QStringLiteral("%1(%2)").arg(QLatin1String(name), parts.join(QStringLiteral(", ")));
}

} // namespace store_model_json_detail

StoreModel storeModelFromJson(const Json &json) {
    namespace d = store_model_json_detail;
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a store must be an object"));
    StoreModel s;
    s.id = d::requireString(json, "_id");
    s.name = d::requireString(json, "name");
    s.code = d::requireString(json, "code");
    // A missing owner becomes an empty string, which toJson() later writes as "" and not as null.
    s.ownerId = d::optString(json, "owner_id").value_or(QString());
    s.currencyId = d::optString(json, "currency_id");
    // A store without a status counts as active, so reading and writing it back adds the status.
    // The KYC status has no such default and stays none.
    s.status = d::optChoice<Status>(json, "status").value_or(Status::active);
    s.kycStatus = d::optChoice<KYCStatus>(json, "kyc_status");
    s.description = d::optString(json, "description");
    s.logo = d::optString(json, "logo");
    s.bannerUrl = d::optString(json, "banner_url");
    s.address = d::optString(json, "address");
    s.phone = d::optString(json, "phone");
    s.contactEmail = d::optString(json, "contact_email");
    s.telegramChatId = d::optString(json, "telegram_chat_id");
    // A missing flag means not deleted.
    s.isDeleted = json::optBool(json, "is_deleted").value_or(false);
    s.createdAt = d::optString(json, "created_at");
    s.updatedAt = d::optString(json, "updated_at");
    return s;
}

Json toJson(const StoreModel &s) {
    namespace d = store_model_json_detail;
    return Json{{"_id", json::str(s.id)},
                {"name", json::str(s.name)},
                {"code", json::str(s.code)},
                {"owner_id", json::str(s.ownerId)},
                {"currency_id", d::orNull(s.currencyId)},
                {"status", json::str(wireValue(s.status))},
                {"kyc_status", d::choiceOrNull(s.kycStatus)},
                {"description", d::orNull(s.description)},
                {"logo", d::orNull(s.logo)},
                {"banner_url", d::orNull(s.bannerUrl)},
                {"address", d::orNull(s.address)},
                {"phone", d::orNull(s.phone)},
                {"contact_email", d::orNull(s.contactEmail)},
                {"telegram_chat_id", d::orNull(s.telegramChatId)},
                {"is_deleted", s.isDeleted},
                {"created_at", d::orNull(s.createdAt)},
                {"updated_at", d::orNull(s.updatedAt)}};
}

// The seventeen names stand in the order of the seventeen keys toJson() writes, with the entity's
// field names in place of the wire keys.
QString toString(const StoreModel &s) {
    return store_model_json_detail::describe(
        "StoreModel",
        {"id", "name", "code", "ownerId", "currencyId", "status", "kycStatus", "description", "logo", "bannerUrl",
         "address", "phone", "contactEmail", "telegramChatId", "isDeleted", "createdAt", "updatedAt"},
        toJson(s));
}

KycStatusModel kycStatusFromJson(const Json &json) {
    namespace d = store_model_json_detail;
    if (!json.is_object()) throw JsonReadError(QStringLiteral("a KYC record must be an object"));
    KycStatusModel k;
    k.storeId = d::requireString(json, "store_id");
    // Here the status is required, unlike the optional "kyc_status" of a store.
    k.status = d::requireChoice<KYCStatus>(json, "status");
    k.submissionDate = d::requireString(json, "submission_date");
    k.rejectionReason = d::optString(json, "rejection_reason");
    return k;
}

Json toJson(const KycStatusModel &k) {
    return Json{{"store_id", json::str(k.storeId)},
                {"status", json::str(wireValue(k.status))},
                {"submission_date", json::str(k.submissionDate)},
                {"rejection_reason", json::orNull(k.rejectionReason)}};
}

QString toString(const KycStatusModel &k) {
    return store_model_json_detail::describe("KycStatusModel", {"storeId", "status", "submissionDate", "rejectionReason"},
                                             toJson(k));
}

// Unset fields appear as null here; the repository drops them before sending, so a null in this
// form means "not part of the save".
Json toJson(const UpdateStorePayload &p) {
    namespace d = store_model_json_detail;
    return Json{{"name", json::str(p.name)},
                {"description", d::orNull(p.description)},
                {"logo", d::orNull(p.logo)},
                {"banner_url", d::orNull(p.bannerUrl)},
                {"address", d::orNull(p.address)},
                {"phone", d::orNull(p.phone)},
                {"contact_email", d::orNull(p.contactEmail)},
                {"telegram_chat_id", d::orNull(p.telegramChatId)},
                {"status", d::choiceOrNull(p.status)}};
}

QString toString(const UpdateStorePayload &p) {
    Json wire = toJson(p);
    // The two paths are added after the nine wire keys, giving eleven values for the eleven names
    // below. They are added to this copy alone, so the text shows them while the request body does
    // not.
    wire["logoPath"] = json::orNull(p.logoPath);
    wire["bannerPath"] = json::orNull(p.bannerPath);
    return store_model_json_detail::describe("UpdateStorePayload",
                                             {"name", "description", "logo", "bannerUrl", "address", "phone",
                                              "contactEmail", "telegramChatId", "status", "logoPath", "bannerPath"},
                                             wire);
}

} // namespace store
