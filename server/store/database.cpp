/*
 * Opens one SQLite file on a connection of its own, brings its tables, indexes and triggers up,
 * and runs the statements of the stores. Opening has a fixed order: the text comparisons are
 * registered first, since the name indexes use them, then come the tables, then the indexes and
 * counts over them. Afterwards reads and rare writes are prepared per call, while frequent writes
 * reuse a statement kept by its SQL text. Triggers move the count tables with each write to
 * documents, so the code that writes documents does not touch them. A transaction reports its end
 * to one listener, which lets data kept beside the file follow commits and rollbacks.
 */
#include "store/database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

#include <sqlite3.h>

#include <stdexcept>

namespace standin {

namespace {
std::runtime_error sqlFailure(const QString &what, const QSqlError &error) {
    return std::runtime_error((what + QStringLiteral(": ") + error.text()).toStdString());
}

// The size is given, so the bytes need no terminating zero.
QString utf8Text(const void *bytes, int size) { return QString::fromUtf8(static_cast<const char *>(bytes), size); }

// The collation callback: "Milk" and "MILK" compare as equal. The name indexes are stored in this
// order, so changing the comparison would leave the indexes of existing files sorted by the old
// rule.
int compareFolded(void *, int leftSize, const void *left, int rightSize, const void *right) {
    return utf8Text(left, leftSize).compare(utf8Text(right, rightSize), Qt::CaseInsensitive);
}

// NULL, numbers and blobs read as an empty text instead of being converted.
QString valueText(sqlite3_value *value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT) return {};
    return utf8Text(sqlite3_value_text(value), sqlite3_value_bytes(value));
}

// Takes the text, then the needle. An empty needle is found in every text, so a needle that is not
// text matches every row.
void foldedContains(sqlite3_context *context, int, sqlite3_value **values) {
    sqlite3_result_int(context, valueText(values[0]).contains(valueText(values[1]), Qt::CaseInsensitive) ? 1 : 0);
}

// The progress handler runs about once per this many steps, so a statement of 2500 steps adds
// about 25 to the work.
constexpr int kStepsPerWork = 100;

// `work` is the address of the Database's own counter. A result other than 0 would make SQLite
// abort the running statement.
int countWork(void *work) {
    ++*static_cast<qint64 *>(work);
    return 0;  // never interrupts
}
} // namespace

// Qt finds connections by name, so the random part lets several databases be open in one process.
Database::Database(const QString &path)
    : connectionName_(QStringLiteral("standin-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
    db.setDatabaseName(path);
    if (!db.open()) {
        const auto error = db.lastError();
        // The local handle is emptied first because removeDatabase() expects no copy of the
        // connection in use. The error was taken before that, while the handle could still give
        // it.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw sqlFailure(QStringLiteral("cannot open database"), error);
    }
    // WAL with normal sync: a crash may lose the last answers, never the file.
    run(QStringLiteral("PRAGMA journal_mode = WAL"));
    run(QStringLiteral("PRAGMA synchronous = NORMAL"));
    // Collations and functions belong to the connection and not to the file, so they are added on
    // each opening, before the first statement that names them.
    extendConnection();
    createSchema();
    createStoreIndexes();
    createStockRowCounts();
}

void Database::extendConnection() {
    // The `false` asks for the connection as it is, without opening it. The driver hands over its
    // raw handle inside a QVariant, and the type name is checked before the cast because another
    // driver would hold another pointer there.
    const QVariant handle = QSqlDatabase::database(connectionName_, false).driver()->handle();
    sqlite3 *connection = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                              ? *static_cast<sqlite3 *const *>(handle.constData())
                              : nullptr;
    if (!connection) throw std::runtime_error("the SQLite driver gave no connection handle");
    const QByteArray collation = foldedCollation().toUtf8();
    // Both must be registered before use: a statement naming an unknown collation or function
    // fails to prepare. The deterministic flag promises equal results for equal arguments.
    if (sqlite3_create_collation(connection, collation.constData(), SQLITE_UTF8, nullptr, compareFolded) != SQLITE_OK ||
        sqlite3_create_function(connection, "folded_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                foldedContains, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("cannot add text comparisons: ") + sqlite3_errmsg(connection));
    // SQLite keeps this address for as long as the connection lives. It stays valid because a
    // Database can be neither copied nor moved.
    sqlite3_progress_handler(connection, kStepsPerWork, countWork, &work_);
    connection_ = connection;
}

// Joins three counters because each misses something. A rollback does not lower SQLite's change
// count: a mark taken after the last write of a transaction would equal one taken after its
// rollback, if the ended transactions were not counted too.
Database::ChangeMark Database::changeMark() const {
    // The pragma looks at the file afresh: it moves with each commit of another connection (this
    // one's own writes are counted by the changes).
    auto version = run(QStringLiteral("PRAGMA data_version"));
    const bool known = version.next();
    return {sqlite3_total_changes64(connection_), transactionsEnded_, known ? version.value(0).toLongLong() : 0, known};
}

Database::~Database() {
    writes_.clear();  // the statements go before their connection
    {
        // The inner block ends the life of this handle before removeDatabase(), which needs all
        // copies gone.
        auto db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

QSqlQuery Database::run(const QString &sql, std::initializer_list<QVariant> values) const {
    return run(sql, QVariantList(values));
}

// Prepares anew on each call. The query comes back executed but standing before its first row, so
// a reader calls next() first.
QSqlQuery Database::run(const QString &sql, const QVariantList &values) const {
    QSqlQuery query(QSqlDatabase::database(connectionName_, false));
    if (!query.prepare(sql)) throw sqlFailure(QStringLiteral("cannot prepare statement"), query.lastError());
    for (const auto &value : values) query.addBindValue(value);
    if (!query.exec()) throw sqlFailure(QStringLiteral("statement failed"), query.lastError());
    return query;
}

// The key is the exact SQL text: changing values belong in the bindings, since each different text
// would add another kept statement. The count covers the rows the statement itself changed,
// without those its triggers touched, so deleting one document answers 1.
int Database::write(const QString &sql, const QVariantList &values) const {
    auto &query = writes_[sql];
    // A failed prepare throws before the slot is filled, so the next call with the same text tries
    // again.
    if (!query) {
        auto prepared = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName_, false));
        if (!prepared->prepare(sql))
            throw sqlFailure(QStringLiteral("cannot prepare statement"), prepared->lastError());
        query = std::move(prepared);
    }
    for (qsizetype i = 0; i < values.size(); ++i) query->bindValue(int(i), values[i]);
    if (!query->exec()) throw sqlFailure(QStringLiteral("statement failed"), query->lastError());
    return query->numRowsAffected();
}

// Transactions do not nest. SQLite refuses a second BEGIN, so an inner call throws before its work
// runs, and unless that is caught the outer transaction rolls back.
void Database::transaction(const std::function<void()> &work) const {
    auto db = QSqlDatabase::database(connectionName_, false);
    if (!db.transaction()) throw sqlFailure(QStringLiteral("cannot begin transaction"), db.lastError());
    inTransaction_ = true;
    // The flag is cleared before the listener is told, so the listener sees the transaction as
    // over. DocumentStore depends on this: its refill does nothing while a transaction is running.
    const auto end = [this](bool committed) {
        inTransaction_ = false;
        ++transactionsEnded_;
        if (transactionEnded_) transactionEnded_(committed);
    };
    try {
        work();
    } catch (...) {
        // Rolled back before the listener hears of it, so that what it reads from the file is the
        // restored state.
        db.rollback();
        end(false);
        throw;
    }
    if (!db.commit()) {
        end(false);
        throw sqlFailure(QStringLiteral("cannot commit"), db.lastError());
    }
    end(true);
}

void Database::createSchema() {
    auto meta = run(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'"));
    const bool hasMeta = meta.next() && meta.value(0).toInt() > 0;
    // The meta table stands for the whole schema. It is created in one transaction with the other
    // tables, so a failed first opening leaves none of them and the next one starts over.
    if (hasMeta) return;

    transaction([this] {
        run(QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
        // `seq` is the insertion order that pages sort by, and AUTOINCREMENT keeps the number of a
        // deleted row from being used again. The UNIQUE pair makes a second insert of the same id
        // fail.
        run(QStringLiteral("CREATE TABLE documents ("
                           " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                           " collection TEXT NOT NULL,"
                           " id TEXT NOT NULL,"
                           " body TEXT NOT NULL,"
                           " UNIQUE (collection, id))"));
        run(QStringLiteral("CREATE TABLE credentials ("
                           " user_id TEXT PRIMARY KEY, salt TEXT NOT NULL, hash TEXT NOT NULL)"));
        // Tokens are kept as digests only; `kind` is access, refresh or temp.
        run(QStringLiteral("CREATE TABLE tokens ("
                           " digest TEXT PRIMARY KEY, kind TEXT NOT NULL, user_id TEXT NOT NULL,"
                           " store_id TEXT, purpose TEXT, expires_at INTEGER NOT NULL,"
                           " used INTEGER NOT NULL DEFAULT 0)"));
        // This primary key is what turns the INSERT OR REPLACE of a new code into a replacement of
        // the old one.
        run(QStringLiteral("CREATE TABLE codes ("
                           " user_id TEXT NOT NULL, purpose TEXT NOT NULL, digest TEXT NOT NULL,"
                           " expires_at INTEGER NOT NULL, tries INTEGER NOT NULL DEFAULT 0,"
                           " PRIMARY KEY (user_id, purpose))"));
        run(QStringLiteral("INSERT INTO meta (key, value) VALUES ('schema_version', '1')"));
    });
}

// A missing or null status counts as 'active': {} is on sale, {"status": "draft"} is not. Thanks
// to the coalesce the condition is true or false but not NULL, so it can be negated.
QString Database::notOnSaleCondition() {
    return QStringLiteral("coalesce(json_extract(body, '$.status'), 'active') NOT IN ('active', 'out_of_stock', 'discounted')");
}

// The name is written into the SQL as it stands, so it must be a fixed or checked plain name. For
// "name", {"name": "Tea"} gives 'Tea', while {"name": 5} and {} both give ''.
QString Database::textField(const char *field) {
    return QStringLiteral("iif(json_type(body, '$.%1') = 'text', json_extract(body, '$.%1'), '')").arg(QLatin1String(field));
}

// A price of 12.5 gives 12.5, but the text "12.5" gives 0, so a sort key holds numbers only.
QString Database::numberField(const char *field) {
    return QStringLiteral("iif(json_type(body, '$.%1') IN ('integer', 'real'), json_extract(body, '$.%1'), 0)")
        .arg(QLatin1String(field));
}

// Runs on each opening. The indexes are created where they are missing, while the count table
// below is made and filled once.
void Database::createStoreIndexes() {
    // A store's documents in insertion order, and a store's catalogue by category: paging them
    // reads only the page (expression indexes, so older files gain them on opening).
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS documents_by_store"
                       " ON documents (collection, json_extract(body, '$.store_id'))"));
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS documents_by_store_category"
                       " ON documents (collection, json_extract(body, '$.store_id'),"
                       " json_extract(body, '$.primary_category_id'))"));
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS documents_not_on_sale"
                       " ON documents (collection, json_extract(body, '$.store_id'),"
                       " json_extract(body, '$.primary_category_id')) WHERE ") +
        notOnSaleCondition());
    // A store's list in each order it is asked for, ties in insertion order, and by status.
    const QString name = textField("name") + QStringLiteral(" COLLATE ") + foldedCollation();
    // Time and id form one key, so documents created at the same instant are ordered by their ids.
    const QString age = textField("created_at") + QStringLiteral(" || ") + textField("_id");
    // The first part ends the index name, the second is its key. Descending orders need an index
    // of their own because reading the ascending one backwards would also reverse the insertion
    // order among equals. Age needs only one: its newest-first order turns `seq` around as well.
    const std::pair<const char *, QString> orders[] = {
        {"age", age},
        {"price", numberField("selling_price")},
        {"price_down", numberField("selling_price") + QStringLiteral(" DESC")},
        {"sold_down", numberField("sold_count") + QStringLiteral(" DESC")},
        {"name", name},
        {"name_down", name + QStringLiteral(" DESC")},
        {"status", QStringLiteral("json_extract(body, '$.status')")},
    };
    // A product by its barcode at the counter.
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS documents_by_barcode ON documents (collection, json_extract(body, '$.barcode'))"));
    // The marketplace's queue of listings, and the products of each brand by store.
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS documents_by_listing"
                       " ON documents (collection, json_extract(body, '$.ecommerce_status'))"));
    // Spelt with textField(), as pairCounts() spells its columns, so that this index can serve it.
    run(QStringLiteral("CREATE INDEX IF NOT EXISTS documents_by_brand ON documents (collection, %1, %2)")
            .arg(textField("brand_id"), textField("store_id")));
    // `seq` comes last in the key so that equal values already lie in insertion order and a page
    // needs no sort. IF NOT EXISTS looks at the name alone: a changed expression under an old name
    // does not reach files that already have the index.
    for (const auto &[label, key] : orders)
        run(QStringLiteral("CREATE INDEX IF NOT EXISTS documents_by_store_%1"
                           " ON documents (collection, json_extract(body, '$.store_id'), %2, seq)")
                .arg(QLatin1String(label), key));

    // How many documents each store has in each collection and category, kept by triggers: counting
    // a large store through the index would read all of it for every page.
    auto known = run(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'store_counts'"));
    // Table, first fill and triggers are made in one transaction, so where the table exists the
    // triggers do too.
    if (known.next() && known.value(0).toInt() > 0) return;
    // %1 becomes new, old or documents. The coalesce gives documents without a store the key '',
    // as the columns accept no NULL.
    const QString store = QStringLiteral("coalesce(json_extract(%1.body, '$.store_id'), '')");
    const QString category = QStringLiteral("coalesce(json_extract(%1.body, '$.primary_category_id'), '')");
    // The first document of a key inserts a row with n = 1, each later one adds 1 to it.
    const QString add = QStringLiteral(
                            "INSERT INTO store_counts (collection, store_id, category_id, n)"
                            " VALUES (new.collection, %1, %2, 1)"
                            " ON CONFLICT (collection, store_id, category_id) DO UPDATE SET n = n + 1;")
                            .arg(store.arg(QLatin1String("new")), category.arg(QLatin1String("new")));
    // A row that reaches 0 stays in the table, so readers must expect zeros.
    const QString take = QStringLiteral(
                             "UPDATE store_counts SET n = n - 1"
                             " WHERE collection = old.collection AND store_id = %1 AND category_id = %2;")
                             .arg(store.arg(QLatin1String("old")), category.arg(QLatin1String("old")));
    transaction([&] {
        run(QStringLiteral("CREATE TABLE store_counts (collection TEXT NOT NULL, store_id TEXT NOT NULL,"
                           " category_id TEXT NOT NULL, n INTEGER NOT NULL,"
                           " PRIMARY KEY (collection, store_id, category_id))"));
        // Counts the documents an older file already holds; from here on the triggers carry the
        // numbers.
        run(QStringLiteral("INSERT INTO store_counts (collection, store_id, category_id, n)"
                           " SELECT collection, %1, %2, count(*) FROM documents GROUP BY 1, 2, 3")
                .arg(store.arg(QLatin1String("documents")), category.arg(QLatin1String("documents"))));
        run(QStringLiteral("CREATE TRIGGER store_counts_insert AFTER INSERT ON documents BEGIN %1 END").arg(add));
        run(QStringLiteral("CREATE TRIGGER store_counts_delete AFTER DELETE ON documents BEGIN %1 END").arg(take));
        // Takes the old body away, then adds the new one. Moving a document from a category of 3
        // to one of 1 leaves 2 and 2; if nothing relevant changed, the same row goes down and up
        // again.
        run(QStringLiteral("CREATE TRIGGER store_counts_update AFTER UPDATE OF body ON documents BEGIN %1 %2 END")
                .arg(take, add));
    });
}

// {"warehouse_id": "w1"} gives 'w1'; a numeric id, a missing one or a row that is plain text gives
// '', and such rows are still counted under that key.
QString Database::stockRowWarehouse(const QString &entry) {
    // Only an object row has fields; the CASE keeps the others from being read as JSON.
    return QStringLiteral("CASE WHEN %1.type = 'object' AND json_type(%1.value, '$.warehouse_id') = 'text'"
                          " THEN json_extract(%1.value, '$.warehouse_id') ELSE '' END")
        .arg(entry);
}

void Database::createStockRowCounts() {
    // How many stock rows each store has in each warehouse, kept by triggers like store_counts: a
    // page of stock rows is counted without walking every product.
    auto known = run(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'stock_row_counts'"));
    if (known.next() && known.value(0).toInt() > 0) return;
    const QString store = QStringLiteral("coalesce(json_extract(%1.body, '$.store_id'), '')");
    const QString warehouse = stockRowWarehouse();
    // Groups the new document's rows by warehouse: two rows in w1 and one without a warehouse add
    // 2 to w1 and 1 to ''. The seemingly idle WHERE true is needed, since without it SQLite would
    // read ON CONFLICT as the ON of a join.
    const QString add = QStringLiteral(
                            "INSERT INTO stock_row_counts (collection, store_id, warehouse_id, n)"
                            " SELECT new.collection, %1, %2, count(*) FROM json_each(new.body, '$.inventories') AS entry"
                            " WHERE true GROUP BY 3"
                            " ON CONFLICT (collection, store_id, warehouse_id) DO UPDATE SET n = n + excluded.n;")
                            .arg(store.arg(QLatin1String("new")), warehouse);
    // Visits each warehouse row of the store; those the old document does not name lose 0.
    const QString take = QStringLiteral(
                             "UPDATE stock_row_counts SET n = n - (SELECT count(*) FROM json_each(old.body, '$.inventories')"
                             " AS entry WHERE %2 = stock_row_counts.warehouse_id)"
                             " WHERE collection = old.collection AND store_id = %1;")
                             .arg(store.arg(QLatin1String("old")), warehouse);
    transaction([&] {
        run(QStringLiteral("CREATE TABLE stock_row_counts (collection TEXT NOT NULL, store_id TEXT NOT NULL,"
                           " warehouse_id TEXT NOT NULL, n INTEGER NOT NULL,"
                           " PRIMARY KEY (collection, store_id, warehouse_id))"));
        // A document without inventories gives no json_each rows and so leaves no count.
        run(QStringLiteral("INSERT INTO stock_row_counts (collection, store_id, warehouse_id, n)"
                           " SELECT documents.collection, %1, %2, count(*) FROM documents,"
                           " json_each(documents.body, '$.inventories') AS entry GROUP BY 1, 2, 3")
                .arg(store.arg(QLatin1String("documents")), warehouse));
        run(QStringLiteral("CREATE TRIGGER stock_rows_insert AFTER INSERT ON documents BEGIN %1 END").arg(add));
        run(QStringLiteral("CREATE TRIGGER stock_rows_delete AFTER DELETE ON documents BEGIN %1 END").arg(take));
        run(QStringLiteral("CREATE TRIGGER stock_rows_update AFTER UPDATE OF body ON documents BEGIN %1 %2 END")
                .arg(take, add));
    });
}

// A key that was not set answers a null QString.
QString Database::meta(const QString &key) const {
    auto row = run(QStringLiteral("SELECT value FROM meta WHERE key = ?"), {key});
    return row.next() ? row.value(0).toString() : QString();
}

void Database::setMeta(const QString &key, const QString &value) const {
    run(QStringLiteral("INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)"), {key, value});
}

} // namespace standin
