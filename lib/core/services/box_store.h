#pragma once

#include "core/services/record_adapter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

// Local key-value boxes: one SQLite file per box ("<name>.box.sqlite") in the store's home folder.
// Reads always go to the file, so two processes sharing a box see each other's writes.
// Everything runs on the thread that opened the box.

class BoxStoreException : public std::runtime_error {
public:
    enum class Kind {
        unreadable,   // the file is not a database or is damaged
        unknownType,  // a row holds a record type id without a registered adapter
        locked,       // another process keeps the file locked beyond the busy time-out
        other,
    };

    BoxStoreException(Kind kind, QString boxName, const QString &message);

    Kind kind() const { return kind_; }
    const QString &boxName() const { return boxName_; }
    QString message() const { return QString::fromUtf8(what()); }

private:
    Kind kind_;
    QString boxName_;
};

namespace box_detail {
class BoxFile;
}

// The record adapters known to a store, by type id and by C++ type.
class RecordAdapterRegistry {
public:
    // Throws std::logic_error when the id or the record type already has an adapter.
    void add(std::shared_ptr<RecordAdapter> adapter);
    bool contains(int typeId) const { return byId_.count(typeId) > 0; }
    std::shared_ptr<RecordAdapter> forId(int typeId) const;
    std::shared_ptr<RecordAdapter> forType(std::type_index type) const;

private:
    std::unordered_map<int, std::shared_ptr<RecordAdapter>> byId_;
    std::unordered_map<std::type_index, std::shared_ptr<RecordAdapter>> byType_;
};

// A box of texts by key. Keys come back in key order. Every write is one transaction;
// failures throw BoxStoreException.
class TextBox {
public:
    explicit TextBox(std::unique_ptr<box_detail::BoxFile> file);
    ~TextBox();
    TextBox(const TextBox &) = delete;
    TextBox &operator=(const TextBox &) = delete;

    const QString &name() const;
    const QString &path() const;

    std::optional<QString> get(const QString &key) const;
    void put(const QString &key, const QString &value);
    void remove(const QString &key);
    QStringList keys() const;
    QStringList values() const;
    void clear();
    int length() const;

private:
    std::unique_ptr<box_detail::BoxFile> file_;
};

// A box of typed records by key: each row keeps the adapter's type id and the record's bytes.
class RecordBox {
public:
    RecordBox(std::unique_ptr<box_detail::BoxFile> file, std::shared_ptr<const RecordAdapterRegistry> adapters);
    ~RecordBox();
    RecordBox(const RecordBox &) = delete;
    RecordBox &operator=(const RecordBox &) = delete;

    const QString &name() const;
    const QString &path() const;

    // None when the key is absent; throws when the record is of another type or cannot be read.
    template <class T>
    std::optional<T> get(const QString &key) const {
        auto record = getAny(key);
        if (!record) return std::nullopt;
        return cast<T>(std::move(*record), key);
    }

    // Throws when no adapter is registered for T.
    template <class T>
    void put(const QString &key, T record) {
        putAny(key, std::any(std::move(record)), std::type_index(typeid(T)));
    }

    // All records in key order; throws when one is of another type or cannot be read.
    template <class T>
    QList<T> values() const {
        QList<T> out;
        const QStringList all = keys();
        for (const QString &key : all) {
            auto record = getAny(key);
            if (record) out.append(cast<T>(std::move(*record), key));
        }
        return out;
    }

    void remove(const QString &key);
    QStringList keys() const;
    void clear();
    int length() const;

    // The writes `body` makes land together; when it throws, none of them does. Reads inside it
    // see its own writes.
    void transaction(const std::function<void()> &body);

private:
    std::optional<std::any> getAny(const QString &key) const;
    void putAny(const QString &key, std::any record, std::type_index type);
    [[noreturn]] void throwWrongType(const QString &key) const;

    template <class T>
    T cast(std::any record, const QString &key) const {
        if (auto *typed = std::any_cast<T>(&record)) return std::move(*typed);
        throwWrongType(key);
    }

    std::unique_ptr<box_detail::BoxFile> file_;
    std::shared_ptr<const RecordAdapterRegistry> adapters_;
};

struct BoxStoreOptions {
    // How long an open or a write waits for another process's lock before giving up.
    int busyTimeoutMs = 5000;
    // Where boxes go when the home copy stays locked; empty: "<home>-fallback/<pid>".
    QString fallbackFolder;
};

class BoxStore {
    struct PrivateTag {};

public:
    using Options = BoxStoreOptions;

    // "<per-user application data>/boxes".
    static QString defaultHomeFolder();

    // Creates the home folder (owner-only) when missing. An empty folder means the default.
    // Throws BoxStoreException when the folder cannot be made.
    static std::shared_ptr<BoxStore> initialise(QString homeFolder = {}, Options options = {});

    BoxStore(PrivateTag, QString homeFolder, Options options, std::shared_ptr<RecordAdapterRegistry> adapters);

    const QString &homeFolder() const { return homeFolder_; }
    QString fallbackFolder() const;
    QString boxPath(const QString &name) const;

    // Throws std::logic_error when the id is taken.
    void registerAdapter(std::shared_ptr<RecordAdapter> adapter);
    bool isAdapterRegistered(int typeId) const;

    // Plain opens: any failure throws BoxStoreException with its kind. A box that stays busy is
    // tried once more before it counts as locked.
    std::shared_ptr<TextBox> openTextBox(QString name);
    std::shared_ptr<RecordBox> openRecordBox(QString name);

    // Renames the box file (and its journal files) to "<file>.unreadable-<UTC time>"; gives the new path.
    QString moveAside(const QString &name);

    // A store over the fallback folder sharing this store's adapters (made on first use).
    std::shared_ptr<BoxStore> fallback();

private:
    std::unique_ptr<box_detail::BoxFile> openFile(const QString &name, const QString &schema);

    QString homeFolder_;
    Options options_;
    std::shared_ptr<RecordAdapterRegistry> adapters_;
    std::shared_ptr<BoxStore> fallback_;
};

// The recovery rules of start-up. A box that cannot be read (or, for records, holds an unknown
// type id) is moved aside, never deleted, and opened fresh; a box that stays locked by another
// process is opened in the fallback folder; anything else is thrown on.
std::shared_ptr<TextBox> openTextBoxWithRecovery(BoxStore &store, QString name);
std::shared_ptr<RecordBox> openRecordBoxWithRecovery(BoxStore &store, QString name);
