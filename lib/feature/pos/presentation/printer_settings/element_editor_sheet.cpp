/*
 * Edits one receipt element on a draft copy and hands the result back through a callback. The
 * constructor picks the sections that suit the element's type, and the builders wire their
 * controls to change(), which replaces the draft and calls refresh() to bring the controls back in
 * line with it. The content and custom text boxes stay outside that loop and are read in apply().
 * Not every type has every section, so refresh() and apply() test the widget pointers first. A
 * picked image is copied into the receipt images folder, and the draft stores the copy's path.
 */
#include "feature/pos/presentation/printer_settings/element_editor_sheet.h"

#include "core/i18n/i18n.h"
#include "core/platform/app_folders.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"
#include "feature/pos/presentation/printer_settings/profile_dialogs.h"
#include "feature/pos/presentation/printer_settings/profile_import.h"
#include "feature/pos/presentation/printer_settings/receipt_element_types.h"
#include "feature/pos/presentation/printer_settings/receipt_template_preview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pos {

namespace receipt_images {

// Stores a re-encoded copy of a picked image under a name made of the element type and a
// millisecond time. Failure is returned, not thrown: the result then has no path and carries a
// message key, or whatever reencodeAsJpeg() reported. Folder and time are parameters, so this
// overload reads neither the clock nor the platform folders.
GalleryImage persistImageFile(const QString &pickedPath, ReceiptElementType type, const QString &documentsFolder,
                              qint64 nowMs) {
    const QString folder = receiptImagesFolderIn(documentsFolder);
    if (!QDir().mkpath(folder)) return {std::nullopt, QStringLiteral("shared_widgets.image_picker.save_failed"), {}};
    GalleryImage copy = reencodeAsJpeg(pickedPath, kCopyQuality, folder, kCopyMaxWidth);
    if (!copy.path) return copy;
    // Two picks within one millisecond take the next free one; rename never replaces a file.
    for (qint64 ms = nowMs; ms < nowMs + 1000; ++ms) {
        // With nowMs 5000 the first name ends in _5000.jpg. If that file exists the rename fails
        // and _5001.jpg is tried, up to _5999.jpg.
        const QString target = QStringLiteral("%1/%2_%3.jpg").arg(folder, enumName(type), QString::number(ms));
        if (QFile::rename(*copy.path, target)) return {target, std::nullopt, {}};
    }
    // No name could be used, so the re-encoded copy is deleted; otherwise it would stay on disk
    // with no element pointing at it.
    QFile::remove(*copy.path);
    return {std::nullopt, QStringLiteral("shared_widgets.image_picker.save_failed"), {}};
}

// Supplies the documents folder and the current time. A lookup that throws is logged and then
// handled like an empty folder name, so both cases give the same save_failed result.
GalleryImage persistImageFile(const QString &pickedPath, ReceiptElementType type) {
    QString documents;
    try {
        documents = platformFolders()->documentsFolder();
    } catch (const std::exception &e) {
        qWarning().noquote() << "[ElementEditorSheet] no documents folder:" << e.what();
    }
    if (documents.isEmpty()) return {std::nullopt, QStringLiteral("shared_widgets.image_picker.save_failed"), {}};
    return persistImageFile(pickedPath, type, documents, QDateTime::currentMSecsSinceEpoch());
}

} // namespace receipt_images

namespace {

using ElType = ReceiptElementType;

// Keys are given without the shared prefix: "apply" looks up receipt_template.editor.apply.
// QLatin1String reads the key byte by byte, so it must not hold UTF-8 text.
QString editorText(const char *key) { return i18n(QStringLiteral("receipt_template.editor.") + QLatin1String(key)); }

// Types whose text is typed in the content section and saved as inputValue. customText is not
// among them: the constructor gives it a section of its own, and apply() saves its text in two
// fields.
bool editorHasContent(ElType type) {
    switch (type) {
    case ElType::storeName:
    case ElType::storeNameKhmer:
    case ElType::address:
    case ElType::addressKhmer:
    case ElType::phone:
    case ElType::taxId:
    case ElType::footer: return true;
    default: return false;
    }
}

bool editorHasImage(ElType type) { return type == ElType::logo || type == ElType::customImage; }
bool editorHasAlignment(ElType type) { return type != ElType::divider && type != ElType::blankLine; }

// Names the types without text styling, so a type not listed here, customText included, gets the
// text style section. A newly added type counts as text until it is listed.
bool editorIsTextType(ElType type) {
    switch (type) {
    case ElType::logo:
    case ElType::divider:
    case ElType::barcode:
    case ElType::qrCode:
    case ElType::customImage:
    case ElType::blankLine: return false;
    default: return true;
    }
}

// What buildContent() needs for one type: the label key below the editor prefix, the placeholder
// and the height in lines, where more than 1 means a multi-line box.
struct EditorContentField {
    const char *labelKey;
    QString hint;
    int lines;
};

// Must cover the types accepted by editorHasContent(); one that is missing here would get the
// general label, no hint and a single line.
EditorContentField editorContentField(ElType type) {
    switch (type) {
    case ElType::storeName: return {"content.store_name", QStringLiteral("e.g. Orvane Inventory"), 1};
    case ElType::storeNameKhmer: return {"content.store_name_khmer", QStringLiteral("e.g. ហាង Orvane"), 1};
    case ElType::address: return {"content.address", QStringLiteral("e.g. 123 Street, City"), 2};
    case ElType::addressKhmer: return {"content.address_khmer", QStringLiteral("e.g. ១២៣ ផ្លូវ, ទីក្រុង"), 2};
    case ElType::phone: return {"content.phone", QStringLiteral("e.g. 012 345 678"), 1};
    case ElType::taxId: return {"content.tax_id", QStringLiteral("e.g. K001-1234"), 1};
    case ElType::footer: return {"content.footer", QStringLiteral("e.g. Thank you for your purchase!"), 1};
    default: return {"content.content", {}, 1};
    }
}

QString editorWholeNumber(double value) { return QString::number(value, 'f', 0); }
QString editorOneDecimal(double value) { return QString::number(value, 'f', 1); }

// A slider over value = tick × step.
QSlider *editorStepSlider(int minTick, int maxTick, QWidget *parent) {
    auto *slider = new QSlider(Qt::Horizontal, parent);
    // QSlider holds whole numbers only, so callers choose the step and convert both ways, in their
    // valueChanged handler and in refresh(). The two conversions must use the same step, or the
    // slider would jump after an edit.
    slider->setRange(minTick, maxTick);
    slider->setPageStep(1);
    return slider;
}

// Puts the widgets in one line without margins. With stretchAfterFirst the first stays at the left
// and the rest are pushed to the right, as for a name followed by its switch. Adding a widget to
// the layout also makes the row its parent.
QWidget *editorRow(QWidget *parent, std::initializer_list<QWidget *> widgets, bool stretchAfterFirst = true) {
    auto *line = new QWidget(parent);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    bool first = true;
    for (QWidget *widget : widgets) {
        layout->addWidget(widget);
        if (first && stretchAfterFirst) layout->addStretch(1);
        first = false;
    }
    return line;
}

QLabel *editorLabel(const QString &text, QWidget *parent) { return new QLabel(text, parent); }

// A setting that is either the default or a value on a slider: a row with its name, the value
// text and a switch, and below it the slider (shown while the switch is on).
struct EditorOptionalSlider {
    QCheckBox *toggle;
    QLabel *value;
    QSlider *slider;
};

// The widgets are owned through Qt's parent chain; the returned struct only lends pointers for the
// caller to connect. Switch state, value text and slider visibility are not set here but in
// refresh().
EditorOptionalSlider editorOptionalSlider(QWidget *body, QVBoxLayout *layout, const QString &name, int minTick, int maxTick) {
    EditorOptionalSlider parts{new QCheckBox(body), new QLabel(body), editorStepSlider(minTick, maxTick, body)};
    layout->addWidget(editorRow(body, {editorLabel(name, body), parts.value, parts.toggle}));
    layout->addWidget(parts.slider);
    return parts;
}

} // namespace

// The label serves only as the tooltip. The colour is kept as text because refresh() compares that
// text with the element's fontColor; it is parsed when painting.
ColorSwatch::ColorSwatch(QString label, QString color, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), colorText_(std::move(color)), onTap_(std::move(onTap)) {
    setToolTip(label);
    setFixedSize(38, 38);
    setCursor(Qt::PointingHandCursor);
}

void ColorSwatch::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Text that does not parse as a colour is painted black.
    const QColor fill = template_preview::parseColor(colorText_).value_or(QColor(Qt::black));
    const int ring = selected_ ? 3 : 1;
    painter.setPen(QPen(selected_ ? palette().color(QPalette::Highlight) : QColor(0xE0, 0xE0, 0xE0), ring));
    painter.setBrush(fill);
    const QRectF disc((width() - 32) / 2.0, (height() - 32) / 2.0, 32, 32);
    // A pen is centred on its path, so the ellipse is inset by half the ring to keep the stroke
    // inside the 32 pixel disc. With ring 3 each side moves in by 1.5, which leaves a 29 pixel
    // ellipse whose stroke reaches out to 32 again.
    painter.drawEllipse(disc.adjusted(ring / 2.0, ring / 2.0, -ring / 2.0, -ring / 2.0));
}

// A tap counts on release and only inside the swatch, so dragging off before letting go cancels
// it. The swatch does not mark itself as selected: the callback changes the element, and refresh()
// then selects the matching disc.
void ColorSwatch::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

ElementEditorSheet::ElementEditorSheet(ReceiptTemplateElement element,
                                       std::function<void(ReceiptTemplateElement)> onApply,
                                       std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent), element_(std::move(element)), onApply_(std::move(onApply)), onRemove_(std::move(onRemove)) {
    setObjectName(QStringLiteral("elementEditorSheet"));

    auto *layout = new QVBoxLayout(this);
    auto *header = new QWidget(this);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 4, 16, 8);
    auto *title = new QLabel(
        i18n(QStringLiteral("receipt_template.editor.title"), {{QStringLiteral("type"), receiptElementLabel(element_.type)}}),
        header);
    title->setObjectName(QStringLiteral("editorTitle"));
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    auto *applyButton = new QPushButton(editorText("apply"), header);
    applyButton->setObjectName(QStringLiteral("editorApply"));
    applyButton->setProperty("variant", QStringLiteral("filled"));
    connect(applyButton, &QPushButton::clicked, this, &ElementEditorSheet::apply);
    headerLayout->addWidget(title, 1);
    headerLayout->addWidget(applyButton);
    column_ = addSheetBody(layout, header);
    // The cast is unchecked, so it holds only while addSheetBody() gives the column a QVBoxLayout.
    // addSection() depends on the same thing.
    auto *columnLayout = static_cast<QVBoxLayout *>(column_->layout());

    // The order of these tests is the order on screen. A logo gets image and alignment, a QR code
    // alignment and its own options, a divider just the line style, and a blank line no section at
    // all. Widgets of a section that is left out are not created, so code that uses them must test
    // for that.
    const ElType type = element_.type;
    if (editorHasContent(type)) addSection("section.content", buildContent());
    if (editorHasImage(type)) addSection("section.image", buildImage());
    if (editorHasAlignment(type)) addSection("section.alignment", buildAlignment());
    if (editorIsTextType(type)) addSection("section.text_style", buildTextStyle());
    if (type == ElType::divider) addSection("section.line_style", buildLineStyle());
    if (type == ElType::qrCode) addSection("section.qr_options", buildQrOptions());
    if (type == ElType::customImage) addSection("section.image_options", buildImageOptions());
    if (type == ElType::customText) {
        // Not connected to change(): the text lives in the box until apply() reads it, so the
        // draft does not hold it while the user types.
        customText_ = new QPlainTextEdit(element_.customText.value_or(QString()), column_);
        customText_->setObjectName(QStringLiteral("editorCustomText"));
        customText_->setPlaceholderText(editorText("custom_text.label"));
        customText_->setFixedHeight(customText_->fontMetrics().lineSpacing() * 3 + 16);
        auto *body = new QWidget(column_);
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        bodyLayout->addWidget(editorLabel(editorText("custom_text.label"), body));
        bodyLayout->addWidget(customText_);
        addSection("section.custom_text", body);
    }
    // Without a callback there is no remove button. The click handler only makes the call; unlike
    // apply(), it does not close the sheet itself.
    if (onRemove_) {
        auto *line = new QFrame(column_);
        line->setFrameShape(QFrame::HLine);
        columnLayout->addWidget(line);
        auto *remove = new QPushButton(QString(QChar(0x2715)) + QLatin1Char(' ') + editorText("remove_element"), column_);
        remove->setObjectName(QStringLiteral("editorRemoveElement"));
        remove->setProperty("variant", QStringLiteral("outlined"));
        remove->setStyleSheet(QStringLiteral("color: #D32F2F; border-color: #D32F2F;"));
        remove->setFixedHeight(44);
        connect(remove, &QPushButton::clicked, this, [this] {
            if (onRemove_) onRemove_();
        });
        columnLayout->addWidget(remove);
    }
    columnLayout->addStretch(1);
    // The builders leave switches, selections and slider positions at their Qt defaults, and this
    // call sets them from the element. It has to come after the last section is built.
    refresh();
}

ElementEditorSheet::~ElementEditorSheet() = default;

// Asks for 65% of the window's height but at least 200: a window 1000 high gives 650, one 200 high
// gives 200 instead of 130. A sheet that is its own window has nothing to measure against and uses
// 520.
QSize ElementEditorSheet::sizeHint() const {
    const QWidget *top = window();
    const int height = top && top != this ? int(top->height() * 0.65) : 520;
    return {560, std::max(height, 200)};
}

void ElementEditorSheet::addSection(const QString &titleKey, QWidget *body) {
    // The temporary byte array lives until the end of this statement, which is long enough for
    // editorText() to read the pointer. Do not store that pointer in a variable first.
    const QString title = editorText(titleKey.toLatin1().constData()).toUpper();
    sectionTitles_.append(title);
    QLabel *header = sheetSectionTitle(title, column_);
    header->setObjectName(QStringLiteral("sectionHeader"));
    auto *layout = static_cast<QVBoxLayout *>(column_->layout());
    layout->addSpacing(8);
    layout->addWidget(header);
    layout->addWidget(body);
}

// Creates exactly one of inputLines_ and inputLine_, chosen by the line count: an address (2) gets
// the multi-line box, a phone number (1) the single line. apply() reads whichever exists.
QWidget *ElementEditorSheet::buildContent() {
    const EditorContentField field = editorContentField(element_.type);
    auto *body = new QWidget(column_);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editorLabel(editorText(field.labelKey), body));
    const QString value = element_.inputValue.value_or(QString());
    if (field.lines > 1) {
        inputLines_ = new QPlainTextEdit(value, body);
        inputLines_->setObjectName(QStringLiteral("editorInputValue"));
        inputLines_->setPlaceholderText(field.hint);
        inputLines_->setFixedHeight(inputLines_->fontMetrics().lineSpacing() * field.lines + 16);
        layout->addWidget(inputLines_);
    } else {
        inputLine_ = new QLineEdit(value, body);
        inputLine_->setObjectName(QStringLiteral("editorInputValue"));
        inputLine_->setPlaceholderText(field.hint);
        layout->addWidget(inputLine_);
    }
    return body;
}

// The upload button is created without text, because refresh() switches it between upload and
// change. The box shows either the image or a glyph in its place.
QWidget *ElementEditorSheet::buildImage() {
    auto *body = new QWidget(column_);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    imageBox_ = new QLabel(body);
    imageBox_->setObjectName(QStringLiteral("editorImageBox"));
    imageBox_->setFixedSize(220, 110);
    imageBox_->setAlignment(Qt::AlignCenter);
    imageBox_->setStyleSheet(QStringLiteral("background: #EEEEEE; border-radius: 8px;"));
    layout->addWidget(imageBox_);
    uploadImage_ = new QPushButton(body);
    uploadImage_->setObjectName(QStringLiteral("editorUploadImage"));
    uploadImage_->setProperty("variant", QStringLiteral("outlined"));
    // pickImage() is a coroutine that is still waiting for the file dialog when this handler
    // returns, so it is handed to detached() and watches for itself whether the sheet still
    // exists.
    connect(uploadImage_, &QPushButton::clicked, this, [this] { detached(pickImage(), "[ElementEditorSheet]"); });
    removeImage_ = new QPushButton(editorText("image.remove"), body);
    removeImage_->setObjectName(QStringLiteral("editorRemoveImage"));
    removeImage_->setProperty("variant", QStringLiteral("outlined"));
    connect(removeImage_, &QPushButton::clicked, this, &ElementEditorSheet::removeImage);
    layout->addWidget(editorRow(body, {uploadImage_, removeImage_}, false));
    return body;
}

QWidget *ElementEditorSheet::buildAlignment() {
    auto *body = new QWidget(column_);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // refresh() pairs buttons and values by index, so this order must match its alignments array.
    const struct {
        const char *key;
        QChar glyph;
        TextAlignLabel value;
    } choices[] = {{"align.left", QChar(0xE236), TextAlignLabel::left},
                   {"align.center", QChar(0xE234), TextAlignLabel::center},
                   {"align.right", QChar(0xE237), TextAlignLabel::right},
                   {"align.justify", QChar(0xE235), TextAlignLabel::justify}};
    for (const auto &choice : choices) {
        auto *button = new QToolButton(body);
        button->setCheckable(true);
        button->setToolTip(editorText(choice.key));
        detail_ui::setGlyph(button, choice.glyph, 18);
        button->setFixedSize(40, 36);
        const TextAlignLabel value = choice.value;
        // clicked is not emitted by setChecked(), so no refreshing_ test is needed. Clicking the
        // button that is already on would uncheck it, but refresh() checks it again from the
        // element.
        connect(button, &QToolButton::clicked, this, [this, value] { change({.alignment = value}); });
        alignments_.append(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return body;
}

QWidget *ElementEditorSheet::buildTextStyle() {
    auto *body = new QWidget(column_);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    bold_ = new QCheckBox(body);
    connect(bold_, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked() in refresh() emits toggled too; the guard keeps that display update from
        // being taken for an edit.
        if (!refreshing_) change({.bold = on});
    });
    layout->addWidget(editorRow(body, {editorLabel(editorText("style.bold"), body), bold_}));
    doubleHeight_ = new QCheckBox(body);
    connect(doubleHeight_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) change({.doubleHeight = on});
    });
    layout->addWidget(editorRow(body, {editorLabel(editorText("style.double_height"), body), doubleHeight_}));

    // One tick is one point here, so the slider runs from 7 to 18 pt.
    const EditorOptionalSlider size = editorOptionalSlider(body, layout, editorText("style.font_size"), 7, 18);
    fontSizeSwitch_ = size.toggle;
    fontSizeValue_ = size.value;
    fontSize_ = size.slider;
    fontSizeSwitch_->setObjectName(QStringLiteral("editorFontSizeSwitch"));
    fontSizeValue_->setObjectName(QStringLiteral("editorFontSizeValue"));
    fontSize_->setObjectName(QStringLiteral("editorFontSize"));
    connect(fontSizeSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        // Switching on stores the current size, or 9 pt when there is none; switching off stores
        // no size, which means the default. The value is wrapped by hand because a plain double
        // and nullopt have no common type in a conditional expression.
        change({.fontSize = on ? std::optional<double>(element_.fontSize.value_or(9.0)) : std::nullopt});
    });
    connect(fontSize_, &QSlider::valueChanged, this, [this](int tick) {
        if (!refreshing_) change({.fontSize = std::optional<double>(tick)});
    });

    fontFamily_ = new QComboBox(body);
    fontFamily_->setObjectName(QStringLiteral("editorFontFamily"));
    // The default entry carries an empty string, which the handler below turns into no family
    // instead of storing an empty name.
    fontFamily_->addItem(editorText("style.family_default"), QString());
    fontFamily_->addItem(QStringLiteral("Monospace"), QStringLiteral("Monospace"));
    fontFamily_->addItem(QStringLiteral("Serif"), QStringLiteral("Serif"));
    // activated is emitted only for a choice by the user, so setCurrentIndex() in refresh() does
    // not lead back here.
    connect(fontFamily_, &QComboBox::activated, this, [this](int index) {
        const QString family = fontFamily_->itemData(index).toString();
        change({.fontFamily = family.isEmpty() ? std::nullopt : std::optional<QString>(family)});
    });
    layout->addWidget(editorRow(body, {editorLabel(editorText("style.font_family"), body), fontFamily_}));

    auto *colors = new QWidget(body);
    auto *colorsLayout = new QHBoxLayout(colors);
    colorsLayout->setContentsMargins(0, 0, 0, 0);
    colorsLayout->addWidget(editorLabel(editorText("style.font_color"), colors));
    const struct {
        const char *key;
        const char *color;
    } swatches[] = {{"color.black", "#000000"}, {"color.dark_gray", "#444444"}, {"color.gray", "#888888"}};
    for (const auto &swatch : swatches) {
        const QString color = QLatin1String(swatch.color);
        auto *disc = new ColorSwatch(editorText(swatch.key), color,
                                     [this, color] { change({.fontColor = std::optional<QString>(color)}); }, colors);
        swatches_.append(disc);
        colorsLayout->addWidget(disc);
    }
    colorsLayout->addStretch(1);
    layout->addWidget(colors);

    const EditorOptionalSlider letter = editorOptionalSlider(body, layout, editorText("style.letter_spacing"), -2, 8); // halves
    letterSpacingSwitch_ = letter.toggle;
    letterSpacingValue_ = letter.value;
    letterSpacing_ = letter.slider;
    connect(letterSpacingSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        change({.letterSpacing = on ? std::optional<double>(element_.letterSpacing.value_or(0.0)) : std::nullopt});
    });
    connect(letterSpacing_, &QSlider::valueChanged, this, [this](int tick) {
        // Ticks are half units, so -2 to 8 stand for -1.0 to 4.0 and tick 3 stores 1.5. refresh()
        // reverses this by multiplying by 2.
        if (!refreshing_) change({.letterSpacing = std::optional<double>(tick * 0.5)});
    });

    const EditorOptionalSlider line = editorOptionalSlider(body, layout, editorText("style.line_spacing"), 2, 16); // quarters
    lineSpacingSwitch_ = line.toggle;
    lineSpacingValue_ = line.value;
    lineSpacing_ = line.slider;
    connect(lineSpacingSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (refreshing_) return;
        change({.lineSpacing = on ? std::optional<double>(element_.lineSpacing.value_or(1.0)) : std::nullopt});
    });
    connect(lineSpacing_, &QSlider::valueChanged, this, [this](int tick) {
        // Ticks are quarter units, so 2 to 16 stand for 0.5 to 4.0 and tick 5 stores 1.25.
        // refresh() reverses this by multiplying by 4.
        if (!refreshing_) change({.lineSpacing = std::optional<double>(tick * 0.25)});
    });
    return body;
}

QWidget *ElementEditorSheet::buildLineStyle() {
    auto *body = new QWidget(column_);
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // refresh() checks these chips by index, so the order must match its styles array.
    const struct {
        const char *key;
        LineStyle value;
    } chips[] = {{"line.solid", LineStyle::solid},
                 {"line.dashed", LineStyle::dashed},
                 {"line.dotted", LineStyle::dotted},
                 {"line.bold", LineStyle::bold}};
    for (const auto &chip : chips) {
        auto *button = new QPushButton(editorText(chip.key), body);
        button->setProperty("variant", QStringLiteral("chip"));
        button->setCheckable(true);
        const LineStyle value = chip.value;
        connect(button, &QPushButton::clicked, this, [this, value] { change({.lineStyle = value}); });
        lineStyles_.append(button);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    return body;
}

QWidget *ElementEditorSheet::buildQrOptions() {
    auto *body = new QWidget(column_);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    qrSource_ = new QComboBox(body);
    qrSource_->setObjectName(QStringLiteral("editorQrSource"));
    // Entries carry their enum value as data, and both the handler and refresh() go by that data,
    // so they can be reordered freely.
    qrSource_->addItem(editorText("qr.transaction_id"), int(QrDataSource::transactionId));
    qrSource_->addItem(editorText("qr.receipt_number"), int(QrDataSource::receiptNumber));
    qrSource_->addItem(editorText("qr.store_url"), int(QrDataSource::storeUrl));
    qrSource_->addItem(editorText("qr.custom"), int(QrDataSource::custom));
    connect(qrSource_, &QComboBox::activated, this, [this](int index) {
        change({.qrDataSource = QrDataSource(qrSource_->itemData(index).toInt())});
    });
    layout->addWidget(editorRow(body, {editorLabel(editorText("qr.source"), body), qrSource_}));
    qrSizeValue_ = new QLabel(body);
    layout->addWidget(qrSizeValue_);
    qrSize_ = editorStepSlider(3, 12, body); // 5 mm steps from 15 to 60
    connect(qrSize_, &QSlider::valueChanged, this, [this](int tick) {
        if (!refreshing_) change({.qrSizeMm = tick * 5.0});
    });
    layout->addWidget(qrSize_);
    qrCustomData_ = new QLineEdit(element_.qrCustomData.value_or(QString()), body);
    qrCustomData_->setObjectName(QStringLiteral("editorQrCustomData"));
    qrCustomData_->setPlaceholderText(editorText("qr.custom_data"));
    // The draft follows this field on each keystroke. That does not disturb typing, because
    // refresh() changes only the field's visibility and never its text.
    connect(qrCustomData_, &QLineEdit::textEdited, this,
            [this](const QString &text) { change({.qrCustomData = std::optional<QString>(text)}); });
    layout->addWidget(qrCustomData_);
    return body;
}

// Both sliders have the same tick range but different steps: tick 8 means 80 mm for the width and
// 40 mm for the height. Moving one stores only its own value and leaves the other as it was.
QWidget *ElementEditorSheet::buildImageOptions() {
    auto *body = new QWidget(column_);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    imageWidthValue_ = new QLabel(body);
    layout->addWidget(imageWidthValue_);
    imageWidth_ = editorStepSlider(2, 16, body); // 10 mm steps from 20 to 160
    connect(imageWidth_, &QSlider::valueChanged, this, [this](int tick) {
        if (!refreshing_) change({.imageWidthMm = std::optional<double>(tick * 10.0)});
    });
    layout->addWidget(imageWidth_);
    imageHeightValue_ = new QLabel(body);
    layout->addWidget(imageHeightValue_);
    imageHeight_ = editorStepSlider(2, 16, body); // 5 mm steps from 10 to 80
    connect(imageHeight_, &QSlider::valueChanged, this, [this](int tick) {
        if (!refreshing_) change({.imageHeightMm = std::optional<double>(tick * 5.0)});
    });
    layout->addWidget(imageHeight_);
    return body;
}

// The single way the controls alter the draft. refresh() runs after it, so dependent parts follow
// at once, such as a slider appearing when its switch goes on. Nothing reaches onApply_ from here,
// so a sheet closed without apply() loses the edits.
void ElementEditorSheet::change(const ReceiptTemplateElement::Changes &changes) {
    element_ = element_.copyWith(changes);
    refresh();
}

// Writes the draft into the controls that exist and never changes the draft itself. The content
// and custom text boxes are not touched, since their text may be newer than the draft.
void ElementEditorSheet::refresh() {
    // setChecked() and setValue() below emit the same signals as a user's edit. While this flag is
    // set the handlers ignore them; otherwise rounded slider positions would overwrite the stored
    // values.
    refreshing_ = true;
    const QString mm = QStringLiteral(" mm");
    if (imageBox_) {
        // Tells whether a path is set, not whether the file can be shown. If the file is missing,
        // the box falls back to the glyph, but the image can still be changed or removed.
        const bool has = element_.imagePath && !element_.imagePath->isEmpty();
        if (!showImageFileIn(imageBox_, element_.imagePath)) {
            imageBox_->setPixmap({});
            detail_ui::setGlyph(imageBox_, detail_ui::glyph::image, 28);
        }
        uploadImage_->setText(editorText(has ? "image.change" : "image.upload"));
        removeImage_->setEnabled(has);
    }
    const TextAlignLabel alignments[] = {TextAlignLabel::left, TextAlignLabel::center, TextAlignLabel::right,
                                         TextAlignLabel::justify};
    // The list is empty for types without an alignment section, so the loop does nothing for them.
    for (int i = 0; i < alignments_.size(); ++i) alignments_[i]->setChecked(element_.alignment == alignments[i]);
    if (bold_) {
        bold_->setChecked(element_.bold);
        doubleHeight_->setChecked(element_.doubleHeight);
        const QString pt = QStringLiteral(" pt");
        const bool customSize = element_.fontSize.has_value();
        const bool customLetter = element_.letterSpacing.has_value();
        const bool customLine = element_.lineSpacing.has_value();
        fontSizeSwitch_->setChecked(customSize);
        const double size = element_.fontSize.value_or(9.0);
        fontSizeValue_->setText(customSize ? editorWholeNumber(size) + pt : editorText("style.default"));
        fontSize_->setVisible(customSize);
        // A stored size need not fit the slider: for 20 pt it stops at its maximum of 18, while
        // the text says 20 pt and the draft keeps 20 until the user moves the slider.
        fontSize_->setValue(int(std::lround(size)));
        fontSize_->setToolTip(editorWholeNumber(size) + pt);
        // findData() gives -1 for a family that is not in the list; the box then shows the default
        // entry, and the draft keeps its family until the user picks another.
        fontFamily_->setCurrentIndex(std::max(0, fontFamily_->findData(element_.fontFamily.value_or(QString()))));
        // No colour counts as #000000, so the black disc is marked. The comparison is on exact
        // text, and a colour outside the three swatches marks none of them.
        for (ColorSwatch *swatch : swatches_)
            swatch->setSelected(swatch->colorText() == element_.fontColor.value_or(QStringLiteral("#000000")));
        letterSpacingSwitch_->setChecked(customLetter);
        const double letter = element_.letterSpacing.value_or(0.0);
        letterSpacingValue_->setText(customLetter ? editorOneDecimal(letter) : editorText("style.default"));
        letterSpacing_->setVisible(customLetter);
        letterSpacing_->setValue(int(std::lround(letter * 2)));
        letterSpacing_->setToolTip(editorOneDecimal(letter));
        lineSpacingSwitch_->setChecked(customLine);
        const double line = element_.lineSpacing.value_or(1.0);
        lineSpacingValue_->setText(customLine ? editorOneDecimal(line) : editorText("style.default"));
        lineSpacing_->setVisible(customLine);
        lineSpacing_->setValue(int(std::lround(line * 4)));
        lineSpacing_->setToolTip(editorOneDecimal(line));
    }
    const LineStyle styles[] = {LineStyle::solid, LineStyle::dashed, LineStyle::dotted, LineStyle::bold};
    for (int i = 0; i < lineStyles_.size(); ++i) lineStyles_[i]->setChecked(element_.lineStyle == styles[i]);
    if (qrSource_) {
        qrSource_->setCurrentIndex(qrSource_->findData(int(element_.qrDataSource)));
        qrSizeValue_->setText(editorText("qr.size") + editorWholeNumber(element_.qrSizeMm) + mm);
        // 25 mm gives tick 5. A stored 27 mm rounds to tick 5 as well, but the label still says 27
        // and the draft keeps it.
        qrSize_->setValue(int(std::lround(element_.qrSizeMm / 5.0)));
        qrSize_->setToolTip(editorWholeNumber(element_.qrSizeMm) + mm);
        // The field is hidden, not cleared, so its text is still there when the user switches back
        // to the custom source.
        qrCustomData_->setVisible(element_.qrDataSource == QrDataSource::custom);
    }
    if (imageWidth_) {
        const double width = element_.imageWidthMm.value_or(80.0);
        const double height = element_.imageHeightMm.value_or(30.0);
        imageWidthValue_->setText(editorText("image.width") + editorWholeNumber(width) + mm);
        imageWidth_->setValue(int(std::lround(width / 10.0)));
        imageWidth_->setToolTip(editorWholeNumber(width) + mm);
        imageHeightValue_->setText(editorText("image.height") + editorWholeNumber(height) + mm);
        imageHeight_->setValue(int(std::lround(height / 5.0)));
        imageHeight_->setToolTip(editorWholeNumber(height) + mm);
    }
    // Must be reached on each run: a return before this line would leave the guard set, and
    // switches and sliders would no longer change the draft.
    refreshing_ = false;
}

// Adds the text boxes to a copy of the draft, passes it to the callback and then closes the
// surrounding sheet, if there is one, with true as its result. Types without a text box pass the
// draft on as it is.
void ElementEditorSheet::apply() {
    ReceiptTemplateElement result = element_;
    if (element_.type == ElType::customText && customText_) {
        const QString text = customText_->toPlainText();
        // The same text goes into both fields, so they agree after an apply. An emptied box is
        // stored as an empty string, not as no value.
        result = result.copyWith({.inputValue = std::optional<QString>(text), .customText = std::optional<QString>(text)});
    } else if (inputLine_ || inputLines_) {
        const QString text = inputLine_ ? inputLine_->text() : inputLines_->toPlainText();
        result = result.copyWith({.inputValue = std::optional<QString>(text)});
    }
    if (onApply_) onApply_(result);
    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

// Lets the user pick a file, stores a copy and puts the copy's path in the draft. Without a file
// dialog plugin, or when nothing is picked, it ends with no change and no message.
QCoro::Task<> ElementEditorSheet::pickImage() {
    QPointer<ElementEditorSheet> self(this);
    // Read before the wait, because the sheet may be destroyed while the dialog is open and
    // element_ must not be touched after that.
    const ReceiptElementType type = element_.type;
    const auto dialogs = PluginRegistry::instance().find<FileDialogs>();
    if (!dialogs) co_return;
    // Any file may be chosen; one that does not decode as an image is refused in words.
    const QStringList picked = co_await dialogs->openFiles(FileTypeGroup{QStringLiteral("Images"), {}}, false);
    if (picked.isEmpty()) co_return;
    const GalleryImage copy = receipt_images::persistImageFile(picked.first(), type);
    // The QPointer turns null when the sheet is destroyed; from here on the code needs a living
    // sheet, for the message as well as for the draft.
    if (!self) co_return;
    if (!copy.path) {
        AppMessage::error(self, galleryImageErrorText(copy));
        co_return;
    }
    self->change({.imagePath = std::optional<QString>(*copy.path)});
}

// The outer optional holds an inner one that is empty, which sets the path to none; an empty outer
// one would hold no new value at all. Only the draft changes, and the image file stays on disk.
void ElementEditorSheet::removeImage() { change({.imagePath = std::optional<std::optional<QString>>(std::in_place, std::nullopt)}); }

} // namespace pos

#include "moc_element_editor_sheet.cpp"
