/*
 * Builds the wizard page for a product's identity, category, brand, status and descriptions. The
 * editable text fields are filled once and then write their own key through update(), while
 * render() brings the SKU, category, brand and status in line with the edit data each time it
 * runs. Choosing a category or brand only writes to the edit data, and the new choice appears with
 * the next render(). The brand picker and the barcode scanner run as detached coroutines; a flag
 * for each keeps a second one from opening, and each checks that the step still exists before
 * touching it again.
 */
#include "feature/product/presentation/edit/edit_basic_step.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/barcode_scanner_page.h"
#include "feature/brand/data/brand_json.h"
#include "feature/brand/presentation/widgets/brand_selection_sheet.h"
#include "feature/category/data/category_json.h"
#include "feature/product/presentation/create/basic_info_step.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/create/product_images_card.h"
#include "feature/product/presentation/edit/edit_status_chips.h"
#include "feature/product/presentation/primary_category_selector.h"
#include "feature/product/presentation/product_edit_data.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <limits>

namespace product {

namespace look = create_look;

namespace edit_basic_detail {

constexpr QChar kCodeGlyph{0xE86F};
constexpr QChar kNotificationsGlyph{0xE7F4};
constexpr QChar kStorefrontGlyph{0xEA12};
constexpr QChar kChevronGlyph{0xE5CC};
// The logo and the storefront mark share this side, so the brand name does not shift when one
// replaces the other.
constexpr int kBrandLogoSide = 28;

QString text(const char *key) { return i18n(QString::fromLatin1(key)); }

// Text of spaces alone counts as missing. The value is only tested here, not trimmed: " A " passes
// and keeps its spaces.
std::optional<QString> requiredText(const QString &value) {
    if (value.trimmed().isEmpty()) return i18n(QStringLiteral("common.required"));
    return std::nullopt;
}

// Makes a new label on every call, because a widget can sit in one place only and the image's
// placeholder and error widget need one each.
QLabel *storefrontMark(QWidget *parent) {
    auto *mark = look::glyphLabel(kStorefrontGlyph, 22, look::colors().onSurfaceVariant, parent);
    mark->setObjectName(QStringLiteral("edit_basic_brand_mark"));
    return mark;
}

// The brand's logo when it has an address, else the storefront mark; either one square.
QWidget *brandMark(const std::optional<brand::Brand> &brand, QWidget *parent) {
    QWidget *mark = nullptr;
    if (brand && brand->logoUrl && !brand->logoUrl->isEmpty()) {
        AppNetworkImage::Options options;
        options.width = kBrandLogoSide;
        options.height = kBrandLogoSide;
        options.fit = ImageFit::cover;
        options.placeholder = storefrontMark(nullptr);
        options.errorWidget = storefrontMark(nullptr);
        mark = new AppNetworkImage(*brand->logoUrl, options, parent);
        mark->setObjectName(QStringLiteral("edit_basic_brand_logo"));
    } else {
        mark = storefrontMark(parent);
    }
    mark->setFixedSize(kBrandLogoSide, kBrandLogoSide);
    // The mark lies on top of the brand button, so it lets clicks through and pressing the logo
    // opens the picker too.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    return mark;
}

// Tells a key that was never written (a null pointer) from one that holds null (a pointer to a
// null value); render() relies on the difference for the category. The pointer is good only as
// long as data is not changed.
const Json *entryAt(const Json &data, const char *key) {
    if (!data.is_object()) return nullptr;
    const auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

// A missing key, a value that is not a string and an unknown word all read as draft, so the
// selector has a status to show in every case.
ProductStatus statusIn(const Json &data) {
    const Json *value = entryAt(data, "status");
    if (!value || !value->is_string()) return ProductStatus::draft;
    return fromWireValue<ProductStatus>(json::qstr(value->get<std::string>())).value_or(ProductStatus::draft);
}

// Where the edit data holds no chosen brand, Clear puts back the product's own: the brand a save
// then keeps is the one shown.
Json savedBrandId(const std::optional<Product> &product) {
    if (!product) return nullptr;
    // The product's own brandId goes first, then the id of its nested brand; an empty string
    // counts as absent. With brandId "" and a nested id "b7" the result is "b7".
    if (product->brandId && !product->brandId->isEmpty()) return json::str(*product->brandId);
    if (product->brand && !product->brand->id.isEmpty()) return json::str(product->brand->id);
    return nullptr;
}

CreateCard *card(const char *titleKey, QChar icon, QWidget *parent) {
    return new CreateCard(text(titleKey), icon, QString(), parent);
}

} // namespace edit_basic_detail

using namespace edit_basic_detail;

// Fills a whole Brand from the few brand fields a product carries, so that the saved brand can be
// shown and handed to the picker like a chosen one. The id, name, logo and store come from the
// product; the verified and active states, the zero counts and the current time are fillers and
// say nothing about the stored brand.
std::optional<brand::Brand> BasicInfoEditStep::savedBrand(const Product &product) {
    if (!product.brand) return std::nullopt;
    brand::Brand b;
    b.id = product.brand->id;
    b.name = product.brand->name;
    b.logoUrl = product.brand->logo;
    b.storeId = product.storeId;
    b.verificationStatus = BrandVerificationStatus::verified;
    b.status = Status::active;
    b.productCount = 0;
    b.storeCount = 0;
    b.sortOrder = 0;
    b.createdAt = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    return b;
}

BasicInfoEditStep::BasicInfoEditStep(EditStepContext context, const Json &editData, QWidget *parent)
    : EditStep(std::move(context), parent) {
    setObjectName(QStringLiteral("BasicInfoEditStep"));
    // The parameter hides the method of the same name and has already been moved from, so the
    // context has to be read through this->.
    if (const auto &product = this->context().product) {
        savedBrand_ = savedBrand(*product);
        // Passing the product through productEditData() lets the same reader serve both the saved
        // category and the one in the edit data.
        savedCategory_ = BasicInfoStep::selectedCategory(productEditData(*product));
    }
    auto *scroll = new EditStepScroll(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    QPointer<BasicInfoEditStep> self(this);
    // Makes the change callback for one key. The key is kept as a bare pointer, so it must be a
    // string literal.
    const auto writer = [self](const char *key) {
        return [self, key](const QString &value) {
            if (self) self->update(QString::fromLatin1(key), json::str(value));
        };
    };
    // Holds editData by reference, which is fine for use inside the constructor; do not capture it
    // in a callback that runs later.
    const auto start = [&editData](const char *key) { return json::string(editData, key); };
    // Makes the field and also adds it to the card, so the order of the calls below is the order
    // on screen.
    const auto field = [](CFieldOptions options, QString value, std::function<void(const QString &)> onChanged,
                          const char *name, CreateCard *holder) {
        auto *made = new CField(std::move(options), std::move(value), std::move(onChanged), holder);
        made->setObjectName(QString::fromLatin1(name));
        holder->addControl(made);
        return made;
    };

    // 1. Identity.
    auto *identity = card("product.edit.basic.identity_title", create_glyph::badge, this);
    identity->body()->setSpacing(14);
    {
        CFieldOptions o;
        o.label = text("product.edit.basic.name_label");
        o.prefixIcon = create_glyph::label;
        o.validator = requiredText;
        name_ = field(std::move(o), start("name"), writer("name"), "edit_basic_name", identity);
    }
    {
        CFieldOptions o;
        o.label = text("product.edit.basic.sku_label");
        o.prefixIcon = kCodeGlyph;
        o.readOnly = true;
        // Has no change callback, so the text that render() sets here is not written back to the
        // edit data.
        sku_ = field(std::move(o), start("sku"), {}, "edit_basic_sku", identity);
    }
    {
        // Made before the field and without a parent, because the field receives it as its suffix
        // through the options.
        scan_ = new QToolButton;
        scan_->setObjectName(QStringLiteral("edit_basic_barcode_scan"));
        scan_->setAutoRaise(true);
        scan_->setCursor(Qt::PointingHandCursor);
        scan_->setIconSize(QSize(22, 22));
        scan_->setIcon(materialGlyphIcon(create_glyph::scan, look::colors().primary, 22));
        scan_->setToolTip(text("product.edit.basic.scan_tooltip"));
        connect(scan_, &QToolButton::clicked, this, [self] {
            if (self) self->scanBarcode();
        });
        CFieldOptions o;
        o.label = text("product.edit.basic.barcode_label");
        o.hint = text("product.edit.basic.barcode_hint");
        o.prefixIcon = create_glyph::readerFrame;
        o.suffix = scan_;
        barcode_ = field(std::move(o), start("barcode"), writer("barcode"), "edit_basic_barcode", identity);
    }
    {
        CFieldOptions o;
        o.label = text("product.edit.basic.hs_code_label");
        o.hint = text("product.edit.basic.hs_code_hint");
        o.prefixIcon = create_glyph::numbers;
        hsCode_ = field(std::move(o), start("hs_code"), writer("hs_code"), "edit_basic_hs_code", identity);
    }
    scroll->add(identity);

    // 2. Primary category.
    auto *categoryCard = card("product.edit.basic.primary_category_title", create_glyph::category, this);
    // Starts without a category; the render() at the end of the constructor fills in the chosen or
    // saved one.
    category_ = new PrimaryCategorySelector(
        std::nullopt,
        [self](std::optional<category::CategoryModel> chosen) {
            if (self) self->chooseCategory(chosen);
        },
        {.required = true,
         .fieldKey = QStringLiteral("edit_basic_primary_category_field"),
         .clearKey = QStringLiteral("edit_basic_primary_category_clear")},
        categoryCard);
    categoryCard->addControl(category_);
    scroll->add(categoryCard);

    // 3. Brand.
    auto *brandCard = card("product.edit.basic.brand_title", create_glyph::verified, this);
    {
        auto *header = new QWidget(brandCard);
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(text("product.edit.basic.brand_field_label"), header);
        label->setStyleSheet(QStringLiteral("QLabel { font-size: 13px; font-weight: 600; }"));
        row->addWidget(label, 1);
        brandClear_ = new QPushButton(text("common.clear"), header);
        brandClear_->setObjectName(QStringLiteral("edit_basic_brand_clear"));
        brandClear_->setProperty("variant", QStringLiteral("text"));
        brandClear_->setCursor(Qt::PointingHandCursor);
        brandClear_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 13px;"
                                                  " padding: 2px 6px; min-height: 0; }")
                                       .arg(look::css(look::colors().error)));
        // Hidden until showBrand() has a brand to show; that includes the saved brand, not just
        // one chosen in this session.
        brandClear_->hide();
        connect(brandClear_, &QPushButton::clicked, this, [self] {
            if (self) self->clearBrand();
        });
        row->addWidget(brandClear_);
        brandCard->addControl(header);
    }
    brandBox_ = new QPushButton(brandCard);
    brandBox_->setObjectName(QStringLiteral("edit_basic_brand_field"));
    brandBox_->setCursor(Qt::PointingHandCursor);
    brandBox_->setMinimumHeight(52);
    brandBox_->setStyleSheet(QStringLiteral("QPushButton#edit_basic_brand_field { text-align: left; background: %1; border: 1px solid %2;"
                                            " border-radius: 12px; } QLabel { background: transparent; }")
                                 .arg(look::css(look::tint(look::colors().surfaceContainerHighest, 0.35)),
                                      look::css(look::tint(look::colors().outlineVariant, 0.65))));
    {
        // Only the name and the chevron are placed here. showBrand() inserts the brand mark at
        // index 0 and casts this layout to QHBoxLayout, so the type has to stay.
        auto *row = new QHBoxLayout(brandBox_);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        brandName_ = new QLabel(brandBox_);
        brandName_->setObjectName(QStringLiteral("edit_basic_brand_text"));
        brandName_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(brandName_, 1);
        row->addWidget(look::glyphLabel(kChevronGlyph, 22, look::colors().onSurfaceVariant, brandBox_));
    }
    connect(brandBox_, &QPushButton::clicked, this, [self] {
        if (self) self->pickBrand();
    });
    brandCard->addControl(brandBox_);
    scroll->add(brandCard);

    // 4. Status.
    auto *statusCard = card("product.edit.basic.status_title", kNotificationsGlyph, this);
    status_ = new StatusChipSelector(statusIn(editData), [self](ProductStatus chosen) {
        // Stores the wire form, the same form that statusIn() reads back on the next render().
        if (self) self->update(QStringLiteral("status"), json::str(wireValue(chosen)));
    }, statusCard);
    statusCard->addControl(status_);
    scroll->add(statusCard);

    // 5. Descriptions.
    auto *descriptionCard = card("product.edit.basic.description_title", create_glyph::description, this);
    descriptionCard->body()->setSpacing(14);
    shortDescription_ = new CTextAreaField(text("product.edit.basic.short_description_label"),
                                           text("product.edit.basic.short_description_hint"), start("short_description"), 2,
                                           std::numeric_limits<int>::max(), writer("short_description"), descriptionCard);
    shortDescription_->setObjectName(QStringLiteral("edit_basic_short_description"));
    shortDescription_->counter()->hide();  // no limit, so nothing to count against
    descriptionCard->addControl(shortDescription_);
    // Unlike the short description, this one has a real limit, so its counter stays visible.
    description_ = new CTextAreaField(text("product.edit.basic.full_description_label"),
                                      text("product.edit.basic.full_description_hint"), start("description"), 8, 5000,
                                      writer("description"), descriptionCard);
    description_->setObjectName(QStringLiteral("edit_basic_description"));
    descriptionCard->addControl(description_);
    scroll->add(descriptionCard);

    // Comes last because it touches widgets from several cards, and because it is what creates the
    // first brand mark.
    render(editData);
}

// Leaves the name, barcode, HS code and descriptions alone, so a redraw caused by typing cannot
// disturb the text or the cursor.
void BasicInfoEditStep::render(const Json &editData) {
    // Shown only: whatever the data holds now, also while the field has the focus.
    const QString sku = json::string(editData, "sku");
    // setText() moves the cursor to the end and drops the selection, so it is skipped when the
    // text is already right.
    if (sku_->lineEdit()->text() != sku) sku_->lineEdit()->setText(sku);

    // A key never written shows the product's saved category; a cleared one shows none, so the
    // field never shows a category that the save would not find.
    const Json *category = entryAt(editData, "selected_primary_category");
    category_->setValue(category ? BasicInfoStep::selectedCategory(editData) : savedCategory_);
    const Json *missing = entryAt(editData, "primary_category_missing");
    // The type is checked first because get<bool>() throws on other types, and chooseCategory()
    // writes null here to take the flag back.
    categoryMissing_ = missing && missing->is_boolean() && missing->get<bool>();
    category_->setErrorText(categoryMissing_ ? std::optional<QString>(text("product.edit.validation.primary_category_required"))
                                             : std::nullopt);

    // Works differently from the category: a cleared brand falls back to the saved one instead of
    // showing none, which matches the id that clearBrand() writes.
    const std::optional<brand::Brand> chosen = BasicInfoStep::selectedBrand(editData);
    showBrand(chosen ? chosen : savedBrand_);

    status_->setStatus(statusIn(editData));
}

void BasicInfoEditStep::showBrand(const std::optional<brand::Brand> &shown) {
    // The first call has to make a mark even without a brand: no logo then equals no logo, and the
    // comparison below would find nothing to do.
    const bool firstTime = !brandMark_;
    // Compared before shownBrand_ is overwritten. While the address stays the same the mark is
    // kept, so a redraw does not build the image again.
    const bool logoChanged = (shown ? shown->logoUrl : std::nullopt) != (shownBrand_ ? shownBrand_->logoUrl : std::nullopt);
    shownBrand_ = shown;
    if (firstTime || logoChanged) {
        // Deleting the widget also takes it out of the layout, which frees index 0 for the new
        // mark. On the first call the pointer is null and this does nothing.
        delete brandMark_;
        brandMark_ = brandMark(shownBrand_, brandBox_);
        static_cast<QHBoxLayout *>(brandBox_->layout())->insertWidget(0, brandMark_);
    }
    brandName_->setText(shownBrand_ ? shownBrand_->name : text("product.edit.basic.brand_tap_hint"));
    brandName_->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; font-weight: %1; color: %2; }")
                                  .arg(shownBrand_ ? QStringLiteral("500") : QStringLiteral("400"),
                                       look::css(shownBrand_ ? look::colors().onSurface : look::colors().onSurfaceVariant)));
    brandClear_->setVisible(shownBrand_.has_value());
}

QString BasicInfoEditStep::brandText() const { return brandName_->text(); }

// Gives null while the storefront mark stands in for a logo, because the cast fails on a plain
// label.
QWidget *BasicInfoEditStep::brandLogo() const { return qobject_cast<AppNetworkImage *>(brandMark_.data()); }

// Writes the category and its id as two updates. The step may be gone after either of them, so
// self is checked before going on.
void BasicInfoEditStep::chooseCategory(const std::optional<category::CategoryModel> &chosen) {
    QPointer<BasicInfoEditStep> self(this);
    // Read before the first write, because a render() in between sets categoryMissing_ again.
    const bool wasMissing = categoryMissing_;
    // Clearing writes null and does not remove the key: with the key absent, render() would bring
    // back the saved category.
    update(QStringLiteral("selected_primary_category"), chosen ? category::toJson(*chosen) : Json(nullptr));
    if (!self) return;
    update(QStringLiteral("primary_category_id"), chosen ? Json(json::str(chosen->id)) : Json(nullptr));
    // The missing flag is lifted only when a category has been chosen; clearing the field leaves
    // it as it was.
    if (!self || !chosen || !wasMissing) return;
    update(QStringLiteral("primary_category_missing"), Json(nullptr));
}

// The flag is set before the coroutine starts, so a second click while the sheet is open does
// nothing. chooseBrand() resets it once the sheet has closed or failed.
void BasicInfoEditStep::pickBrand() {
    if (choosingBrand_) return;
    choosingBrand_ = true;
    detached(chooseBrand(), "[BasicInfoEditStep]");
}

QCoro::Task<> BasicInfoEditStep::chooseBrand() {
    QPointer<BasicInfoEditStep> self(this);
    std::optional<brand::Brand> chosen;
    try {
        auto asking = brand::BrandSelectionSheet::show(this, shownBrand_);
        chosen = co_await std::move(asking);
    } catch (const std::exception &e) {
        // chosen stays empty here, so a failure ends like a sheet closed without a choice: the
        // flag is reset and the shown brand stays.
        qWarning() << "[BasicInfoEditStep] the brand picker failed:" << e.what();
    }
    // self lives in the coroutine's own frame and so outlasts the step. No member may be touched
    // after the co_await before this check.
    if (!self) co_return;
    choosingBrand_ = false;
    // Closed without a brand: the shown brand stays.
    if (!chosen) co_return;
    // render() shows the brand from "selected_brand"; "brand_id" is written beside it so that the
    // two name the same brand.
    update(QStringLiteral("selected_brand"), brand::toJson(*chosen));
    if (!self) co_return;
    update(QStringLiteral("brand_id"), json::str(chosen->id));
}

// With brand b1 saved and b2 chosen, this writes null as the selection and b1 as the id, and the
// next render() shows b1 again. A product without a brand id gets null for both.
void BasicInfoEditStep::clearBrand() {
    QPointer<BasicInfoEditStep> self(this);
    update(QStringLiteral("selected_brand"), Json(nullptr));
    if (self) update(QStringLiteral("brand_id"), savedBrandId(context().product));
}

// Works like pickBrand(): scanning_ is set before the coroutine starts and reset in scanCode(), so
// one scanner is open at a time.
void BasicInfoEditStep::scanBarcode() {
    if (scanning_) return;
    scanning_ = true;
    detached(scanCode(), "[BasicInfoEditStep]");
}

QCoro::Task<> BasicInfoEditStep::scanCode() {
    QPointer<BasicInfoEditStep> self(this);
    // The scanner page takes the screen; no field keeps typing behind it.
    if (QWidget *focused = QApplication::focusWidget()) focused->clearFocus();
    std::optional<QString> code;
    try {
        auto scanning = BarcodeScannerPage::scan(this);
        code = co_await std::move(scanning);
    } catch (const std::exception &e) {
        qWarning() << "[BasicInfoEditStep] the scanner failed:" << e.what();
    }
    if (!self) co_return;
    scanning_ = false;
    // A closed scanner, a failed one and a code of spaces alone all end as an empty string, which
    // leaves the barcode as it was. A scanned " 123 " becomes "123".
    const QString scanned = code ? code->trimmed() : QString();
    if (scanned.isEmpty()) co_return;
    QLineEdit *edit = barcode_->lineEdit();
    edit->setText(scanned);
    edit->setCursorPosition(int(scanned.size()));
    // Written here directly, so storing the code does not depend on whether the field reports a
    // text set by the program.
    update(QStringLiteral("barcode"), json::str(scanned));
}

// Returns the step as its base type; the parent owns it, and without one the caller does.
EditStep *createBasicInfoEditStep(EditStepContext context, const Json &editData, QWidget *parent) {
    return new BasicInfoEditStep(std::move(context), editData, parent);
}

} // namespace product

#include "moc_edit_basic_step.cpp"
