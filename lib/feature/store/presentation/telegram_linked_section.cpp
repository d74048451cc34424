/*
 * Builds and refreshes the section shown for a store that is already linked to a chat. The
 * constructor lays out the widgets once, from the channel card down to the disconnect button, and
 * leaves state-dependent texts blank; apply() fills them from a TelegramStoreView, so it has to
 * run before the section is shown and again when the state changes. User input travels the other
 * way: clicks call the shared TelegramStoreBodyState, or the Actions callbacks for unlinking and
 * the command list. Handlers don't restyle anything themselves, so a new look arrives with the
 * next apply(). Several arrays of three tie the constructor to apply() by index alone, so their
 * order must be changed on both sides.
 */
#include "feature/store/presentation/telegram_link_sections.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/glyph_button.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/number_input.h"
#include "core/widgets/one_line_label.h"
#include "core/widgets/refresh_clock.h"
#include "core/widgets/switch_toggle.h"
#include "feature/store/presentation/order_actions_preview_card.h"
#include "feature/store/presentation/telegram_palette.h"
#include "feature/store/presentation/telegram_section_parts.h"
#include "feature/store/presentation/telegram_store_body_state.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace store {

namespace tsd = telegram_sections_detail;
namespace p = telegram_palette;

namespace telegram_sections_detail {

// Static text and colours for one row of the separate channels card. The strings are literals:
// title and khmer are decoded as UTF-8, category as Latin-1 because it is a plain wire key.
struct ChannelRow {
    QChar glyph;
    QColor accent;
    const char *title;
    const char *khmer;
    const char *category;  // empty: the locked primary chat
};

// Makes an unselected-looking chip with the label on the first line and the sub text on the
// second. It sets no style sheet; styleChip() adds that from apply(), once the routing mode is
// known.
QPushButton *routingChip(QChar glyph, const QString &label, const QString &sub, QWidget *parent) {
    auto *chip = new QPushButton(parent);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setIcon(materialGlyphIcon(glyph, p::deepBlue(), 18));
    chip->setText(label + QLatin1Char('\n') + sub);
    chip->setMinimumHeight(48);
    return chip;
}

// Replaces both the icon and the whole style sheet, so it can be called repeatedly and leaves
// nothing of the earlier look. The icon has to be redrawn as well, since its colour is baked into
// the pixmap and a style sheet can't change it. In separate mode, the separate chip gets a white
// icon on messengerBlue and the all-in-one chip a deepBlue icon on a transparent ground.
void styleChip(QPushButton *chip, bool selected, QChar glyph) {
    chip->setIcon(materialGlyphIcon(glyph, selected ? QColor(Qt::white) : p::deepBlue(), 18));
    chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 6px; font-weight: 600; }")
                                       .arg(p::messengerBlue().name())
                                 : QStringLiteral("QPushButton { background: transparent; color: palette(text); border: none; border-radius: 10px; padding: 6px; }"));
}

// Builds a tappable row of icon, title over subtitle, and chevron. The caller creates the subtitle
// so that it can keep the pointer and change the text later. trailing and chevron are optional
// out-parameters: pass null for a tile that has no busy state, as the bot and commands tiles do.
QWidget *actionTile(QChar glyph, const QColor &accent, const QString &title, QLabel *subtitle, QWidget **trailing, QWidget **chevron,
                    std::function<void()> onTap, QWidget *parent) {
    auto *tile = new Tappable(parent);
    tile->onTap = std::move(onTap);
    auto *line = new QHBoxLayout(tile);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    line->addWidget(tintedSquare(glyph, accent, tile));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(text(title, QStringLiteral("font-weight: 600;"), tile));
    // The tile takes over ownership from the parent the label was created with, so the label is
    // destroyed together with the tile.
    subtitle->setParent(tile);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    // The ring is created hidden, since a new tile is idle. Without an out-pointer nobody could
    // show it later, so none is made.
    if (trailing) {
        *trailing = busyRing(p::connectedGreen(), 18, tile);
        (*trailing)->hide();
        line->addWidget(*trailing);
    }
    auto *arrow = glyphLabel(p::kChevronGlyph, QColor(0x9E, 0x9E, 0x9E), 20, tile);
    if (chevron) *chevron = arrow;
    line->addWidget(arrow);
    return tile;
}

} // namespace telegram_sections_detail

// Runs once per section and creates the widgets that apply() later writes to without null checks,
// so each pointer member used there must be set here. Widgets get a Qt parent inside this section
// and are destroyed with it.
LinkedSection::LinkedSection(std::shared_ptr<TelegramStoreBodyState> holder, std::shared_ptr<RefreshClock> clock, Actions actions,
                             QWidget *parent)
    : QWidget(parent), holder_(std::move(holder)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("LinkedSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Handlers capture this weak pointer, so a stored lambda doesn't keep the state object alive.
    // Each one locks it first, which holds the object for the length of the call, and does nothing
    // when it is gone.
    const std::weak_ptr<TelegramStoreBodyState> weak = holder_;

    // Connected channel
    auto *channel = tsd::gradientBox(QStringLiteral("tgChannelCard"), p::withAlpha(p::connectedGreen(), 0.12), p::withAlpha(p::messengerBlue(), 0.06),
                                     p::withAlpha(p::connectedGreen(), 0.3), this);
    auto *channelLine = new QHBoxLayout(channel);
    channelLine->setContentsMargins(14, 12, 14, 12);
    channelLine->setSpacing(12);
    auto *check = new QLabel(channel);
    check->setFixedSize(50, 50);
    check->setAlignment(Qt::AlignCenter);
    check->setPixmap(materialGlyphIcon(p::kCheckGlyph, p::connectedGreen(), 28).pixmap(28, 28));
    // Half of the fixed 50 pixel size as the radius, 25, turns the square label into a circle;
    // change both together.
    check->setStyleSheet(QStringLiteral("background: %1; border-radius: 25px;").arg(p::css(p::withAlpha(p::connectedGreen(), 0.15))));
    channelLine->addWidget(check);
    auto *channelTexts = new QVBoxLayout;
    channelTexts->setSpacing(2);
    channelTexts->addWidget(tsd::text(QStringLiteral("Telegram Connected ✅"), QStringLiteral("color: %1; font-weight: 700; font-size: 15px;").arg(p::connectedGreen().name()), channel));
    channelType_ = new OneLineLabel(QString(), channel);
    channelType_->setStyleSheet(QStringLiteral("font-size: 13px;"));
    channelType_->setObjectName(QStringLiteral("tgChannelType"));
    // With the Ignored policy the label's own width hint has no say in the layout, so a long group
    // name can't widen the card. apply() puts the full text in the tooltip.
    channelType_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    channelChatId_ = tsd::text(QString(), QStringLiteral("color: palette(mid); font-size: 11px;"), channel, false);
    channelChatId_->setObjectName(QStringLiteral("tgChannelChatId"));
    channelTexts->addWidget(channelType_);
    channelTexts->addWidget(channelChatId_);
    channelLine->addLayout(channelTexts, 1);
    channelLine->addWidget(tsd::glyphLabel(p::kMessengerGlyph, p::messengerBlue(), 26, channel));
    column->addWidget(channel);

    // Routing
    column->addWidget(new TgSectionLabel(p::kRouteGlyph, QStringLiteral("Notification Routing"), this));
    auto *routing = tsd::box(QStringLiteral("tgRouting"), QStringLiteral("background: %1; border-radius: 12px;").arg(p::css(p::withAlpha(p::messengerBlue(), 0.06))), this);
    auto *routingLine = new QHBoxLayout(routing);
    routingLine->setContentsMargins(4, 4, 4, 4);
    allInOne_ = tsd::routingChip(p::kMergeGlyph, QStringLiteral("All-in-One"), QStringLiteral("Single group"), routing);
    allInOne_->setObjectName(QStringLiteral("tgRoutingAllInOne"));
    separate_ = tsd::routingChip(p::kSplitGlyph, QStringLiteral("Separate"), QStringLiteral("3 groups"), routing);
    separate_->setObjectName(QStringLiteral("tgRoutingSeparate"));
    // The click asks for the mode and leaves both chips as they are; apply() moves the highlight
    // when the state reports the new mode. The same holds for the separate chip.
    connect(allInOne_, &QPushButton::clicked, this, [weak] {
        if (auto h = weak.lock()) detached(h->setRoutingMode(TgRoutingMode::allInOne), "[TelegramStorePage]");
    });
    connect(separate_, &QPushButton::clicked, this, [weak] {
        if (auto h = weak.lock()) detached(h->setRoutingMode(TgRoutingMode::separate), "[TelegramStorePage]");
    });
    routingLine->addWidget(allInOne_, 1);
    routingLine->addWidget(separate_, 1);
    column->addWidget(routing);

    // Separate channels
    auto *separateCard = tsd::card(QStringLiteral("tgSeparateCard"), this);
    // Kept as a member because apply() hides the whole card unless the mode is separate.
    separateCard_ = separateCard;
    auto *separateColumn = new QVBoxLayout(separateCard);
    separateColumn->setContentsMargins(0, 4, 0, 4);
    separateColumn->setSpacing(0);
    // The order is a contract with apply(), whose chats and keys arrays use the same indexes:
    // primary chat, orders, low stock. Moving a row here alone would show one category's chat id
    // under another's title.
    const tsd::ChannelRow channelRows[] = {
        {p::kTillGlyph, p::connectedGreen(), "POS Sale Group", "ក្រុមការលក់ POS", ""},
        {p::kReceiptGlyph, p::messengerBlue(), "Order Notifications", "ការបញ្ជាទិញ", "order"},
        {p::kBoxGlyph, p::stockOrange(), "Low Stock Alerts", "ស្តុកទំនិញទាប", "low_stock"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &entry = channelRows[i];
        // Dividers go between rows, none above the first: three rows get two.
        if (i > 0) separateColumn->addWidget(tsd::divider(separateCard, 60));
        auto *row = new QWidget(separateCard);
        row->setObjectName(QStringLiteral("tgChannelRow%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        line->addWidget(tsd::tintedSquare(entry.glyph, entry.accent, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        titleLine->addWidget(tsd::text(QString::fromUtf8(entry.title), QStringLiteral("font-weight: 700;"), row, false));
        titleLine->addWidget(tsd::text(QString::fromUtf8(entry.khmer), QStringLiteral("color: palette(mid); font-size: 11px;"), row, false));
        titleLine->addStretch();
        texts->addLayout(titleLine);
        auto *statusLine = new QHBoxLayout;
        statusLine->setSpacing(6);
        // A reference, not a copy: the assignments below must land in the member array that
        // apply() reads.
        auto &parts = rows_[i];
        parts.dot = new QLabel(row);
        parts.dot->setFixedSize(6, 6);
        parts.status = tsd::text(QString(), QString(), row, false);
        parts.status->setObjectName(QStringLiteral("tgChannelStatus"));
        statusLine->addWidget(parts.dot);
        statusLine->addWidget(parts.status, 1);
        texts->addLayout(statusLine);
        line->addLayout(texts, 1);
        const QString key = QString::fromLatin1(entry.category);
        // The row without a category gets a padlock and no buttons. apply() recognises that row by
        // index 0, not by its key, so it must stay first.
        if (key.isEmpty()) {
            parts.lock = tsd::glyphLabel(p::kLockGlyph, QColor(0x9E, 0x9E, 0x9E), 18, row);
            line->addWidget(parts.lock);
        } else {
            // All the controls of a category row are created up front and share the line; apply()
            // decides which of them show, according to whether the category is linked or being
            // linked.
            parts.busy = tsd::busyRing(p::messengerBlue(), 18, row);
            line->addWidget(parts.busy);
            parts.replace = tsd::roundIconButton(p::kReplaceGlyph, p::deepBlue(), QStringLiteral("Replace"), QStringLiteral("tgReplace"), row);
            parts.unlink = tsd::roundIconButton(p::kLinkOffGlyph, p::darkRed(), QStringLiteral("Unlink"), QStringLiteral("tgUnlinkCategory"), row);
            parts.generate = tsd::button(p::kMessengerGlyph, QStringLiteral("Generate Link"), p::deepBlue(), row);
            parts.generate->setObjectName(QStringLiteral("tgGenerateCategory"));
            parts.generate->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; padding: 6px 10px; font-weight: 600; }")
                                              .arg(p::css(p::withAlpha(p::messengerBlue(), 0.12)), p::deepBlue().name()));
            // Replace and Generate Link start the same linkCategoryChat() call. They differ in
            // when they show: Replace for a category that has a chat, Generate Link for one that
            // has none.
            for (QPushButton *b : {parts.replace, parts.generate})
                connect(b, &QPushButton::clicked, this, [weak, key] {
                    if (auto h = weak.lock()) detached(h->linkCategoryChat(key), "[TelegramStorePage]");
                });
            const QPointer<LinkedSection> self(this);
            // Nothing is unlinked here. The click hands the key to the owner's callback, which is
            // looked up at click time and skipped when empty.
            connect(parts.unlink, &QPushButton::clicked, this, [self, key] {
                if (self && self->actions_.confirmUnlinkCategory) self->actions_.confirmUnlinkCategory(key);
            });
            line->addWidget(parts.replace);
            line->addWidget(parts.unlink);
            line->addWidget(parts.generate);
        }
        separateColumn->addWidget(row);
    }
    column->addWidget(separateCard);

    column->addWidget(new TgSectionLabel(p::kPreviewGlyph, QStringLiteral("How Order Alerts Work"), this));
    // The clock is moved from here, so the parameter is empty afterwards. Code that needs the
    // clock too has to go above this line or take a copy.
    preview_ = new OrderActionsPreviewCard(std::move(clock), this);
    column->addWidget(preview_);

    // Alert switches
    column->addWidget(new TgSectionLabel(p::kBellGlyph, QStringLiteral("Notification Settings"), this));
    struct AlertToggle {
        QChar glyph;
        QColor accent;
        const char *title;
        const char *khmer;
        const char *description;
    };
    // Order matches switches_, the index tests in the change handler and the values array in
    // apply(). It isn't the order of the channel rows: index 0 is new orders here but the POS sale
    // group there.
    const AlertToggle toggles[] = {
        {p::kReceiptGlyph, p::messengerBlue(), "New Orders", "ការបញ្ជាទិញថ្មី", "Get alerted instantly when a customer places an order"},
        {p::kBoxGlyph, p::stockOrange(), "Low Stock Alerts", "ស្តុកទំនិញទាប", "Alert when product stock falls below threshold"},
        {p::kTillGlyph, p::connectedGreen(), "POS Sale Tracking", "តាមដានការលក់ POS", "Notify Telegram on every completed POS sale"},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &entry = toggles[i];
        auto *row = new tsd::Tappable(this);
        row->setObjectName(QStringLiteral("tgToggleRow%1").arg(i));
        // The selector names this one row by its object name. A bare background and border would
        // pass down to the labels inside and draw a box around each of them.
        row->setStyleSheet(QStringLiteral("QFrame#tgToggleRow%1 { background: palette(base); border: 1px solid palette(midlight); border-radius: 12px; }").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        line->addWidget(tsd::tintedSquare(entry.glyph, entry.accent, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // Title and Khmer text share one rich-text label. They are put into the markup unescaped,
        // so a new title holding < or & would have to be escaped first.
        texts->addWidget(tsd::text(QStringLiteral("<span style=\"font-size:13px; font-weight:600;\">%1</span>&nbsp;&nbsp;"
                                                "<span style=\"font-size:11px; color:#9E9E9E;\">%2</span>")
                                     .arg(QString::fromUtf8(entry.title), QString::fromUtf8(entry.khmer)),
                                 QString(), row));
        texts->addWidget(tsd::text(QString::fromUtf8(entry.description), QStringLiteral("font-size: 11px; color: #9E9E9E;"), row));
        line->addLayout(texts, 1);
        auto *toggle = new SwitchToggle(row);
        toggle->setObjectName(QStringLiteral("tgAlertSwitch"));
        toggle->setAccent(p::messengerBlue());
        switches_[i] = toggle;
        line->addWidget(toggle);
        // One handler serves all three switches and picks the setter by index: 0 for orders, 1 for
        // low stock, otherwise sale tracking. It captures i by value because the loop variable is
        // gone by the time of a click.
        const auto change = [weak, i](bool value) {
            auto h = weak.lock();
            if (!h) return;
            if (i == 0) detached(h->toggleOrderAlerts(value), "[TelegramStorePage]");
            else if (i == 1) detached(h->toggleLowStockAlerts(value), "[TelegramStorePage]");
            else detached(h->toggleSaleTrackingAlerts(value), "[TelegramStorePage]");
        };
        // clicked is emitted for user clicks and not for setChecked(), so apply() can set the
        // switch without sending the value back. With toggled, each refresh that changed a switch
        // would call the setter again.
        connect(toggle, &QCheckBox::clicked, this, change);
        // A tap on the rest of the row requests the opposite of what the switch shows, for example
        // false when it is on. The switch itself isn't flipped here; it moves when apply() brings
        // the new state. A click on the switch flips it at once and passes the new value.
        row->onTap = [toggle, change] { change(!toggle->isChecked()); };
        column->addWidget(row);
    }

    // Language
    column->addWidget(new TgSectionLabel(p::kGlobeGlyph, QStringLiteral("Notification Language"), this));
    auto *language = tsd::box(QStringLiteral("tgLanguage"), QStringLiteral("background: %1; border-radius: 12px;").arg(p::css(p::withAlpha(p::messengerBlue(), 0.06))), this);
    auto *languageLine = new QHBoxLayout(language);
    languageLine->setContentsMargins(4, 4, 4, 4);
    // The code is both the value sent to setLanguage() and the suffix of the object name, so
    // changing it changes tgLanguage_km or tgLanguage_en too.
    const struct {
        const char *flag;
        const char *label;
        const char *code;
    } chips[] = {{"🇰🇭", "ខ្មែរ", "km"}, {"🇬🇧", "English", "en"}};
    for (const auto &[flag, label, code] : chips) {
        auto *chip = new QPushButton(QString::fromUtf8(label), language);
        chip->setIcon(tsd::emojiIcon(QString::fromUtf8(flag), 22));
        chip->setIconSize(QSize(22, 22));
        chip->setObjectName(QStringLiteral("tgLanguage_") + QLatin1String(code));
        chip->setFixedHeight(42);
        chip->setCursor(Qt::PointingHandCursor);
        // An owned copy for the lambda, which couldn't capture the structured binding itself
        // before C++20. It also picks the member below: "km" fills km_, and anything else fills
        // en_, so a third language would overwrite the English pointer.
        const QString wire = QString::fromLatin1(code);
        connect(chip, &QPushButton::clicked, this, [weak, wire] {
            if (auto h = weak.lock()) detached(h->setLanguage(wire), "[TelegramStorePage]");
        });
        (wire == QLatin1String("km") ? km_ : en_) = chip;
        languageLine->addWidget(chip, 1);
    }
    column->addWidget(language);

    // Quick actions
    column->addWidget(new TgSectionLabel(p::kBoltGlyph, QStringLiteral("Quick Actions"), this));
    auto *quick = tsd::card(QStringLiteral("tgQuickActions"), this);
    auto *quickColumn = new QVBoxLayout(quick);
    quickColumn->setContentsMargins(0, 2, 0, 2);
    quickColumn->setSpacing(0);
    botEntry_ = tsd::actionTile(p::kMessengerGlyph, p::messengerBlue(), QStringLiteral("Open Orvane Shop Bot"),
                              tsd::text(QStringLiteral("View orders, commands, chat history"), QStringLiteral("color: palette(mid); font-size: 12px;"), quick),
                              nullptr, nullptr, [weak] { if (auto h = weak.lock()) h->openBotLink(h->botWebLink()); }, quick);
    botEntry_->setObjectName(QStringLiteral("tgBotEntry"));
    // Created before its tile because actionTile() needs it as an argument. The text stays blank
    // until apply() chooses between the hint and "Sending...".
    testSubtitle_ = tsd::text(QString(), QStringLiteral("color: palette(mid); font-size: 12px;"), quick);
    testSubtitle_->setObjectName(QStringLiteral("tgTestSubtitle"));
    testEntry_ = tsd::actionTile(p::kSendGlyph, p::connectedGreen(), QStringLiteral("Send Test Notification"), testSubtitle_, &testBusy_, &testChevron_,
                               [weak] {
                                   // The tile isn't disabled while a test is being sent; apply()
                                   // changes just its cursor, ring and subtitle. This check is
                                   // what stops a second tap from starting another send, and it
                                   // reads the holder's current state rather than the view last
                                   // drawn.
                                   auto h = weak.lock();
                                   if (h && !h->state().sendingTest) detached(h->sendTestNotification(), "[TelegramStorePage]");
                               },
                               quick);
    testEntry_->setObjectName(QStringLiteral("tgTestEntry"));
    // A guarded pointer to this section, since a tile's onTap is a plain std::function without the
    // automatic disconnect that a Qt connection has. It turns null once the section is destroyed.
    const QPointer<LinkedSection> self(this);
    commandsEntry_ = tsd::actionTile(p::kTerminalGlyph, QColor(0x8E, 0x44, 0xAD), QStringLiteral("Bot Commands"),
                                   tsd::text(QStringLiteral("/orders, /status, /language, /unlink"), QStringLiteral("color: palette(mid); font-size: 12px;"), quick),
                                   nullptr, nullptr, [self] { if (self && self->actions_.showCommands) self->actions_.showCommands(); }, quick);
    commandsEntry_->setObjectName(QStringLiteral("tgCommandsEntry"));
    quickColumn->addWidget(botEntry_);
    quickColumn->addWidget(tsd::divider(quick, 60));
    quickColumn->addWidget(testEntry_);
    quickColumn->addWidget(tsd::divider(quick, 60));
    quickColumn->addWidget(commandsEntry_);
    column->addWidget(quick);

    // Danger zone
    column->addWidget(new TgSectionLabel(p::kLinkOffGlyph, QStringLiteral("Danger Zone"), this));
    auto *danger = tsd::box(QStringLiteral("tgDanger"), QStringLiteral("background: %1; border: 1px solid %2; border-radius: 14px;")
                                                          .arg(p::css(p::withAlpha(p::red(), 0.05)), p::css(p::withAlpha(p::red(), 0.25))),
                          this);
    auto *dangerColumn = new QVBoxLayout(danger);
    dangerColumn->setContentsMargins(16, 14, 16, 14);
    dangerColumn->setSpacing(10);
    dangerColumn->addWidget(tsd::text(QStringLiteral("Disconnect your Telegram integration. Your store will stop receiving order and stock notifications."),
                                    QStringLiteral("font-size: 13px;"), danger));
    // Shows the state's error whatever action caused it, so a message here need not concern
    // disconnecting.
    error_ = tsd::text(QString(), QStringLiteral("color: %1; font-size: 12px;").arg(p::darkRed().name()), danger);
    error_->setObjectName(QStringLiteral("tgLinkedError"));
    dangerColumn->addWidget(error_);
    disconnect_ = tsd::button(p::kLinkOffGlyph, QStringLiteral("Disconnect Telegram"), p::darkRed(), danger);
    disconnect_->setObjectName(QStringLiteral("tgDisconnect"));
    disconnect_->setFixedHeight(44);
    // The disabled look needs its own rule, because the red text and border set for the normal
    // state would otherwise stay on while apply() has the button disabled.
    disconnect_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 10px; font-weight: 600; }"
                                              "QPushButton:disabled { color: palette(mid); border-color: palette(mid); }")
                                   .arg(p::darkRed().name(), p::red().name()));
    // Passes the request to the owner's callback, so asking the user and the unlinking itself
    // happen outside this section.
    connect(disconnect_, &QPushButton::clicked, this, [self] { if (self && self->actions_.confirmUnlink) self->actions_.confirmUnlink(); });
    dangerColumn->addWidget(disconnect_);
    column->addWidget(danger);
}

// Codes other than "km" return the English chip, so the result is not null for an unknown code.
QPushButton *LinkedSection::languageChip(const QString &code) const { return code == QLatin1String("km") ? km_ : en_; }

// Redraws the section from the view alone. It doesn't call the holder or start any work, so it can
// be repeated with the same view without effect. It relies on the constructor having created the
// widgets.
void LinkedSection::apply(const TelegramStoreView &view) {
    const auto &s = view.state;
    QString type = s.isGroup() ? QStringLiteral("Store Group") : QStringLiteral("Telegram");
    // A group chat named Riverside reads "Store Group • Riverside"; without a name the first part
    // stands alone.
    if (s.groupName) type += QStringLiteral(" • ") + *s.groupName;
    channelType_->setText(type);
    channelType_->setToolTip(type);
    channelChatId_->setVisible(s.chatId.has_value());
    channelChatId_->setText(QStringLiteral("Chat ID: ") + s.chatId.value_or(QString()));

    tsd::styleChip(allInOne_, s.routingMode == TgRoutingMode::allInOne, p::kMergeGlyph);
    tsd::styleChip(separate_, s.routingMode == TgRoutingMode::separate, p::kSplitGlyph);
    // The rows below are updated even while the card is hidden, so they are already right when the
    // mode changes.
    separateCard_->setVisible(s.routingMode == TgRoutingMode::separate);

    // Indexes follow the constructor's channelRows: the primary chat first, then orders, then low
    // stock.
    const std::optional<QString> chats[] = {s.chatId, s.orderChat.chatId, s.lowStockChat.chatId};
    const char *keys[] = {"", "order", "low_stock"};
    for (int i = 0; i < 3; ++i) {
        auto &parts = rows_[i];
        const bool locked = i == 0;
        // An id that is present but empty counts as not linked, the same as a missing one.
        const bool linked = chats[i] && !chats[i]->isEmpty();
        // Busy applies to the one category whose key matches: with linkingCategory "order", row 1
        // shows its ring and row 2 keeps its buttons. Row 0 is excluded because it has no ring.
        const bool busy = !locked && view.linkingCategory == QLatin1String(keys[i]);
        // Tested in this order: no chat gives "Not linked", a linked row 0 gives the fixed primary
        // text, and a linked category shows its chat id. The optional is read last, when it is
        // known to hold a value.
        parts.status->setText(!linked ? QStringLiteral("Not linked") : locked ? QStringLiteral("Primary chat (auto)") : *chats[i]);
        parts.status->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(linked ? p::connectedGreen().name() : QStringLiteral("#616161")));
        // The 3 pixel radius is half the dot's fixed size of 6, which makes it round.
        parts.dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(linked ? p::connectedGreen().name() : QStringLiteral("#BDBDBD")));
        // Must come before the lines below: row 0 has null pointers for the ring and the buttons.
        if (locked) continue;
        // The three conditions exclude one another: the ring while linking, else Replace and
        // Unlink for a linked category, else Generate Link. A linked category being replaced shows
        // the ring alone, so it can't be unlinked halfway from here.
        parts.busy->setVisible(busy);
        parts.replace->setVisible(!busy && linked);
        parts.unlink->setVisible(!busy && linked);
        parts.generate->setVisible(!busy && !linked);
    }

    // Same order as the toggles in the constructor: orders, low stock, sale tracking.
    const bool values[] = {s.orderAlerts, s.lowStockAlerts, s.saleTrackingAlerts};
    for (int i = 0; i < 3; ++i) switches_[i]->setChecked(values[i]);
    for (QPushButton *chip : {km_, en_}) {
        // The chip's code is worked out from its pointer and compared with the stored language. If
        // that is neither "km" nor "en", no chip is highlighted.
        const bool selected = (chip == km_ ? QStringLiteral("km") : QStringLiteral("en")) == s.language;
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px; font-weight: 600; }")
                                           .arg(p::messengerBlue().name())
                                     : QStringLiteral("QPushButton { background: transparent; color: palette(text); border: none; border-radius: 10px; }"));
    }
    testSubtitle_->setText(view.sendingTest ? QStringLiteral("Sending...") : QStringLiteral("Check that your group receives messages"));
    // Ring and chevron take opposite values, so the tile's right edge shows one of them at a time.
    testBusy_->setVisible(view.sendingTest);
    testChevron_->setVisible(!view.sendingTest);
    testEntry_->setCursor(view.sendingTest ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // Blocks another disconnect request while the state is loading; the other controls stay
    // enabled.
    disconnect_->setEnabled(!s.isLoading);
    error_->setText(s.error.value_or(QString()));
    // Hidden without an error, so the empty label takes no room in the layout.
    error_->setVisible(s.error.has_value());
}

} // namespace store
