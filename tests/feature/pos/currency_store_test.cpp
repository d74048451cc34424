/*
 * Tests the currency repository and its cubit over real record boxes in a temporary folder, with
 * in-memory preferences and a clock the tests move by hand. A settings read goes through a timed
 * cache to the preferences. A cubit save writes an audit record and a rate history record when the
 * rate changed, and then the settings. The tests cover what survives a failed write, unreadable
 * text or a broken record, and open the folder a second time to see what was really stored.
 */
#include "core/errors/app_exception.h"
#include "core/services/box_store.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/pos/data/currency_settings_json.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pos;
using testing_support::await;

namespace {

const QString kAuditBox = QStringLiteral("pos_currency_audit_logs_v1");
const QString kHistoryBox = QStringLiteral("pos_exchange_rate_history_v1");

// Counts the reads that get past the repository's cache, which is how the tests tell a cached
// answer from a fresh one. The counter is mutable because the overridden getter is const.
class CountingPreferences final : public testing_support::InMemoryPreferences {
public:
    mutable int reads = 0;
    std::optional<QString> getString(const QString &key) const override {
        ++reads;
        return InMemoryPreferences::getString(key);
    }
};

// Each store over the folder is built here, so the adapters are in place before a box is opened.
std::shared_ptr<BoxStore> storeIn(const QString &folder) {
    auto store = BoxStore::initialise(folder);
    store->registerAdapter(std::make_shared<StoredCurrencyAuditLogEntryAdapter>());
    store->registerAdapter(std::make_shared<StoredExchangeRateAdapter>());
    return store;
}

// Members are initialised in the order they are declared, and each builds on those above: folder,
// store, boxes, preferences, clock, repository. Reordering them would hand over something not yet
// built. Destruction runs backwards, so the folder goes last.
struct CurrencyStore : ::testing::Test {
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> boxes = storeIn(dir.path());
    std::shared_ptr<RecordBox> audit = boxes->openRecordBox(kAuditBox);
    std::shared_ptr<RecordBox> history = boxes->openRecordBox(kHistoryBox);
    std::shared_ptr<CountingPreferences> prefs = std::make_shared<CountingPreferences>();
    // The clock the repository reads, in microseconds: 2026-12-15 10:00:00.123456 UTC.
    std::shared_ptr<qint64> nowUs = std::make_shared<qint64>(1'797'328'800'123'456);
    std::shared_ptr<CurrencyRepositoryImpl> repo =
        std::make_shared<CurrencyRepositoryImpl>(audit, history, prefs, [t = nowUs] { return *t; });

    // The repository's clock lambda holds the same shared number, so a change here is seen by its
    // next clock reading.
    void advanceSeconds(qint64 seconds) { *nowUs += seconds * 1'000'000; }

    // Each call gives a new cubit with fresh state, but over the one repository and therefore the
    // same cache.
    std::shared_ptr<CurrencyCubit> cubit() { return std::make_shared<CurrencyCubit>(repo); }

    // What another process sees: a second store over the same folder.
    std::shared_ptr<RecordBox> reopened(const QString &name) { return storeIn(dir.path())->openRecordBox(name); }

    // Reads the preferences map directly, past the repository and its cache. Call it after a save,
    // since the parse needs a stored document.
    CurrencySettingsEntity storedSettings() const {
        return currencySettingsFromJson(Json::parse(prefs->values.value(CurrencyRepositoryImpl::kSettingsKey).toStdString()));
    }
};

CurrencySettingsEntity withRate(double rate) {
    CurrencySettingsEntity settings;
    settings.usdToKhrRate = rate;
    return settings;
}

// The new text goes straight into the map, so the repository cannot notice it. At exactly 300
// seconds the cached 4000 still counts; at 301 the preferences are read again and give 4200.
TEST_F(CurrencyStore, SettingsAreReadOnceInFiveMinutes) {
    prefs->values.insert(CurrencyRepositoryImpl::kSettingsKey, QStringLiteral(R"({"usdToKhrRate":4000})"));
    EXPECT_DOUBLE_EQ(await(repo->getSettings()).usdToKhrRate, 4000.0);
    EXPECT_EQ(prefs->reads, 1);

    prefs->values.insert(CurrencyRepositoryImpl::kSettingsKey, QStringLiteral(R"({"usdToKhrRate":4200})"));
    advanceSeconds(300);
    EXPECT_DOUBLE_EQ(await(repo->getSettings()).usdToKhrRate, 4000.0);
    EXPECT_EQ(prefs->reads, 1);

    advanceSeconds(1);
    EXPECT_DOUBLE_EQ(await(repo->getSettings()).usdToKhrRate, 4200.0);
    EXPECT_EQ(prefs->reads, 2);
}

// The first read caches the defaults, so the later 4050 proves that the save replaced a live cache
// entry. The unchanged read count shows that it did not come from the preferences.
TEST_F(CurrencyStore, SaveWritesTheJsonAndReplacesTheCacheAtOnce) {
    EXPECT_EQ(await(repo->getSettings()), CurrencySettingsEntity{});  // nothing stored: the defaults
    await(repo->saveSettings(withRate(4050.0)));
    EXPECT_EQ(prefs->values.value(CurrencyRepositoryImpl::kSettingsKey),
              QString::fromUtf8(json::dump(toJson(withRate(4050.0)))));
    const int reads = prefs->reads;
    EXPECT_DOUBLE_EQ(await(repo->getSettings()).usdToKhrRate, 4050.0);
    EXPECT_EQ(prefs->reads, reads);
}

// The cache may change only after the write succeeded. Otherwise the rest of the app would work
// with 3900 while the stored rate is 4000.
TEST_F(CurrencyStore, FailedWriteThrowsAndKeepsTheCachedSettings) {
    await(repo->saveSettings(withRate(4000.0)));
    prefs->failWrites = true;
    EXPECT_ANY_THROW(await(repo->saveSettings(withRate(3900.0))));
    EXPECT_DOUBLE_EQ(await(repo->getSettings()).usdToKhrRate, 4000.0);
}

struct UnreadableCase {
    const char *name;
    const char *text;
};

// The base fixture is a plain test, so the parameter support is added as a second base.
class UnreadableSettings : public CurrencyStore, public ::testing::WithParamInterface<UnreadableCase> {};

// The JSON reader is strict, but the repository turns its failure into the defaults. It must not
// write them back, or the stored text would be lost by merely reading it.
TEST_P(UnreadableSettings, GiveTheDefaultsAndStayStored) {
    const QString text = QString::fromUtf8(GetParam().text);
    prefs->values.insert(CurrencyRepositoryImpl::kSettingsKey, text);
    const auto settings = await(repo->getSettings());
    EXPECT_EQ(settings, CurrencySettingsEntity{});
    EXPECT_DOUBLE_EQ(settings.usdToKhrRate, 4100.0);
    EXPECT_EQ(settings.khrRoundingStep, 100);
    EXPECT_EQ(prefs->values.value(CurrencyRepositoryImpl::kSettingsKey), text);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnreadableSettings,
                         ::testing::Values(UnreadableCase{"not_json", "{"}, UnreadableCase{"empty", ""},
                                           UnreadableCase{"an_array", "[4000]"},
                                           UnreadableCase{"wrong_kind", R"({"khrEnabled":"yes"})"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Follows one edit through the whole chain: load, edit, save, then both boxes as a second store
// reads them.
TEST_F(CurrencyStore, ChangedRateIsAuditedInBothBoxesThenSaved) {
    auto holder = cubit();
    QList<CurrencyStatus> seen;
    QObject context;
    holder->listen(&context, [&](const auto &, const auto &now) { seen << now.status; });

    await(holder->loadSettings());
    auto edited = holder->state().settings;
    edited.usdToKhrRate = 4050.0;
    holder->updateSettings(edited);
    EXPECT_TRUE(holder->state().hasUnsavedChanges);
    EXPECT_TRUE(prefs->values.isEmpty());  // an edit stores nothing
    await(holder->saveSettings());

    // The load gives loading and loaded, the edit publishes loaded again with the unsaved flag
    // set, and the save gives saving and loaded.
    EXPECT_EQ(seen, (QList<CurrencyStatus>{CurrencyStatus::loading, CurrencyStatus::loaded, CurrencyStatus::loaded,
                                           CurrencyStatus::saving, CurrencyStatus::loaded}));
    EXPECT_FALSE(holder->state().hasUnsavedChanges);
    EXPECT_EQ(holder->state().errorMessage, std::nullopt);
    EXPECT_DOUBLE_EQ(storedSettings().usdToKhrRate, 4050.0);

    // Integer division drops the last three digits: 1797328800123456 µs becomes 1797328800123 ms.
    // The entry id keeps the microseconds, while the stored times and the history key use
    // milliseconds.
    const qint64 ms = *nowUs / 1000;
    const auto audits = reopened(kAuditBox)->values<StoredCurrencyAuditLogEntry>();
    ASSERT_EQ(audits.size(), 1);
    const auto entry = CurrencyRepositoryImpl::fromRecord(audits.at(0));
    EXPECT_EQ(entry.id, QString::number(*nowUs));
    EXPECT_EQ(entry.currency, SupportedCurrency::khr);
    // Nothing was stored before, so the old rate is the default 4100.
    EXPECT_DOUBLE_EQ(entry.oldRate, 4100.0);
    EXPECT_DOUBLE_EQ(entry.newRate, 4050.0);
    EXPECT_TRUE(entry.isManual);
    EXPECT_EQ(entry.changedBy, QStringLiteral("cashier"));
    EXPECT_EQ(entry.changedAt.toMSecsSinceEpoch(), ms);
    EXPECT_EQ(entry.notes, std::nullopt);
    // Records hold the upper-case code, unlike the settings JSON, which holds the lower-case name.
    EXPECT_EQ(audits.at(0).json->at("1"), "KHR");

    auto rates = reopened(kHistoryBox);
    // The key joins both currency codes and the time, here USD:KHR:1797328800123, so two changes
    // of one pair within the same millisecond would share a key.
    EXPECT_EQ(rates->keys(), QStringList{QStringLiteral("USD:KHR:%1").arg(ms)});
    const auto rate = CurrencyRepositoryImpl::fromRecord(*rates->get<StoredExchangeRate>(rates->keys().at(0)));
    EXPECT_EQ(rate.from, SupportedCurrency::usd);
    EXPECT_EQ(rate.to, SupportedCurrency::khr);
    EXPECT_DOUBLE_EQ(rate.rate, 4050.0);
    EXPECT_TRUE(rate.isManual);
    EXPECT_EQ(rate.effectiveAt, entry.changedAt);
}

// Only a changed rate is audited. Turning riel off is saved without a record in either box.
TEST_F(CurrencyStore, UnchangedRateSavesWithoutAuditRecords) {
    auto holder = cubit();
    await(holder->loadSettings());
    auto edited = holder->state().settings;
    edited.khrEnabled = false;
    int announced = 0;
    QObject context;
    holder->listen(&context, [&](const auto &, const auto &) { ++announced; });
    holder->updateSettings(edited);
    // The second edit equals the first and is still announced, so the cubit must not filter out
    // equal states.
    holder->updateSettings(edited);  // every published state reaches the page
    EXPECT_EQ(announced, 2);

    await(holder->saveSettings());
    EXPECT_EQ(audit->length(), 0);
    EXPECT_EQ(history->length(), 0);
    EXPECT_FALSE(storedSettings().khrEnabled);
    EXPECT_EQ(holder->state().status, CurrencyStatus::loaded);
}

// The audit is written before the settings, and a failed settings write does not take it back: one
// entry remains although the rate in force is still 4100. The failure ends up in the cubit's state
// and is not thrown to the caller, and the edit stays so that the user can try again.
TEST_F(CurrencyStore, FailedSaveKeepsTheEditsAndTheAuditWrittenBeforeIt) {
    auto holder = cubit();
    await(holder->loadSettings());
    prefs->failWrites = true;
    holder->updateSettings(withRate(3999.0));
    await(holder->saveSettings());

    EXPECT_EQ(holder->state().status, CurrencyStatus::error);
    EXPECT_TRUE(holder->state().errorMessage && !holder->state().errorMessage->isEmpty());
    EXPECT_DOUBLE_EQ(holder->state().settings.usdToKhrRate, 3999.0);
    EXPECT_TRUE(holder->state().hasUnsavedChanges);
    EXPECT_EQ(audit->length(), 1);
    EXPECT_DOUBLE_EQ(await(repo->getSettings()).usdToKhrRate, 4100.0);
}

TEST_F(CurrencyStore, AuditListHoldsTheNewestHundredNewestFirst) {
    for (int i = 1; i <= 150; ++i) {
        // The new rate is passed before the old one: round 1 records a change from 4000 to 4001.
        await(repo->recordRateChange(QStringLiteral("cashier"), SupportedCurrency::khr, true, 4000.0 + i, 4000.0 + i - 1));
        // Moving the clock gives each change its own id, history key and place in the order.
        advanceSeconds(1);
    }
    // The limit of 100 applies to reading only; the boxes keep all 150.
    EXPECT_EQ(audit->length(), 150);
    EXPECT_EQ(history->length(), 150);

    auto holder = cubit();
    await(holder->loadAuditLog());
    const auto &entries = holder->state().auditLog;
    ASSERT_EQ(entries.size(), 100);
    EXPECT_DOUBLE_EQ(entries.first().newRate, 4150.0);
    // Entries run from round 150 down to round 51, so the last new rate is 4000 + 51.
    EXPECT_DOUBLE_EQ(entries.last().newRate, 4051.0);
    for (qsizetype i = 1; i < entries.size(); ++i) EXPECT_GT(entries.at(i - 1).changedAt, entries.at(i).changedAt);
    EXPECT_EQ(holder->state().status, CurrencyStatus::idle);  // the audit list leaves the status alone
}

TEST_F(CurrencyStore, StoredAuditRecordsReadToleratingOnlyWhatTheLayoutAllows) {
    // Fields are keyed by number as text. The integer 4000 in field 3 must read as a double, since
    // JSON does not keep the two apart for whole numbers.
    Json record = Json::parse(R"({"0":"1","1":"THB","2":4100.0,"3":4000,"4":true,"5":"cashier","6":1797328800123})");
    audit->put(QStringLiteral("1"), StoredCurrencyAuditLogEntry{record});
    auto holder = cubit();
    await(holder->loadAuditLog());
    ASSERT_EQ(holder->state().auditLog.size(), 1);
    const auto entry = holder->state().auditLog.at(0);
    EXPECT_EQ(entry.currency, SupportedCurrency::khr);  // an unknown code
    EXPECT_EQ(entry.notes, std::nullopt);               // no field 7
    EXPECT_DOUBLE_EQ(entry.newRate, 4000.0);

    // A field of the wrong kind, then a truncated record: the list fails and the page keeps its own.
    for (const char *broken : {R"({"0":"2","1":"KHR","2":"4100","3":4000,"4":true,"5":"x","6":1})",
                               R"({"0":"2","1":"KHR","2":4100.0})"}) {
        SCOPED_TRACE(broken);
        // Uses the same key in both rounds, so the second broken record replaces the first and the
        // valid one stays beside it.
        audit->put(QStringLiteral("2"), StoredCurrencyAuditLogEntry{Json::parse(broken)});
        // One bad record fails the whole list instead of being skipped, so a gap in the audit
        // cannot go unnoticed.
        EXPECT_THROW(await(repo->getAuditLog()), JsonReadError);
        int announced = 0;
        QObject context;
        holder->listen(&context, [&](const auto &, const auto &) { ++announced; });
        await(holder->loadAuditLog());
        // The cubit swallows that failure without publishing any state, so the page keeps the one
        // entry it already had.
        EXPECT_EQ(announced, 0);
        EXPECT_EQ(holder->state().auditLog.size(), 1);
    }
}

} // namespace
