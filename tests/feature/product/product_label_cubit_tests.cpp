/*
 * Runs the label cubit against a loopback printer: from product to label content, through
 * validation, to print runs and the stored design. SetUp gives each test its own directory,
 * preferences and profile box; labelService() builds a printer service on them whose network
 * adapter is wrapped, and cubit() puts a cubit on top. Tests set a design with updateConfig, load
 * a product or label data, print, and then read the cubit's state, the wrapper's check counter and
 * the bytes the loopback printer received. Bytes reach the printer side asynchronously, so
 * expected jobs are polled for instead of read at once.
 */
#include "core/services/box_store.h"
#include "core/utils/json.h"
#include "feature/pos/printing/printer_manager.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "feature/product/domain/product.h"
#include "feature/product/presentation/label/product_label_cubit.h"
#include "feature/product/product_module.h"
#include "settings_preferences.h"
#include "support/async.h"
#include "support/loopback_printer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using pos::BarcodeLabelType;
using testing_support::await;
using testing_support::LoopbackPrinter;
using testing_support::waitUntil;

namespace product {
namespace {

// The network transport of the label printer, with a hook before each readiness check: the test
// makes the loopback printer refuse exactly one copy with it.
class LabelGateAdapter final : public pos::PrinterConnectionAdapter {
public:
    // Shares ownership of the real adapter. The hook must be callable, because checkReadiness
    // calls it without testing it and an empty std::function would throw.
    LabelGateAdapter(std::shared_ptr<pos::PrinterConnectionAdapter> real, std::function<void(int)> beforeCheck)
        : real_(std::move(real)), beforeCheck_(std::move(beforeCheck)) {}

    QCoro::Task<bool> connect(pos::PrinterConfig config) override { return real_->connect(std::move(config)); }
    bool isConnected() const override { return real_->isConnected(); }
    QCoro::Task<> sendBytes(QByteArray bytes) override { return real_->sendBytes(std::move(bytes)); }
    // Not a coroutine itself: the hook runs synchronously in the call, before the real check
    // starts, so a printer mode set in the hook is already in force for this very check. The first
    // call passes 1.
    QCoro::Task<bool> checkReadiness(pos::PrinterConfig config) override {
        beforeCheck_(++checks);
        return real_->checkReadiness(std::move(config));
    }
    // Forwarded without hook or counting, so that `checks` stays a count of readiness checks
    // alone.
    QCoro::Task<bool> checkConnectivity(pos::PrinterConfig config) override {
        return real_->checkConnectivity(std::move(config));
    }

    // Runs on over the adapter's whole life and is not reset between print runs, so a hook that
    // compares numbers has to count across runs.
    int checks = 0;

private:
    std::shared_ptr<pos::PrinterConnectionAdapter> real_;
    std::function<void(int)> beforeCheck_;
};

class LabelCubitFixture : public ::testing::Test {
protected:
    // The order is fixed: the store needs the directory, and the profile adapter is registered on
    // the store before the box of profiles is opened from it.
    void SetUp() override {
        preferences = std::make_shared<SettingsPreferences>(dir.filePath(QStringLiteral("prefs.ini")));
        store = BoxStore::initialise(dir.path());
        store->registerAdapter(std::make_shared<pos::StoredPrinterProfileAdapter>());
        profiles = std::make_shared<pos::PrinterProfileRepositoryImpl>(
            store->openRecordBox(QStringLiteral("pos_printer_profiles_v1")));
    }

    // The label service over the loopback printer; `beforeCheck` runs before each readiness check.
    std::shared_ptr<pos::ThermalPrinterService> labelService(std::function<void(int)> beforeCheck = [](int) {}) {
        pos::PrinterManager::Parts parts = pos::PrinterManager::standardParts(nullptr);
        // Each call makes a new wrapper and points `gate` at it, so after a second service has
        // been built `gate->checks` speaks for the newer one only.
        gate = std::make_shared<LabelGateAdapter>(parts.adapters.at(pos::PrinterConnectionType::network), std::move(beforeCheck));
        parts.adapters[pos::PrinterConnectionType::network] = gate;
        // Replaces the manager's waiting with a coroutine that finishes at once, so pauses cost
        // the tests no real time.
        parts.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        auto service = std::make_shared<pos::ThermalPrinterService>(profiles, preferences, pos::PrinterProfile::label,
                                                                    std::make_shared<pos::PrinterManager>(std::move(parts)));
        pos::PrinterConfig config = pos::PrinterConfig::defaultLabel();
        config.connectionType = pos::PrinterConnectionType::network;
        config.ipAddress = printer.host();
        config.port = printer.port();
        config.printerLanguage = pos::PrinterLanguage::tsc;
        // The copy-by-copy test relies on this: with 1 here a refused copy costs exactly one
        // readiness check, so check numbers and copy numbers agree in the first run.
        config.maxRetries = 1;
        service->updateConfig(config);
        // Awaited, so that saving has finished before a cubit gets the service.
        await(service->saveConfig());
        return service;
    }

    // Without an argument this builds a new service with a hook that does nothing. A test that
    // needs its own hook passes labelService(hook) instead.
    std::shared_ptr<ProductLabelCubit> cubit(std::shared_ptr<pos::ThermalPrinterService> service = nullptr) {
        return std::make_shared<ProductLabelCubit>(service ? service : labelService(), preferences);
    }

    // Counts connections that carried bytes. One that was opened and closed without data is not a
    // job and must not raise the count.
    int jobsReceived() const {
        int jobs = 0;
        for (const QByteArray &bytes : printer.connections())
            if (!bytes.isEmpty()) ++jobs;
        return jobs;
    }

    // The plain starting point of the cases: no barcode, weight or variants are set here, so a
    // case changes just what it is about. The SKU is what a label falls back on.
    static Product coffee() {
        Product p;
        p.id = QStringLiteral("p1");
        p.name = QStringLiteral("Iced coffee");
        p.sku = QStringLiteral("COF-1");
        p.sellingPrice = 12;
        return p;
    }

    // Members are destroyed in reverse order, so the directory, declared first, is removed only
    // after the fixture has let go of the preferences, store and profiles that live in it.
    QTemporaryDir dir;
    std::shared_ptr<SettingsPreferences> preferences;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<pos::PrinterProfileRepositoryImpl> profiles;
    std::shared_ptr<LabelGateAdapter> gate;
    QObject listenContext;
    LoopbackPrinter printer;
};

// One row of the table. `change` is applied to a fresh coffee(); labelBarcode is what
// labelDataFromProduct must choose, and printed is what buildPrintConfig must make of that text
// for `type`. A missing weight means no weight text at all, not an empty one.
struct LabelContentCase {
    const char *what;
    std::function<void(Product &)> change;
    BarcodeLabelType type;
    const char *labelBarcode; // the label's barcode text
    const char *printed;      // the barcode the print configuration carries
    BarcodeLabelType printedType;
    const char *price;
    std::optional<QString> weight;
};

TEST_F(LabelCubitFixture, ProductsBecomeLabelContentAndPrintConfigurations) {
    // EAN-13 weighs its digits 1, 3, 1, 3 and so on. For 400638133393 that is 20 + 3 × 23 = 89,
    // and 1 is missing to the next ten, so the printed code ends in 1. The label's own text keeps
    // the 12 digits.
    const std::vector<LabelContentCase> cases = {
        {"EAN-13 of 12 digits gets its check digit", [](Product &p) { p.barcode = QStringLiteral("400638133393"); },
         BarcodeLabelType::ean13, "400638133393", "4006381333931", BarcodeLabelType::ean13, "$12", std::nullopt},
        {"UPC-A of 11 digits gets its check digit",
         [](Product &p) {
             // UPC-A weighs the odd places by 3: 3 × 14 + 16 = 58, so the check digit is 2. The
             // price shows two decimals here, while the whole price of 12 in other rows shows
             // none.
             p.barcode = QStringLiteral("03600029145");
             p.sellingPrice = 12.5;
         },
         BarcodeLabelType::upcA, "03600029145", "036000291452", BarcodeLabelType::upcA, "$12.50", std::nullopt},
        {"Code 39 from the SKU when there is no barcode, in capitals",
         [](Product &p) {
             // The label data keeps the small letters; only the print configuration turns them
             // into capitals. A weight with a fraction shows two decimals.
             p.sku = QStringLiteral("ab-1");
             p.weight = 9.5;
             p.weightUnit = QStringLiteral("kg");
         },
         BarcodeLabelType::code39, "ab-1", "AB-1", BarcodeLabelType::code39, "$12", QStringLiteral("9.50 kg")},
        {"a product sold in variants prints its SKU over its barcode",
         [](Product &p) {
             // The barcode set here is valid and still loses to the SKU, because hasVariants
             // decides first. A whole weight shows no decimals.
             p.hasVariants = true;
             p.barcode = QStringLiteral("4006381333931");
             p.weight = 10;
             p.weightUnit = QStringLiteral("kg");
         },
         BarcodeLabelType::code128, "COF-1", "COF-1", BarcodeLabelType::code128, "$12", QStringLiteral("10 kg")},
        {"no unit means grams; digits are Code 39 too",
         [](Product &p) {
             p.barcode = QStringLiteral("036000291452");
             p.weight = 250;
         },
         BarcodeLabelType::code39, "036000291452", "036000291452", BarcodeLabelType::code39, "$12", QStringLiteral("250 g")},
        {"a weight of 0 gives no weight text; QR takes any text",
         [](Product &p) {
             p.barcode = QStringLiteral("https://shop.example/p1");
             p.weight = 0;
         },
         BarcodeLabelType::qrCode, "https://shop.example/p1", "https://shop.example/p1", BarcodeLabelType::qrCode, "$12",
         std::nullopt},
    };
    // One cubit serves all rows. That works because each row sets its type and loads its product
    // again before anything is checked.
    auto labels = cubit();
    for (const LabelContentCase &c : cases) {
        SCOPED_TRACE(c.what);
        Product p = coffee();
        c.change(p);
        const pos::ProductLabelData data = labelDataFromProduct(p);
        EXPECT_EQ(data.name, QStringLiteral("Iced coffee"));
        EXPECT_EQ(data.barcode, QString::fromUtf8(c.labelBarcode));
        EXPECT_EQ(data.weightText, c.weight);
        EXPECT_EQ(data.currencySymbol, QStringLiteral("$"));

        // Starts from the current design and changes the type only, so the rest of the design
        // stays the same from row to row.
        pos::ProductLabelConfig design = labels->state().config;
        design.barcodeType = c.type;
        labels->updateConfig(design);
        labels->loadProduct(p);
        // Passes for the 12-digit and 11-digit rows too: a missing check digit is accepted and
        // filled in, whereas a wrong one is refused, as the next test shows.
        EXPECT_EQ(labels->validateLabelForPrint(), std::nullopt);
        const pos::ProductLabelConfig print = labels->buildPrintConfig();
        EXPECT_EQ(print.barcodeType, c.printedType);
        EXPECT_EQ(print.barcodeData, QString::fromUtf8(c.printed));
        EXPECT_EQ(print.priceText, QString::fromUtf8(c.price));
        EXPECT_EQ(print.productName, QStringLiteral("Iced coffee"));
    }
}

TEST_F(LabelCubitFixture, AnInvalidLabelIsRefusedBeforeAnythingIsSent) {
    struct Case {
        BarcodeLabelType type;
        QString barcode;
        double price;
        bool showBarcode;
        std::optional<QString> failure;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The first barcode ends in 2 where its digits call for 1. In the NaN row the barcode is
    // valid, so the price alone can cause the refusal. The line break is refused with a text of
    // its own, not with the "invalid for" text of the other types.
    const std::vector<Case> cases = {
        {BarcodeLabelType::ean13, QStringLiteral("4006381333932"), 12, true,
         QStringLiteral("Data \"4006381333932\" is invalid for EAN13")},
        {BarcodeLabelType::code128, QStringLiteral("caf\u00e9"), 12, true, QStringLiteral("Data \"caf\u00e9\" is invalid for CODE128")},
        {BarcodeLabelType::upcA, QString(), 12, true, QStringLiteral("Data \"\" is invalid for UPCA")},
        {BarcodeLabelType::qrCode, QStringLiteral("line\nbreak"), 12, true, QStringLiteral("Barcode contains unsupported characters")},
        {BarcodeLabelType::ean13, QStringLiteral("4006381333931"), nan, true, QStringLiteral("Product price is invalid")},
        // Hidden, the barcode is not checked and the configured type stays.
        {BarcodeLabelType::ean13, QStringLiteral("not digits"), 12, false, std::nullopt},
    };
    auto labels = cubit();
    EXPECT_EQ(labels->validateLabelForPrint(), QStringLiteral("No product data"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.barcode.toStdString());
        pos::ProductLabelConfig design = labels->state().config;
        design.barcodeType = c.type;
        design.showBarcode = c.showBarcode;
        labels->updateConfig(design);
        pos::ProductLabelData data;
        data.name = QStringLiteral("Tea");
        data.price = c.price;
        data.barcode = c.barcode;
        labels->loadLabelData(data);
        EXPECT_EQ(labels->validateLabelForPrint(), c.failure);
        // The accepted row is not printed, as that would reach the printer and break the two zero
        // counts after the loop.
        if (!c.failure) {
            EXPECT_EQ(labels->buildPrintConfig().barcodeType, c.type);
            continue;
        }
        // Printing validates by itself: the same text that validateLabelForPrint returned must
        // turn up as the state's error.
        await(labels->printLabels(2));
        EXPECT_EQ(labels->state().status, ProductLabelStatus::error);
        EXPECT_EQ(labels->state().errorMessage, c.failure);
        EXPECT_FALSE(labels->state().isPrintSuccess);
    }
    // Covers all the rows together: a refused label must not even cause a readiness check, let
    // alone a connection.
    EXPECT_EQ(gate->checks, 0);
    EXPECT_EQ(printer.connectionCount(), 0);
}

TEST_F(LabelCubitFixture, CopiesAreSentOneByOneAndTheFirstRefusedCopyEndsTheRun) {
    // The printer takes copy 1, refuses copy 2 and would take copy 3 again.
    auto labels = cubit(labelService([this](int check) {
        // Check numbers run on over both print runs. The first run makes checks 1 and 2 and stops,
        // so check 3 is the first copy of the second run, and it is there that the printer is
        // switched back to recording.
        if (check == 2) printer.setMode(LoopbackPrinter::Mode::refuse);
        if (check == 3) printer.setMode(LoopbackPrinter::Mode::record);
    }));
    labels->loadProduct(coffee());
    QList<ProductLabelStatus> seen;
    labels->listen(&listenContext, [&](const auto &, const auto &now) { seen << now.status; });

    await(labels->printLabels(3));
    EXPECT_EQ(labels->state().status, ProductLabelStatus::error);
    EXPECT_EQ(labels->state().errorMessage,
              QStringLiteral("Print failed on copy 2 of 3: Printer is offline or not ready on network"));
    EXPECT_FALSE(labels->state().isPrintSuccess);
    // The status changes once to printing for the whole run, not once per copy, and then to the
    // final result.
    EXPECT_EQ(seen, (QList<ProductLabelStatus>{ProductLabelStatus::printing, ProductLabelStatus::error}));
    // Copy 3 is not even tried; a third check would have switched the printer back on.
    EXPECT_EQ(gate->checks, 2);
    ASSERT_TRUE(waitUntil([&] { return jobsReceived() == 1; }));
    EXPECT_TRUE(printer.connections().last().contains("Iced coffee"));
    // The condition is never true, so this simply lets 100 ms pass, in which a wrongly sent
    // further copy would still arrive.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(jobsReceived(), 1);

    // All three arrive when the printer takes them, each as its own job.
    seen.clear();
    await(labels->printLabels(3));
    EXPECT_EQ(labels->state().status, ProductLabelStatus::success);
    EXPECT_TRUE(labels->state().isPrintSuccess);
    EXPECT_EQ(seen, (QList<ProductLabelStatus>{ProductLabelStatus::printing, ProductLabelStatus::success}));
    // One job from the first run and three from this one.
    EXPECT_TRUE(waitUntil([&] { return jobsReceived() == 4; }));

    // Nothing to print: nothing happens.
    await(labels->printLabels(0));
    // Still the two statuses of the last run: a count of 0 publishes no state.
    EXPECT_EQ(seen.size(), 2);
}

TEST_F(LabelCubitFixture, OneLabelPrintsAndAFailureKeepsItsText) {
    auto labels = cubit();
    labels->loadProduct(coffee());
    await(labels->printLabel());
    EXPECT_EQ(labels->state().status, ProductLabelStatus::success);
    EXPECT_TRUE(waitUntil([&] { return jobsReceived() == 1; }));

    printer.setMode(LoopbackPrinter::Mode::refuse);
    await(labels->printLabel());
    EXPECT_EQ(labels->state().status, ProductLabelStatus::error);
    // Here the printer's text stands alone, without the "copy 2 of 3" part that a run of several
    // copies puts before it.
    EXPECT_EQ(labels->state().errorMessage, QStringLiteral("Printer is offline or not ready on network"));

    // Loading a label starts over in idle; the last failure's text stays for the next error.
    labels->loadProduct(coffee());
    EXPECT_EQ(labels->state().status, ProductLabelStatus::idle);
    EXPECT_EQ(labels->state().errorMessage, QStringLiteral("Printer is offline or not ready on network"));
}

TEST_F(LabelCubitFixture, TheDesignIsKeptInThePreferenceStore) {
    auto labels = cubit();
    pos::ProductLabelConfig design = labels->state().config;
    EXPECT_FALSE(design.showAlignmentGuides);
    EXPECT_EQ(design.marginMm, 2.0);
    design.size = pos::LabelSize::size38x25;
    design.barcodeType = BarcodeLabelType::ean13;
    design.marginMm = 1.5;
    labels->updateConfig(design);
    // updateConfig does not hand back anything to await, so the test polls until the design has
    // reached the preferences.
    ASSERT_TRUE(waitUntil([&] { return preferences->contains(ProductLabelCubit::preferenceKey()); }));
    const Json stored = Json::parse(preferences->getString(ProductLabelCubit::preferenceKey())->toStdString());
    // The number of stored keys. A field added to or dropped from the stored design changes it and
    // has to be reflected here.
    EXPECT_EQ(stored.size(), 28u);
    EXPECT_EQ(stored.at("barcodeType"), "ean13");
    EXPECT_EQ(stored.at("showAlignmentGuides"), false);

    // A second cubit that shares only the preferences with the first. The margin of 1.5 differs
    // from the 2.0 it starts with, so equality shows that the design was really loaded.
    auto reopened = cubit();
    await(reopened->loadConfig());
    EXPECT_EQ(reopened->state().config, design);

    // A design stored without the guides key shows them; an unreadable one changes nothing.
    Json older = stored;
    // The stored value was false and a new design starts with false as well, so true can only come
    // from the rule for a missing key.
    older.erase("showAlignmentGuides");
    preferences->setString(ProductLabelCubit::preferenceKey(), QString::fromStdString(older.dump()));
    await(reopened->loadConfig());
    EXPECT_TRUE(reopened->state().config.showAlignmentGuides);
    // Three ways to fail: no JSON at all, JSON that is not an object, and an object whose field
    // has the wrong type.
    for (const char *unreadable : {"not json", "[1, 2]", R"({"marginMm": "wide"})"}) {
        preferences->setString(ProductLabelCubit::preferenceKey(), QString::fromUtf8(unreadable));
        const pos::ProductLabelConfig before = reopened->state().config;
        await(reopened->loadConfig());
        EXPECT_EQ(reopened->state().config, before) << unreadable;
    }
}

TEST_F(LabelCubitFixture, TheLocatorBuildsAFreshHolderOverTheLabelPrinterAndTheStore) {
    // Both dependencies are put in before registerProduct; the printer service goes in under a
    // name, which must match the one the product module asks for.
    Locator locator;
    locator.registerSingleton<Preferences>(preferences);
    locator.registerSingleton<pos::ThermalPrinterService>(labelService(), QStringLiteral("label_printer_service"));
    registerProduct(locator);
    auto sheet = locator.get<ProductLabelCubit>();
    auto designer = locator.get<ProductLabelCubit>();
    EXPECT_NE(sheet, designer);

    pos::ProductLabelConfig design = sheet->state().config;
    design.size = pos::LabelSize::size32x25;
    sheet->updateConfig(design);
    // The two cubits hold separate states, so the size reaches the second one only through the
    // shared preferences and an explicit loadConfig.
    await(designer->loadConfig());
    EXPECT_EQ(designer->state().config.size, pos::LabelSize::size32x25);
    designer->loadProduct(coffee());
    await(designer->printLabel());
    EXPECT_EQ(designer->state().status, ProductLabelStatus::success);
    EXPECT_TRUE(waitUntil([&] { return jobsReceived() == 1; }));
}

} // namespace
} // namespace product
