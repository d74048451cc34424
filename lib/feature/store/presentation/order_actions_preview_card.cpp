/*
 * Draws a made-up order message with two keys that can be tried out. The constructor builds the
 * fixed parts once; what varies hangs on selected_, which render() turns into key colours and a
 * banner. A tap goes through onTap(), which sets selected_, renders and asks the clock to undo the
 * choice two seconds later. resetTimer_ holds the handle of that pending undo, with 0 meaning
 * none.
 */
#include "feature/store/presentation/order_actions_preview_card.h"

#include "core/widgets/icon_font.h"
#include "core/widgets/refresh_clock.h"
#include "feature/store/presentation/telegram_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace store {

namespace order_actions_preview_detail {

namespace p = telegram_palette;

// Word wrap is on, so long texts grow in height and do not force the card wider.
QLabel *line(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// One message line: the emoji, then the text, wrapping.
QWidget *msgRow(const QString &emoji, const QString &text, bool bold, QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(6);
    auto *mark = new QLabel(emoji, row);
    // The fixed 22 px column makes the texts of all rows start at the same place, however wide the
    // emoji is drawn. With the 6 px spacing that place is 28 px in, the same as the left margin of
    // the item list further down.
    mark->setFixedWidth(22);
    mark->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(line(text, bold ? QStringLiteral("font-weight: 700; font-size: 13px;") : QStringLiteral("font-size: 13px;"), row), 1);
    return row;
}

// The line is a 1 px high frame filled with a faint blue, so its colour comes from the background
// and not from a frame shape.
QFrame *thinRule(QWidget *parent) {
    auto *rule = new QFrame(parent);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(p::css(p::withAlpha(p::messengerBlue(), 0.15))));
    return rule;
}

// Sets the whole style sheet each time, so a key can go back and forth between its two looks.
// Active means the solid colour with white text; otherwise the colour is used for the text over a
// 12 % tint of itself.
void styleKey(QPushButton *button, const QColor &colour, bool active) {
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; padding: 8px; font-weight: 600; }")
                              .arg(active ? colour.name() : p::css(p::withAlpha(colour, 0.12)), active ? QStringLiteral("white") : colour.name(),
                                   p::css(p::withAlpha(colour, 0.4))));
}

} // namespace order_actions_preview_detail

namespace oapd = order_actions_preview_detail;
namespace p = telegram_palette;

// A caller may pass no clock and gets the system one; clock_ is used without a null check from
// here on.
OrderActionsPreviewCard::OrderActionsPreviewCard(std::shared_ptr<RefreshClock> clock, QWidget *parent)
    : QFrame(parent), clock_(clock ? std::move(clock) : RefreshClock::system()) {
    setObjectName(QStringLiteral("OrderActionsPreviewCard"));
    // The selector names this one object. QLabel is a QFrame too, so a bare QFrame rule would put
    // the border and background on the labels inside as well.
    setStyleSheet(QStringLiteral("QFrame#OrderActionsPreviewCard { background: palette(base); border: 1px solid palette(midlight); border-radius: 14px; }"));
    auto *column = new QVBoxLayout(this);
    // No margin at the top or sides, so the strip fills the card up to its edge; its upper corners
    // use the card's radius of 14 to match.
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(10);

    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("tgPreviewStrip"));
    strip->setStyleSheet(QStringLiteral("QFrame#tgPreviewStrip { background: %1; border-top-left-radius: 14px; border-top-right-radius: 14px; }")
                             .arg(p::css(p::withAlpha(p::messengerBlue(), 0.06))));
    auto *stripLine = new QHBoxLayout(strip);
    stripLine->setContentsMargins(12, 8, 12, 8);
    auto *robot = new QLabel(strip);
    robot->setPixmap(materialGlyphIcon(p::kRobotGlyph, p::messengerBlue(), 18).pixmap(18, 18));
    stripLine->addWidget(robot);
    stripLine->addWidget(oapd::line(QStringLiteral("Live Preview — New Order Notification"), QStringLiteral("font-weight: 600; font-size: 13px;"), strip), 1);
    auto *demo = new QLabel(QStringLiteral("DEMO"), strip);
    demo->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 10px; font-weight: 700; border-radius: 6px; padding: 2px 6px;")
                            .arg(p::connectedGreen().name()));
    stripLine->addWidget(demo);
    column->addWidget(strip);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 0);
    body->setSpacing(8);
    auto *bubble = new QFrame(this);
    bubble->setObjectName(QStringLiteral("tgBubble"));
    // The upper left corner is left square, on the side of the sender's avatar; the other three
    // are rounded.
    bubble->setStyleSheet(QStringLiteral("QFrame#tgBubble { background: #EEF7FD; border: 1px solid %1; border-top-left-radius: 0px;"
                                         " border-top-right-radius: 14px; border-bottom-left-radius: 14px; border-bottom-right-radius: 14px; }")
                              .arg(p::css(p::withAlpha(p::messengerBlue(), 0.15))));
    auto *bubbleColumn = new QVBoxLayout(bubble);
    bubbleColumn->setContentsMargins(12, 10, 12, 10);
    bubbleColumn->setSpacing(4);
    auto *head = new QHBoxLayout;
    auto *avatar = new QLabel(bubble);
    avatar->setFixedSize(24, 24);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(materialGlyphIcon(p::kMessengerGlyph, Qt::white, 14).pixmap(14, 14));
    // A radius of 12 on a 24 px square makes the avatar a circle.
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(p::messengerBlue().name()));
    head->addWidget(avatar);
    head->addWidget(oapd::line(QStringLiteral("Orvane Shop Bot"), QStringLiteral("color: %1; font-weight: 700;").arg(p::messengerBlue().name()), bubble), 1);
    // Only a first value: showEvent() and render() write the time again.
    time_ = new QLabel(timeNow(), bubble);
    time_->setObjectName(QStringLiteral("tgBubbleTime"));
    time_->setStyleSheet(QStringLiteral("color: palette(mid); font-size: 11px;"));
    head->addWidget(time_);
    bubbleColumn->addLayout(head);
    bubbleColumn->addWidget(oapd::msgRow(QStringLiteral("🔔"), QStringLiteral("ការបញ្ជាទិញថ្មី / New Order"), true, bubble));
    bubbleColumn->addWidget(oapd::thinRule(bubble));
    bubbleColumn->addWidget(oapd::msgRow(QStringLiteral("🆔"), QStringLiteral("លេខ: #ORVANE-00427"), false, bubble));
    bubbleColumn->addWidget(oapd::msgRow(QStringLiteral("👤"), QStringLiteral("អតិថិជន: សុខ ចាន់ថា (012 345 678)"), false, bubble));
    bubbleColumn->addWidget(oapd::msgRow(QStringLiteral("💰"), QStringLiteral("សរុប: $45.00"), false, bubble));
    bubbleColumn->addWidget(oapd::msgRow(QStringLiteral("📦"), QStringLiteral("ទំនិញ:"), false, bubble));
    // Both items sit in one label, separated by a line break, and the 28 px margin puts them under
    // the text of the rows above.
    auto *items = oapd::line(QStringLiteral("• iPhone Case × 2\n• Charger × 1"), QStringLiteral("font-size: 13px; margin-left: 28px;"), bubble);
    bubbleColumn->addWidget(items);
    bubbleColumn->addWidget(oapd::thinRule(bubble));
    bubbleColumn->addWidget(oapd::msgRow(QStringLiteral("⚡"), QStringLiteral("សូមដំណើរការការបញ្ជាទិញនេះឱ្យបានឆាប់!"), false, bubble));
    body->addWidget(bubble);

    auto *keys = new QHBoxLayout;
    keys->setSpacing(8);
    accept_ = new QPushButton(QStringLiteral("✅ Accept"), this);
    accept_->setObjectName(QStringLiteral("tgDemoAccept"));
    reject_ = new QPushButton(QStringLiteral("❌ Reject"), this);
    reject_->setObjectName(QStringLiteral("tgDemoReject"));
    // The action words must be the same ones render() compares with, or the tapped key would not
    // light up.
    connect(accept_, &QPushButton::clicked, this, [this] { onTap(QStringLiteral("accept")); });
    connect(reject_, &QPushButton::clicked, this, [this] { onTap(QStringLiteral("reject")); });
    keys->addWidget(accept_, 1);
    keys->addWidget(reject_, 1);
    body->addLayout(keys);
    view_ = new QPushButton(QStringLiteral("📋 View Order"), this);
    view_->setObjectName(QStringLiteral("tgDemoView"));
    // Styled once, here, because this key has no selected look; render() restyles only the other
    // two.
    oapd::styleKey(view_, p::messengerBlue(), false);
    body->addWidget(view_);

    banner_ = new QLabel(this);
    banner_->setObjectName(QStringLiteral("tgDemoBanner"));
    banner_->setWordWrap(true);
    body->addWidget(banner_);

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setStyleSheet(QStringLiteral("color: palette(midlight);"));
    body->addWidget(rule);
    auto *info = new QHBoxLayout;
    auto *infoIcon = new QLabel(this);
    infoIcon->setPixmap(materialGlyphIcon(p::kInfoGlyph, palette().color(QPalette::Mid), 16).pixmap(16, 16));
    info->addWidget(infoIcon, 0, Qt::AlignTop);
    info->addWidget(oapd::line(QStringLiteral("When a customer places an order, your Telegram receives this message instantly. Tap ✅ Accept or ❌ Reject "
                                           "directly in Telegram — no need to open the app!"),
                            QStringLiteral("color: palette(dark); font-size: 12px;"), this),
                    1);
    body->addLayout(info);
    column->addLayout(body);
    // Comes last because it needs the keys, the time label and the banner. With nothing selected
    // it gives the keys their resting look and hides the empty banner.
    render();
}

OrderActionsPreviewCard::~OrderActionsPreviewCard() {
    // A reset still pending has no card left to redraw, so it is withdrawn. The callback also
    // checks its guarded pointer.
    if (resetTimer_) clock_->cancel(resetTimer_);
}

QString OrderActionsPreviewCard::timeNow(const QTime &now) { return now.toString(QStringLiteral("HH:mm")); }

void OrderActionsPreviewCard::showEvent(QShowEvent *event) {
    QFrame::showEvent(event);
    // The card may be built long before it is seen, or be shown again later, so the time is
    // refreshed at each show.
    time_->setText(timeNow());
}

void OrderActionsPreviewCard::onTap(const QString &action) {
    // An earlier reset would cut the new choice short. With taps at 0 s and 1.5 s, the banner
    // stays until 3.5 s and does not vanish at 2 s.
    if (resetTimer_) clock_->cancel(resetTimer_);
    selected_ = action;
    render();
    const QPointer<OrderActionsPreviewCard> self(this);
    resetTimer_ = clock_->schedule(2000, [self] {
        if (!self) return;
        // The timer has fired, so its handle is forgotten; otherwise the next tap or the
        // destructor would cancel a spent one.
        self->resetTimer_ = 0;
        self->selected_.reset();
        self->render();
    });
}

void OrderActionsPreviewCard::render() {
    // An empty selected_ equals neither word, so both keys fall back to the resting look without a
    // case of their own.
    oapd::styleKey(accept_, p::connectedGreen(), selected_ == QLatin1String("accept"));
    oapd::styleKey(reject_, p::red(), selected_ == QLatin1String("reject"));
    time_->setText(timeNow());
    if (!selected_) {
        banner_->hide();
        banner_->clear();
        return;
    }
    // Whatever is not "accept" gets the reject banner, so a third action would need a branch here.
    const bool accept = *selected_ == QLatin1String("accept");
    const QColor colour = accept ? p::connectedGreen() : p::red();
    banner_->setText(accept ? QStringLiteral("✅ In Telegram: Order will be Accepted and customer notified automatically!")
                            : QStringLiteral("❌ In Telegram: Order will be Rejected and customer notified automatically!"));
    banner_->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px; padding: 8px 10px; color: %3; font-weight: 600;")
                               .arg(p::css(p::withAlpha(colour, 0.10)), p::css(p::withAlpha(colour, 0.30)),
                                    accept ? p::connectedGreen().name() : p::darkRed().name()));
    banner_->show();
}

} // namespace store
