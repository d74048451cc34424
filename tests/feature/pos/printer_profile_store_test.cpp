/*
 * Runs the printer profile repository on a real box store in a temporary folder. Most tests put
 * records straight into the box, which allows states such as two defaults of one kind or a broken
 * config text, then call the repository and look at both its answer and the stored records. The
 * defaults are handled per kind, so a receipt and a label profile can each be default at the same
 * time. The tests near the end leave the repository aside and check the stored bytes: which fields
 * a record must have, and that a damaged one is refused.
 */
#include "core/errors/app_exception.h"
#include "core/services/box_store.h"
#include "core/services/field_record.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/printing_json.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "support/async.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using testing_support::await;

namespace pos {
namespace {

const QString kBox = QStringLiteral("pos_printer_profiles_v1");

// The update time equals the creation time, so any later stamp by the repository shows up as a
// difference. Small values such as 1000 lie just after the epoch and are therefore older than any
// real save.
PrinterProfileEntity profileAt(QString id, PrinterProfile kind, qint64 createdMs, bool isDefault = false) {
    PrinterConfig config;
    config.profile = kind;
    PrinterProfileEntity profile;
    profile.id = id;
    profile.name = id + QStringLiteral(" printer");
    profile.config = config;
    profile.receiptTemplate = ReceiptTemplateEntity::defaults();
    profile.isDefault = isDefault;
    profile.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs);
    profile.updatedAt = profile.createdAt;
    return profile;
}

class PrinterProfileStore : public ::testing::Test {
protected:
    void SetUp() override {
        store = BoxStore::initialise(dir.path());
        // Registered before the box is opened, so that StoredPrinterProfile records can be turned
        // into bytes and back from the first access on.
        store->registerAdapter(std::make_shared<StoredPrinterProfileAdapter>());
        box = store->openRecordBox(kBox);
    }
    // Goes past the repository: no update time is stamped and other defaults are left alone.
    void put(const PrinterProfileEntity &profile) { box->put(profile.id, StoredPrinterProfile::fromEntity(profile)); }
    // Reads the stored flags directly, so several defaults show up where getDefaultProfile would
    // return just one. The lists compared with it are in order of id.
    QStringList defaultIds() {
        QStringList ids;
        for (const auto &stored : box->values<StoredPrinterProfile>())
            if (stored.isDefault) ids.append(stored.id);
        return ids;
    }

    // Declared first and therefore destroyed last, after the repository, the box and the store
    // that use files in it.
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<RecordBox> box;
    std::shared_ptr<PrinterProfileRepositoryImpl> repo;
    PrinterProfileRepositoryImpl &repository() {
        // Made on first use and then kept, so all calls within a test go to the same repository.
        if (!repo) repo = std::make_shared<PrinterProfileRepositoryImpl>(box);
        return *repo;
    }
};

TEST_F(PrinterProfileStore, EmptyBoxCreatesOneDefaultOfTheKind) {
    // Reading an empty box gives an empty list and no default; neither call creates anything.
    EXPECT_TRUE(await(repository().getAllProfiles()).isEmpty());
    EXPECT_FALSE(await(repository().getDefaultProfile(PrinterProfile::receipt)));

    const auto label = PrinterConfig::defaultLabel();
    // The kind comes from the config passed in. The new default counts for labels only, so the
    // receipt lookup below still finds none.
    const auto created = await(repository().ensureDefaultProfileExists(label, QStringLiteral("Default Label Printer")));
    EXPECT_TRUE(created.isDefault);
    EXPECT_EQ(created.config, label);
    EXPECT_EQ(created.name, QStringLiteral("Default Label Printer"));
    EXPECT_EQ(created.receiptTemplate, ReceiptTemplateEntity::defaults());
    EXPECT_EQ(box->keys(), QStringList{created.id});
    EXPECT_EQ(await(repository().getDefaultProfile(PrinterProfile::label)), created);
    EXPECT_FALSE(await(repository().getDefaultProfile(PrinterProfile::receipt)));
    // A second call finds the default it made.
    EXPECT_EQ(await(repository().ensureDefaultProfileExists(label, QStringLiteral("Other"))), created);
    EXPECT_EQ(box->length(), 1);
}

TEST_F(PrinterProfileStore, EnsureDefaultPromotesTheOldestOfTheKind) {
    // The younger profile is stored first, so picking a shows that the creation time decides and
    // not the order of insertion.
    put(profileAt(QStringLiteral("b"), PrinterProfile::receipt, 2000));
    put(profileAt(QStringLiteral("a"), PrinterProfile::receipt, 1000));
    // A default of the other kind. It must neither satisfy the request for a receipt default nor
    // lose its flag.
    put(profileAt(QStringLiteral("l"), PrinterProfile::label, 500, true));
    const auto chosen = await(repository().ensureDefaultProfileExists(PrinterConfig::defaultReceipt(), QStringLiteral("New")));
    EXPECT_EQ(chosen.id, QStringLiteral("a"));
    EXPECT_TRUE(chosen.isDefault);
    // Promotion is a change and stamps the current time, which is far later than the 1000 ms set
    // above.
    EXPECT_GT(chosen.updatedAt, chosen.createdAt);
    EXPECT_EQ(box->length(), 3);
    EXPECT_EQ(defaultIds(), (QStringList{QStringLiteral("a"), QStringLiteral("l")}));
    const auto all = await(repository().getAllProfiles());
    ASSERT_EQ(all.size(), 3);
    // All profiles come back sorted by creation time across both kinds: l at 500, a at 1000, b at
    // 2000.
    EXPECT_EQ(all[0].id, QStringLiteral("l"));
    EXPECT_EQ(all[2].id, QStringLiteral("b"));
}

TEST_F(PrinterProfileStore, OldestOfSeveralDefaultsCountsAndSettingTheOtherClearsIt) {
    put(profileAt(QStringLiteral("newer"), PrinterProfile::receipt, 2000, true));
    put(profileAt(QStringLiteral("older"), PrinterProfile::receipt, 1000, true));
    put(profileAt(QStringLiteral("label"), PrinterProfile::label, 1500, true));
    // With two receipt defaults the one created at 1000 wins over the one at 2000, so the answer
    // is stable even for inconsistent data.
    EXPECT_EQ(await(repository().getDefaultProfile(PrinterProfile::receipt))->id, QStringLiteral("older"));

    await(repository().setDefaultProfile(QStringLiteral("newer")));
    // The older receipt default is cleared along with the change, while the label default is
    // untouched.
    EXPECT_EQ(defaultIds(), (QStringList{QStringLiteral("label"), QStringLiteral("newer")}));
    const auto older = box->get<StoredPrinterProfile>(QStringLiteral("older"));
    const auto newer = box->get<StoredPrinterProfile>(QStringLiteral("newer"));
    EXPECT_EQ(older->updatedAtMs, newer->updatedAtMs); // one change, one time

    // An unknown id raises no error and must not clear the present default.
    await(repository().setDefaultProfile(QStringLiteral("missing")));
    EXPECT_EQ(defaultIds(), (QStringList{QStringLiteral("label"), QStringLiteral("newer")}));
}

TEST_F(PrinterProfileStore, SaveReplacesByIdAndDeleteRemoves) {
    auto profile = profileAt(QStringLiteral("p"), PrinterProfile::receipt, 1000, true);
    put(profileAt(QStringLiteral("q"), PrinterProfile::receipt, 900, true));
    profile.name = QStringLiteral("Renamed");
    await(repository().saveProfile(profile));
    auto stored = box->get<StoredPrinterProfile>(QStringLiteral("p"))->toEntity();
    EXPECT_EQ(stored.name, QStringLiteral("Renamed"));
    // The stored time is newer than the one in the entity passed in, so a caller cannot preserve
    // updatedAt through a save.
    EXPECT_GT(stored.updatedAt, profile.updatedAt);
    EXPECT_EQ(defaultIds().size(), 2); // saving leaves other defaults alone

    await(repository().deleteProfile(QStringLiteral("p")));
    // Deleting an id that is already gone is accepted silently.
    await(repository().deleteProfile(QStringLiteral("p")));
    EXPECT_EQ(box->keys(), QStringList{QStringLiteral("q")});
}

TEST_F(PrinterProfileStore, UnreadableDefaultRecordFailsTheReads) {
    auto stored = StoredPrinterProfile::fromEntity(profileAt(QStringLiteral("bad"), PrinterProfile::receipt, 1, true));
    // The record itself stays readable; only the JSON text inside its config field is broken, so
    // the failure comes when it is turned into an entity.
    stored.configJson = QStringLiteral("{not json");
    box->put(stored.id, stored);
    // One bad record fails the whole list instead of being left out, so its loss cannot go
    // unnoticed.
    EXPECT_THROW(await(repository().getAllProfiles()), JsonReadError);
    EXPECT_THROW(await(repository().getDefaultProfile(PrinterProfile::receipt)), JsonReadError);
    EXPECT_THROW(await(repository().setDefaultProfile(QStringLiteral("bad"))), JsonReadError);
    // The failed change does not block the next one.
    box->put(stored.id, StoredPrinterProfile::fromEntity(profileAt(QStringLiteral("bad"), PrinterProfile::receipt, 1)));
    await(repository().setDefaultProfile(QStringLiteral("bad")));
    EXPECT_EQ(defaultIds(), QStringList{QStringLiteral("bad")});
}

TEST_F(PrinterProfileStore, RecordRoundTripCutsTimesToMilliseconds) {
    auto profile = PrinterProfileEntity::create(PrinterConfig::defaultReceipt(), QStringLiteral("Till"));
    profile.config.usbDevicePath = QStringLiteral("cups:Front");
    // A negative millisecond count must survive as it is, without being clamped to zero or read as
    // missing.
    profile.createdAt = QDateTime::fromMSecsSinceEpoch(-1); // before the epoch
    put(profile);
    StoredPrinterProfileAdapter adapter;
    // The adapter returns a std::any, and any_cast throws if it holds another type. This checks
    // the bytes alone, while the next comparison goes through the box.
    const auto stored = std::any_cast<StoredPrinterProfile>(adapter.read(adapter.write(StoredPrinterProfile::fromEntity(profile))));
    EXPECT_EQ(stored.createdAtMs, -1);
    EXPECT_EQ(box->get<StoredPrinterProfile>(profile.id)->toEntity(), profile);
    EXPECT_EQ(printerProfileEntityFromJson(toJson(profile)), profile);
}

TEST_F(PrinterProfileStore, NewIdsAreUniqueInTheProcess) {
    const QString first = PrinterProfileEntity::newId();
    // The second id is made right after the first, so a clock value alone might not tell them
    // apart.
    const QString second = PrinterProfileEntity::newId();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.contains(QLatin1Char('-')));
}

// Writes a complete record and decodes it into a JSON object keyed by field number as text, such
// as "1". The layout cases can then alter a single field and encode it again.
Json fullFields() {
    StoredPrinterProfileAdapter adapter;
    const auto stored = StoredPrinterProfile::fromEntity(profileAt(QStringLiteral("r"), PrinterProfile::receipt, 5));
    return field_record::decode(adapter.write(stored));
}

// The change is applied to a complete record, so each case differs from a valid one in just that
// respect.
struct LayoutCase {
    const char *name;
    std::function<void(Json &)> change;
    bool readable;
};

class PrinterProfileRecordLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PrinterProfileRecordLayout, ReaderRequiresAllSevenTypedFields) {
    Json fields = fullFields();
    GetParam().change(fields);
    StoredPrinterProfileAdapter adapter;
    const QByteArray bytes = field_record::encode(fields);
    if (GetParam().readable) {
        EXPECT_EQ(std::any_cast<StoredPrinterProfile>(adapter.read(bytes)).id, QStringLiteral("r"));
    } else {
        // Any exception type is accepted; what counts is that no half-filled profile is returned.
        EXPECT_ANY_THROW(adapter.read(bytes));
    }
}

// An extra field 9 is ignored, so records with added fields remain readable. A missing field, a
// null name, text for a time or the integer 1 for a flag are all refused, with no conversion or
// fallback value. The case names become part of the test names, so googletest allows only letters,
// digits and underscores in them.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterProfileRecordLayout,
    ::testing::Values(LayoutCase{"Complete", [](Json &) {}, true},
                      LayoutCase{"UnknownFieldIgnored", [](Json &f) { f["9"] = "extra"; }, true},
                      LayoutCase{"ConfigMissing", [](Json &f) { f.erase("2"); }, false},
                      LayoutCase{"UpdatedAtMissing", [](Json &f) { f.erase("6"); }, false},
                      LayoutCase{"DefaultAsInteger", [](Json &f) { f["4"] = 1; }, false},
                      LayoutCase{"CreatedAtAsText", [](Json &f) { f["5"] = "5"; }, false},
                      LayoutCase{"NameAsNull", [](Json &f) { f["1"] = nullptr; }, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PrinterProfileRecordBytes, RecordThatEndsEarlyFails) {
    StoredPrinterProfileAdapter adapter;
    QByteArray bytes = field_record::encode(fullFields());
    // Cuts into the last field, while the first byte still gives 7, the number of fields the
    // reader requires. The reader must notice that the data runs out before then.
    bytes.chop(3);
    EXPECT_ANY_THROW(adapter.read(bytes));
    EXPECT_EQ(bytes.at(0), char(7));
}

// The box file refuses the write that would mark `id` default, as a full disk would.
void refuseWritesOf(const QString &path, const QString &id) {
    const QString name = QStringLiteral("refuse-") + id;
    {
        // Lives in an inner scope with the query, since both must be gone before removeDatabase is
        // called, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON records WHEN NEW.key = '%1' "
                                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                   .arg(id)))
            << query.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

TEST_F(PrinterProfileStore, AFailedDefaultChangeKeepsTheOldDefault) {
    put(profileAt(QStringLiteral("a"), PrinterProfile::receipt, 1000, true));
    put(profileAt(QStringLiteral("b"), PrinterProfile::receipt, 2000));
    // Set up after both records exist, so the coming change to b is an update of a stored row.
    refuseWritesOf(box->path(), QStringLiteral("b"));

    // Changing the default has to clear a and mark b. The write of b is refused, and the caller
    // gets the store's exception.
    EXPECT_THROW(await(repository().setDefaultProfile(QStringLiteral("b"))), BoxStoreException);
    // Were the clearing of a kept on its own, there would be no receipt default left.
    EXPECT_EQ(defaultIds(), QStringList{QStringLiteral("a")});
    const auto kept = await(repository().getDefaultProfile(PrinterProfile::receipt));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->id, QStringLiteral("a"));
    // The unchanged time shows that a was not rewritten in passing: both changes take effect
    // together or not at all.
    EXPECT_EQ(kept->updatedAt, QDateTime::fromMSecsSinceEpoch(1000));
}

} // namespace
} // namespace pos
