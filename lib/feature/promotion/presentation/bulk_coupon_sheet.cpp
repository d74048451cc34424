/*
 * Builds the form that describes one batch of coupons, checks it and turns it into a single JSON
 * request for the coupon cubit. The constructor creates the widgets inside a scroll area and ties
 * them to three pieces of state: the discount type, the start date and the end date. Small show
 * methods copy that state back to the widgets after a change. submit() runs the validators, builds
 * the request, starts it detached and closes the surrounding sheet. The cubit's state flows back
 * through onState(), which locks the button while a submission runs. Size and background are
 * worked out by hand, differing between dialog and bottom sheet.
 */
#include "feature/promotion/presentation/bulk_coupon_sheet.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/date_helpers.h"
#include "core/utils/json_value.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "feature/promotion/presentation/coupon_cubit.h"
#include "feature/promotion/presentation/money_filter.h"
#include "feature/promotion/presentation/widgets/coupon_form_parts.h"
#include "shared/date_picker.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace promotion {

namespace bulk_coupon_sheet_detail {

constexpr const char *kLog = "[BulkGenerateSheet]";
constexpr int kCornerRadius = 24;
// Height kept free above the scroll area for the drag handle. topInset() hands it to both the size
// calculation and the placement.
constexpr int kHandleArea = 20;
// Inclusive upper bound of the count field: 5000 passes, 5001 is refused.
constexpr int kMaxCount = 5000;

// Built on the first call and shared afterwards, so the returned reference stays valid. It is the
// light scheme whatever theme the application shows.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// Stacks a caption over a field and returns the box that holds both. The field is reparented to
// the box, so it is destroyed with the box and no longer belongs directly to the parent it was
// created with.
QWidget *labelled(const QString &labelKey, QWidget *field, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new CouponFieldLabel(i18n(labelKey), box));
    field->setParent(box);
    column->addWidget(field);
    return box;
}

} // namespace bulk_coupon_sheet_detail

// Creates the widgets from top to bottom and only then fills them from state, because the show
// methods and onState() dereference them. The cubit must not be null. The parameter has been moved
// from by the time the body runs, so the body uses cubit_.
BulkGenerateSheet::BulkGenerateSheet(std::shared_ptr<CouponCubit> cubit, bool isDialog, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), isDialog_(isDialog), now_([] { return QDateTime::currentDateTime(); }) {
    namespace d = bulk_coupon_sheet_detail;
    setObjectName(QStringLiteral("BulkGenerateSheet"));

    // No layout of its own: the sheet's height for a width is its content's, not the scroll area's.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("bulkGenerateScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so the column wraps to the sheet and only vertical
    // scrolling is left.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    content_ = new QWidget(scroll_);
    content_->setObjectName(QStringLiteral("bulkGenerateContent"));
    scroll_->setWidget(content_);

    auto *column = new QVBoxLayout(content_);
    // A bottom sheet already has the 20 pixel handle area above the scroll area, so a top margin
    // of 8 gives 28 in all, near the dialog's 24.
    column->setContentsMargins(24, isDialog_ ? 24 : 8, 24, 24);
    column->setSpacing(16);

    // 1. Title row.
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(couponGlyphLabel(coupon_glyph::sparkle, d::colors().primary, 24, content_));
    auto *title = new QLabel(i18n(QStringLiteral("promotion.coupon.bulk_generate.title")), content_);
    title->setObjectName(QStringLiteral("bulkGenerateTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    // 2. Name.
    const auto failing = [](const char *key) { return std::optional<QString>(i18n(QString::fromLatin1(key))); };
    // textField() parents its field to content_, so content_ has to exist before this call. The
    // label key is empty because labelled() draws the caption.
    name_ = textField(QString(), QStringLiteral("promotion.coupon.bulk_generate.fields.name.hint"), QStringLiteral("bulkName"),
                      [failing](const QString &text) -> std::optional<QString> {
                          // Text of spaces alone counts as empty, in line with submit(), which
                          // sends the trimmed name.
                          if (text.trimmed().isEmpty()) return failing("promotion.coupon.bulk_generate.validation.name_required");
                          return std::nullopt;
                      });
    column->addWidget(d::labelled(QStringLiteral("promotion.coupon.bulk_generate.fields.name.label"), name_, content_));

    // 3. Prefix and count.
    prefix_ = textField(QString(), QStringLiteral("promotion.coupon.bulk_generate.fields.prefix.hint"), QStringLiteral("bulkPrefix"),
                        [failing](const QString &text) -> std::optional<QString> {
                            // The length is taken after trimming, as the request does it: 2 to 16
                            // pass, while " A " has length 1 and is refused.
                            const qsizetype length = text.trimmed().size();
                            if (length < 2 || length > 16) return failing("promotion.coupon.bulk_generate.validation.prefix_range");
                            return std::nullopt;
                        });
    // This is only a hint to input methods. Lower case can still arrive from a keyboard or a
    // paste, so submit() converts the prefix itself.
    prefix_->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    count_ = textField(QString(), QStringLiteral("promotion.coupon.bulk_generate.fields.count.hint"), QStringLiteral("bulkCount"),
                       [failing](const QString &text) -> std::optional<QString> {
                           // The text check comes first so that its more specific message wins.
                           // The range check below also refuses text that gives no number, which
                           // lets submit() dereference the result.
                           if (const auto refused = countTextError(text)) return refused;
                           const auto count = readWholeNumber(text);
                           if (!count || *count < 1 || *count > d::kMaxCount)
                               return failing("promotion.coupon.bulk_generate.validation.count_range");
                           return std::nullopt;
                       });
    useCountInput(count_->lineEdit());
    count_->setText(QStringLiteral("10"));
    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    // Top-aligned, so a message under one field does not move the other.
    pair->addWidget(d::labelled(QStringLiteral("promotion.coupon.bulk_generate.fields.prefix.label"), prefix_, content_), 1,
                    Qt::AlignTop);
    pair->addWidget(d::labelled(QStringLiteral("promotion.coupon.bulk_generate.fields.count.label"), count_, content_), 1,
                    Qt::AlignTop);
    column->addLayout(pair);

    // 4. Discount type.
    QPointer<BulkGenerateSheet> self(this);
    // The callback stores the choice before refreshing the amount field, since showDiscountType()
    // reads the stored value. submit() sends that same value.
    discountType_ = new DiscountTypeChoice(
        QStringLiteral("%  ") + i18n(QStringLiteral("promotion.coupon.bulk_generate.discount_type.percent")),
        QStringLiteral("$  ") + i18n(QStringLiteral("promotion.coupon.bulk_generate.discount_type.fixed")),
        discountTypeValue_,
        [self](const QString &value) {
            if (!self) return;
            self->discountTypeValue_ = value;
            self->showDiscountType();
        },
        content_);
    column->addWidget(d::labelled(QStringLiteral("promotion.coupon.bulk_generate.fields.discount_type.label"), discountType_, content_));

    // 5. Amount.
    amountMark_ = new QLabel;
    amountMark_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(d::colors().primary.name()));
    amount_ = new CustomTextField(
        {.validator = [self, failing](const QString &text) -> std::optional<QString> {
             // As with the count, the text check speaks first. Whatever passes the whole validator
             // is a readable number above zero.
             if (const auto refused = moneyTextError(text)) return refused;
             const auto amount = readDecimal(text);
             if (!amount || *amount <= 0) return failing("promotion.coupon.bulk_generate.validation.amount_invalid");
             // The type is read when the check runs, not when the field is built. An amount of 150
             // is accepted as fixed, but refused once the choice is switched to percent; 100 is
             // the highest percentage accepted.
             if (self && self->discountTypeValue_ == QLatin1String("percent") && *amount > 100)
                 return failing("promotion.coupon.bulk_generate.validation.amount_max_percent");
             return std::nullopt;
         },
         .keyboardKind = TextInputKind::number,
         .prefix = amountMark_},
        content_);
    amount_->setObjectName(QStringLiteral("bulkAmount"));
    useMoneyInput(amount_->lineEdit());
    column->addWidget(d::labelled(QStringLiteral("promotion.coupon.bulk_generate.fields.amount.label"), amount_, content_));

    // 6. Dates.
    startField_ = new CouponDateField(
        i18n(QStringLiteral("promotion.coupon.bulk_generate.fields.start_date.label")),
        [self] {
            // The picker is a coroutine that outlives this click, so it is started detached. The
            // guarded pointer keeps a late call from touching a destroyed sheet.
            if (self) detached(self->pickDate(true), d::kLog);
        },
        [self] {
            if (!self) return;
            // An empty optional means that no start was chosen, and submit() then leaves the key
            // out.
            self->startDate_.reset();
            self->showDates();
        },
        content_);
    startField_->setObjectName(QStringLiteral("bulkStartDate"));
    endField_ = new CouponDateField(
        i18n(QStringLiteral("promotion.coupon.bulk_generate.fields.end_date.label")),
        [self] {
            if (self) detached(self->pickDate(false), d::kLog);
        },
        [self] {
            if (!self) return;
            self->endDate_.reset();
            self->showDates();
        },
        content_);
    endField_->setObjectName(QStringLiteral("bulkEndDate"));
    auto *dates = new QHBoxLayout;
    dates->setSpacing(12);
    dates->addWidget(startField_, 1);
    dates->addWidget(endField_, 1);
    column->addLayout(dates);

    // 7. The optional limits, closed at first.
    optionalToggle_ = new QPushButton(content_);
    optionalToggle_->setObjectName(QStringLiteral("bulkOptionalToggle"));
    // Being checkable, the button itself holds the open or closed state and passes it to the
    // toggled handler below.
    optionalToggle_->setCheckable(true);
    optionalToggle_->setCursor(Qt::PointingHandCursor);
    optionalToggle_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; background: transparent;"
                                                  " font-weight: 600; padding: 8px 0; }"));
    // Kept apart from the arrow because the handler rebuilds the whole caption with the other
    // arrow on each toggle.
    const QString optionalTitle = i18n(QStringLiteral("promotion.coupon.bulk_generate.optional.title"));
    optionalToggle_->setText(QStringLiteral("▸  ") + optionalTitle);
    column->addWidget(optionalToggle_);
    optionalBody_ = new QWidget(content_);
    optionalBody_->setObjectName(QStringLiteral("bulkOptionalSection"));
    auto *optional = new QVBoxLayout(optionalBody_);
    optional->setContentsMargins(0, 0, 0, 0);
    optional->setSpacing(12);
    // The three limits have only a text check as validator and no range of their own.
    usageLimit_ = textField(QStringLiteral("promotion.coupon.bulk_generate.fields.usage_limit.label"),
                            QStringLiteral("promotion.coupon.bulk_generate.fields.usage_limit.hint"), QStringLiteral("bulkUsageLimit"), &countTextError);
    perUserLimit_ = textField(QStringLiteral("promotion.coupon.bulk_generate.fields.per_user_limit.label"),
                              QStringLiteral("promotion.coupon.bulk_generate.fields.per_user_limit.hint"),
                              QStringLiteral("bulkPerUserLimit"), &countTextError);
    minOrderTotal_ = textField(QStringLiteral("promotion.coupon.bulk_generate.fields.min_order_total.label"),
                               QStringLiteral("promotion.coupon.bulk_generate.fields.min_order_total.hint"),
                               QStringLiteral("bulkMinOrderTotal"), &moneyTextError);
    for (CustomTextField *limit : {usageLimit_, perUserLimit_}) useCountInput(limit->lineEdit());
    useMoneyInput(minOrderTotal_->lineEdit());
    for (CustomTextField *field : {usageLimit_, perUserLimit_, minOrderTotal_}) {
        // textField() placed them on content_. Moving them under optionalBody_ makes one
        // visibility switch cover all three.
        field->setParent(optionalBody_);
        optional->addWidget(field);
    }
    // Closing the section only hides it. Typed limits remain, are still validated and still go
    // into the request.
    optionalBody_->setVisible(false);
    column->addWidget(optionalBody_);
    connect(optionalToggle_, &QPushButton::toggled, this, [this, optionalTitle](bool open) {
        optionalToggle_->setText((open ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) + optionalTitle);
        optionalBody_->setVisible(open);
        // The holding sheet takes the new height on a layout request of its content.
        updateGeometry();
        // Posted rather than sent, so it is handled after this handler has returned and the new
        // visibility is in place. The event queue takes ownership of the event and deletes it.
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    });

    // 8. Submit: a sparkle and the label, or a small spinner and the submitting text.
    submit_ = new QPushButton(content_);
    submit_->setObjectName(QStringLiteral("bulkSubmit"));
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setFixedHeight(52);
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The selectors match on the object name set above, so renaming the button there would lose
    // both the normal and the disabled look.
    submit_->setStyleSheet(QStringLiteral("QPushButton#bulkSubmit { background: %1; border: none; border-radius: 12px; }"
                                          "QPushButton#bulkSubmit:disabled { background: %2; }")
                               .arg(d::colors().primary.name(), d::colors().primary.lighter(150).name()));
    // The button has no text of its own. Its face is a row of child widgets, centred by a stretch
    // at either end.
    auto *face = new QHBoxLayout(submit_);
    face->setContentsMargins(16, 0, 16, 0);
    face->setSpacing(10);
    face->addStretch(1);
    submitSpinner_ = new BusySpinner(18, Qt::white, submit_);
    // Child widgets would otherwise take the mouse presses that land on them. Letting these pass
    // through keeps the whole face clickable; the icon and the text below need the same.
    submitSpinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    submitSpinner_->setVisible(false);
    face->addWidget(submitSpinner_);
    submitIcon_ = couponGlyphLabel(coupon_glyph::sparkle, Qt::white, 20, submit_);
    submitIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    face->addWidget(submitIcon_);
    submitText_ = new QLabel(submit_);
    submitText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    submitText_->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: 600; background: transparent;"));
    face->addWidget(submitText_);
    face->addStretch(1);
    connect(submit_, &QPushButton::clicked, this, [self] {
        if (self) self->submit();
    });
    column->addSpacing(4);
    column->addWidget(submit_);
    // Takes up spare height, so the fields stay together at the top when the sheet is taller than
    // its content.
    column->addStretch(1);

    showDiscountType();
    showDates();
    cubit_->listen(this, [this](const CouponState &, const CouponState &now) { onState(now); });
    // Applied once by hand, because the submit text is still empty here and a submission may
    // already be running when the sheet opens.
    onState(cubit_->state());
}

BulkGenerateSheet::~BulkGenerateSheet() = default;

// pickDate() calls the function anew each time, so a change affects the next picker opened. It
// must be callable: an empty std::function throws when called.
void BulkGenerateSheet::setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

// Makes a field owned by content_. An empty label key leaves the label unset, for fields whose
// caption comes from labelled(). The check becomes the validator that submit() triggers through
// validate().
CustomTextField *BulkGenerateSheet::textField(const QString &labelKey, const QString &hintKey, const QString &name,
                                              std::function<std::optional<QString>(const QString &)> check) {
    CustomTextFieldOptions options;
    options.validator = std::move(check);
    if (!labelKey.isEmpty()) options.label = i18n(labelKey);
    options.hint = i18n(hintKey);
    auto *field = new CustomTextField(std::move(options), content_);
    field->setObjectName(name);
    return field;
}

// Anything other than "percent" is shown as a dollar amount. Only the mark and the placeholder
// change; the typed amount is left as it is.
void BulkGenerateSheet::showDiscountType() {
    const bool percent = discountTypeValue_ == QLatin1String("percent");
    amountMark_->setText(percent ? QStringLiteral("%") : QStringLiteral("$"));
    amount_->lineEdit()->setPlaceholderText(percent ? QStringLiteral("0–100") : QStringLiteral("0.00"));
}

void BulkGenerateSheet::showDates() {
    startField_->setDate(startDate_);
    endField_->setDate(endDate_);
}

// Derives the button's whole look from one flag, so spinner and icon are never both shown. The
// enabled state set here is also the lock that submit() tests.
void BulkGenerateSheet::onState(const CouponState &state) {
    const bool submitting = state.is<coupon_state::Submitting>();
    submit_->setEnabled(!submitting);
    submitSpinner_->setVisible(submitting);
    submitIcon_->setVisible(!submitting);
    submitText_->setText(i18n(submitting ? QStringLiteral("promotion.coupon.bulk_generate.submitting")
                                         : QStringLiteral("promotion.coupon.bulk_generate.submit")));
}

QString BulkGenerateSheet::submitText() const { return submitText_->text(); }

// Validates, collects and hands over in that order. It is public, so it can run without a click on
// the button.
void BulkGenerateSheet::submit() {
    namespace d = bulk_coupon_sheet_detail;
    // A disabled button emits no click, but a direct call would get through and start a second
    // submission.
    if (!submit_->isEnabled()) return;
    // Every field shows its own message; none stops the others from being checked.
    bool valid = true;
    // validate() must stay on the left of the &&. With valid first, the first failure would
    // short-circuit the rest and their messages would not appear.
    for (CustomTextField *field : {name_, prefix_, count_, amount_, usageLimit_, perUserLimit_, minOrderTotal_})
        valid = field->validate() && valid;
    if (!valid) return;

    Json request = Json::object();
    request["name"] = name_->text().trimmed().toStdString();
    // Trimmed and put in upper case, so " sale " is sent as "SALE".
    request["code_prefix"] = prefix_->text().trimmed().toUpper().toStdString();
    // Dereferenced without a test because the count validator has just refused text that yields no
    // number. The amount below relies on its own validator in the same way.
    request["count"] = *readWholeNumber(count_->text());
    request["discount_type"] = discountTypeValue_.toStdString();
    request["amount"] = *readDecimal(amount_->text());
    // Unset dates add no key at all, rather than a null.
    if (startDate_) request["start_at"] = toApiUtcString(*startDate_).toStdString();
    if (endDate_) request["end_at"] = toApiUtcString(*endDate_).toStdString();
    // A limit that reads as no number is left out too, so an untouched optional section adds
    // nothing to the request.
    if (const auto limit = readWholeNumber(usageLimit_->text())) request["usage_limit"] = *limit;
    if (const auto limit = readWholeNumber(perUserLimit_->text())) request["per_user_limit"] = *limit;
    if (const auto total = readDecimal(minOrderTotal_->text())) request["min_order_total"] = *total;

    // The holder sends it and the coupon tab reports the outcome; the form goes at once.
    detached(cubit_->bulkGenerate(JsonValue(std::move(request))), d::kLog);
    // Outside a ModalSheet there is nothing to close and the form stays. This is the last step, so
    // nothing here uses the form after closing.
    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith();
}

// Asks for one day and stores it as the start or the end date. The sheet can be destroyed while
// the picker is open, so after the co_await members are reached only through the guarded pointer.
QCoro::Task<> BulkGenerateSheet::pickDate(bool start) {
    QPointer<BulkGenerateSheet> self(this);
    const QDateTime now = now_();
    // Days from yesterday on can be picked: with the clock at 10 March 09:00, the first is 9
    // March.
    const QDate first = now.addSecs(-24 * 3600).toLocalTime().date();
    const QDate last(2100, 1, 1);
    // Refers to a member of this sheet, so it is used only before the coroutine suspends.
    const std::optional<QDateTime> &current = start ? startDate_ : endDate_;
    // Opens on the date already chosen, else on today for the start and 30 days ahead for the end.
    // From 10 March the end picker opens on 9 April.
    const QDateTime opening = current ? *current : start ? now : now.addDays(30);
    // A date chosen earlier may by now lie before the first allowed day, so it is pulled into the
    // range offered.
    const QDate initial = std::clamp(opening.toLocalTime().date(), first, last);
    auto asking = showDatePicker(this, first, last, initial);
    const std::optional<QDate> day = co_await std::move(asking);
    // With no day picked the earlier date stays as it was; only the clear action of the date field
    // empties it.
    if (!self || !day) co_return;
    // The picked calendar day at local midnight.
    const QDateTime midnight(*day, QTime(0, 0), Qt::LocalTime);
    if (start) self->startDate_ = midnight;
    else self->endDate_ = midnight;
    self->showDates();
}

// Asks the content's layout directly and adds the handle area. A content height of 600 gives 600
// in a dialog and 620 in a bottom sheet. The layout answers with a negative number when its height
// does not depend on width, and then its size hint is used.
int BulkGenerateSheet::heightForWidth(int width) const {
    int wanted = content_->layout()->totalHeightForWidth(width);
    if (wanted < 0) wanted = content_->layout()->totalSizeHint().height();
    return wanted + topInset();
}

// heightForWidth() and resizeEvent() must use the same inset, or the scroll area would be shorter
// or taller than the height asked for.
int BulkGenerateSheet::topInset() const { return isDialog_ ? 0 : bulk_coupon_sheet_detail::kHandleArea; }

// Places the scroll area by hand, as no layout does it. A bottom sheet of 640 x 700 gives it the
// 680 pixels below the handle.
void BulkGenerateSheet::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    scroll_->setGeometry(rect().adjusted(0, topInset(), 0, 0));
}

QSize BulkGenerateSheet::sizeHint() const { return {640, heightForWidth(640)}; }

// Paints the rounded background and, for a bottom sheet, the handle. The scroll area's style is
// transparent so that this surface shows through.
void BulkGenerateSheet::paintEvent(QPaintEvent *) {
    namespace d = bulk_coupon_sheet_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(d::colors().surface);
    QPainterPath shape;
    // A bottom sheet rounds only its top corners: its lower ones run below the widget.
    const QRectF area = isDialog_ ? QRectF(rect()) : QRectF(rect()).adjusted(0, 0, 0, d::kCornerRadius);
    shape.addRoundedRect(area, d::kCornerRadius, d::kCornerRadius);
    p.drawPath(shape);
    if (isDialog_) return;
    // The drag handle, 40 x 4.
    p.setBrush(d::colors().outlineVariant);
    // Centred across the width: 640 wide puts its left edge at 300. Vertically it runs from 12 to
    // 16 within the 20 pixel handle area.
    p.drawRoundedRect(QRectF((width() - 40) / 2.0, (d::kHandleArea - 4) / 2.0 + 4, 40, 4), 2, 2);
}

} // namespace promotion

#include "moc_bulk_coupon_sheet.cpp"
