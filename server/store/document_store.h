#pragma once

#include "store/json_text.h"

#include <QString>

#include <optional>
#include <vector>

namespace standin {

class Database;

// Collections of JSON documents in one table. Each document carries "_id" (24 hex digits) and
// "created_at"/"updated_at" (UTC ISO text with "Z"); documents keep their insertion order.
class DocumentStore {
public:
    explicit DocumentStore(const Database &database) : db_(database) {}

    struct Page {
        std::vector<Json> items;
        int total = 0;
    };

    // `page` from 1; `limit` above 0.
    Page list(const QString &collection, int page, int limit) const;
    std::vector<Json> all(const QString &collection) const;
    std::optional<Json> get(const QString &collection, const QString &id) const;
    // Stores a new document under a fresh id (any "_id" or timestamps in `fields` are replaced).
    Json create(const QString &collection, Json fields);
    // Stores a document under its own "_id" (demo data with fixed ids), and its "created_at" when
    // it names one.
    Json insertWithId(const QString &collection, Json document);
    // Merges the top-level keys of `fields` into the document; "_id" and "created_at" stay.
    std::optional<Json> update(const QString &collection, const QString &id, const Json &fields);
    bool remove(const QString &collection, const QString &id);

    // Documents whose top-level `field` equals `value` (a text, number or boolean).
    std::vector<Json> findBy(const QString &collection, const QString &field, const Json &value) const;
    // One page of a store's documents (those whose "store_id" is `storeId`) that are on sale (see
    // Database::notOnSaleCondition), with `categoryId` only those whose "primary_category_id" it
    // is, in insertion order, and the count of all of them. An index pages them and a count kept
    // by the database counts them, so a page costs the same however large the store.
    Page storePageOnSale(const QString &collection, const QString &storeId, const std::optional<QString> &categoryId,
                         int page, int limit) const;
    // Documents whose top-level text `field` equals `text` ignoring letter case.
    std::vector<Json> findByTextIgnoringCase(const QString &collection, const QString &field,
                                             const QString &text) const;

private:
    Json store(const QString &collection, Json document);

    const Database &db_;
};

} // namespace standin
