/*
 * Keeps JSON documents in one table, sorted into collections, and answers lookups, store pages,
 * counts and listings of nested stock rows. A write goes to the table first and then to the search
 * index: at once when no transaction is running, otherwise through a queue that is applied on
 * commit and dropped on rollback. Paged reads first find the total, from the trigger-kept count
 * tables where the filters allow it, and then fetch the bodies of one page. Conditions and sort
 * keys are built as SQL text that has to match the expressions of the indexes, while the values
 * are bound in the order of their question marks.
 */
#include "store/document_store.h"

#include "store/database.h"
#include "store/ids.h"

#include <QRegularExpression>

#include <stdexcept>

namespace standin {

namespace {

// Field names become a JSON path; only plain names pass, so a path can be written into a statement
// (an index on an expression serves only a path written there, never a bound one).
QString fieldPath(const QString &field) {
    // \A and \z hold the whole text, where $ would let a trailing line break through.
    // "selling_price" passes; "a.b", "1st" and an empty name throw.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]*\\z"));
    if (!plain.match(field).hasMatch())
        throw std::invalid_argument("document field names are letters, digits and underscores");
    return QStringLiteral("$.") + field;
}

// 3 gives "?, ?, ?". 0 gives an empty text, so callers handle empty lists before they build an IN.
QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

Json parseBody(const QVariant &text) {
    return Json::parse(text.toString().toStdString());
}

QString dumpBody(const Json &document) { return qstr(document.dump()); }

// Reads the first column only, so a query passed here must select the body, or the JSON standing
// for it, first. The query is used up afterwards.
std::vector<Json> collect(QSqlQuery &query) {
    std::vector<Json> documents;
    while (query.next()) documents.push_back(parseBody(query.value(0)));
    return documents;
}

// "_id" first, then the fields, then the two timestamps.
Json ordered(const QString &id, const Json &fields, const QString &createdAt, const QString &updatedAt) {
    Json document = Json::object();
    document["_id"] = str(id);
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        // The caller's own values for these three are passed over, so the arguments decide.
        if (it.key() == "_id" || it.key() == "created_at" || it.key() == "updated_at") continue;
        document[it.key()] = it.value();
    }
    document["created_at"] = str(createdAt);
    document["updated_at"] = str(updatedAt);
    return document;
}

} // namespace

// A Database keeps one listener, so a second store on the same Database would take this one's
// place. The listener holds `this`, which ties it to this very object.
DocumentStore::DocumentStore(const Database &database) : db_(database) {
    // On commit the queued changes reach the index in the order they were written. On rollback
    // dropping the queue is enough, unless a search inside the transaction had already brought
    // uncommitted data into the index; then the index is emptied as a whole.
    db_.onTransactionEnd([this](bool committed) {
        if (committed)
            for (const auto &change : unsettled_) applyToIndex(change);
        else if (searchedUnsettled_)
            search_.forgetAll();
        unsettled_.clear();
        searchedUnsettled_ = false;
        // Fills what was just forgotten, and collections that keepSearchable() named while the
        // transaction was running. The queue is empty by now, so a fresh fill is not followed by
        // changes it already contains.
        refillIndex();
    });
}

// Adds the collection to those that refillIndex() keeps filled. Naming it twice has no further
// effect, and inside a transaction the filling waits for the end.
void DocumentStore::keepSearchable(const QString &collection) {
    if (!searchable_.contains(collection)) searchable_ << collection;
    refillIndex();
}

void DocumentStore::refillIndex() const {
    // A fill now would read rows that may still be rolled back, without marking the index as
    // holding them.
    if (db_.inTransaction()) return;
    for (const QString &collection : searchable_)
        if (!search_.holds(collection)) search_.fill(collection, searchedFields(collection));
}

// The Database may end further transactions after this store is gone, so the listener must not
// stay. The Database therefore has to outlive the store.
DocumentStore::~DocumentStore() { db_.onTransactionEnd({}); }

void DocumentStore::tellIndex(IndexChange change) {
    // A collection that is not held needs no news: its next fill reads the rows as they are by
    // then.
    if (!search_.holds(change.collection)) return;
    // The change waits for the outcome, so searches do not find documents that a rollback takes
    // back.
    if (db_.inTransaction()) {
        unsettled_.push_back(std::move(change));
        return;
    }
    applyToIndex(change);
    refillIndex();
}

// An added or changed document travels whole; a removed one is known by its id alone.
void DocumentStore::applyToIndex(const IndexChange &change) const {
    switch (change.kind) {
    case IndexChange::Kind::added: search_.added(change.collection, change.document); break;
    case IndexChange::Kind::changed: search_.changed(change.collection, change.document); break;
    case IndexChange::Kind::removed: search_.removed(change.collection, change.id); break;
    }
}

// A search inside a transaction reads its writes, as the database does.
void DocumentStore::settleIndex() const {
    // Outside a transaction nothing is queued, since tellIndex() applies changes at once.
    if (!db_.inTransaction()) return;
    for (const auto &change : unsettled_) applyToIndex(change);
    unsettled_.clear();
    // Set even when the queue was empty. The search that follows may have to fill a collection
    // from the transaction's own rows, and a rollback must then clear the index as well.
    searchedUnsettled_ = true;
}

// Pages count from 1. The total covers the whole collection, so a page past the end has no items
// but still the right total.
DocumentStore::Page DocumentStore::list(const QString &collection, int page, int limit) const {
    Page result;
    auto count = db_.run(QStringLiteral("SELECT count(*) FROM documents WHERE collection = ?"), {collection});
    if (count.next()) result.total = count.value(0).toInt();
    // Page 3 with a limit of 20 skips 40 rows. The product is taken in 64 bits so that a large
    // page number does not overflow an int.
    const qint64 offset = qint64(page - 1) * limit;
    auto rows = db_.run(
        QStringLiteral("SELECT body FROM documents WHERE collection = ? ORDER BY seq LIMIT ? OFFSET ?"),
        {collection, limit, offset});
    result.items = collect(rows);
    return result;
}

std::vector<Json> DocumentStore::all(const QString &collection) const {
    auto rows = db_.run(QStringLiteral("SELECT body FROM documents WHERE collection = ? ORDER BY seq"),
                        {collection});
    return collect(rows);
}

// SQLite picks the fields out (its `->` keeps each value's JSON kind, and a missing one reads as
// null, which the index takes as missing), so only a fraction of each body is parsed here: filling
// the index is most of what opening a stand-in costs.
std::vector<Json> DocumentStore::searchedFields(const QString &collection) const {
    // A field the index searches has to be named here. Later changes hand over whole documents, so
    // a field left out would be known for changed documents and missing for filled ones.
    QStringList fields;
    for (const char *field : {"_id", "store_id", "primary_category_id", "status", "name", "sku", "barcode", "variants"})
        fields << QStringLiteral("'%1', json(body -> '$.%1')").arg(QLatin1String(field));
    auto rows = db_.run(QStringLiteral("SELECT json_object(%1) FROM documents WHERE collection = ? ORDER BY seq")
                            .arg(fields.join(QStringLiteral(", "))),
                        {collection});
    return collect(rows);
}

// Gives one entry per id in the order of `ids`, which carries the order of the search results; IN
// alone promises none. An id without a row gives an empty Json, so the positions still match.
std::vector<Json> DocumentStore::byIds(const QString &collection, const QStringList &ids) const {
    if (ids.isEmpty()) return {};
    QVariantList values{collection};
    for (const auto &id : ids) values << id;
    auto rows = db_.run(QStringLiteral("SELECT id, body FROM documents WHERE collection = ? AND id IN (%1)")
                            .arg(placeholders(ids.size())),
                        values);
    // Gathered by id first, then taken out in the order asked for. take() removes the entry, so
    // the ids are expected to be distinct.
    QHash<QString, Json> read;
    while (rows.next()) read.insert(rows.value(0).toString(), parseBody(rows.value(1)));
    std::vector<Json> documents;
    for (const auto &id : ids) documents.push_back(read.take(id));
    return documents;
}

std::optional<Json> DocumentStore::get(const QString &collection, const QString &id) const {
    auto rows = db_.run(QStringLiteral("SELECT body FROM documents WHERE collection = ? AND id = ?"),
                        {collection, id});
    if (!rows.next()) return std::nullopt;
    return parseBody(rows.value(0));
}

Json DocumentStore::create(const QString &collection, Json fields) {
    if (!fields.is_object()) throw std::invalid_argument("a document is a JSON object");
    // Read once, so both timestamps of a new document are equal.
    const auto now = nowIso();
    return store(collection, ordered(newObjectId(), fields, now, now));
}

// The id comes from the caller here, and one that the collection already has makes the insert
// throw. updated_at is the present time even when created_at is given.
Json DocumentStore::insertWithId(const QString &collection, Json document) {
    const auto id = textOf(document, "_id");
    if (id.isEmpty()) throw std::invalid_argument("insertWithId needs an \"_id\" text");
    // Demo history keeps the time it names; everything else is stamped now.
    const auto now = nowIso();
    const auto given = textOf(document, "created_at");
    return store(collection, ordered(id, document, given.isEmpty() ? now : given, now));
}

// The row is written before the index is told: an insert that fails throws here and leaves the
// index as it was.
Json DocumentStore::store(const QString &collection, Json document) {
    db_.write(QStringLiteral("INSERT INTO documents (collection, id, body) VALUES (?, ?, ?)"),
              {collection, textOf(document, "_id"), dumpBody(document)});
    tellIndex({IndexChange::Kind::added, collection, document, {}});
    return document;
}

std::optional<Json> DocumentStore::update(const QString &collection, const QString &id, const Json &fields) {
    auto current = get(collection, id);
    if (!current) return std::nullopt;
    // The document just read is handed on, which saves updateRead() a second read.
    return updateRead(collection, std::move(*current), fields);
}

// `current` must be the stored document as just read, because its whole body is written back and
// would undo a change made in between. Only top-level fields are merged: updating {"a": {"x": 1,
// "y": 2}} with {"a": {"x": 3}} leaves {"a": {"x": 3}}. A null is stored as null and does not
// remove the field.
Json DocumentStore::updateRead(const QString &collection, Json current, const Json &fields) {
    const QString id = textOf(current, "_id");
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() == "_id" || it.key() == "created_at" || it.key() == "updated_at") continue;
        current[it.key()] = it.value();
    }
    current["updated_at"] = str(nowIso());
    db_.write(QStringLiteral("UPDATE documents SET body = ? WHERE collection = ? AND id = ?"),
              {dumpBody(current), collection, id});
    tellIndex({IndexChange::Kind::changed, collection, current, {}});
    return current;
}

bool DocumentStore::remove(const QString &collection, const QString &id) {
    const bool removed =
        db_.write(QStringLiteral("DELETE FROM documents WHERE collection = ? AND id = ?"), {collection, id}) > 0;
    // Only a row that was really deleted is reported; an unknown id leaves the index alone and
    // answers false.
    if (removed) tellIndex({IndexChange::Kind::removed, collection, {}, id});
    return removed;
}

std::vector<Json> DocumentStore::findBy(const QString &collection, const QString &field,
                                        const Json &value) const {
    // SQLite does not treat the number 5 and the text '5' as equal here, so the value is bound in
    // the kind json_extract() returns. Null is refused because a comparison with NULL matches no
    // row.
    QVariant bound;
    if (value.is_string()) bound = qstr(value.get<std::string>());
    else if (value.is_boolean()) bound = value.get<bool>() ? 1 : 0;  // json_extract gives 1/0
    else if (value.is_number_integer()) bound = QVariant::fromValue<qint64>(value.get<qint64>());
    else if (value.is_number()) bound = value.get<double>();
    else throw std::invalid_argument("findBy compares texts, numbers and booleans");
    // The path is written into the statement (fieldPath lets only plain names through) so that an
    // index on the field, such as the store's, can serve it.
    auto rows = db_.run(QStringLiteral("SELECT body FROM documents WHERE collection = ? "
                                       "AND json_extract(body, '%1') = ? ORDER BY seq")
                            .arg(fieldPath(field)),
                        {collection, bound});
    return collect(rows);
}

// Works in two ways. With a search text the index gives the ids and the total; without one the
// total is the store's count less the documents not on sale.
DocumentStore::Page DocumentStore::storePageOnSale(const QString &collection, const QString &storeId,
                                                   const std::optional<QString> &categoryId, int page, int limit,
                                                   const QString &search) const {
    Page result;
    if (!search.isEmpty()) {
        // Must come before the index is asked or filled, so that the search sees the transaction's
        // writes and a rollback knows that they got in.
        settleIndex();
        if (!search_.holds(collection)) search_.fill(collection, searchedFields(collection));
        // The index cuts the page and counts all matches, so only the bodies of this page are read
        // from the file.
        const auto found = search_.find(collection, storeId, categoryId, search, qint64(page - 1) * limit, limit);
        result.total = found.total;
        result.items = byIds(collection, found.ids);
        return result;
    }
    // The paths are spelt out as the indexes spell them: an index on an expression serves only
    // the same expression.
    QString where = QStringLiteral("collection = ? AND json_extract(body, '$.store_id') = ?");
    // Its question marks follow those of `where`, so the same values serve both statements.
    QString counted = QStringLiteral("collection = ? AND store_id = ?");
    QVariantList values{collection, storeId};
    if (categoryId) {
        where += QStringLiteral(" AND json_extract(body, '$.primary_category_id') = ?");
        counted += QStringLiteral(" AND category_id = ?");
        values << *categoryId;
    }
    const QString notOnSale = QStringLiteral(" AND ") + Database::notOnSaleCondition();
    // With 120 documents counted for the store and 7 of them not on sale, the total is 113.
    auto count = db_.run(QStringLiteral("SELECT coalesce(sum(n), 0) FROM store_counts WHERE ") + counted, values);
    if (count.next()) result.total = count.value(0).toInt();
    // The few that are not on sale come from their partial index.
    auto withheld = db_.run(QStringLiteral("SELECT count(*) FROM documents WHERE ") + where + notOnSale, values);
    if (withheld.next()) result.total -= withheld.value(0).toInt();
    // Added only now, because the two counts above take the values without limit and offset.
    values << limit << qint64(page - 1) * limit;
    // A document without a status passes the NOT, since the condition already reads it as active.
    auto rows = db_.run(QStringLiteral("SELECT body FROM documents WHERE ") + where + QStringLiteral(" AND NOT (") +
                            Database::notOnSaleCondition() + QStringLiteral(") ORDER BY seq LIMIT ? OFFSET ?"),
                        values);
    result.items = collect(rows);
    return result;
}

namespace {

// The ORDER BY of each order, spelt as the store indexes spell their keys.
QString orderClause(DocumentStore::Order order) {
    using Order = DocumentStore::Order;
    const QString name = Database::textField("name") + QStringLiteral(" COLLATE ") + Database::foldedCollation();
    const QString age = Database::textField("created_at") + QStringLiteral(" || ") + Database::textField("_id");
    switch (order) {
    case Order::insertion: return QStringLiteral("seq");
    // Both parts run downwards, so the age index serves this order when read from its end.
    case Order::newest: return age + QStringLiteral(" DESC, seq DESC");
    case Order::oldest: return age + QStringLiteral(", seq");
    case Order::priceAscending: return Database::numberField("selling_price") + QStringLiteral(", seq");
    // Equal prices stay in insertion order, as they do in the ascending case, which is why the
    // price_down index exists.
    case Order::priceDescending: return Database::numberField("selling_price") + QStringLiteral(" DESC, seq");
    case Order::soldDescending: return Database::numberField("sold_count") + QStringLiteral(" DESC, seq");
    case Order::nameAscending: return name + QStringLiteral(", seq");
    case Order::nameDescending: return name + QStringLiteral(" DESC, seq");
    }
    // Reached only by a value outside the enumeration, which then gets the insertion order.
    return QStringLiteral("seq");
}

} // namespace

// Each filter adds its condition and its values together, so the bindings stay in the order of the
// question marks. A new filter must do the same and also be named in `filtered`, or the total
// would ignore it.
DocumentStore::Page DocumentStore::storePage(const QString &collection, const StoreQuery &query) const {
    QString where = QStringLiteral("collection = ? AND json_extract(body, '$.store_id') = ?");
    QVariantList values{collection, query.storeId};
    // Decides where the total comes from: store_counts knows stores and categories only, so any of
    // these filters makes it necessary to count the documents themselves.
    const bool filtered = query.status || !query.categoryIds.isEmpty() || query.minPrice || query.maxPrice ||
                          !query.search.isEmpty();
    if (query.status) {
        where += QStringLiteral(" AND json_extract(body, '$.status') = ?");
        values << *query.status;
    }
    if (!query.categoryIds.isEmpty()) {
        // A document matches by its primary category or by any text in its category_ids list. The
        // EXISTS keeps it a single row even when several ids match.
        const QString marks = placeholders(query.categoryIds.size());
        where += QStringLiteral(" AND (json_extract(body, '$.primary_category_id') IN (%1) OR EXISTS (SELECT 1 FROM"
                                " json_each(body, '$.category_ids') AS listed WHERE listed.type = 'text'"
                                " AND listed.value IN (%1)))")
                     .arg(marks);
        // The marks stand twice in the condition, so two ids need four values.
        for (int round = 0; round < 2; ++round)
            for (const auto &id : query.categoryIds) values << id;
    }
    // Both bounds are inclusive. A missing price reads as 0, so such a document passes a maximum
    // of 10 and fails a minimum of 1.
    const QString price = Database::numberField("selling_price");
    if (query.minPrice) {
        where += QStringLiteral(" AND ") + price + QStringLiteral(" >= ?");
        values << *query.minPrice;
    }
    if (query.maxPrice) {
        where += QStringLiteral(" AND ") + price + QStringLiteral(" <= ?");
        values << *query.maxPrice;
    }
    if (!query.search.isEmpty()) {
        QStringList any;
        // The needle is bound once per field, three times in all. A field that is not a text reads
        // as '' and matches nothing, as the needle is not empty here.
        for (const char *field : {"name", "sku", "barcode"}) {
            any << QStringLiteral("folded_contains(%1, ?)").arg(Database::textField(field));
            values << query.search;
        }
        where += QStringLiteral(" AND (") + any.join(QLatin1String(" OR ")) + QStringLiteral(")");
    }
    Page result;
    // Without filters the sum runs over all categories of the store, the one for documents without
    // a category included.
    auto count = filtered ? db_.run(QStringLiteral("SELECT count(*) FROM documents WHERE ") + where, values)
                          : db_.run(QStringLiteral("SELECT coalesce(sum(n), 0) FROM store_counts"
                                                   " WHERE collection = ? AND store_id = ?"),
                                    {collection, query.storeId});
    if (count.next()) result.total = count.value(0).toInt();
    // Appended after the count has used the list, since only the page query has these two marks.
    values << query.limit << qint64(query.page - 1) * query.limit;
    auto rows = db_.run(QStringLiteral("SELECT body FROM documents WHERE ") + where + QStringLiteral(" ORDER BY ") +
                            orderClause(query.order) + QStringLiteral(" LIMIT ? OFFSET ?"),
                        values);
    result.items = collect(rows);
    return result;
}

// Without a store the numbers are summed over all stores. Documents without a primary category
// appear under the empty key.
QHash<QString, int> DocumentStore::countsByCategory(const QString &collection,
                                                    const std::optional<QString> &storeId) const {
    QString sql = QStringLiteral("SELECT category_id, sum(n) FROM store_counts WHERE collection = ?");
    QVariantList values{collection};
    if (storeId) {
        sql += QStringLiteral(" AND store_id = ?");
        values << *storeId;
    }
    auto rows = db_.run(sql + QStringLiteral(" GROUP BY category_id"), values);
    QHash<QString, int> counts;
    while (rows.next())
        if (const int n = rows.value(1).toInt(); n > 0) counts.insert(rows.value(0).toString(), n);
    return counts;
}

std::vector<Json> DocumentStore::withText(const QString &collection, const char *field) const {
    // Texts sort after numbers and null: "> ''" is a non-empty text, and a range of the index.
    const QString path = fieldPath(QLatin1String(field));
    auto rows = db_.run(QStringLiteral("SELECT body FROM documents WHERE collection = ? AND json_extract(body, '%1') > ''"
                                       " ORDER BY seq")
                            .arg(path),
                        {collection});
    return collect(rows);
}

std::vector<DocumentStore::PairCount> DocumentStore::pairCounts(const QString &collection, const char *field,
                                                                const QStringList &values, const char *other) const {
    std::vector<PairCount> counts;
    // An empty list would leave IN without values, and its answer is known anyway.
    if (values.isEmpty()) return counts;
    // Called only for the check: both names are written into the SQL by textField(), so anything
    // but a plain name has to throw first.
    fieldPath(QLatin1String(field));
    fieldPath(QLatin1String(other));
    const QString key = Database::textField(field);
    const QString second = Database::textField(other);
    QVariantList bound{collection};
    for (const auto &value : values) bound << value;
    // Counts documents for each pair that occurs. With three documents of value b1 whose other
    // field is s1 it gives {b1, s1, 3}; a pair without documents is missing, not 0.
    auto rows = db_.run(QStringLiteral("SELECT %1, %2, count(*) FROM documents WHERE collection = ? AND %1 IN (%3)"
                                       " GROUP BY 1, 2")
                            .arg(key, second, placeholders(values.size())),
                        bound);
    while (rows.next()) counts.push_back({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toInt()});
    return counts;
}

// Each entry of a document's inventories is a row of its own, and pages cut through documents. If
// the first document has 2 entries and the second 3, page 2 with a limit of 3 holds the last two
// entries of the second.
DocumentStore::StockRowPage DocumentStore::stockRowPage(const QString &collection, const QString &storeId,
                                                       const QStringList &ids, const std::optional<QString> &warehouseId,
                                                       int page, int limit) const {
    QString from = QStringLiteral("FROM documents, json_each(documents.body, '$.inventories') AS entry"
                                  " WHERE documents.collection = ? AND json_extract(documents.body, '$.store_id') = ?");
    QVariantList values{collection, storeId};
    if (!ids.isEmpty()) {
        from += QStringLiteral(" AND documents.id IN (%1)").arg(placeholders(ids.size()));
        for (const auto &id : ids) values << id;
    }
    if (warehouseId) {
        from += QStringLiteral(" AND ") + Database::stockRowWarehouse() + QStringLiteral(" = ?");
        values << *warehouseId;
    }
    StockRowPage result;
    QString counted = QStringLiteral("SELECT count(*) ") + from;
    QVariantList countValues = values;
    // The count table knows stores and warehouses but no single documents, so a list of ids has to
    // be counted by walking their entries.
    if (ids.isEmpty()) {
        counted = QStringLiteral("SELECT coalesce(sum(n), 0) FROM stock_row_counts WHERE collection = ? AND store_id = ?");
        countValues = {collection, storeId};
        if (warehouseId) {
            counted += QStringLiteral(" AND warehouse_id = ?");
            countValues << *warehouseId;
        }
    }
    auto count = db_.run(counted, countValues);
    if (count.next()) result.total = count.value(0).toInt();
    // Joins the list after `countValues` was copied from it, so the count does not get these two.
    values << limit << qint64(page - 1) * limit;
    // The rows of one document come in their own order from json_each, inside the index's order of
    // documents; naming them in ORDER BY as well would sort every row of the store.
    auto rows = db_.run(QStringLiteral("SELECT documents.body, entry.key ") + from +
                            QStringLiteral(" ORDER BY documents.seq LIMIT ? OFFSET ?"),
                        values);
    while (rows.next()) {
        Json document = parseBody(rows.value(0));
        const QVariant key = rows.value(1);
        const Json &entries = document.at("inventories");
        // json_each gives the position as the key for an array and the member name for an object.
        // The entry is copied here because `entries` points into the document, which is moved away
        // on the next line.
        Json row = entries.is_array() ? entries.at(key.toULongLong()) : entries.at(str(key.toString()));
        result.rows.emplace_back(std::move(document), std::move(row));
    }
    return result;
}

// Finds the store's documents with at least one entry in `list` whose `field` is the given text,
// each document once. The CASE keeps entries that are not objects from being read as JSON; an
// entry without that text counts as '', so an empty `text` finds those.
std::vector<Json> DocumentStore::storeDocumentsWithEntry(const QString &collection, const QString &storeId,
                                                         const char *list, const char *field, const QString &text) const {
    const QString path = fieldPath(QLatin1String(field));
    auto rows = db_.run(QStringLiteral("SELECT body FROM documents WHERE collection = ? AND json_extract(body, '$.store_id') = ?"
                                       " AND EXISTS (SELECT 1 FROM json_each(body, '%1') AS entry WHERE CASE WHEN"
                                       " entry.type = 'object' AND json_type(entry.value, '%2') = 'text'"
                                       " THEN json_extract(entry.value, '%2') ELSE '' END = ?) ORDER BY seq")
                            .arg(fieldPath(QLatin1String(list)), path),
                        {collection, storeId, text});
    return collect(rows);
}

// SQLite's built-in lower() folds ASCII letters only: "ABC" finds "abc", but "Ä" does not find
// "ä", unlike the folded comparison. The path is bound instead of written out, so no expression
// index on the field serves this query.
std::vector<Json> DocumentStore::findByTextIgnoringCase(const QString &collection, const QString &field,
                                                        const QString &text) const {
    auto rows = db_.run(QStringLiteral("SELECT body FROM documents WHERE collection = ? "
                                       "AND lower(json_extract(body, ?)) = lower(?) ORDER BY seq"),
                        {collection, fieldPath(field), text});
    return collect(rows);
}

} // namespace standin
