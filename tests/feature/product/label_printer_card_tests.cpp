// The label printer card of the print label sheet: its status chip, its header lines, and the
// inline editor's save against the real label printer holder and preference file.

#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/holder_scope.h"
#include "feature/product/presentation/label/printer_status_card.h"
#include "label_screens_fixture.h"
#include "support/log_capture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace product;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Shows the card on a page of its own with a real printer cubit. The card's test request runs a
// callback that counts it and starts a connection check, and the cubit's new states flow back into
// the card.
struct LabelCardScreen : label_testing::LabelScreens {
    std::shared_ptr<pos::PrinterCubit> cubit;
    // Owned by the page it is built on; null until showCard() has run.
    PrinterStatusCard *card = nullptr;
    // Times the card has asked for a connection test, by its button or after a save.
    int tests = 0;

    // The card inside the window, following the holder as the sheet makes it do.
    void showCard(pos::PrinterConfig config, int width = 520) {
        // The configuration is saved before the cubit is made and initialised, so the card starts
        // from stored settings and storedPort() has something to read.
        labelService->updateConfig(config);
        await(labelService->saveConfig());
        // The locator makes a new cubit at each lookup, so this one is kept for the card, the test
        // and TearDown.
        cubit = sl.get<pos::PrinterCubit>(QStringLiteral("label_printer_cubit"));
        await(cubit->initialize());
        navigator->push({{QStringLiteral("card"), {}}, [this, width](QWidget *parent) {
            auto *page = new QWidget(parent);
            // Provided on the page, above the card, so that widgets below it can look the cubit
            // up.
            HolderScope::provide<pos::PrinterCubit>(page, cubit);
            card = new PrinterStatusCard(cubit->state(), [this] {
                ++tests;
                // The check runs on its own, so a click returns before the result is known and
                // tests must wait for the state.
                detached(cubit->checkConnection(), "[LabelCardTest]");
            }, page);
            cubit->listen(card, [this](const pos::PrinterState &, const pos::PrinterState &now) { card->setState(now); });
            card->setGeometry(0, 0, width, 420);
            return page;
        }});
        QCoreApplication::processEvents();
    }

    void TearDown() override {
        // Closed before the base deletes the window; a test that never showed the card has no
        // cubit.
        if (cubit) cubit->close();
        label_testing::LabelScreens::TearDown();
    }

    // Tells two cases apart: no value when nothing is stored, and -1 when a configuration is
    // stored without a port.
    std::optional<int> storedPort() const {
        const auto text = preferences->getString(QStringLiteral("printer_config_v1_label"));
        if (!text) return std::nullopt;
        const Json json = Json::parse(text->toStdString());
        return json.value("port", -1);
    }
};

} // namespace

// Checks the choice of chip text and colour as a plain function of the state, with no window.
TEST(LabelPrinterCardRules, StatusTable) {
    const auto scheme = AppTheme::light().colors();
    struct StatusCase {
        pos::PrinterJobStatus status;
        bool connected;
        QString key;
        QColor color;
    };
    const StatusCase statuses[] = {
        // Connecting wins over a connection already known.
        {pos::PrinterJobStatus::connecting, true, "product.label.printer_status.connecting", scheme.tertiary},
        {pos::PrinterJobStatus::idle, true, "product.label.printer_status.connected", QColor(0xFF2E7D32)},
        {pos::PrinterJobStatus::success, true, "product.label.printer_status.connected", QColor(0xFF2E7D32)},
        {pos::PrinterJobStatus::error, false, "product.label.printer_status.not_connected", scheme.error},
        {pos::PrinterJobStatus::idle, false, "product.label.printer_status.not_connected", scheme.error},
    };
    for (const auto &c : statuses) {
        pos::PrinterState state;
        state.status = c.status;
        state.isConnected = c.connected;
        const auto look = PrinterStatusCard::statusLook(state);
        EXPECT_EQ(look.textKey, c.key) << int(c.status) << c.connected;
        // Compares the colour values through rgba(), since QColor's own == also looks at how a
        // colour is specified.
        EXPECT_EQ(look.color.rgba(), c.color.rgba()) << int(c.status) << c.connected;
    }
}

// Takes the card from unknown to failed to connected against one printer that changes its mode,
// then checks that leaving the editor drops what was typed, and last the width at which the layout
// turns compact.
TEST_F(LabelCardScreen, HeaderChipAndLayoutFollowTheState) {
    pos::PrinterConfig config = loopbackConfig(pos::PrinterLanguage::zpl);
    config.name = QStringLiteral("Shelf printer");
    showCard(config);
    EXPECT_EQ(card->nameLabel()->text(), "Shelf printer");
    EXPECT_EQ(card->typeLine()->text(), QStringLiteral("Network · %1:%2").arg(printer.host()).arg(printer.port()));
    EXPECT_EQ(card->languageLine()->text(), "Printer language · ZPL");
    // Nothing has been checked yet, so a stored connection alone does not count as connected.
    EXPECT_EQ(card->chipText()->text(), "Not connected");
    EXPECT_FALSE(card->isCompactLayout());

    printer.setMode(testing_support::LoopbackPrinter::Mode::refuse);
    QTest::mouseClick(card->testButton(), Qt::LeftButton);
    EXPECT_EQ(tests, 1);
    // The chip reads the same before and after the failure, so the wait is on the error message.
    EXPECT_TRUE(waitUntil([&] { return cubit->state().errorMessage.has_value(); }));
    EXPECT_EQ(card->chipText()->text(), "Not connected");
    EXPECT_EQ(card->errorLabel()->text(), QStringLiteral("Cannot reach printer at %1:%2").arg(printer.host()).arg(printer.port()));
    EXPECT_TRUE(card->errorLabel()->isVisible());

    // The address stays the same and the printer now accepts, so the second test must also clear
    // the old error.
    printer.setMode(testing_support::LoopbackPrinter::Mode::record);
    QTest::mouseClick(card->testButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return cubit->state().status == pos::PrinterJobStatus::idle && cubit->state().isConnected; }));
    EXPECT_EQ(card->chipText()->text(), "Connected");
    EXPECT_FALSE(card->errorLabel()->isVisible());

    // The editor hides the test button; closing it keeps the configuration.
    QTest::mouseClick(card->configureButton(), Qt::LeftButton);
    EXPECT_TRUE(card->isEditing());
    EXPECT_EQ(card->configureButton()->text(), "Done");
    EXPECT_FALSE(card->testButton()->isVisible());
    // Typed but never saved: "Done" must leave the printer's own address in the configuration.
    card->addressField()->setText(QStringLiteral("10.1.1.1"));
    QTest::mouseClick(card->configureButton(), Qt::LeftButton);
    EXPECT_FALSE(card->isEditing());
    EXPECT_EQ(cubit->state().config.ipAddress, printer.host());

    // The switch lies above 340 and at or below 360, so these two widths hold it from both sides.
    card->resize(340, card->height());
    EXPECT_TRUE(card->isCompactLayout());
    card->resize(360, card->height());
    EXPECT_FALSE(card->isCompactLayout());
}

// Types each bad port with the window active and inactive, changes the language while a message is
// showing, then corrects the fields and saves. The port in the preference file shows that no
// refused value got through.
TEST_F(LabelCardScreen, PortOutsideTheRangeIsRefusedAndAGoodOneIsSavedAndTested) {
    pos::PrinterConfig config = loopbackConfig();
    // The test never touches this setting in the editor, so it shows whether a save carries over
    // what was not edited.
    config.invertLabelBitmap = true;
    showCard(config);
    QTest::mouseClick(card->configureButton(), Qt::LeftButton);
    ASSERT_TRUE(card->isEditing());
    EXPECT_EQ(card->portField()->text(), QString::number(printer.port()));

    // A port typed key by key stays as typed; one the printer cannot have says why and saves nothing.
    struct Case {
        const char *typed;
        const char *message;
    };
    // The last entry matters to the rest of the test: its message is the one still showing when
    // the language changes.
    const Case refused[] = {
        {"70000", "Enter 65535 or less"},        {"0", "Enter 1 or more"},
        {"-9100", "Enter 1 or more"},           {"91o0", "Enter a number, like 1,250.50"},
        {"9100.5", "Enter a whole number"},
    };
    // Focus behaves differently in an inactive window, so the whole table runs both ways.
    for (const bool active : {true, false}) {
        for (const auto &c : refused) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, host, card->portField()));
            testing_support::retypeKeyByKey(card->portField(), QString::fromLatin1(c.typed));
            QTest::keyClick(card->portField(), Qt::Key_Return);
            EXPECT_EQ(card->portField()->text(), QString::fromLatin1(c.typed));
            EXPECT_EQ(card->portError()->text(), QString::fromLatin1(c.message));
            EXPECT_FALSE(card->saveButton()->isEnabled());
            // Called directly because the button is disabled; the save itself must refuse the port
            // too.
            await(card->saveAndTest());
            EXPECT_TRUE(card->isEditing()) << "a refused port saves nothing";
            EXPECT_EQ(storedPort(), printer.port());
        }
    }

    // The message on show is said again in Khmer when the language changes on the open card.
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_EQ(card->portError()->text(), QStringLiteral("សូមបញ្ចូលចំនួនគត់"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_EQ(card->portError()->text(), QStringLiteral("Enter a whole number"));

    // The port is now valid while the address is empty, so the address alone keeps the save button
    // disabled.
    card->addressField()->clear();
    testing_support::retypeKeyByKey(card->portField(), QString::number(printer.port()));
    EXPECT_EQ(card->portError()->text(), QString());
    EXPECT_FALSE(card->saveButton()->isEnabled()) << "an empty address cannot be saved";
    QTest::keyClicks(card->addressField(), QStringLiteral("127.0.x0.1"));
    EXPECT_EQ(card->addressField()->text(), printer.host()) << "only digits and dots are typed";
    EXPECT_TRUE(card->saveButton()->isEnabled());
    card->languageBox()->setCurrentIndex(card->languageBox()->findText(QStringLiteral("EPL")));
    // A change of index from code does not emit activated, so the user's choice is signalled by
    // hand.
    Q_EMIT card->languageBox()->activated(card->languageBox()->currentIndex());

    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !card->isEditing(); }));
    // Still one after all the refused attempts, so none of them reached the connection test.
    EXPECT_EQ(tests, 1) << "the save ends in a connection test";
    EXPECT_TRUE(waitUntil([&] { return cubit->state().status == pos::PrinterJobStatus::idle && cubit->state().isConnected; }));
    EXPECT_EQ(cubit->state().config.printerLanguage, pos::PrinterLanguage::epl);
    EXPECT_TRUE(cubit->state().config.invertLabelBitmap);
    EXPECT_EQ(storedPort(), printer.port());
    EXPECT_EQ(card->languageLine()->text(), "Printer language · EPL");
}

// Follows a chosen device from the list into the configuration, first for a stored Bluetooth
// device that the scan does not find, then for a USB device picked from its tile.
TEST_F(LabelCardScreen, DevicesChosenFromTheListsAreSaved) {
    pos::PrinterConfig config = loopbackConfig();
    config.connectionType = pos::PrinterConnectionType::bluetooth;
    config.bluetoothDeviceId = QStringLiteral("AA:BB:CC:DD");
    config.bluetoothDeviceName = QStringLiteral("Old name");
    showCard(config);
    EXPECT_EQ(card->typeLine()->text(), "Bluetooth · Old name");

    // An empty Bluetooth list starts a scan at once; here Bluetooth is unavailable and it finds nothing.
    {
        // Capturing starts before the click, because the click itself starts the scan.
        testing_support::LogCapture log;
        QTest::mouseClick(card->configureButton(), Qt::LeftButton);
        // The flag alone is also false before a scan begins; the log line proves that one ran to
        // its end.
        EXPECT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("[BT] Scan complete")) && !cubit->state().isScanning; }));
    }
    EXPECT_TRUE(card->deviceTiles().isEmpty());
    EXPECT_TRUE(card->saveButton()->isEnabled()) << "the stored device stays chosen";
    await(card->saveAndTest());
    EXPECT_EQ(cubit->state().config.bluetoothDeviceName, std::nullopt) << "a device missing from the list loses its name";
    // Without a name the line falls back to the device's id.
    EXPECT_EQ(card->typeLine()->text(), "Bluetooth · AA:BB:CC:DD");

    // A USB device from the list names the configuration.
    QTest::mouseClick(card->configureButton(), Qt::LeftButton);
    // A copy of the state with a made-up device goes straight to the card, so no USB hardware is
    // needed and the cubit's own list stays as it is.
    auto listed = cubit->state();
    listed.usbDevices = {{QStringLiteral("/dev/usb/lp7"), QStringLiteral("Label Maker"), QStringLiteral("USB Serial Device")}};
    card->setState(listed);
    card->chooseConnectionType(pos::PrinterConnectionType::usb);
    // The Bluetooth choice does not count for USB, so saving waits for a device of the new type.
    EXPECT_FALSE(card->saveButton()->isEnabled());
    ASSERT_EQ(card->deviceTiles().size(), 1);
    EXPECT_EQ(card->deviceTiles().first()->findChild<QLabel *>(QStringLiteral("device_subtitle"))->text(),
              "USB Serial Device · ID /dev/usb/lp7");
    QTest::mouseClick(card->deviceTiles().first(), Qt::LeftButton);
    EXPECT_TRUE(card->saveButton()->isEnabled());
    // The tile is looked up again, since a click may rebuild the list.
    EXPECT_TRUE(card->deviceTiles().first()->property("chosen").toBool());
    await(card->saveAndTest());
    EXPECT_EQ(cubit->state().config.connectionType, pos::PrinterConnectionType::usb);
    EXPECT_EQ(cubit->state().config.usbDevicePath, QStringLiteral("/dev/usb/lp7"));
    // The device's name replaces the configuration's name in the header.
    EXPECT_EQ(card->nameLabel()->text(), "Label Maker");
    EXPECT_EQ(card->typeLine()->text(), "USB · /dev/usb/lp7");
}
