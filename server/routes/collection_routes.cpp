/*
 * Gives a document collection its list, read, create, update and delete routes under one path and
 * one access rule. Each handler takes the id, page or body from the request, calls the document
 * store and wraps the answer in an envelope. An id the store does not find becomes a 404, a bad
 * page or limit a 422.
 */
#include "routes/router.h"

#include "store/document_store.h"

namespace standin {

namespace {

constexpr int kDefaultLimit = 20;
constexpr int kMaxLimit = 100;

// The fallback stands in for an absent parameter only; one that is present but empty fails toInt
// and is refused just like "0" or "abc".
int positiveQueryNumber(const Request &request, const QString &name, int fallback) {
    if (!request.query.hasQueryItem(name)) return fallback;
    bool ok = false;
    const int value = request.queryValue(name).trimmed().toInt(&ok);
    if (!ok || value < 1)
        throw HttpError(422, QStringLiteral("%1 must be a positive whole number").arg(name),
                        QStringLiteral("validation_error"));
    return value;
}

HttpError notFound(const QString &collection, const QString &id) {
    return HttpError(404, QStringLiteral("No %1 with id %2").arg(collection, id), QStringLiteral("not_found"));
}

} // namespace

void Router::mountCollection(const QString &path, const QString &collection, Access access) {
    // The handlers run after this function has returned, so they hold the store itself by
    // reference and the collection name by copy; the store must outlive the routes.
    auto &docs = documents_;
    const auto item = path + QStringLiteral("/:id");

    add(QStringLiteral("GET"), path, access, [&docs, collection](const Request &request) {
        const int page = positiveQueryNumber(request, QStringLiteral("page"), 1);
        // A limit above the maximum is lowered, not refused: 500 becomes 100, and the envelope
        // reports the 100 in use.
        const int limit = std::min(positiveQueryNumber(request, QStringLiteral("limit"), kDefaultLimit), kMaxLimit);
        auto result = docs.list(collection, page, limit);
        Json items = Json::array();
        for (auto &document : result.items) items.push_back(std::move(document));
        return pageEnvelope(std::move(items), page, limit, result.total);
    });
    add(QStringLiteral("GET"), item, access, [&docs, collection](const Request &request) {
        const auto id = request.params.value(QStringLiteral("id"));
        auto document = docs.get(collection, id);
        if (!document) throw notFound(collection, id);
        return envelope(*document);
    });
    add(QStringLiteral("POST"), path, access, [&docs, collection](const Request &request) {
        return envelope(docs.create(collection, request.jsonBody()), {}, 201);
    });
    // PUT and PATCH share this handler, so a PUT treats keys missing from its body just as a PATCH
    // does.
    const Handler update = [&docs, collection](const Request &request) {
        const auto id = request.params.value(QStringLiteral("id"));
        auto document = docs.update(collection, id, request.jsonBody());
        if (!document) throw notFound(collection, id);
        return envelope(*document);
    };
    add(QStringLiteral("PUT"), item, access, update);
    add(QStringLiteral("PATCH"), item, access, update);
    add(QStringLiteral("DELETE"), item, access, [&docs, collection](const Request &request) {
        const auto id = request.params.value(QStringLiteral("id"));
        if (!docs.remove(collection, id)) throw notFound(collection, id);
        return envelope(nullptr, QStringLiteral("Deleted"));
    });
}

} // namespace standin
