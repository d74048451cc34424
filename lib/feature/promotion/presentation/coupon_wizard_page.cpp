/*
 * Shows one form for creating and for editing a coupon: four cards of fields, an error banner and
 * the submit button. Dates and discount type live in members that the show methods copy into the
 * widgets, while the text fields keep their own text until submit reads them. Submitting
 * validates, assembles a Coupon and starts the save on the holder without waiting for it. The
 * outcome arrives through onState: success closes the page, an error fills the banner and leaves
 * the form open. Because the holder is shared, awaitingSave_ and done_ decide which of its states
 * concern this page.
 */
#include "feature/promotion/presentation/coupon_wizard_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/money_filter.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"
#include "shared/date_picker.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace promotion {

namespace coupon_wizard_page_detail {

constexpr const char *kLog = "[CouponWizardPage]";

// Writes the colour as #AARRGGBB, which Qt style sheets accept. The shorter default form would
// drop the alpha that the tinted button background needs.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

// Built on first use and then shared by every page. It is the light scheme whatever theme is
// active.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

} // namespace coupon_wizard_page_detail

CouponWizardPage::CouponWizardPage(std::shared_ptr<CouponCubit> cubit, std::optional<Coupon> coupon, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), coupon_(std::move(coupon)),
      now_([] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("CouponWizardPage"));
    // Taken over before the cards are built, because buildDiscountCard hands the type to its
    // choice widget as the opening selection.
    if (coupon_) {
        discountTypeValue_ = coupon_->discountType;
        startDate_ = coupon_->startAt;
        endDate_ = coupon_->endAt;
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(i18n(isEdit() ? QStringLiteral("promotion.coupon.wizard.title_edit")
                                                     : QStringLiteral("promotion.coupon.wizard.title_create")),
                                       {}, nullptr, this));

    // Fills frame_ through its last argument. The build methods use frame_ as parent, so this has
    // to come before them.
    QScrollArea *scroll = couponCentredScroll(QStringLiteral("couponWizardScroll"), QStringLiteral("couponWizardBody"),
                                              QMargins(16, 16, 16, 24), this, &frame_);
    frame_->setMaximumWidth(kMaxBodyWidth);
    column->addWidget(scroll, 1);

    auto *body = new QVBoxLayout(frame_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(16);
    body->addWidget(buildDetailsCard());
    body->addWidget(buildDiscountCard());
    body->addWidget(buildValidityCard());
    body->addWidget(buildOptionalCard());
    banner_ = new CouponErrorBanner(frame_);
    body->addWidget(banner_);
    // Becomes null when the page is destroyed, which turns a late press of the button into a
    // no-op.
    QPointer<CouponWizardPage> self(this);
    submit_ = CustomButtons::primaryElevatedButton(
        i18n(isEdit() ? QStringLiteral("promotion.coupon.wizard.submit.save") : QStringLiteral("promotion.coupon.wizard.submit.create")),
        [self] {
            if (self) self->submit();
        },
        false, 0, frame_);
    submit_->setObjectName(QStringLiteral("couponWizardSubmit"));
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    body->addWidget(submit_);
    body->addStretch(1);

    // Runs once all fields exist. Optional values that the coupon lacks leave their fields blank
    // instead of showing a 0 that would read as a limit.
    if (coupon_) {
        name_->setText(coupon_->name);
        code_->setText(coupon_->code);
        amount_->setText(couponDecimalText(coupon_->amount));
        if (coupon_->minOrderTotal) minOrderTotal_->setText(couponDecimalText(*coupon_->minOrderTotal));
        if (coupon_->usageLimit) usageLimit_->setText(QString::number(*coupon_->usageLimit));
        if (coupon_->perUserLimit) perUserLimit_->setText(QString::number(*coupon_->perUserLimit));
    }
    // Labels, placeholder and date boxes were created without their final content; these calls
    // bring them in line with the members set above.
    showDiscountType();
    showDates();
    // The optional section starts folded, even when the edited coupon has limits in it.
    setOptionalShown(false);
    // The form also works without a holder, up to the point where submit needs one.
    if (cubit_) {
        cubit_->listen(this, [this](const CouponState &, const CouponState &now) { onState(now); });
        // Applies the present state at once, so a save already running on the shared holder shows
        // on the button from the start.
        onState(cubit_->state());
    }
}

CouponWizardPage::~CouponWizardPage() = default;

// Builds the card with name and code. The validators given to the fields return a message to
// refuse the text or nullopt to accept it, and submit runs them through validate().
QWidget *CouponWizardPage::buildDetailsCard() {
    namespace d = coupon_wizard_page_detail;
    QVBoxLayout *fields = nullptr;
    QFrame *card =
        couponFormCard(couponSectionHeader(coupon_glyph::info, i18n(QStringLiteral("promotion.coupon.wizard.sections.details")),
                                           nullptr, frame_),
                       frame_, &fields);
    name_ = couponTextField(i18n(QStringLiteral("promotion.coupon.wizard.fields.name.hint")), QStringLiteral("couponName"),
                         [](const QString &text) -> std::optional<QString> {
                             // Trimmed as in submit, so a name made only of spaces counts as
                             // empty.
                             if (text.trimmed().isEmpty()) return i18n(QStringLiteral("promotion.coupon.wizard.validation.name_required"));
                             return std::nullopt;
                         },
                         card);
    fields->addWidget(couponLabelledField(
        new CouponFieldLabel(i18n(QStringLiteral("promotion.coupon.wizard.fields.name.label")), card), name_, card));

    code_ = couponTextField(i18n(QStringLiteral("promotion.coupon.wizard.fields.code.hint")), QStringLiteral("couponCode"),
                         [](const QString &text) -> std::optional<QString> {
                             // The length is taken after trimming: " AB " counts 2 and is refused,
                             // "ABC" counts 3 and passes.
                             if (text.trimmed().size() < 3)
                                 return i18n(QStringLiteral("promotion.coupon.wizard.validation.code_min"),
                                             {{QStringLiteral("count"), QStringLiteral("3")}});
                             return std::nullopt;
                         },
                         card);
    // These are hints to on-screen keyboards and do not change the text. Lower-case letters can
    // still be typed, and submit raises them.
    code_->lineEdit()->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoAutoUppercase);
    generate_ = new QToolButton(card);
    generate_->setObjectName(QStringLiteral("couponGenerateCode"));
    generate_->setCursor(Qt::PointingHandCursor);
    generate_->setToolTip(i18n(QStringLiteral("promotion.coupon.wizard.actions.generate_code")));
    generate_->setIcon(materialGlyphIcon(coupon_glyph::refresh, d::colors().primary, 22));
    generate_->setIconSize(QSize(22, 22));
    generate_->setFixedSize(46, 46);
    QColor tint = d::colors().primary;
    tint.setAlphaF(0.1f);
    generate_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 10px; }").arg(d::css(tint)));
    QPointer<CouponWizardPage> self(this);
    connect(generate_, &QToolButton::clicked, this, [self] {
        if (self) self->generateCode();
    });
    auto *codeRow = new QWidget(card);
    auto *row = new QHBoxLayout(codeRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    code_->setParent(codeRow);
    row->addWidget(code_, 1);
    // Aligned to the top, so the button stays beside the input when the field grows taller.
    row->addWidget(generate_, 0, Qt::AlignTop);
    fields->addWidget(couponLabelledField(
        new CouponFieldLabel(i18n(QStringLiteral("promotion.coupon.wizard.fields.code.label")), card), codeRow, card));

    // Typing in either clears the banner; the field messages stay until the next press.
    for (CustomTextField *field : {name_, code_})
        connect(field->lineEdit(), &QLineEdit::textEdited, this, [self] {
            if (self) self->setError(std::nullopt);
        });
    return card;
}

// Builds the card with discount type and amount. The amount's label and placeholder depend on the
// type, so they start empty here and showDiscountType fills them in.
QWidget *CouponWizardPage::buildDiscountCard() {
    namespace d = coupon_wizard_page_detail;
    QVBoxLayout *fields = nullptr;
    QFrame *card =
        couponFormCard(couponSectionHeader(coupon_glyph::offer, i18n(QStringLiteral("promotion.coupon.wizard.sections.discount")),
                                           nullptr, frame_),
                       frame_, &fields);
    QPointer<CouponWizardPage> self(this);
    discountType_ = new DiscountTypeChoice(i18n(QStringLiteral("promotion.coupon.wizard.discount_type.percent")),
                                           i18n(QStringLiteral("promotion.coupon.wizard.discount_type.fixed")), discountTypeValue_,
                                           [self](const QString &value) {
                                               if (!self) return;
                                               // The amount already typed is neither changed nor
                                               // checked again here. An amount of 150 entered as
                                               // fixed stays in the field after a switch to percent
                                               // and is refused at the next submit.
                                               self->discountTypeValue_ = value;
                                               self->showDiscountType();
                                           },
                                           card);
    fields->addWidget(couponLabelledField(
        new CouponFieldLabel(i18n(QStringLiteral("promotion.coupon.wizard.fields.discount_type.label")), card), discountType_, card));

    amount_ = couponTextField(QString(), QStringLiteral("couponAmount"),
                           [self](const QString &text) -> std::optional<QString> {
                               // The checks run from form to value: text that is no proper amount
                               // gets its own message first, then zero and below are refused, then
                               // percentages above 100. So 100 passes as a percentage, while 150
                               // passes only as a fixed amount. The type is read from the page at
                               // each check, so the upper bound follows the current choice.
                               if (const auto refused = moneyTextError(text)) return refused;
                               const auto amount = readDecimal(text);
                               if (!amount || *amount <= 0)
                                   return i18n(QStringLiteral("promotion.coupon.wizard.validation.amount_invalid"));
                               if (self && self->discountTypeValue_ == QLatin1String("percent") && *amount > 100)
                                   return i18n(QStringLiteral("promotion.coupon.wizard.validation.amount_max_percent"));
                               return std::nullopt;
                           },
                           card);
    amount_->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    useMoneyInput(amount_->lineEdit());
    connect(amount_->lineEdit(), &QLineEdit::textEdited, this, [self] {
        if (self) self->setError(std::nullopt);
    });
    amountLabel_ = new CouponFieldLabel(QString(), card);
    fields->addWidget(couponLabelledField(amountLabel_, amount_, card));
    return card;
}

// Builds the card with the two date boxes. Each box gets one callback that picks a date and one
// that clears it; both change the member first and then redraw through showDates.
QWidget *CouponWizardPage::buildValidityCard() {
    namespace d = coupon_wizard_page_detail;
    QVBoxLayout *fields = nullptr;
    QFrame *card =
        couponFormCard(couponSectionHeader(coupon_glyph::dateRange,
                                           i18n(QStringLiteral("promotion.coupon.wizard.sections.validity")), nullptr, frame_),
                       frame_, &fields);
    auto *help = new QLabel(i18n(QStringLiteral("promotion.coupon.wizard.validity.help")), card);
    help->setObjectName(QStringLiteral("couponValidityHelp"));
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: %1;").arg(d::css(d::colors().onSurfaceVariant)));
    fields->addWidget(help);

    QPointer<CouponWizardPage> self(this);
    startField_ = new CouponDateField(
        i18n(QStringLiteral("promotion.coupon.wizard.fields.start_date.label")),
        [self] {
            // pickDate is a coroutine that waits for the dialog, so the click starts it detached
            // and returns immediately.
            if (self) detached(self->pickDate(true), d::kLog);
        },
        [self] {
            if (!self) return;
            // An unset date is a valid choice: submit passes it on as no date and skips the
            // comparison of start and end.
            self->startDate_.reset();
            self->showDates();
        },
        card);
    startField_->setObjectName(QStringLiteral("couponStartDate"));
    endField_ = new CouponDateField(
        i18n(QStringLiteral("promotion.coupon.wizard.fields.end_date.label")),
        [self] {
            if (self) detached(self->pickDate(false), d::kLog);
        },
        [self] {
            if (!self) return;
            self->endDate_.reset();
            self->showDates();
        },
        card);
    endField_->setObjectName(QStringLiteral("couponEndDate"));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(startField_, 1);
    // The arrow sits level with the middle of the two date boxes.
    auto *arrow = new QWidget(card);
    auto *arrowBox = new QVBoxLayout(arrow);
    arrowBox->setContentsMargins(0, 0, 0, 13);
    arrowBox->addWidget(couponGlyphLabel(coupon_glyph::arrowForward, d::colors().onSurfaceVariant, 20, arrow));
    row->addWidget(arrow, 0, Qt::AlignBottom);
    row->addWidget(endField_, 1);
    fields->addLayout(row);
    return card;
}

QWidget *CouponWizardPage::buildOptionalCard() {
    namespace d = coupon_wizard_page_detail;
    // Created ahead of the card because the section header takes it in. Its text is set later by
    // setOptionalShown.
    optionalToggle_ = new QPushButton(frame_);
    optionalToggle_->setObjectName(QStringLiteral("couponOptionalToggle"));
    optionalToggle_->setCursor(Qt::PointingHandCursor);
    optionalToggle_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                                  " font-weight: 600; padding: 6px 8px; }")
                                       .arg(d::css(d::colors().primary)));
    QVBoxLayout *fields = nullptr;
    QFrame *card =
        couponFormCard(couponSectionHeader(coupon_glyph::tune, i18n(QStringLiteral("promotion.coupon.wizard.sections.optional")),
                                           optionalToggle_, frame_),
                       frame_, &fields);
    QPointer<CouponWizardPage> self(this);
    connect(optionalToggle_, &QPushButton::clicked, this, [self] {
        if (self) self->setOptionalShown(!self->optionalShown_);
    });
    optionalSummary_ = new QLabel(i18n(QStringLiteral("promotion.coupon.wizard.optional.summary")), card);
    optionalSummary_->setObjectName(QStringLiteral("couponOptionalSummary"));
    optionalSummary_->setWordWrap(true);
    optionalSummary_->setStyleSheet(QStringLiteral("color: %1;").arg(d::css(d::colors().onSurfaceVariant)));
    fields->addWidget(optionalSummary_);

    // Folding only hides this widget. The fields keep their text, and submit still checks and
    // sends it while the section is folded.
    optionalBody_ = new QWidget(card);
    optionalBody_->setObjectName(QStringLiteral("couponOptionalSection"));
    auto *column = new QVBoxLayout(optionalBody_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    minOrderTotal_ = couponTextField(i18n(QStringLiteral("promotion.coupon.wizard.fields.min_order_total.hint")),
                                  QStringLiteral("couponMinOrderTotal"), &moneyTextError, optionalBody_);
    useMoneyInput(minOrderTotal_->lineEdit());
    usageLimit_ = couponTextField(i18n(QStringLiteral("promotion.coupon.wizard.fields.usage_limit.hint")),
                               QStringLiteral("couponUsageLimit"), &countTextError, optionalBody_);
    perUserLimit_ = couponTextField(i18n(QStringLiteral("promotion.coupon.wizard.fields.per_user_limit.hint")),
                                 QStringLiteral("couponPerUserLimit"), &countTextError, optionalBody_);
    for (CustomTextField *limit : {usageLimit_, perUserLimit_}) useCountInput(limit->lineEdit());
    // Pairs each label key with its field, so the loop below lays the rows out in the order of
    // this table.
    const struct {
        const char *label;
        CustomTextField *field;
    } rows[] = {
        {"promotion.coupon.wizard.fields.min_order_total.label", minOrderTotal_},
        {"promotion.coupon.wizard.fields.usage_limit.label", usageLimit_},
        {"promotion.coupon.wizard.fields.per_user_limit.label", perUserLimit_},
    };
    for (const auto &r : rows)
        column->addWidget(
            couponLabelledField(new CouponFieldLabel(i18n(QString::fromLatin1(r.label)), optionalBody_), r.field, optionalBody_));
    fields->addWidget(optionalBody_);
    return card;
}

QLabel *CouponWizardPage::amountLabel() const { return amountLabel_; }

// Replaces the source of the current time that pickDate asks on every call. It has to be callable,
// and dates already chosen are not affected.
void CouponWizardPage::setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

// Draws each character on its own, so characters may repeat. bounded(32) yields 0 to 31, which
// means the alphabet must hold at least 32 characters. Taking the generator as a parameter makes
// the result repeatable: the same seed gives the same code.
QString CouponWizardPage::codeFrom(QRandomGenerator &random) {
    QString code;
    code.reserve(kCodeLength);
    for (int i = 0; i < kCodeLength; ++i) code.append(QLatin1Char(kCodeAlphabet[random.bounded(32)]));
    return code;
}

// Replaces whatever the code field holds, including the code of a coupon being edited. Nothing is
// saved until submit.
void CouponWizardPage::generateCode() {
    // The system's secure source; Qt itself falls back to a system-seeded generator where the
    // platform offers none.
    QRandomGenerator *secure = QRandomGenerator::system();
    if (secure) {
        code_->setText(codeFrom(*secure));
    } else {
        QRandomGenerator seeded = QRandomGenerator::securelySeeded();
        code_->setText(codeFrom(seeded));
    }
    // QLineEdit emits textEdited for typing but not for text set by the program, so the banner has
    // to be cleared here by hand.
    if (error_) setError(std::nullopt);
}

// Keeps the stored error and the banner in step; nullopt stands for no error. Changing error_
// directly would leave the banner showing something else.
void CouponWizardPage::setError(std::optional<QString> message) {
    error_ = std::move(message);
    banner_->setMessage(error_);
}

// Shows either the fields or their summary, never both, and words the toggle for the opposite
// action.
void CouponWizardPage::setOptionalShown(bool shown) {
    optionalShown_ = shown;
    optionalBody_->setVisible(shown);
    optionalSummary_->setVisible(!shown);
    optionalToggle_->setText(i18n(shown ? QStringLiteral("promotion.common.hide") : QStringLiteral("promotion.common.show")));
}

// Any value other than "percent" is treated as a fixed amount.
void CouponWizardPage::showDiscountType() {
    const bool percent = discountTypeValue_ == QLatin1String("percent");
    amountLabel_->setText(i18n(percent ? QStringLiteral("promotion.coupon.wizard.fields.discount_value.percent")
                                       : QStringLiteral("promotion.coupon.wizard.fields.discount_value.fixed")));
    amount_->lineEdit()->setPlaceholderText(percent ? QStringLiteral("0–100") : QStringLiteral("0.00"));
}

void CouponWizardPage::showDates() {
    startField_->setDate(startDate_);
    endField_->setDate(endDate_);
}

// Lets the user choose a day and stores it as local time. The coroutine is suspended while the
// dialog is open, and the page may be destroyed meanwhile, so everything after the wait goes
// through the guarded pointer instead of this.
QCoro::Task<> CouponWizardPage::pickDate(bool start) {
    QPointer<CouponWizardPage> self(this);
    const QDateTime now = now_();
    // Yesterday is the first day offered: at 15:00 on 10 March the result is 9 March. The date is
    // taken after conversion to local time, so it matches the user's calendar.
    const QDate first = now.addSecs(-24 * 3600).toLocalTime().date();
    const QDate last(2100, 1, 1);
    // Refers to a member of the page, so it is read only before the wait, while the page is
    // certain to exist.
    const std::optional<QDateTime> &current = start ? startDate_ : endDate_;
    // The picker opens on the date already set, otherwise on today for a start and 30 days ahead
    // for an end.
    const QDateTime opening = current ? *current : start ? now : now.addDays(30);
    // A coupon that began before yesterday opens on the first day offered.
    const QDate initial = std::clamp(opening.toLocalTime().date(), first, last);
    auto asking = showDatePicker(this, first, last, initial);
    const std::optional<QDate> day = co_await std::move(asking);
    // Closing the picker without a day leaves both dates as they were.
    if (!self || !day) co_return;
    // A start opens at the picked day's local midnight; an end lasts through its picked day.
    const QDateTime midnight(*day, QTime(0, 0), Qt::LocalTime);
    // Ends on the last millisecond of the day, so a coupon that starts and ends on the same day
    // still has a valid span.
    const auto endOf = [](const QDate &last) { return QDateTime(last, QTime(23, 59, 59, 999), Qt::LocalTime); };
    if (start) {
        self->startDate_ = midnight;
        // Moves an end that the new start has overtaken. With an end on 5 May, a start picked on
        // 10 May moves it to 9 June at 23:59:59.999. An end on 10 May itself lies after that day's
        // midnight and stays.
        if (self->endDate_ && *self->endDate_ < midnight) self->endDate_ = endOf(day->addDays(30));
    } else {
        // An end picked before the start is stored as it is; submit refuses the pair later.
        self->endDate_ = endOf(*day);
    }
    self->showDates();
}

// Checks the form, assembles the coupon and starts the save. It returns before the save has
// finished; onState handles the outcome.
void CouponWizardPage::submit() {
    namespace d = coupon_wizard_page_detail;
    // Ignores further presses while the button shows a running save and after this page's save has
    // succeeded.
    if (done_ || submit_->isLoading()) return;
    setError(std::nullopt);
    // Each validate() call stands to the left of &&, so it runs even after an earlier field has
    // failed and one press marks every faulty field. Swapping the operands would stop at the
    // first.
    bool valid = true;
    // The optional amounts are checked too: text that is no number is never sent as none.
    for (CustomTextField *field : {name_, code_, amount_, minOrderTotal_, usageLimit_, perUserLimit_})
        valid = field->validate() && valid;
    if (!valid) return;
    // Compared only when both dates are set; equal moments are accepted. A start at 00:00 and an
    // end at 23:59:59.999 on the same day pass as a one-day coupon.
    if (startDate_ && endDate_ && *endDate_ < *startDate_) {
        setError(i18n(QStringLiteral("promotion.coupon.wizard.validation.end_after_start")));
        return;
    }
    if (!cubit_) {
        AppMessage::error(this, QStringLiteral("CouponCubit not found"));
        return;
    }
    Coupon coupon;
    // The form has no field for id, store or status, so an edited coupon's own values are carried
    // over to keep the save from resetting them. A new coupon starts with an empty id, no store
    // and active status.
    coupon.id = coupon_ ? coupon_->id : QString();
    coupon.name = name_->text().trimmed();
    // Trimmed and raised to upper case, so " save10 " is sent as "SAVE10".
    coupon.code = code_->text().trimmed().toUpper();
    coupon.discountType = discountTypeValue_;
    // The amount's validator has already refused text that cannot be read, so the 0.0 only
    // satisfies the type.
    coupon.amount = readDecimal(amount_->text()).value_or(0.0);
    coupon.startAt = startDate_;
    coupon.endAt = endDate_;
    coupon.usageLimit = readWholeNumber(usageLimit_->text());
    coupon.perUserLimit = readWholeNumber(perUserLimit_->text());
    coupon.minOrderTotal = readDecimal(minOrderTotal_->text());
    coupon.storeId = coupon_ ? coupon_->storeId : std::nullopt;
    coupon.status = coupon_ ? coupon_->status : CouponStatus::active;
    // Set before the call, because the holder may change its state before the call returns. An
    // outcome arriving with the flag still false would be ignored by onState.
    awaitingSave_ = true;
    // The holder outlives the page if the page goes while the save runs.
    if (isEdit()) detached(cubit_->updateCoupon(std::move(coupon)), d::kLog);
    else detached(cubit_->createCoupon(std::move(coupon)), d::kLog);
}

// Hears every state of the shared holder. The button's loading look follows all of them, but the
// rest acts only while this page's save is awaited. States in between, such as Submitting or
// Loading, leave the flag set, and the wait goes on until Success or Error.
void CouponWizardPage::onState(const CouponState &state) {
    submit_->setLoading(state.is<coupon_state::Submitting>());
    if (!awaitingSave_ || done_) return;
    if (state.is<coupon_state::Success>()) {
        // Both flags change before the page closes, so states from the reload that follows a save
        // cannot trigger a second message or a second close.
        awaitingSave_ = false;
        done_ = true;
        // The page is about to go, so the message is attached to the parent, which stays. The page
        // itself serves only when it has no parent.
        QWidget *stays = parentWidget() ? parentWidget() : this;
        AppMessage::success(stays, i18n(isEdit() ? QStringLiteral("promotion.coupon.wizard.snackbar.updated")
                                                 : QStringLiteral("promotion.coupon.wizard.snackbar.created")));
        closePage();
    } else if (const auto *failure = std::get_if<coupon_state::Error>(&state.kind)) {
        // Ends the wait but leaves done_ false, so the form keeps its input and can be submitted
        // again.
        awaitingSave_ = false;
        // The banner stays until the user edits the name, code or amount, generates a code or
        // submits again, so the reason remains readable after the passing message has gone.
        setError(failure->message);
        AppMessage::error(this, failure->message);
    }
}

// Asks the navigator to remove this very page instead of whichever is on top, so a route opened
// above it is not closed by mistake. Without a navigator, or when it does not remove the page, the
// widget closes itself.
void CouponWizardPage::closePage() {
    if (Navigator *navigator = Navigator::of(this); navigator && navigator->removePage(this)) return;
    close();
}

} // namespace promotion

#include "moc_coupon_wizard_page.cpp"
