/*
 * Builds the first step of the product form as one column of cards and moves values between those
 * cards and the wizard state. Each render reads the state's data and pushes values, error marks
 * and suggestion marks into the fields. Edits made in the step's own fields go the other way
 * through update(), as one key and one value, and the choice on screen changes with the next
 * render. Scanning a barcode and choosing a brand are coroutines that outlast the click that
 * started them. Because a reported edit or a closed dialog may find its widget already gone, the
 * code checks a QPointer before touching members again.
 */
#include "feature/product/presentation/create/basic_info_step.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/brand/data/brand_json.h"
#include "feature/brand/presentation/widgets/brand_selection_sheet.h"
#include "feature/category/data/category_json.h"
#include "feature/product/presentation/create/analysis_photo_card.h"
#include "feature/product/presentation/create/basic_info_video_card.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/pricing_card.h"
#include "feature/product/presentation/create/product_images_card.h"
#include "feature/product/presentation/primary_category_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace product {

namespace basic_step_detail {

// Pixels between cards in the column, and between the fields inside the identity and details
// cards; the other cards keep the spacing CreateCard gives them.
constexpr int kStepCardGap = 16;
constexpr int kStepFieldGap = 14;

// Validator for a mandatory field: a message means invalid, nullopt means valid. Text of blanks
// alone counts as missing, so "  " gives the message while " a " passes. The trim serves the test
// only; the text itself is left as typed.
std::optional<QString> stepRequiredText(const QString &text) {
    if (text.trimmed().isEmpty()) return i18n(QStringLiteral("common.required"));
    return std::nullopt;
}

// The id of a chosen record: "_id", else "id".
QString stepRecordId(const Json &record) {
    // An empty "_id" does not end the search: {"_id": "", "id": "7"} gives "7". With neither key
    // filled the result is an empty string, which the callers take as having no id.
    for (const char *key : {"_id", "id"})
        if (const QString id = json::string(record, key); !id.isEmpty()) return id;
    return {};
}

// Returns a pointer into `data`, so it holds only while `data` lives unchanged. A key that is
// absent or holds anything but an object gives nullptr; that includes the null written when a
// choice is cleared.
const Json *stepRecordAt(const Json &data, const char *key) {
    if (!data.is_object()) return nullptr;
    const auto it = data.find(key);
    return it == data.end() || !it->is_object() ? nullptr : &*it;
}

} // namespace basic_step_detail

using namespace basic_step_detail;

// ---- BrandPickerField ---------------------------------------------------------------------------

BrandPickerField::BrandPickerField(std::function<void()> onTap, QWidget *parent) : QPushButton(parent) {
    // The style sheet below selects the box by this name, so the two must change together;
    // otherwise the border and background are lost.
    setObjectName(QStringLiteral("create_basic_brand_field"));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    const AppColorScheme c = AppColorScheme::light();
    // The border and fill are tied to the button's own name, while the QLabel rule keeps the
    // labels inside transparent so the box colour shows through.
    setStyleSheet(QStringLiteral("QPushButton#create_basic_brand_field { text-align: left; background: %1; border: 1px solid %2;"
                                 " border-radius: 12px; } QLabel { background: transparent; }")
                      .arg(c.surfaceContainerLow.name(), c.outlineVariant.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    check_ = new QLabel(this);
    check_->setPixmap(materialGlyphIcon(create_glyph::check, c.primary, 18).pixmap(18, 18));
    check_->setFixedSize(18, 18);
    row->addWidget(check_);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("brand_field_text"));
    row->addWidget(text_, 1);
    auto *arrow = new QLabel(this);
    arrow->setPixmap(materialGlyphIcon(create_glyph::dropDown, c.onSurfaceVariant, 22).pixmap(22, 22));
    row->addWidget(arrow);
    // A press on the icon or the text must reach the button beneath. This runs once over the
    // labels that exist now, so a label added to the row has to be created before this line.
    for (QLabel *label : findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(this, &QPushButton::clicked, this, [this] {
        // The callback is copied before the call because it may lead to this field being deleted,
        // and a std::function must not be destroyed while it runs.
        auto tap = onTap_;
        if (tap) tap();
    });
    onTap_ = std::move(onTap);
    // The hint is translated text, so a language change has to draw it again; the direct call
    // after it fills the field for the first time, with no brand.
    onLanguageChange(this, [this] { refresh(); });
    refresh();
}

void BrandPickerField::setBrand(const std::optional<brand::Brand> &brand) {
    // Renders pass the brand each time, changed or not; an equal one, or none twice in a row,
    // skips the restyling.
    if (brand == brand_) return;
    brand_ = brand;
    refresh();
}

void BrandPickerField::refresh() {
    const AppColorScheme c = AppColorScheme::light();
    // The check mark, the text and its colour all follow from whether brand_ holds a value, so
    // they are set together here and nowhere else.
    check_->setVisible(brand_.has_value());
    text_->setText(brand_ ? brand_->name : i18n(QStringLiteral("product.create.basic.brand_tap_hint")));
    text_->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; color: %1; }").arg((brand_ ? c.onSurface : c.onSurfaceVariant).name()));
}

QString BrandPickerField::shownText() const { return text_->text(); }

// ---- BarcodeField -------------------------------------------------------------------------------

BarcodeField::BarcodeField(QString barcode, std::function<void(const QString &)> onChanged, Scan scan, QWidget *parent)
    : QWidget(parent), onChanged_(std::move(onChanged)), scanner_(std::move(scan)) {
    setObjectName(QStringLiteral("BarcodeField"));
    // An empty scanner, as the step passes, is replaced by the camera page, so scanCode() can call
    // scanner_ without testing it.
    if (!scanner_) scanner_ = [](QWidget *context) { return BarcodeScannerPage::scan(context); };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scan_ = new QToolButton;
    scan_->setObjectName(QStringLiteral("barcode_scan_button"));
    scan_->setAutoRaise(true);
    scan_->setCursor(Qt::PointingHandCursor);
    scan_->setIconSize(QSize(22, 22));
    scan_->setIcon(materialGlyphIcon(create_glyph::scan, AppColorScheme::light().primary, 22));
    scan_->setToolTip(i18n(QStringLiteral("product.create.barcode.scan_tooltip")));
    QPointer<BarcodeField> self(this);
    connect(scan_, &QToolButton::clicked, this, [self] {
        // A second tap while a scan is still open does nothing. The coroutine is handed to
        // detached() since a click handler cannot await it.
        if (self && !self->scanning_) detached(self->scanCode(), "[BarcodeField]");
    });
    CFieldOptions options;
    options.label = i18n(QStringLiteral("product.create.barcode.auto_label"));
    options.hint = i18n(QStringLiteral("common.optional"));
    options.prefixIcon = create_glyph::readerFrame;
    options.suffix = scan_;
    auto *field = new CField(std::move(options), std::move(barcode), [self](const QString &text) {
        if (self && self->onChanged_) self->onChanged_(text);
    }, this);
    field->setObjectName(QStringLiteral("barcode_field"));
    edit_ = field->lineEdit();
    column->addWidget(field);
}

// Equal text is left alone, because QLineEdit::setText moves the cursor to the end and drops the
// undo history. Without the test, a redraw that follows the user's own typing would throw the
// cursor out of the middle of the code.
void BarcodeField::setBarcode(const QString &barcode) {
    // The parent's value wins even while the field has the focus: a scan is stored at once.
    if (edit_->text() != barcode) edit_->setText(barcode);
}

QString BarcodeField::text() const { return edit_->text(); }

// Runs one scan: marks the field busy, waits for the scanner, then stores and reports the code.
// The field can be deleted during the wait, so `self` is taken before it and tested after it.
QCoro::Task<> BarcodeField::scanCode() {
    QPointer<BarcodeField> self(this);
    scanning_ = true;
    auto scanning = scanner_(this);
    const std::optional<QString> code = co_await std::move(scanning);
    // This test has to come before any member is touched, including the reset of scanning_ on the
    // next line.
    if (!self) co_return;
    scanning_ = false;
    // A cancelled scan or an empty code keeps the present text and reports nothing. The busy flag
    // is already down, so the button works again.
    if (!code || code->isEmpty()) co_return;
    // The text is set before the report, so a redraw inside the callback that brings back the same
    // code finds nothing to change in setBarcode().
    edit_->setText(*code);
    // Copied for the same reason as the brand field's tap: the call may delete this field. No
    // member is used after it.
    auto onChanged = onChanged_;
    if (onChanged) onChanged(*code);
}

// ---- BasicInfoStep ------------------------------------------------------------------------------

std::optional<category::CategoryModel> BasicInfoStep::selectedCategory(const Json &data) {
    // Reads the category in two stages. The full parser goes first; if it throws, the id, name and
    // icon are picked out by hand, so a short record is still shown.
    const Json *record = stepRecordAt(data, "selected_primary_category");
    if (!record) return std::nullopt;
    try {
        return category::categoryModelFromJson(*record);
    } catch (const std::exception &) {
        // A record of fewer fields still names a category.
    }
    category::CategoryModel category;
    category.id = stepRecordId(*record);
    category.name = json::string(*record, "name");
    // Either an id or a name is enough: {"name": "Shoes"} gives a category with an empty id, while
    // a record holding only "icon_url" gives none.
    if (category.id.isEmpty() && category.name.isEmpty()) return std::nullopt;
    // iconUrl stays unset rather than becoming an empty string when the record names no icon.
    if (const QString icon = json::string(*record, "icon_url"); !icon.isEmpty()) category.iconUrl = icon;
    return category;
}

std::optional<brand::Brand> BasicInfoStep::selectedBrand(const Json &data) {
    // Works as selectedCategory() does, with the id and name as the fallback; here too one of the
    // two is enough.
    const Json *record = stepRecordAt(data, "selected_brand");
    if (!record) return std::nullopt;
    try {
        return brand::brandFromJson(*record);
    } catch (const std::exception &) {
        // A record of fewer fields still names a brand.
    }
    brand::Brand chosen;
    chosen.id = stepRecordId(*record);
    chosen.name = json::string(*record, "name");
    if (chosen.id.isEmpty() && chosen.name.isEmpty()) return std::nullopt;
    return chosen;
}

// The `callbacks` parameter is moved into the base class and hides the accessor of the same name,
// so the body reads `this->callbacks()`; the bare name would give the moved-from parameter. Fields
// are created empty and get their values from render().
BasicInfoStep::BasicInfoStep(CreateStepCallbacks callbacks, QWidget *parent) : CreateStep(std::move(callbacks), parent) {
    setObjectName(QStringLiteral("create_step_0"));
    const AppColorScheme c = AppColorScheme::light();
    // One column of cards; the wizard page scrolls it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(kStepCardGap);
    QPointer<BasicInfoStep> self(this);
    // Makes the edit callback for one data key, so writer("sku") reports each text under "sku".
    // The lambda keeps the bare pointer, not a copy, so the key must be a string literal or
    // otherwise outlive the field.
    const auto writer = [self](const char *key) {
        return [self, key](const QString &text) {
            if (self) self->update(QString::fromLatin1(key), json::str(text));
        };
    };
    // Hides QObject::tr inside this constructor, so the keys are looked up by i18n() and not by
    // Qt's translator.
    const auto tr = [](const char *key) { return i18n(QString::fromLatin1(key)); };

    // 1. The analysis photo.
    photo_ = new AnalysisPhotoCard(this->callbacks(), this);
    column->addWidget(photo_);

    // 2. Identity.
    auto *identity = new CreateCard(tr("product.create.basic.identity_title"), create_glyph::badge,
                                    tr("product.create.basic.identity_subtitle"), this);
    identity->body()->setSpacing(kStepFieldGap);
    {
        CFieldOptions o;
        o.label = tr("product.edit.basic.name_label");
        o.hint = tr("product.create.basic.name_hint");
        o.prefixIcon = create_glyph::label;
        // Name and SKU carry this validator; the HS code and unit fields below are built without
        // one.
        o.validator = stepRequiredText;
        name_ = new CField(std::move(o), QString(), writer("name"), identity);
        name_->setObjectName(QStringLiteral("create_basic_name"));
        identity->addControl(name_);
    }
    {
        CFieldOptions o;
        o.label = tr("product.edit.basic.sku_label");
        o.hint = tr("product.create.basic.sku_hint");
        o.prefixIcon = create_glyph::qrCode;
        o.validator = stepRequiredText;
        sku_ = new CField(std::move(o), QString(), writer("sku"), identity);
        sku_->setObjectName(QStringLiteral("create_basic_sku"));
        identity->addControl(sku_);
    }
    barcode_ = new BarcodeField(QString(), writer("barcode"), {}, identity);
    identity->addControl(barcode_);
    {
        CFieldOptions o;
        o.label = tr("product.edit.basic.hs_code_label");
        o.hint = tr("product.edit.basic.hs_code_hint");
        o.prefixIcon = create_glyph::numbers;
        hsCode_ = new CField(std::move(o), QString(), writer("hs_code"), identity);
        hsCode_->setObjectName(QStringLiteral("create_basic_hs_code"));
        identity->addControl(hsCode_);
    }
    column->addWidget(identity);

    // 3. Primary category.
    auto *categoryCard = new CreateCard(tr("product.create.basic.primary_category_title"), create_glyph::category,
                                        tr("product.create.basic.primary_category_subtitle"), this);
    category_ = new PrimaryCategorySelector(
        std::nullopt,
        [self](std::optional<category::CategoryModel> chosen) {
            if (!self) return;
            // A choice is kept under two keys, the whole record and its id, and both are written,
            // or both set to null, one after the other. The record goes first because
            // selectedCategory() reads it, so a redraw between the writes already shows the new
            // choice.
            self->update(QStringLiteral("selected_primary_category"), chosen ? category::toJson(*chosen) : Json(nullptr));
            // The first write may have removed the step, so the pointer is tested again before the
            // second.
            if (!self) return;
            self->update(QStringLiteral("primary_category_id"), chosen ? Json(json::str(chosen->id)) : Json(nullptr));
        },
        {.required = true,
         .fieldKey = QStringLiteral("create_basic_primary_category_field"),
         .clearKey = QStringLiteral("create_basic_primary_category_clear")},
        categoryCard);
    categoryCard->addControl(category_);
    column->addWidget(categoryCard);

    // 4. Brand.
    auto *brandCard = new CreateCard(tr("product.create.basic.brand_title"), create_glyph::verified,
                                     tr("product.create.basic.brand_subtitle"), this);
    {
        auto *header = new QWidget(brandCard);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(header);
        label->setStyleSheet(QStringLiteral("QLabel { font-size: 13px; font-weight: 600; }"));
        setTranslatedText(label, QStringLiteral("product.create.basic.brand_field_label"));
        row->addWidget(label, 1);
        brandClear_ = new QPushButton(header);
        brandClear_->setObjectName(QStringLiteral("create_basic_brand_clear"));
        brandClear_->setProperty("variant", QStringLiteral("text"));
        brandClear_->setCursor(Qt::PointingHandCursor);
        brandClear_->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(c.error.name()));
        setTranslatedText(brandClear_, QStringLiteral("common.clear"));
        // Hidden until render() finds a brand to clear.
        brandClear_->hide();
        connect(brandClear_, &QPushButton::clicked, this, [self] {
            if (self) self->clearBrand();
        });
        row->addWidget(brandClear_);
        brandCard->addControl(header);
    }
    brand_ = new BrandPickerField([self] { if (self) self->pickBrand(); }, brandCard);
    brandCard->addControl(brand_);
    column->addWidget(brandCard);

    // 5. Details.
    auto *details = new CreateCard(tr("product.create.basic.details_title"), create_glyph::description,
                                   tr("product.create.basic.details_subtitle"), this);
    details->body()->setSpacing(kStepFieldGap);
    {
        CFieldOptions o;
        o.label = tr("product.create.basic.unit_id_label");
        o.hint = tr("product.create.basic.unit_id_hint");
        o.prefixIcon = create_glyph::scale;
        unit_ = new CField(std::move(o), QString(), writer("unit_id"), details);
        unit_->setObjectName(QStringLiteral("create_basic_unit"));
        details->addControl(unit_);
    }
    shortDescription_ = new CTextAreaField(tr("product.edit.basic.short_description_label"),
                                           tr("product.edit.basic.short_description_hint"), QString(), 2, 500,
                                           writer("short_description"), details);
    shortDescription_->setObjectName(QStringLiteral("create_basic_short_description"));
    details->addControl(shortDescription_);
    description_ = new CTextAreaField(tr("product.edit.basic.full_description_label"),
                                      tr("product.edit.basic.full_description_hint"), QString(), 5, 5000,
                                      writer("description"), details);
    description_->setObjectName(QStringLiteral("create_basic_description"));
    details->addControl(description_);
    column->addWidget(details);

    // 6. Images.
    images_ = new BasicInfoImagesCard({this->callbacks().addProductImages, this->callbacks().removeImage,
                                       this->callbacks().retryUpload},
                                      this);
    column->addWidget(images_);

    // 7. Video and 8. price: the cards of their own parts.
    video_ = new BasicInfoVideoCard(this->callbacks(), this);
    column->addWidget(video_);
    pricing_ = new PricingCard(this->callbacks(), this);
    column->addWidget(pricing_);
    // Takes up the spare height, so the cards stay at the top instead of being stretched apart.
    column->addStretch(1);
}

// Sends one edit to the wizard; without an onUpdate callback the edit is dropped. The step may be
// gone when this returns, so a caller with more to do must test its own QPointer first.
void BasicInfoStep::update(const QString &key, const Json &value) {
    // The page may redraw this step inside the call.
    auto onUpdate = callbacks().onUpdate;
    if (onUpdate) onUpdate(key, value);
}

// Brings every card in line with the state. It must also undo what an earlier render showed, so
// marks, errors and visibility are set both ways, not only switched on.
void BasicInfoStep::render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) {
    const Json &data = state.data();
    // Keys whose values were filled by the analysis; of the step's own fields, the name and the
    // two descriptions show this mark.
    const QSet<QString> ai = state.aiFilledKeys();
    const auto text = [&data](const char *key) { return json::string(data, key); };

    photo_->render(state, fieldErrors);

    name_->setValue(text("name"));
    name_->setAiSuggested(ai.contains(QStringLiteral("name")));
    name_->setError(fieldErrors.contains(QStringLiteral("name")));
    sku_->setValue(text("sku"));
    barcode_->setBarcode(text("barcode"));
    hsCode_->setValue(text("hs_code"));

    category_->setValue(selectedCategory(data));
    // Errors are looked up by field names, which need not be data keys: this one is "category",
    // though the value is stored under "selected_primary_category". Passing nullopt removes an
    // earlier message.
    category_->setErrorText(fieldErrors.contains(QStringLiteral("category"))
                                ? std::optional<QString>(i18n(QStringLiteral("product.create.validation.primary_category_required")))
                                : std::nullopt);

    // Kept as a member because chooseBrand() opens the sheet with the brand now on screen.
    shownBrand_ = selectedBrand(data);
    brand_->setBrand(shownBrand_);
    brandClear_->setVisible(shownBrand_.has_value());

    unit_->setValue(text("unit_id"));
    shortDescription_->setValue(text("short_description"));
    shortDescription_->setAiSuggested(ai.contains(QStringLiteral("short_description")));
    description_->setValue(text("description"));
    description_->setAiSuggested(ai.contains(QStringLiteral("description")));

    images_->render(state.imagesRaw(), fieldErrors.contains(QStringLiteral("images")), state.mediaUploadProgressByPath,
                    state.mediaUploadingByPath, state.mediaUploadFailedByPath, state.mediaUploadFailureByPath);
    video_->render(state, fieldErrors);
    pricing_->render(state, fieldErrors);
}

void BasicInfoStep::pickBrand() {
    if (choosingBrand_) return;
    // Set before the coroutine starts, since a QCoro task runs at once up to its first suspension.
    // If the sheet finished without suspending, setting the flag afterwards would leave it up and
    // block later taps.
    choosingBrand_ = true;
    detached(chooseBrand(), "[BasicInfoStep]");
}

// Waits for the sheet, then writes the result as two edits. The brand field is not touched here;
// it changes when the state comes back through render().
QCoro::Task<> BasicInfoStep::chooseBrand() {
    QPointer<BasicInfoStep> self(this);
    auto asking = brand::BrandSelectionSheet::show(this, shownBrand_);
    const std::optional<brand::Brand> chosen = co_await std::move(asking);
    // The step can be deleted while the sheet is open, so this precedes the reset of
    // choosingBrand_.
    if (!self) co_return;
    choosingBrand_ = false;
    // A sheet closed without a brand keeps the one chosen before.
    if (!chosen) co_return;
    update(QStringLiteral("selected_brand"), brand::toJson(*chosen));
    if (!self) co_return;
    // `chosen` lives in the coroutine's frame, not in the step, so a redraw during the first write
    // cannot change the id written here.
    update(QStringLiteral("brand_id"), json::str(chosen->id));
}

void BasicInfoStep::clearBrand() {
    QPointer<BasicInfoStep> self(this);
    // Writes null instead of removing the key; selectedBrand() reads null as no brand, and the
    // next render then hides the clear button and shows the hint.
    update(QStringLiteral("selected_brand"), Json(nullptr));
    if (self) update(QStringLiteral("brand_id"), Json(nullptr));
}

} // namespace product

#include "moc_basic_info_step.cpp"
