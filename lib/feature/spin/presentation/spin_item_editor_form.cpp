/*
 * Edits one slice of the wheel on the form's own copy, it_, and hands that copy to onDone_ on
 * saving, or nothing on cancelling. Typing writes straight into it_, while a change of type,
 * colour, switch or image goes through rebuild, which discards the widgets in the scroll area and
 * makes them again from it_. Whatever has to outlive a rebuild must therefore be kept in it_,
 * daysText_ or uploading_. Handlers of widgets inside the body queue that rebuild, since it
 * deletes the sender. Coupon rewards need couponConfig filled before the rebuild, and their
 * discount is copied into it_.value.
 */
#include "feature/spin/presentation/spin_item_editor_form.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/utils/typed_number.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/spin/domain/spin_admin_repository.h"
#include "feature/spin/presentation/spin_game_editor_cubit.h"
#include "feature/spin/presentation/spin_layout.h"
#include "shared/gallery_image_picker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace spin {

namespace spin_item_form_detail {

const char *const kLog = "[SpinItemEditorSheet]";
const char *const kColours[] = {"#FFD54F", "#FFB300", "#FF7043", "#EC407A", "#BA68C8",
                                "#7E57C2", "#42A5F5", "#26C6DA", "#66BB6A", "#ECEFF1"};

QString t(const char *key) { return i18n(QString::fromLatin1(key)); }

// Pixel sizes are whole numbers, so a fractional size is rounded, halves upwards: 11.5 becomes 12.
QLabel *caption(const char *key, QWidget *parent, double size = 12) {
    auto *label = new QLabel(t(key), parent);
    QFont font = label->font();
    font.setPixelSize(int(std::lround(size)));
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(spinMutedText(parent).name()));
    return label;
}

// A slice's value and weight as a person types them, read by the shared reader: no minus, and
// a weight is a whole number.
constexpr TypedNumberRule kValueRule{.decimals = 2};
constexpr TypedNumberRule kWeightRule{.decimals = 0};
// Lies below the largest 32-bit int, 2147483647, so a weight that passes weightError can be cast
// to int without overflowing.
constexpr double kMaxWeight = 1'000'000'000;
// A slice's picture is drawn small on the wheel: wider ones are scaled down before upload.
constexpr int kSliceImageMaxWidth = 512;

// Text without a usable number counts as 0. valueError reads the same text by the same rule, so
// what is wrong with it is reported under the field instead.
double decimalOf(const QString &text) {
    const auto value = readTypedNumber(text, kValueRule).value;
    return value && std::isfinite(*value) ? *value : 0.0;
}

std::optional<QString> valueError(const QString &text) {
    return readTypedNumber(text, kValueRule).error;
}

// The reader's complaint takes precedence over the limit. A weight of exactly 1000000000 still
// passes; one more is refused.
std::optional<QString> weightError(const QString &text) {
    const TypedNumber read = readTypedNumber(text, kWeightRule);
    if (read.error) return read.error;
    if (read.value && *read.value > kMaxWeight) return i18n(QStringLiteral("spin_admin.weight_too_large"));
    return std::nullopt;
}

// Adds the row to the given column and returns only the box, for the caller to connect. The state
// is set before that, so showing the stored value does not run the caller's toggled handler.
QCheckBox *compactSwitch(const char *titleKey, const char *hintKey, bool on, QWidget *parent, QVBoxLayout *into) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new QLabel(t(titleKey), parent);
    title->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(caption(hintKey, parent, 11.5));
    row->addLayout(texts, 1);
    auto *box = new QCheckBox(parent);
    box->setChecked(on);
    row->addWidget(box, 0, Qt::AlignVCenter);
    into->addLayout(row);
    return box;
}

} // namespace spin_item_form_detail

namespace sifd = spin_item_form_detail;

// Whole numbers lose their decimals, so 20.0 reads 20. Testing for a finite value first matters
// because casting infinity or NaN to an integer is undefined, and the 1e15 bound keeps the cast in
// range.
QString spinNumberText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // The shortest form that reads back to the same double is used, so 0.1 stays 0.1 where 17
    // digits would give 0.10000000000000001. If the long form needs an exponent, as with 0.00001,
    // Qt's default format of six digits is used.
    return QString::number(value, 'g', 17).contains(QLatin1Char('e')) ? QString::number(value)
                                                                         : QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// An unset amount and 0 both give an empty text, so an optional money field starts blank rather
// than showing a 0 that someone has to delete.
QString spinMoneyText(std::optional<double> amount) {
    if (!amount || *amount == 0.0) return {};
    return spinNumberText(*amount);
}

SpinItemEditorForm::SpinItemEditorForm(bool isNew, SpinItemData item, bool inSheet,
                                       std::function<void(std::optional<SpinItemData>)> onDone, QWidget *parent)
    : QWidget(parent), it_(std::move(item)), isNew_(isNew), inSheet_(inSheet), onDone_(std::move(onDone)) {
    setObjectName(QStringLiteral("spinItemEditorSheet"));
    // The order of these steps matters: the config has to exist before daysText_ is read from it,
    // and both before rebuild, which dereferences the config and fills the days field from
    // daysText_.
    if (rewardNeedsCoupon(it_.type)) ensureCouponConfig();
    daysText_ = it_.couponConfig ? QString::number(it_.couponConfig->expiryDays) : QStringLiteral("7");
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(scroll_);
    rebuild();
}

// Makes a config when there is none and otherwise keeps the present one, so amounts already
// entered survive a change of type. Then the kind is brought into line with the type: free
// shipping forces its own kind, and a config that comes from free shipping turns to percent. A
// percent or fixed kind is left alone for the other types.
void SpinItemEditorForm::ensureCouponConfig() {
    if (!it_.couponConfig) it_.couponConfig = SpinCouponConfig::forRewardType(it_.type);
    if (it_.type == QLatin1String("free_shipping")) it_.couponConfig->discountType = QStringLiteral("free_shipping");
    else if (it_.couponConfig->isFreeShipping()) it_.couponConfig->discountType = QStringLiteral("percent");
}

// it_.value mirrors the coupon's discount, so this has to follow every change of the kind or the
// amount. A discount of 15 gives a value of 15, and free shipping gives 0.
void SpinItemEditorForm::syncValueFromCoupon() {
    if (!it_.couponConfig) return;
    it_.value = it_.couponConfig->isFreeShipping() ? 0.0 : it_.couponConfig->discountValue;
}

// The config is prepared before the rebuild because the coupon section reads it without a check.
// Going to a reward without a coupon leaves the config in it_, where it is found again if a coupon
// type is chosen later.
void SpinItemEditorForm::changeType(const QString &type) {
    it_.type = type;
    if (rewardNeedsCoupon(type)) {
        ensureCouponConfig();
        syncValueFromCoupon();
    }
    rebuild();
}

// No result means cancel, which skips the checks and closes. With a result, the fields are checked
// first, then the slice as a whole, and only then is it handed over.
void SpinItemEditorForm::finish(std::optional<SpinItemData> result) {
    // Checked while the sheet is open, so a refused slice keeps everything typed.
    if (result) {
        // Each number field shows its own message; the sheet stays open.
        bool typedOk = true;
        // Fields that the present type does not show are null and are passed over. The loop does
        // not stop at the first failure, so every wrong field shows its message at the same time.
        for (auto *field : {value_, weight_, discountValue_, minOrder_, maxDiscount_, days_})
            if (field && !field->validate()) typedOk = false;
        if (!typedOk) return;
        // Looks at the slice as a whole, after the single fields; the answer is a text key, shown
        // as a message over the form.
        if (auto invalid = SpinGameEditorCubit::validateItem(*result)) {
            AppMessage::error(this, i18n(*invalid));
            return;
        }
    }
    if (onDone_) onDone_(std::move(result));
    // There is a sheet to close only when the form sits in one. Elsewhere, onDone_ is the only
    // thing that learns of the end.
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

// Both halves are cleared together: imageUrl decides what the form shows, while image goes out
// with the slice.
void SpinItemEditorForm::removeImage() {
    it_.image.reset();
    it_.imageUrl.reset();
    rebuild();
}

// Makes the whole body anew from it_ and swaps it in at the end. It must not be called directly
// from a signal of a widget inside the body, because the old body is deleted here and not later.
void SpinItemEditorForm::rebuild() {
    // Has no parent yet; the scroll area takes ownership when the body is set at the end.
    body_ = new QWidget;
    body_->setObjectName(QStringLiteral("spinItemForm"));
    // The lists and pointers still refer to the old body's widgets, which are about to be deleted.
    // Null also has a meaning of its own, that this type has no such field, and both finish and
    // buildCouponSection rely on it.
    colours_.clear();
    kinds_.clear();
    expiryChips_.clear();
    categoryChips_.clear();
    value_ = discountValue_ = minOrder_ = maxDiscount_ = days_ = codePrefix_ = nullptr;
    coupon_ = preview_ = handle_ = nullptr;
    categories_ = nullptr;
    previewBig_ = previewUnder_ = previewBadge_ = previewName_ = previewMin_ = previewExpiry_ = nullptr;

    const int window = CoinResponsive::windowWidth(this);
    const bool mobile = CoinResponsive::widthClass(window) == CoinWidthClass::mobile;
    auto *column = new QVBoxLayout(body_);
    column->setContentsMargins(16, inSheet_ ? 12 : 20, 16, 16);
    column->setSpacing(0);
    if (inSheet_) {
        handle_ = new QWidget(body_);
        handle_->setObjectName(QStringLiteral("spinItemDragHandle"));
        handle_->setFixedSize(40, 4);
        handle_->setStyleSheet(QStringLiteral("background: rgba(120,120,120,115); border-radius: 2px;"));
        column->addWidget(handle_, 0, Qt::AlignHCenter);
        column->addSpacing(14);
    }
    auto *title = new QLabel(sifd::t(isNew_ ? "spin_admin.add_item" : "spin_admin.edit_item"), body_);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::ExtraBold);
    title->setFont(titleFont);
    column->addWidget(title);
    column->addSpacing(14);

    QPointer<SpinItemEditorForm> self(this);
    auto en = spinDec(sifd::t("spin_admin.label_en"));
    en.onChanged = [this](const QString &text) { it_.labelEn = text; };
    labelEn_ = new CustomTextField(en, body_);
    labelEn_->setText(it_.labelEn);
    auto km = spinDec(sifd::t("spin_admin.label_km"));
    km.onChanged = [this](const QString &text) { it_.labelKm = text; };
    labelKm_ = new CustomTextField(km, body_);
    labelKm_->setText(it_.labelKm);
    column->addWidget(new SpinResponsiveRow({labelEn_, labelKm_}, 10, body_));
    column->addSpacing(12);

    // The type list, and the value beside it for rewards without a coupon.
    auto *typeBox = new QWidget(body_);
    auto *typeColumn = new QVBoxLayout(typeBox);
    typeColumn->setContentsMargins(0, 0, 0, 0);
    typeColumn->setSpacing(4);
    typeColumn->addWidget(sifd::caption("spin_admin.type", typeBox));
    type_ = new QComboBox(typeBox);
    type_->setObjectName(QStringLiteral("spinItemType"));
    type_->setMinimumHeight(40);
    for (const QString &type : spinRewardTypes()) type_->addItem(i18n(QStringLiteral("spin_admin.type_") + type), type);
    // A type that is not in the list gives -1, which is raised to 0, so the box shows the first
    // entry.
    type_->setCurrentIndex(std::max(0, int(spinRewardTypes().indexOf(it_.type))));
    typeColumn->addWidget(type_);
    // activated comes only from a person's choice, so setting the index above does not start a
    // change of type.
    connect(type_, &QComboBox::activated, this, [self](int index) {
        if (!self || index < 0) return;
        const QString chosen = self->type_->itemData(index).toString();
        // Rebuilding inside the list's own signal would delete it under itself.
        QMetaObject::invokeMethod(self, [self, chosen] { if (self) self->changeType(chosen); }, Qt::QueuedConnection);
    });
    // Coupon rewards enter their amount in the coupon section, so value_ stays null for them and
    // it_.value is filled by syncValueFromCoupon.
    if (rewardNeedsCoupon(it_.type)) {
        column->addWidget(typeBox);
        column->addSpacing(16);
        coupon_ = buildCouponSection();
        column->addWidget(coupon_);
    } else {
        auto value = spinDec(sifd::t("spin_admin.value"));
        value.keyboardKind = TextInputKind::number;
        value.onChanged = [this](const QString &text) { it_.value = sifd::decimalOf(text); };
        value.validator = sifd::valueError;
        value_ = new CustomTextField(value, body_);
        value_->setText(spinNumberText(it_.value));
        if (mobile) {
            column->addWidget(typeBox);
            column->addSpacing(12);
            column->addWidget(value_);
        } else {
            auto *row = new QHBoxLayout;
            row->setSpacing(10);
            row->addWidget(typeBox, 1);
            value_->setFixedWidth(120);
            // The type list has a caption above it, so aligning to the bottom puts the value field
            // level with the list itself.
            row->addWidget(value_, 0, Qt::AlignBottom);
            column->addLayout(row);
        }
    }
    column->addSpacing(12);

    auto weight = spinDec(sifd::t("spin_admin.weight"));
    weight.hint = sifd::t("spin_admin.weight_hint");
    weight.keyboardKind = TextInputKind::number;
    weight.validator = sifd::weightError;
    weight.onChanged = [this](const QString &text) {
        // Text that is no weight is refused under the field on save; until then the slice keeps 0.
        const auto number = sifd::weightError(text) ? std::nullopt : readTypedNumber(text, sifd::kWeightRule).value;
        // The cast cannot overflow, because weightError has already turned away anything above
        // kMaxWeight.
        it_.weight = number ? int(*number) : 0;
    };
    weight_ = new CustomTextField(weight, body_);
    weight_->setText(QString::number(it_.weight));
    column->addWidget(weight_);
    column->addSpacing(14);

    column->addWidget(sifd::caption("spin_admin.color", body_));
    column->addSpacing(8);
    auto *circles = new QWidget(body_);
    auto *circleRow = new QHBoxLayout(circles);
    circleRow->setContentsMargins(0, 0, 0, 0);
    circleRow->setSpacing(8);
    const QColor primary = spinPrimary(this);
    for (const char *code : sifd::kColours) {
        const QString colour = QString::fromLatin1(code);
        auto *circle = new QPushButton(circles);
        circle->setObjectName(QStringLiteral("spinItemColour"));
        circle->setFixedSize(30, 30);
        circle->setCursor(Qt::PointingHandCursor);
        // Case is ignored, so #ffd54f marks the same circle as #FFD54F. A slice with a colour
        // outside the list simply has no circle marked.
        const bool chosen = colour.compare(it_.color, Qt::CaseInsensitive) == 0;
        circle->setCheckable(true);
        circle->setChecked(chosen);
        circle->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-radius: 15px; border: %2px solid %3; }")
                                  .arg(colour, chosen ? QStringLiteral("3") : QStringLiteral("1"),
                                       chosen ? primary.name() : QStringLiteral("rgba(120,120,120,128)")));
        // The rebuild moves the thick border to the new circle and, for a coupon reward, recolours
        // the preview, which is drawn in the slice's colour.
        connect(circle, &QPushButton::clicked, this, [self, colour] {
            if (!self) return;
            self->it_.color = colour;
            QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
        });
        circleRow->addWidget(circle);
        colours_.append(circle);
    }
    circleRow->addStretch(1);
    column->addWidget(circles);
    column->addSpacing(16);

    column->addWidget(sifd::caption("spin_admin.image", body_));
    column->addSpacing(8);
    column->addWidget(buildImageField());
    column->addSpacing(8);

    jackpot_ = sifd::compactSwitch("spin_admin.jackpot", "spin_admin.jackpot_hint", it_.isJackpot, body_, column);
    connect(jackpot_, &QCheckBox::toggled, this, [self](bool on) {
        if (!self) return;
        self->it_.isJackpot = on;
        QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
    });
    enabled_ = sifd::compactSwitch("spin_admin.item_enabled", "spin_admin.item_enabled_hint", it_.isEnabled, body_, column);
    connect(enabled_, &QCheckBox::toggled, this, [self](bool on) {
        if (!self) return;
        self->it_.isEnabled = on;
        QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
    });
    column->addSpacing(12);

    cancel_ = new QPushButton(sifd::t("common.cancel"), body_);
    cancel_->setObjectName(QStringLiteral("spinItemCancel"));
    cancel_->setMinimumHeight(44);
    cancel_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 10px; background: transparent; color: %1; }")
                               .arg(primary.name()));
    save_ = new QPushButton(sifd::t("common.save"), body_);
    save_->setObjectName(QStringLiteral("spinItemSave"));
    save_->setMinimumHeight(44);
    save_->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 10px; background: %1; color: %2; font-weight: 600; }")
                             .arg(primary.name(), spinOnPrimary(this).name()));
    connect(cancel_, &QPushButton::clicked, this, [self] { if (self) self->finish(std::nullopt); });
    // finish gets a copy of it_, so when the slice is refused the form still holds everything and
    // editing goes on.
    connect(save_, &QPushButton::clicked, this, [self] { if (self) self->finish(self->it_); });
    if (mobile) {
        column->addWidget(cancel_);
        column->addSpacing(10);
        column->addWidget(save_);
    } else {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(12);
        buttons->addWidget(cancel_, 1);
        buttons->addWidget(save_, 1);
        column->addLayout(buttons);
    }
    column->addStretch(1);
    // takeWidget hands the old body back to the caller, so it has to be deleted here or it would
    // leak. On the first call there is none, and deleting null does nothing.
    delete scroll_->takeWidget();
    scroll_->setWidget(body_);
    // Last, because the preview's labels are made empty. coupon_ is null for rewards without a
    // coupon, which have no preview to fill.
    if (coupon_) refreshPreview();
}

// The tile has three states: a spinner during an upload, the picture if there is an address for
// it, and otherwise an icon to add one. The upload state comes first, so a new upload hides the
// old picture until it ends.
QWidget *SpinItemEditorForm::buildImageField() {
    auto *field = new QWidget(body_);
    auto *row = new QHBoxLayout(field);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QColor primary = spinPrimary(this);
    imageTile_ = new QPushButton(field);
    imageTile_->setObjectName(QStringLiteral("spinItemImageTile"));
    imageTile_->setFixedSize(72, 72);
    imageTile_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid rgba(120,120,120,90); border-radius: 12px; background: rgba(120,120,120,20); }"));
    auto *tileLayout = new QVBoxLayout(imageTile_);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    const bool hasImage = it_.imageUrl && !it_.imageUrl->isEmpty();
    if (uploading_) {
        tileLayout->addWidget(new BusySpinner(22, primary, imageTile_), 0, Qt::AlignCenter);
    } else if (hasImage) {
        AppNetworkImage::Options options;
        options.width = 72;
        options.height = 72;
        auto *image = new AppNetworkImage(*it_.imageUrl, options, imageTile_);
        image->setObjectName(QStringLiteral("spinItemImage"));
        // Lets clicks pass through the picture to the tile's button below it; otherwise the
        // picture would take them and the picker would not open.
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        tileLayout->addWidget(image);
    } else {
        imageTile_->setIcon(materialGlyphIcon(QChar(0xE439), primary, 28));  // add a photo
        imageTile_->setIconSize(QSize(28, 28));
    }
    QPointer<SpinItemEditorForm> self(this);
    // Shared by the tile and the upload button. The uploading_ test is needed because the tile,
    // unlike the button, stays enabled during an upload, and a second one must not start beside
    // the first.
    const auto pick = [self] {
        if (self && !self->uploading_) detached(self->pickAndUpload(), sifd::kLog);
    };
    connect(imageTile_, &QPushButton::clicked, this, pick);
    row->addWidget(imageTile_);

    auto *side = new QVBoxLayout;
    side->setSpacing(4);
    side->addWidget(sifd::caption("spin_admin.image_hint", field, 11.5));
    auto *buttons = new QHBoxLayout;
    upload_ = new QPushButton(materialGlyphIcon(QChar(0xE2C6), primary, 18),
                              sifd::t(hasImage ? "spin_admin.change_image" : "spin_admin.upload_image"), field);
    upload_->setObjectName(QStringLiteral("spinItemUpload"));
    upload_->setEnabled(!uploading_);
    connect(upload_, &QPushButton::clicked, this, pick);
    buttons->addWidget(upload_);
    // rebuild does not reset this pointer, so it is cleared here, or it would go on pointing at a
    // deleted button once the slice has no image.
    removeImage_ = nullptr;
    if (hasImage) {
        removeImage_ = new QPushButton(materialGlyphIcon(QChar(0xE872), QColor(0xD3, 0x2F, 0x2F), 18), sifd::t("common.delete"), field);
        removeImage_->setObjectName(QStringLiteral("spinItemRemoveImage"));
        removeImage_->setStyleSheet(QStringLiteral("color: #D32F2F;"));
        removeImage_->setEnabled(!uploading_);
        connect(removeImage_, &QPushButton::clicked, this, [self] {
            // Queued because removeImage rebuilds, and that deletes the button being clicked.
            if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->removeImage(); }, Qt::QueuedConnection);
        });
        buttons->addWidget(removeImage_);
    }
    buttons->addStretch(1);
    side->addLayout(buttons);
    side->addStretch(1);
    row->addLayout(side, 1);
    return field;
}

// Picks a picture, uploads it and shows the outcome. The form may be closed during either wait, so
// self is tested after each one before a member is touched.
QCoro::Task<> SpinItemEditorForm::pickAndUpload() {
    QPointer<SpinItemEditorForm> self(this);
    // The shared picker: a file too large, or one that cannot be read, is refused in words, and
    // what goes up is its reduced copy, drawn on every customer's wheel.
    GalleryImageRequest request;
    request.quality = 85;
    request.label = sifd::t("spin_admin.image");
    request.maxWidth = sifd::kSliceImageMaxWidth;
    auto picking = pickGalleryImage(std::move(request));
    const GalleryImage picked = co_await std::move(picking);
    if (!self) co_return;
    // A refused picture is explained in a message. No error and no path means that nothing was
    // picked, and that ends quietly.
    if (picked.errorKey) {
        AppMessage::error(self, galleryImageErrorText(picked));
        co_return;
    }
    if (!picked.path) co_return;
    auto repository = sl.maybeGet<SpinAdminRepository>();
    if (!repository) co_return;
    // Set before the rebuild, which reads it to show the spinner and to disable the upload and
    // delete buttons.
    uploading_ = true;
    rebuild();
    std::optional<SpinUploadedImage> uploaded;
    std::optional<QString> failure;
    // A failure is only noted here. It is shown at the end, after the form is known to exist and
    // has left its uploading state, so the buttons work again when the message appears.
    try {
        uploaded = co_await repository->uploadItemImage(*picked.path);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (!self) co_return;
    uploading_ = false;
    if (uploaded) {
        // The key is what the slice stores and the address is what the form shows; whichever is
        // empty borrows the other. A key of a.png with no address gives a.png for both. If the
        // upload failed, neither is touched and the earlier picture stays.
        it_.image = uploaded->key.isEmpty() ? uploaded->url : uploaded->key;
        it_.imageUrl = uploaded->url.isEmpty() ? uploaded->key : uploaded->url;
    }
    rebuild();
    if (failure) AppMessage::error(this, *failure);
}

} // namespace spin
