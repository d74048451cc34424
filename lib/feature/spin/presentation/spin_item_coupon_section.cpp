// The coupon part of the slice form: kind, amounts, validity, code prefix, categories, preview.
#include "feature/spin/presentation/spin_item_editor_form.h"

#include "core/i18n/i18n.h"
#include "core/utils/typed_number.h"
#include "core/state/detached.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "feature/category/presentation/widgets/category_multi_selection_sheet.h"
#include "feature/spin/presentation/spin_layout.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace spin {

namespace spin_coupon_detail {

// Chips are made from this list in order, and refreshExpiryChips finds a chip's days by the chip's
// index, so entry i has to stay the number behind chip i.
const int kExpiryChoices[] = {7, 14, 30, 60, 90};

QString t(const char *key, const QVariantMap &args = {}) { return i18n(QString::fromLatin1(key), args); }

// The colour is worked out from the parent once, when the label is made, and written into its
// style sheet. The transparent background lets the section's gradient show through behind the
// text.
QLabel *muted(const QString &text, QWidget *parent, int size = 12) {
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(size);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(spinMutedText(parent).name()));
    return label;
}

QLabel *mark(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #6B645C; padding: 0 4px;"));
    return label;
}

// Amounts and days as a person types them, by the shared reader: no minus; days are whole.
constexpr TypedNumberRule kAmountRule{.decimals = 2};
constexpr TypedNumberRule kDaysRule{.decimals = 0};

// Gives nothing when the reader finds no number or the number is not finite, and leaves the
// fallback to the caller: the discount value falls to 0, while the minimum order and the cap
// become unset.
std::optional<double> optionalDecimal(const QString &text) {
    const auto value = readTypedNumber(text, kAmountRule).value;
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Uses the same rule as optionalDecimal, so the message under a field and the amount stored from
// it come from one reading of the text.
std::optional<QString> amountError(const QString &text) { return readTypedNumber(text, kAmountRule).error; }

// The reader's own complaint comes first, then the upper limit: 36500 passes and 36501 is refused.
// The limit also keeps the value well inside an int, which the days field relies on when it casts.
std::optional<QString> daysError(const QString &text) {
    const TypedNumber read = readTypedNumber(text, kDaysRule);
    if (read.error) return read.error;
    if (read.value && *read.value > 36500) return i18n(QStringLiteral("spin_admin.days_too_large"));
    return std::nullopt;
}

// Both looks share the 1px border, the radius and the padding, so a chip keeps its size when it is
// chosen or dropped. In the chosen look %1 occurs twice and one arg call fills both.
QString chipStyle(bool chosen, const QColor &primary) {
    return chosen ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1; border-radius: 14px; padding: 4px 12px; }")
                        .arg(primary.name())
                  : QStringLiteral("QPushButton { background: transparent; color: #3A342E; border: 1px solid rgba(120,120,120,110); border-radius: 14px; padding: 4px 12px; }");
}

} // namespace spin_coupon_detail

namespace scd = spin_coupon_detail;

// Needs it_.couponConfig to be set, as it is dereferenced without a check; ensureCouponConfig sees
// to that before rebuild gets here. It also counts on rebuild having made body_ and set the field
// pointers to null, because the layout below tests discountValue_ to learn whether that field was
// made this time.
QWidget *SpinItemEditorForm::buildCouponSection() {
    // This reference serves only while the widgets are being built. The handlers below go through
    // it_.couponConfig again at the time they run, and so do not depend on the config object that
    // was there at build time.
    auto &config = *it_.couponConfig;
    const QColor primary = spinPrimary(this);
    const bool mobile = CoinResponsive::widthClass(CoinResponsive::windowWidth(this)) == CoinWidthClass::mobile;
    auto *section = new QWidget(body_);
    section->setObjectName(QStringLiteral("spinCouponSection"));
    section->setAttribute(Qt::WA_StyledBackground);
    QColor faint = primary;
    faint.setAlpha(20);
    QColor border = primary;
    border.setAlpha(64);
    // The id selector keeps the border and gradient on this widget; a bare declaration would be
    // inherited by the labels and buttons inside. HexArgb is needed because the plain colour name
    // drops the alpha, which would turn the faint tint solid.
    section->setStyleSheet(QStringLiteral("#spinCouponSection { border-radius: 18px; border: 1px solid %1; "
                                          "background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 transparent); }")
                               .arg(border.name(QColor::HexArgb), faint.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(14, 14, 14, 16);
    column->setSpacing(0);
    QPointer<SpinItemEditorForm> self(this);
    // Wraps a change so that it is applied to the form at once while the rebuild waits for the
    // event loop. Rebuilding deletes the very button whose clicked signal is still running, so it
    // must not happen inside the handler. The guarded pointer is tested again in the queued call,
    // as the form may be gone by then.
    const auto later = [self](auto change) {
        return [self, change]() {
            if (!self) return;
            change(*self);
            QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
        };
    };

    auto *head = new QHBoxLayout;
    auto *ticket = new QLabel(section);
    ticket->setPixmap(materialGlyphIcon(QChar(0xE638), primary, 20).pixmap(20, 20));  // a ticket
    head->addWidget(ticket);
    auto *heading = new QLabel(scd::t("spin_admin.coupon_config"), section);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(15);
    headingFont.setWeight(QFont::ExtraBold);
    heading->setFont(headingFont);
    head->addWidget(heading, 1);
    column->addLayout(head);
    column->addSpacing(4);
    column->addWidget(scd::muted(scd::t("spin_admin.coupon_config_hint"), section, 12));
    column->addSpacing(14);

    // Free shipping has no amount to set, so it gets a note in place of the kind buttons and the
    // value field. discountValue_ then stays null, which the layout below and the checks in finish
    // allow for.
    const bool freeShipping = it_.type == QLatin1String("free_shipping");
    if (freeShipping) {
        auto *note = new QWidget(section);
        note->setObjectName(QStringLiteral("spinFreeShippingNote"));
        note->setAttribute(Qt::WA_StyledBackground);
        note->setStyleSheet(QStringLiteral("#spinFreeShippingNote { border-radius: 12px; background: rgba(120,120,120,22); }"));
        auto *noteRow = new QHBoxLayout(note);
        auto *truck = new QLabel(note);
        truck->setPixmap(materialGlyphIcon(QChar(0xE558), spinMutedText(this), 18).pixmap(18, 18));
        noteRow->addWidget(truck, 0, Qt::AlignTop);
        noteRow->addWidget(scd::muted(scd::t("spin_admin.free_shipping_note"), note), 1);
        column->addWidget(note);
        column->addSpacing(12);
    } else {
        column->addWidget(scd::muted(scd::t("spin_admin.discount_type"), section));
        column->addSpacing(6);
        auto *segments = new QHBoxLayout;
        segments->setSpacing(0);
        const bool fixed = config.isFixed();
        // Each entry holds the discountType to store, the key of its text and the code point of
        // its icon.
        for (const auto &[kind, key, glyph] : {std::tuple{"percent", "spin_admin.discount_percent", 0xEB49},
                                               std::tuple{"fixed", "spin_admin.discount_fixed", 0xE227}}) {
            // True when this button and the config agree on being fixed or not. With a percent
            // config, the percent button compares false with false and is chosen, while the fixed
            // button compares true with false and is not.
            const bool chosen = (QLatin1String(kind) == QLatin1String("fixed")) == fixed;
            auto *segment = new QPushButton(materialGlyphIcon(QChar(glyph), chosen ? QColor(Qt::white) : primary, 16), scd::t(key), section);
            segment->setObjectName(QStringLiteral("spinCouponKind"));
            segment->setMinimumHeight(36);
            segment->setStyleSheet(scd::chipStyle(chosen, primary));
            const QString value = QString::fromLatin1(kind);
            // Only the kind changes and the number stays, so 10 percent turns into an amount of
            // 10. The rebuild that follows swaps the value field's label and its $ or % mark, and
            // adds or removes the cap field.
            connect(segment, &QPushButton::clicked, this, later([value](SpinItemEditorForm &form) {
                form.it_.couponConfig->discountType = value;
                form.syncValueFromCoupon();
            }));
            kinds_.append(segment);
            segments->addWidget(segment, 1);
        }
        column->addLayout(segments);
        column->addSpacing(12);

        auto valueOptions = spinDec(scd::t(config.isPercent() ? "spin_admin.discount_value_pct" : "spin_admin.discount_value_amt"));
        valueOptions.keyboardKind = TextInputKind::number;
        if (config.isFixed()) valueOptions.prefix = scd::mark(QStringLiteral("$ "), section);
        if (config.isPercent()) valueOptions.suffix = scd::mark(QStringLiteral("%"), section);
        valueOptions.validator = scd::amountError;
        // Typing writes to the config and redraws only the preview. A rebuild here would replace
        // the field while the person is still typing in it. Text that gives no number counts as 0
        // for the moment.
        valueOptions.onChanged = [this](const QString &text) {
            it_.couponConfig->discountValue = scd::optionalDecimal(text).value_or(0.0);
            syncValueFromCoupon();
            refreshPreview();
        };
        discountValue_ = new CustomTextField(valueOptions, section);
        // The name follows the kind, so a percent field is cv_percent and a fixed one is cv_fixed.
        discountValue_->setObjectName(QStringLiteral("cv_") + config.discountType);
        discountValue_->setText(spinNumberText(config.discountValue));
    }
    auto minOptions = spinDec(scd::t("spin_admin.min_order"));
    minOptions.keyboardKind = TextInputKind::number;
    minOptions.prefix = scd::mark(QStringLiteral("$ "), section);
    minOptions.validator = scd::amountError;
    minOptions.onChanged = [this](const QString &text) {
        // No number means no minimum at all, so the value is left unset instead of falling to 0 as
        // the discount does.
        it_.couponConfig->minOrderAmount = scd::optionalDecimal(text);
        refreshPreview();
    };
    minOrder_ = new CustomTextField(minOptions, section);
    minOrder_->setText(spinMoneyText(config.minOrderAmount));
    // On wider windows the two amounts share one row in equal halves. On a mobile width, or when
    // free shipping leaves no value field, they are stacked.
    if (discountValue_ && !mobile) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(discountValue_, 1);
        row->addWidget(minOrder_, 1);
        column->addLayout(row);
    } else {
        if (discountValue_) {
            column->addWidget(discountValue_);
            column->addSpacing(12);
        }
        column->addWidget(minOrder_);
    }
    // A cap only makes sense for a percentage, so maxDiscount_ stays null for the other kinds.
    // Choosing another kind does not clear config.maxDiscount, so the figure is back in the field
    // when percent is chosen again.
    if (config.isPercent()) {
        column->addSpacing(12);
        auto capOptions = spinDec(scd::t("spin_admin.max_discount"));
        capOptions.keyboardKind = TextInputKind::number;
        capOptions.prefix = scd::mark(QStringLiteral("$ "), section);
        capOptions.hint = scd::t("spin_admin.max_discount_hint");
        capOptions.validator = scd::amountError;
        capOptions.onChanged = [this](const QString &text) {
            it_.couponConfig->maxDiscount = scd::optionalDecimal(text);
            refreshPreview();
        };
        maxDiscount_ = new CustomTextField(capOptions, section);
        maxDiscount_->setText(spinMoneyText(config.maxDiscount));
        column->addWidget(maxDiscount_);
    }

    column->addSpacing(16);
    column->addWidget(scd::muted(scd::t("spin_admin.expiry_duration"), section));
    column->addSpacing(8);
    auto *expiry = new QHBoxLayout;
    expiry->setSpacing(8);
    for (const int days : scd::kExpiryChoices) {
        auto *chip = new QPushButton(scd::t("spin_admin.days", {{QStringLiteral("n"), days}}), section);
        chip->setObjectName(QStringLiteral("spinExpiryChip"));
        chip->setMinimumHeight(30);
        // Both values are set because the rebuild fills the days field from daysText_, not from
        // expiryDays. With only the number changed, the chip would light up beside the old text.
        connect(chip, &QPushButton::clicked, this, later([days](SpinItemEditorForm &form) {
            form.it_.couponConfig->expiryDays = days;
            form.daysText_ = QString::number(days);
        }));
        expiryChips_.append(chip);
        expiry->addWidget(chip);
    }
    auto daysOptions = spinDec(scd::t("spin_admin.days_label"));
    daysOptions.keyboardKind = TextInputKind::number;
    daysOptions.validator = scd::daysError;
    daysOptions.onChanged = [this](const QString &text) {
        // The text is kept exactly as typed, even when it is refused, so that a rebuild caused by
        // something else, such as picking a colour, puts the same text back.
        daysText_ = text;
        // Only an accepted number reaches the config. Typing 40000 stores 4, 40, 400 and 4000 on
        // the way; the last digit goes over the limit, so expiryDays stays at 4000 while the field
        // shows its error and saving is refused.
        const auto days = scd::daysError(text) ? std::nullopt : readTypedNumber(text, scd::kDaysRule).value;
        if (days) it_.couponConfig->expiryDays = int(*days);
        refreshExpiryChips();
        refreshPreview();
    };
    days_ = new CustomTextField(daysOptions, section);
    days_->setFixedWidth(96);
    days_->setText(daysText_);
    if (days_->lineEdit()) days_->lineEdit()->setAlignment(Qt::AlignCenter);
    expiry->addWidget(days_);
    expiry->addStretch(1);
    column->addLayout(expiry);
    // The chips were made without a style, so this call gives them their first look as well as
    // marking the chosen one.
    refreshExpiryChips();

    column->addSpacing(16);
    auto prefixOptions = spinDec(scd::t("spin_admin.code_prefix"));
    prefixOptions.hint = scd::t("spin_admin.code_prefix_hint");
    prefixOptions.onChanged = [this](const QString &text) {
        // Spaces at the ends are dropped and letters raised, so " sale " is stored as SALE. A text
        // of nothing but spaces is stored as no prefix rather than an empty one.
        const QString prefix = text.trimmed().toUpper();
        it_.couponConfig->codePrefix = prefix.isEmpty() ? std::nullopt : std::optional<QString>(prefix);
    };
    codePrefix_ = new CustomTextField(prefixOptions, section);
    codePrefix_->setText(config.codePrefix.value_or(QString()));
    // This only advises an on-screen keyboard; it is the handler above that makes the stored
    // prefix upper case.
    if (codePrefix_->lineEdit()) codePrefix_->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    column->addWidget(codePrefix_);

    column->addSpacing(16);
    column->addWidget(scd::muted(scd::t("spin_admin.applicable_categories"), section));
    column->addSpacing(8);
    column->addWidget(buildCategoryPicker());

    column->addSpacing(18);
    column->addWidget(scd::muted(scd::t("spin_admin.preview"), section));
    column->addSpacing(8);
    // The labels of the preview are still empty here. rebuild fills them with refreshPreview once
    // the whole body is in place.
    column->addWidget(buildPreview());
    return section;
}

// Lights the chip whose days equal the stored number, whether it came from a chip or from typing:
// 30 lights the third chip and 45 lights none. It restyles the existing buttons, so the days field
// keeps its focus.
void SpinItemEditorForm::refreshExpiryChips() {
    const QColor primary = spinPrimary(this);
    for (int i = 0; i < expiryChips_.size(); ++i)
        expiryChips_.at(i)->setStyleSheet(scd::chipStyle(it_.couponConfig && it_.couponConfig->expiryDays == scd::kExpiryChoices[i], primary));
}

// categoryIds and categoryNames are parallel lists: position i in both means the same category.
// The chips are drawn from the names, while the wording of the button depends on the ids.
QWidget *SpinItemEditorForm::buildCategoryPicker() {
    const auto &config = *it_.couponConfig;
    auto *picker = new QWidget(body_);
    auto *column = new QVBoxLayout(picker);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QPointer<SpinItemEditorForm> self(this);
    if (!config.categoryNames.isEmpty()) {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(6);
        for (int i = 0; i < config.categoryNames.size(); ++i) {
            auto *chip = new QPushButton(materialGlyphIcon(QChar(0xE5CD), spinMutedText(this), 14), config.categoryNames.at(i), picker);
            chip->setObjectName(QStringLiteral("spinCategoryChip"));
            chip->setLayoutDirection(Qt::RightToLeft);  // the close mark after the name
            chip->setStyleSheet(QStringLiteral("QPushButton { font-size: 12px; border: 1px solid rgba(120,120,120,110); border-radius: 12px; padding: 3px 8px; }"));
            // The chip remembers its position, which holds because a removal is followed by a
            // rebuild that numbers the chips afresh. The same position leaves both lists, so
            // removing 1 from a, b, c leaves a, c in each. The lengths are tested separately
            // because one list may be shorter than the other.
            connect(chip, &QPushButton::clicked, this, [self, i] {
                if (!self) return;
                auto &c = *self->it_.couponConfig;
                if (i < c.categoryNames.size()) c.categoryNames.removeAt(i);
                if (i < c.categoryIds.size()) c.categoryIds.removeAt(i);
                QMetaObject::invokeMethod(self, [self] { if (self) self->rebuild(); }, Qt::QueuedConnection);
            });
            categoryChips_.append(chip);
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
        column->addSpacing(8);
    }
    categories_ = new QPushButton(materialGlyphIcon(QChar(0xE145), spinPrimary(this), 18),
                                  scd::t(config.categoryIds.isEmpty() ? "spin_admin.all_categories" : "spin_admin.edit_categories"), picker);
    categories_->setObjectName(QStringLiteral("spinCategoriesButton"));
    categories_->setMinimumHeight(36);
    // A click handler cannot wait for a coroutine, so the picker is started on its own, with a tag
    // to go with it.
    connect(categories_, &QPushButton::clicked, this, [self] {
        if (self) detached(self->pickCategories(), "[SpinItemEditorSheet]");
    });
    column->addWidget(categories_, 0, Qt::AlignLeft);
    column->addSpacing(4);
    column->addWidget(scd::muted(scd::t("spin_admin.categories_hint"), picker, 11));
    return picker;
}

// Opens the category sheet with the present choice ticked in and takes over its answer. Without an
// answer the config stays as it was, whereas an answer with nothing chosen empties both lists.
QCoro::Task<> SpinItemEditorForm::pickCategories() {
    QPointer<SpinItemEditorForm> self(this);
    if (!it_.couponConfig) co_return;
    QList<category::CategoryModel> selection;
    // Read only before the wait below. After it the config is reached through it_ again, since the
    // form goes on living while the sheet is open.
    const auto &config = *it_.couponConfig;
    for (int i = 0; i < config.categoryIds.size(); ++i) {
        category::CategoryModel model;
        model.id = config.categoryIds.at(i);
        // When the names run short, the id stands in for the name: ids a, b with the single name
        // Food give Food and b.
        model.name = i < config.categoryNames.size() ? config.categoryNames.at(i) : config.categoryIds.at(i);
        model.createdAt = QDateTime::currentDateTimeUtc();
        selection.append(model);
    }
    const auto answer = co_await category::CategoryMultiSelectionSheet::show(this, selection);
    // The form must be tested first, because it_ belongs to it and may have been destroyed while
    // the sheet was open.
    if (!self || !answer || !it_.couponConfig) co_return;
    // Both lists are gathered in one pass and replaced together, which keeps their positions
    // matched.
    QStringList ids, names;
    for (const auto &chosen : *answer) {
        ids << chosen.id;
        names << chosen.name;
    }
    it_.couponConfig->categoryIds = ids;
    it_.couponConfig->categoryNames = names;
    rebuild();
}

// Builds only the frame of the sample coupon: a coloured block on the left, a thin divider, and
// the texts on the right. What depends on the slice is left to refreshPreview, so typing can
// update it without making new widgets.
QWidget *SpinItemEditorForm::buildPreview() {
    preview_ = new QWidget(body_);
    preview_->setObjectName(QStringLiteral("spinCouponPreview"));
    preview_->setAttribute(Qt::WA_StyledBackground);
    preview_->setStyleSheet(QStringLiteral("#spinCouponPreview { background: palette(base); border: 1px solid rgba(120,120,120,70); border-radius: 14px; }"));
    auto *row = new QHBoxLayout(preview_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    previewBlock_ = new QWidget(preview_);
    previewBlock_->setObjectName(QStringLiteral("spinCouponBlock"));
    previewBlock_->setAttribute(Qt::WA_StyledBackground);
    previewBlock_->setFixedWidth(96);
    auto *block = new QVBoxLayout(previewBlock_);
    block->setAlignment(Qt::AlignCenter);
    previewBig_ = new QLabel(previewBlock_);
    previewBig_->setObjectName(QStringLiteral("spinPreviewBig"));
    previewBig_->setAlignment(Qt::AlignCenter);
    previewBig_->setWordWrap(true);
    previewUnder_ = new QLabel(previewBlock_);
    previewUnder_->setAlignment(Qt::AlignCenter);
    previewUnder_->setWordWrap(true);
    block->addWidget(previewBig_);
    block->addWidget(previewUnder_);
    row->addWidget(previewBlock_);
    auto *divider = new QWidget(preview_);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(120,120,120,70);"));
    row->addWidget(divider);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(12, 12, 12, 12);
    texts->setSpacing(2);
    previewBadge_ = new QLabel(scd::t("spin_admin.preview_badge"), preview_);
    QFont badge = previewBadge_->font();
    badge.setPixelSize(9);
    badge.setWeight(QFont::ExtraBold);
    previewBadge_->setFont(badge);
    texts->addWidget(previewBadge_, 0, Qt::AlignLeft);
    texts->addSpacing(4);
    previewName_ = new QLabel(preview_);
    previewName_->setObjectName(QStringLiteral("spinPreviewName"));
    QFont name = previewName_->font();
    name.setPixelSize(14);
    name.setWeight(QFont::ExtraBold);
    previewName_->setFont(name);
    texts->addWidget(previewName_);
    previewMin_ = scd::muted({}, preview_, 11);
    texts->addWidget(previewMin_);
    auto *validity = new QHBoxLayout;
    validity->setSpacing(4);
    auto *clock = new QLabel(preview_);
    clock->setPixmap(materialGlyphIcon(QChar(0xE8B5), spinMutedText(this), 12).pixmap(12, 12));
    validity->addWidget(clock);
    previewExpiry_ = scd::muted({}, preview_, 11);
    validity->addWidget(previewExpiry_, 1);
    texts->addLayout(validity);
    row->addLayout(texts, 1);
    return preview_;
}

// Rewrites texts and styles on the labels from buildPreview. It does nothing while preview_ is
// null, so a call made while the fields above the preview are still being built has no effect.
void SpinItemEditorForm::refreshPreview() {
    if (!preview_ || !it_.couponConfig) return;
    const auto &config = *it_.couponConfig;
    const QColor slice = spinHex(it_.color);
    // The ink follows the slice's colour: white on a dark one, nearly black on a light one.
    const QString ink = spinIsDark(slice) ? QStringLiteral("white") : QStringLiteral("rgba(0,0,0,222)");
    previewBlock_->setStyleSheet(QStringLiteral("#spinCouponBlock { background: %1; border-top-left-radius: 14px; border-bottom-left-radius: 14px; }")
                                     .arg(slice.name()));
    QFont big = previewBig_->font();
    big.setWeight(QFont::Black);
    // Free shipping shows words instead of a number, so it is set at 13 pixels rather than 22 to
    // fit the block, which is 96 wide.
    if (config.isFreeShipping()) {
        previewBig_->setText(scd::t("spin_admin.free_shipping_short"));
        big.setPixelSize(13);
    } else {
        // A percent value of 10 reads 10%, and a fixed value of 2.5 reads $2.5.
        previewBig_->setText(config.isPercent() ? spinNumberText(config.discountValue) + QLatin1Char('%')
                                                : QLatin1Char('$') + spinNumberText(config.discountValue));
        big.setPixelSize(22);
    }
    previewBig_->setFont(big);
    previewBig_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ink));
    previewUnder_->setText(scd::t(config.isFreeShipping() ? "spin_admin.preview_free_shipping" : "spin_admin.preview_off"));
    previewUnder_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 10px; font-weight: 600;").arg(ink));
    // An alpha of 46 out of 255 is about 18 percent, so the badge has a pale wash of the slice's
    // colour behind text in the full colour.
    QColor tint = slice;
    tint.setAlpha(46);
    previewBadge_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 1px 5px;")
                                     .arg(slice.name(), tint.name(QColor::HexArgb)));
    const QString label = it_.labelEn.isEmpty() ? scd::t("spin_admin.preview_coupon_name") : it_.labelEn;
    previewName_->setText(label);
    // An unset minimum and a minimum of 0 both read as no minimum; 20 is passed to the text as 20,
    // without decimals.
    const double minimum = config.minOrderAmount.value_or(0.0);
    previewMin_->setText(minimum > 0 ? scd::t("spin_admin.preview_min_spend", {{QStringLiteral("amt"), spinNumberText(minimum)}})
                                     : scd::t("spin_admin.preview_no_min"));
    previewExpiry_->setText(scd::t("spin_admin.preview_expires", {{QStringLiteral("n"), config.expiryDays}}));
}

} // namespace spin
