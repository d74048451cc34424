#include "core/services/box_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include <atomic>
#include <functional>

BoxStoreException::BoxStoreException(Kind kind, QString boxName, const QString &message)
    : std::runtime_error(message.toStdString()), kind_(kind), boxName_(std::move(boxName)) {}

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

const QString kTextSchema = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
const QString kRecordSchema = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, type_id INTEGER NOT NULL, "
    "data BLOB NOT NULL)");

std::atomic<quint64> connectionSerial{0};

BoxStoreException::Kind kindOf(const QSqlError &error) {
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok) return BoxStoreException::Kind::other;
    switch (code & 0xff) {  // primary result code, also when extended codes are on
    case 5:   // SQLITE_BUSY
    case 6:   // SQLITE_LOCKED
        return BoxStoreException::Kind::locked;
    case 11:  // SQLITE_CORRUPT
    case 26:  // SQLITE_NOTADB
        return BoxStoreException::Kind::unreadable;
    default:
        return BoxStoreException::Kind::other;
    }
}

// Box names become file names: keep them to a plain set of characters.
void checkBoxName(const QString &name) {
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_-]*$"));
    if (!allowed.match(name).hasMatch())
        throw BoxStoreException(BoxStoreException::Kind::other, name,
                                QStringLiteral("Invalid box name \"%1\"").arg(name));
}

// Makes `path` (and missing parents) and gives the last folder owner-only permissions.
void ensurePrivateFolder(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir()) return;
    if (info.exists())
        throw BoxStoreException(BoxStoreException::Kind::other, {},
                                QStringLiteral("Box folder %1 exists and is not a folder").arg(path));
    const QString absolute = info.absoluteFilePath();
    const QString parent = QFileInfo(absolute).absolutePath();
    if (!QDir().mkpath(parent) || !QDir().mkdir(absolute, kOwnerOnly)) {
        if (!QFileInfo(absolute).isDir())
            throw BoxStoreException(BoxStoreException::Kind::other, {},
                                    QStringLiteral("Cannot create box folder %1").arg(path));
    }
}

QString failureText(const QString &box, const QString &step, const QSqlError &error) {
    return QStringLiteral("Box \"%1\": %2 failed: %3").arg(box, step, error.text());
}

} // namespace

namespace box_detail {

// One open SQLite connection for one box, closed and removed with the object.
class BoxFile {
public:
    BoxFile(QString boxName, QString path, int busyTimeoutMs, const QString &schema)
        : boxName_(std::move(boxName)), path_(std::move(path)) {
        connection_ = QStringLiteral("box-%1-%2").arg(++connectionSerial).arg(boxName_);
        const QFileInfo existing(path_);
        const bool fresh = !existing.exists() || (existing.isFile() && existing.size() == 0);
        try {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
            db.setDatabaseName(path_);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
            if (!db.open()) fail(QStringLiteral("open"), db.lastError());
            // A box made just now has its schema and journal already and nothing to check.
            if (fresh && create(schema)) return;
            // WAL lets another process read while this one writes; the busy time-out covers the rest.
            exec(QStringLiteral("PRAGMA journal_mode=WAL"), {}, QStringLiteral("journal setup"));
            const QString verdict = scalar(QStringLiteral("PRAGMA quick_check"), QStringLiteral("integrity check")).toString();
            if (verdict != QLatin1String("ok"))
                throw BoxStoreException(BoxStoreException::Kind::unreadable, boxName_,
                                        QStringLiteral("Box \"%1\" is damaged: %2").arg(boxName_, verdict));
            exec(schema, {}, QStringLiteral("schema setup"));
        } catch (...) {
            release();
            throw;
        }
    }

    ~BoxFile() { release(); }

    const QString &boxName() const { return boxName_; }
    const QString &path() const { return path_; }

    QSqlQuery exec(const QString &sql, const QVariantList &binds, const QString &step) const {
        QSqlQuery query(QSqlDatabase::database(connection_, false));
        if (!query.prepare(sql)) fail(step, query.lastError());
        for (const QVariant &value : binds) query.addBindValue(value);
        if (!query.exec()) fail(step, query.lastError());
        return query;
    }

    // Runs `body` inside one write transaction; a failure rolls it back and is thrown on. Inside
    // a transaction already open, `body` joins it.
    void write(const QString &step, const std::function<void()> &body) {
        if (inTransaction_) {
            body();
            return;
        }
        exec(QStringLiteral("BEGIN IMMEDIATE"), {}, step);
        inTransaction_ = true;
        try {
            body();
            exec(QStringLiteral("COMMIT"), {}, step);
            inTransaction_ = false;
        } catch (...) {
            inTransaction_ = false;
            QSqlQuery rollback(QSqlDatabase::database(connection_, false));
            rollback.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
    }

    [[noreturn]] void fail(const QString &step, const QSqlError &error) const {
        throw BoxStoreException(kindOf(error), boxName_, failureText(boxName_, step, error));
    }

private:
    // A new box is written without a journal file and without syncs, and its file is synced once,
    // on a thread of its own so that the start does not wait for the disk: it holds nothing yet,
    // so a crash part-way leaves a file that the next start moves aside and makes again. Through
    // a journal, every step synced, it took ten syncs and a file made and removed. A box that
    // another process has filled meanwhile is left to the ordinary opening: false then.
    bool create(const QString &schema) {
        const QVariant level = scalar(QStringLiteral("PRAGMA synchronous"));
        const int synchronous = level.isValid() ? level.toInt() : 2;  // FULL, SQLite's own default
        exec(QStringLiteral("PRAGMA synchronous=OFF"), {}, QStringLiteral("creation"));
        const bool empty = scalar(QStringLiteral("PRAGMA page_count")).toInt() == 0 &&
                           scalar(QStringLiteral("PRAGMA journal_mode=MEMORY")).toString() == QLatin1String("memory");
        if (empty) {
            exec(schema, {}, QStringLiteral("schema setup"));
            exec(QStringLiteral("PRAGMA journal_mode=WAL"), {}, QStringLiteral("journal setup"));
        }
        exec(QStringLiteral("PRAGMA synchronous=%1").arg(synchronous), {}, QStringLiteral("creation"));
        if (empty) {
            const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) std::thread([fd] { ::fdatasync(fd); ::close(fd); }).detach();
        }
        return empty;
    }

    QVariant scalar(const QString &sql, const QString &step = QStringLiteral("creation")) const {
        QSqlQuery query = exec(sql, {}, step);
        return query.next() ? query.value(0) : QVariant();
    }

    void release() {
        if (connection_.isEmpty()) return;
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            if (db.isValid()) db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
        connection_.clear();
    }

    QString boxName_;
    QString path_;
    QString connection_;
    bool inTransaction_ = false;
};

} // namespace box_detail

using box_detail::BoxFile;

// --- adapters ---

void RecordAdapterRegistry::add(std::shared_ptr<RecordAdapter> adapter) {
    if (!adapter) throw std::logic_error("record adapter is null");
    const int id = adapter->typeId();
    if (byId_.count(id)) throw std::logic_error("a record adapter is already registered for typeId " + std::to_string(id));
    if (byType_.count(adapter->recordType()))
        throw std::logic_error("a record adapter is already registered for this record type");
    byType_.emplace(adapter->recordType(), adapter);
    byId_.emplace(id, std::move(adapter));
}

std::shared_ptr<RecordAdapter> RecordAdapterRegistry::forId(int typeId) const {
    auto it = byId_.find(typeId);
    return it == byId_.end() ? nullptr : it->second;
}

std::shared_ptr<RecordAdapter> RecordAdapterRegistry::forType(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// --- text boxes ---
// Qt binds a null QString or QByteArray as SQL NULL; the statements read NULL as empty.

TextBox::TextBox(std::unique_ptr<BoxFile> file) : file_(std::move(file)) {}
TextBox::~TextBox() = default;

const QString &TextBox::name() const { return file_->boxName(); }
const QString &TextBox::path() const { return file_->path(); }

std::optional<QString> TextBox::get(const QString &key) const {
    QSqlQuery q = file_->exec(QStringLiteral("SELECT value FROM entries WHERE key = COALESCE(?, '')"), {key}, QStringLiteral("read"));
    if (!q.next()) return std::nullopt;
    return q.value(0).toString();
}

void TextBox::put(const QString &key, const QString &value) {
    file_->write(QStringLiteral("write"), [&] {
        file_->exec(QStringLiteral("INSERT INTO entries (key, value) VALUES (COALESCE(?, ''), COALESCE(?, '')) "
                                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                    {key, value}, QStringLiteral("write"));
    });
}

void TextBox::remove(const QString &key) {
    file_->write(QStringLiteral("remove"), [&] {
        file_->exec(QStringLiteral("DELETE FROM entries WHERE key = COALESCE(?, '')"), {key}, QStringLiteral("remove"));
    });
}

QStringList TextBox::keys() const {
    QSqlQuery q = file_->exec(QStringLiteral("SELECT key FROM entries ORDER BY key"), {}, QStringLiteral("read"));
    QStringList out;
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

QStringList TextBox::values() const {
    QSqlQuery q = file_->exec(QStringLiteral("SELECT value FROM entries ORDER BY key"), {}, QStringLiteral("read"));
    QStringList out;
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

void TextBox::clear() {
    file_->write(QStringLiteral("clear"),
                 [&] { file_->exec(QStringLiteral("DELETE FROM entries"), {}, QStringLiteral("clear")); });
}

int TextBox::length() const {
    QSqlQuery q = file_->exec(QStringLiteral("SELECT count(*) FROM entries"), {}, QStringLiteral("read"));
    return q.next() ? q.value(0).toInt() : 0;
}

// --- record boxes ---

RecordBox::RecordBox(std::unique_ptr<BoxFile> file, std::shared_ptr<const RecordAdapterRegistry> adapters)
    : file_(std::move(file)), adapters_(std::move(adapters)) {}
RecordBox::~RecordBox() = default;

const QString &RecordBox::name() const { return file_->boxName(); }
const QString &RecordBox::path() const { return file_->path(); }

std::optional<std::any> RecordBox::getAny(const QString &key) const {
    QSqlQuery q = file_->exec(QStringLiteral("SELECT type_id, data FROM records WHERE key = COALESCE(?, '')"), {key},
                              QStringLiteral("read"));
    if (!q.next()) return std::nullopt;
    const int typeId = q.value(0).toInt();
    const QByteArray bytes = q.value(1).toByteArray();
    auto adapter = adapters_->forId(typeId);
    if (!adapter)
        throw BoxStoreException(BoxStoreException::Kind::unknownType, name(),
                                QStringLiteral("Box \"%1\" holds a record of unknown typeId %2").arg(name()).arg(typeId));
    try {
        return adapter->read(bytes);
    } catch (const std::exception &e) {
        throw BoxStoreException(BoxStoreException::Kind::other, name(),
                                QStringLiteral("Box \"%1\": record \"%2\" cannot be read: %3")
                                    .arg(name(), key, QString::fromUtf8(e.what())));
    }
}

void RecordBox::putAny(const QString &key, std::any record, std::type_index type) {
    auto adapter = adapters_->forType(type);
    if (!adapter)
        throw BoxStoreException(BoxStoreException::Kind::other, name(),
                                QStringLiteral("Box \"%1\": no record adapter for type %2")
                                    .arg(name(), QString::fromUtf8(type.name())));
    const QByteArray bytes = adapter->write(record);
    file_->write(QStringLiteral("write"), [&] {
        file_->exec(QStringLiteral("INSERT INTO records (key, type_id, data) VALUES (COALESCE(?, ''), ?, COALESCE(?, X'')) "
                                   "ON CONFLICT(key) DO UPDATE SET type_id = excluded.type_id, data = excluded.data"),
                    {key, adapter->typeId(), bytes}, QStringLiteral("write"));
    });
}

void RecordBox::throwWrongType(const QString &key) const {
    throw BoxStoreException(BoxStoreException::Kind::other, name(),
                            QStringLiteral("Box \"%1\": record \"%2\" is not of the requested type").arg(name(), key));
}

void RecordBox::transaction(const std::function<void()> &body) { file_->write(QStringLiteral("transaction"), body); }

void RecordBox::remove(const QString &key) {
    file_->write(QStringLiteral("remove"), [&] {
        file_->exec(QStringLiteral("DELETE FROM records WHERE key = COALESCE(?, '')"), {key}, QStringLiteral("remove"));
    });
}

QStringList RecordBox::keys() const {
    QSqlQuery q = file_->exec(QStringLiteral("SELECT key FROM records ORDER BY key"), {}, QStringLiteral("read"));
    QStringList out;
    while (q.next()) out.append(q.value(0).toString());
    return out;
}

void RecordBox::clear() {
    file_->write(QStringLiteral("clear"),
                 [&] { file_->exec(QStringLiteral("DELETE FROM records"), {}, QStringLiteral("clear")); });
}

int RecordBox::length() const {
    QSqlQuery q = file_->exec(QStringLiteral("SELECT count(*) FROM records"), {}, QStringLiteral("read"));
    return q.next() ? q.value(0).toInt() : 0;
}

// --- the store ---

QString BoxStore::defaultHomeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/boxes");
}

std::shared_ptr<BoxStore> BoxStore::initialise(QString homeFolder, Options options) {
    if (homeFolder.isEmpty()) homeFolder = defaultHomeFolder();
    homeFolder = QDir::cleanPath(QFileInfo(homeFolder).absoluteFilePath());
    ensurePrivateFolder(homeFolder);
    return std::make_shared<BoxStore>(PrivateTag{}, std::move(homeFolder), std::move(options),
                                      std::make_shared<RecordAdapterRegistry>());
}

BoxStore::BoxStore(PrivateTag, QString homeFolder, Options options, std::shared_ptr<RecordAdapterRegistry> adapters)
    : homeFolder_(std::move(homeFolder)), options_(std::move(options)), adapters_(std::move(adapters)) {}

QString BoxStore::fallbackFolder() const {
    if (!options_.fallbackFolder.isEmpty()) return options_.fallbackFolder;
    return homeFolder_ + QStringLiteral("-fallback/") + QString::number(QCoreApplication::applicationPid());
}

QString BoxStore::boxPath(const QString &name) const {
    return homeFolder_ + QLatin1Char('/') + name + QStringLiteral(".box.sqlite");
}

void BoxStore::registerAdapter(std::shared_ptr<RecordAdapter> adapter) { adapters_->add(std::move(adapter)); }

bool BoxStore::isAdapterRegistered(int typeId) const { return adapters_->contains(typeId); }

std::unique_ptr<BoxFile> BoxStore::openFile(const QString &name, const QString &schema) {
    checkBoxName(name);
    for (int attempt = 1;; ++attempt) {
        try {
            return std::make_unique<BoxFile>(name, boxPath(name), options_.busyTimeoutMs, schema);
        } catch (const BoxStoreException &e) {
            if (e.kind() != BoxStoreException::Kind::locked || attempt >= 2) throw;
            qInfo().noquote() << "[BoxStore] Box" << name << "is busy; trying once more";
        }
    }
}

std::shared_ptr<TextBox> BoxStore::openTextBox(QString name) {
    return std::make_shared<TextBox>(openFile(name, kTextSchema));
}

std::shared_ptr<RecordBox> BoxStore::openRecordBox(QString name) {
    auto file = openFile(name, kRecordSchema);
    QSqlQuery q = file->exec(QStringLiteral("SELECT DISTINCT type_id FROM records ORDER BY type_id"), {},
                             QStringLiteral("type check"));
    while (q.next()) {
        const int typeId = q.value(0).toInt();
        if (!adapters_->contains(typeId))
            throw BoxStoreException(BoxStoreException::Kind::unknownType, name,
                                    QStringLiteral("Box \"%1\" holds records of unknown typeId %2").arg(name).arg(typeId));
    }
    q = QSqlQuery();
    return std::make_shared<RecordBox>(std::move(file), adapters_);
}

QString BoxStore::moveAside(const QString &name) {
    checkBoxName(name);
    const QString path = boxPath(name);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFileInfo::exists(path) && !QFile::rename(path, target))
        throw BoxStoreException(BoxStoreException::Kind::other, name,
                                QStringLiteral("Box \"%1\" cannot be moved aside to %2").arg(name, target));
    // The journal files belong to the old data; a fresh box must not pick them up.
    for (const QString &suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, target + suffix))
            throw BoxStoreException(BoxStoreException::Kind::other, name,
                                    QStringLiteral("Box \"%1\": %2 cannot be moved aside").arg(name, path + suffix));
    }
    return target;
}

std::shared_ptr<BoxStore> BoxStore::fallback() {
    if (!fallback_) {
        const QString folder = fallbackFolder();
        ensurePrivateFolder(QFileInfo(folder).absolutePath());
        ensurePrivateFolder(folder);
        fallback_ = std::make_shared<BoxStore>(PrivateTag{}, folder, Options{options_.busyTimeoutMs, {}}, adapters_);
    }
    return fallback_;
}

// --- start-up recovery ---

namespace {

template <class Box>
std::shared_ptr<Box> openWithRecovery(BoxStore &store, const QString &name,
                                      const std::function<std::shared_ptr<Box>(BoxStore &)> &open,
                                      bool unknownTypeIsUnreadable) {
    using Kind = BoxStoreException::Kind;
    Kind kind = Kind::other;
    QString reason;
    try {
        return open(store);
    } catch (const BoxStoreException &e) {
        kind = e.kind();
        reason = e.message();
        if (kind == Kind::unknownType && !unknownTypeIsUnreadable) throw;
        if (kind != Kind::unreadable && kind != Kind::unknownType && kind != Kind::locked) throw;
    }
    if (kind == Kind::locked) {
        auto spare = store.fallback();
        qWarning().noquote() << "[BoxStore] Box" << name << "is locked by another process; using"
                             << spare->boxPath(name) << "instead:" << reason;
        return open(*spare);
    }
    const QString movedTo = store.moveAside(name);
    qWarning().noquote() << "[BoxStore] Box" << name << "cannot be used; kept as" << movedTo
                         << "and opened empty:" << reason;
    return open(store);
}

} // namespace

std::shared_ptr<TextBox> openTextBoxWithRecovery(BoxStore &store, QString name) {
    return openWithRecovery<TextBox>(
        store, name, [&](BoxStore &s) { return s.openTextBox(name); }, false);
}

std::shared_ptr<RecordBox> openRecordBoxWithRecovery(BoxStore &store, QString name) {
    return openWithRecovery<RecordBox>(
        store, name, [&](BoxStore &s) { return s.openRecordBox(name); }, true);
}
