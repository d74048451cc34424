/*
 * Serves and replaces the configuration document kept for each app type. A read returns the stored
 * document without its bookkeeping keys, or a default version block when there is none. An
 * administrator's write passes the shape check first and the address check second, because the
 * second relies on "version_config" being there; then the old document is swapped for the new one
 * in a transaction. The test route skips those checks and stores a version block as it came.
 */
#include "routes/app_config_routes.h"

#include "backend.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "store/upload_store.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace standin {

namespace {

// Documents here are looked up by "app_type", and both writing routes remove the earlier ones of
// that type before creating theirs.
const QString kCollection = QStringLiteral("app_configs");

Json defaultVersionConfig() {
    return {{"latest_version", "1.0.0"},
            {"min_supported_version", "1.0.0"},
            {"release_notes", "The first release of Orvane Inventory."},
            {"force_update", false}};
}

// Marked noreturn because it ends in a throw: code after a call may rely on the refused condition
// being false.
[[noreturn]] void refuse(const QString &message) {
    throw HttpError(422, message, QStringLiteral("validation_error"));
}

bool isAppType(const QString &type) { return type == QLatin1String("customer") || type == QLatin1String("seller"); }

// The stored document as the apps read it: without the store's own bookkeeping.
Json publicDocument(Json stored) {
    // The argument is a copy, so the erasing does not touch what the caller holds. A document that
    // kept "_id" could not be sent back through the administrators' PUT, which refuses keys it
    // does not know.
    for (const char *key : {"_id", "created_at", "updated_at"}) stored.erase(key);
    return stored;
}

// An absent key passes, so a key that must be there needs its own check. A key that is present
// with null is refused, since null is not text. Without a pattern only the type is checked and
// `rule` goes unused.
void requireTextValue(const Json &object, const std::string &key, const QRegularExpression *pattern, const char *rule) {
    const auto it = object.find(key);
    if (it == object.end()) return;
    if (!it->is_string()) refuse(QString::fromStdString(key) + QStringLiteral(" must be text"));
    if (pattern && !pattern->match(QString::fromStdString(it->get<std::string>())).hasMatch())
        refuse(QString::fromStdString(key) + QStringLiteral(" must be ") + QString::fromLatin1(rule));
}

// Versions compare part by part as numbers ("1.10" is above "1.9"); a missing part is 0.
int compareAppVersions(const QString &a, const QString &b) {
    // Splitting gives lists of different length for "1.2" and "1.2.0"; the loop runs to the longer
    // one and fills the gap with 0, so the two compare equal. Comparing as text would put "1.10"
    // below "1.9".
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qlonglong x = i < left.size() ? left.at(i).toLongLong() : 0;
        const qlonglong y = i < right.size() ? right.at(i).toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// What a real server refuses of a written document; the checked document otherwise.
Json checkedAppConfigDocument(const Json &body) {
    static const QRegularExpression colour(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+){0,2}$"));
    static const QRegularExpression otp(QStringLiteral("^(firebase|mekongsms)$"));
    static const std::vector<std::string> colours{"primary_color", "appbar_color", "appbar_gradient_start",
                                                  "appbar_gradient_end", "appbar_text_color"};
    static const std::vector<std::string> texts{"logo_url", "theme_mode", "campaign_name", "campaign_badge",
                                                "location_default"};
    static const std::vector<std::string> versionTexts{"release_notes", "android_store_url", "ios_store_url"};
    if (!body.is_object()) refuse(QStringLiteral("The configuration must be an object"));
    // A missing key reads as null here, which differs from "mobile", so leaving the platform out
    // is refused like a wrong one; the country check works the same way.
    if (body.value("platform", Json()) != "mobile") refuse(QStringLiteral("platform must be mobile"));
    if (body.value("country", Json()) != "KH") refuse(QStringLiteral("country must be KH"));
    const auto type = requireText(body, "app_type");
    if (!isAppType(type)) refuse(QStringLiteral("app_type must be customer or seller"));
    // A new configuration key has to be added to this test or to one of the lists above, or the
    // write is refused. Refusing unknown keys shows a misspelt one at once instead of storing it.
    for (const auto &[key, value] : body.items()) {
        const bool known = key == "platform" || key == "country" || key == "app_type" || key == "otp_provider" ||
                           key == "version_config" || std::find(colours.begin(), colours.end(), key) != colours.end() ||
                           std::find(texts.begin(), texts.end(), key) != texts.end();
        if (!known) refuse(QStringLiteral("Unknown configuration key ") + QString::fromStdString(key));
    }
    for (const auto &key : colours) requireTextValue(body, key, &colour, "a colour like #FFB300");
    for (const auto &key : texts) requireTextValue(body, key, nullptr, "");
    // Runs after the type check above, so a value that is there is known to be text; one made of
    // spaces counts as missing.
    if (textOf(body, "location_default").trimmed().isEmpty()) refuse(QStringLiteral("location_default is required"));
    // For the seller app the key's presence is enough to refuse, whatever its value.
    if (body.contains("otp_provider")) {
        if (type != QLatin1String("customer")) refuse(QStringLiteral("otp_provider belongs to the customer app"));
        requireTextValue(body, "otp_provider", &otp, "firebase or mekongsms");
    }
    // The block itself is required but its keys are not: an empty object passes.
    const auto versionIt = body.find("version_config");
    if (versionIt == body.end() || !versionIt->is_object()) refuse(QStringLiteral("version_config must be an object"));
    for (const auto &[key, value] : versionIt->items()) {
        if (key == "force_update") {
            if (!value.is_boolean()) refuse(QStringLiteral("force_update must be true or false"));
        } else if (key == "latest_version" || key == "min_supported_version") {
            requireTextValue(*versionIt, key, &version, "a version like 1.2.0");
        } else if (std::find(versionTexts.begin(), versionTexts.end(), key) != versionTexts.end()) {
            requireTextValue(*versionIt, key, nullptr, "");
        } else {
            refuse(QStringLiteral("Unknown version key ") + QString::fromStdString(key));
        }
    }
    // Compared only when both are given. Equal versions pass; a minimum of "1.10.0" with a latest
    // of "1.9.0" is refused.
    if (versionIt->contains("latest_version") && versionIt->contains("min_supported_version") &&
        compareAppVersions(textOf(*versionIt, "min_supported_version"), textOf(*versionIt, "latest_version")) > 0)
        refuse(QStringLiteral("min_supported_version cannot be above latest_version"));
    return body;
}

// The logo is a picture the administrator uploaded or one on the web (or the one stored already);
// the store addresses open in the apps' update prompt, so they are web links.
void requireOwnAddresses(Backend &backend, const Request &request, const Json &document) {
    // Stays an empty object when nothing is stored for this app type yet, so there is no earlier
    // logo address to pass along.
    Json held = Json::object();
    const auto stored = backend.documents().findBy(kCollection, QStringLiteral("app_type"), str(textOf(document, "app_type")));
    if (!stored.empty()) held = stored.back();
    const auto by = uploads::uploaderOf(request);
    const auto base = product_records::baseOf(request);
    uploads::requireOwnAddress(backend, by, base, QStringLiteral("logo_url"), textOf(document, "logo_url"),
                               {textOf(held, "logo_url")}, true);
    // at() throws when the key is missing, so the document must have been through
    // checkedAppConfigDocument before.
    const Json &version = document.at("version_config");
    for (const char *key : {"android_store_url", "ios_store_url"})
        uploads::requireOwnAddress(backend, by, base, QString::fromLatin1(key), textOf(version, key), {}, true);
}

} // namespace

void addAppConfigRoutes(Router &router, Backend &backend) {
    // The handlers keep this pointer and run after this function has returned, so the backend has
    // to outlive the router.
    auto *b = &backend;

    router.add(QStringLiteral("GET"), QStringLiteral("app/config"), Access::of(Caller::appOrSession), [b](const Request &request) {
        auto appType = request.queryValue(QStringLiteral("app_type")).trimmed();
        if (appType.isEmpty()) appType = QStringLiteral("seller");
        const auto stored = b->documents().findBy(kCollection, QStringLiteral("app_type"), str(appType));
        // Reading stores nothing: the default is built for each answer until a document is
        // written.
        if (stored.empty()) return envelope({{"version_config", defaultVersionConfig()}});
        return envelope(publicDocument(stored.back()));
    });

    // The whole document of one app type; keys it leaves out are gone afterwards.
    router.add(QStringLiteral("PUT"), QStringLiteral("admin/app-config/"), Access::of(Caller::session),
               [b](const Request &request) {
                   const Json document = checkedAppConfigDocument(request.jsonBody());
                   // Has to run before the swap below, because it compares the logo with the one
                   // in the document about to be removed.
                   requireOwnAddresses(*b, request, document);
                   const auto appType = textOf(document, "app_type");
                   Json created;
                   // The old document goes only when the new one is stored.
                   b->database().transaction([&] {
                       // Removes each document found for the type, not just one, so a single
                       // document remains after the write.
                       for (const auto &old : b->documents().findBy(kCollection, QStringLiteral("app_type"), str(appType)))
                           b->documents().remove(kCollection, textOf(old, "_id"));
                       created = b->documents().create(kCollection, document);
                   });
                   return envelope(publicDocument(created));
               });

    // Routes added below this line exist only when test routes are on; one meant for normal use
    // belongs above it.
    if (!backend.options().testRoutes) return;
    // Stored as sent, whatever the types: client tests need broken configurations too.
    router.add(QStringLiteral("PUT"), QStringLiteral("test/app-config"), Access::of(Caller::none), [b](const Request &request) {
        const Json body = request.jsonBody();
        const auto appType = requireText(body, "app_type");
        const auto version = body.find("version_config");
        if (version == body.end())
            throw HttpError(422, QStringLiteral("version_config is required"), QStringLiteral("validation_error"));
        for (const auto &old : b->documents().findBy(kCollection, QStringLiteral("app_type"), str(appType)))
            b->documents().remove(kCollection, textOf(old, "_id"));
        // Other keys in the body are dropped: the stored document holds these two and whatever the
        // store adds.
        b->documents().create(kCollection, {{"app_type", str(appType)}, {"version_config", *version}});
        return envelope({{"app_type", str(appType)}, {"version_config", *version}});
    });
}

} // namespace standin
