#pragma once

#include "store/json_text.h"
#include "store/search_index.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace standin {

class Database;

// Collections of JSON documents in one table. Each document carries "_id" (24 hex digits) and
// "created_at"/"updated_at" (UTC ISO text with "Z"); documents keep their insertion order.
class DocumentStore {
public:
    explicit DocumentStore(const Database &database);
    ~DocumentStore();
    DocumentStore(const DocumentStore &) = delete;
    DocumentStore &operator=(const DocumentStore &) = delete;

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
    // The same for a document the caller has just read (`current`, from this store, not since
    // changed): a pass over a whole collection then parses each document once.
    Json updateRead(const QString &collection, Json current, const Json &fields);
    bool remove(const QString &collection, const QString &id);

    // Documents whose top-level `field` equals `value` (a text, number or boolean).
    std::vector<Json> findBy(const QString &collection, const QString &field, const Json &value) const;
    // One page of a store's documents (those whose "store_id" is `storeId`) that are on sale (see
    // Database::notOnSaleCondition), with `categoryId` only those whose "primary_category_id" it
    // is, in insertion order, and the count of all of them. An index pages them and a count kept
    // by the database counts them, so a page costs the same however large the store.
    // With `search`, only those whose "name", "sku" or "barcode", or a variant's "sku" or
    // "barcode", holds it ignoring letter case: the search index names them, and only the page's
    // documents are read.
    Page storePageOnSale(const QString &collection, const QString &storeId, const std::optional<QString> &categoryId,
                         int page, int limit, const QString &search = {}) const;
    // Reads the collection into the search index now, and again whenever the index had to let
    // it go (a rolled back search, a document moved between stores), so no search waits for it.
    void keepSearchable(const QString &collection);
    // How many index entries the searches so far looked at.
    qint64 searchEntriesVisited() const { return search_.entriesVisited(); }
    enum class Order { insertion, newest, oldest, priceAscending, priceDescending, soldDescending, nameAscending, nameDescending };
    // What a store's list asks for. A field reads as the routes read it: a text, else ''; a
    // number, else 0.
    struct StoreQuery {
        QString storeId;
        std::optional<QString> status;
        // Each is the "primary_category_id" or one of the "category_ids".
        QStringList categoryIds;
        std::optional<double> minPrice;  // "selling_price"
        std::optional<double> maxPrice;
        // In "name", "sku" or "barcode", ignoring letter case.
        QString search;
        // Newest and oldest by "created_at" then "_id"; price by "selling_price"; sold by
        // "sold_count"; name ignoring letter case. Ties keep insertion order.
        Order order = Order::insertion;
        int page = 1;  // from 1
        int limit = 10;  // above 0
    };
    // One page of the store's documents that match, and the count of all that match, worked out
    // by the database: its indexes hold each order and the status, and a count it keeps counts an
    // unfiltered store, so such a page costs the same however large the store.
    Page storePage(const QString &collection, const StoreQuery &query) const;
    // How many documents name each "primary_category_id", in one store or (without `storeId`) in
    // all; from the count the database keeps.
    QHash<QString, int> countsByCategory(const QString &collection, const std::optional<QString> &storeId) const;
    // Documents whose top-level `field` is a text other than '', in insertion order. An index on
    // the field (Database::createStoreIndexes) reads only those.
    std::vector<Json> withText(const QString &collection, const char *field) const;
    // How many documents hold each pair of top-level texts in `field` (one of `values`) and `other`
    // (a missing or other value counts as ''). An index on the two reads only those documents.
    struct PairCount {
        QString value;
        QString other;
        int count = 0;
    };
    std::vector<PairCount> pairCounts(const QString &collection, const char *field, const QStringList &values,
                                      const char *other) const;
    // One page of the stock rows ("inventories") of a store's documents, each with its document,
    // in insertion order and then the rows' own: with `ids` only the documents of those "_id"s,
    // with `warehouseId` only the rows of that "warehouse_id"; and the count of all of them. The
    // database walks the rows and keeps their count; only the page's documents are read here.
    struct StockRowPage {
        std::vector<std::pair<Json, Json>> rows;  // document, row
        int total = 0;
    };
    StockRowPage stockRowPage(const QString &collection, const QString &storeId, const QStringList &ids,
                              const std::optional<QString> &warehouseId, int page, int limit) const;
    // A store's documents whose top-level array `list` holds an object whose text `field` is
    // `text`, in insertion order; the database reads the arrays.
    std::vector<Json> storeDocumentsWithEntry(const QString &collection, const QString &storeId, const char *list,
                                              const char *field, const QString &text) const;
    // Documents whose top-level text `field` equals `text` ignoring letter case.
    std::vector<Json> findByTextIgnoringCase(const QString &collection, const QString &field,
                                             const QString &text) const;

private:
    Json store(const QString &collection, Json document);
    // The documents of `ids` in that order.
    std::vector<Json> byIds(const QString &collection, const QStringList &ids) const;
    // Each document of the collection cut down to the fields the search index reads.
    std::vector<Json> searchedFields(const QString &collection) const;

    // What the search index is told of a write: inside a transaction only once it is committed.
    struct IndexChange {
        enum class Kind { added, changed, removed } kind;
        QString collection;
        Json document;  // added, changed
        QString id;     // removed
    };
    void tellIndex(IndexChange change);
    void applyToIndex(const IndexChange &change) const;
    void settleIndex() const;
    void refillIndex() const;

    const Database &db_;
    // Filled by keepSearchable, else by a collection's first search.
    mutable SearchIndex search_;
    QStringList searchable_;
    // The writes of the running transaction, and whether a search inside it read them already
    // (its rollback then leaves the index to be filled again).
    mutable std::vector<IndexChange> unsettled_;
    mutable bool searchedUnsettled_ = false;
};

} // namespace standin
