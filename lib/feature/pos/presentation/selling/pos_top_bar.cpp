/*
 * Shows the store, shift, clock and cashier above the selling screen and passes button clicks to
 * callbacks held in its fields. The constructor builds the widgets once; after that render() sets
 * their text and visibility from the fields, the last clock reading and the wide flag. New fields,
 * a crossed width threshold and a language change all go through render(). On a narrow window one
 * menu button replaces the row of action buttons, and its entries lead to the same callbacks.
 */
#include "feature/pos/presentation/selling/pos_top_bar.h"

#include "core/i18n/i18n.h"
#include "core/widgets/menu_placement.h"
#include "core/widgets/retranslate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace pos {

namespace {

// An empty tooltip key leaves the button without a tooltip and registers no language callback; the
// menu button is made this way.
QToolButton *barButton(const QString &glyph, const QString &tooltipKey, const char *name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(glyph);
    if (!tooltipKey.isEmpty()) {
        button->setToolTip(i18n(tooltipKey));
        onLanguageChange(button, [button, tooltipKey] { button->setToolTip(i18n(tooltipKey)); });
    }
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton{color:white;font-size:18px;}"));
    return button;
}

// Calling an empty std::function throws std::bad_function_call, so an action that was not supplied
// does nothing instead.
void run(const std::function<void()> &action) {
    if (action) action();
}

} // namespace

// Hours run from 00 to 23 and each part has two digits, for example 09:05:07. The fixed length is
// what lets the constructor reserve the label's width from "00:00:00".
QString PosTopBar::timeText(const QDateTime &at) { return at.toString(QStringLiteral("HH:mm:ss")); }

PosTopBar::PosTopBar(Fields fields, QWidget *parent) : QWidget(parent), fields_(std::move(fields)) {
    setObjectName(QStringLiteral("PosTopBar"));
    setFixedHeight(kHeight);
    // A QWidget subclass does not paint a style sheet background unless this attribute is set. The
    // object name above must stay equal to the #PosTopBar selector for the rules to apply.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#PosTopBar{background:palette(highlight);border-bottom:1px solid rgba(0,0,0,0.15);}"
                                 "#PosTopBar QLabel{color:white;}"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);
    row->setSpacing(8);
    back_ = barButton(QStringLiteral("←"), QStringLiteral("common.back"), "posBack", this);
    // The handlers capture this and look up the callback at the moment of the click, so setFields
    // can replace the callbacks without reconnecting anything.
    connect(back_, &QToolButton::clicked, this, [this] { run(fields_.onBack); });
    row->addWidget(back_);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("posTopBarTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    row->addWidget(title_);
    badge_ = new QLabel(this);
    badge_->setObjectName(QStringLiteral("posShiftBadge"));
    row->addWidget(badge_);
    row->addStretch(1);
    auto *clock = new QVBoxLayout;
    clock->setSpacing(0);
    time_ = new QLabel(this);
    time_->setObjectName(QStringLiteral("posClock"));
    // Room for the widest time, so the bar does not shift as the seconds change.
    time_->setMinimumWidth(time_->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 4);
    time_->setAlignment(Qt::AlignRight);
    clock->addWidget(time_);
    date_ = new QLabel(this);
    date_->setObjectName(QStringLiteral("posDate"));
    date_->setAlignment(Qt::AlignRight);
    date_->setProperty("textRole", QStringLiteral("bodySmall"));
    clock->addWidget(date_);
    row->addLayout(clock);
    cashier_ = new QLabel(this);
    cashier_->setObjectName(QStringLiteral("posCashierPill"));
    cashier_->setStyleSheet(QStringLiteral("QLabel{background:rgba(255,255,255,0.18);border-radius:12px;padding:2px 10px;}"));
    row->addWidget(cashier_);
    display_ = barButton(QStringLiteral("🖵"), QStringLiteral("pos.top_bar.customer_display"), "posCustomerDisplay", this);
    reports_ = barButton(QStringLiteral("🧾"), QStringLiteral("pos.top_bar.reports"), "posReports", this);
    closeShift_ = barButton(QStringLiteral("⏻"), QStringLiteral("pos.exit_shift.close_shift"), "posCloseShift", this);
    exchange_ = barButton(QStringLiteral("⇄"), QStringLiteral("pos.top_bar.exchange_rate"), "posExchangeRate", this);
    settings_ = barButton(QStringLiteral("⚙"), QStringLiteral("common.settings"), "posSettings", this);
    menu_ = barButton(QStringLiteral("⋮"), QString(), "posTopBarMenu", this);
    for (auto *button : {display_, reports_, closeShift_, exchange_, settings_, menu_}) row->addWidget(button);
    connect(display_, &QToolButton::clicked, this, [this] { run(fields_.onCustomerDisplay); });
    connect(reports_, &QToolButton::clicked, this, [this] { run(fields_.onReports); });
    connect(closeShift_, &QToolButton::clicked, this, [this] { run(fields_.onCloseShift); });
    connect(exchange_, &QToolButton::clicked, this, [this] { run(fields_.onExchangeRate); });
    connect(settings_, &QToolButton::clicked, this, [this] { run(fields_.onSettings); });
    connect(menu_, &QToolButton::clicked, this, [this] {
        // A new menu is built for each click, so its entries match the current language and the
        // callbacks supplied at that time.
        auto *menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("posTopBarMenuList"));
        const QStringList entries = menuEntries();
        for (int i = 0; i < entries.size(); ++i) {
            QAction *action = menu->addAction(entries.at(i));
            // Only the position is captured; runMenuEntry turns it back into an action, which is
            // why both lists must keep the same order.
            connect(action, &QAction::triggered, this, [this, i] { runMenuEntry(i); });
        }
        popupMenuFrom(menu, menu_);
    });

    // Set before render() below, which writes the time and date from it; without this the labels
    // would start from an unset time.
    now_ = QDateTime::currentDateTime();
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &PosTopBar::tick);
    clock_->start();
    render();
    onLanguageChange(this, [this] { render(); });
}

void PosTopBar::setFields(Fields fields) {
    fields_ = std::move(fields);
    render();
}

// A width equal to kWideFrom already counts as wide. Resizing within the same side of the
// threshold returns early, so render() runs only when the layout really switches.
void PosTopBar::setWindowWidth(int width) {
    const bool wide = width >= kWideFrom;
    if (wide == wide_) return;
    wide_ = wide;
    render();
}

// The order here must match runMenuEntry, including the condition on the close-shift entry, or a
// choice would run its neighbour's action.
QStringList PosTopBar::menuEntries() const {
    QStringList entries{i18n(QStringLiteral("pos.top_bar.reports"))};
    if (fields_.onCloseShift) entries << i18n(QStringLiteral("pos.exit_shift.close_shift"));
    entries << i18n(QStringLiteral("pos.top_bar.exchange_rate")) << i18n(QStringLiteral("common.settings"));
    return entries;
}

// Rebuilds the action list in the order of menuEntries. With a close-shift callback, index 1
// closes the shift and index 2 opens the exchange rate; without one, index 1 is the exchange rate.
// The other callbacks are added even when empty, so the positions hold, and run() ignores the
// empty ones.
void PosTopBar::runMenuEntry(int index) {
    std::vector<std::function<void()>> actions{fields_.onReports};
    if (fields_.onCloseShift) actions.push_back(fields_.onCloseShift);
    actions.push_back(fields_.onExchangeRate);
    actions.push_back(fields_.onSettings);
    // An index outside the list, negative ones included, does nothing.
    if (index >= 0 && index < int(actions.size())) run(actions.at(size_t(index)));
}

QString PosTopBar::clockText() const { return time_->text(); }

void PosTopBar::tick() {
    // A hidden bar skips the work; once it is visible again, the next tick, within about a second,
    // corrects the time.
    if (!isVisible()) return;
    now_ = QDateTime::currentDateTime();
    time_->setText(timeText(now_));
}

// Can be called at any time, as it depends only on stored state and creates no widgets. It uses
// the stored time rather than reading the clock.
void PosTopBar::render() {
    back_->setVisible(bool(fields_.onBack));
    title_->setText(fields_.storeName);
    // Without a shift the badge is hidden and its old text and colour are left as they are, since
    // the next shift sets both again.
    badge_->setVisible(fields_.shift.has_value());
    if (fields_.shift) {
        const bool open = fields_.shift->status == PosShiftStatus::open;
        badge_->setText(QStringLiteral("● ") + i18n(open ? QStringLiteral("pos.top_bar.shift_open")
                                                         : QStringLiteral("pos.top_bar.shift_closed")));
        badge_->setStyleSheet(open ? QStringLiteral("QLabel{background:#2E7D32;border-radius:10px;padding:2px 8px;}")
                                   : QStringLiteral("QLabel{background:#C62828;border-radius:10px;padding:2px 8px;}"));
    }
    time_->setText(timeText(now_));
    // The locale comes from the app's language and not from the system, so day and month names
    // match the rest of the screen.
    const QLocale locale(Localization::instance().languageCode());
    date_->setText(locale.toString(now_.date(), QStringLiteral("ddd, MMM d, yyyy")));
    date_->setVisible(wide_);
    cashier_->setText(QStringLiteral("👤 ") + fields_.cashierName);
    cashier_->setAccessibleName(i18n(QStringLiteral("pos.top_bar.cashier"), {{QStringLiteral("name"), fields_.cashierName}}));
    cashier_->setVisible(wide_);
    reports_->setVisible(wide_);
    // Needs both a wide window and a callback; the narrow menu leaves out its entry under the same
    // condition.
    closeShift_->setVisible(wide_ && bool(fields_.onCloseShift));
    exchange_->setVisible(wide_);
    settings_->setVisible(wide_);
    menu_->setVisible(!wide_);
}

} // namespace pos

#include "moc_pos_top_bar.cpp"
