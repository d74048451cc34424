/*
 * Serves a store's units of measure over the router: list, create, update and delete, working on
 * records in the backend's document store. Each handler first takes the store from the session,
 * then checks the body or the unit, and only then writes. Records leave through presentUnit, which
 * strips the owner and counts products. Creates and updates answer through one shared function,
 * whose counter a test route can set so that accepted writes come back without their unit.
 */
#include "routes/unit_routes.h"

#include "backend.h"
#include "routes/router.h"
#include "store/document_store.h"

#include <QStringList>

#include <memory>

namespace standin {

namespace {

const QString kUnitDocs = QStringLiteral("units");
const QString kUnitProducts = QStringLiteral("pos_products");

HttpError unitInvalid(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }

QString unitStoreOf(const Request &request) {
    // A session not bound to a store is stopped here, so the handlers can filter by the returned
    // id without checking it again.
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

// What the client sees: the stored unit without its owner, with the store's products counted in it.
Json presentUnit(Backend &backend, const Json &unit, const QString &store) {
    // Products are looked up by unit id over all stores and then narrowed to the caller's, because
    // a global unit can be used by several stores. With three products in store A and two in store
    // B, a caller from A sees 3.
    int count = 0;
    for (const auto &product : backend.documents().findBy(kUnitProducts, QStringLiteral("unit_id"), unit.at("_id")))
        if (textOf(product, "store_id") == store) ++count;
    // Works on a copy, so the caller's record keeps its store_id and dates.
    Json out = unit;
    out.erase("store_id");
    out.erase("created_at");
    out.erase("updated_at");
    out["product_count"] = count;
    return out;
}

// The store's own unit `id`; a global unit only when `allowGlobal`. Another store's unit is
// answered like a missing one.
Json unitOf(Backend &backend, const QString &id, const QString &store) {
    const auto unit = backend.documents().get(kUnitDocs, id);
    // Global units pass this check for every store, so a caller that is about to write must test
    // is_global itself, as the update and delete handlers do.
    if (!unit || (!boolOf(*unit, "is_global") && textOf(*unit, "store_id") != store))
        throw HttpError(404, QStringLiteral("No unit with id %1").arg(id), QStringLiteral("not_found"));
    return *unit;
}

// A code is taken when a global unit or one of this store's own units has it, whatever its letter
// case. The same code in another store doesn't count, so two stores can each have their own "BOX".
bool codeTaken(Backend &backend, const QString &code, const QString &store) {
    for (const auto &unit : backend.documents().findByTextIgnoringCase(kUnitDocs, QStringLiteral("code"), code))
        if (boolOf(unit, "is_global") || textOf(unit, "store_id") == store) return true;
    return false;
}

// The writable fields of a create or update body, checked; `creating` also takes the code.
Json unitFields(const Json &body, bool creating) {
    // Only the fields named in this function reach the record. Anything else in the body, such as
    // store_id or is_global, is dropped.
    static const QStringList types{QStringLiteral("weight"), QStringLiteral("volume"), QStringLiteral("quantity"),
                                   QStringLiteral("length"), QStringLiteral("area"),   QStringLiteral("pack"),
                                   QStringLiteral("custom")};
    Json fields = Json::object();
    if (creating || body.contains("name")) fields["name"] = str(requireText(body, "name"));
    if (creating || body.contains("symbol")) fields["symbol"] = str(requireText(body, "symbol"));
    // Codes are kept trimmed and in upper case: " kg " is stored as "KG". The update handler
    // normalises in the same way before it compares.
    if (creating) fields["code"] = str(requireText(body, "code").trimmed().toUpper());
    // An update that sends null (or a blank text) for an optional field clears it.
    for (const char *key : {"name_km", "description"}) {
        // On a create a blank text is left out of the record instead of being stored as null.
        const auto text = optionalText(body, key);
        if (text && !text->trimmed().isEmpty()) fields[key] = str(*text);
        else if (!creating && body.contains(key)) fields[key] = nullptr;
    }
    if (const auto type = optionalText(body, "unit_type")) {
        if (!types.contains(*type)) throw unitInvalid(QStringLiteral("unit_type must be one of %1").arg(types.join(", ")));
        fields["unit_type"] = str(*type);
    } else if (creating) {
        // Only a create falls back to this type; an update without unit_type leaves the stored one
        // as it is.
        fields["unit_type"] = "quantity";
    }
    // A number is stored as sent. Null clears the rate on an update and is ignored on a create,
    // and a missing key changes nothing in either case.
    if (body.contains("conversion_rate") && !body.at("conversion_rate").is_null()) {
        if (!body.at("conversion_rate").is_number()) throw unitInvalid(QStringLiteral("conversion_rate must be a number"));
        fields["conversion_rate"] = body.at("conversion_rate");
    } else if (!creating && body.contains("conversion_rate")) {
        fields["conversion_rate"] = nullptr;
    }
    return fields;
}

} // namespace

void addUnitRoutes(Router &router, Backend &backend, bool testRoutes) {
    // The handlers copy this pointer and run later, so the backend must outlive the routes.
    auto *b = &backend;
    const Access access = Access::viewManage(QStringLiteral("unit"));
    // Accepted writes still to be answered without the unit.
    auto withoutData = std::make_shared<int>(0);
    // Each handler holds a copy of the same shared pointer, so creates, updates and the test route
    // all work on one counter.
    const auto answerWritten = [withoutData](const Json &unit, const QString &message, int status) {
        // By now the write is stored, and only the answer loses its unit. With a count of 2, the
        // next two accepted writes answer null and the third carries its unit again. Refused
        // requests throw before this point and use up nothing.
        if (*withoutData > 0) {
            --*withoutData;
            return envelope(nullptr, message, status);
        }
        return envelope(unit, message, status);
    };

    router.add(QStringLiteral("GET"), QStringLiteral("units"), access, [b](const Request &request) {
        const QString store = unitStoreOf(request);
        const bool withGlobal = request.queryValue(QStringLiteral("include_global")) == QLatin1String("true");
        Json items = Json::array();
        if (withGlobal)
            for (const auto &unit : b->documents().findBy(kUnitDocs, QStringLiteral("is_global"), true))
                items.push_back(presentUnit(*b, unit, store));
        for (const auto &unit : b->documents().findBy(kUnitDocs, QStringLiteral("store_id"), str(store)))
            items.push_back(presentUnit(*b, unit, store));
        return envelope(items);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("units"), access, [b, answerWritten](const Request &request) {
        const QString store = unitStoreOf(request);
        Json fields = unitFields(request.jsonBody(), true);
        // Read back from the checked fields, so the search and the error message use the
        // normalised code.
        const QString code = qstr(fields.at("code").get<std::string>());
        if (codeTaken(*b, code, store))
            throw HttpError(409, QStringLiteral("The code %1 is already used in this store").arg(code),
                            QStringLiteral("unit_code_taken"));
        // These values are set by the server after the body's fields, so every new unit belongs to
        // the caller's store and is never global.
        fields["store_id"] = str(store);
        fields["precision"] = 2;
        fields["status"] = "active";
        fields["is_global"] = false;
        const Json unit = b->documents().create(kUnitDocs, std::move(fields));
        return answerWritten(presentUnit(*b, unit, store), QStringLiteral("Unit created"), 201);
    });

    router.add(QStringLiteral("PUT"), QStringLiteral("units/:id"), access, [b, answerWritten](const Request &request) {
        const QString store = unitStoreOf(request);
        const auto id = request.params.value(QStringLiteral("id"));
        const Json current = unitOf(*b, id, store);
        if (boolOf(current, "is_global"))
            throw HttpError(409, QStringLiteral("Global units cannot be changed"), QStringLiteral("global_unit"));
        const Json body = request.jsonBody();
        // Sending the unchanged code is allowed, even as " kg " for "KG", so a client can send the
        // whole unit back. A different or blank code is refused.
        if (body.contains("code") && optionalText(body, "code").value_or(QString()).trimmed().toUpper() !=
                                         textOf(current, "code"))
            throw unitInvalid(QStringLiteral("The code of a unit cannot be changed"));
        const auto unit = b->documents().update(kUnitDocs, id, unitFields(body, false));
        return answerWritten(presentUnit(*b, *unit, store), QStringLiteral("Unit updated"), 200);
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("units/:id"), access, [b](const Request &request) {
        const QString store = unitStoreOf(request);
        const auto id = request.params.value(QStringLiteral("id"));
        const Json current = unitOf(*b, id, store);
        if (boolOf(current, "is_global"))
            throw HttpError(409, QStringLiteral("Global units cannot be deleted"), QStringLiteral("global_unit"));
        // Uses the same count that clients see. The unit belongs to this store, so its own
        // products are the ones that matter.
        const int inUse = presentUnit(*b, current, store).at("product_count").get<int>();
        if (inUse > 0)
            throw HttpError(409, QStringLiteral("The unit is used by %1 products").arg(inUse),
                            QStringLiteral("unit_in_use"));
        b->documents().remove(kUnitDocs, id);
        return envelope(nullptr, QStringLiteral("Unit deleted"));
    });

    // Without the test route nothing can raise the counter, so accepted writes then carry their
    // unit.
    if (!testRoutes) return;
    router.add(QStringLiteral("POST"), QStringLiteral("test/units/answer-without-data"), Access::of(Caller::none),
               [withoutData](const Request &request) {
                   // The count replaces what was left of an earlier one and is 1 when the body has
                   // none; 0 switches the behaviour off.
                   const Json body = request.jsonBody();
                   *withoutData = body.value("count", 1);
                   return envelope(Json{{"count", *withoutData}});
               });
}

} // namespace standin
