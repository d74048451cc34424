/*
 * Lets the user choose a printer by network address, Bluetooth device or USB path and hands the
 * choice to onSelected_ as a changed copy of config_. Buttons and tab switches start a discovery
 * on the cubit, the cubit emits a state, and render turns that state into rows and busy marks.
 * Choosing does not alter config_ here; it changes only through setConfig, which also moves the
 * selection mark. Bluetooth and USB discovery share one scanning flag, so both tabs show busy
 * together.
 */
#include "feature/pos/presentation/printer_settings/printer_device_picker.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/number_input.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"
#include "feature/pos/presentation/printer_settings/port_input.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace pos {

namespace {

using namespace detail_ui;

// Prefixes the key with the picker's group, so "scan" looks up "printer_detail.picker.scan".
QString pickerText(const char *key) { return i18n(QStringLiteral("printer_detail.picker.") + QLatin1String(key)); }

QPushButton *pickerButton(const QString &text, QChar icon, const char *name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(glyphIcon(icon, AppColorScheme::light().primary));
    button->setMinimumHeight(40);
    return button;
}

// A centred grey text of one or more lines shown where a list has nothing.
QLabel *pickerEmptyText(const QStringList &lines, const char *name, QWidget *parent) {
    auto *label = new QLabel(lines.join(QLatin1Char('\n')), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel{color:#757575;}"));
    return label;
}

// A scrolling column of rows in `area`; the returned layout takes the rows.
QVBoxLayout *pickerRowList(QVBoxLayout *into, QWidget *parent, QWidget *&area) {
    // The scroll area goes out through `area` because render hides and shows the whole list, while
    // the returned layout is only for filling it.
    auto *scroll = new QScrollArea(parent);
    area = scroll;
    // Lets the body follow the width of the viewport; without it the rows would keep their own
    // size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Takes up the space left under the rows, so a short list stays at the top instead of
    // spreading over the height. Rows must be inserted above it, not appended.
    rows->addStretch();
    scroll->setWidget(body);
    into->addWidget(scroll, 1);
    return rows;
}

QVBoxLayout *pickerTabColumn(QWidget *tab) {
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    return column;
}

} // namespace

// Builds every page before listening, since render touches widgets of both the Bluetooth and the
// USB tab. The printer must not be null.
PrinterDevicePicker::PrinterDevicePicker(std::shared_ptr<PrinterCubit> printer, PrinterConfig config,
                                         std::function<void(PrinterConfig)> onSelected, QWidget *parent)
    : QWidget(parent), printer_(std::move(printer)), config_(std::move(config)), onSelected_(std::move(onSelected)) {
    setObjectName(QStringLiteral("PrinterDevicePicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("pickerTabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(true);
    const QColor grey(0x75, 0x75, 0x75);
    // Tabs and pages are added in the same order, network, Bluetooth, USB, because a tab index is
    // used directly as the page index. A new tab needs its page at the same position, and the
    // index constants must agree.
    tabs_->addTab(glyphIcon(detail_ui::glyph::wifi, grey, 18), pickerText("network"));
    tabs_->addTab(glyphIcon(detail_ui::glyph::bluetooth, grey, 18), pickerText("bluetooth"));
    tabs_->addTab(glyphIcon(detail_ui::glyph::usb, grey, 18), pickerText("usb"));
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab{font-size:12px;font-weight:600;color:#757575;padding:8px 12px;}"
                                        "QTabBar::tab:selected{color:%1;}")
                             .arg(AppColorScheme::light().primary.name()));
    column->addWidget(tabs_);

    pages_ = new QStackedWidget(this);
    pages_->addWidget(buildNetworkTab());
    pages_->addWidget(buildBluetoothTab());
    pages_->addWidget(buildUsbTab());
    column->addWidget(pages_, 1);

    // The first tab follows the configuration and starts no discovery.
    const int first = config_.connectionType == PrinterConnectionType::bluetooth ? bluetooth
                      : config_.connectionType == PrinterConnectionType::usb     ? usb
                                                                                 : network;
    tabs_->setCurrentIndex(first);
    // Set by hand because the tab signal, which otherwise switches the page, is not connected yet.
    pages_->setCurrentIndex(first);
    // Connected only after the first index is set. Earlier, opening on the Bluetooth or USB tab
    // would run onTabChanged and start a discovery.
    connect(tabs_, &QTabBar::currentChanged, this, &PrinterDevicePicker::onTabChanged);

    printer_->listen(this, [this](const PrinterState &, const PrinterState &now) { render(now); });
    // Draws the state as it stands now, so devices found before the picker was opened appear
    // without waiting for the next change.
    render(printer_->state());
}

PrinterDevicePicker::~PrinterDevicePicker() = default;

int PrinterDevicePicker::currentTab() const { return tabs_->currentIndex(); }

// Replaces the base that later choices are copied from and marks the matching rows. The address,
// port and path fields keep their text, so typing in progress is not lost.
void PrinterDevicePicker::setConfig(PrinterConfig config) {
    config_ = std::move(config);
    markSelection();
}

QWidget *PrinterDevicePicker::buildNetworkTab() {
    auto *tab = new QWidget(this);
    auto *column = pickerTabColumn(tab);
    const QColor grey(0x61, 0x61, 0x61);

    ipField_ = new QLineEdit(config_.ipAddress, tab);
    ipField_->setObjectName(QStringLiteral("pickerIpAddress"));
    ipField_->setPlaceholderText(defaultPrinterAddress());
    // Only suggests a keypad to on-screen keyboards; it does not restrict what can be typed.
    ipField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    ipField_->addAction(glyphIcon(detail_ui::glyph::router, grey), QLineEdit::LeadingPosition);
    column->addWidget(new QLabel(pickerText("ip_address"), tab));
    column->addWidget(ipField_);

    portField_ = new QLineEdit(QString::number(config_.port), tab);
    portField_->setObjectName(QStringLiteral("pickerPort"));
    portField_->addAction(glyphIcon(detail_ui::glyph::dialpad, grey), QLineEdit::LeadingPosition);
    column->addWidget(new QLabel(pickerText("port"), tab));
    column->addWidget(portField_);
    portError_ = new QLabel(tab);
    portError_->setObjectName(QStringLiteral("pickerPortError"));
    portError_->setStyleSheet(QStringLiteral("QLabel{color:%1;font-size:12px;}").arg(kRed.name()));
    column->addWidget(portError_);
    // Needs both the field and its message label, so it comes after them. typedNetworkChoice and
    // connectNetwork read the port through this object, not from the field's text.
    port_ = attachPortInput(portField_, portError_);
    // textEdited fires for the user's typing but not for setText, so filling the field from code
    // does not count as typing.
    connect(ipField_, &QLineEdit::textEdited, this, &PrinterDevicePicker::networkTyped);
    connect(port_, &NumberInput::edited, this, &PrinterDevicePicker::networkTyped);

    auto *connectButton = pickerButton(pickerText("connect"), detail_ui::glyph::link, "pickerConnect", tab);
    connect(connectButton, &QPushButton::clicked, this, &PrinterDevicePicker::connectNetwork);
    column->addWidget(connectButton);
    column->addWidget(noteLabel(pickerText("same_network"), tab));
    column->addStretch();
    return tab;
}

QWidget *PrinterDevicePicker::buildBluetoothTab() {
    auto *tab = new QWidget(this);
    auto *column = pickerTabColumn(tab);
    auto *line = new QHBoxLayout;
    scanSpinner_ = new BusySpinner(16, AppColorScheme::light().primary, tab);
    line->addWidget(scanSpinner_);
    scanButton_ = pickerButton(pickerText("scan"), detail_ui::glyph::search, "pickerScan", tab);
    line->addWidget(scanButton_, 1);
    // The click does not wait for the scan: the task runs detached, and its progress comes back
    // through render, which disables this button while scanning.
    connect(scanButton_, &QPushButton::clicked, this,
            [this] { detached(printer_->scanBluetoothPrinters(), "[PrinterDevicePicker]"); });
    column->addLayout(line);
    bluetoothEmpty_ = pickerEmptyText({pickerText("bluetooth_empty"), pickerText("bluetooth_empty_hint")},
                                      "pickerBluetoothEmpty", tab);
    // The empty text and the list below have the same stretch and occupy the same place in turn;
    // render shows one and hides the other.
    column->addWidget(bluetoothEmpty_, 1);
    bluetoothRows_ = pickerRowList(column, tab, bluetoothList_);
    return tab;
}

QWidget *PrinterDevicePicker::buildUsbTab() {
    auto *tab = new QWidget(this);
    auto *column = pickerTabColumn(tab);
    auto *line = new QHBoxLayout;
    refreshSpinner_ = new BusySpinner(16, AppColorScheme::light().primary, tab);
    line->addWidget(refreshSpinner_);
    refreshButton_ = pickerButton(pickerText("refresh"), detail_ui::glyph::refresh, "pickerRefresh", tab);
    line->addWidget(refreshButton_, 1);
    connect(refreshButton_, &QPushButton::clicked, this,
            [this] { detached(printer_->listUsbPrinters(), "[PrinterDevicePicker]"); });
    column->addLayout(line);
    usbEmpty_ = pickerEmptyText({pickerText("usb_empty"), pickerText("usb_empty_connect"), pickerText("usb_empty_manual")},
                                "pickerUsbEmpty", tab);
    column->addWidget(usbEmpty_, 1);
    usbRows_ = pickerRowList(column, tab, usbList_);

    auto *divider = new QFrame(tab);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
    column->addWidget(divider);
    auto *header = new QLabel(pickerText("manual_path"), tab);
    header->setStyleSheet(QStringLiteral("QLabel{font-size:12px;font-weight:700;}"));
    column->addWidget(header);
    auto *entry = new QHBoxLayout;
    // Starts with the configured path, or empty when none is set. A click on a USB row later
    // writes its path here too.
    manualPath_ = new QLineEdit(config_.usbDevicePath.value_or(QString()), tab);
    manualPath_->setObjectName(QStringLiteral("pickerManualPath"));
    manualPath_->setPlaceholderText(QStringLiteral("/dev/ttyUSB0, /dev/usb/lp0"));
    manualPath_->addAction(glyphIcon(detail_ui::glyph::usb, QColor(0x61, 0x61, 0x61)), QLineEdit::LeadingPosition);
    entry->addWidget(manualPath_, 1);
    auto *use = new QPushButton(pickerText("use"), tab);
    use->setObjectName(QStringLiteral("pickerUse"));
    connect(use, &QPushButton::clicked, this, &PrinterDevicePicker::selectManualPath);
    entry->addWidget(use);
    column->addLayout(entry);
    column->addWidget(noteLabel(pickerText("manual_help"), tab));
    return tab;
}

// Each switch to Bluetooth or USB starts a new discovery, even when devices are already listed;
// the network tab has nothing to discover.
void PrinterDevicePicker::onTabChanged(int index) {
    pages_->setCurrentIndex(index);
    if (index == bluetooth) detached(printer_->scanBluetoothPrinters(), "[PrinterDevicePicker]");
    else if (index == usb) detached(printer_->listUsbPrinters(), "[PrinterDevicePicker]");
}

// Gives a choice only when both fields can be used. An address of blanks gives none, and so does
// port 70000, which is above the limit of 65535; an empty port field counts as the default port.
// The copy keeps the rest of config_, so a saved USB path or Bluetooth device is not dropped by
// going to the network.
std::optional<PrinterConfig> PrinterDevicePicker::typedNetworkChoice() const {
    const QString address = ipField_->text().trimmed();
    const std::optional<int> port = portIn(*port_);
    if (address.isEmpty() || !port) return std::nullopt;
    return config_.copyWith({.connectionType = PrinterConnectionType::network, .ipAddress = address, .port = *port});
}

void PrinterDevicePicker::connectNetwork() {
    // A port the field cannot take stays as typed with its message; nothing is connected.
    port_->check();
    // A blank address also ends here without a call to onSelected_.
    if (const auto choice = typedNetworkChoice()) onSelected_(*choice);
}

void PrinterDevicePicker::selectManualPath() {
    const QString path = manualPath_->text().trimmed();
    // A path of blanks is empty after trimming, so the button then does nothing.
    if (path.isEmpty()) return;
    onSelected_(config_.copyWith({.connectionType = PrinterConnectionType::usb, .usbDevicePath = std::optional(path)}));
}

// Runs for every state the cubit emits, print jobs included, so it must stay cheap and give the
// same result when repeated.
void PrinterDevicePicker::render(const PrinterState &state) {
    // One flag drives both tabs: while a USB listing runs, the Bluetooth scan button is disabled
    // as well, so the buttons cannot start a second discovery beside the first.
    scanButton_->setEnabled(!state.isScanning);
    scanButton_->setText(state.isScanning ? pickerText("scanning") : pickerText("scan"));
    scanButton_->setIcon(state.isScanning ? QIcon() : glyphIcon(detail_ui::glyph::search, AppColorScheme::light().primary));
    scanSpinner_->setVisible(state.isScanning);
    refreshButton_->setEnabled(!state.isScanning);
    refreshButton_->setText(state.isScanning ? pickerText("refreshing") : pickerText("refresh"));
    refreshButton_->setIcon(state.isScanning ? QIcon() : glyphIcon(detail_ui::glyph::refresh, AppColorScheme::light().primary));
    refreshSpinner_->setVisible(state.isScanning);

    // The empty texts show only when no discovery runs; during one the old rows stay.
    bluetoothEmpty_->setVisible(state.bluetoothDevices.isEmpty() && !state.isScanning);
    usbEmpty_->setVisible(state.usbDevices.isEmpty() && !state.isScanning);
    // Asks isHidden, not isVisible: a widget on a page that is not showing is never visible, so
    // isVisible would bring up the list beside the empty text on the tab in the background. During
    // a first scan the text is hidden and an empty list stands in its place.
    bluetoothList_->setVisible(bluetoothEmpty_->isHidden());
    usbList_->setVisible(usbEmpty_->isHidden());
    // Rows are rebuilt only when the devices differ from those last drawn. A change of print
    // status therefore leaves the existing rows, and the scroll position, alone.
    if (shownBluetooth_ != state.bluetoothDevices) renderBluetoothRows(state);
    if (shownUsb_ != state.usbDevices) renderUsbRows(state);
    // Comes after the rebuilding so that new rows get their mark too.
    markSelection();
}

void PrinterDevicePicker::renderBluetoothRows(const PrinterState &state) {
    // Remembers what is drawn, for the comparison in render; without it each state change would
    // build the rows again.
    shownBluetooth_ = state.bluetoothDevices;
    clearLayoutRows(bluetoothRows_, 1);
    int at = 0;
    for (const BluetoothPrinterDevice &device : state.bluetoothDevices) {
        auto *row = new ChoiceRow(detail_ui::glyph::bluetooth, kGreen, device.name, device.address, bluetoothRows_->parentWidget());
        row->setObjectName(QStringLiteral("bluetoothRow"));
        // markSelection finds the row's device by this property, so its name must match there.
        row->setProperty("address", device.address);
        // The device is captured by value because the state reference ends with this call, long
        // before a click. config_ is read at the click, so a configuration set after the rows were
        // built is the one copied.
        connect(row, &QPushButton::clicked, this, [this, device] {
            onSelected_(config_.copyWith({.connectionType = PrinterConnectionType::bluetooth,
                                          .bluetoothDeviceId = std::optional(device.address),
                                          .bluetoothDeviceName = std::optional(device.name)}));
        });
        // Counting up from 0 keeps the order of the state and stays ahead of the stretch: two
        // devices take positions 0 and 1.
        bluetoothRows_->insertWidget(at++, row);
    }
}

void PrinterDevicePicker::renderUsbRows(const PrinterState &state) {
    shownUsb_ = state.usbDevices;
    clearLayoutRows(usbRows_, 1);
    int at = 0;
    for (const UsbPrinterDevice &device : state.usbDevices) {
        auto *row = new ChoiceRow(detail_ui::glyph::print, QColor(0x42, 0x42, 0x42), device.name, device.path,
                                  usbRows_->parentWidget());
        row->setObjectName(QStringLiteral("usbRow"));
        row->setProperty("path", device.path);
        // Captures a copy of the path, which is all the click needs; the device's name is not part
        // of a USB choice.
        connect(row, &QPushButton::clicked, this, [this, path = device.path] {
            // Shows the picked path in the manual field, where it can be adjusted and used again.
            manualPath_->setText(path);
            onSelected_(config_.copyWith({.connectionType = PrinterConnectionType::usb, .usbDevicePath = std::optional(path)}));
        });
        usbRows_->insertWidget(at++, row);
    }
}

// Compares the Bluetooth address and the USB path, not names, so two devices with the same name
// stay apart. With no saved device no row is marked. The connection type plays no part: a saved
// USB path stays marked while the configuration uses the network.
void PrinterDevicePicker::markSelection() {
    for (auto *row : findChildren<ChoiceRow *>(QStringLiteral("bluetoothRow")))
        row->setSelected(config_.bluetoothDeviceId && row->property("address").toString() == *config_.bluetoothDeviceId);
    for (auto *row : findChildren<ChoiceRow *>(QStringLiteral("usbRow")))
        row->setSelected(config_.usbDevicePath && row->property("path").toString() == *config_.usbDevicePath);
}

} // namespace pos

#include "moc_printer_device_picker.cpp"
