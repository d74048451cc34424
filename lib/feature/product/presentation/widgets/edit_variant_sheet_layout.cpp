// The variant sheet's parts, each built once: header, picture, attributes, price, stock, coins,
// the server-only fields and the buttons, and the attribute rows added later.
#include "feature/product/presentation/widgets/edit_variant_sheet.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "feature/pos/domain/currency_repository.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/widgets/edit_variant_sheet_internal.h"
#include "shared/media_picker.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace product {

namespace edit_variant_sheet_detail {

namespace look = create_look;

// These three code points lie in Unicode's private use area, so a widget showing one needs
// look::glyphFont set on it as well. In an ordinary text font they have no agreed shape.
constexpr QChar kAddPhotoGlyph{0xE439};  // add_photo_alternate
constexpr QChar kDeleteGlyph{0xE872};    // delete
constexpr QChar kLockGlyph{0xE897};      // lock

// The name does triple duty: it is the text a click writes into the value field, the dot's tooltip
// and, in lower case, the end of its object name. Renaming a colour therefore changes the
// attribute value that later clicks enter.
struct Swatch {
    const char *name;
    QRgb argb;
};

// Names are read with fromLatin1, so they must stay within Latin-1. The order here is the order of
// the dots, left to right.
constexpr Swatch kSwatches[] = {
    {"Red", 0xFFF44336},   {"Orange", 0xFFFF9800}, {"Yellow", 0xFFFFC107}, {"Green", 0xFF4CAF50},
    {"Teal", 0xFF009688},  {"Blue", 0xFF2196F3},   {"Purple", 0xFF9C27B0}, {"Pink", 0xFFE91E63},
    {"White", 0xFFFFFFFF}, {"Black", 0xFF212121},  {"Brown", 0xFF795548},
};

QLabel *sheetCaption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 14px; background: transparent;"));
    return label;
}

// Fixed notation with a dot as the decimal sign, whatever the system locale, and never an
// exponent: 12.5 with 2 decimals gives "12.50".
QString fixedText(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Turns an attribute's JSON value into editable text. A string is taken as it is, because dump()
// would put quotes around it; null becomes an empty field; anything else shows its JSON form, so
// 42 gives "42" and true gives "true".
QString optionValueText(const Json &value) {
    if (value.is_string()) return json::qstr(value.get<std::string>());
    if (value.is_null()) return QString();
    return json::qstr(value.dump());
}

// Neither pointer owns anything. The widget belongs to its Qt parent, and the layout belongs to
// the widget it was installed on.
struct StackedSection {
    QWidget *widget;
    QVBoxLayout *column;
};

// A plain widget whose controls stand one under the other, flush with its edges.
StackedSection stackedSection(QWidget *parent, int spacing) {
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return {section, column};
}

} // namespace edit_variant_sheet_detail

using namespace edit_variant_sheet_detail;

// The title is picked once, from whether an existing variant was handed in, and this method keeps
// no pointer to it for changing it later.
QWidget *EditVariantSheet::buildHeader() {
    auto *header = new QWidget(this);
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(20, 4, 12, 8);
    auto *title = new QLabel(isEditMode() ? QStringLiteral("Edit Variant") : QStringLiteral("Add Variant"), header);
    title->setObjectName(QStringLiteral("edit_variant_title"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    line->addWidget(title, 1);
    auto *close = new QToolButton(header);
    close->setObjectName(QStringLiteral("edit_variant_close"));
    close->setAutoRaise(true);
    close->setFont(look::glyphFont(22));
    close->setText(look::glyphText(look::glyph::close));
    connect(close, &QToolButton::clicked, this, [this] {
        // Closes without passing a result. When the widget does not sit in a ModalSheet, the
        // lookup gives null and the click does nothing.
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    line->addWidget(close);
    return header;
}

// The preview, the placeholder and the remove button all share cell 0,0 of a grid laid over one
// large button. They are siblings created in that order, so the remove button is painted above the
// other two.
QWidget *EditVariantSheet::buildImageBox() {
    auto [section, column] = stackedSection(this, 6);
    column->addWidget(sheetCaption(QStringLiteral("Variant Image"), section));

    imageBox_ = new QPushButton(section);
    imageBox_->setObjectName(QStringLiteral("edit_variant_image_box"));
    imageBox_->setCursor(Qt::PointingHandCursor);
    imageBox_->setFixedHeight(kImageBoxHeight);
    // A push button does not stretch sideways by default; Expanding lets the box fill the sheet's
    // width while the height stays fixed.
    imageBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *stack = new QGridLayout(imageBox_);
    stack->setContentsMargins(0, 0, 0, 0);
    imagePreview_ = new QLabel(imageBox_);
    imagePreview_->setObjectName(QStringLiteral("edit_variant_image_preview"));
    imagePreview_->setAlignment(Qt::AlignCenter);
    // Without this the label would lie over the button and take the mouse events itself. The
    // placeholder below gets the same attribute, so a click on either one reaches imageBox_.
    imagePreview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(imagePreview_, 0, 0);
    imagePlaceholder_ = new QWidget(imageBox_);
    imagePlaceholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *placeholder = new QVBoxLayout(imagePlaceholder_);
    placeholder->setSpacing(2);
    placeholder->addWidget(look::glyphLabel(kAddPhotoGlyph, 28, look::colors().primary, imagePlaceholder_));
    for (const char *key : {"product.edit.variants.edit_sheet.image_add", "product.edit.variants.edit_sheet.image_specs"}) {
        auto *text = new QLabel(vtext(key), imagePlaceholder_);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                                .arg(look::css(look::colors().onSurfaceVariant)));
        placeholder->addWidget(text);
    }
    stack->addWidget(imagePlaceholder_, 0, 0);
    imageRemove_ = new QPushButton(look::glyphText(look::glyph::close), imageBox_);
    imageRemove_->setObjectName(QStringLiteral("edit_variant_image_remove"));
    imageRemove_->setFont(look::glyphFont(14));
    imageRemove_->setFixedSize(24, 24);
    imageRemove_->setCursor(Qt::PointingHandCursor);
    // A radius of 12 is half of the fixed 24 pixel side, which makes the button a circle. Change
    // the two together.
    imageRemove_->setStyleSheet(QStringLiteral("QPushButton { background: rgba(0,0,0,0.55); color: white; "
                                               "border-radius: 12px; border: none; padding: 0; min-width: 0; min-height: 0; }"));
    stack->addWidget(imageRemove_, 0, 0, Qt::AlignTop | Qt::AlignRight);
    // The remove button keeps its own mouse events, so pressing it drops the picture without also
    // opening the picker behind it.
    connect(imageRemove_, &QPushButton::clicked, this, [this] {
        picked_.reset();
        refresh();
    });
    // chooseImage is a coroutine and a clicked handler cannot await it, so it is handed to
    // detached along with the sheet's log tag.
    connect(imageBox_, &QPushButton::clicked, this, [this] { detached(chooseImage(), kSheetLog); });
    column->addWidget(imageBox_);
    imageErrorLabel_ = errorText(QStringLiteral("edit_variant_image_error"), section);
    column->addWidget(imageErrorLabel_);
    return section;
}

// Builds the frame that appendRow fills later: rowsLayout_ starts empty and must exist before the
// first row is added. The custom button adds a blank row, while a preset chip adds one with its
// key filled in.
QWidget *EditVariantSheet::buildAttributes() {
    auto [section, column] = stackedSection(this, 8);
    auto *titleLine = new QHBoxLayout;
    titleLine->addWidget(sheetCaption(vtext("product.edit.variants.edit_sheet.attributes_title"), section), 1);
    auto *custom = new QPushButton(vtext("product.edit.variants.axis_sheet.custom"), section);
    custom->setObjectName(QStringLiteral("edit_variant_add_custom"));
    custom->setFlat(true);
    custom->setCursor(Qt::PointingHandCursor);
    connect(custom, &QPushButton::clicked, this, &EditVariantSheet::addCustom);
    titleLine->addWidget(custom);
    column->addLayout(titleLine);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    for (const QString &name : presetNames()) {
        auto *chip = presetChip(name, section);
        connect(chip, &QPushButton::clicked, this, [this, name] { addPreset(name); });
        // Chips are appended in the order of presetNames(), so chip i stands for name i.
        presetChips_.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    attributesEmpty_ = new QLabel(vtext("product.edit.variants.edit_sheet.attributes_empty_help"), section);
    attributesEmpty_->setObjectName(QStringLiteral("edit_variant_attributes_empty"));
    attributesEmpty_->setWordWrap(true);
    attributesEmpty_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                                        .arg(look::css(look::colors().onSurfaceVariant)));
    column->addWidget(attributesEmpty_);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(8);
    column->addLayout(rowsLayout_);
    return section;
}

// The field starts empty even for an existing variant; fillFromExisting puts the amount in through
// writePrice. Text and currency rule belong together, so the rule is taken from shownRule_, which
// has to be right before this runs.
QWidget *EditVariantSheet::buildPrice() {
    auto [section, column] = stackedSection(this, 2);
    pill_ = new CurrencyPill;
    pill_->setObjectName(QStringLiteral("edit_variant_currency_pill"));
    connect(pill_, &QAbstractButton::clicked, this, &EditVariantSheet::toggleCurrency);
    CFieldOptions options;
    options.label = vtext("product.edit.variants.edit_sheet.price_label");
    options.keyboard = CFieldKeyboard::decimal;
    // This gives the field a prefix from the start; pricePrefix_ below keeps hold of its label.
    options.prefixText = QStringLiteral("$ ");
    options.suffix = pill_;
    // Minimum and maximum are the same size, which pins the pill to the size hint it has at this
    // moment.
    options.suffixMinimum = pill_->sizeHint();
    options.suffixMaximum = pill_->sizeHint();
    options.number = shownRule_.numberRule();
    price_ = new CField(std::move(options), QString(), [this](const QString &) {
        // From here on the text counts as the seller's own. priceDollars then reads the field
        // instead of returning the amount last written there.
        priceTyped_ = true;
        // The first change after a failed price check takes the error away. The test keeps the
        // other key strokes from redrawing the sheet.
        if (priceErrorShown_) {
            priceErrorShown_ = false;
            refresh();
        }
    }, section);
    price_->setObjectName(QStringLiteral("edit_variant_price"));
    // Found by object name inside the field, so pricePrefix_ is null if CField names that label
    // differently.
    pricePrefix_ = price_->findChild<QLabel *>(QStringLiteral("cFieldPrefixText"));
    column->addWidget(price_);
    priceError_ = errorText(QStringLiteral("edit_variant_price_error"), section);
    priceError_->setText(vtext("product.edit.variants.edit_sheet.price_error"));
    column->addWidget(priceError_);
    return section;
}

// For a variant the server has, stock is shown but cannot be typed, with a lock and a help text to
// say why. For any other variant the same field takes the starting stock.
QWidget *EditVariantSheet::buildStock() {
    const bool server = isServerVariant();
    QToolButton *lock = nullptr;
    CFieldOptions options;
    options.hint = QStringLiteral("0");
    options.keyboard = CFieldKeyboard::integer;
    options.number = TypedNumberRule{.decimals = 3};  // stock may be counted in a unit with parts
    if (server) {
        options.label = vtext("product.edit.variants.edit_sheet.stock_readonly");
        options.help = vtext("product.edit.variants.edit_sheet.stock_helper");
        options.readOnly = true;
        lock = new QToolButton;
        lock->setObjectName(QStringLiteral("edit_variant_stock_lock"));
        lock->setAutoRaise(true);
        lock->setFont(look::glyphFont(18));
        lock->setText(look::glyphText(kLockGlyph));
        lock->setToolTip(vtext("product.edit.variants.stock_managed_info"));
        options.suffix = lock;
    } else {
        options.label = vtext("product.edit.variants.edit_sheet.stock_initial");
    }
    stock_ = new CField(std::move(options), existing_ ? fixedText(existing_->stock, 0) : QString(), {}, this);
    stock_->setObjectName(QStringLiteral("edit_variant_stock"));
    stock_->setReadOnly(server);
    return stock_;
}

// The stored coin price is written here, but the switch is only set later, in fillFromExisting. A
// price of 3 shows as "3.00"; with no stored price the field is empty and "0.00" is merely its
// hint.
QWidget *EditVariantSheet::buildCoin() {
    auto [section, column] = stackedSection(this, 8);
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(vtext("product.edit.variants.edit_sheet.coin_pricing"), section), 1);
    coinSwitch_ = new CreateSwitch(QStringLiteral("edit_variant_coin_pricing_switch"), section);
    // Any change of the switch redraws the sheet, including one made from code by setChecked.
    connect(coinSwitch_, &QAbstractButton::toggled, this, [this] { refresh(); });
    line->addWidget(coinSwitch_);
    column->addLayout(line);
    CFieldOptions options;
    options.label = vtext("product.edit.variants.edit_sheet.coin_price");
    options.hint = QStringLiteral("0.00");
    options.keyboard = CFieldKeyboard::decimal;
    options.number = TypedNumberRule{};
    coinPrice_ = new CField(std::move(options),
                            existing_ && existing_->coinPrice ? fixedText(*existing_->coinPrice, 2) : QString(), {}, section);
    coinPrice_->setObjectName(QStringLiteral("edit_variant_coin_price"));
    column->addWidget(coinPrice_);
    return section;
}

// Reads existing_ without testing it, so it may only be called when there is an existing variant.
// Until it runs, activeSwitch_ and sortOrder_ stay null, and code using them has to allow for
// that.
QWidget *EditVariantSheet::buildServerOnly() {
    auto [section, column] = stackedSection(this, 8);
    section->setObjectName(QStringLiteral("edit_variant_server_only"));
    auto *line = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new QLabel(vtext("product.edit.variants.edit_sheet.active"), section));
    auto *subtitle = new QLabel(vtext("product.edit.variants.edit_sheet.active_subtitle"), section);
    subtitle->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(look::css(look::colors().onSurfaceVariant)));
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    activeSwitch_ = new CreateSwitch(QStringLiteral("edit_variant_active_switch"), section);
    line->addWidget(activeSwitch_);
    column->addLayout(line);
    CFieldOptions options;
    options.label = vtext("product.edit.variants.edit_sheet.sort_order_label");
    options.help = vtext("product.edit.variants.edit_sheet.sort_order_helper");
    options.hint = QStringLiteral("0");
    options.keyboard = CFieldKeyboard::integer;
    // Whole numbers only, but they may be negative, so -1 can place a variant ahead of one with
    // order 0.
    options.number = TypedNumberRule{.allowNegative = true, .decimals = 0};
    // A missing order leaves the field empty instead of writing 0, which keeps "not set" apart
    // from a real zero.
    sortOrder_ = new CField(std::move(options),
                            existing_->sortOrder ? QString::number(*existing_->sortOrder) : QString(), {}, section);
    sortOrder_->setObjectName(QStringLiteral("edit_variant_sort_order"));
    column->addWidget(sortOrder_);
    return section;
}

// Cancel closes the sheet just as the header's cross does, with no result. Submit starts the
// coroutine that checks and saves.
QWidget *EditVariantSheet::buildButtons() {
    auto *bar = new QWidget(this);
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(20, 8, 20, 16);
    line->setSpacing(12);
    auto *cancel = new QPushButton(vtext("common.cancel"), bar);
    cancel->setObjectName(QStringLiteral("edit_variant_cancel"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    line->addWidget(cancel, 1);
    savingRing_ = new BusySpinner(18, look::colors().primary, bar);
    savingRing_->setObjectName(QStringLiteral("edit_variant_saving_ring"));
    // The ring starts hidden, since nothing is being saved when the sheet opens.
    savingRing_->hide();
    line->addWidget(savingRing_);
    submitButton_ = new QPushButton(bar);
    submitButton_->setObjectName(QStringLiteral("edit_variant_submit"));
    // A dynamic property that style sheet rules can select on. It is set before the button is
    // first shown, so the style need not be applied again.
    submitButton_->setProperty("primary", true);
    connect(submitButton_, &QPushButton::clicked, this, [this] { detached(submit(), kSheetLog); });
    line->addWidget(submitButton_, 1);
    return bar;
}

// Copies the existing variant into controls that are already built, so it must run after the build
// methods. The switch and the rows can call refresh on the way, which means that whatever refresh
// touches must exist too.
void EditVariantSheet::fillFromExisting() {
    if (!existing_) return;
    if (initialPrice_) writePrice(initialPrice_);
    // Missing flags have opposite defaults: coins count as off and cash counts as on.
    coinSwitch_->setChecked(existing_->coinEnabled.value_or(false));
    cashEnabled_ = existing_->cashEnabled.value_or(true);
    if (activeSwitch_) activeSwitch_->setChecked(existing_->isActive);
    // Only a JSON object yields rows, one for each key. Any other kind of value leaves the list
    // empty.
    if (existing_->attributes && existing_->attributes->get().is_object())
        for (auto it = existing_->attributes->get().begin(); it != existing_->attributes->get().end(); ++it)
            appendRow(json::qstr(it.key()), optionValueText(it.value()));
    if (existing_->imageFile) picked_ = pickedFileFromJson(existing_->imageFile->get());
}

// --- attributes ---

void EditVariantSheet::addPreset(const QString &name) {
    for (const auto &row : rows_)
        if (row.key->text().toLower() == name.toLower()) return;
    appendRow(name, QString());
}

// There is no duplicate check here, so repeated clicks give several blank rows.
void EditVariantSheet::addCustom() { appendRow(QString(), QString()); }

// An index outside the list is ignored. The remaining rows move up, so an index kept from before
// the call may now mean another row.
void EditVariantSheet::removeAttribute(int index) {
    if (index < 0 || index >= rows_.size()) return;
    // The entry leaves the list before its box is deleted. Otherwise refresh would walk over a row
    // whose key and value pointers are dead.
    const AttributeRow row = rows_.takeAt(index);
    delete row.box;
    refresh();
}

// Builds one row, puts it on screen and records it in rows_. Presets, custom rows and stored
// attributes all pass through here.
void EditVariantSheet::appendRow(const QString &key, const QString &value) {
    auto *box = new QWidget(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    AttributeRow row;
    row.box = box;
    CFieldOptions keyOptions;
    keyOptions.label = vtext("product.edit.variants.edit_sheet.attribute_label");
    // Every key stroke redraws: the chips and the colour strip follow the keys.
    row.key = new CField(std::move(keyOptions), key, [this](const QString &) { refresh(); }, box);
    row.key->setObjectName(QStringLiteral("edit_variant_attribute_key"));
    CFieldOptions valueOptions;
    valueOptions.label = vtext("product.edit.variants.edit_sheet.value_label");
    // The value field has no change callback, because typing a value does not affect the chips or
    // the colour strip.
    row.value = new CField(std::move(valueOptions), value, {}, box);
    row.value->setObjectName(QStringLiteral("edit_variant_attribute_value"));
    auto *remove = new QToolButton(box);
    remove->setObjectName(QStringLiteral("edit_variant_attribute_remove"));
    remove->setAutoRaise(true);
    remove->setFont(look::glyphFont(20));
    remove->setText(look::glyphText(kDeleteGlyph));
    QPointer<QWidget> boxRef(box);
    // The row is looked up by its box and not by a stored index, since indexes shift. With rows 0,
    // 1 and 2, removing row 0 turns the last one into row 1, and a remembered 2 would then miss
    // it.
    connect(remove, &QToolButton::clicked, this, [this, boxRef] {
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i].box == boxRef) return removeAttribute(i);
    });
    line->addWidget(row.key, 1);
    line->addWidget(row.value, 1);
    line->addWidget(remove, 0, Qt::AlignBottom);
    column->addLayout(line);
    // The strip is made after the value field because each dot writes into that field.
    row.swatches = swatchStrip(row.value, box);
    column->addWidget(row.swatches);
    // Adding the box to this layout also moves it from the sheet to the attributes section as its
    // parent widget.
    rowsLayout_->addWidget(box);
    // The row has to be in rows_ before refresh, or the redraw would not take the new key into
    // account.
    rows_.append(row);
    refresh();
}

// Builds a sideways scrolling line of colour dots for one value field. Eleven dots of 26 pixels
// with ten gaps of 8 need 366 pixels, which can be wider than a phone. Top and bottom margins of 4
// make the strip 34 high, inside the fixed 40.
QWidget *EditVariantSheet::swatchStrip(CField *valueField, QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("edit_variant_swatches"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(40);
    auto *strip = new QWidget(scroll);
    auto *line = new QHBoxLayout(strip);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    for (const Swatch &swatch : kSwatches) {
        const QString name = QString::fromLatin1(swatch.name);
        auto *dot = new QPushButton(strip);
        dot->setObjectName(QStringLiteral("edit_variant_swatch_") + name.toLower());
        dot->setToolTip(name);
        dot->setCursor(Qt::PointingHandCursor);
        dot->setFixedSize(26, 26);
        // name() gives the colour without its alpha, so 0xFFF44336 becomes "#f44336". The radius
        // of 13 is half the dot's side and makes it round.
        dot->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 13px; "
                                          "padding: 0; min-width: 0; min-height: 0; }")
                               .arg(QColor::fromRgba(swatch.argb).name(), look::css(look::colors().outlineVariant)));
        // The value field is the connection's context, so the connection ends when the field is
        // destroyed. A click replaces whatever was typed there.
        connect(dot, &QPushButton::clicked, valueField, [valueField, name] { valueField->lineEdit()->setText(name); });
        line->addWidget(dot);
    }
    line->addStretch(1);
    // The strip is handed over only once its layout is filled. The scroll area does not resize its
    // content by default, so the strip takes the size its dots ask for at this point.
    scroll->setWidget(strip);
    // Starts hidden; the refresh at the end of appendRow is the first chance for it to appear.
    scroll->hide();
    return scroll;
}

} // namespace product
