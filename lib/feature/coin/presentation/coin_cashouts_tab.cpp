/*
 * Lists cash-outs as cards under a row of status chips and carries out the approve, reject and
 * paid actions pressed on them. render() rebuilds the whole column from the state it is handed and
 * keeps a copy in last_. A press travels from the card through onAction to process(), which asks
 * for confirmation, sends the action through the cubit, renders last_ again and reports the
 * outcome. busy_ holds the ids whose action is on its way, so a card rebuilt in the meantime comes
 * up disabled. The tab can be destroyed during any wait, so process() checks a QPointer before it
 * touches the tab again.
 */
#include "feature/coin/presentation/coin_cashouts_tab.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/retranslate.h"
#include "feature/coin/presentation/admin_coin_parts.h"
#include "shared/coin_label.h"
#include "shared/coin_responsive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace coin {

namespace {

// The account a cash-out is paid to, empty when none was given.
QString payoutAccountOf(const CoinCashout &cashout) { return cashout.bakongAccount.value_or(QString()).trimmed(); }

} // namespace

// Builds the card once from its own copy of the record. Nothing updates it afterwards: a new
// status or busy flag shows only when render() makes another card. `busy` decides whether the
// buttons are enabled, the status decides which ones exist.
CashoutCard::CashoutCard(const CoinCashout &cashout, bool busy,
                         std::function<void(const CoinCashout &, const QString &)> onAction, QWidget *parent)
    : QFrame(parent), cashout_(cashout) {
    // The style sheet below selects by this name. QLabel and the divider are QFrames too, so a
    // selector on the bare type would draw the border around them as well; change the name in both
    // places.
    setObjectName(QStringLiteral("coinCashoutCard"));
    const AppColorScheme c = AppColorScheme::light();
    setStyleSheet(QStringLiteral("QFrame#coinCashoutCard{background:%1;border:1px solid %2;border-radius:16px;}")
                      .arg(c.surface.name(), c.outlineVariant.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    // Only the exact lower-case text "bakong" gives the QR glyph; any other method gets the bank
    // glyph. The upper-casing below is for display alone.
    qr_ = cashout.method == QLatin1String("bakong");
    auto *icon = new QLabel(this);
    icon->setObjectName(qr_ ? QStringLiteral("coinCashoutQr") : QStringLiteral("coinCashoutBank"));
    icon->setPixmap(materialGlyphIcon(qr_ ? QChar(0xEF6B) : QChar(0xE84F), c.onSurface, 18).pixmap(18, 18));
    top->addWidget(icon);
    auto *method = new QLabel(cashout.method.toUpper(), this);
    method->setStyleSheet(QStringLiteral("font-weight:700;"));
    top->addWidget(method, 1);
    top->addWidget(statusChip(cashout.status, this));
    layout->addLayout(top);
    QFont summaryFont = font();
    summaryFont.setPixelSize(15);
    summaryFont.setWeight(QFont::DemiBold);
    auto *summary = new CoinLabel(i18n(QStringLiteral("coin.admin.cashouts.summary"),
                                       {{QStringLiteral("coins"), coinCount(cashout.coins)},
                                        {QStringLiteral("cash"), MoneyFormatter::formatNumber(cashout.cashAmount, 2)},
                                        {QStringLiteral("fee"), coinCount(cashout.feeCoins)}}),
                                  18, summaryFont, c.onSurface, Qt::AlignVCenter, this);
    summary->setObjectName(QStringLiteral("coinCashoutSummary"));
    layout->addWidget(summary);
    // payoutAccountOf() trims, so an account of blanks counts as none and gets no line.
    if (const QString account = payoutAccountOf(cashout); !account.isEmpty()) {
        auto *to = new QLabel(i18n(QStringLiteral("coin.admin.cashouts.to"), {{QStringLiteral("account"), account}}), this);
        to->setObjectName(QStringLiteral("coinCashoutTo"));
        to->setWordWrap(true);
        to->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(c.onSurfaceVariant.name()));
        layout->addWidget(to);
    }
    // Takes up the spare height, so in a cell taller than its content the divider and buttons sit
    // at the bottom.
    layout->addStretch();
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    // Adds each button to the row in the order of the calls, after the stretch: they stand at the
    // right, reject before approve.
    const auto make = [&](const char *key, const char *name, const char *variant) {
        auto *button = new QPushButton(this);
        setTranslatedText(button, QString::fromLatin1(key));
        button->setObjectName(QString::fromLatin1(name));
        button->setProperty("variant", QString::fromLatin1(variant));
        button->setEnabled(!busy);
        // Three actions share a grid card's width: the application's wide button padding cut them.
        button->setStyleSheet(QStringLiteral("padding: 6px 10px; min-width: 0px;"));
        buttons->addWidget(button);
        return button;
    };
    // A pending cash-out is approved or rejected, an approved one paid, a paid or rejected one
    // takes nothing: paying skips no approval.
    QList<std::pair<QPushButton *, QString>> actions;
    if (cashout.status == QLatin1String("pending")) {
        reject_ = make("coin.admin.cashouts.reject", "coinCashoutReject", "outlined");
        // setStyleSheet() replaces the whole sheet, so the colour is appended to what make() set;
        // passed alone it would lose the narrow padding.
        reject_->setStyleSheet(reject_->styleSheet() + QStringLiteral(" color:%1;").arg(coin_colors::block.name()));
        approve_ = make("coin.admin.cashouts.approve", "coinCashoutApprove", "outlined");
        actions << std::pair{reject_, QStringLiteral("reject")} << std::pair{approve_, QStringLiteral("approve")};
    }
    if (cashout.status == QLatin1String("approved")) {
        paid_ = make("coin.admin.cashouts.mark_paid", "coinCashoutPaid", "filled");
        actions << std::pair{paid_, QStringLiteral("paid")};
    }
    // The divider shows only above buttons: a pending card has two actions, an approved one has
    // one, and a card in another status has none and hides it.
    line->setVisible(!actions.isEmpty());
    // The names bound here refer into `actions`, which is gone once the constructor returns, so
    // each handler copies its action text.
    for (const auto &[button, action] : actions)
        connect(button, &QPushButton::clicked, this, [this, onAction, action = action] {
            // The card's buttons wait for the answer before another press counts.
            for (auto *b : {reject_, approve_, paid_})
                if (b) b->setEnabled(false);
            // The callback gets the card's own record; process() takes it by value, so the action
            // keeps its data when this card is replaced.
            onAction(cashout_, action);
        });
    layout->addLayout(buttons);
}

CashoutsTab::CashoutsTab(std::shared_ptr<AdminCoinCubit> cubit, QWidget *parent) : AdminCoinTab(std::move(cubit), parent) {
    setObjectName(QStringLiteral("coinCashoutsTab"));
    // The callback holds its own share of the cubit and nothing of the tab, so a refresh under way
    // does not depend on the tab staying alive.
    const auto holder = cubit_;
    enableRefresh([holder] { detached(holder->refreshCashouts(), "[AdminCoinPage]"); });
}

void CashoutsTab::render(const AdminCoinState &state) {
    // Stored before the early returns below, so process() can redraw whatever was shown last.
    // process() passes last_ itself, in which case `state` refers to this member: changing last_
    // further down would change the state being drawn.
    last_ = state;
    // Only the layout with several columns makes a grid; clearing first keeps grid() null on the
    // loading, empty and one-column paths.
    grid_ = nullptr;
    const int windowWidth = CoinResponsive::windowWidth(this);
    auto *column = freshColumn();
    auto *content = column->parentWidget();
    const auto holder = cubit_;
    auto *chips = new CoinWrapRow(8, content);
    chips->setObjectName(QStringLiteral("coinCashoutStatuses"));
    for (const auto &status : statusValues()) {
        const QString label = status.isEmpty() ? i18n(QStringLiteral("coin.admin.cashouts.filter_all")) : statusLabel(status);
        const QColor color = status.isEmpty() ? AppColorScheme::light().primary : statusColor(status);
        // The selected chip follows the state, not the press: it moves when a state with the new
        // status is rendered.
        auto *chip = coinFilterChip(label, color, status == state.cashoutStatus, QStringLiteral("coinCashoutStatus"), chips);
        chip->setProperty("status", status);
        connect(chip, &QPushButton::clicked, this, [holder, status] { detached(holder->refreshCashouts(status), "[AdminCoinPage]"); });
        chips->add(chip);
    }
    column->addWidget(chips);
    // The spinner stands in only while there is nothing to show; a reload with cards present
    // leaves them on screen. The chips are already placed, so the status can be changed while
    // loading.
    if (state.cashoutsLoading && state.cashouts.isEmpty()) {
        column->addSpacing(24);
        column->addWidget(new BusySpinner(28, AppColorScheme::light().primary, content), 0, Qt::AlignHCenter);
        column->addStretch();
        return;
    }
    if (state.cashouts.isEmpty()) {
        column->addSpacing(120);
        // Pending has its own text for an empty list; every other choice, "all" included, shares
        // the second one.
        const QString empty = state.cashoutStatus == QLatin1String("pending") ? QStringLiteral("coin.admin.cashouts.empty")
                                                                              : QStringLiteral("coin.admin.cashouts.empty_status");
        column->addWidget(coinCentredText(i18n(empty), QStringLiteral("coinCashoutsEmpty"), content));
        column->addStretch();
        return;
    }
    // The cards call back through a guarded pointer, so a call that comes after the tab is gone
    // does nothing.
    const QPointer<CashoutsTab> self(this);
    const auto onAction = [self](const CoinCashout &cashout, const QString &action) {
        if (self) detached(self->process(cashout, action), "[AdminCoinPage]");
    };
    const int columns = CoinResponsive::listGridColumns(windowWidth);
    // In one column the cards go straight into the layout and take their natural height; with
    // more, the grid shapes them by a fixed ratio.
    if (columns == 1) {
        for (const auto &cashout : state.cashouts)
            column->addWidget(new CashoutCard(cashout, busy_.contains(cashout.id), onAction, content));
    } else {
        const double ratio = CoinResponsive::widthClass(windowWidth) == CoinWidthClass::desktop ? 0.78 : 0.82;
        grid_ = new RatioGrid(columns, 12, [ratio](double) { return ratio; }, content);
        grid_->setObjectName(QStringLiteral("coinCashoutGrid"));
        for (const auto &cashout : state.cashouts) grid_->addCell(new CashoutCard(cashout, busy_.contains(cashout.id), onAction));
        column->addWidget(grid_);
    }
    column->addStretch();
}

const QStringList &CashoutsTab::statusValues() {
    static const QStringList values{QStringLiteral("pending"), QStringLiteral("approved"), QStringLiteral("paid"),
                                    QStringLiteral("rejected"), QString()};
    return values;
}

// The chips share one object name and are found in the order they were created, which is the order
// of statusValues().
QList<QPushButton *> CashoutsTab::statusChips() const {
    return findChildren<QPushButton *>(QStringLiteral("coinCashoutStatus"));
}

// Searched anew on each call, so no list of cards has to be kept in step with render().
QList<CashoutCard *> CashoutsTab::cards() const {
    return findChildren<CashoutCard *>();
}

// Both arguments are taken by value because they must live in the coroutine across its waits; a
// reference into the card would dangle once render() replaced it.
QCoro::Task<> CashoutsTab::process(CoinCashout cashout, QString action) {
    QPointer<CashoutsTab> self(this);
    {
        // Approving and paying move the cash, rejecting gives the coins back: one mis-click must
        // do none of them.
        const auto key = [&action](const char *approve, const char *reject, const char *paid) {
            // Any action other than approve and reject gets the paid text.
            return QString::fromLatin1(action == QLatin1String("approve") ? approve : action == QLatin1String("reject") ? reject : paid);
        };
        const QString account = payoutAccountOf(cashout);
        const QVariantMap named{{QStringLiteral("cash"), MoneyFormatter::formatUsd(cashout.cashAmount)},
                                {QStringLiteral("coins"), coinCount(cashout.coins)},
                                {QStringLiteral("account"), account}};
        QPointer<ModalSheet> question = askBeforeAction(
            this, {.title = i18n(key("coin.admin.cashouts.approve_title", "coin.admin.cashouts.reject_title", "coin.admin.cashouts.paid_title")),
                   .message = i18n(account.isEmpty() ? QStringLiteral("coin.admin.cashouts.confirm_body_no_account")
                                                     : QStringLiteral("coin.admin.cashouts.confirm_body"),
                                   named),
                   .confirmText = cashoutActionLabel(action),
                   .destructive = action == QLatin1String("reject")});
        if (!question) co_return;
        auto answering = question->result();
        // An invalid QVariant converts to false, so a sheet that closes without a value counts as
        // a no.
        const bool confirmed = (co_await std::move(answering)).toBool();
        if (!self) co_return;
        if (!confirmed) {
            self->render(self->last_);  // gives the card its buttons back
            co_return;
        }
    }
    // Marked only after the confirmation. The press has already disabled the buttons on screen;
    // the mark is for cards that render() builds before the answer arrives.
    busy_.insert(cashout.id);
    // A local share keeps the cubit alive through the call even if the tab, and cubit_ with it, is
    // destroyed meanwhile.
    const auto cubit = cubit_;
    std::exception_ptr failure;
    try {
        co_await cubit->processCashout(cashout.id, action);
    } catch (...) {
        // Kept for later, so success and failure go through the same clean-up below before either
        // message appears.
        failure = std::current_exception();
    }
    if (!self) co_return;
    // The id must leave busy_ before the redraw, or the new card would come up disabled. last_ may
    // by now be a newer state than the one the press was made on.
    self->busy_.remove(cashout.id);
    self->render(self->last_);
    if (failure)
        AppMessage::error(self, coinFailureText(failure));
    else
        AppMessage::success(self, i18n(QStringLiteral("coin.admin.cashouts.processed"),
                                       {{QStringLiteral("action"), cashoutActionLabel(action)}}));
}

} // namespace coin

#include "moc_coin_cashouts_tab.cpp"
