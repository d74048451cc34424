/*
 * Checks how PrinterProfileCubit loads, creates, saves, promotes and deletes printer profiles, and
 * which statuses it publishes on the way. The fixture puts a real repository over a record box in
 * a temporary folder; tests plant records directly in the box and read back through the
 * repository. Holders report their statuses to one list in the fixture, so a test clears it before
 * the step it wants to judge. A load creates a missing default only once the onboarding preference
 * is set, so tests that expect one write it first.
 */
#include "core/i18n/i18n.h"
#include "core/services/box_store.h"
#include "core/state/shared_task.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "settings_preferences.h"
#include "support/async.h"

#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::await;

namespace pos {
namespace {

using ProfileStatus = PrinterProfileStatus;

// Holds every creation of a default until the test opens the gate, so that two loads overlap.
class GatedProfileRepository final : public PrinterProfileRepository {
public:
    explicit GatedProfileRepository(std::shared_ptr<PrinterProfileRepository> inner) : inner_(std::move(inner)) {}

    // A signal wait takes the next emission and not an earlier one, so the test has to emit after
    // the creation has reached the gate.
    SharedTaskSignal gate;
    // Counted before the wait at the gate, so a test can read it while the creation is still held.
    int ensureCalls = 0;

    QCoro::Task<QList<PrinterProfileEntity>> getAllProfiles() override { return inner_->getAllProfiles(); }
    QCoro::Task<std::optional<PrinterProfileEntity>> getDefaultProfile(PrinterProfile kind) override {
        return inner_->getDefaultProfile(kind);
    }
    QCoro::Task<PrinterProfileEntity> ensureDefaultProfileExists(PrinterConfig config, QString name) override {
        ++ensureCalls;
        // The inner creation starts after this line, so nothing is written while the gate is
        // closed.
        co_await qCoro(&gate, &SharedTaskSignal::finished);
        auto ensuring = inner_->ensureDefaultProfileExists(config, name);
        co_return co_await std::move(ensuring);
    }
    QCoro::Task<> setDefaultProfile(QString id) override { return inner_->setDefaultProfile(id); }
    QCoro::Task<> saveProfile(PrinterProfileEntity profile) override { return inner_->saveProfile(profile); }
    QCoro::Task<> deleteProfile(QString id) override { return inner_->deleteProfile(id); }

private:
    std::shared_ptr<PrinterProfileRepository> inner_;
};

// The id doubles as the name, so a record can be found by either. Tests that index into the loaded
// list expect the smaller createdMs first: old at 1000 and new at 2000 come back as entries 0 and
// 1.
PrinterProfileEntity storedProfile(QString id, PrinterProfile kind, qint64 createdMs, bool isDefault) {
    PrinterProfileEntity p;
    p.id = id;
    p.name = id;
    p.config.profile = kind;
    p.receiptTemplate = ReceiptTemplateEntity::defaults();
    p.isDefault = isDefault;
    p.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs);
    p.updatedAt = p.createdAt;
    return p;
}

std::optional<PrinterProfileEntity> profileNamed(const QList<PrinterProfileEntity> &profiles, const char *name) {
    for (const auto &p : profiles)
        if (p.name == QString::fromUtf8(name)) return p;
    return std::nullopt;
}

class PrinterProfileHolder : public ::testing::Test {
protected:
    // The repository is handed the same box that the tests write to, so a planted record shows up
    // in the next load.
    void SetUp() override {
        store = BoxStore::initialise(dir.path());
        store->registerAdapter(std::make_shared<StoredPrinterProfileAdapter>());
        box = store->openRecordBox(QStringLiteral("pos_printer_profiles_v1"));
        repository = std::make_shared<PrinterProfileRepositoryImpl>(box);
        preferences = std::make_shared<SettingsPreferences>(dir.filePath(QStringLiteral("preferences.ini")));
    }

    // Tests call this ahead of makeHolder, which builds its OnboardingService on the same
    // preferences object. A failed assertion here marks the test as failed but ends the helper
    // alone; the test body goes on.
    void finishOnboarding() { ASSERT_TRUE(preferences->setString(QStringLiteral("onboarding_seen"), QStringLiteral("true"))); }
    // Writes past the repository, so the default flag is stored just as given and no other record
    // is touched. A test can thus set up a receipt default and a label default side by side.
    void put(const PrinterProfileEntity &p) { box->put(p.id, StoredPrinterProfile::fromEntity(p)); }

    // A holder whose published statuses are recorded in `statuses`.
    std::shared_ptr<PrinterProfileCubit> makeHolder(std::shared_ptr<PrinterProfileRepository> repo = nullptr) {
        PrinterConfig receipt = PrinterConfig::defaultReceipt();
        receipt.ipAddress = QStringLiteral("10.9.8.7");
        auto holder = std::make_shared<PrinterProfileCubit>(repo ? repo : repository,
                                                            std::make_shared<onboarding::OnboardingService>(preferences),
                                                            receipt);
        holder->listen(&context, [this](const auto &, const auto &current) { statuses.append(current.status); });
        return holder;
    }
    // Asks the repository and not the holder, so it shows what was kept, whatever the holder's
    // state says.
    QList<PrinterProfileEntity> stored() { return await(repository->getAllProfiles()); }

    // Declared first and so destroyed last: the fixture lets go of its box and store before the
    // folder is deleted.
    QTemporaryDir dir;
    QObject context;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<RecordBox> box;
    std::shared_ptr<PrinterProfileRepositoryImpl> repository;
    std::shared_ptr<SettingsPreferences> preferences;
    QList<ProfileStatus> statuses;
};

TEST_F(PrinterProfileHolder, BeforeOnboardingIsOverNothingIsCreated) {
    auto holder = makeHolder();
    await(holder->loadProfiles());
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::loading, ProfileStatus::loaded}));
    EXPECT_TRUE(holder->state().profiles.isEmpty());
    EXPECT_FALSE(holder->state().selectedProfile);
    EXPECT_EQ(box->length(), 0);
}

TEST_F(PrinterProfileHolder, AfterOnboardingAnEmptyBoxGetsOneSelectedDefaultPrinter) {
    finishOnboarding();
    auto holder = makeHolder();
    await(holder->loadProfiles());
    const auto &s = holder->state();
    EXPECT_EQ(s.status, ProfileStatus::loaded);
    ASSERT_EQ(s.profiles.size(), 1);
    const auto &created = s.profiles.first();
    EXPECT_EQ(created.name, QStringLiteral("Default Printer"));
    EXPECT_TRUE(created.isDefault);
    EXPECT_EQ(created.kind(), PrinterProfile::receipt);
    EXPECT_EQ(created.config.ipAddress, QStringLiteral("10.9.8.7"));
    EXPECT_EQ(s.selectedProfile, created);
    EXPECT_EQ(stored(), s.profiles);
    EXPECT_EQ(enumText(s.status), QStringLiteral("PrinterProfileStatus.loaded"));

    // A second load finds the default and creates nothing more.
    await(holder->loadProfiles());
    EXPECT_EQ(box->length(), 1);
}

// The check for a missing default looks at all kinds together. A label default is enough to stop
// the creation, leaving 1 profile with the label selected; with the flag off, a receipt default
// joins the label, giving 2 with the new one selected.
TEST_F(PrinterProfileHolder, LabelOnlyBoxesGetAReceiptDefaultOnlyWhenNoDefaultRemains) {
    struct Case {
        bool labelIsDefault;
        int expectedCount;
        const char *expectedSelection;
    };
    for (const Case c : {Case{true, 1, "label"}, Case{false, 2, "Default Printer"}}) {
        SCOPED_TRACE(c.labelIsDefault);
        // Both cases run on one fixture, so the box is emptied to keep a default from one case out
        // of the next.
        box->clear();
        finishOnboarding();
        put(storedProfile(QStringLiteral("label"), PrinterProfile::label, 1000, c.labelIsDefault));
        auto holder = makeHolder();
        await(holder->loadProfiles());
        EXPECT_EQ(holder->state().profiles.size(), c.expectedCount);
        ASSERT_TRUE(holder->state().selectedProfile);
        EXPECT_EQ(holder->state().selectedProfile->name, QString::fromUtf8(c.expectedSelection));
        EXPECT_TRUE(holder->state().selectedProfile->isDefault);
    }
}

// Whether a created profile becomes default is judged within its own kind, unlike the creation
// during a load, for which a label default is enough.
TEST_F(PrinterProfileHolder, ANewProfileBecomesDefaultOnlyWithoutAReceiptDefault) {
    finishOnboarding();
    put(storedProfile(QStringLiteral("label"), PrinterProfile::label, 1000, true));
    auto holder = makeHolder();

    await(holder->createProfile(QStringLiteral("Front till")));
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::saving, ProfileStatus::loading, ProfileStatus::loaded}));
    // One planted label and one created receipt profile; a third would mean that the reload had
    // added a default of its own.
    ASSERT_EQ(holder->state().profiles.size(), 2);
    const auto front = profileNamed(holder->state().profiles, "Front till");
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->isDefault);
    EXPECT_EQ(front->config.ipAddress, QStringLiteral("10.9.8.7"));
    EXPECT_TRUE(profileNamed(holder->state().profiles, "label")->isDefault); // the label default is left alone

    await(holder->createProfile(QStringLiteral("Back till")));
    ASSERT_EQ(holder->state().profiles.size(), 3);
    EXPECT_FALSE(profileNamed(holder->state().profiles, "Back till")->isDefault);
    EXPECT_TRUE(profileNamed(holder->state().profiles, "Front till")->isDefault);
}

TEST_F(PrinterProfileHolder, UpdateTemplateReplacesTheTemplateOrFailsForAnIdNotListed) {
    finishOnboarding();
    auto holder = makeHolder();
    await(holder->loadProfiles());
    const auto before = stored();
    statuses.clear();

    ReceiptTemplateEntity small;
    small.elements = {ReceiptTemplateElement(ReceiptElementType::itemsList)};
    small.showLogo = true;
    // An unknown id goes from saving straight to error. There is no loading in between, and both
    // list and box stay as they were.
    await(holder->updateTemplate(QStringLiteral("missing"), small));
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::saving, ProfileStatus::error}));
    EXPECT_EQ(holder->state().errorMessage, i18n(QStringLiteral("error.generic")));
    EXPECT_EQ(holder->state().profiles, before);
    EXPECT_EQ(stored(), before);

    statuses.clear();
    await(holder->updateTemplate(before[0].id, small));
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::saving, ProfileStatus::loading, ProfileStatus::loaded}));
    EXPECT_FALSE(holder->state().errorMessage);
    EXPECT_EQ(stored()[0].receiptTemplate, small);
}

// A selection made by hand does not survive the reload after a save. Here a is selected and then
// saved, and b comes back as the selection because it carries the default flag.
TEST_F(PrinterProfileHolder, SavingBringsTheSelectionBackToTheFirstDefault) {
    put(storedProfile(QStringLiteral("a"), PrinterProfile::receipt, 1000, false));
    put(storedProfile(QStringLiteral("b"), PrinterProfile::receipt, 2000, true));
    auto holder = makeHolder();
    await(holder->loadProfiles());
    EXPECT_EQ(holder->state().selectedProfile->id, QStringLiteral("b"));

    const auto a = holder->state().profiles[0];
    holder->selectProfile(a);
    EXPECT_EQ(holder->state().selectedProfile, a);

    statuses.clear();
    auto renamed = a;
    renamed.name = QStringLiteral("Renamed");
    await(holder->saveProfile(renamed));
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::saving, ProfileStatus::loading, ProfileStatus::loaded}));
    EXPECT_EQ(holder->state().selectedProfile->id, QStringLiteral("b"));
    EXPECT_EQ(holder->state().profiles[0].name, QStringLiteral("Renamed"));
}

TEST_F(PrinterProfileHolder, PromotingAndDeletingReloadTheList) {
    finishOnboarding();
    // Two defaults at once are fine because they are of different kinds; old and new compete for
    // the receipt one.
    put(storedProfile(QStringLiteral("old"), PrinterProfile::receipt, 1000, true));
    put(storedProfile(QStringLiteral("new"), PrinterProfile::receipt, 2000, false));
    put(storedProfile(QStringLiteral("label"), PrinterProfile::label, 3000, true));
    auto holder = makeHolder();

    await(holder->setDefault(QStringLiteral("new")));
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::saving, ProfileStatus::loading, ProfileStatus::loaded}));
    EXPECT_FALSE(holder->state().profiles[0].isDefault);
    EXPECT_TRUE(holder->state().profiles[1].isDefault);
    EXPECT_EQ(holder->state().selectedProfile->id, QStringLiteral("new"));

    // Without a receipt default the label default still counts, so nothing is recreated.
    statuses.clear();
    await(holder->deleteProfile(QStringLiteral("new")));
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::deleting, ProfileStatus::loading, ProfileStatus::loaded}));
    // Onboarding is over, so a reload that found no default would have added a profile; two
    // entries show that label was enough.
    ASSERT_EQ(holder->state().profiles.size(), 2);
    EXPECT_FALSE(holder->state().profiles[0].isDefault);
    EXPECT_EQ(holder->state().selectedProfile->id, QStringLiteral("label"));
}

TEST_F(PrinterProfileHolder, TwoLoadsAtOnceShareOneDefaultCreation) {
    finishOnboarding();
    auto gated = std::make_shared<GatedProfileRepository>(repository);
    auto holder = makeHolder(gated);
    // A QCoro task starts running when it is called, so even without an await both loads have gone
    // as far as they can when the counter is read.
    auto first = holder->loadProfiles();
    auto second = holder->loadProfiles();
    EXPECT_EQ(gated->ensureCalls, 1);
    Q_EMIT gated->gate.finished();
    await(std::move(first));
    await(std::move(second));
    EXPECT_EQ(gated->ensureCalls, 1);
    EXPECT_EQ(box->length(), 1);
    // The two callers share one pass; a second loading or loaded would mean that the later call
    // had run its own.
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::loading, ProfileStatus::loaded}));
    EXPECT_EQ(holder->state().profiles.size(), 1);
}

TEST_F(PrinterProfileHolder, AnUnreadableRecordEndsInErrorAndKeepsTheList) {
    put(storedProfile(QStringLiteral("a"), PrinterProfile::receipt, 1000, true));
    auto holder = makeHolder();
    await(holder->loadProfiles());
    const auto shown = holder->state();

    // The record is made valid first and then given configuration text that does not parse. It
    // goes directly into the box because saveProfile takes an entity, not stored text.
    auto broken = StoredPrinterProfile::fromEntity(storedProfile(QStringLiteral("b"), PrinterProfile::receipt, 2000, false));
    broken.configJson = QStringLiteral("{not json");
    box->put(broken.id, broken);
    statuses.clear();
    await(holder->loadProfiles());
    // One bad record fails the whole load; the readable a is not published on its own as a new
    // list.
    EXPECT_EQ(statuses, (QList<ProfileStatus>{ProfileStatus::loading, ProfileStatus::error}));
    EXPECT_TRUE(holder->state().errorMessage && !holder->state().errorMessage->isEmpty());
    EXPECT_EQ(holder->state().profiles, shown.profiles);
    EXPECT_EQ(holder->state().selectedProfile, shown.selectedProfile);
}

} // namespace
} // namespace pos
