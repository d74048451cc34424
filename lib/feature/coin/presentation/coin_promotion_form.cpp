/*
 * Collects the input for one coin promotion and turns it into the JSON body for a write. show()
 * places the form in a modal sheet; the submit button calls submitBody(), closes the sheet with
 * the body as JSON text, and show() parses that text back for its caller. The type and the two
 * dates live in members, and a change to them ends in refresh(), which redraws what depends on
 * them. build() must run before refresh(), because refresh() uses the widgets without null checks.
 * Creating and editing share the code but not all widgets: the type chips and product field exist
 * only when creating, the active box only when editing.
 */
#include "feature/coin/presentation/coin_promotion_form.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/date_helpers.h"
#include "core/widgets/custom_text_field.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "shared/coin_label.h"
#include "shared/coin_responsive.h"
#include "shared/date_picker.h"

#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace coin {

namespace coin_promotion_form_detail {

QString t(const char *key) { return i18n(QString::fromLatin1(key)); }

// The text as a whole number by the shared reader; none when it is not one.
std::optional<qint64> wholeNumber(const QString &text) {
    return typedCoinCount(text);
}

// An optional limit: empty is none; anything else must be a whole count, said in the reader's words.
std::optional<QString> limitError(const QString &text) {
    // Blank text passes as "no limit", and submitBody() skips it by the same trimmed test.
    if (text.trimmed().isEmpty()) return std::nullopt;
    if (const auto error = readTypedNumber(text, coinCountRule()).error) return error;
    // Catches text the reader has no complaint about but which still gives no number. submitBody()
    // dereferences wholeNumber() for a filled limit and relies on this refusal.
    if (!wholeNumber(text)) return t("coin.promotion_form.amount_invalid");
    return std::nullopt;
}

const char *previewKey(CoinPromotionType type) {
    switch (type) {
    case CoinPromotionType::fixedCoinPrice: return "coin.promotion_form.preview_fixed";
    case CoinPromotionType::bonusCoins: return "coin.promotion_form.preview_bonus";
    case CoinPromotionType::bogoCoins: return "coin.promotion_form.preview_bogo";
    }
    // Reached only by an enum value outside the three above, which then reads as a fixed price.
    return "coin.promotion_form.preview_fixed";
}

const char *amountLabelKey(CoinPromotionType type) {
    switch (type) {
    case CoinPromotionType::fixedCoinPrice: return "coin.promotion_form.amount_fixed";
    case CoinPromotionType::bonusCoins: return "coin.promotion_form.amount_bonus";
    case CoinPromotionType::bogoCoins: return "coin.promotion_form.amount_bogo";
    }
    return "coin.promotion_form.amount_fixed";
}

// `number` only picks the keyboard; what is accepted is up to `validator`. A null `labelKey` gives
// a field with an empty label, used for the amount, whose wording follows the type and so sits in
// a separate label.
CustomTextField *field(const char *labelKey, const QString &text, bool number, QWidget *parent,
                       std::function<std::optional<QString>(const QString &)> validator = {}) {
    CustomTextFieldOptions options;
    options.label = labelKey ? t(labelKey) : QString();
    options.keyboardKind = number ? TextInputKind::number : TextInputKind::text;
    options.validator = std::move(validator);
    auto *f = new CustomTextField(options, parent);
    f->setText(text);
    return f;
}

// Two widgets side by side with equal widths, or one under the other.
QWidget *pair(QWidget *first, QWidget *second, bool stacked, QWidget *parent) {
    auto *box = new QWidget(parent);
    // The cast gives both branches one pointer type; QVBoxLayout and QHBoxLayout pointers do not
    // convert to each other.
    QBoxLayout *layout = stacked ? static_cast<QBoxLayout *>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Adding a widget to the layout also makes `box` its parent, whatever parent it was created
    // with. The equal stretch of 1 is what splits the width evenly.
    layout->addWidget(first, 1);
    layout->addWidget(second, 1);
    return box;
}

// None becomes blank text, the form in which limitError() accepts "no limit"; a stored 0 still
// shows as "0".
QString optionalWhole(const std::optional<qint64> &value) { return value ? QString::number(*value) : QString(); }

} // namespace coin_promotion_form_detail

namespace cpf = coin_promotion_form_detail;

// `existing_` has to be set before build(), which asks isEdit() which widgets to make. With no
// existing promotion the type stays fixedCoinPrice and both dates stay unset.
CoinPromotionForm::CoinPromotionForm(std::optional<CoinPromotion> existing, bool inSheet, QWidget *parent)
    : QWidget(parent), existing_(std::move(existing)) {
    setObjectName(QStringLiteral("coinPromotionForm"));
    if (existing_) {
        type_ = existing_->type;
        start_ = existing_->startsAt;
        end_ = existing_->endsAt;
    }
    build(inSheet);
    refresh();
}

// Takes the calendar day in the value's own time zone, without converting it. Month and day are
// padded to two digits, so that month 3 gives "03".
QString CoinPromotionForm::formatDay(const QDateTime &value) {
    const QDate day = value.date();
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

// Creates the widgets once, for the constructor. The width is read here only, so padding and the
// stacking of the titles do not follow a later resize.
void CoinPromotionForm::build(bool inSheet) {
    const int width = CoinResponsive::windowWidth(parentWidget() ? parentWidget() : this);
    const int padding = CoinResponsive::pagePadding(width);
    const bool mobile = CoinResponsive::isMobileForm(width);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The body takes the width of the viewport, and with the horizontal bar switched off only the
    // height can scroll.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *body = new QWidget(scroll);
    scroll->setWidget(body);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(padding, inSheet ? 8 : padding, padding, padding);
    column->setSpacing(14);

    auto *heading = new QLabel(cpf::t(isEdit() ? "coin.promotion_form.edit_title" : "coin.promotion_form.create_title"), body);
    heading->setObjectName(QStringLiteral("coinPromotionFormTitle"));
    QFont big = heading->font();
    big.setPixelSize(22);
    big.setBold(true);
    heading->setFont(big);
    heading->setWordWrap(true);
    column->addWidget(heading);

    // An edited promotion keeps its type, so no chips are made; `chips_` stays empty and
    // typeChip() returns null.
    if (!isEdit()) {
        auto *typeLabel = new QLabel(cpf::t("coin.promotion_form.type"), body);
        column->addWidget(typeLabel);
        auto *chipRow = new QHBoxLayout;
        chipRow->setSpacing(8);
        for (const auto type : {CoinPromotionType::fixedCoinPrice, CoinPromotionType::bonusCoins, CoinPromotionType::bogoCoins}) {
            auto *chip = new QPushButton(i18n(coinPromotionLabelKey(type)), body);
            chip->setObjectName(QStringLiteral("coinPromotionTypeChip"));
            chip->setCheckable(true);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral(
                "QPushButton{border:1px solid #D0C4B0;border-radius:14px;padding:5px 12px;background:transparent;}"
                "QPushButton:checked{background:#FFE9B3;border-color:#F59E0B;color:#7A4B00;}"));
            // A click on a checkable button toggles it first, so clicking the selected chip would
            // switch it off. setType() runs refresh(), which checks it again and unchecks the
            // others; setChecked() emits no clicked signal, so this does not loop.
            connect(chip, &QPushButton::clicked, this, [this, type] { setType(type); });
            chips_.insert(type, chip);
            chipRow->addWidget(chip);
        }
        chipRow->addStretch();
        column->addLayout(chipRow);
    }

    auto *preview = new QFrame(body);
    preview->setObjectName(QStringLiteral("coinPromotionPreview"));
    preview->setStyleSheet(QStringLiteral("QFrame#coinPromotionPreview{background:#FFF8E1;border:1px solid #FFC107;border-radius:12px;}"));
    auto *previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(14, 12, 14, 12);
    QFont semi = font();
    semi.setPixelSize(16);
    semi.setWeight(QFont::DemiBold);
    // Both preview labels receive the same text and refresh() shows one of them: this one for a
    // fixed coin price, the plain one for the other types.
    previewCoin_ = new CoinLabel(QString(), 18, semi, QColor(), Qt::AlignVCenter, preview);
    previewPlain_ = new QLabel(preview);
    previewPlain_->setFont(semi);
    previewPlain_->setWordWrap(true);
    previewPlain_->setStyleSheet(QStringLiteral("background:transparent;border:none;"));
    previewRow->addWidget(previewCoin_);
    previewRow->addWidget(previewPlain_, 1);
    column->addWidget(preview);

    amountLabel_ = new QLabel(body);
    amountLabel_->setObjectName(QStringLiteral("coinPromotionAmountLabel"));
    column->addWidget(amountLabel_);
    amount_ = cpf::field(nullptr, existing_ ? QString::number(existing_->coinAmount()) : QString(), true, body,
                         [](const QString &text) -> std::optional<QString> {
                             // Unlike a limit, the amount is required: blank or non-numeric text
                             // gives no value and 0 is below 1, so all are refused, while "1"
                             // passes. The null test must come first, as the second test
                             // dereferences the value.
                             const auto value = cpf::wholeNumber(text);
                             if (!value || *value < 1) return cpf::t("coin.promotion_form.amount_invalid");
                             return std::nullopt;
                         });
    amount_->setObjectName(QStringLiteral("coinPromotionAmount"));
    // Connected after field() has set the starting text. Earlier, that text would trigger
    // refresh() while the date buttons are still null.
    connect(amount_->lineEdit(), &QLineEdit::textChanged, this, [this] { refresh(); });
    column->addWidget(amount_);

    titleEn_ = cpf::field("coin.promotion_form.title_en", existing_ ? existing_->titleEn : QString(), false, body);
    titleKm_ = cpf::field("coin.promotion_form.title_km", existing_ ? existing_->titleKm : QString(), false, body);
    column->addWidget(cpf::pair(titleEn_, titleKm_, mobile, body));

    // `product_` stays null when editing; submitBody() reads it only in its create branch.
    if (!isEdit()) {
        product_ = cpf::field("coin.promotion_form.product_id", QString(), false, body);
        column->addWidget(product_);
    }
    stockLimit_ = cpf::field("coin.promotion_form.stock_limit", existing_ ? cpf::optionalWhole(existing_->stockLimit) : QString(), true, body,
                             cpf::limitError);
    perUserLimit_ = cpf::field("coin.promotion_form.per_user_limit", existing_ ? cpf::optionalWhole(existing_->perUserLimit) : QString(), true,
                               body, cpf::limitError);
    column->addWidget(cpf::pair(stockLimit_, perUserLimit_, false, body));

    startButton_ = new QPushButton(body);
    startButton_->setObjectName(QStringLiteral("coinPromotionStart"));
    endButton_ = new QPushButton(body);
    endButton_->setObjectName(QStringLiteral("coinPromotionEnd"));
    startButton_->setIcon(materialGlyphIcon(QChar(0xE935), QColor(0x5F, 0x5F, 0x5F), 18));  // calendar
    endButton_->setIcon(materialGlyphIcon(QChar(0xE615), QColor(0x5F, 0x5F, 0x5F), 18));    // calendar with a cross
    for (auto *button : {startButton_, endButton_}) {
        button->setMinimumHeight(40);
        button->setStyleSheet(QStringLiteral("QPushButton{border:1px solid #B0A89C;border-radius:20px;padding:6px 14px;background:transparent;}"));
    }
    // A click handler cannot await, so the date picking is handed to detached(). pickDate() keeps
    // its own guard for the time the picker is open.
    QPointer<CoinPromotionForm> guard(this);
    connect(startButton_, &QPushButton::clicked, this, [guard] {
        if (guard) detached(guard->pickDate(true), "[CoinPromotionForm]");
    });
    connect(endButton_, &QPushButton::clicked, this, [guard] {
        if (guard) detached(guard->pickDate(false), "[CoinPromotionForm]");
    });
    column->addWidget(cpf::pair(startButton_, endButton_, false, body));

    if (isEdit()) {
        active_ = new QCheckBox(cpf::t("coin.promotion_form.active"), body);
        active_->setObjectName(QStringLiteral("coinPromotionActive"));
        // Right-to-left direction puts the box to the right of its text, like a switch at the end
        // of a row.
        active_->setLayoutDirection(Qt::RightToLeft);
        active_->setChecked(existing_->isActive);
        column->addWidget(active_);
    }

    submit_ = new QPushButton(cpf::t(isEdit() ? "coin.promotion_form.save" : "coin.promotion_form.create"), body);
    submit_->setObjectName(QStringLiteral("coinPromotionSubmit"));
    submit_->setMinimumHeight(44);
    submit_->setCursor(Qt::PointingHandCursor);
    submit_->setStyleSheet(QStringLiteral("QPushButton{background:#F59E0B;color:white;border:none;border-radius:22px;font-weight:600;}"));
    // A refused input leaves the sheet open with the messages showing. The body travels as a JSON
    // string because the sheet's result is a QVariant; show() undoes this. Outside a ModalSheet
    // the click only runs the checks.
    connect(submit_, &QPushButton::clicked, this, [this] {
        const auto body = submitBody();
        if (!body) return;
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(QString::fromUtf8(json::dump(body->get())));
    });
    column->addWidget(submit_);
    column->addStretch();
}

// The typed amount is kept; its label and preview change now, and submitBody() picks the matching
// key from `type_` later.
void CoinPromotionForm::setType(CoinPromotionType type) {
    type_ = type;
    refresh();
}

// Uses the text as typed, before any check, so the preview follows each keystroke; blank text
// shows the placeholder instead.
QString CoinPromotionForm::previewText() const {
    const QString typed = amount_->text().trimmed();
    const QString amount = typed.isEmpty() ? cpf::t("coin.promotion_form.preview_placeholder") : typed;
    return i18n(QString::fromLatin1(cpf::previewKey(type_)), {{QStringLiteral("amount"), amount}});
}

// Derives the chips, preview, amount label and date buttons from the current state. It never
// writes to `amount_`, whose textChanged signal calls it, so it cannot trigger itself.
void CoinPromotionForm::refresh() {
    for (auto it = chips_.begin(); it != chips_.end(); ++it) it.value()->setChecked(it.key() == type_);
    const QString text = previewText();
    const bool fixed = type_ == CoinPromotionType::fixedCoinPrice;
    previewCoin_->setText(text);
    previewCoin_->setVisible(fixed);
    previewPlain_->setText(text);
    previewPlain_->setVisible(!fixed);
    amountLabel_->setText(cpf::t(cpf::amountLabelKey(type_)));
    startButton_->setText(start_ ? formatDay(*start_) : cpf::t("coin.promotion_form.start_date"));
    endButton_->setText(end_ ? formatDay(*end_) : cpf::t("coin.promotion_form.end_date"));
}

// Replaces only the chosen side, with the first moment of that day, then redraws both buttons.
void CoinPromotionForm::setPickedDate(bool start, QDate day) {
    (start ? start_ : end_) = QDateTime(day, QTime(0, 0), Qt::LocalTime);
    refresh();
}

QCoro::Task<> CoinPromotionForm::pickDate(bool start) {
    QPointer<CoinPromotionForm> self(this);
    const QDateTime now = QDateTime::currentDateTime();
    // The range runs from one day back (86,400 s) to 365 days ahead (31,536,000 s). At 10:00 on
    // 2026-03-01 that is 2026-02-28 to 2027-03-01, and a stored 2025-12-01 opens the picker at
    // 2026-02-28.
    const QDate first = now.addSecs(-86'400).date();
    const QDate last = now.addSecs(31'536'000).date();
    // A reference into the form, so it may be read only before the co_await; the form can be gone
    // afterwards.
    const auto &current = start ? start_ : end_;
    // A stored day outside the range stays until another is picked; the picker opens in range.
    const QDate initial = std::clamp(current ? current->date() : now.date(), first, last);
    const auto picked = co_await showDatePicker(this, first, last, initial);
    // The form may have been destroyed while the picker was open, so `self` is tested before any
    // member is used. A cancelled picker leaves the date as it was.
    if (!self || !picked) co_return;
    self->setPickedDate(start, *picked);
}

std::optional<JsonValue> CoinPromotionForm::submitBody() {
    // Every field shows its message at once; a limit that is no count is never sent as none.
    const bool amountOk = amount_->validate();
    // Each result goes into its own variable: joining the calls with && would stop at the first
    // failure and leave later fields without their message.
    const bool stockOk = stockLimit_->validate();
    const bool perUserOk = perUserLimit_->validate();
    if (!amountOk || !stockOk || !perUserOk) return std::nullopt;
    // Braced pairs that begin with a string become JSON objects, giving {"title": {"en": ...,
    // "km": ...}}. Both titles are sent even when blank.
    Json body{{"title", {{"en", json::str(titleEn_->text().trimmed())}, {"km", json::str(titleKm_->text().trimmed())}}}};
    // The key depends on the type. The dereference relies on the amount's validator having
    // accepted the same text.
    body[coinPromotionAmountKey(type_)] = *cpf::wholeNumber(amount_->text());
    for (const auto &[key, fieldOf] : {std::pair{"stock_limit", stockLimit_}, std::pair{"per_user_limit", perUserLimit_}}) {
        const QString text = fieldOf->text().trimmed();
        // A blank limit leaves its key out of the body; it is not sent as null or 0.
        if (text.isEmpty()) continue;
        body[key] = *cpf::wholeNumber(text);
    }
    // A date that was never set leaves its key out too.
    if (start_) body["starts_at"] = json::str(toApiUtcString(*start_));
    if (end_) body["ends_at"] = json::str(toApiUtcString(*end_));
    // Type and product go out only on creation, the active flag only on an edit, matching the
    // widgets build() made; the other branch would meet null pointers.
    if (!isEdit()) {
        body["type"] = json::str(coinPromotionWireValue(type_));
        const QString product = product_->text().trimmed();
        if (!product.isEmpty()) body["product_id"] = json::str(product);
    } else {
        body["is_active"] = active_->isChecked();
    }
    return JsonValue(std::move(body));
}

QCoro::Task<std::optional<JsonValue>> CoinPromotionForm::show(QWidget *context, std::optional<CoinPromotion> existing) {
    const int width = CoinResponsive::windowWidth(context);
    const bool dialog = CoinResponsive::useDialogSurface(width);
    ModalSheet::Options options;
    if (dialog) {
        options.kind = ModalSheet::Kind::dialog;
        // 640 pixels at most on desktop, 600 for the other widths that use a dialog.
        options.maxWidth = CoinResponsive::widthClass(width) == CoinWidthClass::desktop ? 640 : 600;
    } else {
        options.kind = ModalSheet::Kind::bottomSheet;
        options.scrollControlled = true;
        options.showDragHandle = true;
    }
    // The window is passed as parent so that build() can measure it. `inSheet` is true for the
    // bottom sheet only, which narrows the top margin to 8.
    auto *form = new CoinPromotionForm(std::move(existing), !dialog, context ? context->window() : nullptr);
    if (context) {
        // As tall as the form needs, up to 90 % of the window; beyond that the form scrolls.
        const int most = dialog ? int(context->window()->height() * 0.9) : context->window()->height();
        // A scroll area does not ask for the full height of its content, so the height is taken
        // from the body inside it. In a dialog over an 800-pixel window `most` is 720: a natural
        // height of 500 gives a minimum of 500, while 900 is held at 720 and scrolls.
        const int natural = form->findChild<QScrollArea *>()->widget()->sizeHint().height() + 4;
        form->setMinimumHeight(std::min(most, natural));
        form->setMaximumHeight(most);
    }
    QPointer<ModalSheet> sheet = ModalSheet::show(context, form, options);
    const QVariant result = co_await sheet->result();
    // An invalid result means the sheet was left without submitting. Text that does not parse to a
    // JSON object is treated the same way below.
    if (!result.isValid()) co_return std::nullopt;
    const auto parsed = json::tryParse(result.toString().toUtf8());
    if (!parsed || !parsed->is_object()) co_return std::nullopt;
    co_return JsonValue(*parsed);
}

} // namespace coin
