/*
 * Stores one delivery configuration per platform and country, and lists seeded districts and
 * communes under a parent area. A saved body is checked key by key into a fresh document, which
 * then replaces the old one in a single transaction; reading gives that document back without the
 * store's own keys. The area lists come from fixed tables and rely on ids that begin with their
 * parent's id. All the routes need a session, and input that fails a check answers 422.
 */
#include "routes/delivery_config_routes.h"

#include "backend.h"
#include "routes/money_checks.h"
#include "routes/router.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace standin {

namespace delivery_config_routes_detail {

const QString kDeliveryDocs = QStringLiteral("delivery_configs");

HttpError deliveryInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

// A missing key, a value that is not text and an unlisted text get the same refusal. The match is
// exact, so "kh" does not pass for "KH".
QString deliveryChoice(const Json &body, const char *key, const QStringList &allowed) {
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string() || !allowed.contains(qstr(found->get<std::string>())))
        throw deliveryInvalid(QStringLiteral("%1 must be one of %2").arg(QLatin1String(key), allowed.join(", ")));
    return qstr(found->get<std::string>());
}

// A missing amount is refused here, since there is no value to hand to the shared money check.
Json deliveryAmount(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end()) throw deliveryInvalid(QStringLiteral("%1 must be a number of at least 0").arg(QLatin1String(key)));
    return money_checks::checkedAmount(*found, QLatin1String(key));
}

// Takes JSON booleans only; 1 or "true" is refused, as is a missing key.
bool deliveryFlag(const Json &object, const char *key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        throw deliveryInvalid(QStringLiteral("%1 must be true or false").arg(QLatin1String(key)));
    return found->get<bool>();
}

const QStringList &areaTypes() {
    static const QStringList all{QStringLiteral("province"), QStringLiteral("district"), QStringLiteral("commune")};
    return all;
}

// Cambodia's provinces are "01" to "25"; every district and commune id starts with one.
constexpr int kProvinceCount = 25;
// Looks at the first two characters only, so it accepts longer ids such as "1201". The size test
// is needed because "1" alone would also read as province 1.
bool provinceKnown(const QString &areaId) {
    const int province = areaId.left(2).toInt();
    return areaId.size() >= 2 && province >= 1 && province <= kProvinceCount;
}

// An area id fits its type: a province two digits, a district four, a commune more, all digits.
bool areaIdFits(const QString &type, const QString &id) {
    // Plain digits are checked first because toInt also reads a sign, which would let "+1" pass as
    // a province.
    for (const QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    if (!provinceKnown(id)) return false;
    if (type == QLatin1String("province")) return id.size() == 2;
    if (type == QLatin1String("district")) return id.size() == 4;
    // The type has already been held to the three known ones, so what is left is a commune:
    // "080201" fits, "0802" does not.
    return id.size() > 4;
}

// Builds a new rule from the keys it knows, so others in the body are dropped. "cod_enabled" and
// "estimated_days" may be absent and then stay absent in the stored rule, but one that is present
// must have the right type.
Json checkedRule(const Json &rule) {
    if (!rule.is_object()) throw deliveryInvalid(QStringLiteral("area_price_rules holds objects only"));
    const QString type = deliveryChoice(rule, "area_type", areaTypes());
    const auto id = rule.find("area_id");
    if (id == rule.end() || !id->is_string() || !areaIdFits(type, qstr(id->get<std::string>())))
        throw deliveryInvalid(QStringLiteral("area_id does not fit area_type %1").arg(type));
    const auto name = rule.find("area_name");
    if (name == rule.end() || !name->is_string()) throw deliveryInvalid(QStringLiteral("area_name must be a text"));
    Json out = {{"area_type", str(type)}, {"area_id", *id}, {"area_name", *name}, {"fee", deliveryAmount(rule, "fee")}};
    if (rule.contains("cod_enabled")) out["cod_enabled"] = deliveryFlag(rule, "cod_enabled");
    if (const auto days = rule.find("estimated_days"); days != rule.end()) {
        if (!days->is_string()) throw deliveryInvalid(QStringLiteral("estimated_days must be a text"));
        // Only a text that reads as a range has its ends compared: "3-1" is refused, while "1-3"
        // passes and "2 days" is kept as it is because it does not match.
        static const QRegularExpression range(QStringLiteral("^\\s*(\\d+)\\s*-\\s*(\\d+)\\s*$"));
        const auto match = range.match(qstr(days->get<std::string>()));
        if (match.hasMatch() && match.captured(1).toLongLong() > match.captured(2).toLongLong())
            throw deliveryInvalid(QStringLiteral("estimated_days must not end before it starts"));
        out["estimated_days"] = *days;
    }
    return out;
}

// The whole document as a real server keeps it; any value it would refuse answers 422.
Json checkedDeliveryDocument(const Json &body) {
    if (!body.is_object()) throw deliveryInvalid(QStringLiteral("The configuration must be an object"));
    // Filled with checked keys only, so unknown ones in the body are not stored. The choices,
    // amounts and the flag are required; the two lists may be left out and are then stored empty.
    Json out;
    out["platform"] = str(deliveryChoice(body, "platform", {QStringLiteral("mobile"), QStringLiteral("web"), QStringLiteral("all")}));
    out["country"] = str(deliveryChoice(body, "country", {QStringLiteral("KH"), QStringLiteral("US"), QStringLiteral("SG"), QStringLiteral("VN")}));
    out["delivery_mode"] = str(deliveryChoice(body, "delivery_mode", {QStringLiteral("base"), QStringLiteral("area")}));
    for (const char *key : {"base_delivery_fee", "free_shipping_threshold", "cod_fee", "cod_min_order", "cod_max_order"})
        out[key] = deliveryAmount(body, key);
    // Equal bounds are allowed. The amounts are read from `out`, where they have already passed
    // the check.
    if (out["cod_min_order"].get<double>() > out["cod_max_order"].get<double>())
        throw deliveryInvalid(QStringLiteral("cod_min_order cannot be above cod_max_order"));
    out["cod_enabled"] = deliveryFlag(body, "cod_enabled");
    Json provinces = Json::array();
    if (const auto listed = body.find("cod_available_provinces"); listed != body.end()) {
        if (!listed->is_array()) throw deliveryInvalid(QStringLiteral("cod_available_provinces must be a list"));
        for (const auto &id : *listed) {
            // The size test comes on top of the province test, which would also accept a district
            // such as "1201". "00" and "26" are refused.
            if (!id.is_string() || qstr(id.get<std::string>()).size() != 2 || !provinceKnown(qstr(id.get<std::string>())))
                throw deliveryInvalid(QStringLiteral("cod_available_provinces holds province codes 01 to 25 only"));
            provinces.push_back(id);
        }
    }
    out["cod_available_provinces"] = std::move(provinces);
    Json rules = Json::array();
    if (const auto listed = body.find("area_price_rules"); listed != body.end()) {
        if (!listed->is_array()) throw deliveryInvalid(QStringLiteral("area_price_rules must be a list"));
        // One bad rule throws and so refuses the whole configuration; no rule is skipped silently.
        for (const auto &rule : *listed) rules.push_back(checkedRule(rule));
    }
    out["area_price_rules"] = std::move(rules);
    return out;
}

// Both platform and country must match; a configuration saved for "all" does not stand in for
// "mobile" or "web".
std::optional<Json> storedDelivery(Backend &backend, const QString &platform, const QString &country) {
    for (auto &doc : backend.documents().findBy(kDeliveryDocs, QStringLiteral("platform"), str(platform)))
        if (textOf(doc, "country") == country) return doc;
    return std::nullopt;
}

// Works on its own copy, so the caller's document keeps its keys; erasing a key that is absent
// does nothing.
Json withoutStoreKeys(Json document) {
    for (const char *key : {"_id", "created_at", "updated_at"}) document.erase(key);
    return document;
}

// The id carries the hierarchy: district "1201" lies in province "12", and commune "120101" in
// district "1201". A new entry needs an id built this way or it will not be listed.
struct SeededArea {
    const char *id;
    const char *nameEn;
    const char *nameKm;
};

// Districts of a few provinces, and communes of a few of those districts.
const std::vector<SeededArea> &seededDistricts() {
    static const std::vector<SeededArea> all{
        {"0801", "Kandal Stueng", "កណ្ដាលស្ទឹង"}, {"0802", "Kien Svay", "កៀនស្វាយ"},
        {"1201", "Chamkar Mon", "ចំការមន"},       {"1202", "Doun Penh", "ដូនពេញ"},
        {"1203", "Prampir Meakkakra", "៧មករា"},  {"1204", "Tuol Kouk", "ទួលគោក"},
        {"1701", "Angkor Chum", "អង្គរជុំ"},       {"1710", "Krong Siem Reap", "ក្រុងសៀមរាប"},
    };
    return all;
}
const std::vector<SeededArea> &seededCommunes() {
    static const std::vector<SeededArea> all{
        {"080201", "Kokir", "គគីរ"},
        {"120101", "Tonle Basak", "ទន្លេបាសាក់"}, {"120102", "Boeng Keng Kang Muoy", "បឹងកេងកងទី១"},
        {"120103", "Olympic", "អូឡាំពិក"},        {"120201", "Srah Chak", "ស្រះចក"},
        {"120202", "Wat Phnom", "វត្តភ្នំ"},       {"171001", "Sla Kram", "ស្លក្រាម"},
        {"171002", "Svay Dankum", "ស្វាយដង្គំ"},
    };
    return all;
}

// The length test keeps the answer to direct children, two digits longer than the parent: "1201"
// gives its three communes, "120101" to "120103". A parent with no seeded areas gives an empty
// list, not an error.
Json areasUnder(const std::vector<SeededArea> &areas, const QString &parentId) {
    Json out = Json::array();
    for (const auto &area : areas) {
        const QString id = QString::fromLatin1(area.id);
        if (id.startsWith(parentId) && id.size() == parentId.size() + 2)
            out.push_back({{"id", area.id}, {"name_en", area.nameEn}, {"name_km", area.nameKm}});
    }
    return out;
}

// A value of spaces only is trimmed to nothing and refused like a missing one.
QString requiredQuery(const Request &request, const char *name) {
    const QString value = request.queryValue(QLatin1String(name)).trimmed();
    if (value.isEmpty()) throw deliveryInvalid(QStringLiteral("%1 is required").arg(QLatin1String(name)));
    return value;
}

} // namespace delivery_config_routes_detail

using namespace delivery_config_routes_detail;

void addDeliveryConfigRoutes(Router &router, Backend &backend) {
    // The handlers copy this pointer and use it on later requests, so the backend must outlive the
    // router.
    auto *b = &backend;
    router.add(QStringLiteral("GET"), QStringLiteral("admin/delivery-config"), Access::of(Caller::session),
               [b](const Request &request) {
                   QString platform = request.queryValue(QStringLiteral("platform")).trimmed();
                   QString country = request.queryValue(QStringLiteral("country")).trimmed();
                   // An absent or blank parameter falls back to "mobile" or "KH". Other values are
                   // not checked against the allowed ones; an unknown platform simply finds
                   // nothing.
                   if (platform.isEmpty()) platform = QStringLiteral("mobile");
                   if (country.isEmpty()) country = QStringLiteral("KH");
                   const auto stored = storedDelivery(*b, platform, country);
                   // Nothing saved yet: no data, and the client shows its defaults.
                   return envelope(stored ? withoutStoreKeys(*stored) : Json(nullptr));
               });

    router.add(QStringLiteral("PUT"), QStringLiteral("admin/delivery-config"), Access::of(Caller::session),
               [b](const Request &request) {
                   // The check runs before the transaction, so a refused body leaves the stored
                   // configuration untouched.
                   Json document = checkedDeliveryDocument(request.jsonBody());
                   const QString platform = qstr(document["platform"].get<std::string>());
                   const QString country = qstr(document["country"].get<std::string>());
                   Json created;
                   // The old document goes only when the new one is stored.
                   b->database().transaction([&] {
                       // Removing the old document first keeps one per platform and country. The
                       // new one is created afresh, so nothing from the old carries over.
                       if (const auto old = storedDelivery(*b, platform, country))
                           b->documents().remove(kDeliveryDocs, textOf(*old, "_id"));
                       created = b->documents().create(kDeliveryDocs, document);
                   });
                   return envelope(withoutStoreKeys(created), QStringLiteral("Delivery configuration saved"));
               });

    router.add(QStringLiteral("GET"), QStringLiteral("addresses/districts"), Access::of(Caller::session),
               [](const Request &request) { return envelope(areasUnder(seededDistricts(), requiredQuery(request, "province_id"))); });

    // The communes are wrapped in an object under "data", while the districts are handed over as a
    // bare list, so a client reads the two answers differently.
    router.add(QStringLiteral("GET"), QStringLiteral("addresses/communes"), Access::of(Caller::session), [](const Request &request) {
        return envelope(Json{{"data", areasUnder(seededCommunes(), requiredQuery(request, "district_id"))}});
    });
}

} // namespace standin
