/*
 * Gives an administrator the manual actions on a store's subscription: change tier, extend,
 * suspend, reactivate and stop renewal. DetailManualTools opens a sheet or dialog, or calls the
 * cubit directly. The sheets know nothing of the cubit; they call a function passed to them and
 * close when its task returns true. The work runs in coroutines that hold the cubit by shared
 * pointer and the screen by QPointer, so a change can finish after the screen is gone and just
 * goes unannounced.
 */
#include "feature/subscription/presentation/plan_manual_controls.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "feature/subscription/domain/tier_change.h"
#include "feature/subscription/presentation/admin_subscription_detail_cubit.h"
#include "feature/subscription/presentation/plan_formats.h"
#include "feature/subscription/presentation/plan_widgets.h"
#include "shared/snack.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace subscription {

namespace plan_manual_controls_detail {

constexpr const char *kManualLog = "[DetailManualTools]";

QLabel *sheetHeading(const QString &text, QWidget *parent) {
    auto *heading = new QLabel(text, parent);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    return heading;
}

// Shared by the tier and extend sheets; trimmedNote reads it back.
QLineEdit *noteField(QWidget *parent) {
    auto *note = new QLineEdit(parent);
    note->setObjectName(QStringLiteral("auditNote"));
    note->setPlaceholderText(QStringLiteral("Note (internal / audit)"));
    note->setAccessibleName(QStringLiteral("Note (internal / audit)"));
    note->setMinimumHeight(40);
    note->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #BDBDBD; border-radius: 6px; padding: 0 10px; }"));
    return note;
}

QPushButton *filledButton(const QString &name, const QString &text, const QString &colour, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 22px;"
                                         " font-weight: 700; padding: 0 18px; } QPushButton:disabled { background: #BDBDBD; }")
                              .arg(colour));
    return button;
}

// A note of blanks counts as no note, so callers get none rather than an empty text.
std::optional<QString> trimmedNote(const QLineEdit *field) {
    const QString note = field->text().trimmed();
    if (note.isEmpty()) return std::nullopt;
    return note;
}

// The one colour is used for both the icon and the label, so they match.
QPushButton *toolButton(const QString &name, QChar glyph, const QString &label, const QColor &colour, QWidget *parent) {
    auto *button = new QPushButton(planIcon(glyph, colour), label, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(38);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid #BDBDBD; border-radius: 19px; padding: 0 16px;"
                                         " background: white; } QPushButton:hover { background: #F5F5F5; }")
                              .arg(colour.name()));
    return button;
}

// The messages go to the detail screen, and only while it is shown.
QCoro::Task<bool> changed(QCoro::Task<bool> change, QPointer<QWidget> screen, QString message) {
    // The change is waited for first and the screen tested after, because the screen may be
    // destroyed in between. The result is passed on either way, so a sheet can still close when no
    // message could be shown.
    const bool done = co_await std::move(change);
    if (done && screen) showSnack(screen, message);
    co_return done;
}

QCoro::Task<> announced(QCoro::Task<bool> change, QPointer<QWidget> screen, QString message) {
    // Drops the yes or no of changed(), for actions without a sheet that would wait for the
    // answer.
    auto task = changed(std::move(change), std::move(screen), std::move(message));
    co_await std::move(task);
}

QCoro::Task<> suspendFlow(std::shared_ptr<AdminSubscriptionDetailCubit> cubit, QPointer<QWidget> screen) {
    auto asking = askSuspendReason(screen);
    const std::optional<QString> reason = co_await std::move(asking);
    // None means the dialog was cancelled or couldn't be shown. A confirmed but empty reason is
    // still a reason and goes on to suspend.
    if (!reason || !screen) co_return;
    auto change = changed(cubit->suspend(*reason), screen, QStringLiteral("Store suspended"));
    co_await std::move(change);
}

QString st(const char *key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("subscription_admin.set_tier.") + QLatin1String(key), args);
}

// The question before a manual tier change: what the store moves to, what is booked, until when,
// all as the server quoted it.
ActionQuestion tierQuestion(const TierChange &change, const QString &store) {
    // Texts without an end or an amount get an empty string here; the choice of message key below
    // decides whether they are mentioned.
    const QString end = change.end ? planDate(change.end) : QString();
    QVariantMap args{{QStringLiteral("store"), store},
                     {QStringLiteral("from"), tierLabel(change.fromTier)},
                     {QStringLiteral("to"), tierLabel(change.tier)},
                     {QStringLiteral("interval"), intervalLabel(change.interval)},
                     {QStringLiteral("end"), end},
                     {QStringLiteral("amount"), change.amount ? planMoney(*change.amount) : QString()},
                     {QStringLiteral("count"), change.daysLeft}};
    QString message;
    switch (change.kind) {
    case TierChange::Kind::keepsPeriod:
        // The period stays and only the tier moves. Whether an amount was quoted decides between
        // the booked and the free wording; a changed interval adds a sentence of its own.
        message = st(change.amount ? "keeps_booked" : "keeps_free", args);
        if (change.intervalChanges) message += QLatin1Char(' ') + st("billed_after", args);
        break;
    case TierChange::Kind::newPeriod:
        // The same tier with an amount is worded as a renewal. Without an amount, both branches
        // use the free wording.
        if (change.fromTier == change.tier) message = st(change.amount ? "renew_booked" : "new_free", args);
        else message = st(change.amount ? "new_booked" : "new_free", args);
        break;
    case TierChange::Kind::toFree:
        // An end date means there is a running period to lose by going to the free tier, which the
        // message then says.
        message = st(change.end ? "to_free_losing" : "to_free", args);
        break;
    case TierChange::Kind::unpriced:
        message = st("unpriced", args);
        break;
    }
    // Added after the main message for whatever kind of change, with the pending entry's own
    // amount and interval rather than those of the quote.
    if (change.pending)
        message += QLatin1Char(' ') + st("pending_same", {{QStringLiteral("to"), tierLabel(change.tier)},
                                                          {QStringLiteral("amount"), planMoney(change.pending->amount)},
                                                          {QStringLiteral("interval"), intervalLabel(change.pending->interval)},
                                                          {QStringLiteral("reference"), change.pending->reference}});
    if (change.suspended) message += QLatin1Char(' ') + st("stays_suspended");
    // Moving to the free tier is marked destructive, and its confirm button gets a text of its own
    // in place of the general one.
    const bool down = change.kind == TierChange::Kind::toFree;
    return {.title = st("title", args),
            .message = message,
            .confirmText = down ? st("confirm_free", args) : st("confirm"),
            .destructive = down};
}

// Reads the server's quote, asks, makes the change as quoted, and says whether the server booked
// what was said. False leaves the sheet open as chosen.
QCoro::Task<bool> changeTier(std::shared_ptr<AdminSubscriptionDetailCubit> cubit, QPointer<QWidget> screen, QString store,
                             QString tier, QString interval, std::optional<QString> note) {
    auto quoting = cubit->quoteTier(tier, interval);
    const std::optional<TierChange> change = co_await std::move(quoting);
    // Tested after each wait: the quote may have failed, the screen may be gone or the cubit
    // closed. Returning false keeps the sheet open with its choices.
    if (!change || !screen || cubit->isClosed()) co_return false;
    // Copied before the change is made, as the state read after setTier is compared with it to see
    // what was really booked.
    const std::optional<AdminSubscriptionDetail> before = cubit->state().detail;
    QPointer<ModalSheet> question = askBeforeAction(screen, tierQuestion(*change, store));
    if (!question) co_return false;
    auto answering = question->result();
    const bool confirmed = (co_await std::move(answering)).toBool();
    if (!confirmed || !screen || cubit->isClosed()) co_return false;
    // The quote goes along with the request, so the change is tied to the terms the administrator
    // just confirmed.
    auto setting = cubit->setTier(tier, interval, std::move(note), change);
    if (!co_await std::move(setting)) co_return false;
    const std::optional<AdminSubscriptionDetail> after = cubit->state().detail;
    // True even without a screen, because the change has been made; there is just nowhere left to
    // report it.
    if (!screen) co_return true;
    // Both details are needed for the comparison. If either is absent, the message below tells
    // what the state shows now instead of claiming the quote was met.
    if (before && after && bookedAsSaid(*change, *before, *after)) {
        showSnack(screen, QStringLiteral("Plan set to ") + tier);
    } else {
        // A longer invoice list counts as a new booking: 2 before and 3 after gives true, and with
        // no earlier detail any invoice does. True also means the list isn't empty, which the call
        // to first() below depends on.
        const bool booked = after && after->invoices.size() > (before ? before->invoices.size() : 0);
        const QVariantMap args{{QStringLiteral("amount"), booked ? planMoney(after->invoices.first().amount) : QString()},
                               {QStringLiteral("end"), planDate(after ? after->plan.currentPeriodEnd : std::nullopt)}};
        showSnack(screen, st(booked ? "differs_amount" : "differs_none", args));
    }
    co_return true;
}

QCoro::Task<> closeWhenDone(QCoro::Task<bool> change, QPointer<QWidget> sheetContent) {
    const bool done = co_await std::move(change);
    // On failure or refusal the sheet stays open, so the choice and the note aren't lost. The
    // content may also have been destroyed during the wait.
    if (!done || !sheetContent) co_return;
    // The sheet is looked up from its content at this point, so the content needs no pointer to
    // the sheet that holds it.
    if (auto *sheet = ModalSheet::of(sheetContent)) sheet->closeWith(true);
}

} // namespace plan_manual_controls_detail

// Copies the plan and the store name out of the detail, so the panel doesn't depend on the caller
// keeping it. The buttons are chosen once, from the detail given here; a later change of state
// needs a new panel to show the right ones.
DetailManualTools::DetailManualTools(const AdminSubscriptionDetail &detail, std::shared_ptr<AdminSubscriptionDetailCubit> cubit,
                                     QPointer<QWidget> screen, QWidget *parent)
    : QFrame(parent), cubit_(std::move(cubit)), screen_(std::move(screen)), plan_(detail.plan), storeName_(detail.store.name) {
    namespace d = plan_manual_controls_detail;
    setObjectName(QStringLiteral("manualTools"));
    setProperty("planCard", true);
    setStyleSheet(QStringLiteral("QFrame[planCard=\"true\"] { background: white; border: 1px solid #E0E0E0; border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *heading = new QLabel(QStringLiteral("Manual controls"), this);
    heading->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    layout->addWidget(heading);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    const QColor plain(0x42, 0x42, 0x42);
    auto *change = d::toolButton(QStringLiteral("changeTierButton"), QChar(0xE8D5), QStringLiteral("Change tier"), plain, this);
    connect(change, &QPushButton::clicked, this, [this] { openSetTier(); });
    row->addWidget(change);
    auto *extend = d::toolButton(QStringLiteral("extendButton"), QChar(0xE856), QStringLiteral("Extend"), plain, this);
    connect(extend, &QPushButton::clicked, this, [this] { openExtend(); });
    row->addWidget(extend);
    // Reactivate and Suspend exclude each other, so the row offers just the one that fits the
    // current state.
    if (detail.plan.suspended) {
        auto *resume = d::toolButton(QStringLiteral("reactivateButton"), QChar(0xE037), QStringLiteral("Reactivate"), QColor(0x2E, 0x7D, 0x32), this);
        connect(resume, &QPushButton::clicked, this, [this] { reactivate(); });
        row->addWidget(resume);
    } else {
        auto *suspend = d::toolButton(QStringLiteral("suspendButton"), QChar(0xE14B), QStringLiteral("Suspend"), QColor(0xC6, 0x28, 0x28), this);
        connect(suspend, &QPushButton::clicked, this, [this] { openSuspend(); });
        row->addWidget(suspend);
    }
    // With renewal already off there is nothing to cancel, so the button is left out.
    if (detail.plan.autoRenew) {
        auto *stop = d::toolButton(QStringLiteral("cancelRenewButton"), QChar(0xE863), QStringLiteral("Cancel renew"), plain, this);
        connect(stop, &QPushButton::clicked, this, [this] { cancelRenew(); });
        row->addWidget(stop);
    }
    row->addStretch(1);
    layout->addLayout(row);
}

void DetailManualTools::openSetTier() {
    namespace d = plan_manual_controls_detail;
    // Captures copies of what it needs and not this panel, so the sheet's function still works if
    // the panel is replaced while the sheet is open.
    auto apply = [cubit = cubit_, screen = screen_, store = storeName_](QString tier, QString interval, std::optional<QString> note) {
        // changeTier takes its arguments by value, so its coroutine doesn't refer back to this
        // lambda or its captures while it waits.
        return d::changeTier(cubit, screen, store, std::move(tier), std::move(interval), std::move(note));
    };
    ModalSheet::show(this, new SetTierSheet(plan_, apply), {.showDragHandle = true, .scrollControlled = true});
}

void DetailManualTools::openExtend() {
    namespace d = plan_manual_controls_detail;
    auto apply = [cubit = cubit_, screen = screen_](int days, std::optional<QString> note) {
        // Built before the change runs but shown by changed() only once it has succeeded.
        const QString message = QStringLiteral("Extended by %1 days").arg(days);
        return d::changed(cubit->extend(days, std::move(note)), screen, message);
    };
    ModalSheet::show(this, new ExtendSheet(apply), {.showDragHandle = true, .scrollControlled = true});
}

void DetailManualTools::openSuspend() {
    detached(plan_manual_controls_detail::suspendFlow(cubit_, screen_), plan_manual_controls_detail::kManualLog);
}

void DetailManualTools::reactivate() {
    namespace d = plan_manual_controls_detail;
    // Runs at once, without a question or a sheet; the snack on success is the visible answer.
    auto change = d::announced(cubit_->resume(), screen_, QStringLiteral("Store reactivated"));
    detached(std::move(change), d::kManualLog);
}

void DetailManualTools::cancelRenew() {
    namespace d = plan_manual_controls_detail;
    auto change = d::announced(cubit_->cancelAutoRenew(), screen_, QStringLiteral("Auto-renew turned off"));
    detached(std::move(change), d::kManualLog);
}

// The starting tier and interval are read from current_, not from the parameter, which has been
// moved from by then. current_ must therefore be declared ahead of tier_ and interval_ in the
// class.
SetTierSheet::SetTierSheet(DetailPlan current, TierApply onApply, QWidget *parent)
    : QWidget(parent), onApply_(std::move(onApply)), current_(std::move(current)), tier_(current_.tier), interval_(current_.interval) {
    namespace d = plan_manual_controls_detail;
    setObjectName(QStringLiteral("SetTierSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(d::sheetHeading(QStringLiteral("Change tier"), this));
    auto *tiers = new QHBoxLayout;
    // Three tiers are offered. If the store is on another one, no chip starts checked, though
    // tier_ still holds that key until a chip is clicked.
    for (const QString &key : {QStringLiteral("basic"), QStringLiteral("pro"), QStringLiteral("premium")}) {
        // Created unchecked; render() at the end of the constructor checks the chip that matches.
        auto *chip = choiceChip(key.left(1).toUpper() + key.mid(1), false, this);
        chip->setObjectName(QStringLiteral("tier_") + key);
        chip->setProperty("tier", key);
        connect(chip, &QPushButton::clicked, this, [this, key] { setTier(key); });
        tiers->addWidget(chip);
        tierChips_ << chip;
    }
    tiers->addStretch(1);
    layout->addLayout(tiers);
    intervals_ = new QWidget(this);
    auto *intervalRow = new QHBoxLayout(intervals_);
    intervalRow->setContentsMargins(0, 0, 0, 0);
    for (const auto &[key, label] : {std::pair{QStringLiteral("month"), QStringLiteral("Monthly")},
                                     std::pair{QStringLiteral("year"), QStringLiteral("Yearly")}}) {
        auto *chip = choiceChip(label, false, intervals_);
        chip->setObjectName(QStringLiteral("interval_") + key);
        chip->setProperty("interval", key);
        // A named copy for the lambda, because capturing a structured binding directly isn't
        // accepted by every compiler. It also outlives the temporary list the loop runs over.
        const QString value = key;
        connect(chip, &QPushButton::clicked, this, [this, value] { setInterval(value); });
        intervalRow->addWidget(chip);
        intervalChips_ << chip;
    }
    intervalRow->addStretch(1);
    layout->addWidget(intervals_);
    note_ = d::noteField(this);
    layout->addWidget(note_);
    explanation_ = mutedLabel(QString(), this);
    explanation_->setObjectName(QStringLiteral("tierExplanation"));
    explanation_->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
    layout->addWidget(explanation_);
    apply_ = d::filledButton(QStringLiteral("applyTier"), QStringLiteral("Apply"), QStringLiteral("#1565C0"), this);
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
    layout->addWidget(apply_);
    // Needs the chips, the interval row, the explanation and the button, so it runs after they are
    // all built.
    render();
}

void SetTierSheet::setTier(const QString &tier) {
    tier_ = tier;
    // The clicked chip isn't trusted to hold the right state by itself; render() sets every chip
    // from tier_, which leaves at most one checked.
    render();
}

void SetTierSheet::setInterval(const QString &interval) {
    interval_ = interval;
    render();
}

QPushButton *SetTierSheet::tierChip(const QString &tier) const {
    for (auto *chip : tierChips_)
        if (chip->property("tier").toString() == tier) return chip;
    // Null for a tier without a chip, so callers have to test the result.
    return nullptr;
}

QPushButton *SetTierSheet::intervalChip(const QString &interval) const {
    for (auto *chip : intervalChips_)
        if (chip->property("interval").toString() == interval) return chip;
    return nullptr;
}

// Brings the whole sheet in line with tier_ and interval_. Both setters end here, so the chips,
// the explanation and the button can't drift apart.
void SetTierSheet::render() {
    for (auto *chip : tierChips_) chip->setChecked(chip->property("tier").toString() == tier_);
    for (auto *chip : intervalChips_) chip->setChecked(chip->property("interval").toString() == interval_);
    namespace d = plan_manual_controls_detail;
    // Any key other than "basic" counts as paid, a custom tier included.
    const bool paid = tier_ != QLatin1String("basic");
    // The current time is part of the test, so the same choice can change nothing at one moment
    // and count as a renewal at a later one.
    const bool unchanged = changesNothing(current_, tier_, interval_, QDateTime::currentDateTimeUtc());
    const bool renewal = !unchanged && isCurrentPlan(current_, tier_, interval_);
    // Hiding the row keeps interval_ as it was, so going to basic and back shows the earlier
    // choice, and apply() passes it on even for basic.
    intervals_->setVisible(paid);
    // The order matters: no change comes first, then renewal, and only then paid or free. A
    // renewal of a paid plan is thus explained as a renewal and not as a new paid plan.
    explanation_->setText(unchanged ? d::st("explain_current")
                          : renewal ? d::st("explain_renew")
                          : paid    ? d::st("explain_paid")
                                    : d::st("explain_free"));
    apply_->setEnabled(!unchanged);
}

void SetTierSheet::apply() {
    // Tested again because time has passed since the last render(), and because apply() can be
    // reached other than by the button.
    if (changesNothing(current_, tier_, interval_, QDateTime::currentDateTimeUtc())) return;
    auto change = onApply_(tier_, interval_, plan_manual_controls_detail::trimmedNote(note_));
    // The sheet is handed over as a QPointer, since it can be dismissed while the change is still
    // running.
    detached(plan_manual_controls_detail::closeWhenDone(std::move(change), QPointer<QWidget>(this)), "[SetTierSheet]");
}

ExtendSheet::ExtendSheet(ExtendApply onApply, QWidget *parent) : QWidget(parent), onApply_(std::move(onApply)) {
    namespace d = plan_manual_controls_detail;
    setObjectName(QStringLiteral("ExtendSheet"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(d::sheetHeading(QStringLiteral("Extend subscription"), this));
    auto *row = new QHBoxLayout;
    for (const int days : offeredDays) {
        // The chip matching the default of days_ starts checked; the setDays call at the end
        // repeats this and fills in the button.
        auto *chip = choiceChip(QStringLiteral("%1 days").arg(days), days == days_, this);
        chip->setObjectName(QStringLiteral("days_%1").arg(days));
        chip->setProperty("days", days);
        connect(chip, &QPushButton::clicked, this, [this, days] { setDays(days); });
        row->addWidget(chip);
        chips_ << chip;
    }
    row->addStretch(1);
    layout->addLayout(row);
    note_ = d::noteField(this);
    layout->addWidget(note_);
    // Created without text, because setDays writes the number of days into it.
    apply_ = d::filledButton(QStringLiteral("applyExtend"), QString(), QStringLiteral("#1565C0"), this);
    connect(apply_, &QPushButton::clicked, this, [this] { apply(); });
    layout->addWidget(apply_);
    setDays(days_);
}

// Keeps the chips and the button text on the same number: 30 checks the 30-day chip, if offered,
// and the button reads "Extend by 30 days".
void ExtendSheet::setDays(int days) {
    days_ = days;
    for (auto *chip : chips_) chip->setChecked(chip->property("days").toInt() == days_);
    apply_->setText(QStringLiteral("Extend by %1 days").arg(days_));
}

QPushButton *ExtendSheet::dayChip(int days) const {
    for (auto *chip : chips_)
        if (chip->property("days").toInt() == days) return chip;
    return nullptr;
}

void ExtendSheet::apply() {
    // Unlike the tier sheet there is no test for an unchanged choice, as any number of days is a
    // change.
    auto change = onApply_(days_, plan_manual_controls_detail::trimmedNote(note_));
    detached(plan_manual_controls_detail::closeWhenDone(std::move(change), QPointer<QWidget>(this)), "[ExtendSheet]");
}

QCoro::Task<std::optional<QString>> askSuspendReason(QPointer<QWidget> context) {
    namespace d = plan_manual_controls_detail;
    // The context can be gone before the dialog opens; that counts as cancelled.
    if (!context) co_return std::nullopt;
    // Has no parent yet; it is handed to ModalSheet::show below, after its buttons are connected.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("SuspendStoreDialog"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(d::sheetHeading(QStringLiteral("Suspend store"), content));
    auto *field = new QPlainTextEdit(content);
    field->setObjectName(QStringLiteral("suspendReason"));
    field->setPlaceholderText(QStringLiteral("Reason (shown to the seller)"));
    // Tab moves on to the buttons instead of putting a tab character into the reason.
    field->setTabChangesFocus(true);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 2 + 20);
    field->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #BDBDBD; border-radius: 6px; padding: 4px; }"));
    layout->addWidget(field);
    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), content);
    cancel->setObjectName(QStringLiteral("suspendCancel"));
    cancel->setFlat(true);
    cancel->setMinimumHeight(40);
    auto *confirm = d::filledButton(QStringLiteral("suspendConfirm"), QStringLiteral("Suspend"), QStringLiteral("#C62828"), content);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    // Closes without a value, which the end of this function reads as cancelled.
    QObject::connect(cancel, &QPushButton::clicked, content, [content] { ModalSheet::of(content)->closeWith(); });
    QObject::connect(confirm, &QPushButton::clicked, content, [content, field] {
        // Passes the trimmed text even when it is empty, so confirming without a reason stays
        // distinct from cancelling.
        ModalSheet::of(content)->closeWith(field->toPlainText().trimmed());
    });
    auto *sheet = ModalSheet::show(context, content, {.kind = ModalSheet::Kind::dialog});
    // Waits for the next turn of the event loop, so the focus is set after the dialog has been put
    // up. With the field as context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, field, [field] { field->setFocus(); });
    const QVariant answer = co_await sheet->result();
    // An invalid answer means there was no confirmation. An empty string is a valid QVariant, so
    // it passes this test and is returned as an empty reason.
    if (!answer.isValid()) co_return std::nullopt;
    co_return answer.toString();
}

} // namespace subscription

#include "moc_plan_manual_controls.cpp"
