/*
 * Runs the application's dependency registration with in-memory preferences and secure store and
 * with box files in a temporary folder, then checks what the global locator sl hands out. The
 * fixture empties sl before and after a test, because registrations would otherwise reach the next
 * one. Tests call init themselves, which lets two of them damage box files beforehand. Comparing
 * shared pointers tells shared instances from those built per request; the last tests cover the
 * printer defaults made after onboarding and how startup deals with a bad box.
 */
#include "app/injection_container.h"
#include "core/di/service_locator.h"
#include "core/services/auth_service.h"
#include "core/services/box_store.h"
#include "feature/auth/domain/auth_repository.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/data/pos_draft_sale_service.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "feature/pos/data/stored_currency_records.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testing_support::await;

namespace {

class InjectionContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        sl.reset();
        // A recognisable address, so that the onboarding test can tell that the printer defaults
        // took it from this configuration.
        config.defaultPrinterAddress = QStringLiteral("10.1.2.3");
    }
    // Runs before the fixture's members are destroyed, so the locator lets go of its boxes while
    // the temporary folder still exists.
    void TearDown() override {
        sl.reset();
    }

    QString home() const { return dir.path() + QStringLiteral("/boxes"); }
    // Repeats the path rule of BoxStore: "pos_drafts" becomes "pos_drafts.box.sqlite" in the home
    // folder. Both have to change together.
    QString boxFile(const QString &name) const { return home() + QLatin1Char('/') + name + QStringLiteral(".box.sqlite"); }

    // Waits for the registration to finish. An exception from it comes out of this call, which the
    // test of a broken text box relies on.
    void init() {
        await(injection_container::init({.config = config,
                                         .boxHomeFolder = home(),
                                         .secureStore = std::make_shared<testing_support::InMemorySecureStore>(),
                                         .preferences = std::make_shared<testing_support::InMemoryPreferences>()}));
    }

    QTemporaryDir dir;
    AppConfig config = AppConfig::defaults();
};

TEST_F(InjectionContainerTest, RegistersEveryBoxUnderItsName) {
    init();
    for (const char *name : {"search_history", "image_search_history", "pos_drafts", "app_update_prefs"}) {
        auto box = sl.get<TextBox>(QString::fromUtf8(name));
        EXPECT_EQ(box->path(), boxFile(QString::fromUtf8(name)));
    }
    for (const char *name : {"pos_printer_profiles_v1", "pos_currency_audit_logs_v1", "pos_exchange_rate_history_v1"})
        EXPECT_EQ(sl.get<RecordBox>(QString::fromUtf8(name))->path(), boxFile(QString::fromUtf8(name)));

    auto drafts = sl.get<pos::PosDraftSaleService>();
    // The service must hold the very box the locator returns, not a second handle opened on the
    // same file.
    EXPECT_EQ(drafts->box, sl.get<TextBox>(QStringLiteral("pos_drafts")));
    // The repository is registered under its interface, while the boxes are fields of the
    // implementation. A different implementation makes the cast null, and the assertion stops the
    // test before it is used.
    auto currency = std::dynamic_pointer_cast<pos::CurrencyRepositoryImpl>(sl.get<pos::CurrencyRepository>());
    ASSERT_TRUE(currency);
    EXPECT_EQ(currency->auditLogBox, sl.get<RecordBox>(QStringLiteral("pos_currency_audit_logs_v1")));
    EXPECT_EQ(currency->rateHistoryBox, sl.get<RecordBox>(QStringLiteral("pos_exchange_rate_history_v1")));
    // The product screens read the same store.
    EXPECT_EQ(sl.get<CurrencySettingsReader>(), std::static_pointer_cast<CurrencySettingsReader>(currency));
}

TEST_F(InjectionContainerTest, PrinterHoldersAreFreshAndBoundToTheirService) {
    init();
    auto first = sl.get<pos::PrinterCubit>();
    auto second = sl.get<pos::PrinterCubit>();
    auto label = sl.get<pos::PrinterCubit>(QStringLiteral("label_printer_cubit"));
    // The holder is built per request, but both share one service, so separate screens work with
    // the same printer service.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->service, second->service);
    EXPECT_EQ(first->service, sl.get<pos::ThermalPrinterService>());
    EXPECT_EQ(first->service->kind(), pos::PrinterProfile::receipt);
    // The label printer has a service of its own under a registration name; asking without a name
    // gives the receipt one.
    EXPECT_EQ(label->service, sl.get<pos::ThermalPrinterService>(QStringLiteral("label_printer_service")));
    EXPECT_EQ(label->service->kind(), pos::PrinterProfile::label);
    EXPECT_NE(label->service, first->service);
    // The two services differ, yet they read their profiles from one repository.
    EXPECT_EQ(label->service->repository(), first->service->repository());
    auto profiles = sl.get<pos::PrinterProfileCubit>();
    // `profiles` is still held while the second one is built, so a new object cannot reuse its
    // address and compare equal by chance.
    EXPECT_NE(profiles, sl.get<pos::PrinterProfileCubit>());
    EXPECT_EQ(profiles->repository, first->service->repository());
}

TEST_F(InjectionContainerTest, LifetimesOfSharedAndPerScreenHolders) {
    init();
    // The badge holder is shared: two requests give the same instance, unlike the AuthBloc pair
    // below.
    EXPECT_EQ(sl.get<notification::NotificationBadgeCubit>(), sl.get<notification::NotificationBadgeCubit>());

    auto a = sl.get<auth::AuthBloc>();
    auto b = sl.get<auth::AuthBloc>();
    EXPECT_NE(a, b);
    EXPECT_EQ(a->authService(), b->authService());
    EXPECT_EQ(a->authService(), sl.get<AuthService>());  // one session holder for the process
    EXPECT_EQ(a->repository(), sl.get<auth::AuthRepository>());
}

TEST_F(InjectionContainerTest, CustomerDisplayRegistrationIsKeptWhenRepeated) {
    init();
    // Taken before the repeated calls, so that a registration which replaced these objects would
    // show as a different pointer afterwards.
    auto controller = sl.get<pos::CustomerDisplayController>();
    auto window = sl.get<pos::CustomerDisplayWindowService>();
    EXPECT_EQ(controller->windowService(), window);

    injection_container::registerPosCustomerDisplayIfNeeded();
    injection_container::registerPosCustomerDisplayIfNeeded();
    EXPECT_EQ(sl.get<pos::CustomerDisplayController>(), controller);
    EXPECT_EQ(sl.get<pos::CustomerDisplayWindowService>(), window);
    // A cart created after the repeated calls must still be tied to the first controller.
    EXPECT_EQ(sl.get<pos::CartCubit>()->display, controller);
}

TEST_F(InjectionContainerTest, OnboardingHookEnsuresReceiptThenLabelDefaults) {
    init();
    const auto hook = sl.get<onboarding::OnboardingService::MarkedSeenHook>();
    // The locator returns a pointer to a callable. This checks that the callable itself is set,
    // because calling an empty one would throw.
    ASSERT_TRUE(*hook);
    await((*hook)());

    pos::PrinterConfig receipt;
    receipt.name = QStringLiteral("Default Printer");
    receipt.profile = pos::PrinterProfile::receipt;
    receipt.paperWidth = pos::PaperWidth::mm80;
    receipt.connectionType = pos::PrinterConnectionType::network;
    receipt.printerLanguage = pos::PrinterLanguage::escPos;
    receipt.labelDpi = 300;
    receipt.ipAddress = QStringLiteral("10.1.2.3");
    receipt.port = 9100;
    receipt.fallbackCharset = QStringLiteral("UTF-8");
    receipt.autoPrintOnPayment = true;
    receipt.invertLabelBitmap = false;
    receipt.maxRetries = 3;
    receipt.retryDelayMs = 2000;
    receipt.receiptOutputMode = pos::ReceiptOutputMode::thermalCommand;
    // The label configuration is a copy that differs in profile and language alone. Its inner name
    // therefore stays "Default Printer", although the saved profile is called "Default Label
    // Printer" below.
    pos::PrinterConfig label = receipt;
    label.profile = pos::PrinterProfile::label;
    label.printerLanguage = pos::PrinterLanguage::tsc;

    auto profiles = sl.get<pos::PrinterProfileRepository>();
    const auto all = await(profiles->getAllProfiles());
    // Exactly two profiles, one of each kind, so the hook adds nothing besides the two defaults.
    ASSERT_EQ(all.size(), 2);
    const auto receiptDefault = await(profiles->getDefaultProfile(pos::PrinterProfile::receipt));
    const auto labelDefault = await(profiles->getDefaultProfile(pos::PrinterProfile::label));
    ASSERT_TRUE(receiptDefault && labelDefault);
    EXPECT_EQ(receiptDefault->config, receipt);
    EXPECT_EQ(receiptDefault->name, QStringLiteral("Default Printer"));
    EXPECT_EQ(labelDefault->config, label);
    EXPECT_EQ(labelDefault->name, QStringLiteral("Default Label Printer"));
    // Less or equal, since both may be created within the same clock tick and carry equal times.
    EXPECT_LE(receiptDefault->createdAt, labelDefault->createdAt); // receipt first
}

TEST_F(InjectionContainerTest, UnknownRecordTypeInPrinterBoxLeavesOtherRecordBoxesAlone) {
    // Gives records a type id that the container has no adapter for, so opening the printer box
    // during init fails and goes through recovery.
    class StrangeAdapter final : public TypedRecordAdapter<QString> {
    public:
        int typeId() const override { return 99; }

    protected:
        QByteArray encode(const QString &text) const override { return text.toUtf8(); }
        QString decode(const QByteArray &bytes) const override { return QString::fromUtf8(bytes); }
    };
    {
        // The boxes are written before init runs, and the block closes them first. The printer box
        // gets a record of type 99, the audit box one that the container can read.
        auto seed = BoxStore::initialise(home());
        seed->registerAdapter(std::make_shared<StrangeAdapter>());
        seed->registerAdapter(std::make_shared<pos::StoredCurrencyAuditLogEntryAdapter>());
        seed->openRecordBox(QStringLiteral("pos_printer_profiles_v1"))->put(QStringLiteral("p"), QStringLiteral("?"));
        seed->openRecordBox(QStringLiteral("pos_currency_audit_logs_v1"))
            ->put(QStringLiteral("log-1"), pos::StoredCurrencyAuditLogEntry{Json{{"2", 4100.0}}});
    }

    init();
    EXPECT_EQ(sl.get<RecordBox>(QStringLiteral("pos_printer_profiles_v1"))->length(), 0);
    const QStringList kept =
        QDir(home()).entryList({QStringLiteral("pos_printer_profiles_v1.box.sqlite.unreadable-*")}, QDir::Files);
    // The old printer file is kept under a new name beside the empty replacement.
    EXPECT_EQ(kept.size(), 1);
    auto audit = sl.get<RecordBox>(QStringLiteral("pos_currency_audit_logs_v1"));
    EXPECT_EQ(audit->get<pos::StoredCurrencyAuditLogEntry>(QStringLiteral("log-1")),
              (pos::StoredCurrencyAuditLogEntry{Json{{"2", 4100.0}}}));
    // The audit box opened normally, so no copy of it may have been moved aside.
    EXPECT_TRUE(QDir(home()).entryList({QStringLiteral("pos_currency_audit_logs_v1.*unreadable*")}).isEmpty());
}

TEST_F(InjectionContainerTest, TextBoxFailureOtherThanALockEndsInit) {
    ASSERT_TRUE(QDir().mkpath(boxFile(QStringLiteral("pos_drafts"))));  // a folder where the file goes
    try {
        init();
        ADD_FAILURE() << "init went on past a broken text box";
    } catch (const BoxStoreException &e) {
        EXPECT_EQ(e.boxName(), QStringLiteral("pos_drafts"));
    }
    // These three checks fix the order of init: image_search_history is registered before
    // pos_drafts fails, app_update_prefs and the printer holders would come after it. What was
    // registered earlier stays until TearDown resets the locator.
    EXPECT_TRUE(sl.isRegistered<TextBox>(QStringLiteral("image_search_history")));
    EXPECT_FALSE(sl.isRegistered<TextBox>(QStringLiteral("app_update_prefs")));
    EXPECT_FALSE(sl.isRegistered<pos::PrinterCubit>());
}

} // namespace
