/*
 * Builds the widgets for linking a store to a Telegram chat: an app bar, the section for a store
 * that is not linked, a card for a generated link, and two sheets for link progress and bot
 * commands. The section and its card send their clicks to a shared TelegramStoreBodyState, and the
 * outcome comes back as a view that UnlinkedSection::apply writes onto the widgets. Their button
 * handlers hold that state weakly, so a click after it is gone does nothing. The sheets know
 * nothing of it: they work from constructor arguments or a fixed table and act through a callback
 * or the clipboard.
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

namespace telegram_sections_detail {

// A chat id: a whole number, negative for groups.
constexpr TypedNumberRule kChatIdRule{.allowNegative = true, .decimals = 0};

} // namespace telegram_sections_detail

namespace tsd = telegram_sections_detail;
namespace p = telegram_palette;

// Upper-cases the label itself, so callers pass ordinary text. The caption takes all the spare
// width, which keeps the glyph at the left edge.
TgSectionLabel::TgSectionLabel(QChar glyph, const QString &label, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tgSectionLabel"));
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(4, 8, 0, 0);
    line->setSpacing(6);
    line->addWidget(tsd::glyphLabel(glyph, palette().color(QPalette::Highlight), 16, this));
    auto *caption = tsd::text(label.toUpper(), QStringLiteral("color: palette(dark); font-size: 11px; font-weight: 700; letter-spacing: 1px;"), this);
    caption->setObjectName(QStringLiteral("tgSectionLabelText"));
    line->addWidget(caption, 1);
}

// ---- header

TgAppBar::TgAppBar(std::function<void()> onBack, QWidget *parent) : QWidget(parent) {
    // The back button and the title get fixed positions, while the hero below them is moved by
    // resizeEvent. That lets the bar shrink to its toolbar without a layout squeezing the two
    // together.
    setObjectName(QStringLiteral("TgAppBar"));
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("tgBack"));
    back->setIcon(materialGlyphIcon(p::kBackGlyph, Qt::white, 22));
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 6px; }"));
    // Calling an empty std::function throws, so a bar built without a callback needs the test.
    connect(back, &QToolButton::clicked, this, [onBack = std::move(onBack)] { if (onBack) onBack(); });
    back_ = back;
    auto *title = tsd::text(QStringLiteral("Telegram Notifications"), QStringLiteral("color: white; font-weight: 700; font-size: 17px;"), this, false);
    title->setObjectName(QStringLiteral("tgTitle"));
    back->setGeometry(8, 10, 36, 36);
    title->move(52, 16);
    title->adjustSize();

    // The status circle and both text lines share one parent, so resizeEvent can move or hide them
    // together.
    hero_ = new QWidget(this);
    auto *column = new QVBoxLayout(hero_);
    column->setContentsMargins(16, 0, 16, 12);
    column->setSpacing(4);
    auto *circleHolder = new QWidget(hero_);
    // The holder has no layout because the badge must overlap the circle. The circle spans x 4 to
    // 68, and the badge spans 48 to 70 and y 44 to 66, at the circle's lower right within the
    // 72x68 holder.
    circleHolder->setFixedSize(72, 68);
    circle_ = new QLabel(circleHolder);
    circle_->setGeometry(4, 0, 64, 64);
    circle_->setAlignment(Qt::AlignCenter);
    circle_->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 0.18); border-radius: 32px;"));
    badge_ = new QLabel(circleHolder);
    badge_->setGeometry(48, 44, 22, 22);
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setPixmap(materialGlyphIcon(p::kCheckGlyph, Qt::white, 14).pixmap(14, 14));
    badge_->setStyleSheet(QStringLiteral("background: %1; border: 2px solid %2; border-radius: 11px;")
                              .arg(p::connectedGreen().name(), p::deepBlue().name()));
    column->addWidget(circleHolder, 0, Qt::AlignHCenter);
    status_ = tsd::text(QString(), QString(), hero_, false);
    status_->setObjectName(QStringLiteral("tgHeaderStatus"));
    status_->setAlignment(Qt::AlignCenter);
    line_ = tsd::text(QString(), QStringLiteral("color: rgba(255, 255, 255, 0.85); font-size: 12px;"), hero_, false);
    line_->setObjectName(QStringLiteral("tgHeaderLine"));
    line_->setAlignment(Qt::AlignCenter);
    column->addWidget(status_);
    column->addWidget(line_);
    // Gives the bar its unlinked texts and glyph at once, so it is complete before the first real
    // data comes.
    apply(false, std::nullopt);
}

// A missing chat type equals neither word and so counts as no group. Linked with "supergroup"
// gives the group glyph and "Store Group Connected"; linked with no type gives the messenger glyph
// and "Telegram Connected". When not linked, the type has no effect.
void TgAppBar::apply(bool linked, const std::optional<QString> &chatType) {
    const bool group = chatType == QLatin1String("group") || chatType == QLatin1String("supergroup");
    circle_->setPixmap(materialGlyphIcon(linked && group ? p::kGroupGlyph : p::kMessengerGlyph, Qt::white, 36).pixmap(36, 36));
    badge_->setVisible(linked);
    status_->setText(linked ? QStringLiteral("✅ Connected") : QStringLiteral("Not Connected"));
    status_->setStyleSheet(linked ? QStringLiteral("color: #A5F3B8; font-weight: 700; font-size: 14px;")
                                  : QStringLiteral("color: rgba(255, 255, 255, 0.7); font-weight: 700; font-size: 14px;"));
    line_->setText(!linked ? QStringLiteral("Link a Telegram group to receive real-time order alerts")
                           : group ? QStringLiteral("Store Group Connected") : QStringLiteral("Telegram Connected"));
}

QString TgAppBar::statusText() const { return status_->text(); }
QString TgAppBar::lineText() const { return line_->text(); }

void TgAppBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, p::deepBlue());
    // At a height of 60 or less both ends have the same blue, so the collapsed bar is one flat
    // colour.
    gradient.setColorAt(1, height() > 60 ? p::messengerBlue() : p::deepBlue());
    painter.fillRect(rect(), gradient);
}

void TgAppBar::resizeEvent(QResizeEvent *) {
    // The hero sits under the toolbar and leaves as the bar collapses.
    const int heroHeight = hero_->sizeHint().height();
    // The hero is anchored to the bottom edge and slides up as the bar gets lower. It hides once
    // its top would pass 48, just under the back button, which ends at 46. With a hero 130 high, a
    // bar of 200 puts the top at 70 and shows it; a bar of 150 puts it at 20 and hides it.
    hero_->setGeometry(0, height() - heroHeight, width(), heroHeight);
    hero_->setVisible(height() - heroHeight >= 48);
}

// ---- link-ready card

GroupLinkReadyCard::GroupLinkReadyCard(QString link, QString command, std::shared_ptr<TelegramStoreBodyState> holder,
                                       std::shared_ptr<RefreshClock> clock, QWidget *parent)
    : QFrame(parent), link_(std::move(link)), command_(std::move(command)), clock_(std::move(clock)) {
    // The card belongs to one link and one command for its whole life. A different link needs a
    // new card, which UnlinkedSection::apply makes.
    setObjectName(QStringLiteral("GroupLinkReadyCard"));
    // The id selector limits the frame style to the card; the labels and buttons inside would
    // otherwise get the border and background too.
    setStyleSheet(QStringLiteral("QFrame#GroupLinkReadyCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                      .arg(p::css(p::withAlpha(p::messengerBlue(), 0.07)), p::css(p::withAlpha(p::messengerBlue(), 0.3))));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(10);
    column->addLayout(tsd::heading(p::kCheckCircleGlyph, p::connectedGreen(), QStringLiteral("Group Link Ready"), this));

    auto *note = tsd::box(QStringLiteral("tgAmberNote"), QStringLiteral("background: #FFF4D6; border: 1px solid #F2C94C; border-radius: 10px;"), this);
    auto *noteLine = new QHBoxLayout(note);
    noteLine->setContentsMargins(10, 8, 10, 8);
    noteLine->addWidget(tsd::glyphLabel(p::kInfoGlyph, QColor(0xB7, 0x79, 0x1F), 18, note), 0, Qt::AlignTop);
    noteLine->addWidget(tsd::text(QStringLiteral("Step 1: Tap \"Add Bot to Group\" and pick your team group.\n"
                                               "Step 2: Group may auto-link within 5 minutes, or paste the /link command in the group."),
                                QStringLiteral("color: #7A5200; font-size: 12px;"), note),
                        1);
    column->addWidget(note);

    // The handlers capture this weak pointer instead of the holder, so the card's buttons do not
    // keep the state alive.
    const std::weak_ptr<TelegramStoreBodyState> weak = holder;
    addBot_ = tsd::button(p::kGroupAddGlyph, QStringLiteral("Add Bot to Group"), Qt::white, this);
    addBot_->setObjectName(QStringLiteral("tgAddBot"));
    addBot_->setStyleSheet(tsd::filledButtonStyle(p::messengerBlue(), Qt::white));
    connect(addBot_, &QPushButton::clicked, this, [weak] { if (auto h = weak.lock()) h->addBotToGroup(); });
    column->addWidget(addBot_);
    unopened_ = tsd::unopenedLinkBox(link_, i18n(QStringLiteral("store.telegram_not_opened")), this);
    // Starts hidden; setUnopened() shows it when this card's link could not be opened.
    unopened_->hide();
    column->addWidget(unopened_);

    column->addWidget(tsd::text(QStringLiteral("Group link command"), QStringLiteral("color: palette(dark); font-size: 12px;"), this));
    auto *commandBox = new tsd::Tappable(this);
    commandBox->setObjectName(QStringLiteral("tgCommandBox"));
    auto *boxLine = new QHBoxLayout(commandBox);
    boxLine->setContentsMargins(12, 10, 12, 10);
    auto *commandText = tsd::text(command_, QStringLiteral("font-family: monospace; font-size: 13px; color: %1;").arg(p::deepBlue().name()), commandBox);
    commandText->setObjectName(QStringLiteral("tgCommandText"));
    commandText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    boxLine->addWidget(commandText, 1);
    // Left without a picture here, like the copy button's text and icon below; renderCopied()
    // fills them at the end of the constructor.
    commandIcon_ = new QLabel(commandBox);
    boxLine->addWidget(commandIcon_);
    // onTap is a plain callback with no context object to cut it off when the card dies, as
    // connect() has, so it tests a QPointer first.
    const QPointer<GroupLinkReadyCard> self(this);
    commandBox->onTap = [self] { if (self) self->copyLinkCommand(); };
    commandBox_ = commandBox;
    column->addWidget(commandBox);

    copy_ = new QPushButton(this);
    copy_->setObjectName(QStringLiteral("tgCopyCommand"));
    copy_->setCursor(Qt::PointingHandCursor);
    connect(copy_, &QPushButton::clicked, this, [this] { copyLinkCommand(); });
    column->addWidget(copy_);

    check_ = tsd::button(p::kRefreshGlyph, QStringLiteral("Check if Group is Linked"), p::deepBlue(), this);
    check_->setObjectName(QStringLiteral("tgCheckLinked"));
    check_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: %1; font-weight: 600; padding: 6px; }").arg(p::deepBlue().name()));
    connect(check_, &QPushButton::clicked, this, [weak] {
        if (auto h = weak.lock()) detached(h->syncGroupLink(false), "[TelegramStorePage]");
    });
    column->addWidget(check_, 0, Qt::AlignHCenter);

    auto *last = new QHBoxLayout;
    auto *linkText = tsd::text(QString(), QStringLiteral("color: palette(mid); font-size: 11px;"), this, false);
    linkText->setObjectName(QStringLiteral("tgGeneratedLink"));
    // The text is shortened once, to at most 360 pixels, and does not follow later resizes; the
    // tooltip keeps the full link.
    linkText->setText(linkText->fontMetrics().elidedText(link_, Qt::ElideRight, 360));
    linkText->setToolTip(link_);
    linkText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linkText->setMinimumWidth(40);
    // With the Ignored policy a long link does not widen the card. The label takes whatever Cancel
    // leaves over, but not less than 40 pixels.
    linkText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    last->addWidget(linkText, 1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("tgCancelLink"));
    cancel_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; color: palette(dark); font-size: 12px; padding: 4px 8px; }"));
    connect(cancel_, &QPushButton::clicked, this, [weak] { if (auto h = weak.lock()) h->cancelGeneratedLink(); });
    last->addWidget(cancel_);
    column->addLayout(last);
    // Has to come last, since it writes to the command box, its icon and the copy button, which
    // must all exist by then.
    renderCopied();
}

void GroupLinkReadyCard::setUnopened(bool unopened) { unopened_->setVisible(unopened); }

// Drops the pending reset so that the shared clock, which may outlive the card, does not keep a
// callback for it. An id of 0 means that nothing is pending.
GroupLinkReadyCard::~GroupLinkReadyCard() {
    if (copiedTimer_ && clock_) clock_->cancel(copiedTimer_);
}

// Copies the command and shows the copied look until the timer fires. A second click first cancels
// the running timer, so the look lasts a full period from the last click: with clicks at 0 and
// 1500 on the clock, the reset comes at 3500 and not at 2000. An empty command changes nothing,
// not even the clipboard.
void GroupLinkReadyCard::copyLinkCommand() {
    if (command_.isEmpty()) return;
    if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(command_);
    if (copiedTimer_) clock_->cancel(copiedTimer_);
    copied_ = true;
    renderCopied();
    const QPointer<GroupLinkReadyCard> self(this);
    copiedTimer_ = clock_->schedule(2000, [self] {
        if (!self) return;
        // The timer has fired, so its id is cleared; otherwise the next copy or the destructor
        // would try to cancel a finished one.
        self->copiedTimer_ = 0;
        self->copied_ = false;
        self->renderCopied();
    });
    AppMessage::success(this, QStringLiteral("Copied! Paste in your Telegram group chat."));
}

// Derives the whole look from copied_ alone, so it must run after each change of that flag.
// Border, icons, caption and button colour are set together and cannot disagree.
void GroupLinkReadyCard::renderCopied() {
    const QColor ink = copied_ ? p::connectedGreen() : p::messengerBlue();
    commandBox_->setStyleSheet(QStringLiteral("QFrame#tgCommandBox { background: palette(base); border: 1px solid %1; border-radius: 10px; }")
                                   .arg(copied_ ? p::connectedGreen().name() : QStringLiteral("palette(mid)")));
    commandIcon_->setPixmap(materialGlyphIcon(copied_ ? p::kCheckCircleGlyph : p::kCopyGlyph,
                                              copied_ ? p::connectedGreen() : palette().color(QPalette::Mid), 18)
                                .pixmap(18, 18));
    copy_->setText(copied_ ? QStringLiteral("Copied — paste in group chat") : QStringLiteral("Copy /link Command"));
    copy_->setIcon(materialGlyphIcon(copied_ ? p::kCheckGlyph : p::kCopyGlyph, ink, 18));
    copy_->setStyleSheet(tsd::outlinedButtonStyle(ink));
}

// ---- not linked

UnlinkedSection::UnlinkedSection(std::shared_ptr<TelegramStoreBodyState> holder, std::shared_ptr<RefreshClock> clock, QWidget *parent)
    : QWidget(parent), holder_(std::move(holder)), clock_(std::move(clock)) {
    // The fixed children are built once. Only the link-ready card comes and goes later, and
    // apply() switches the rest on, off or to another text.
    setObjectName(QStringLiteral("UnlinkedSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new TgSectionLabel(p::kGroupsGlyph, QStringLiteral("Connect Store Group"), this));

    auto *value = tsd::gradientBox(QStringLiteral("tgValueProp"), p::withAlpha(p::messengerBlue(), 0.10), p::withAlpha(p::messengerBlue(), 0.03),
                                   p::withAlpha(p::messengerBlue(), 0.3), this);
    auto *valueColumn = new QVBoxLayout(value);
    valueColumn->setContentsMargins(16, 14, 16, 14);
    valueColumn->setSpacing(8);
    valueColumn->addLayout(tsd::heading(p::kGroupsGlyph, p::messengerBlue(), QStringLiteral("Link an entire Telegram Group"), value));
    // The texts are UTF-8 literals and are turned into QString in the loop, one row for each pair.
    const std::pair<QChar, const char *> bullets[] = {{p::kGroupGlyph, "Your whole team sees order notifications"},
                                                      {p::kBoltGlyph, "Anyone in the group can Accept/Reject"},
                                                      {p::kBoxGlyph, "Low stock alerts shared with team"}};
    for (const auto &[glyph, line] : bullets) {
        auto *row = new QHBoxLayout;
        row->addWidget(tsd::glyphLabel(glyph, p::messengerBlue(), 18, value));
        row->addWidget(tsd::text(QString::fromUtf8(line), QStringLiteral("font-size: 13px;"), value), 1);
        valueColumn->addLayout(row);
    }
    column->addWidget(value);

    // A layout of its own keeps a place for the card. A card added later lands where the generate
    // button was, above the error text, and not at the end of the column.
    flow_ = new QVBoxLayout;
    flow_->setContentsMargins(0, 0, 0, 0);
    const std::weak_ptr<TelegramStoreBodyState> weak = holder_;
    generate_ = tsd::button(p::kGroupsGlyph, QStringLiteral("Connect Store Group"), Qt::white, this);
    generate_->setObjectName(QStringLiteral("tgGenerate"));
    generate_->setStyleSheet(tsd::filledButtonStyle(p::messengerBlue(), Qt::white));
    connect(generate_, &QPushButton::clicked, this, [weak] {
        if (auto h = weak.lock()) detached(h->generateGroupLink(), "[TelegramStorePage]");
    });
    flow_->addWidget(generate_);
    column->addLayout(flow_);
    error_ = tsd::text(QString(), QStringLiteral("color: %1; font-size: 12px;").arg(p::darkRed().name()), this);
    error_->setObjectName(QStringLiteral("tgUnlinkedError"));
    column->addWidget(error_);

    auto *how = tsd::box(QStringLiteral("tgHowTo"), QStringLiteral("background: palette(alternate-base); border-radius: 14px;"), this);
    auto *howColumn = new QVBoxLayout(how);
    howColumn->setContentsMargins(16, 14, 16, 14);
    howColumn->setSpacing(4);
    howColumn->addWidget(tsd::text(QStringLiteral("How to connect:"), QStringLiteral("font-weight: 700;"), how));
    const char *steps[] = {"Tap \"Connect Store Group\"", "Choose your Telegram group in the picker",
                           "After bot joins, paste the /link command in the group", "Team gets instant order alerts"};
    // The bound of 4 is the number of entries in `steps`, so the two must change together. A short
    // rule goes before each step but the first, which puts three rules between four steps.
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            auto *rule = new QFrame(how);
            rule->setFixedSize(2, 10);
            rule->setStyleSheet(QStringLiteral("background: %1; margin-left: 11px;").arg(p::css(p::withAlpha(p::messengerBlue(), 0.3))));
            rule->setFixedWidth(13);
            howColumn->addWidget(rule);
        }
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(tsd::stepBadge(QString::number(i + 1), 24, how));
        row->addWidget(tsd::text(QString::fromUtf8(steps[i]), QStringLiteral("font-size: 13px;"), how), 1);
        howColumn->addLayout(row);
    }
    column->addWidget(how);

    column->addWidget(new TgSectionLabel(p::kSettingsGlyph, QStringLiteral("Advanced — Manual Chat ID"), this));
    auto *manual = tsd::box(QStringLiteral("tgManual"), QStringLiteral("background: palette(alternate-base); border: 1px solid palette(midlight); border-radius: 14px;"), this);
    auto *manualColumn = new QVBoxLayout(manual);
    manualColumn->setContentsMargins(16, 14, 16, 14);
    manualColumn->setSpacing(10);
    auto *manualHead = new QHBoxLayout;
    manualHead->addWidget(tsd::glyphLabel(p::kTagGlyph, palette().color(QPalette::Text), 20, manual));
    manualHead->addWidget(tsd::text(QStringLiteral("Enter Group Chat ID"), QStringLiteral("font-weight: 700;"), manual), 1);
    manualColumn->addLayout(manualHead);
    manualColumn->addWidget(tsd::text(QStringLiteral("Add the bot to your group first, then paste the numeric Chat ID here."),
                                    QStringLiteral("color: palette(dark); font-size: 12px;"), manual));
    // Made before the text field because the field takes it as its suffix. It stays hidden until
    // apply() sees a verified id.
    verifiedMark_ = tsd::glyphLabel(p::kCheckCircleGlyph, p::connectedGreen(), 20, manual);
    verifiedMark_->setObjectName(QStringLiteral("tgVerifiedMark"));
    verifiedMark_->hide();
    chatId_ = new CustomTextField({.label = QStringLiteral("Telegram Chat ID"),
                                   .hint = QStringLiteral("-1001234567890"),
                                   .keyboardKind = TextInputKind::number,
                                   .prefix = tsd::glyphLabel(p::kNumbersGlyph, palette().color(QPalette::Mid), 18, manual),
                                   .suffix = verifiedMark_,
                                   .onChanged = [weak](const QString &text) {
                                       // The id as its digits ("-1,001,234" is -1001234); text that is no
                                       // number goes as typed and is refused with its message.
                                       const TypedNumber read = readTypedNumber(text, tsd::kChatIdRule);
                                       // The 'f' format with no decimals writes every digit:
                                       // -1001234567890 goes on as it is, where the default format
                                       // would give -1.00123e+12. Text that does not read as a
                                       // number is passed on unchanged, so the state still learns
                                       // that the old id no longer stands in the field.
                                       if (auto h = weak.lock())
                                           h->onChatIdChanged(read.value ? QString::number(*read.value, 'f', 0) : text);
                                   }},
                                  manual);
    // Takes the text back from the state, so a section that is built again shows what was entered
    // before.
    chatId_->setText(holder_->chatIdText());
    manualColumn->addWidget(chatId_);
    chatIdMessage_ = new QLabel(manual);
    chatIdMessage_->setObjectName(QStringLiteral("tgChatIdMessage"));
    chatIdMessage_->setStyleSheet(QStringLiteral("color: #C62828; font-size: 12px;"));
    // Uses the same rule as the onChanged handler above, so the message under the field and the
    // value sent to the state agree on what counts as a number.
    chatIdInput_ = new NumberInput(chatId_->lineEdit(), tsd::kChatIdRule, chatIdMessage_);
    manualColumn->addWidget(chatIdMessage_);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    verify_ = tsd::button(p::kVerifiedGlyph, QStringLiteral("Verify"), p::messengerBlue(), manual);
    verify_->setObjectName(QStringLiteral("tgVerify"));
    verify_->setStyleSheet(tsd::outlinedButtonStyle(p::messengerBlue()));
    // Needs `this` for the input check. The section is also the connection's context object, so
    // the handler cannot run after it is destroyed.
    connect(verify_, &QPushButton::clicked, this, [this, weak] {
        // A text that is no id keeps its message under the field and asks nothing.
        if (!chatIdInput_->check()) return;
        if (auto h = weak.lock()) detached(h->verifyChatId(), "[TelegramStorePage]");
    });
    link_ = tsd::button(p::kLinkGlyph, QStringLiteral("Link Group"), Qt::white, manual);
    link_->setObjectName(QStringLiteral("tgLinkGroup"));
    link_->setStyleSheet(tsd::filledButtonStyle(p::messengerBlue(), Qt::white));
    // Makes no check of the typed text, because apply() enables this button only when the view
    // holds a verified id.
    connect(link_, &QPushButton::clicked, this, [weak] { if (auto h = weak.lock()) detached(h->linkChatId(), "[TelegramStorePage]"); });
    buttons->addWidget(verify_, 1);
    buttons->addWidget(link_, 1);
    manualColumn->addLayout(buttons);
    // Neither this box nor the error line is hidden here; the first apply() decides whether they
    // show.
    verifiedBox_ = tsd::box(QStringLiteral("tgVerifiedBox"), QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px;")
                                                               .arg(p::css(p::withAlpha(p::connectedGreen(), 0.10)),
                                                                    p::css(p::withAlpha(p::connectedGreen(), 0.35))),
                          manual);
    auto *verifiedColumn = new QVBoxLayout(verifiedBox_);
    verifiedColumn->setContentsMargins(12, 8, 12, 8);
    verifiedTitle_ = tsd::text(QString(), QStringLiteral("font-weight: 700;"), verifiedBox_);
    verifiedTitle_->setObjectName(QStringLiteral("tgVerifiedTitle"));
    verifiedDetail_ = tsd::text(QString(), QStringLiteral("color: palette(dark); font-size: 11px;"), verifiedBox_);
    verifiedDetail_->setObjectName(QStringLiteral("tgVerifiedDetail"));
    verifiedColumn->addWidget(verifiedTitle_);
    verifiedColumn->addWidget(verifiedDetail_);
    manualColumn->addWidget(verifiedBox_);
    column->addWidget(manual);
}

// Writes a view onto the widgets and can run for every change. While the link stays the same the
// card is kept, so its copied look and its timer survive; a new link replaces the card, and no
// link removes it and brings the generate button back.
void UnlinkedSection::apply(const TelegramStoreView &view) {
    const auto &s = view.state;
    generate_->setVisible(!s.generatedGroupLink);
    const bool sameCard = card_ && s.generatedGroupLink && card_->link() == *s.generatedGroupLink;
    if (!sameCard) {
        // Deleting a null pointer does nothing, so a first call with no card passes through here
        // as well. The old card goes before the new one is added, so flow_ holds one card at most.
        delete card_.data();
        if (s.generatedGroupLink) {
            // A link without a command still gets its card; the command is then empty and
            // copyLinkCommand() does nothing.
            card_ = new GroupLinkReadyCard(*s.generatedGroupLink, s.generatedGroupCommand.value_or(QString()), holder_, clock_, this);
            flow_->addWidget(card_);
        }
    }
    // The failed link is compared with the card's own, so a notice about some other link does not
    // appear on this card.
    if (card_) card_->setUnopened(view.unopenedLink && *view.unopenedLink == card_->link());
    error_->setText(s.error.value_or(QString()));
    // Depends on whether there is an error and not on its text, so an error with an empty message
    // still takes up a line.
    error_->setVisible(s.error.has_value());

    // Either running request turns both buttons off, so verifying and linking cannot be started on
    // top of each other from here.
    const bool busy = view.verifying || view.linking;
    verify_->setEnabled(!busy);
    verify_->setText(view.verifying ? QStringLiteral("Verifying...") : QStringLiteral("Verify"));
    // Linking also needs a verified id. An edit that clears it in the state turns the button off
    // again at the next apply().
    link_->setEnabled(view.verifiedChatId && !busy);
    link_->setText(view.linking ? QStringLiteral("Linking...") : QStringLiteral("Link Group"));
    verifiedMark_->setVisible(view.verifiedChatId.has_value());
    verifiedBox_->setVisible(view.verifiedChatId.has_value());
    if (view.verifiedChatId) {
        verifiedTitle_->setText(view.verifiedTitle.value_or(QStringLiteral("Chat verified ✅")));
        // Gives, for example, "ID: -1001234567890 • supergroup"; without a chat type the part from
        // the dot on is left out.
        QString detail = QStringLiteral("ID: ") + *view.verifiedChatId;
        if (view.verifiedChatType) detail += QStringLiteral(" • ") + *view.verifiedChatType;
        verifiedDetail_->setText(detail);
    }
}

// ---- category progress sheet

CategoryLinkProgressSheet::CategoryLinkProgressSheet(const QString &label, const QString &command, const QString &unopenedLink,
                                                     std::function<void()> onCancel, QWidget *parent)
    : QWidget(parent) {
    // Everything shown is settled by the constructor arguments. An unopened link changes the first
    // step and adds a box to copy it from, and an empty command leaves out the copy strip. The
    // sheet does not notice by itself that linking has finished, so its owner has to close it.
    setObjectName(QStringLiteral("CategoryLinkProgressSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    auto *head = new QHBoxLayout;
    auto *badge = new QLabel(this);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(materialGlyphIcon(p::kMessengerGlyph, p::messengerBlue(), 24).pixmap(24, 24));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;").arg(p::css(p::withAlpha(p::messengerBlue(), 0.12))));
    head->addWidget(badge);
    auto *texts = new QVBoxLayout;
    auto *title = tsd::text(QStringLiteral("Linking ") + label, QStringLiteral("font-weight: 700; font-size: 15px;"), this);
    title->setObjectName(QStringLiteral("tgProgressTitle"));
    texts->addWidget(title);
    texts->addWidget(tsd::text(QStringLiteral("Waiting for you to add the bot to a group…"), QStringLiteral("color: palette(mid); font-size: 12px;"), this));
    head->addLayout(texts, 1);
    head->addWidget(tsd::busyRing(p::messengerBlue(), 18, this));
    column->addLayout(head);

    auto *steps = tsd::box(QStringLiteral("tgProgressSteps"), QStringLiteral("background: palette(alternate-base); border-radius: 12px;"), this);
    auto *stepsColumn = new QVBoxLayout(steps);
    stepsColumn->setContentsMargins(14, 12, 14, 12);
    stepsColumn->setSpacing(8);
    // Only a messenger that did open is said to be open; else its link is offered to copy.
    const QString firstStep = unopenedLink.isEmpty() ? QStringLiteral("Telegram opened — pick a group and add the bot")
                                                     : i18n(QStringLiteral("store.telegram_step_open_link"));
    auto *first = tsd::stepRow(QStringLiteral("1"), firstStep, steps);
    first->setObjectName(QStringLiteral("tgProgressFirstStep"));
    stepsColumn->addWidget(first);
    if (!unopenedLink.isEmpty()) stepsColumn->addWidget(tsd::unopenedLinkBox(unopenedLink, QString(), steps));
    stepsColumn->addWidget(tsd::stepRow(QStringLiteral("2"), QStringLiteral("If auto-link fails, paste the command below in that group"), steps));
    if (!command.isEmpty()) {
        auto *strip = new tsd::Tappable(steps);
        strip->setObjectName(QStringLiteral("tgProgressCommand"));
        strip->setStyleSheet(QStringLiteral("QFrame#tgProgressCommand { background: palette(base); border-radius: 8px; }"));
        auto *line = new QHBoxLayout(strip);
        line->setContentsMargins(10, 8, 10, 8);
        auto *commandText = tsd::text(QString(), QStringLiteral("font-family: monospace; font-weight: 700; color: %1;").arg(p::deepBlue().name()), strip, false);
        // Only the shown text is shortened, to at most 380 pixels; the tap handler below copies
        // the whole command.
        commandText->setText(commandText->fontMetrics().elidedText(command, Qt::ElideRight, 380));
        // Keeps the command's length from setting the sheet's width.
        commandText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(commandText, 1);
        line->addWidget(tsd::glyphLabel(p::kCopyGlyph, p::deepBlue(), 18, strip));
        const QPointer<QWidget> self(this);
        // Captures the command by value, because the reference parameter is gone once the
        // constructor returns. The clipboard does not need the sheet, but the message does, so
        // only the message tests the pointer.
        strip->onTap = [self, command] {
            if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(command);
            if (self) AppMessage::success(self, QStringLiteral("Command copied"));
        };
        strip_ = strip;
        stepsColumn->addWidget(strip);
    }
    column->addWidget(steps);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("tgProgressCancel"));
    cancel_->setStyleSheet(tsd::outlinedButtonStyle(palette().color(QPalette::Text)));
    // The callback is moved into the handler, so the sheet needs no member for it; the test covers
    // a sheet opened without one.
    connect(cancel_, &QPushButton::clicked, this, [onCancel = std::move(onCancel)] { if (onCancel) onCancel(); });
    column->addWidget(cancel_);
}

// ---- bot commands

BotCommandsSheet::BotCommandsSheet(QWidget *parent) : QWidget(parent) {
    // Makes one tappable row for each entry of the table below. A tap only copies the command;
    // nothing is sent to the bot from here.
    setObjectName(QStringLiteral("BotCommandsSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(tsd::glyphLabel(p::kTerminalGlyph, p::messengerBlue(), 22, this));
    head->addWidget(tsd::text(QStringLiteral("Bot Commands"), QStringLiteral("font-weight: 700; font-size: 16px;"), this), 1);
    column->addLayout(head);
    column->addWidget(tsd::text(QStringLiteral("Tap to copy"), QStringLiteral("color: palette(mid); font-size: 12px;"), this));
    struct Command {
        const char *command;
        const char *english;
        const char *khmer;
    };
    // The rows appear in this order, and a new entry needs no other change in this sheet. The
    // texts are UTF-8 and have to go through QString::fromUtf8, or the Khmer would be garbled.
    const Command commands[] = {
        {"/orders", "View last 5 orders", "មើលការបញ្ជាទិញ 5 ចុងក្រោយ"},
        {"/status", "Check bot connection status", "ពិនិត្យស្ថានភាព Bot"},
        {"/language", "Toggle KH ↔ EN language", "ប្ដូរភាសា KH ↔ EN"},
        {"/help", "Get help and support links", "ទទួលជំនួយ"},
        {"/unlink", "Disconnect this chat from the store", "ផ្ដាច់ Chat មកពី Store"},
    };
    for (const auto &c : commands) {
        auto *entry = new tsd::Tappable(this);
        entry->setObjectName(QStringLiteral("tgCommandEntry"));
        auto *line = new QHBoxLayout(entry);
        line->setContentsMargins(4, 6, 4, 6);
        line->setSpacing(12);
        const QString command = QString::fromUtf8(c.command);
        auto *chip = tsd::text(command, QStringLiteral("background: %1; color: %2; font-family: monospace; font-size: 12px; border-radius: 6px; padding: 3px 6px;")
                                          .arg(p::css(p::withAlpha(p::messengerBlue(), 0.12)), p::messengerBlue().name()),
                             entry, false);
        // The commands differ in length, so one width for every chip makes the descriptions start
        // at the same x in all rows.
        chip->setFixedWidth(96);
        line->addWidget(chip);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        // The Khmer text leads in the larger size, with the English below it in a smaller, paler
        // one.
        texts->addWidget(tsd::text(QString::fromUtf8(c.khmer), QStringLiteral("font-size: 13px;"), entry));
        texts->addWidget(tsd::text(QString::fromUtf8(c.english), QStringLiteral("color: palette(mid); font-size: 11px;"), entry));
        line->addLayout(texts, 1);
        line->addWidget(tsd::glyphLabel(p::kCopyGlyph, palette().color(QPalette::Mid), 18, entry));
        const QPointer<QWidget> self(this);
        // Each row's handler holds its own copy of the command, since the loop variable ends with
        // the pass. A tap on the first row copies "/orders" and reports "/orders copied".
        entry->onTap = [self, command] {
            if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(command);
            if (self) AppMessage::success(self, command + QStringLiteral(" copied"));
        };
        entries_ << entry;
        column->addWidget(entry);
    }
}

} // namespace store
