// The printer profile detail page, its device picker and the receipt print mode sheet, over the
// real profile box, the real printing stack and a loopback TCP printer.

#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/services/box_store.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_device_picker.h"
#include "feature/pos/presentation/printer_settings/profile_detail_page.h"
#include "feature/pos/presentation/printer_settings/profile_detail_tabs.h"
#include "feature/pos/presentation/printer_settings/receipt_element_types.h"
#include "feature/pos/presentation/printer_settings/receipt_print_mode_sheet.h"
#include "feature/pos/presentation/printer_settings/receipt_template_page.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "settings_preferences.h"
#include "support/async.h"
#include "support/loopback_printer.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using testing_support::await;
using testing_support::waitUntil;

namespace pos {
namespace {

using Mode = testing_support::LoopbackPrinter::Mode;

// Saves fail on demand; everything else reaches the real box.
class DetailFailingSaves final : public PrinterProfileRepository {
public:
    explicit DetailFailingSaves(std::shared_ptr<PrinterProfileRepository> inner) : inner_(std::move(inner)) {}
    // Public, so a test can load its profiles normally and switch the failure on just before the
    // save it is about.
    bool failSaves = false;

    QCoro::Task<QList<PrinterProfileEntity>> getAllProfiles() override { return inner_->getAllProfiles(); }
    QCoro::Task<std::optional<PrinterProfileEntity>> getDefaultProfile(PrinterProfile kind) override {
        return inner_->getDefaultProfile(kind);
    }
    QCoro::Task<PrinterProfileEntity> ensureDefaultProfileExists(PrinterConfig config, QString name) override {
        return inner_->ensureDefaultProfileExists(config, name);
    }
    QCoro::Task<> setDefaultProfile(QString id) override { return inner_->setDefaultProfile(id); }
    QCoro::Task<> saveProfile(PrinterProfileEntity profile) override {
        // This is an ordinary function that hands on the inner task, not a coroutine, so the
        // exception leaves at the call itself. The inner repository is not reached and the stored
        // profile stays as it was.
        if (failSaves) throw AppException(QStringLiteral("disk full"));
        return inner_->saveProfile(profile);
    }
    QCoro::Task<> deleteProfile(QString id) override { return inner_->deleteProfile(id); }

private:
    std::shared_ptr<PrinterProfileRepository> inner_;
};

// The kind is written over the one in the given config, so profile and config agree whatever the
// caller passes. Both times are a fixed instant, equal for all profiles made here; a test that
// depends on their order has to shift createdAt itself.
PrinterProfileEntity detailProfile(QString id, QString name, PrinterProfile kind, const PrinterConfig &config) {
    PrinterProfileEntity p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.config = config;
    p.config.profile = kind;
    p.receiptTemplate = ReceiptTemplateEntity::defaults();
    p.createdAt = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    p.updatedAt = p.createdAt;
    return p;
}

// Sets up the whole printing stack on a temporary box, with a host window and a navigator for the
// page. A test first stores profiles with put(), then calls open(), and only then uses find() and
// click(), as these look inside the page that open() created. Results are read back from the box,
// the shared printer cubit, the message cards and the bytes that reached the loopback printer.
class PrinterDetailFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The checks compare complete English sentences, so the shipped texts are loaded instead
        // of bare keys.
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        store = BoxStore::initialise(dir.path());
        store->registerAdapter(std::make_shared<StoredPrinterProfileAdapter>());
        box = store->openRecordBox(QStringLiteral("pos_printer_profiles_v1"));
        // The one wrapper serves both the printing service and the profile cubit, so failSaves
        // affects saves from either side.
        repository = std::make_shared<DetailFailingSaves>(std::make_shared<PrinterProfileRepositoryImpl>(box));
        // Lives in the temporary directory, so no preference carries over from one test to the
        // next.
        preferences = std::make_shared<SettingsPreferences>(dir.filePath(QStringLiteral("preferences.ini")));
        PrinterManager::Parts parts = PrinterManager::standardParts(nullptr); // no Bluetooth radio here
        // Waits between attempts end at once.
        parts.pause = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        auto service = std::make_shared<ThermalPrinterService>(repository, preferences, PrinterProfile::receipt,
                                                               std::make_shared<PrinterManager>(std::move(parts)));
        printer = std::make_shared<PrinterCubit>(service);
        profiles = std::make_shared<PrinterProfileCubit>(
            repository, std::make_shared<onboarding::OnboardingService>(preferences));
        host.resize(1280, 800);
        navigator = new Navigator;
        host.setContent(navigator);
    }

    void TearDown() override {
        // The navigator goes first and takes its pages along while both cubits are still open.
        // Pending events then run before the cubits are closed.
        delete navigator;
        QCoreApplication::processEvents();
        printer->close();
        profiles->close();
        // Localization is one object for the whole process, so its texts are emptied again for the
        // tests that follow.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    }

    // Address and port are read from the running loopback printer. With a single attempt, a
    // refused connection is reported without repeats. Tests also use the result as the expected
    // value when they compare a saved config.
    PrinterConfig atLoopback() const {
        PrinterConfig config = PrinterConfig::defaultReceipt();
        config.ipAddress = loopback.host();
        config.port = loopback.port();
        config.maxRetries = 1;
        return config;
    }

    // Writes straight to the box, past the repository and its failSaves switch. The profile cubit
    // does not learn of it, so call this before open(), which loads the list.
    void put(const PrinterProfileEntity &p) { box->put(p.id, StoredPrinterProfile::fromEntity(p)); }
    // Reads the box afresh through the repository, not the cubit's state, so it shows what was
    // really saved. An unknown id marks the test as failed and returns an empty profile, and the
    // test runs on.
    PrinterProfileEntity stored(const QString &id) {
        for (const auto &p : await(repository->getAllProfiles()))
            if (p.id == id) return p;
        ADD_FAILURE() << "no stored profile " << id.toStdString();
        return {};
    }

    ProfileDetailPage *open(const QString &id) {
        // The profiles are loaded before the page is built, so the page finds its profile from the
        // start.
        await(profiles->loadProfiles());
        // The builder stores the page pointer as a side effect, and open() returns that pointer.
        // The navigator's parent widget owns the page, not the fixture.
        navigator->push(PageRoute{{QStringLiteral("printer_profile"), {}}, [this, id](QWidget *parent) -> QWidget * {
            return page = new ProfileDetailPage(profiles, printer, id, parent);
        }});
        host.show();
        QCoreApplication::processEvents();
        return page;
    }

    template <class W>
    W *find(const char *name) const {
        // Searches the page's whole widget tree, including the picker inside the connection tab,
        // and gives null when no widget has that name and type.
        return page->findChild<W *>(QString::fromLatin1(name));
    }
    // Sends a real mouse click, which a disabled button would silently swallow, so the enabled
    // state is checked first. A failed ASSERT leaves this helper but not the calling test.
    void click(const char *name) {
        auto *button = find<QPushButton>(name);
        ASSERT_TRUE(button) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Matches part of a label's text in the cards currently in the host. An older card with the
    // same text also counts, so call clearMessages() before waiting for a repeat of a message.
    bool messageShown(const QString &text) const {
        for (auto *card : host.findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(text)) return true;
        return false;
    }
    void clearMessages() {
        // The loop runs over a list that findChildren has already filled, so deleting the cards
        // does not disturb it.
        for (auto *card : host.findChildren<AppMessageCard *>()) delete card;
    }
    // Sums over all connections, because a later job may open a new one; growth of the sum then
    // means that something more was sent.
    qsizetype loopbackBytes() const {
        qsizetype total = 0;
        for (const auto &bytes : loopback.connections()) total += bytes.size();
        return total;
    }
    bool idle() const { return printer->state().status == PrinterJobStatus::idle; }

    // Writes to a screenshots folder next to the directory of the test program and creates it if
    // needed. Pending events run first, so the picture shows the current layout.
    void saveShot(const QString &name) {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(folder);
        QCoreApplication::processEvents();
        const QImage image = host.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QDir(folder).absoluteFilePath(name)));
    }

    // Declared first and so destroyed last, after the store and preferences whose files lie in it.
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<RecordBox> box;
    std::shared_ptr<DetailFailingSaves> repository;
    std::shared_ptr<SettingsPreferences> preferences;
    std::shared_ptr<PrinterCubit> printer;
    std::shared_ptr<PrinterProfileCubit> profiles;
    testing_support::LoopbackPrinter loopback;
    OverlayHost host;
    Navigator *navigator = nullptr;
    // Set by open() and not owned here. A test that deletes the page itself must also reset this
    // pointer.
    ProfileDetailPage *page = nullptr;
};

// ---- Device picker ---------------------------------------------------------------------------

class DevicePickerTest : public PrinterDetailFixture {
protected:
    // Each call pushes another picker on the navigator, and the picker member then points to the
    // newest. Every config the picker hands out is added to picked, so the list shows both how
    // often it reported and what.
    PrinterDevicePicker *makePicker(PrinterConfig config) {
        navigator->push(PageRoute{{QStringLiteral("picker"), {}}, [this, config](QWidget *parent) -> QWidget * {
            return picker = new PrinterDevicePicker(printer, config, [this](PrinterConfig c) { picked.append(c); }, parent);
        }});
        host.show();
        QCoreApplication::processEvents();
        return picker;
    }
    // Like find(), but limited to the current picker, so earlier pickers still on the navigator
    // are not searched.
    template <class W>
    W *part(const char *name) const {
        return picker->findChild<W *>(QString::fromLatin1(name));
    }
    PrinterDevicePicker *picker = nullptr;
    QList<PrinterConfig> picked;
};

TEST_F(DevicePickerTest, PortTextIsReadAsIsOrRefusedOutsideTheRange) {
    // Typed key by key the port stays as typed; what is no port says so under the field and
    // connects nothing, never falling back to another port.
    const struct {
        const char *typed;
        std::optional<int> port;
        const char *message;
    } typed[] = {{"0", std::nullopt, "Enter 1 or more"},
                 {"1", 1, ""},
                 {"65535", 65535, ""},
                 {"65536", std::nullopt, "Enter 65535 or less"},
                 {"-1", std::nullopt, "Enter 1 or more"},
                 {"abc", std::nullopt, "Enter a number, like 1,250.50"},
                 {"+80", std::nullopt, "Enter a number, like 1,250.50"},
                 {"91.5", std::nullopt, "Enter a whole number"},
                 {" 9101 ", 9101, ""},
                 {"12345678901234567890123", std::nullopt, "This number is too large"},
                 {"", 9100, ""}};
    // Starts as a USB config and then moves to the network tab, so the checks can tell that the
    // connection type changes while the USB path is kept.
    PrinterConfig start = PrinterConfig::defaultReceipt();
    start.usbDevicePath = QStringLiteral("/dev/usb/lp0");
    start.connectionType = PrinterConnectionType::usb;
    makePicker(start);
    part<QTabBar>("pickerTabs")->setCurrentIndex(PrinterDevicePicker::network);
    // The whole table runs twice, with the window active and not active, since reading the port
    // must not depend on that.
    for (const bool active : {true, false}) {
        for (const auto &c : typed) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            // The picker stays the same for all entries, so earlier choices are removed before the
            // count below.
            picked.clear();
            auto *port = part<QLineEdit>("pickerPort");
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, &host, port));
            // The address is typed with surrounding spaces and must arrive as plain 10.1.2.3.
            testing_support::retypeKeyByKey(part<QLineEdit>("pickerIpAddress"), QStringLiteral("  10.1.2.3 "));
            testing_support::retypeKeyByKey(port, QString::fromLatin1(c.typed));
            QTest::mouseClick(part<QPushButton>("pickerConnect"), Qt::LeftButton);
            // Connect must not rewrite the field, whether the entry is accepted or refused.
            EXPECT_EQ(port->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(part<QLabel>("pickerPortError")->text(), QString::fromLatin1(c.message));
            if (!c.port) {
                EXPECT_TRUE(picked.isEmpty());
                continue;
            }
            ASSERT_EQ(picked.size(), 1);
            EXPECT_EQ(picked[0].connectionType, PrinterConnectionType::network);
            EXPECT_EQ(picked[0].ipAddress, QStringLiteral("10.1.2.3"));
            EXPECT_EQ(picked[0].port, *c.port);
            // The other transport's fields stay.
            EXPECT_EQ(picked[0].usbDevicePath, QStringLiteral("/dev/usb/lp0"));
        }
    }

    picked.clear();
    // A blank address with a valid port shows that the address alone is enough to prevent a
    // choice.
    part<QLineEdit>("pickerIpAddress")->setText(QStringLiteral("   "));
    part<QLineEdit>("pickerPort")->setText(QStringLiteral("9100"));
    QTest::mouseClick(part<QPushButton>("pickerConnect"), Qt::LeftButton);
    EXPECT_TRUE(picked.isEmpty());
}

TEST_F(DevicePickerTest, OpensOnTheConfiguredTabAndOnlyATabChangeStartsDiscovery) {
    const struct {
        PrinterConnectionType type;
        int tab;
    } cases[] = {{PrinterConnectionType::network, PrinterDevicePicker::network},
                 {PrinterConnectionType::bluetooth, PrinterDevicePicker::bluetooth},
                 {PrinterConnectionType::usb, PrinterDevicePicker::usb}};
    for (const auto &c : cases) {
        PrinterConfig config = PrinterConfig::defaultReceipt();
        config.connectionType = c.type;
        // Building the picker selects the tab of the config's connection type. That first
        // selection must not count as a tab change, so no scan is running afterwards.
        EXPECT_EQ(makePicker(config)->currentTab(), c.tab);
        EXPECT_FALSE(printer->state().isScanning);
    }

    PrinterConfig usb = PrinterConfig::defaultReceipt();
    usb.connectionType = PrinterConnectionType::usb;
    makePicker(usb);
    // isVisibleTo asks whether the label would show if the picker did, so the answer does not
    // depend on the state of the window.
    EXPECT_TRUE(part<QLabel>("pickerUsbEmpty")->isVisibleTo(picker));
    // Records each scanning flag. The waits below look only for the end of a scan and would also
    // pass if none had begun; the first recorded value proves that one started. value(0) gives
    // false for an empty list, so a missing scan fails the check without an invalid access.
    QList<bool> scanning;
    printer->listen(picker, [&](const PrinterState &, const PrinterState &now) { scanning << now.isScanning; });
    // Bluetooth without a radio: the scan ends at once, without an error text or a device.
    part<QTabBar>("pickerTabs")->setCurrentIndex(PrinterDevicePicker::bluetooth);
    ASSERT_TRUE(waitUntil([&] { return !printer->state().isScanning; }));
    EXPECT_EQ(scanning.value(0), true);
    EXPECT_TRUE(printer->state().bluetoothDevices.isEmpty());
    auto *scan = part<QPushButton>("pickerScan");
    EXPECT_TRUE(scan->isEnabled());
    EXPECT_EQ(scan->text(), QStringLiteral("Scan"));
    EXPECT_TRUE(part<QLabel>("pickerBluetoothEmpty")->isVisibleTo(picker));
    EXPECT_EQ(part<QLabel>("pickerBluetoothEmpty")->text(),
              QStringLiteral("No Bluetooth devices found.\nTap Scan to discover printers."));

    // The Scan button itself scans again, and ends just as cleanly.
    scanning.clear();
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !printer->state().isScanning; }));
    EXPECT_EQ(scanning.value(0), true);
    EXPECT_TRUE(picked.isEmpty());

    // The USB tab lists the serial devices and print queues, and ends the scan mark either way.
    scanning.clear();
    part<QTabBar>("pickerTabs")->setCurrentIndex(PrinterDevicePicker::usb);
    // Allows up to 40 seconds, as the time for this listing depends on the machine.
    ASSERT_TRUE(waitUntil([&] { return !printer->state().isScanning; }, std::chrono::seconds(40)));
    EXPECT_EQ(scanning.value(0), true);
    EXPECT_EQ(part<QPushButton>("pickerRefresh")->text(), QStringLiteral("Refresh"));
    // The machine may have no device at all, in which case the loop checks nothing. For those
    // found, the form of the path is all that can be expected.
    for (const auto &device : printer->state().usbDevices)
        EXPECT_TRUE(device.path.startsWith(QLatin1String("/dev/")) || device.path.startsWith(QLatin1String("cups:")))
            << device.path.toStdString();
}

TEST_F(DevicePickerTest, ATypedDevicePathIsTrimmedAndKeepsTheNetworkAddress) {
    PrinterConfig config = PrinterConfig::defaultReceipt();
    config.ipAddress = QStringLiteral("10.0.0.9");
    config.connectionType = PrinterConnectionType::usb;
    makePicker(config);
    EXPECT_EQ(part<QLineEdit>("pickerManualPath")->placeholderText().contains(QLatin1String("/dev/ttyUSB0")), true);

    // A path of nothing but spaces counts as empty and reports no choice.
    part<QLineEdit>("pickerManualPath")->setText(QStringLiteral("   "));
    QTest::mouseClick(part<QPushButton>("pickerUse"), Qt::LeftButton);
    EXPECT_TRUE(picked.isEmpty());

    part<QLineEdit>("pickerManualPath")->setText(QStringLiteral("  /dev/ttyUSB0 "));
    QTest::mouseClick(part<QPushButton>("pickerUse"), Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0], config.copyWith({.usbDevicePath = std::optional(QStringLiteral("/dev/ttyUSB0"))}));
}

// ---- Detail page: connection -----------------------------------------------------------------

TEST_F(PrinterDetailFixture, TheConnectionTabTestsAndPrintsOnTheLoopbackPrinter) {
    put(detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, atLoopback()));
    open(QStringLiteral("p1"));
    // Tab 1 is the connection tab, between Configure at 0 and Template at 2.
    page->tabs()->setCurrentIndex(1);
    EXPECT_FALSE(page->property("printerConnected").toBool());

    click("testConnection");
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Printer operation successful.")); }));
    ASSERT_TRUE(waitUntil([&] { return idle(); })); // the page resets the status after its message
    EXPECT_TRUE(page->property("printerConnected").toBool());
    // The Test Connection button also sends data to the printer, unlike the check that follows a
    // save.
    ASSERT_TRUE(waitUntil([&] { return loopbackBytes() > 0; }));
    // Serves as the baseline: the later test page must raise the sum above it.
    const qsizetype afterCheck = loopbackBytes();

    // The next message has the same text, so the old card has to go or the wait would end at once.
    clearMessages();
    click("printTest");
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Printer operation successful.")); }));
    ASSERT_TRUE(waitUntil([&] { return loopbackBytes() > afterCheck; }));

    clearMessages();
    // From here on the printer refuses connections, and this stays so for the test page further
    // down.
    loopback.setMode(Mode::refuse);
    click("testConnection");
    const QString unreachable = QStringLiteral("Cannot reach printer at 127.0.0.1:%1").arg(loopback.port());
    ASSERT_TRUE(waitUntil([&] { return messageShown(unreachable); }));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_FALSE(page->property("printerConnected").toBool());
    // The error text goes with the reset to idle; it does not linger in the shared cubit after the
    // page has shown it.
    EXPECT_FALSE(printer->state().errorMessage);

    // A page that goes in the same turn as a failed test page still leaves the shared printer idle.
    clearMessages();
    QObject watcher;
    bool failed = false;
    printer->listen(&watcher, [&](const PrinterState &, const PrinterState &now) {
        // The second condition ignores any further error state once the page is gone.
        if (now.status != PrinterJobStatus::error || !page) return;
        failed = true;
        // The member is cleared before the delete runs, so code triggered by the destructor
        // already sees no page, and the wait below can use the null pointer as its signal.
        delete std::exchange(page, nullptr);  // after the page has seen the outcome
    });
    click("printTest");
    ASSERT_TRUE(waitUntil([&] { return !page; }));
    EXPECT_TRUE(failed);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
}

TEST_F(PrinterDetailFixture, SaveSettingsStoresThePickedPrinterThenChecksIt) {
    PrinterConfig elsewhere = atLoopback();
    // A different address from the loopback's, so the stored profile can match only after a real
    // save.
    elsewhere.ipAddress = QStringLiteral("10.255.255.1");
    put(detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, elsewhere));
    open(QStringLiteral("p1"));
    page->tabs()->setCurrentIndex(1);
    EXPECT_FALSE(find<QPushButton>("saveConnection")->isEnabled());

    find<QLineEdit>("pickerIpAddress")->setText(loopback.host());
    find<QLineEdit>("pickerPort")->setText(QString::number(loopback.port()));
    // Connect merely makes the typed address a pending choice on the page; the box and the printer
    // cubit change with Save.
    click("pickerConnect");
    ASSERT_TRUE(page->connectionTab()->pending());
    EXPECT_EQ(stored(QStringLiteral("p1")).config.ipAddress, QStringLiteral("10.255.255.1")); // nothing stored yet

    click("saveConnection");
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Connection settings saved.")); }));
    // Only the address differed before, so equality with the full config also shows that no other
    // field was touched.
    EXPECT_EQ(stored(QStringLiteral("p1")).config, atLoopback());
    EXPECT_EQ(printer->state().config.ipAddress, loopback.host()); // the receipt printer follows
    EXPECT_FALSE(page->connectionTab()->pending());
    // The check that follows reaches the printer and prints nothing: a test page only from its
    // own button.
    ASSERT_TRUE(waitUntil([&] { return page->property("printerConnected").toBool() && idle(); }));
    // The check may open a connection but must not send a byte, as otherwise every save would
    // waste paper.
    EXPECT_EQ(loopbackBytes(), 0);
    EXPECT_FALSE(messageShown(QStringLiteral("Printer operation successful.")));
    click("printTest");
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Printer operation successful.")); }));
    ASSERT_TRUE(waitUntil([&] { return loopbackBytes() > 0; }));
}

// A port typed key by key is the pending choice at once, without Connect: Save follows it and
// stores that port; a port no printer can have says so under the field and keeps Save off.
TEST_F(PrinterDetailFixture, APortTypedKeyByKeyIsWhatSaveStores) {
    PrinterConfig elsewhere = atLoopback();
    elsewhere.port = 9100;
    put(detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, elsewhere));
    open(QStringLiteral("p1"));
    page->tabs()->setCurrentIndex(1);
    auto *port = find<QLineEdit>("pickerPort");
    auto *save = find<QPushButton>("saveConnection");
    // Nothing has been typed yet, so there is no choice to save.
    ASSERT_FALSE(save->isEnabled());

    // A good port first, so each refused one shows it cannot stay behind a stale choice.
    const struct {
        const char *typed;
        const char *message;
    } refused[] = {{"0", "Enter 1 or more"},
                   {"65536", "Enter 65535 or less"},
                   {"70000", "Enter 65535 or less"},
                   {"91o0", "Enter a number, like 1,250.50"},
                   {"abc", "Enter a number, like 1,250.50"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.typed);
        // This makes Save available, so the refused entry that follows has to switch it off again
        // and cannot pass merely because it was off before.
        testing_support::retypeKeyByKey(port, QStringLiteral("9101"));
        EXPECT_TRUE(save->isEnabled());
        testing_support::retypeKeyByKey(port, QString::fromLatin1(c.typed));
        EXPECT_EQ(port->text(), QString::fromLatin1(c.typed));
        EXPECT_EQ(find<QLabel>("pickerPortError")->text(), QString::fromLatin1(c.message));
        EXPECT_FALSE(save->isEnabled());
    }

    // Mended with Backspace into the loopback's port, then saved without Connect.
    const QString wanted = QString::number(loopback.port());
    // One digit too many, then removed. With a loopback port of 45000 the field first holds
    // 450007, which is above 65535, and Backspace brings it back to 45000, clearing the message.
    testing_support::retypeKeyByKey(port, wanted + QLatin1Char('7'));
    QTest::keyClick(port, Qt::Key_End);
    QTest::keyClick(port, Qt::Key_Backspace);
    ASSERT_EQ(port->text(), wanted);
    EXPECT_EQ(find<QLabel>("pickerPortError")->text(), QString());
    ASSERT_TRUE(save->isEnabled()) << "a typed port needs no Connect";
    EXPECT_EQ(stored(QStringLiteral("p1")).config.port, 9100) << "nothing is stored before Save";
    click("saveConnection");
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Connection settings saved.")); }));
    EXPECT_EQ(stored(QStringLiteral("p1")).config, atLoopback());
    EXPECT_EQ(printer->state().config.port, loopback.port());
    // Waits for the check after the save to finish. Save is then off again, as the stored port and
    // the typed one are the same.
    ASSERT_TRUE(waitUntil([&] { return idle() && printer->state().isConnected; }));
    EXPECT_FALSE(save->isEnabled());

    // An emptied address names no printer: Save stays off.
    testing_support::retypeKeyByKey(port, QStringLiteral("9102"));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_TRUE(save->isEnabled());
    testing_support::retypeKeyByKey(find<QLineEdit>("pickerIpAddress"), QString());
    EXPECT_FALSE(save->isEnabled());
}

// ---- Detail page: configure ------------------------------------------------------------------

TEST_F(PrinterDetailFixture, ConfigureSavesANormalisedReceiptProfileThroughTheBox) {
    // A receipt profile stored with a label language. The page offers escPos as the single choice,
    // and the save below must replace the stored zpl with it.
    PrinterConfig zpl = atLoopback();
    zpl.printerLanguage = PrinterLanguage::zpl;
    put(detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, zpl));
    open(QStringLiteral("p1"));

    auto *language = find<QComboBox>("printerLanguage");
    ASSERT_EQ(language->count(), 1);
    EXPECT_EQ(language->currentText(), QStringLiteral("escPos"));
    // The shown language already differs from the stored one, but that alone does not count as an
    // edit by the user.
    EXPECT_FALSE(find<QPushButton>("configureSave")->isEnabled());
    EXPECT_TRUE(find<QLabel>("receiptNote")->isVisibleTo(page));
    EXPECT_EQ(find<QLabel>("retryDelayTitle")->text(), QStringLiteral("Retry Delay: 2.0s"));

    // One slider step is half a second: 2.0s becomes 2.5s, which is saved as 2500 milliseconds.
    find<QSlider>("retryDelay")->triggerAction(QSlider::SliderSingleStepAdd);
    EXPECT_EQ(find<QLabel>("retryDelayTitle")->text(), QStringLiteral("Retry Delay: 2.5s"));
    auto *output = find<QComboBox>("receiptOutput");
    output->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice and not for setCurrentIndex, so the test emits
    // it itself to reach the page's handler.
    Q_EMIT output->activated(1);
    EXPECT_EQ(find<QLabel>("outputNote")->text(),
              QStringLiteral("Receipts render to a PDF and open the system print dialog — works with any installed/PDF printer."));
    find<QLineEdit>("profileName")->setText(QStringLiteral("   "));
    // The blank name does not block saving, since the other edits are valid.
    EXPECT_TRUE(find<QPushButton>("configureSave")->isEnabled());

    click("configureSave");
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Settings saved.")); }));
    const PrinterProfileEntity saved = stored(QStringLiteral("p1"));
    EXPECT_EQ(saved.name, QStringLiteral("Front Counter")); // a blank name keeps the old one
    EXPECT_EQ(saved.config.printerLanguage, PrinterLanguage::escPos);
    EXPECT_EQ(saved.config.retryDelayMs, 2500);
    EXPECT_EQ(saved.config.receiptOutputMode, ReceiptOutputMode::pdf);
    EXPECT_EQ(saved.config.ipAddress, loopback.host()); // connection fields untouched
    // Not the default receipt profile, yet the receipt printer takes its configuration.
    EXPECT_EQ(printer->state().config.retryDelayMs, 2500);
    // The saved values are the new starting point, so the button is off until the next edit.
    EXPECT_FALSE(find<QPushButton>("configureSave")->isEnabled());
}

TEST_F(PrinterDetailFixture, AFailedSaveKeepsTheEditsAndChangesNoPrinter) {
    put(detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, atLoopback()));
    open(QStringLiteral("p1"));
    // Taken after opening, so the comparison at the end covers just the effect of the failed save.
    const PrinterConfig before = printer->state().config;
    // Switched on after the page is open, so loading works and only the saves fail.
    repository->failSaves = true;

    auto *paper = find<QComboBox>("paperWidth");
    // The first entry is the 58 mm paper. The working config must still hold it after the failure,
    // so the user can try again without repeating the edit.
    paper->setCurrentIndex(0);
    Q_EMIT paper->activated(0);
    click("configureSave");
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("disk full")); }));
    EXPECT_FALSE(messageShown(QStringLiteral("Settings saved.")));
    EXPECT_TRUE(page->configureTab()->isChanged());
    EXPECT_EQ(page->configureTab()->workingConfig().paperWidth, PaperWidth::mm58);
    EXPECT_EQ(printer->state().config, before);

    page->tabs()->setCurrentIndex(1);
    // The address and port fields are untouched, yet Connect still makes their values a pending
    // choice that Save can take up.
    click("pickerConnect");
    click("saveConnection");
    ASSERT_TRUE(waitUntil([&] { return profiles->state().status == PrinterProfileStatus::error; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(messageShown(QStringLiteral("Connection settings saved.")));
    // The choice survives the failed save and can be saved again.
    EXPECT_TRUE(page->connectionTab()->pending());
    EXPECT_EQ(loopback.connectionCount(), 0); // no check started
}

TEST_F(PrinterDetailFixture, ALabelProfileOffersItsLanguagesAndLeavesTheReceiptPrinterAlone) {
    PrinterConfig label = PrinterConfig::defaultLabel();
    put(detailProfile(QStringLiteral("l1"), QStringLiteral("Shelf Labels"), PrinterProfile::label, label));
    open(QStringLiteral("l1"));
    const PrinterConfig before = printer->state().config;

    auto *language = find<QComboBox>("printerLanguage");
    // A label profile has four languages to choose from, where a receipt profile has one.
    EXPECT_EQ(language->count(), 4);
    EXPECT_EQ(language->currentText(), QStringLiteral("tsc"));
    // The output mode concerns receipts alone, so the box is hidden here though it still exists in
    // the page.
    EXPECT_FALSE(find<QComboBox>("receiptOutput")->isVisibleTo(page));
    // The second entry is zpl, as the stored value below confirms.
    language->setCurrentIndex(1);
    Q_EMIT language->activated(1);
    click("configureSave");
    ASSERT_TRUE(waitUntil([&] { return messageShown(QStringLiteral("Settings saved.")); }));
    EXPECT_EQ(stored(QStringLiteral("l1")).config.printerLanguage, PrinterLanguage::zpl);
    // Saving a receipt profile passes its config on to the receipt printer; saving this one must
    // not.
    EXPECT_EQ(printer->state().config, before);
}

// ---- Detail page: which profile, template -----------------------------------------------------

TEST_F(PrinterDetailFixture, AReloadWithoutTheShownProfileFallsBackAndAnEmptyListShowsNotFound) {
    put(detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, atLoopback()));
    auto second = detailProfile(QStringLiteral("p2"), QStringLiteral("Back Office"), PrinterProfile::receipt, atLoopback());
    // A minute later than the first profile, so the two are not tied on their creation time.
    second.createdAt = second.createdAt.addSecs(60);
    put(second);
    open(QStringLiteral("p2"));
    EXPECT_TRUE(find<QLabel>("templateProfileName")->text() == QStringLiteral("Back Office"));

    // Deleted through the cubit while the page is open, so the page has to react to the reloaded
    // list. It moves to the remaining profile in the template tab and the name field alike.
    await(profiles->deleteProfile(QStringLiteral("p2")));
    EXPECT_EQ(find<QLabel>("templateProfileName")->text(), QStringLiteral("Front Counter"));
    EXPECT_EQ(find<QLineEdit>("profileName")->text(), QStringLiteral("Front Counter"));

    // With no profile left to fall back to, the page stays open and shows a note instead.
    await(profiles->deleteProfile(QStringLiteral("p1")));
    EXPECT_TRUE(find<QLabel>("profileNotFound")->isVisibleTo(page));
    EXPECT_EQ(find<QLabel>("profileNotFound")->text(), QStringLiteral("Profile not found."));
}

TEST_F(PrinterDetailFixture, TheTemplateTabCountsVisibleElementsInOrderAndOpensTheEditor) {
    auto profile = detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, atLoopback());
    QList<ReceiptTemplateElement> elements;
    for (int i = 0; i < 30; ++i) {
        ReceiptTemplateElement element;
        element.type = i == 0 ? ReceiptElementType::footer : ReceiptElementType::customText;
        element.order = 30 - i; // stored backwards
        // True for elements 0, 1 and 2, which gives the "3 of 30" below.
        element.visible = i < 3;
        element.customText = QStringLiteral("line %1").arg(i);
        elements << element;
    }
    profile.receiptTemplate = profile.receiptTemplate.copyWith(elements);
    put(profile);
    open(QStringLiteral("p1"));
    page->tabs()->setCurrentIndex(2);

    EXPECT_EQ(find<QLabel>("templateVisibleCount")->text(), QStringLiteral("3 of 30 elements visible"));
    // findChildren lists siblings in the order they were added, so the first and last labels stand
    // for the first and last rows.
    const auto titles = page->templateTab()->findChildren<QLabel *>(QStringLiteral("templateRowTitle"));
    const auto subtitles = page->templateTab()->findChildren<QLabel *>(QStringLiteral("templateRowSubtitle"));
    // Hidden elements have a row too; visibility affects the count in the heading but not the
    // list.
    ASSERT_EQ(titles.size(), 30);
    ASSERT_EQ(subtitles.size(), 30);
    EXPECT_EQ(titles.last()->text(), QStringLiteral("Footer")); // the highest order comes last
    EXPECT_EQ(subtitles.first()->text(), QStringLiteral("line 29"));

    click("editTemplate");
    // The cast gives null for a page of another type, so this confirms that the editor is now on
    // top. A depth of 2 means that the detail page is still beneath it.
    EXPECT_TRUE(qobject_cast<ReceiptTemplatePage *>(navigator->currentPage()));
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(PrinterDetailFixture, ScreenshotsOfTheThreeTabs) {
    put(detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, atLoopback()));
    open(QStringLiteral("p1"));
    // The names must follow the order of the tabs on the page, because the same index selects both
    // the tab and the file name.
    const char *tabs[] = {"configure", "connection", "template"};
    // One wide and one narrow, tall window. The first picture is named
    // printer_profile_configure_tab_1440x900.png.
    for (const QSize size : {QSize(1440, 900), QSize(800, 1000)}) {
        host.resize(size);
        for (int i = 0; i < 3; ++i) {
            page->tabs()->setCurrentIndex(i);
            saveShot(QStringLiteral("printer_profile_%1_tab_%2x%3.png")
                         .arg(QLatin1String(tabs[i]))
                         .arg(size.width())
                         .arg(size.height()));
        }
    }
}

// ---- Print mode sheet ------------------------------------------------------------------------

// These screens keep their fixed English texts in a Khmer session, where shared texts are Khmer.
TEST_F(PrinterDetailFixture, AKhmerSessionStillShowsTheEnglishTexts) {
    const QString translations = assetsDirectory() + QStringLiteral("/translations");
    Localization::instance().init(nullptr, translations, QStringLiteral("km"));
    ASSERT_EQ(Localization::instance().languageCode(), QStringLiteral("km"));
    // Proves that the Khmer texts are really in use. Without this, the English checks below would
    // also pass if the language switch had done nothing.
    EXPECT_NE(i18n(QStringLiteral("common.cancel")), QStringLiteral("Cancel"));
    put(detailProfile(QStringLiteral("p1"), QStringLiteral("Front Counter"), PrinterProfile::receipt, atLoopback()));
    open(QStringLiteral("p1"));
    EXPECT_EQ(page->tabs()->tabText(0), QStringLiteral("Configure"));
    EXPECT_EQ(page->tabs()->tabText(1), QStringLiteral("Connection"));
    EXPECT_EQ(page->tabs()->tabText(2), QStringLiteral("Template"));
    EXPECT_EQ(receiptElementLabel(ReceiptElementType::storeName), QStringLiteral("Store Name"));
    EXPECT_EQ(i18n(QStringLiteral("printer_detail.print_mode.title")), QStringLiteral("Print receipt"));
    // TearDown empties the English texts but does not change the language, so English is restored
    // here.
    Localization::instance().init(nullptr, translations, QStringLiteral("en"));
}

TEST_F(PrinterDetailFixture, ThePrintModeSheetGivesEachChoiceAndNothingWhenDismissed) {
    host.show();
    const struct {
        const char *button; // none: dismissed
        std::optional<ReceiptPrintAction> action;
    } cases[] = {{"receiptModeThermal", ReceiptPrintAction::thermal},
                 {"receiptModePdfPrint", ReceiptPrintAction::pdfPrint},
                 {"receiptModePdfShare", ReceiptPrintAction::pdfShare},
                 {nullptr, std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button ? c.button : "dismissed");
        // The task is kept and not awaited yet, because it finishes only once the sheet has been
        // answered below.
        auto asking = ReceiptPrintModeSheet::show(navigator);
        ModalSheet *sheet = nullptr;
        // Sheets that are already closing are skipped, as the one from the previous case may still
        // be among the host's children.
        ASSERT_TRUE(waitUntil([&] {
            for (auto *open : host.findChildren<ModalSheet *>())
                if (!open->isClosing() && open->content()->objectName() == QLatin1String("ReceiptPrintModeSheet")) sheet = open;
            return sheet != nullptr;
        }));
        // Brings the sheet to its final position, so the click lands on the button and not beside
        // a moving one.
        sheet->finishAnimationForTesting();
        if (c.button)
            QTest::mouseClick(sheet->content()->findChild<QPushButton *>(QString::fromLatin1(c.button)), Qt::LeftButton);
        else
            QTest::keyClick(sheet, Qt::Key_Escape);
        // The task yields the action of the button pressed. Escape yields an empty value, which a
        // caller can tell apart from each of the three choices.
        EXPECT_EQ(await(std::move(asking)), c.action);
        // Lets events left over from the closed sheet run before the next one opens.
        QCoreApplication::processEvents();
    }
}

} // namespace
} // namespace pos
