/*
 * Builds the coin console's tabs: economy figures, the configuration form, and issuing or burning
 * coins for one user. AdminCoinTab gives them a scroll area whose content freshColumn() replaces
 * while keeping the scroll position. State arrives through render(), which rebuilds the economy
 * tab on each call but fills the configuration form once, so typing survives later states. User
 * actions run the other way: a button starts a detached coroutine that checks the fields, awaits
 * the shared AdminCoinCubit and reports through AppMessage. Such a coroutine can outlive its tab,
 * so it holds the cubit itself and tests a QPointer after each await.
 */
#include "feature/coin/presentation/admin_coin_tabs.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "feature/coin/domain/coin_repository.h"
#include "feature/coin/presentation/admin_coin_parts.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "shared/coin_responsive.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace coin {

namespace admin_coin_tabs_detail {

// The purple-to-indigo card with the coins in circulation.
class HeroCard final : public QWidget {
public:
    // Padding and figure size are fixed here from the window's width class: a tablet gets 24 px
    // around and a 36 px figure. A card therefore keeps its sizes until the next render builds a
    // new one.
    HeroCard(const CoinEconomyStats &economy, int windowWidth, QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("coinEconomyHero"));
        const auto cls = CoinResponsive::widthClass(windowWidth);
        const int pad = cls == CoinWidthClass::desktop ? 28 : cls == CoinWidthClass::tablet ? 24 : 20;
        const int size = cls == CoinWidthClass::desktop ? 40 : cls == CoinWidthClass::tablet ? 36 : 32;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(pad, pad, pad, pad);
        layout->setSpacing(6);
        auto *caption = new QLabel(i18n(QStringLiteral("coin.admin.economy.circulation")), this);
        caption->setStyleSheet(QStringLiteral("color:rgba(255,255,255,210);font-size:14px;"));
        layout->addWidget(caption);
        auto *coins = new QLabel(coinCount(economy.inCirculation), this);
        coins->setObjectName(QStringLiteral("coinEconomyCirculation"));
        coins->setStyleSheet(QStringLiteral("color:white;font-weight:700;font-size:%1px;").arg(size));
        layout->addWidget(coins);
        auto *liability = new QLabel(i18n(QStringLiteral("coin.admin.economy.liability"),
                                          {{QStringLiteral("amount"),
                                            MoneyFormatter::formatNumber(economy.circulationUsdLiability, 2)}}),
                                     this);
        liability->setObjectName(QStringLiteral("coinEconomyLiability"));
        liability->setWordWrap(true);
        liability->setStyleSheet(QStringLiteral("color:rgba(255,255,255,210);font-size:13px;"));
        layout->addWidget(liability);
    }

protected:
    // Painted before the child labels, so their white text lands on the gradient. The gradient is
    // made from the current rect on each paint, which keeps it running corner to corner after a
    // resize.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(0x7B, 0x1F, 0xA2));
        gradient.setColorAt(1, QColor(0x30, 0x3F, 0x9F));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawRoundedRect(rect(), 20, 20);
    }
};

QLabel *heading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("titleMedium"));
    label->setStyleSheet(QStringLiteral("font-weight:700;"));
    return label;
}

} // namespace admin_coin_tabs_detail

using namespace admin_coin_tabs_detail;

// Stacks caption, edit, optional message and optional hint in one box. The box owns them all, and
// the caller still has to place it in a layout. `number` is set only when a rule is passed, so
// callers without one must not use it.
CoinLabelledField coinLabelledField(const QString &label, const QString &name, QWidget *parent, const QString &hint,
                                    std::optional<TypedNumberRule> number) {
    CoinLabelledField out;
    out.box = new QWidget(parent);
    auto *layout = new QVBoxLayout(out.box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *caption = new QLabel(label, out.box);
    caption->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(AppColorScheme::light().onSurfaceVariant.name()));
    layout->addWidget(caption);
    out.edit = new QLineEdit(out.box);
    out.edit->setObjectName(name);
    out.edit->setAccessibleName(label);
    layout->addWidget(out.edit);
    if (number) {
        auto *message = new QLabel(out.box);
        message->setObjectName(name + QStringLiteral("Message"));
        layout->addWidget(message);
        out.number = new NumberInput(out.edit, *number, message);
        // Room for a message of two lines from the start, so none moves what stands below.
        message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Twice the line spacing plus 2: a font with 16 px lines reserves 34 px, whether or not a
        // message is showing.
        message->setFixedHeight(QFontMetrics(message->font()).lineSpacing() * 2 + 2);
    }
    if (!hint.isEmpty()) {
        auto *hintLabel = new QLabel(hint, out.box);
        hintLabel->setWordWrap(true);
        // A hint may take fewer than two lines but no more. The limit is measured before the 11 px
        // style below is applied, so it comes from the font the label has at this point.
        hintLabel->setMaximumHeight(hintLabel->fontMetrics().lineSpacing() * 2 + 2);
        hintLabel->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(AppColorScheme::light().onSurfaceVariant.name()));
        layout->addWidget(hintLabel);
    }
    return out;
}

// Puts two boxes into one row widget, which becomes their parent and deletes them with itself. The
// row is returned unplaced, for the caller to add to its column.
QWidget *coinFieldPair(QWidget *left, QWidget *right, bool stacked, QWidget *parent) {
    auto *row = new QWidget(parent);
    // The cast gives both branches of the conditional one common type, as the two layout classes
    // are siblings and do not convert to each other.
    QBoxLayout *layout = stacked ? static_cast<QBoxLayout *>(new QVBoxLayout(row)) : new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    left->setParent(row);
    right->setParent(row);
    // Side by side, boxes can differ in height because one may have a hint or a message line.
    // Aligning to the top keeps the captions level, and the equal stretch of 1 shares the width.
    // Stacked boxes need no alignment.
    layout->addWidget(left, 1, stacked ? Qt::Alignment() : Qt::AlignTop);
    layout->addWidget(right, 1, stacked ? Qt::Alignment() : Qt::AlignTop);
    return row;
}

AdminCoinTab::AdminCoinTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("coinTabScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll_);
}

// Swaps the scroll area's content for an empty column and returns it for the caller to fill. The
// column's parentWidget() is the content widget that new children should have as parent. Pointers
// a tab kept to widgets of the former content must be set again by the caller.
QVBoxLayout *AdminCoinTab::freshColumn() {
    const int windowWidth = CoinResponsive::windowWidth(this);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("coinTabContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(CoinResponsive::listPadding(windowWidth));
    column->setSpacing(12);
    auto *body = CoinResponsive::tabBody(content);
    // Read before the old widget is taken out, since the scroll bar's range depends on it. The
    // first call has no content and starts at 0.
    const int position = scroll_->widget() ? scroll_->verticalScrollBar()->value() : 0;
    // A press on the old content may be what led here: it goes once its signal has returned.
    if (auto *old = scroll_->takeWidget()) {
        // takeWidget() hands ownership to this method, so without the deferred delete each rebuild
        // would leak a whole widget tree. Hiding covers the time until the event loop deletes it.
        old->hide();
        old->deleteLater();
    }
    scroll_->setWidget(body);
    // The new content has not been filled or laid out yet, so the bar's maximum may still be too
    // small: setting 400 against a maximum of 0 would leave 0. Queuing the call lets the caller
    // fill the column first.
    QMetaObject::invokeMethod(
        scroll_, [scroll = QPointer<QScrollArea>(scroll_), position] { if (scroll) scroll->verticalScrollBar()->setValue(position); },
        Qt::QueuedConnection);
    return column;
}

// Opt-in for tabs that can be pulled to refresh. It works on the scroll area the base constructor
// made and puts the refresher into that same layout. onRefresh is called directly and not awaited,
// so it should start its work and return.
void AdminCoinTab::enableRefresh(std::function<void()> onRefresh) {
    refreshController_ = new EasyRefreshController(this);
    refresher_ = new EasyRefresher(refreshController_, scroll_, EasyRefresher::Options{}, this);
    layout()->addWidget(refresher_);
    auto *controller = refreshController_;
    refresher_->setOnRefresh([controller, onRefresh = std::move(onRefresh)] {
        onRefresh();
        // The tab shows the new figures when they arrive: the indicator goes back at once.
        controller->refreshCompleted();
    });
}

// ---- economy

EconomyTab::EconomyTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent) : AdminCoinTab(std::move(cubit), parent) {
    setObjectName(QStringLiteral("coinEconomyTab"));
    // The callback holds its own share of the cubit instead of reaching through the tab, so it
    // does not depend on the tab's members.
    const auto holder = cubit_;
    enableRefresh([holder] { detached(holder->loadAll(), "[AdminCoinPage]"); });
}

// Rebuilds the whole tab from the state. grid_ and flow_ are pointed at the new widgets here, as
// the former ones are deleted along with the old content.
void EconomyTab::render(const AdminCoinState &state) {
    // Without loaded figures the same layout is drawn from a default CoinEconomyStats, so the tab
    // needs no separate loading view.
    const CoinEconomyStats economy = state.economy.value_or(CoinEconomyStats{});
    const int windowWidth = CoinResponsive::windowWidth(this);
    auto *column = freshColumn();
    auto *content = column->parentWidget();
    column->addWidget(new HeroCard(economy, windowWidth, content));
    grid_ = new RatioGrid(CoinResponsive::statGridColumns(windowWidth), 12, economyTileRatio, content);
    grid_->setObjectName(QStringLiteral("coinEconomyGrid"));
    grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.economy.wallets")), coinCount(economy.wallets), QChar(0xE850)));
    grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.economy.reserved")), coinCount(economy.reserved), QChar(0xE897)));
    grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.economy.lifetime_earned")), coinCount(economy.lifetimeEarned),
                                  QChar(0xE8E5), coin_colors::normal));
    grid_->addCell(new CoinMetric(i18n(QStringLiteral("coin.admin.economy.lifetime_spent")), coinCount(economy.lifetimeSpent),
                                  QChar(0xE8E3), coin_colors::block));
    column->addWidget(grid_);
    column->addSpacing(8);
    column->addWidget(heading(i18n(QStringLiteral("coin.admin.economy.last_30_days")), content));
    // Both bars are measured against the same total, which makes them comparable: 300 credited and
    // 100 debited give 300/400 = 0.75 and 100/400 = 0.25.
    flow_ = new FlowBar(economy.credited30d, economy.debited30d, content);
    column->addWidget(flow_);
    column->addStretch();
}

// ---- configuration

ConfigTab::ConfigTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent) : AdminCoinTab(std::move(cubit), parent) {
    // Nothing is built yet: the first render() puts in either the spinner or the form.
    setObjectName(QStringLiteral("coinConfigTab"));
}

// Can be called with any number of states. Once build() has set filled_, further states are
// ignored, because rebuilding the form would discard what the user is typing.
void ConfigTab::render(const AdminCoinState &state) {
    if (filled_) return;
    if (!state.config) {
        // The spinner is made only while the scroll area is empty, so several states without a
        // configuration keep one spinner running instead of restarting it.
        if (!scrollArea()->widget()) {
            auto *column = freshColumn();
            column->addStretch();
            auto *spinner = new BusySpinner(32, AppColorScheme::light().primary, column->parentWidget());
            spinner->setObjectName(QStringLiteral("coinConfigLoading"));
            column->addWidget(spinner, 0, Qt::AlignHCenter);
            column->addStretch();
        }
        return;
    }
    build(*state.config);
}

// Fills the form and remembers what it was filled with. loaded_ and filledTexts_ are the reference
// save() compares against, so they must be taken from the same config as the shown texts.
void ConfigTab::build(const CoinConfig &config) {
    filled_ = true;
    loaded_ = config;
    const int windowWidth = CoinResponsive::windowWidth(this);
    const bool stacked = CoinResponsive::isMobileForm(windowWidth);
    auto *column = freshColumn();
    auto *content = column->parentWidget();
    const auto &fields = coinConfigFields();
    QList<QWidget *> boxes;
    // fields_, filledTexts_ and boxes grow together in the order of coinConfigFields(). save()
    // matches them to the entries by index, so an entry skipped in one list would shift those
    // after it.
    for (const auto &entry : fields) {
        auto field = coinLabelledField(i18n(QString::fromLatin1(entry.labelKey)), QString::fromLatin1(entry.key), content,
                                       entry.hintKey ? i18n(QString::fromLatin1(entry.hintKey)) : QString(), coinConfigFieldRule(entry));
        const QString text = coinConfigFieldText(config, entry);
        // Relies on coinLabelledField having been given a rule, as `number` would otherwise be
        // null.
        field.number->setText(text);
        fields_ << field.edit;
        filledTexts_ << text;
        boxes << field.box;
    }
    column->addWidget(heading(i18n(QStringLiteral("coin.admin.config.earning")), content));
    // The boxes are placed by fixed position, 0 to 7, so coinConfigFields() needs at least eight
    // entries and reordering them moves fields under other headings. A new entry also needs a line
    // here, or its box stays outside the layout.
    column->addWidget(coinFieldPair(boxes[0], boxes[1], stacked, content));
    column->addWidget(coinFieldPair(boxes[2], boxes[3], stacked, content));
    column->addWidget(heading(i18n(QStringLiteral("coin.admin.config.limits_fees")), content));
    column->addWidget(coinFieldPair(boxes[4], boxes[5], stacked, content));
    column->addWidget(boxes[6]);
    column->addWidget(heading(i18n(QStringLiteral("coin.admin.config.seller_earnings")), content));
    column->addWidget(boxes[7]);
    column->addSpacing(8);
    save_ = new QPushButton(materialGlyphIcon(QChar(0xE161), Qt::white, 18), i18n(QStringLiteral("coin.admin.config.save")), content);
    save_->setObjectName(QStringLiteral("coinConfigSave"));
    save_->setProperty("variant", QStringLiteral("filled"));
    connect(save_, &QPushButton::clicked, this, [this] { detached(save(), "[AdminCoinPage]"); });
    column->addWidget(save_);
    column->addStretch();
}

// Checks the edited fields, sends one body to the cubit and reports the outcome. The body is made
// from the loaded config, the current texts and the texts first filled in.
QCoro::Task<> ConfigTab::save() {
    QPointer<ConfigTab> self(this);
    QList<QString> texts;
    for (auto *field : fields_) texts << field->text();
    const auto &entries = coinConfigFields();
    for (int i = 0; i < texts.size() && i < entries.size(); ++i) {
        // Fields left as they were are not checked, so a stored value that the rule would refuse
        // does not block saving another field. Outer spaces do not count as an edit: " 5 " equals
        // "5".
        if (i < filledTexts_.size() && texts[i].trimmed() == filledTexts_[i].trimmed()) continue;
        // The message stands under the field itself; nothing is written while one is shown.
        if (auto *input = NumberInput::of(fields_[i]); input && !input->check()) {
            // Stops at the first refused field and puts the cursor there; later fields are not
            // checked until the next press.
            fields_[i]->setFocus();
            co_return;
        }
    }
    const JsonValue body = coinConfigSaveBody(loaded_, texts, filledTexts_);
    // A local share keeps the cubit alive during the await even if the tab is deleted meanwhile.
    const auto cubit = cubit_;
    std::exception_ptr failure;
    try {
        co_await cubit->updateConfig(body);
    } catch (...) {
        failure = std::current_exception();
    }
    // Success and failure both pass this test before any use of the tab, which is why the
    // exception is stored instead of being reported in the handler.
    if (!self) co_return;
    if (failure)
        AppMessage::error(self, coinFailureText(failure));
    else
        AppMessage::success(self, i18n(QStringLiteral("coin.admin.config.saved")));
}

// ---- issue and burn

MintBurnTab::MintBurnTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent) : AdminCoinTab(std::move(cubit), parent) {
    setObjectName(QStringLiteral("coinMintBurnTab"));
    // The form is laid out in the constructor, so the choice between stacked and side by side
    // comes from the window width at that moment.
    const bool stacked = CoinResponsive::isMobileForm(CoinResponsive::windowWidth(this));
    auto *column = freshColumn();
    auto *content = column->parentWidget();
    auto *intro = new QLabel(i18n(QStringLiteral("coin.admin.mint_burn.intro")), content);
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(4);
    auto user = coinLabelledField(i18n(QStringLiteral("coin.admin.mint_burn.user_id")), QStringLiteral("coinMintUserId"), content);
    // No decimals are allowed, as coins are counted in whole units. Passing a rule is also what
    // creates the NumberInput that run() reads through coinsInput_.
    auto coins = coinLabelledField(i18n(QStringLiteral("coin.admin.mint_burn.coins")), QStringLiteral("coinMintCoins"), content, {},
                                   TypedNumberRule{.decimals = 0});
    auto reason = coinLabelledField(i18n(QStringLiteral("coin.admin.mint_burn.reason")), QStringLiteral("coinMintReason"), content);
    userId_ = user.edit;
    coins_ = coins.edit;
    coinsInput_ = coins.number;
    reason_ = reason.edit;
    column->addWidget(coinFieldPair(user.box, coins.box, stacked, content));
    column->addWidget(reason.box);
    column->addSpacing(8);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    issue_ = new QPushButton(materialGlyphIcon(QChar(0xE145), Qt::white, 18), i18n(QStringLiteral("coin.admin.mint_burn.issue")), content);
    issue_->setObjectName(QStringLiteral("coinMintIssue"));
    issue_->setProperty("variant", QStringLiteral("filled"));
    burn_ = new QPushButton(materialGlyphIcon(QChar(0xE80E), Qt::white, 18), i18n(QStringLiteral("coin.admin.mint_burn.burn")), content);
    burn_->setObjectName(QStringLiteral("coinMintBurn"));
    burn_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:20px;padding:10px 16px;}")
                             .arg(coin_colors::block.name()));
    buttons->addWidget(issue_, 1);
    buttons->addWidget(burn_, 1);
    column->addLayout(buttons);
    column->addStretch();
    connect(issue_, &QPushButton::clicked, this, [this] { detached(run(true), "[AdminCoinPage]"); });
    connect(burn_, &QPushButton::clicked, this, [this] { detached(run(false), "[AdminCoinPage]"); });
}

// Locks both buttons together, because issuing and burning share the same fields and one operation
// at a time. busy_ is kept as well, so run() can refuse a call however it was started.
void MintBurnTab::setBusy(bool busy) {
    busy_ = busy;
    issue_->setEnabled(!busy);
    burn_->setEnabled(!busy);
}

// One path for both directions: validate, ask, send, report. `issue` selects the wording, the
// confirm colour and the cubit call. The values are copied into locals first, so what the dialog
// shows is what gets sent, even if the fields change in between.
QCoro::Task<> MintBurnTab::run(bool issue) {
    QPointer<MintBurnTab> self(this);
    if (busy_) co_return;
    const QString userId = userId_->text().trimmed();
    const QString reason = reason_->text().trimmed();
    // Text that is no whole number of coins keeps its own message under the field.
    if (!coinsInput_->check()) {
        coins_->setFocus();
        co_return;
    }
    // An input without a value counts as 0, which the test for coins <= 0 below turns into the
    // validation message.
    const double typed = coinsInput_->value().value_or(0.0);
    // Below 9e15 a double still holds each whole number exactly and fits qint64. Anything larger
    // becomes 0 and is refused below: 250 stays 250, while 1e16 ends in the validation message.
    const qint64 coins = typed < 9e15 ? qint64(typed) : 0;
    // Works on the trimmed texts: the id must have exactly 24 characters, so 23 are refused, and a
    // reason made of spaces counts as empty.
    if (userId.size() != 24 || coins <= 0 || reason.isEmpty()) {
        AppMessage::error(this, i18n(QStringLiteral("coin.admin.mint_burn.validation")));
        co_return;
    }
    const QString title = i18n(issue ? QStringLiteral("coin.admin.mint_burn.issue_confirm_title")
                                     : QStringLiteral("coin.admin.mint_burn.burn_confirm_title"));
    const QString body = i18n(
        QStringLiteral("coin.admin.mint_burn.confirm_body"),
        {{QStringLiteral("coins"), coinCount(coins)},
         {QStringLiteral("direction"), i18n(issue ? QStringLiteral("coin.admin.mint_burn.direction_to")
                                                  : QStringLiteral("coin.admin.mint_burn.direction_from"))},
         {QStringLiteral("userId"), userId},
         {QStringLiteral("reason"), reason}});
    // Title and message are built by callbacks that capture their strings by value, so they do not
    // refer back to this coroutine's locals.
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("coinMintBurnConfirm"),
               .title = [title](QWidget *parent) { return new QLabel(title, parent); },
               .message =
                   [body](QWidget *parent) {
                       auto *label = new QLabel(body, parent);
                       label->setWordWrap(true);
                       return label;
                   },
               .cancelText = i18n(QStringLiteral("common.cancel")),
               .confirmText = i18n(QStringLiteral("coin.confirm")),
               .cancelName = QStringLiteral("coinMintBurnCancel"),
               .confirmName = QStringLiteral("coinMintBurnYes"),
               .confirmColor = issue ? AppColorScheme::light().primary : coin_colors::block,
               .onConfirmColor = Qt::white});
    // Leaves before the buttons are locked; returning after setBusy(true) without undoing it would
    // leave them disabled.
    if (!dialog) co_return;
    // Held from the question on: a second confirmation would move the coins twice.
    setBusy(true);
    const QVariant answer = co_await dialog->result();
    if (!self) co_return;
    // A dialog that closes with an empty QVariant reads as false too, so only an explicit yes
    // moves coins. The buttons are released on this way out as well.
    if (!answer.toBool()) {
        self->setBusy(false);
        co_return;
    }
    const auto cubit = cubit_;
    std::exception_ptr failure;
    JsonValue result;
    try {
        if (issue)
            result = co_await cubit->issueCoins(userId, coins, reason);
        else
            result = co_await cubit->burnCoins(userId, coins, reason);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // Released before the outcome is examined, so the buttons work again after a failure too.
    self->setBusy(false);
    if (failure) {
        // The fields are left filled on failure, so the user can try again without retyping.
        AppMessage::error(self, coinFailureText(failure));
        co_return;
    }
    // The coins have moved by now, so an answer without a readable new_balance still counts as
    // success and shows "-" as the balance.
    const QString balance = coinAnswerText(result, "new_balance").value_or(QStringLiteral("-"));
    AppMessage::success(self, i18n(QStringLiteral("coin.admin.mint_burn.done"), {{QStringLiteral("balance"), balance}}));
    // Clearing the amount and the reason means another press fails validation instead of repeating
    // the same move. The user id stays for further work on that user.
    self->coins_->clear();
    self->reason_->clear();
}

} // namespace coin

#include "moc_admin_coin_tabs.cpp"
