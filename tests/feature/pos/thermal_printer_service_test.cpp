/*
 * Tests the printing path from a ThermalPrinterService, which picks the configuration, through a
 * PrinterManager, which builds the bytes and runs the retries, down to an adapter that sends them.
 * The first tests put a scripted adapter and an echoing driver under a manager whose pauses are
 * recorded instead of waited for. The later ones use the standard parts against loopback printers
 * and check what those printers receive. Services created in one test share the stored profiles
 * and preferences, so a second service sees what the first one saved. A replaced fake takes effect
 * only for managers and services created afterwards.
 */
#include "core/services/box_store.h"
#include "core/utils/json.h"
#include "feature/pos/printing/esc_pos_driver.h"
#include "feature/pos/printing/printer_adapter_exception.h"
#include "feature/pos/printing/printer_manager.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/printing_json.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "fake_printing.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/loopback_printer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>

using testing_support::await;
using testing_support::waitUntil;

namespace pos {
namespace {

// Holds one store, one set of preferences and one set of fakes. GoogleTest builds a new fixture
// for each test, so stored profiles do not reach the next one. manager() and service() build fresh
// objects over these shared parts, which lets a test inspect the fakes after a job or open a
// second service over the same storage.
class PrintingFixture : public ::testing::Test {
protected:
    // The order matters: the store already has the profile adapter when the box for the repository
    // is opened.
    void SetUp() override {
        store = BoxStore::initialise(dir.path());
        store->registerAdapter(std::make_shared<StoredPrinterProfileAdapter>());
        repository = std::make_shared<PrinterProfileRepositoryImpl>(store->openRecordBox(QStringLiteral("pos_printer_profiles_v1")));
    }

    // Wires one adapter to three connection types and one driver to ESC/POS and TSC. ZPL has no
    // entry, which the unknown-language test relies on. The shared pointers are copied here, so a
    // test that swaps adapter or driver must do it before this call.
    std::shared_ptr<PrinterManager> manager() {
        PrinterManager::Parts parts;
        for (auto type : {PrinterConnectionType::network, PrinterConnectionType::usb, PrinterConnectionType::bluetooth})
            parts.adapters[type] = adapter;
        for (auto language : {PrinterLanguage::escPos, PrinterLanguage::tsc}) parts.drivers[language] = driver;
        // The init-capture copies the shared pointer, so the lambda does not depend on the fixture
        // object. It notes the length and returns, so a job with two pauses of 2000 ms finishes
        // without four seconds of waiting.
        parts.pause = [pauses = pauses](std::chrono::milliseconds pause) -> QCoro::Task<> {
            pauses->append(pause);
            co_return;
        };
        return std::make_shared<PrinterManager>(std::move(parts));
    }

    // Gives a new service with a new manager over the same repository and preferences. As far as
    // stored settings go, a second call acts like a restart of the application.
    std::shared_ptr<ThermalPrinterService> service(PrinterProfile kind = PrinterProfile::receipt) {
        ThermalPrinterService::DocumentCalls documents;
        // Takes the place of the document route: it counts the call and reports one successful
        // attempt, so documentCalls tells which route a receipt took.
        documents.previewAndPrint = [documentCalls = documentCalls](PrinterConfig, ReceiptData,
                                                                    std::optional<ReceiptTemplateEntity>) -> QCoro::Task<PrintResult> {
            ++*documentCalls;
            co_return PrintResult{.success = true, .errorMessage = std::nullopt, .attempts = 1};
        };
        return std::make_shared<ThermalPrinterService>(repository, preferences, kind, manager(), documents);
    }

    // Saves the profile first and then marks its id as the default. The returned entity is the
    // value as first stored, so a test can compare it with what a service later made of it.
    PrinterProfileEntity storeDefault(PrinterConfig config) {
        auto profile = PrinterProfileEntity::create(std::move(config), QStringLiteral("Counter"));
        await(repository->saveProfile(profile));
        await(repository->setDefaultProfile(profile.id));
        return profile;
    }

    // Starts from the defaults for the kind, so fields a test leaves alone, such as port and
    // maxRetries, keep their default values. An empty address gives a profile without a connection
    // of its own.
    static PrinterConfig network(QString address, PrinterProfile kind = PrinterProfile::receipt) {
        PrinterConfig config = kind == PrinterProfile::receipt ? PrinterConfig::defaultReceipt() : PrinterConfig::defaultLabel();
        config.connectionType = PrinterConnectionType::network;
        config.ipAddress = std::move(address);
        return config;
    }

    // The values are fixed, the time included, so two calls give equal receipts. The loopback
    // tests rely on this when they build the expected bytes from a second call.
    static ReceiptData receipt() {
        ReceiptData data;
        data.receiptNumber = QStringLiteral("R-0001");
        data.createdAt = QDateTime(QDate(2026, 12, 15), QTime(9, 30));
        data.total = 4.5;
        return data;
    }

    // Declared first and so destroyed last: the fixture drops its store and repository before the
    // directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<PrinterProfileRepositoryImpl> repository;
    std::shared_ptr<testing_support::InMemoryPreferences> preferences = std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<ScriptedAdapter> adapter = std::make_shared<ScriptedAdapter>();
    std::shared_ptr<EchoDriver> driver = std::make_shared<EchoDriver>();
    // A shared pointer, because the pause lambdas keep copies of it. Clear the list in place;
    // assigning a new one would leave managers built earlier writing to the old list.
    std::shared_ptr<QList<std::chrono::milliseconds>> pauses = std::make_shared<QList<std::chrono::milliseconds>>();
    std::shared_ptr<int> documentCalls = std::make_shared<int>(0);
};

// ---- Sending with retry -------------------------------------------------------------------

TEST_F(PrintingFixture, AttemptsFollowMaxRetriesWithEqualPauses) {
    // One row of the retry table. readiness and failures script the adapter's answers in order.
    // Where both are empty, as in the -2 row, the printer counts as ready and the send succeeds.
    struct Case {
        int maxRetries;
        std::deque<bool> readiness;
        std::deque<std::optional<QString>> failures;
        PrintResult expected;
        int pauses;
    };
    // Pauses lie between attempts, so there is one fewer: five failed sends give four pauses, and
    // the reason returned is that of the fifth. Zero or negative maxRetries still gives one
    // attempt. A success ends the loop early: one timed-out write with maxRetries 3 gives success
    // at attempt 2 after one pause.
    const std::vector<Case> cases = {
        // Never ready with the defaults: three checks, two pauses.
        {3, {false, false, false}, {}, {false, QStringLiteral("Printer is offline or not ready on network"), 3}, 2},
        {0, {false}, {}, {false, QStringLiteral("Printer is offline or not ready on network"), 1}, 0},
        {-2, {}, {}, {true, std::nullopt, 1}, 0},
        {3, {}, {QStringLiteral("Network write timed out")}, {true, std::nullopt, 2}, 1},
        {5, {}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("last")},
         {false, QStringLiteral("last"), 5}, 4},
    };
    for (const auto &c : cases) {
        // A new adapter keeps leftover answers and counts of one row out of the next, and it has
        // to be in place before manager() copies the pointer.
        adapter = std::make_shared<ScriptedAdapter>();
        adapter->readiness = c.readiness;
        adapter->sendFailures = c.failures;
        pauses->clear();
        PrinterConfig config = network(QStringLiteral("10.0.0.9"));
        config.maxRetries = c.maxRetries;
        const PrintResult result = await(manager()->printTestPage(config));
        EXPECT_EQ(result, c.expected) << c.maxRetries;
        EXPECT_EQ(pauses->size(), c.pauses) << c.maxRetries;
        for (auto pause : *pauses) EXPECT_EQ(pause, std::chrono::milliseconds(2000));
    }
}

// A refused connection uses up the retries, here 2, and comes back as a failed result. A language
// without a driver fails while the bytes are built, before the first attempt, so attempts is 0
// although maxRetries is still 2.
TEST_F(PrintingFixture, AFailedConnectAndAnUnknownLanguageAreReportedNotThrown) {
    adapter->connectAnswer = false;
    PrinterConfig config = network(QStringLiteral("10.0.0.9"));
    config.connectionType = PrinterConnectionType::usb;
    config.maxRetries = 2;
    EXPECT_EQ(await(manager()->printTestPage(config)),
              (PrintResult{false, QStringLiteral("Cannot connect via usb"), 2}));

    config.printerLanguage = PrinterLanguage::zpl;  // no driver in this manager
    const PrintResult unsupported = await(manager()->printTestPage(config));
    EXPECT_EQ(unsupported, (PrintResult{false, QStringLiteral("Failed to build test page: Unsupported printer language: zpl"), 0}));
}

// ---- Configuration ------------------------------------------------------------------------

TEST_F(PrintingFixture, LoadingPrefersAConnectedDefaultProfileAndMirrorsIt) {
    // The stored default asks for TSC, which a receipt service does not keep: loadConfig() takes
    // the address from the profile but sets the language to ESC/POS.
    PrinterConfig stored = network(QStringLiteral("192.168.1.50"));
    stored.printerLanguage = PrinterLanguage::tsc;  // receipts are always ESC/POS
    storeDefault(stored);
    auto receipts = service();
    await(receipts->loadConfig());
    EXPECT_EQ(receipts->config().ipAddress, QStringLiteral("192.168.1.50"));
    EXPECT_EQ(receipts->config().printerLanguage, PrinterLanguage::escPos);
    // The copy in the preferences is parsed and compared as a whole, so it must hold the corrected
    // language and not the stored TSC.
    const auto mirrored = preferences->values.value(QStringLiteral("printer_config_v1_receipt"));
    EXPECT_EQ(printerConfigFromJson(json::parse(mirrored.toUtf8())), receipts->config());
}

TEST_F(PrintingFixture, TheLegacyReceiptKeyMovesAndOnlyTheReceiptServiceReadsIt) {
    PrinterConfig legacy = network(QStringLiteral("10.1.1.1"));
    preferences->values.insert(QStringLiteral("printer_config_v1"), QString::fromUtf8(json::dump(toJson(legacy))));

    // The label service loads first, while the old key still exists, and must leave it alone. Only
    // then does the receipt service take the value over. In the opposite order this half would
    // prove nothing, as the key would already be gone.
    auto labels = service(PrinterProfile::label);
    await(labels->loadConfig());
    EXPECT_EQ(labels->config().profile, PrinterProfile::label);
    EXPECT_NE(labels->config().ipAddress, QStringLiteral("10.1.1.1"));
    EXPECT_TRUE(preferences->values.contains(QStringLiteral("printer_config_v1")));

    auto receipts = service();
    await(receipts->loadConfig());
    EXPECT_EQ(receipts->config().ipAddress, QStringLiteral("10.1.1.1"));
    EXPECT_FALSE(preferences->values.contains(QStringLiteral("printer_config_v1")));
    EXPECT_TRUE(preferences->values.contains(QStringLiteral("printer_config_v1_receipt")));
}

TEST_F(PrintingFixture, AnUnreadableStoredConfigurationKeepsTheCurrentOne) {
    // The texts are broken JSON, then valid JSON that is an array and a string instead of an
    // object. loadConfig() returns normally for the three, and the configuration set just before
    // it stays.
    for (const char *text : {"{not json", "[1,2]", "\"text\""}) {
        preferences->values.insert(QStringLiteral("printer_config_v1_receipt"), QString::fromUtf8(text));
        auto receipts = service();
        receipts->updateConfig(network(QStringLiteral("10.2.2.2")));
        await(receipts->loadConfig());
        EXPECT_EQ(receipts->config().ipAddress, QStringLiteral("10.2.2.2")) << text;
    }
    // Bad stored data is tolerated on reading, but a failed write is not swallowed: the caller of
    // saveConfig() gets an exception.
    preferences->failWrites = true;
    EXPECT_THROW(await(service()->saveConfig()), std::exception);
}

// A saved connection is what the next job dials: the deciding default profile takes the printer's
// fields and keeps its own; a default profile with no connection of its own is left alone.
TEST_F(PrintingFixture, ASavedConnectionReachesTheDefaultProfileThatDecidesIt) {
    PrinterConfig onboarded = network(QStringLiteral("10.5.5.5"), PrinterProfile::label);
    onboarded.labelDpi = 203;
    const PrinterProfileEntity profile = storeDefault(onboarded);
    auto labels = service(PrinterProfile::label);
    await(labels->loadConfig());
    PrinterConfig typed = labels->config();
    typed.ipAddress = QStringLiteral("10.6.6.6");
    typed.port = 9101;
    typed.printerLanguage = PrinterLanguage::zpl;
    typed.labelDpi = 300;  // not the printer's own field: the profile keeps its value
    await(labels->saveConnection(typed));

    const auto saved = await(repository->getDefaultProfile(PrinterProfile::label));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->id, profile.id);
    // Comparing the whole configuration with a copy that differs in three fields also proves that
    // nothing else changed: labelDpi is still 203, not the typed 300.
    EXPECT_EQ(saved->config, onboarded.copyWith({.printerLanguage = PrinterLanguage::zpl,
                                                 .ipAddress = QStringLiteral("10.6.6.6"), .port = 9101}));
    EXPECT_EQ(await(labels->nextJobConnection()).port, 9101);
    auto reopened = service(PrinterProfile::label);
    await(reopened->loadConfig());
    EXPECT_EQ(reopened->config().port, 9101);
    EXPECT_EQ(reopened->config().ipAddress, QStringLiteral("10.6.6.6"));

    // A receipt default without an address lends nothing and takes nothing.
    storeDefault(network(QString()));
    auto receipts = service();
    await(receipts->saveConnection(network(QStringLiteral("10.7.7.7"))));
    EXPECT_EQ(await(repository->getDefaultProfile(PrinterProfile::receipt))->config.ipAddress, QString());
    EXPECT_EQ(await(receipts->nextJobConnection()).ipAddress, QStringLiteral("10.7.7.7"));
    preferences->failWrites = true;
    EXPECT_THROW(await(receipts->saveConnection(network(QStringLiteral("10.8.8.8")))), std::exception);
}

// ---- Receipts, drawer, labels -------------------------------------------------------------

TEST_F(PrintingFixture, AProfileWithoutAddressLendsPaperModeAndTemplateToTheCurrentConnection) {
    PrinterConfig profileConfig = network(QString());
    profileConfig.paperWidth = PaperWidth::mm58;
    storeDefault(profileConfig);
    auto receipts = service();
    receipts->updateConfig(network(QStringLiteral("10.3.3.3")));
    const PrintResult result = await(receipts->printReceipt(receipt()));
    EXPECT_TRUE(result.success);
    ASSERT_EQ(adapter->sent.size(), 1);
    EXPECT_EQ(adapter->sent[0], QByteArray("receipt R-0001 templated"));
    // The ASSERT comes first because last() must not be called on an empty list.
    ASSERT_FALSE(adapter->configs.isEmpty());
    EXPECT_EQ(adapter->configs.last().ipAddress, QStringLiteral("10.3.3.3"));
    EXPECT_EQ(adapter->configs.last().paperWidth, PaperWidth::mm58);
}

// The configured mode decides unless printReceipt() is given one. The first call takes the
// document route. The second overrides pdf with thermalCommand, so the document count stays at 1
// and the adapter gets its first job.
TEST_F(PrintingFixture, TheOutputModeChoosesDocumentOrCommands) {
    auto receipts = service();
    PrinterConfig pdfConfig = network(QStringLiteral("10.4.4.4"));
    pdfConfig.receiptOutputMode = ReceiptOutputMode::pdf;
    receipts->updateConfig(pdfConfig);
    EXPECT_TRUE(await(receipts->printReceipt(receipt())).success);
    EXPECT_EQ(*documentCalls, 1);
    EXPECT_EQ(adapter->readinessChecks, 0);  // no printer contacted

    EXPECT_TRUE(await(receipts->printReceipt(receipt(), ReceiptOutputMode::thermalCommand)).success);
    EXPECT_EQ(*documentCalls, 1);
    ASSERT_EQ(adapter->sent.size(), 1);
    EXPECT_EQ(adapter->sent[0], QByteArray("receipt R-0001 plain"));  // no default profile: no template
}

// The pulse goes out as a job of its own, with exactly the bytes of the drawer command. For a TSC
// label printer the request is refused before any attempt, so attempts is 0.
TEST_F(PrintingFixture, TheDrawerPulseIsEscPosOnly) {
    auto receipts = service();
    receipts->updateConfig(network(QStringLiteral("10.5.5.5")));
    EXPECT_TRUE(await(receipts->openCashDrawer()).success);
    EXPECT_EQ(adapter->sent, QList<QByteArray>{EscPosDriver::cmdOpenCashDrawer()});
    // Falling back to the current configuration leaves it in place for the next job.
    await(receipts->checkConnectivity());
    EXPECT_EQ(receipts->config().ipAddress, QStringLiteral("10.5.5.5"));
    EXPECT_TRUE(await(receipts->openCashDrawer()).success);
    EXPECT_EQ(adapter->configs.last().ipAddress, QStringLiteral("10.5.5.5"));

    auto labels = service(PrinterProfile::label);
    PrinterConfig tsc = network(QStringLiteral("10.5.5.6"), PrinterProfile::label);
    tsc.printerLanguage = PrinterLanguage::tsc;
    labels->updateConfig(tsc);
    EXPECT_EQ(await(labels->openCashDrawer()),
              (PrintResult{false, QStringLiteral("Cash drawer is only supported for ESC/POS printers"), 0}));
}

// The service recognises the failure by its text and builds the label again as a QR code, for Code
// 128 and Code 39 but not for EAN-13, where the first failure is returned as it is.
TEST_F(PrintingFixture, ANarrowLinearBarcodeIsRetriedOnceAsQr) {
    struct Case {
        BarcodeLabelType type;
        bool retried;
    };
    for (const auto &c : {Case{BarcodeLabelType::code128, true}, Case{BarcodeLabelType::code39, true},
                          Case{BarcodeLabelType::ean13, false}}) {
        driver = std::make_shared<EchoDriver>();
        // The label driver words this as "too small to render" and "quiet zone" in lower case, so
        // the capitals here show that the match ignores case.
        driver->labelFailure = QStringLiteral("Barcode TOO SMALL TO RENDER with its Quiet Zone");
        adapter = std::make_shared<ScriptedAdapter>();
        auto labels = service(PrinterProfile::label);
        PrinterConfig tsc = network(QStringLiteral("10.6.6.6"), PrinterProfile::label);
        tsc.printerLanguage = PrinterLanguage::tsc;
        labels->updateConfig(tsc);
        ProductLabelConfig label;
        label.barcodeType = c.type;
        label.showBarcode = true;
        label.showBarcodeText = true;
        label.barcodeData = QStringLiteral("885001234567");
        const PrintResult result = await(labels->printProductLabel(label));
        EXPECT_EQ(result.success, c.retried);
        // The echoing driver records failed builds too, so a retried label leaves two entries. If
        // the second is missing, ASSERT ends the test before labels[1] is read.
        ASSERT_EQ(driver->labels.size(), c.retried ? 2 : 1);
        if (c.retried) {
            EXPECT_EQ(driver->labels[1].barcodeType, BarcodeLabelType::qrCode);
            EXPECT_FALSE(driver->labels[1].showBarcodeText);
            EXPECT_EQ(result.attempts, 1);  // 0 for the failed build and 1 for the QR label
        } else {
            EXPECT_TRUE(result.errorMessage->startsWith(QStringLiteral("Failed to build label: ")));
        }
    }

    // A retry that fails without a reason gives the first attempt's reason.
    driver = std::make_shared<EchoDriver>();
    driver->labelFailure = QStringLiteral("Barcode TOO SMALL TO RENDER with its Quiet Zone");
    adapter = std::make_shared<ScriptedAdapter>();
    // One failed send with a null reason. With maxRetries at 1 this ends the QR job; a second
    // attempt would find the script empty and succeed.
    adapter->sendFailures = {QString()};
    auto labels = service(PrinterProfile::label);
    PrinterConfig tsc = network(QStringLiteral("10.6.6.6"), PrinterProfile::label);
    tsc.printerLanguage = PrinterLanguage::tsc;
    tsc.maxRetries = 1;
    labels->updateConfig(tsc);
    ProductLabelConfig label;
    label.barcodeType = BarcodeLabelType::code128;
    label.showBarcode = true;
    label.barcodeData = QStringLiteral("885001234567");
    const PrintResult result = await(labels->printProductLabel(label));
    EXPECT_FALSE(result.success);
    ASSERT_EQ(driver->labels.size(), 2);
    ASSERT_TRUE(result.errorMessage);
    EXPECT_TRUE(result.errorMessage->startsWith(QStringLiteral("Failed to build label: "))) << result.errorMessage->toStdString();
}

// ---- A real network printer ---------------------------------------------------------------

TEST_F(PrintingFixture, AReceiptReachesALoopbackPrinterWhole) {
    testing_support::LoopbackPrinter printer;
    // The standard drivers and adapters replace the fakes, so real bytes cross a real socket.
    PrinterManager::Parts parts = PrinterManager::standardParts(nullptr);
    auto receipts = std::make_shared<ThermalPrinterService>(repository, preferences, PrinterProfile::receipt,
                                                            std::make_shared<PrinterManager>(std::move(parts)));
    PrinterConfig config = network(printer.host());
    config.port = printer.port();
    receipts->updateConfig(config);
    ReceiptData data = receipt();
    data.items.append(ReceiptLineItem{});
    data.items[0].name = QStringLiteral("Iced coffee");
    data.items[0].qty = 2;
    data.items[0].unitPrice = 2.25;
    data.items[0].lineTotal = 4.5;

    const PrintResult result = await(receipts->printReceipt(data));
    ASSERT_TRUE(result.success) << result.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(result.attempts, 1);
    // No default profile is stored, so the service prints without a template and nullopt matches
    // it. The same driver builds both sides: this proves that the bytes arrive whole, not that the
    // layout is right.
    const QByteArray expected = await(EscPosDriver().buildReceiptBytes(data, receipts->config(), std::nullopt));
    // The print call can return before the printer has read the last bytes, so the test polls.
    // Asking for a closed connection first means the recording is complete when it is compared.
    ASSERT_TRUE(waitUntil([&] { return printer.closedCount() >= 1 && printer.connections().last() == expected; }));
    // Keeps two empty arrays from passing as equal: the receipt must begin with ESC @, the ESC/POS
    // initialise command.
    EXPECT_TRUE(expected.startsWith("\x1b@"));
}

// The retry loop with the real network adapter: the pause is injected, so no time passes, and
// it is where the printer changes its mind.
class LoopbackRetry : public PrintingFixture {
protected:
    // Aims a service with the real adapters at the fixture's printer. onPause runs after the pause
    // is recorded and before the next attempt, so it can change the printer's mode between two
    // attempts. Only the label kind is switched to TSC.
    std::shared_ptr<ThermalPrinterService> loopbackService(PrinterProfile kind, std::function<void()> onPause = {}) {
        PrinterManager::Parts parts = PrinterManager::standardParts(nullptr);
        parts.pause = [pauses = pauses, onPause](std::chrono::milliseconds pause) -> QCoro::Task<> {
            pauses->append(pause);
            // Calling an empty std::function throws, and the default argument is empty.
            if (onPause) onPause();
            co_return;
        };
        auto printing = std::make_shared<ThermalPrinterService>(repository, preferences, kind,
                                                                std::make_shared<PrinterManager>(std::move(parts)));
        PrinterConfig config = network(printer.host(), kind);
        config.port = printer.port();
        if (kind == PrinterProfile::label) config.printerLanguage = PrinterLanguage::tsc;
        printing->updateConfig(config);
        return printing;
    }

    testing_support::LoopbackPrinter printer;
};

// maxRetries stays at its default, which gives the three attempts. No connection is accepted in
// this mode, so the printer's count stays 0.
TEST_F(LoopbackRetry, APrinterThatIsNeverReadyFailsAfterThreeAttemptsTwoSecondsApart) {
    printer.setMode(testing_support::LoopbackPrinter::Mode::refuse);
    auto receipts = loopbackService(PrinterProfile::receipt);
    EXPECT_EQ(await(receipts->printReceipt(receipt())),
              (PrintResult{false, QStringLiteral("Printer is offline or not ready on network"), 3}));
    EXPECT_EQ(*pauses, (QList<std::chrono::milliseconds>{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000)}));
    EXPECT_EQ(printer.connectionCount(), 0);
}

// The first attempt meets a refusing printer, and the one pause switches it to recording, so
// attempt 2 succeeds. The lambda can capture this because the job is awaited inside the test.
TEST_F(LoopbackRetry, OneFailureThenTheReceiptArrivesOnTheSecondAttempt) {
    printer.setMode(testing_support::LoopbackPrinter::Mode::refuse);
    auto receipts = loopbackService(PrinterProfile::receipt,
                                    [this] { printer.setMode(testing_support::LoopbackPrinter::Mode::record); });
    const PrintResult result = await(receipts->printReceipt(receipt()));
    EXPECT_EQ(result, (PrintResult{true, std::nullopt, 2}));
    EXPECT_EQ(pauses->size(), 1);
    const QByteArray expected = await(EscPosDriver().buildReceiptBytes(receipt(), receipts->config(), std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return !printer.connections().isEmpty() && printer.connections().last() == expected; }));
}

TEST_F(LoopbackRetry, TheDrawerOpensOnTheReceiptPrinterAndNeverOnALabelOnlyOne) {
    auto receipts = loopbackService(PrinterProfile::receipt);
    EXPECT_EQ(await(receipts->openCashDrawer()), (PrintResult{true, std::nullopt, 1}));
    EXPECT_TRUE(waitUntil([&] {
        return !printer.connections().isEmpty() && printer.connections().last() == EscPosDriver::cmdOpenCashDrawer();
    }));

    // Taken after the drawer job has arrived, so a higher count later could only come from the
    // label service.
    const int before = printer.connectionCount();
    auto labels = loopbackService(PrinterProfile::label);
    EXPECT_EQ(await(labels->openCashDrawer()),
              (PrintResult{false, QStringLiteral("Cash drawer is only supported for ESC/POS printers"), 0}));
    EXPECT_TRUE(pauses->isEmpty());
    // The predicate is never true, so this waits the full 100 ms and gives an unwanted connection
    // time to show up before the counts are compared.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(printer.connectionCount(), before);
}

// Two loopback printers: a connection left open by a check must not carry the next job.
class TwoPrinters : public PrintingFixture {
protected:
    // Real adapters, but a pause that returns at once, so a failed attempt costs no waiting time.
    std::shared_ptr<PrinterManager> realManager() {
        PrinterManager::Parts parts = PrinterManager::standardParts(nullptr);
        parts.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        return std::make_shared<PrinterManager>(std::move(parts));
    }
    // The port is what tells the two printers apart, so it must be copied along with the host.
    static PrinterConfig at(const testing_support::LoopbackPrinter &printer) {
        PrinterConfig config = network(printer.host());
        config.port = printer.port();
        return config;
    }
    // A connection is allowed, data on it is not. With no connection at all the answer is also
    // true. The list is kept in a local so that begin() and end() belong to the same container.
    static bool carriedNothing(const testing_support::LoopbackPrinter &printer) {
        const auto all = printer.connections();
        return std::all_of(all.begin(), all.end(), [](const QByteArray &bytes) { return bytes.isEmpty(); });
    }

    testing_support::LoopbackPrinter a, b;
};

TEST_F(TwoPrinters, AJobGoesToItsOwnPrinterAfterACheckOfAnother) {
    auto printing = realManager();
    ASSERT_TRUE(await(printing->checkConnectivity(at(b)))); // leaves a connection to B open
    ASSERT_EQ(b.connectionCount(), 1);

    const PrintResult result = await(printing->printReceipt(receipt(), at(a), std::nullopt));
    ASSERT_TRUE(result.success) << result.errorMessage.value_or(QString()).toStdString();
    const QByteArray expected = await(EscPosDriver().buildReceiptBytes(receipt(), at(a), std::nullopt));
    EXPECT_TRUE(waitUntil([&] { return a.connections().contains(expected); }));
    // B already has the connection from the check, so its count proves nothing here. What matters
    // is that no bytes went over it.
    EXPECT_TRUE(carriedNothing(b));
}

TEST_F(TwoPrinters, TheManagerSeesTheConnectionACheckLeftOpen) {
    auto printing = realManager();
    EXPECT_FALSE(printing->isConnectedFor(at(a)));
    ASSERT_TRUE(await(printing->checkConnectivity(at(a))));
    EXPECT_TRUE(printing->isConnectedFor(at(a)));
}

TEST_F(TwoPrinters, TheConnectionCheckReachesThePrinterTheNextReceiptGoesTo) {
    // The default profile names A and the service's own configuration names B. The profile has an
    // address, so it decides the next job, and the check must dial that same printer or it would
    // report on one the receipt never reaches.
    storeDefault(at(a));
    auto receipts = std::make_shared<ThermalPrinterService>(repository, preferences, PrinterProfile::receipt, realManager());
    receipts->updateConfig(at(b)); // edited in the settings, not the default profile

    EXPECT_EQ(await(receipts->nextJobConnection()).port, a.port());
    ASSERT_TRUE(await(receipts->checkConnectivity()));
    EXPECT_EQ(a.connectionCount(), 1);
    EXPECT_EQ(b.connectionCount(), 0);

    ASSERT_TRUE(await(receipts->printReceipt(receipt())).success);
    const auto profile = await(repository->getDefaultProfile(PrinterProfile::receipt));
    // The service takes the template from the default profile along with the connection, so the
    // expected bytes need it too.
    const QByteArray expected =
        await(EscPosDriver().buildReceiptBytes(receipt(), at(a), std::optional(profile->receiptTemplate)));
    EXPECT_TRUE(waitUntil([&] { return a.connections().contains(expected); }));
    EXPECT_EQ(b.connectionCount(), 0);
}

} // namespace
} // namespace pos
