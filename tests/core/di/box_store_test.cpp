/*
 * Runs BoxStore against real SQLite files in a temporary folder, covering text and record round
 * trips, the database settings of a new box, and opens that fail. Tests build stores with the
 * fixture's makeStore, open boxes by name, and compare contents, paths or the kind of exception
 * thrown. The failure tests set the plain open, which throws, against the two WithRecovery
 * helpers, which move a broken file aside, use a fallback folder when the file is locked, or let
 * the error through. Where a test reopens a box, a block or a temporary drops the earlier handle
 * first, so the second open starts without it.
 */
#include "core/services/box_store.h"
#include "core/utils/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The defaulted comparison lets EXPECT_EQ check a whole record at once, also inside the optional
// that get returns and the list that values returns.
struct Note {
    QString text;
    int stars = 0;
    bool operator==(const Note &) const = default;
};

// Stores a Note as JSON bytes. The type id is a constructor argument so that one test can write
// records under 99 and then open them with a store that knows 40.
class NoteAdapter final : public TypedRecordAdapter<Note> {
public:
    explicit NoteAdapter(int id = 40) : id_(id) {}
    int typeId() const override { return id_; }

protected:
    QByteArray encode(const Note &note) const override {
        return json::dump(Json{{"text", json::str(note.text)}, {"stars", note.stars}});
    }
    // Reads back the keys that encode writes, so the two must change together: Note{"first", 5} is
    // kept as an object with text "first" and stars 5, and comes back equal to the original.
    Note decode(const QByteArray &bytes) const override {
        const Json j = json::parse(bytes);
        return {json::requireString(j, "text"), int(json::integer(j, "stars"))};
    }

private:
    int id_;
};

// A file that cannot be opened reads as empty, so comparing the result with non-empty bytes fails
// instead of passing by accident.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces whatever the file held. ASSERT_TRUE returns from this helper alone: the failure is
// recorded, but the calling test carries on with its next statement.
void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Lists the copies that recovery kept of one box. The star covers whatever the store appends to
// the new name, and the results are bare file names, so callers put the folder in front before
// reading them.
QStringList movedAside(const QString &folder, const QString &boxName) {
    return QDir(folder).entryList({boxName + QStringLiteral(".box.sqlite.unreadable-*")}, QDir::Files);
}

// GoogleTest builds a new fixture for each test, so no box file carries over. The folder is a
// member and thus outlives the stores and boxes that a test body holds as locals.
class BoxStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Two levels below the temporary folder, neither present at the start, so the store has to
    // create them. The fallback folder is a sibling of this path and therefore also stays inside
    // the temporary folder.
    QString home() const { return dir.path() + QStringLiteral("/data/boxes"); }
    // Calling this twice gives two separate stores over the same folder, each with its own adapter
    // for type 40.
    std::shared_ptr<BoxStore> makeStore(BoxStore::Options options = {}) {
        auto store = BoxStore::initialise(home(), options);
        store->registerAdapter(std::make_shared<NoteAdapter>());
        return store;
    }
};

TEST_F(BoxStoreTest, TextBoxRoundTripSurvivesReopening) {
    auto store = makeStore();
    // The mask drops the owner's bits and keeps those of group and others. Mode 0700 leaves
    // nothing, while 0750 would leave ReadGroup and ExeGroup and fail.
    EXPECT_EQ(QFileInfo(home()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther |
                                                 QFile::ExeOther | QFile::WriteGroup | QFile::ExeGroup),
              QFile::Permissions());
    {
        auto box = store->openTextBox(QStringLiteral("pos_drafts"));
        EXPECT_EQ(box->path(), home() + QStringLiteral("/pos_drafts.box.sqlite"));
        box->put(QStringLiteral("b"), QStringLiteral("{\"total\":2}"));
        box->put(QStringLiteral("a"), QStringLiteral("first"));
        box->put(QStringLiteral("a"), QStringLiteral("ស្វាគមន៍"));  // overwrite, non-Latin text
        box->put(QStringLiteral("c"), QStringLiteral("gone"));
        box->remove(QStringLiteral("c"));
        box->put(QStringLiteral("e"), QString());  // empty is a value, not an absence
        // Removing a key that was never put must pass quietly; an exception here would fail the
        // test.
        box->remove(QStringLiteral("missing"));
    }
    auto box = store->openTextBox(QStringLiteral("pos_drafts"));
    EXPECT_EQ(box->get(QStringLiteral("a")), QStringLiteral("ស្វាគមន៍"));
    EXPECT_EQ(box->get(QStringLiteral("c")), std::nullopt);
    // The optional must hold an empty string. A removed key gives nullopt instead, as the line for
    // "c" shows.
    EXPECT_EQ(box->get(QStringLiteral("e")), QString());
    // Keys come back sorted rather than in the order of writing: b, a, c and e were put, c was
    // removed, and a, b, e remain. The values below follow the same order.
    EXPECT_EQ(box->keys(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("e")}));
    EXPECT_EQ(box->values(), (QStringList{QStringLiteral("ស្វាគមន៍"), QStringLiteral("{\"total\":2}"), QString()}));
    EXPECT_EQ(box->length(), 3);
    box->clear();
    EXPECT_EQ(box->length(), 0);
    EXPECT_TRUE(box->keys().isEmpty());
}

TEST_F(BoxStoreTest, RecordBoxKeepsTypedRecordsAndRefusesOtherTypes) {
    auto store = makeStore();
    {
        auto box = store->openRecordBox(QStringLiteral("notes"));
        box->put(QStringLiteral("n2"), Note{QStringLiteral("second"), 2});
        box->put(QStringLiteral("n1"), Note{QStringLiteral("first"), 5});
    }
    auto box = store->openRecordBox(QStringLiteral("notes"));
    EXPECT_EQ(box->get<Note>(QStringLiteral("n1")), (Note{QStringLiteral("first"), 5}));
    EXPECT_EQ(box->get<Note>(QStringLiteral("none")), std::nullopt);
    EXPECT_EQ(box->values<Note>(), (QList<Note>{{QStringLiteral("first"), 5}, {QStringLiteral("second"), 2}}));
    // The key exists but holds a Note. Asking for another type must throw, since nullopt would
    // look like a missing key.
    EXPECT_THROW(box->get<QString>(QStringLiteral("n1")), BoxStoreException);
    EXPECT_THROW(box->put(QStringLiteral("x"), 42), BoxStoreException);  // no adapter for int
    // Still two records, so the refused put of 42 left nothing behind.
    EXPECT_EQ(box->length(), 2);

    EXPECT_TRUE(store->isAdapterRegistered(40));
    EXPECT_FALSE(store->isAdapterRegistered(41));
    // A second adapter for the same type and id is a programming mistake and is reported as
    // std::logic_error, apart from the BoxStoreException used for trouble with a box.
    EXPECT_THROW(store->registerAdapter(std::make_shared<NoteAdapter>()), std::logic_error);
}

// A box made without a journal must still come out as the same WAL database, and its connection
// must go back to syncing every write.
TEST_F(BoxStoreTest, ANewBoxIsAWalDatabaseWhoseWritesAreSynced) {
    auto store = makeStore();
    // QFile does not create missing folders, so the home folder has to exist before the empty file
    // can be placed in it.
    ASSERT_TRUE(QDir().mkpath(home()));
    writeFile(store->boxPath(QStringLiteral("left_empty")), {});  // an empty file counts as new
    // The expected schema is compared as text with what SQLite keeps in sqlite_master. Even a
    // change of spacing in the store's CREATE TABLE statement needs the same change here.
    const struct {
        QString name;
        bool records;
        QString table;
    } cases[] = {
        {QStringLiteral("pos_drafts"), false,
         QStringLiteral("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")},
        {QStringLiteral("left_empty"), false,
         QStringLiteral("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)")},
        {QStringLiteral("notes"), true,
         QStringLiteral("CREATE TABLE records (key TEXT PRIMARY KEY NOT NULL, type_id INTEGER NOT NULL, data BLOB NOT NULL)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Declared outside the branch so that the box stays open until the end of the pass; its
        // own connection is looked up further down and would be gone otherwise.
        std::shared_ptr<TextBox> text;
        std::shared_ptr<RecordBox> records;
        if (c.records) records = store->openRecordBox(c.name);
        else text = store->openTextBox(c.name);

        const QString path = store->boxPath(c.name);
        // SQLite keeps its rollback journal beside the database under this name. None may be left
        // once the box is open.
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
        const QString reader = QStringLiteral("box-test-reader");
        {
            // The block destroys the database handle and the query before removeDatabase is
            // called, because Qt wants no live user of a connection when it is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), reader);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // WAL mode is recorded in the database file, so an unrelated connection can see it.
            // The synchronous level belongs to a connection, which is why it is asked on the box's
            // own one below.
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA quick_check")) && q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table'")) && q.next());
            EXPECT_EQ(q.value(0).toString(), c.table);
        }
        QSqlDatabase::removeDatabase(reader);

        // The box's own connection.
        const QStringList own = QSqlDatabase::connectionNames().filter(QRegularExpression(QStringLiteral("-%1$").arg(c.name)));
        // The box's connection is found by its name ending in a dash and the box name, such as
        // "-pos_drafts". Exactly one may match, or first() could pick a connection of something
        // else. A change to how the store names connections has to keep this ending.
        ASSERT_EQ(own.size(), 1);
        QSqlQuery level(QSqlDatabase::database(own.first()));
        ASSERT_TRUE(level.exec(QStringLiteral("PRAGMA synchronous")) && level.next());
        EXPECT_EQ(level.value(0).toInt(), 2);  // FULL
    }
}

TEST_F(BoxStoreTest, BoxNamesCannotLeaveTheHomeFolder) {
    auto store = makeStore();
    // A parent path, a separator, an empty name and a leading dot must each be refused before a
    // path is built from them; the streamed name tells which one got through.
    for (const QString &name : {QStringLiteral("../escape"), QStringLiteral("a/b"), QString(), QStringLiteral(".hidden")})
        EXPECT_THROW(store->openTextBox(name), BoxStoreException) << name.toStdString();
}

// Both handles stay open while the other one writes. A box that kept its entries in memory after
// opening would miss those writes and fail here.
TEST_F(BoxStoreTest, TwoStoresOnOneFolderSeeEachOthersWrites) {
    auto first = makeStore();
    auto second = makeStore();
    auto a = first->openTextBox(QStringLiteral("pos_drafts"));
    auto b = second->openTextBox(QStringLiteral("pos_drafts"));
    a->put(QStringLiteral("sale-1"), QStringLiteral("one"));
    EXPECT_EQ(b->get(QStringLiteral("sale-1")), QStringLiteral("one"));
    b->put(QStringLiteral("sale-2"), QStringLiteral("two"));
    b->remove(QStringLiteral("sale-1"));
    EXPECT_EQ(a->keys(), QStringList{QStringLiteral("sale-2")});

    auto ra = first->openRecordBox(QStringLiteral("notes"));
    auto rb = second->openRecordBox(QStringLiteral("notes"));
    ra->put(QStringLiteral("n"), Note{QStringLiteral("shared"), 1});
    EXPECT_EQ(rb->get<Note>(QStringLiteral("n")), (Note{QStringLiteral("shared"), 1}));
}

// A file that is not a database, for either kind of box, is kept under a new name and replaced
// by an empty box.
TEST_F(BoxStoreTest, UnreadableBoxIsMovedAsideAndOpenedEmpty) {
    auto store = makeStore();
    // The line is 57 bytes long, so 80 copies make 4560 bytes. The content has to be there: an
    // empty file counts as a new box and would open without an error.
    const QByteArray garbage = QByteArray("this is not a database, it only sits where one should be\n").repeated(80);
    for (const bool records : {false, true}) {
        const QString name = records ? QStringLiteral("pos_printer_profiles_v1") : QStringLiteral("pos_drafts");
        SCOPED_TRACE(name.toStdString());
        writeFile(store->boxPath(name), garbage);

        try {
            // The casts give both branches the type void, which the conditional needs, and drop
            // the returned box.
            records ? (void)store->openRecordBox(name) : (void)store->openTextBox(name);
            ADD_FAILURE() << "plain open accepted a broken file";
        } catch (const BoxStoreException &e) {
            EXPECT_EQ(e.kind(), BoxStoreException::Kind::unreadable) << e.what();
        }

        if (records) {
            auto box = openRecordBoxWithRecovery(*store, name);
            EXPECT_EQ(box->length(), 0);
            // Writing a record shows that the replacement is a working box and not merely an empty
            // one.
            box->put(QStringLiteral("n"), Note{QStringLiteral("fresh"), 1});
        } else {
            auto box = openTextBoxWithRecovery(*store, name);
            EXPECT_EQ(box->length(), 0);
            box->put(QStringLiteral("k"), QStringLiteral("fresh"));
        }
        const QStringList kept = movedAside(home(), name);
        ASSERT_EQ(kept.size(), 1);
        // Recovery may rename the broken file but must keep its content byte for byte.
        EXPECT_EQ(readAll(home() + QLatin1Char('/') + kept.first()), garbage);
    }
}

TEST_F(BoxStoreTest, UnknownRecordTypeFailsTheOpenAndIsMovedAsideOnRecovery) {
    {
        auto writer = BoxStore::initialise(home());
        writer->registerAdapter(std::make_shared<NoteAdapter>(99));
        // The box is a temporary, released at the end of the statement, and the writer goes with
        // the block, so the file is closed before the next store opens it.
        writer->openRecordBox(QStringLiteral("notes"))->put(QStringLiteral("old"), Note{QStringLiteral("kept"), 3});
    }
    auto store = makeStore();  // knows type 40 only
    try {
        store->openRecordBox(QStringLiteral("notes"));
        ADD_FAILURE() << "opened a box with an unknown record type";
    } catch (const BoxStoreException &e) {
        EXPECT_EQ(e.kind(), BoxStoreException::Kind::unknownType);
        // The wording of the message is checked as well as the kind, so rephrasing it in the store
        // breaks this line.
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("unknown typeId")), -1) << e.what();
    }
    EXPECT_EQ(openRecordBoxWithRecovery(*store, QStringLiteral("notes"))->length(), 0);

    // The old file is intact: a store that knows type 99 still reads the record from it.
    const QStringList kept = movedAside(home(), QStringLiteral("notes"));
    ASSERT_EQ(kept.size(), 1);
    QTemporaryDir other;
    // The copy gets the plain box name because a store derives the path from that name. The main
    // file alone is copied, so the record must be in it and not in a separate -wal file; SQLite
    // merges that when the last connection closes.
    QFile::copy(home() + QLatin1Char('/') + kept.first(), other.path() + QStringLiteral("/notes.box.sqlite"));
    auto reader = BoxStore::initialise(other.path());
    reader->registerAdapter(std::make_shared<NoteAdapter>(99));
    EXPECT_EQ(reader->openRecordBox(QStringLiteral("notes"))->get<Note>(QStringLiteral("old")),
              (Note{QStringLiteral("kept"), 3}));
}

TEST_F(BoxStoreTest, BoxLockedByAnotherProcessOpensInThePrivateFallbackFolder) {
    // The short timeout makes an open that meets the lock give up after about 50 ms.
    auto store = makeStore({.busyTimeoutMs = 50});
    store->openTextBox(QStringLiteral("pos_drafts"))->put(QStringLiteral("home"), QStringLiteral("1"));

    // Another writer holds the file's exclusive lock for as long as the test runs.
    const QString holder = QStringLiteral("box-test-lock-holder");
    {
        // Plays the other process with a second connection inside this one. Qt keeps the
        // connection under its name after the block ends, and with it the open transaction and the
        // lock.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        db.setDatabaseName(store->boxPath(QStringLiteral("pos_drafts")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Set before the file is first accessed. In WAL mode BEGIN EXCLUSIVE by itself still lets
        // other connections read; this mode shuts readers out too.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO entries (key, value) VALUES ('held', 'x')")));
    }

    try {
        store->openTextBox(QStringLiteral("pos_drafts"));
        ADD_FAILURE() << "opened a locked box";
    } catch (const BoxStoreException &e) {
        EXPECT_EQ(e.kind(), BoxStoreException::Kind::locked) << e.what();
    }
    auto box = openTextBoxWithRecovery(*store, QStringLiteral("pos_drafts"));
    const QString fallback = store->fallbackFolder();
    EXPECT_EQ(box->path(), fallback + QStringLiteral("/pos_drafts.box.sqlite"));
    EXPECT_TRUE(fallback.startsWith(home() + QStringLiteral("-fallback/")));
    EXPECT_EQ(QFileInfo(fallback).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    EXPECT_EQ(box->get(QStringLiteral("home")), std::nullopt);  // its own data, not the home copy's
    box->put(QStringLiteral("spare"), QStringLiteral("2"));
    // A locked file is in use, not broken, so recovery must leave it where it is.
    EXPECT_TRUE(movedAside(home(), QStringLiteral("pos_drafts")).isEmpty());

    {
        // Fetches the holder's existing connection; false tells Qt not to open it if it is closed.
        // The rollback also discards the 'held' row.
        QSqlDatabase db = QSqlDatabase::database(holder, false);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(holder);
    // With the lock gone, the plain open goes back to the home file and finds the value from
    // before the lock, so the time spent in the fallback folder did not replace it.
    EXPECT_EQ(store->openTextBox(QStringLiteral("pos_drafts"))->get(QStringLiteral("home")), QStringLiteral("1"));
}

TEST_F(BoxStoreTest, OtherOpenFailuresAreThrownOnUntouched) {
    auto store = makeStore();
    // SQLite cannot open a folder as a database, which gives an error that is neither a lock nor
    // unreadable content.
    ASSERT_TRUE(QDir().mkpath(store->boxPath(QStringLiteral("pos_drafts"))));  // a folder where the file goes
    try {
        openTextBoxWithRecovery(*store, QStringLiteral("pos_drafts"));
        ADD_FAILURE() << "opened a box over a folder";
    } catch (const BoxStoreException &e) {
        EXPECT_EQ(e.kind(), BoxStoreException::Kind::other) << e.what();
        EXPECT_EQ(e.boxName(), QStringLiteral("pos_drafts"));
    }
    // For such an error recovery changes nothing on disk: the folder stays, no copy is moved aside
    // and no fallback folder appears.
    EXPECT_TRUE(QFileInfo(store->boxPath(QStringLiteral("pos_drafts"))).isDir());
    EXPECT_TRUE(movedAside(home(), QStringLiteral("pos_drafts")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(store->fallbackFolder()));
}

} // namespace
