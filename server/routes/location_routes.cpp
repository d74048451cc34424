/*
 * Registers the handlers that list, create, edit and delete a store's addresses, kept as documents
 * in one collection. Each handler takes the store from the session first, then checks what it was
 * sent, and writes last; a refusal is a thrown HttpError, so nothing after it runs. Request bodies
 * go through locationFields, which returns just the fields to write, and locations in answers go
 * through presentLocation, which drops the store id. Update and delete call locationOf before they
 * touch a document.
 */
#include "routes/location_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "store/document_store.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace standin {

namespace location_routes_detail {

const QString kLocationDocs = QStringLiteral("locations");

HttpError locationInvalid(const QString &message) {
    return HttpError(422, message, QStringLiteral("validation_error"));
}

// The store comes from the session and not from a parameter or body, so a caller can't name
// another one. Without a store the request ends in a 403 before a document is read.
QString locationStoreOf(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

// A missing parameter gives `fallback`. One that is sent must be a whole number from 1 up, else
// 422, but too large a number is lowered without an error: limit=500 with `most` 100 gives 100.
int locationPaging(const Request &request, const char *name, int fallback, int most) {
    const QString key = QLatin1String(name);
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw locationInvalid(QStringLiteral("%1 must be a positive whole number").arg(key));
    return std::min(value, most);
}

Json presentLocation(const Json &location) {
    Json out = location;
    out.erase("store_id");
    return out;
}

// The store is compared here because the documents are fetched by id alone. Handlers that change a
// location depend on this throwing first.
Json locationOf(Backend &backend, const QString &id, const QString &store) {
    const auto location = backend.documents().get(kLocationDocs, id);
    if (!location || textOf(*location, "store_id") != store)
        throw HttpError(404, QStringLiteral("No location with id %1").arg(id), QStringLiteral("not_found"));
    return *location;
}

// Three outcomes: an absent key leaves `fields` alone, so an update keeps the stored value; null
// is written and clears it; a number must lie within the limit, both ends included (latitude 90
// passes, 90.5 is a 422).
void checkCoordinate(const Json &body, const char *key, double limit, Json &fields) {
    if (!body.contains(key)) return;
    const Json &value = body.at(key);
    if (value.is_null()) {
        fields[key] = nullptr;
        return;
    }
    // is_number() has to come first, since get<double>() throws its own error on a text or an
    // object.
    if (!value.is_number() || !std::isfinite(value.get<double>()) || std::abs(value.get<double>()) > limit)
        throw locationInvalid(QStringLiteral("%1 must be a number from -%2 to %2").arg(QLatin1String(key)).arg(limit));
    fields[key] = value;
}

// The writable fields of a create or update body, checked; `creating` needs the name and the
// address line and fills the other address parts with empty texts.
Json locationFields(const Json &body, bool creating) {
    static const QStringList statuses{QStringLiteral("active"), QStringLiteral("inactive"), QStringLiteral("pending")};
    // Built up from nothing, so body keys that aren't named below are dropped. That keeps
    // "store_id" and "is_default" out of reach of a request body.
    Json fields = Json::object();
    for (const char *key : {"name", "address_line1"})
        if (creating || body.contains(key)) fields[key] = str(requireText(body, key).trimmed());
    // A key sent without a text becomes "", while one left out of an update is not written at all.
    for (const char *key : {"city", "state", "country", "postal_code"}) {
        const auto text = optionalText(body, key);
        if (text) fields[key] = str(text->trimmed());
        else if (creating || body.contains(key)) fields[key] = "";
    }
    // Here a blank text counts as none: "  " is stored as null, where a blank city above is stored
    // as "".
    for (const char *key : {"address_line2", "contact_person", "contact_email", "contact_phone"}) {
        const auto text = optionalText(body, key);
        if (text && !text->trimmed().isEmpty()) fields[key] = str(text->trimmed());
        else if (creating || body.contains(key)) fields[key] = nullptr;
    }
    checkCoordinate(body, "latitude", 90.0, fields);
    checkCoordinate(body, "longitude", 180.0, fields);
    // checkCoordinate skips absent keys, so a new location gets explicit nulls and has the same
    // keys whatever was sent.
    if (creating) {
        for (const char *key : {"latitude", "longitude"})
            if (!fields.contains(key)) fields[key] = nullptr;
    }
    // A null status counts as not sent: a new location becomes "active", an update leaves the
    // stored status as it is.
    if (body.contains("status") && !body.at("status").is_null()) {
        const auto status = optionalText(body, "status");
        if (!status || !statuses.contains(*status))
            throw locationInvalid(QStringLiteral("status must be one of %1").arg(statuses.join(", ")));
        fields["status"] = str(*status);
    } else if (creating) {
        fields["status"] = "active";
    }
    // Unlike the status, a null here is accepted and written, which clears the metadata on an
    // update.
    if (body.contains("metadata")) {
        if (!body.at("metadata").is_null() && !body.at("metadata").is_object())
            throw locationInvalid(QStringLiteral("metadata must be an object"));
        fields["metadata"] = body.at("metadata");
    } else if (creating) {
        fields["metadata"] = nullptr;
    }
    return fields;
}

// One field containing the search text is enough, in upper or lower case. The country isn't
// searched; it has its own filter.
bool locationMatches(const Json &location, const QString &search) {
    for (const char *key : {"name", "address_line1", "address_line2", "city"})
        if (textOf(location, key).contains(search, Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace location_routes_detail

void addLocationRoutes(Router &router, Backend &backend) {
    using namespace location_routes_detail;
    // The handlers copy this pointer and run after this function has returned, so the backend must
    // outlive the router.
    auto *b = &backend;
    const Access access = Access::viewManage(QStringLiteral("warehouse"));

    router.add(QStringLiteral("GET"), QStringLiteral("locations"), access, [b](const Request &request) {
        const QString store = locationStoreOf(request);
        const int page = locationPaging(request, "page", 1, 1 << 20);
        const int limit = locationPaging(request, "limit", 20, 100);
        const QString search = request.queryValue(QStringLiteral("search")).trimmed();
        const QString country = request.queryValue(QStringLiteral("country")).trimmed();
        const QString city = request.queryValue(QStringLiteral("city")).trimmed();
        const QString status = request.queryValue(QStringLiteral("status")).trimmed();
        std::vector<Json> found;
        // A location must pass every filter that was sent; an empty one filters nothing. Country
        // and city must match as a whole but ignore case, the status must match exactly.
        for (const auto &location : b->documents().findBy(kLocationDocs, QStringLiteral("store_id"), str(store))) {
            if (!search.isEmpty() && !locationMatches(location, search)) continue;
            if (!country.isEmpty() && textOf(location, "country").compare(country, Qt::CaseInsensitive) != 0) continue;
            if (!city.isEmpty() && textOf(location, "city").compare(city, Qt::CaseInsensitive) != 0) continue;
            if (!status.isEmpty() && textOf(location, "status") != status) continue;
            found.push_back(location);
        }
        // The default first, then in the order they were made.
        std::stable_sort(found.begin(), found.end(), [](const Json &a, const Json &c) {
            if (boolOf(a, "is_default") != boolOf(c, "is_default")) return boolOf(a, "is_default");
            // Times are compared as texts. The id settles equal ones, so a location keeps its
            // place from one page request to the next.
            const int order = textOf(a, "created_at").compare(textOf(c, "created_at"));
            return order != 0 ? order < 0 : textOf(a, "_id") < textOf(c, "_id");
        });
        Json items = Json::array();
        // Page 3 with limit 20 starts at index 40 and stops after 20 items or at the end of the
        // list. A page past the end gives an empty array, still with the full count of matches.
        for (qsizetype i = qsizetype(page - 1) * limit; i < qsizetype(found.size()) && items.size() < size_t(limit); ++i)
            items.push_back(presentLocation(found.at(size_t(i))));
        return pageEnvelope(std::move(items), page, limit, int(found.size()));
    });

    router.add(QStringLiteral("GET"), QStringLiteral("locations/default"), access, [b](const Request &request) {
        const QString store = locationStoreOf(request);
        for (const auto &location : b->documents().findBy(kLocationDocs, QStringLiteral("store_id"), str(store)))
            if (boolOf(location, "is_default")) return envelope(presentLocation(location));
        throw HttpError(404, QStringLiteral("The store has no default location"), QStringLiteral("not_found"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("locations"), access, [b](const Request &request) {
        const QString store = locationStoreOf(request);
        Json fields = locationFields(request.jsonBody(), true);
        // Set after the body was read, from the session.
        fields["store_id"] = str(store);
        // A new location is not the default, and as locationFields drops the key, neither POST nor
        // PATCH can make it so.
        fields["is_default"] = false;
        const Json location = b->documents().create(kLocationDocs, std::move(fields));
        return envelope(presentLocation(location), QStringLiteral("Location created"), 201);
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("locations/:id"), access, [b](const Request &request) {
        const QString store = locationStoreOf(request);
        const auto id = request.params.value(QStringLiteral("id"));
        // Called for its 404 alone. It must stay ahead of the update, which gets just the id and
        // knows nothing of the store.
        locationOf(*b, id, store);
        const auto location = b->documents().update(kLocationDocs, id, locationFields(request.jsonBody(), false));
        return envelope(presentLocation(*location), QStringLiteral("Location updated"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("locations/:id"), access, [b](const Request &request) {
        const QString store = locationStoreOf(request);
        const auto id = request.params.value(QStringLiteral("id"));
        locationOf(*b, id, store);
        // Warehouses stand at an address: one in use stays, or editing them fails afterwards.
        int users = 0;
        // The lookup goes by location id, so the store is compared here; each comparison adds 1 or
        // 0 to the count.
        for (const auto &warehouse : b->documents().findBy(QStringLiteral("warehouses"), QStringLiteral("location_id"), str(id)))
            users += textOf(warehouse, "store_id") == store;
        if (users > 0)
            throw HttpError(409, QStringLiteral("The location is used by %1 warehouse(s) and cannot be deleted").arg(users),
                            QStringLiteral("conflict"));
        b->documents().remove(kLocationDocs, id);
        return envelope(nullptr, QStringLiteral("Location deleted"));
    });
}

} // namespace standin
