/*
 * Shows the saved printer with its connection status, and lets the user change how it is reached,
 * store that and test it. The last PrinterState received drives the header, the error line, the
 * test button and the device lists, while separate edit fields hold the choices made in the editor
 * until they are saved. New state arrives through setState(), and user actions change the edit
 * fields; both end in the render methods, which bring existing widgets up to date and rebuild just
 * the device list. Scanning and saving go to the PrinterCubit found through HolderScope, and a
 * successful save closes the editor and then runs the connection test callback.
 */
#include "feature/product/presentation/label/printer_status_card.h"

#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/number_input.h"
#include "feature/pos/presentation/printer_settings/port_input.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/product/presentation/label/label_controls.h"
#include "core/widgets/busy_spinner.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace product {

namespace {

using pos::PrinterConnectionType;
using pos::PrinterLanguage;

// The scheme is built on the first call and lives until the program ends, so holding the returned
// reference is fine. It is the light scheme whatever theme the rest of the application shows, so
// colours inside the card must come from here to match each other.
const AppColorScheme &cardColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

constexpr QRgb kConnectedGreen = 0xFF2E7D32;

// Takes the key without its common prefix: key("printer_config.usb") looks up
// "product.label.printer_config.usb". The keys in statusLook() are already complete and go
// straight to i18n(), since passing them through here would double the prefix.
QString key(const char *name) { return i18n(QStringLiteral("product.label.") + QLatin1String(name)); }

// Size and weight are set on the font and the style sheet carries nothing but the colour. That is
// why renderHeader() can replace the whole sheet of the status chip to recolour it without losing
// the text size.
QLabel *sizedText(const QString &text, int px, int weight, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(px);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
    return label;
}

// The variant is stored as a dynamic property, which style sheets can select on. Setting it here,
// before the button is first shown, means the style does not have to be reapplied afterwards.
QPushButton *variantButton(const QString &text, const char *variant, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    return button;
}

// Network leaves the switch and shares the last return, so a value outside the enum also gets the
// wifi glyph.
QChar typeGlyph(PrinterConnectionType type) {
    switch (type) {
    case PrinterConnectionType::bluetooth: return label_glyph::bluetooth;
    case PrinterConnectionType::usb: return label_glyph::usb;
    case PrinterConnectionType::network: break;
    }
    return label_glyph::wifi;
}

// One device of the Bluetooth or USB list: a radio mark, a title and a subtitle.
class DeviceTile final : public QPushButton {
public:
    // Whether the tile is chosen is fixed at construction and decides its border, background and
    // radio mark. There is no setter, so a change of selection is shown by building new tiles in
    // renderDevices().
    DeviceTile(const QString &id, const QString &title, const QString &subtitle, bool chosen, QWidget *parent)
        : QPushButton(parent) {
        // The style sheet below selects on this object name, so the two must change together.
        setObjectName(QStringLiteral("printer_device_tile"));
        setProperty("deviceId", id);
        setProperty("chosen", chosen);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(48);
        const auto &c = cardColors();
        setStyleSheet(QStringLiteral("QPushButton#printer_device_tile{border-radius:8px;border:1px solid %1;background:%2;"
                                     "text-align:left;padding:0;}")
                          .arg((chosen ? c.primary : c.outlineVariant).name(QColor::HexArgb),
                               (chosen ? c.primaryContainer : c.surface).name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(10);
        row->addWidget(labelGlyph(chosen ? label_glyph::radioOn : label_glyph::radioOff,
                                  chosen ? c.primary : c.onSurfaceVariant, 18, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *name = sizedText(title, 13, 600, c.onSurface, this);
        name->setObjectName(QStringLiteral("device_title"));
        texts->addWidget(name);
        auto *sub = sizedText(subtitle, 11, 400, c.onSurfaceVariant, this);
        sub->setObjectName(QStringLiteral("device_subtitle"));
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        // The labels lie on top of the button, so they let mouse events through and a press on the
        // text or the radio mark counts as a press on the tile. This has to come after the last
        // label is added, because it reaches just the children that exist by then.
        for (auto *child : findChildren<QLabel *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace

// The order of the tests matters: a running attempt is reported as connecting even if isConnected
// is still true from before. What is neither connecting nor connected is shown as not connected,
// in the error colour. A scheme without a valid tertiary colour falls back to the secondary one.
PrinterStatusCard::StatusLook PrinterStatusCard::statusLook(const pos::PrinterState &state) {
    const auto &c = cardColors();
    if (state.status == pos::PrinterJobStatus::connecting)
        return {c.tertiary.isValid() ? c.tertiary : c.secondary, label_glyph::sync,
                QStringLiteral("product.label.printer_status.connecting")};
    if (state.isConnected)
        return {QColor::fromRgba(kConnectedGreen), label_glyph::checkCircle, QStringLiteral("product.label.printer_status.connected")};
    return {c.error, label_glyph::wifiOff, QStringLiteral("product.label.printer_status.not_connected")};
}

// These are names of printer languages, so they are not translated. The empty result after the
// switch is reached just for a value outside the four cases.
QString PrinterStatusCard::languageLabel(PrinterLanguage language) {
    switch (language) {
    case PrinterLanguage::escPos: return QStringLiteral("ESC/POS");
    case PrinterLanguage::zpl: return QStringLiteral("ZPL");
    case PrinterLanguage::epl: return QStringLiteral("EPL");
    case PrinterLanguage::tsc: return QStringLiteral("TSPL (TSC)");
    }
    return {};
}

// Builds the whole widget tree once, including the hidden editor, and then fills it from the
// initial state. The callback may be empty, so it is checked before each call.
PrinterStatusCard::PrinterStatusCard(pos::PrinterState state, std::function<void()> onTestConnection, QWidget *parent)
    : QWidget(parent), state_(std::move(state)), onTestConnection_(std::move(onTestConnection)) {
    setObjectName(QStringLiteral("PrinterStatusCard"));
    // A plain QWidget subclass does not paint a style sheet background without this attribute. The
    // selector below names the card itself, which keeps the border and the rounded corners off its
    // children.
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = cardColors();
    setStyleSheet(QStringLiteral("QWidget#PrinterStatusCard{background:%1;border:1px solid %2;border-radius:12px;}")
                      .arg(c.surfaceContainerLow.name(QColor::HexArgb), c.outlineVariant.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    column->addWidget(buildHeader());

    error_ = sizedText({}, 11, 400, c.error, this);
    error_->setObjectName(QStringLiteral("printer_status_error"));
    error_->setWordWrap(true);
    column->addWidget(error_);

    test_ = variantButton({}, "outlined", this);
    test_->setObjectName(QStringLiteral("printer_test_connection"));
    // The button gets a layout of its own so that the spinner can sit at its left edge, inside the
    // frame. render() removes the button's icon while the spinner is visible.
    auto *testRow = new QHBoxLayout(test_);
    testRow->setContentsMargins(12, 0, 0, 0);
    testSpinner_ = new BusySpinner(14, c.primary, test_);
    testRow->addWidget(testSpinner_);
    testRow->addStretch();
    connect(test_, &QPushButton::clicked, this, [this] {
        if (onTestConnection_) onTestConnection_();
    });
    column->addWidget(test_);

    column->addWidget(buildEditor());

    // This must follow buildHeader() and buildEditor(). Setting the address or port text can emit
    // textChanged, which runs renderEditor(), and that uses the segments, the language box, the
    // panels and the save button. The edit fields are synced first so that such a run already
    // draws the right connection type.
    syncEditState(state_.config);
    address_->setText(state_.config.ipAddress);
    portInput_->setText(QString::number(state_.config.port));
    render();
}

// The texts created here are empty and the glyphs are placeholders; renderHeader() fills them in.
// The printer information stays in cell (0, 0), while the status chip and the configure button
// share one widget that placeTrailing() moves as the width changes.
QWidget *PrinterStatusCard::buildHeader() {
    const auto &c = cardColors();
    auto *header = new QWidget(this);
    headerGrid_ = new QGridLayout(header);
    headerGrid_->setContentsMargins(0, 0, 0, 0);
    headerGrid_->setHorizontalSpacing(10);
    headerGrid_->setVerticalSpacing(6);

    auto *info = new QWidget(header);
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(0, 0, 0, 0);
    infoRow->setSpacing(10);
    typeIcon_ = labelGlyph(label_glyph::wifi, c.primary, 22, info);
    typeIcon_->setObjectName(QStringLiteral("printer_type_icon"));
    infoRow->addWidget(typeIcon_, 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    name_ = sizedText({}, 13, 600, c.onSurface, info);
    name_->setObjectName(QStringLiteral("printer_name"));
    typeLine_ = sizedText({}, 11, 400, c.onSurfaceVariant, info);
    typeLine_->setObjectName(QStringLiteral("printer_type_line"));
    languageLine_ = sizedText({}, 11, 400, c.onSurfaceVariant, info);
    languageLine_->setObjectName(QStringLiteral("printer_language_line"));
    for (auto *l : {name_, typeLine_, languageLine_}) {
        l->setWordWrap(true);
        lines->addWidget(l);
    }
    infoRow->addLayout(lines, 1);
    headerGrid_->addWidget(info, 0, 0);

    trailing_ = new QWidget(header);
    // A QBoxLayout instead of a QHBoxLayout, because placeTrailing() switches its direction
    // between a row and a column.
    trailingLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, trailing_);
    trailingLayout_->setContentsMargins(0, 0, 0, 0);
    trailingLayout_->setSpacing(6);
    auto *chip = new QWidget(trailing_);
    chip->setObjectName(QStringLiteral("printer_status_chip"));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(4);
    chipIcon_ = labelGlyph(label_glyph::wifiOff, c.error, 13, chip);
    chipText_ = sizedText({}, 11, 600, c.error, chip);
    chipText_->setObjectName(QStringLiteral("printer_status_text"));
    chipRow->addWidget(chipIcon_);
    chipRow->addWidget(chipText_);
    trailingLayout_->addWidget(chip, 0, Qt::AlignLeft | Qt::AlignVCenter);
    configure_ = variantButton({}, "text", trailing_);
    configure_->setObjectName(QStringLiteral("printer_configure"));
    connect(configure_, &QPushButton::clicked, this, &PrinterStatusCard::toggleEditor);
    trailingLayout_->addWidget(configure_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Puts the trailing widget into the grid for the first time; until this call it belongs to no
    // cell.
    placeTrailing();
    return header;
}

// Creates the editor's controls and connects them, but does not fill in the current values: the
// constructor and toggleEditor() do that from the saved configuration. The controls write to the
// edit fields or to their own text, and saveAndTest() collects both.
QWidget *PrinterStatusCard::buildEditor() {
    const auto &c = cardColors();
    editor_ = new QWidget(this);
    editor_->setObjectName(QStringLiteral("printer_editor"));
    auto *column = new QVBoxLayout(editor_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto *divider = new QFrame(editor_);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", true);
    column->addWidget(divider);

    // Connection type: one segment always chosen; it scrolls sideways when the card is narrow.
    auto *segmentsHost = new QWidget;
    auto *segmentRow = new QHBoxLayout(segmentsHost);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto *group = new QButtonGroup(editor_);
    group->setExclusive(true);
    // typeSegment() finds a segment by its position in this list, so network, bluetooth and usb
    // must keep the places 0, 1 and 2 unless that method changes too.
    const std::pair<PrinterConnectionType, const char *> types[] = {
        {PrinterConnectionType::network, "printer_config.network"},
        {PrinterConnectionType::bluetooth, "printer_config.bluetooth"},
        {PrinterConnectionType::usb, "printer_config.usb"}};
    for (const auto &[type, textKey] : types) {
        auto *segment = variantButton(key(textKey), "outlined", segmentsHost);
        segment->setObjectName(QStringLiteral("printer_type_") +
                               QLatin1String(pos::PrintEnumNames<PrinterConnectionType>::names[int(type)]));
        segment->setCheckable(true);
        segment->setIcon(materialGlyphIcon(typeGlyph(type), c.primary, 16));
        segment->setStyleSheet(QStringLiteral("QPushButton:checked{background:%1;}").arg(c.secondaryContainer.name()));
        group->addButton(segment, int(type));
        segmentRow->addWidget(segment);
        segments_.append(segment);
        const PrinterConnectionType chosen = type;
        // clicked comes from user action and not from setChecked(), so renderEditor() can update
        // the checked segment without calling chooseConnectionType() again.
        connect(segment, &QPushButton::clicked, this, [this, chosen] { chooseConnectionType(chosen); });
    }
    segmentRow->addStretch();
    auto *scroller = new QScrollArea(editor_);
    scroller->setWidget(segmentsHost);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The height is taken once the segments are in the row, as the size hint depends on them. The
    // extra 12 pixels leave room for the horizontal scroll bar; a row 32 pixels high gives a
    // scroll area of 44.
    scroller->setFixedHeight(segmentsHost->sizeHint().height() + 12);
    column->addWidget(scroller);

    auto *languageCaption = sizedText(key("printer_config.printer_language"), 11, 500, c.onSurfaceVariant, editor_);
    column->addWidget(languageCaption);
    language_ = new QComboBox(editor_);
    language_->setObjectName(QStringLiteral("printer_language"));
    for (auto language : {PrinterLanguage::escPos, PrinterLanguage::zpl, PrinterLanguage::epl, PrinterLanguage::tsc})
        language_->addItem(languageLabel(language), int(language));
    // activated is emitted when the user picks an entry, not when renderEditor() sets the index,
    // so drawing never writes back into editLanguage_. The language is read from the item's data
    // and therefore does not depend on the order of the entries.
    connect(language_, &QComboBox::activated, this,
            [this](int index) { editLanguage_ = PrinterLanguage(language_->itemData(index).toInt()); });
    column->addWidget(language_);

    // Page 0 is the network form and page 1 the device list shared by Bluetooth and USB.
    // renderEditor() selects pages by these numbers, so the order of the two addWidget() calls
    // counts.
    panels_ = new QStackedWidget(editor_);
    // Network: address and port rows.
    auto *network = new QWidget(panels_);
    auto *form = new QGridLayout(network);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);
    auto row = [&](int at, const char *labelKey, QLineEdit *field, QChar glyph) {
        auto *caption = sizedText(key(labelKey), 12, 500, c.onSurface, network);
        caption->setFixedWidth(74);
        form->addWidget(caption, at, 0);
        field->addAction(materialGlyphIcon(glyph, c.onSurfaceVariant, 16), QLineEdit::LeadingPosition);
        form->addWidget(field, at, 1);
    };
    address_ = new QLineEdit(network);
    address_->setObjectName(QStringLiteral("printer_address"));
    address_->setPlaceholderText(pos::defaultPrinterAddress());
    address_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Limits typing to digits and dots. It filters characters and nothing more; canSave()
    // separately requires that the field is not blank.
    address_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), address_));
    row(0, "printer_config.ip_address", address_, label_glyph::router);
    port_ = new QLineEdit(network);
    port_->setObjectName(QStringLiteral("printer_port"));
    row(1, "printer_config.port", port_, label_glyph::networkCheck);
    portError_ = sizedText(QString(), 11, 400, c.error, network);
    portError_->setObjectName(QStringLiteral("printer_port_error"));
    form->addWidget(portError_, 2, 1);
    // portInput_ must be set before the two connections below, because their handler ends in
    // canSave(), which dereferences it. Each edit of either field then updates whether saving is
    // possible.
    portInput_ = pos::attachPortInput(port_, portError_);
    connect(address_, &QLineEdit::textChanged, this, [this] { renderEditor(); });
    connect(port_, &QLineEdit::textChanged, this, [this] { renderEditor(); });
    panels_->addWidget(network);

    // Bluetooth and USB share one panel: a title with its discovery button over the device list.
    auto *devices = new QWidget(panels_);
    auto *deviceColumn = new QVBoxLayout(devices);
    deviceColumn->setContentsMargins(0, 0, 0, 0);
    deviceColumn->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    devicesTitle_ = sizedText({}, 12, 600, c.onSurface, devices);
    titleRow->addWidget(devicesTitle_, 1);
    discovery_ = variantButton({}, "text", devices);
    discovery_->setObjectName(QStringLiteral("printer_discovery"));
    // The connection type is read at the time of the click, so one button serves both device
    // kinds. Without a PrinterCubit in scope the click does nothing. The task is not awaited here;
    // the list changes when setState() brings a state with other devices.
    connect(discovery_, &QPushButton::clicked, this, [this] {
        auto cubit = HolderScope::find<pos::PrinterCubit>(this);
        if (!cubit) return;
        if (editType_ == PrinterConnectionType::bluetooth) detached(cubit->scanBluetoothPrinters(), "[PrinterStatusCard]");
        else detached(cubit->listUsbPrinters(), "[PrinterStatusCard]");
    });
    titleRow->addWidget(discovery_);
    deviceColumn->addLayout(titleRow);
    deviceList_ = new QVBoxLayout;
    deviceList_->setSpacing(6);
    deviceColumn->addLayout(deviceList_);
    panels_->addWidget(devices);
    column->addWidget(panels_);

    save_ = variantButton(key("printer_status.save_and_test"), "filled", editor_);
    save_->setObjectName(QStringLiteral("printer_save_and_test"));
    save_->setIcon(materialGlyphIcon(label_glyph::save, c.onPrimaryContainer, 18));
    connect(save_, &QPushButton::clicked, this, [this] { detached(saveAndTest(), "[PrinterStatusCard]"); });
    column->addWidget(save_);
    return editor_;
}

// Relies on the order in which buildEditor() appended the segments: bluetooth gives index 1, the
// second one. value() returns null instead of failing when the index is out of range.
QAbstractButton *PrinterStatusCard::typeSegment(PrinterConnectionType type) const {
    const int index = type == PrinterConnectionType::network ? 0 : type == PrinterConnectionType::bluetooth ? 1 : 2;
    return segments_.value(index);
}

// The pointers are good until the next renderDevices(), which replaces the tiles. Choosing a
// device is enough to cause that, so fetch the list again afterwards.
QList<QAbstractButton *> PrinterStatusCard::deviceTiles() const { return tiles_; }

// Copies the part of the configuration that is edited outside the text fields. Address and port
// live in their inputs, so callers set those right after this call; in that order, because a text
// change redraws the editor from the fields set here.
void PrinterStatusCard::syncEditState(const pos::PrinterConfig &config) {
    editType_ = config.connectionType;
    editLanguage_ = config.printerLanguage;
    bluetoothAddress_ = config.bluetoothDeviceId;
    usbPath_ = config.usbDevicePath;
    invertLabelBitmap_ = config.invertLabelBitmap;
}

// Takes over a new state at any time, including while the editor is open. Unsaved edits survive
// that: the edit fields follow the saved configuration only while the editor is closed.
void PrinterStatusCard::setState(const pos::PrinterState &state) {
    // Must be compared before state_ is overwritten. A state that differs just in status or
    // devices leaves the inputs alone.
    const bool configChanged = !(state.config == state_.config);
    state_ = state;
    if (configChanged && !editing_) {
        syncEditState(state_.config);
        address_->setText(state_.config.ipAddress);
        portInput_->setText(QString::number(state_.config.port));
    }
    render();
}

// Closing this way drops unsaved edits, because the next opening loads the edit fields from the
// saved configuration again. The configure button calls it in both directions.
void PrinterStatusCard::toggleEditor() {
    if (editing_) {
        editing_ = false;
        render();
        return;
    }
    syncEditState(state_.config);
    address_->setText(state_.config.ipAddress);
    portInput_->setText(QString::number(state_.config.port));
    editing_ = true;
    render();
    // Comes last because it depends on the edited connection type and on the devices already
    // known.
    startDiscoveryIfEmpty();
}

// Spares the user a click when the chosen kind has no devices yet. A list that already has entries
// is kept as it is, and the network type has nothing to discover.
void PrinterStatusCard::startDiscoveryIfEmpty() {
    auto cubit = HolderScope::find<pos::PrinterCubit>(this);
    if (!cubit) return;
    if (editType_ == PrinterConnectionType::bluetooth && state_.bluetoothDevices.isEmpty())
        detached(cubit->scanBluetoothPrinters(), "[PrinterStatusCard]");
    else if (editType_ == PrinterConnectionType::usb && state_.usbDevices.isEmpty())
        detached(cubit->listUsbPrinters(), "[PrinterStatusCard]");
}

// Switches the edited type without saving it. Clicking the segment that is already active skips
// the fade but still starts discovery if its list is empty, so it works as another attempt.
void PrinterStatusCard::chooseConnectionType(PrinterConnectionType type) {
    const bool changed = type != editType_;
    editType_ = type;
    render();
    if (changed) {
        // The new panel fades in.
        auto *fade = new QGraphicsOpacityEffect(panels_);
        panels_->setGraphicsEffect(fade);
        // The animation is a child of the effect. Installing a new effect deletes the previous
        // one, so switching types again within the 200 ms also ends the fade that was running.
        auto *animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(200);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QPropertyAnimation::finished, panels_, [panels = panels_] { panels->setGraphicsEffect(nullptr); });
        animation->start();
    }
    startDiscoveryIfEmpty();
}

// Changes the edit field alone; the stored configuration stays as it is until saveAndTest().
// Bluetooth and USB keep separate choices, so going from one type to the other and back does not
// lose a selection. With the network type the argument is ignored.
void PrinterStatusCard::chooseDevice(const QString &addressOrPath) {
    if (editType_ == PrinterConnectionType::bluetooth) bluetoothAddress_ = addressOrPath;
    else if (editType_ == PrinterConnectionType::usb) usbPath_ = addressOrPath;
    renderDevices();
}

// Judges just the type being edited: a missing USB path does not block saving a network printer.
// For the network, an address of nothing but spaces trims to empty and gives false, and the port
// text must also yield a port.
bool PrinterStatusCard::canSave() const {
    switch (editType_) {
    case PrinterConnectionType::bluetooth: return bluetoothAddress_.has_value();
    case PrinterConnectionType::usb: return usbPath_.has_value();
    case PrinterConnectionType::network: break;
    }
    return !address_->text().trimmed().isEmpty() && pos::portIn(*portInput_).has_value();
}

// Stores the edited connection and then runs the connection test. It returns without effect if no
// PrinterCubit is in scope, the input is incomplete or an earlier save is still running. The body
// is a coroutine, so the card can be destroyed while it waits for the save.
QCoro::Task<> PrinterStatusCard::saveAndTest() {
    // Set before the first suspension, since after it this pointer is the only way to tell whether
    // the card still exists.
    QPointer<PrinterStatusCard> self(this);
    auto cubit = HolderScope::find<pos::PrinterCubit>(this);
    if (!cubit || !canSave() || saving_) co_return;
    pos::PrinterConfig::Changes changes;
    changes.connectionType = editType_;
    changes.printerLanguage = editLanguage_;
    changes.invertLabelBitmap = invertLabelBitmap_;
    if (editType_ == PrinterConnectionType::bluetooth) {
        changes.bluetoothDeviceId = std::optional<QString>(bluetoothAddress_);
        std::optional<QString> deviceName;  // a device missing from the list clears the stored name
        for (const auto &device : state_.bluetoothDevices)
            if (device.address == *bluetoothAddress_) deviceName = device.name;
        changes.bluetoothDeviceName = deviceName;
    } else if (editType_ == PrinterConnectionType::usb) {
        changes.usbDevicePath = std::optional<QString>(usbPath_);
        // The printer takes the name of the matching device. If the path is not in the current
        // list, the name is left out of the changes.
        for (const auto &device : state_.usbDevices)
            if (device.path == *usbPath_) changes.name = device.name;
    } else {
        changes.ipAddress = address_->text().trimmed();
        // Dereferencing is valid because canSave() has already required a port, and nothing
        // suspends between that check and this line.
        changes.port = *pos::portIn(*portInput_);
    }
    const pos::PrinterConfig next = state_.config.copyWith(changes);
    // Blocks a second run from here until the save has finished; canSave() alone would still allow
    // one.
    saving_ = true;
    // The error is carried out of the try block because C++ does not allow co_await in a handler
    // and, above all, because the card may be gone: showing the message has to wait for the check
    // on self.
    std::optional<QString> failure;
    try {
        auto storing = cubit->saveConnection(next);
        co_await std::move(storing);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // Has to come before any use of a member. From the co_await on, the object may have been
    // deleted.
    if (!self) co_return;
    // Reset before either render() below, which would otherwise leave the save button disabled.
    // After a failure the editor stays open with its edits, so the user can correct them and save
    // again.
    saving_ = false;
    if (failure) {
        AppMessage::error(this, *failure);
        render();
        co_return;
    }
    editing_ = false;
    render();
    // Runs last and only after a successful save, so a failed save does not trigger a test.
    if (onTestConnection_) onTestConnection_();
}

void PrinterStatusCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeTrailing();
}

// Puts the status chip and the configure button beside the printer information, or below it on a
// narrow card. At exactly kCompactWidth they stay in row 0, column 1; one pixel less moves them to
// row 1, column 0, stacked on top of each other.
void PrinterStatusCard::placeTrailing() {
    const bool compact = width() < kCompactWidth;
    // Skips the work for resizes that do not cross the limit. The index test lets the first call
    // through: the widget is in no cell then, even if compact_ already has the matching value.
    if (headerGrid_->indexOf(trailing_) >= 0 && compact == compact_) return;
    compact_ = compact;
    headerGrid_->removeWidget(trailing_);
    if (compact_) {
        trailingLayout_->setDirection(QBoxLayout::TopToBottom);
        headerGrid_->addWidget(trailing_, 1, 0, Qt::AlignLeft);
    } else {
        trailingLayout_->setDirection(QBoxLayout::LeftToRight);
        headerGrid_->addWidget(trailing_, 0, 1, Qt::AlignRight | Qt::AlignTop);
    }
}

// Describes the saved configuration, not the edits in progress. For Bluetooth it prefers the
// device name, then the device id, then the "not set" text; an empty string counts as missing at
// each step, and for the USB path too.
QString PrinterStatusCard::typeSubtitle() const {
    const auto &config = state_.config;
    const QString dot = QStringLiteral(" · ");
    switch (config.connectionType) {
    case PrinterConnectionType::network:
        return key("printer_config.network") + dot + config.ipAddress + QLatin1Char(':') + QString::number(config.port);
    case PrinterConnectionType::usb:
        return key("printer_config.usb") + dot +
               (config.usbDevicePath && !config.usbDevicePath->isEmpty() ? *config.usbDevicePath
                                                                         : key("printer_config.not_set"));
    case PrinterConnectionType::bluetooth: {
        QString device = config.bluetoothDeviceName.value_or(QString());
        if (device.isEmpty()) device = config.bluetoothDeviceId.value_or(QString());
        if (device.isEmpty()) device = key("printer_config.not_set");
        return key("printer_config.bluetooth") + dot + device;
    }
    }
    return {};
}

// Brings the whole card in line with state_ and editing_, and can be called any number of times.
// The error line and the test button give way to the editor while it is open. The editor itself is
// redrawn just when visible, so a closed one does not rebuild its device tiles on each new state.
void PrinterStatusCard::render() {
    renderHeader();
    const bool connecting = state_.status == pos::PrinterJobStatus::connecting;
    const bool showError = !editing_ && state_.errorMessage && !state_.errorMessage->isEmpty();
    error_->setText(showError ? *state_.errorMessage : QString());
    error_->setVisible(showError);
    test_->setVisible(!editing_);
    test_->setEnabled(!connecting);
    test_->setText(connecting ? key("printer_status.checking") : key("printer_status.test_connection"));
    test_->setIcon(connecting ? QIcon() : materialGlyphIcon(label_glyph::networkCheck, cardColors().primary, 18));
    testSpinner_->setVisible(connecting);
    editor_->setVisible(editing_);
    if (editing_) renderEditor();
}

// Name, type and language come from the saved configuration, so the header keeps showing the
// printer in use while other values are being edited below.
void PrinterStatusCard::renderHeader() {
    const auto &config = state_.config;
    typeIcon_->setText(QString(typeGlyph(config.connectionType)));
    name_->setText(config.name);
    typeLine_->setText(typeSubtitle());
    languageLine_->setText(key("printer_config.printer_language") + QStringLiteral(" · ") +
                           languageLabel(config.printerLanguage));
    const StatusLook look = statusLook(state_);
    const QString colour = QStringLiteral("color:%1;").arg(look.color.name(QColor::HexArgb));
    chipIcon_->setText(QString(look.glyph));
    chipIcon_->setStyleSheet(colour);
    chipText_->setText(i18n(look.textKey));
    chipText_->setStyleSheet(colour);
    configure_->setText(editing_ ? key("printer_status.done") : key("printer_status.configure"));
}

// Runs on each change of the address or port text, so it must not set those two inputs itself;
// doing so could call it again from within and move the cursor.
void PrinterStatusCard::renderEditor() {
    // In an exclusive group the checked button cannot be unchecked directly; it is released when
    // another one is checked. The loop therefore gives the right result wherever the active
    // segment stands in the list.
    for (auto *segment : segments_) segment->setChecked(segment == typeSegment(editType_));
    language_->setCurrentIndex(language_->findData(int(editLanguage_)));
    const bool network = editType_ == PrinterConnectionType::network;
    panels_->setCurrentIndex(network ? 0 : 1);
    if (!network) renderDevices();
    save_->setEnabled(canSave() && !saving_);
}

// Redraws the shared panel for Bluetooth or USB and replaces its list with a spinner, a hint or
// one tile per device. It also runs by itself after a device is chosen, without the rest of the
// editor.
void PrinterStatusCard::renderDevices() {
    const auto &c = cardColors();
    const bool bluetooth = editType_ == PrinterConnectionType::bluetooth;
    devicesTitle_->setText(bluetooth ? key("printer_config.nearby_printers") : key("printer_config.usb_devices"));
    const bool scanning = state_.isScanning;
    discovery_->setEnabled(!scanning);
    discovery_->setText(bluetooth ? key(scanning ? "printer_config.scanning" : "printer_config.scan")
                                  : key(scanning ? "printer_config.refreshing" : "printer_config.refresh"));
    discovery_->setIcon(scanning ? QIcon()
                                 : materialGlyphIcon(bluetooth ? label_glyph::bluetoothSearching : label_glyph::refresh,
                                                  c.primary, 16));

    // takeAt() hands over the layout item but does not delete the widget it holds, so both are
    // released here. The widget goes through deleteLater() because this can run inside the click
    // of one of these very tiles, which must outlive its own signal.
    while (auto *item = deviceList_->takeAt(0)) {
        if (auto *w = item->widget()) w->deleteLater();
        delete item;
    }
    tiles_.clear();
    auto *host = deviceList_->parentWidget();
    const bool empty = bluetooth ? state_.bluetoothDevices.isEmpty() : state_.usbDevices.isEmpty();
    // The spinner appears just while there is nothing to list. During a repeated scan the known
    // devices stay visible and selectable, and the disabled discovery button shows that it is
    // running.
    if (empty && scanning) {
        auto *spinner = new BusySpinner(20, c.primary, host);
        spinner->setObjectName(QStringLiteral("printer_devices_spinner"));
        deviceList_->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (empty) {
        auto *hint = new QWidget(host);
        hint->setObjectName(QStringLiteral("printer_devices_empty"));
        hint->setAttribute(Qt::WA_StyledBackground);
        hint->setStyleSheet(QStringLiteral("#printer_devices_empty{background:%1;border-radius:8px;}")
                                .arg(c.surfaceContainerHighest.name(QColor::HexArgb)));
        auto *row = new QHBoxLayout(hint);
        row->setContentsMargins(10, 10, 10, 10);
        row->addWidget(labelGlyph(bluetooth ? label_glyph::bluetoothDisabled : label_glyph::usb, c.onSurfaceVariant, 18, hint));
        auto *text = sizedText(key(bluetooth ? "printer_config.no_printers" : "printer_config.no_usb"), 12, 400,
                               c.onSurfaceVariant, hint);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        deviceList_->addWidget(hint);
    } else if (bluetooth) {
        for (const auto &device : state_.bluetoothDevices) {
            // An address that is not set equals no device, so no tile is marked until one is
            // chosen. The signal strength becomes the subtitle: an rssi of -60 reads "-60 dBm".
            auto *tile = new DeviceTile(device.address, device.name, QString::number(device.rssi) + QStringLiteral(" dBm"),
                                        bluetoothAddress_ == device.address, host);
            // The handler captures a copy, as the device belongs to state_ and the next setState()
            // can replace it while the tile is still there.
            const QString id = device.address;
            connect(tile, &QPushButton::clicked, this, [this, id] { chooseDevice(id); });
            deviceList_->addWidget(tile);
            tiles_.append(tile);
        }
    } else {
        for (const auto &device : state_.usbDevices) {
            auto *tile = new DeviceTile(device.path, device.name,
                                        device.description + QStringLiteral(" · ID ") + device.path,
                                        usbPath_ == device.path, host);
            const QString id = device.path;
            connect(tile, &QPushButton::clicked, this, [this, id] { chooseDevice(id); });
            deviceList_->addWidget(tile);
            tiles_.append(tile);
        }
    }
    // Repeated here because chooseDevice() calls this method and not renderEditor(); the first
    // device chosen is what makes saving possible.
    save_->setEnabled(canSave() && !saving_);
}

} // namespace product

#include "moc_printer_status_card.cpp"
