#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>

struct sqlite3;

namespace standin {

// One SQLite file with the stand-in's tables. Every statement is prepared with bound values;
// a failing statement throws std::runtime_error with the driver's text.
class Database {
public:
    explicit Database(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Small key/value notes about the file itself (schema version, seeded).
    QString meta(const QString &key) const;
    void setMeta(const QString &key, const QString &value) const;

    // Prepares `sql`, binds `values` in order and runs it.
    QSqlQuery run(const QString &sql, std::initializer_list<QVariant> values = {}) const;
    QSqlQuery run(const QString &sql, const QVariantList &values) const;
    // Runs the insert, update or delete `sql` with `values`, prepared on its first run only;
    // answers the rows it changed.
    int write(const QString &sql, const QVariantList &values) const;
    // Runs `work` inside one transaction; rolls back and rethrows when it throws.
    void transaction(const std::function<void()> &work) const;
    bool inTransaction() const { return inTransaction_; }
    // Told at the end of each transaction whether it was committed: what is kept beside the file
    // takes the transaction's writes only then.
    void onTransactionEnd(std::function<void(bool committed)> ended) const { transactionEnded_ = std::move(ended); }

    // The SQL condition of a document that is not on sale: its "status" is there and is none of
    // "active", "out_of_stock" and "discounted" (a draft, an inactive or archived product, one
    // under review). A partial index holds just these, so counting them is cheap.
    static QString notOnSaleCondition();
    // SQL of a document's top-level `field` as the routes read it: its text, else ''; its number,
    // else 0. Indexes and the queries they serve spell them alike (an expression index serves
    // only the same expression).
    static QString textField(const char *field);
    static QString numberField(const char *field);
    // SQL of the "warehouse_id" text of a stock row `entry` of json_each, '' when it has none.
    static QString stockRowWarehouse(const QString &entry = QStringLiteral("entry"));
    // Texts compare here as the routes compare them (QString, ignoring letter case): the
    // collation "folded", and folded_contains(text, needle) as 1 or 0.
    static QString foldedCollation() { return QStringLiteral("folded"); }

    // The work the statements did so far, in hundreds of SQLite's virtual machine steps: what a
    // request costs the database, whatever else the machine is doing.
    qint64 workDone() const { return work_; }
    // Moves whenever a row of the file changes, a transaction ends or another connection writes
    // the file: what is worked out of the documents may be kept while it stands still.
    struct ChangeMark {
        qint64 changes = -1;
        qint64 transactionsEnded = -1;
        qint64 dataVersion = 0;
        bool known = false;  // the file's version could be read; an unknown mark equals none
        bool operator==(const ChangeMark &other) const {
            return known && other.known && changes == other.changes && transactionsEnded == other.transactionsEnded &&
                   dataVersion == other.dataVersion;
        }
    };
    ChangeMark changeMark() const;

private:
    void createSchema();
    void extendConnection();
    void createStoreIndexes();
    void createStockRowCounts();

    QString connectionName_;
    qint64 work_ = 0;
    sqlite3 *connection_ = nullptr;
    mutable qint64 transactionsEnded_ = 0;
    mutable bool inTransaction_ = false;
    mutable std::function<void(bool committed)> transactionEnded_;
    // Preparing a write codes the store's triggers and index updates, most of what an insert or
    // update of a document costs; the few writes of the documents are kept prepared.
    mutable std::unordered_map<QString, std::unique_ptr<QSqlQuery>> writes_;
};

} // namespace standin
