#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>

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
    // Runs `work` inside one transaction; rolls back and rethrows when it throws.
    void transaction(const std::function<void()> &work) const;

    // The SQL condition of a document that is not on sale: its "status" is there and is none of
    // "active", "out_of_stock" and "discounted" (a draft, an inactive or archived product, one
    // under review). A partial index holds just these, so counting them is cheap.
    static QString notOnSaleCondition();

private:
    void createSchema();
    void createStoreIndexes();

    QString connectionName_;
};

} // namespace standin
