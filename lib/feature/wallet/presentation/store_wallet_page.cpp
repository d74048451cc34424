/*
 * Builds the store wallet screen: one tab with the balance and its ledger, one with the withdrawal
 * form and the requests made so far. Both tabs share one StoreWalletCubit with the page. The page
 * listens to that cubit and hands each state to both tabs' render once a wallet is there; until
 * then it shows a loading, error or blank view. User actions travel the other way, as coroutines
 * that call the cubit and hold the tab by QPointer, since it may be gone when the answer comes.
 * Each tab keeps in shown_ the list it last drew, so a state with the same list doesn't rebuild
 * its rows or cards.
 */
#include "feature/wallet/presentation/store_wallet_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_guard.h"
#include "core/widgets/retranslate.h"
#include "feature/wallet/domain/repositories/wallet_repository.h"
#include "feature/wallet/presentation/store_wallet_cubit.h"
#include "feature/wallet/presentation/wallet_widgets.h"
#include "shared/account_mask.h"
#include "shared/lazy_card_list.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

namespace wallet {

namespace store_wallet_page_detail {

// These code points lie in Unicode's private use area, so they mean something only in an icon
// font. They go through materialGlyphIcon and not into label text.
inline constexpr QChar kError{0xE000};
inline constexpr QChar kArrowDown{0xE5DB};
inline constexpr QChar kArrowUp{0xE5D8};
inline constexpr QChar kHourglass{0xE88B};
inline constexpr QChar kWallet{0xE850};
inline constexpr QChar kPayments{0xEF63};
inline constexpr QChar kQr{0xEF6B};
inline constexpr QChar kClose{0xE5CD};
// The top byte is the alpha, here fully opaque, so these are read with QColor::fromRgba.
// QColor::name() then drops the alpha for style sheets: 0xFFE8F5E9 is written as #e8f5e9.
constexpr QRgb kMoneyIn = 0xFF388E3C;
constexpr QRgb kMoneyInBadge = 0xFFE8F5E9;
constexpr QRgb kAmber = 0xFFFFA000;
constexpr int kTileEstimate = 64;  // a ledger tile before it is built and measured

// Made on the first call and kept for the rest of the run. It is the light scheme in all cases,
// and callers bake its colours into style strings and pixmaps as they build their widgets.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// The given style must end with a semicolon, because another declaration is joined onto it:
// "font-size: 14px;" becomes "font-size: 14px; background: transparent;". Without it the two would
// run together and fail to parse. An empty name leaves the object name unset.
QLabel *text(const QString &value, const QString &style, QWidget *parent, const QString &name = {}) {
    auto *label = new QLabel(value, parent);
    if (!name.isEmpty()) label->setObjectName(name);
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return label;
}

// A label that reads the text of `key`, now and after every language change.
QLabel *translated(const QString &key, const QString &style, QWidget *parent, const QString &name = {}) {
    auto *label = text({}, style, parent, name);
    setTranslatedText(label, key);
    return label;
}

// The icon is painted into a pixmap once, with its colour in it, so a different colour or size
// needs a new pixmap and can't come from the style sheet.
QLabel *glyph(QChar icon, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(icon, color, size).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

// The rule selects by object name because QLabel is itself a QFrame: a rule by type, or one
// without a selector, would also reach the labels inside and give them a border of their own. The
// name must therefore be usable as a style sheet id, and a child must not carry the same one.
QFrame *card(QWidget *parent, const QString &name) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, colors().surface.name(), colors().outlineVariant.name()));
    return frame;
}

// Hands back the scroll area and, through the two references, the inner widget and its layout for
// the caller to fill. The layout is in place before setWidget, as QScrollArea expects, and the
// scroll area owns the column from then on. With no horizontal bar, long texts have to wrap to be
// read in full.
QScrollArea *scrollColumn(QWidget *parent, QWidget *&column, QVBoxLayout *&layout, const QString &name) {
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column = new QWidget;
    layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 24);
    layout->setSpacing(12);
    scroll->setWidget(column);
    return scroll;
}

// Empties the layout from the front until takeAt returns null. A layout item doesn't own its
// widget, so the two are released separately. Widgets inside a nested layout would be left behind;
// cardLayout_, the one layout passed here, holds its cards directly.
void clearLayout(QVBoxLayout *layout) {
    while (auto *item = layout->takeAt(0)) {
        if (auto *widget = item->widget()) {
            // Deletion waits for the event loop, because the redraw may have been started from a
            // signal of a button inside this very widget. Until then the widget still exists, so
            // it is hidden at once to keep it from showing among the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// Runs one load for a pull to refresh. The result is true when the load left an error in the
// state, so true means failure. The cubit is taken by value, which keeps it alive in the coroutine
// frame while the load runs.
QCoro::Task<bool> reload(std::shared_ptr<StoreWalletCubit> cubit) {
    auto loading = cubit->load();
    co_await std::move(loading);
    co_return cubit->state().error.has_value();
}

// One ledger entry: direction badge, kind, note and time, signed amount and hold chip.
QWidget *transactionTile(const StoreWalletTransaction &t, QWidget *parent) {
    // Zero counts as money in: an amount of 0 gets the down arrow, the money-in colour and a plus
    // sign.
    const bool in = t.amount >= 0;
    const QColor tone = in ? QColor::fromRgba(kMoneyIn) : colors().error;
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("transactionTile"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(12);
    auto *badge = new QLabel(tile);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(materialGlyphIcon(in ? kArrowDown : kArrowUp, tone, 20).pixmap(20, 20));
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                             .arg(in ? QColor::fromRgba(kMoneyInBadge).name() : colors().errorContainer.name()));
    row->addWidget(badge, 0, Qt::AlignTop);
    auto *middle = new QVBoxLayout;
    middle->setSpacing(2);
    // Kinds that have a text of their own. Another one, say "refund", is looked up as
    // wallet.type.other and not as a key that may not exist, so a new kind needs both an entry
    // here and its translation.
    static const QStringList known{QStringLiteral("credit"), QStringLiteral("debit"), QStringLiteral("payout"), QStringLiteral("commission")};
    middle->addWidget(text(i18n(QStringLiteral("wallet.type.") + (known.contains(t.type) ? t.type : QStringLiteral("other"))),
                           QStringLiteral("font-size: 14px; font-weight: 600;"), tile, QStringLiteral("type")));
    if (!t.note.isEmpty()) {
        // A payout names the store's account: it shows masked, as on the settings page.
        auto *note = text(withAccountIdsMasked(t.note), QStringLiteral("font-size: 12px; color: %1;").arg(colors().onSurfaceVariant.name()), tile,
                          QStringLiteral("note"));
        note->setWordWrap(true);
        // Room for two lines and two pixels more: a line spacing of 15 gives 32. What wraps beyond
        // that is cut off, which keeps a long note from stretching the tile.
        note->setMaximumHeight(note->fontMetrics().lineSpacing() * 2 + 2);
        middle->addWidget(note);
    }
    if (t.createdAt)
        middle->addWidget(text(walletTime(t.createdAt), QStringLiteral("font-size: 11px; color: %1;").arg(colors().onSurfaceVariant.name()),
                               tile, QStringLiteral("time")));
    row->addLayout(middle, 1);
    auto *right = new QVBoxLayout;
    right->setSpacing(4);
    // The sign is written here and the amount is passed without its own, so a negative number
    // can't show two. For -12.5 the text is the minus sign U+2212 followed by walletUsd(12.5).
    const QString sign = in ? QStringLiteral("+") : QString(QChar(0x2212));
    right->addWidget(text(sign + walletUsd(std::fabs(t.amount)), QStringLiteral("font-size: 14px; font-weight: 700; color: %1;").arg(tone.name()),
                          tile, QStringLiteral("amount")),
                     0, Qt::AlignRight);
    if (t.isPendingHold()) {
        auto *chip = text(i18n(QStringLiteral("wallet.pending")),
                          QStringLiteral("font-size: 11px; font-weight: 600; color: #7A4F00; background: %1; border-radius: 8px;"
                                         " padding: 1px 8px;")
                              .arg(QColor::fromRgba(kAmber).lighter(160).name()),
                          tile, QStringLiteral("pendingChip"));
        right->addWidget(chip, 0, Qt::AlignRight);
    }
    // Takes up the height left over, so that the amount and the chip stay at the top beside the
    // kind when a long note makes the tile taller.
    right->addStretch();
    row->addLayout(right);
    return tile;
}

} // namespace store_wallet_page_detail

namespace swp = store_wallet_page_detail;

// ---- balance tab

WalletBalanceTab::WalletBalanceTab(std::shared_ptr<StoreWalletCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("walletBalanceTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The ledger's tiles are built as they come into view, under the balance card and the heading.
    scroll_ = new LazyCardList(swp::kTileEstimate, 0, this, LazyCardList::RowHeights::measured);
    scroll_->setObjectName(QStringLiteral("walletBalanceScroll"));
    scroll_->setRowMargins(QMargins(16, 16, 16, 24));
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(12);

    auto *balance = swp::card(column, QStringLiteral("walletBalanceCard"));
    auto *balanceLayout = new QVBoxLayout(balance);
    balanceLayout->setContentsMargins(20, 18, 20, 18);
    balanceLayout->setSpacing(6);
    balanceLayout->addWidget(swp::translated(QStringLiteral("wallet.available"),
                                     QStringLiteral("font-size: 13px; color: %1;").arg(swp::colors().onSurfaceVariant.name()), balance));
    available_ = swp::text({}, QStringLiteral("font-size: 30px; font-weight: 700;"), balance, QStringLiteral("available"));
    balanceLayout->addWidget(available_);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(24);
    // Builds an icon with a caption above a value. The value label is stored through the
    // reference, which is how onHold_ and total_ get set; render relies on both, so neither call
    // below can be dropped on its own.
    auto figure = [&](QChar icon, const char *key, QLabel *&value, const QString &name) {
        auto *box = new QHBoxLayout;
        box->setSpacing(8);
        box->addWidget(swp::glyph(icon, swp::colors().onSurfaceVariant, 18, balance));
        auto *pair = new QVBoxLayout;
        pair->setSpacing(0);
        pair->addWidget(swp::translated(QString::fromLatin1(key),
                                QStringLiteral("font-size: 12px; color: %1;").arg(swp::colors().onSurfaceVariant.name()), balance));
        value = swp::text({}, QStringLiteral("font-size: 15px; font-weight: 600;"), balance, name);
        pair->addWidget(value);
        box->addLayout(pair);
        figures->addLayout(box);
    };
    figure(swp::kHourglass, "wallet.on_hold", onHold_, QStringLiteral("onHold"));
    figure(swp::kWallet, "wallet.total", total_, QStringLiteral("total"));
    figures->addStretch();
    balanceLayout->addLayout(figures);
    holdHint_ = swp::translated(QStringLiteral("wallet.hold_hint"),
                        QStringLiteral("font-size: 12px; color: %1;").arg(swp::colors().onSurfaceVariant.name()), balance,
                        QStringLiteral("holdHint"));
    holdHint_->setWordWrap(true);
    balanceLayout->addWidget(holdHint_);
    layout->addWidget(balance);

    layout->addWidget(swp::translated(QStringLiteral("wallet.ledger"), QStringLiteral("font-size: 16px; font-weight: 700;"), column,
                              QStringLiteral("ledgerHeading")));
    empty_ = swp::translated(QStringLiteral("wallet.empty"), QStringLiteral("font-size: 14px; color: %1;").arg(swp::colors().onSurfaceVariant.name()),
                     column, QStringLiteral("ledgerEmpty"));
    empty_->setAlignment(Qt::AlignCenter);
    layout->addWidget(empty_);
    scroll_->setHeader(column);
    // Stands below the last row. render shows it while a further page is being fetched and hides
    // it otherwise.
    moreIndicator_ = new QWidget;
    auto *moreRow = new QHBoxLayout(moreIndicator_);
    moreRow->setContentsMargins(0, 8, 0, 0);
    auto *spinner = new BusySpinner(24, swp::colors().primary, moreIndicator_);
    spinner->setObjectName(QStringLiteral("ledgerMore"));
    moreRow->addWidget(spinner, 0, Qt::AlignHCenter);
    scroll_->setFooter(moreIndicator_);

    controller_ = new EasyRefreshController(this);
    // The callback holds its own shared pointer to the cubit, so a refresh doesn't depend on this
    // tab's member while it runs.
    refresher_ = walletRefresher(controller_, scroll_, this, [cubit = cubit_] { return swp::reload(cubit); }, this);
    outer->addWidget(refresher_);
    // Every scroll report checks the end; a list shorter than the view asks at once.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { checkNearEnd(); });
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { checkNearEnd(); });
    // The ledger's kinds and chips are drawn in the language they were built in: draw them anew.
    onLanguageChange(this, [this] {
        // An empty shown_ differs from any list, even the same one or an empty one, and it also
        // rules out appending. The next render therefore goes through setRows, and the tiles are
        // built again with the new texts.
        shown_.reset();
        render(cubit_->state());
    });
}

// The controller was made with this tab as its parent, and child objects are deleted by the base
// class destructor after this body, so the pointer is still valid here.
WalletBalanceTab::~WalletBalanceTab() { controller_->dispose(); }

// Asks for the next ledger page when the view is close to the end. Nothing is asked before the
// first wallet has arrived, after the last page, or while a page is under way; the last matters
// because one scroll gesture reports many values.
void WalletBalanceTab::checkNearEnd() {
    const auto &s = cubit_->state();
    if (s.loadingMore || s.page >= s.totalPages || !s.wallet) return;
    const auto *bar = scroll_->verticalScrollBar();
    // A list shorter than the view has a maximum of 0, so its value of 0 passes at once and a page
    // is fetched without any scrolling. If the added rows lengthen the range, rangeChanged brings
    // control back here to check again.
    if (bar->value() >= bar->maximum() - nearEndPx) detached(cubit_->loadMore(), "[StoreWalletPage]");
}

// Shows one state. The page calls this once a wallet is there, but the language handler calls it
// directly and may come earlier; a default StoreWallet then fills the three figures.
void WalletBalanceTab::render(const StoreWalletState &state) {
    const StoreWallet wallet = state.wallet.value_or(StoreWallet{});
    available_->setText(walletUsd(wallet.available));
    onHold_->setText(walletUsd(wallet.reserved));
    total_->setText(walletUsd(wallet.balance));
    holdHint_->setVisible(wallet.reserved > 0);
    if (shown_ != state.transactions) {
        // A further page only adds its rows; anything else draws the ledger anew.
        const bool appended = shown_ && state.transactions.size() > shown_->size() &&
                              std::equal(shown_->cbegin(), shown_->cend(), state.transactions.cbegin());
        // Must be read before shown_ is replaced on the next line, or the number of rows to append
        // would come out as zero.
        const int before = shown_ ? int(shown_->size()) : 0;
        // The list is stored before the rows are announced, because the row builder reads from
        // shown_. For the same reason the builder given to setRows goes on working after an
        // append: it looks into the current list and not into a copy.
        shown_ = state.transactions;
        if (appended) {
            scroll_->appendRows(int(state.transactions.size()) - before);
        } else {
            const QPointer<WalletBalanceTab> self(this);
            scroll_->setRows(int(state.transactions.size()), [self](int row, QWidget *parent) -> QWidget * {
                // The builder is kept and called later, as tiles come into view. By then the tab
                // may be gone, or shown_ may be empty or shorter than it was, so it gives no
                // widget for such a row.
                if (!self || !self->shown_ || row >= self->shown_->size()) return nullptr;
                return swp::transactionTile(self->shown_->at(row), parent);
            });
        }
    }
    empty_->setVisible(state.transactions.isEmpty());
    moreIndicator_->setVisible(state.loadingMore);
}

// ---- withdraw tab

namespace store_wallet_page_detail {

// Sends a withdrawal the user has already confirmed and reports how it ended. The arguments are
// taken by value, as the coroutine outlives the call that started it and can't lean on the
// caller's variables.
QCoro::Task<> submitFlow(QPointer<WalletWithdrawTab> tab, std::shared_ptr<StoreWalletCubit> cubit, double amount,
                         std::optional<QString> note, std::optional<QString> accountRecord) {
    std::optional<QString> failure;
    try {
        auto sending = cubit->requestWithdrawal(amount, std::move(note), std::move(accountRecord));
        co_await std::move(sending);
    } catch (...) {
        // Turned into text inside the handler, because std::current_exception() has nothing to
        // return once the handler is left.
        failure = errorMessage(std::current_exception());
    }
    // The tab may have been closed while the request was under way. The request itself isn't taken
    // back by that; only the message and the clearing of the fields are skipped.
    if (!tab) co_return;
    if (failure) {
        AppMessage::error(tab, *failure);
        co_return;
    }
    // The fields are emptied on success alone. After a failure the typed amount and note stay, so
    // the user can try again.
    tab->amountField()->clear();
    tab->noteField()->clear();
    AppMessage::success(tab, i18n(QStringLiteral("wallet.withdraw.requested")));
}

// The account as the form and the question name it: the holder's name when known and the id
// masked, as the accounts list shows it (an id that came masked is shown as it came); without a
// known account, the store's Bakong account in words.
QString payoutAccountText(const std::optional<WalletPayoutAccount> &account) {
    if (!account) return i18n(QStringLiteral("wallet.withdraw.store_account"));
    const QString masked = account->accountId.contains(QChar(0x2022)) ? account->accountId : maskedAccountId(account->accountId);
    // A name made up of spaces is trimmed to nothing and treated as unknown, so the text is the
    // masked id alone and not an empty name followed by brackets.
    const QString name = account->fullName.value_or(QString()).trimmed();
    return name.isEmpty() ? masked : QStringLiteral("%1 (%2)").arg(name, masked);
}

// Money leaves the wallet: the question names the amount and the account before anything is sent.
QCoro::Task<> askThenSubmit(QPointer<WalletWithdrawTab> tab, std::shared_ptr<StoreWalletCubit> cubit, double amount,
                            std::optional<QString> note, QString account, std::optional<QString> accountRecord) {
    QPointer<ModalSheet> question =
        askBeforeAction(tab, {.title = i18n(QStringLiteral("wallet.withdraw.confirm_title")),
                              .message = i18n(QStringLiteral("wallet.withdraw.confirm_body"),
                                              {{QStringLiteral("amount"), walletUsd(amount)}, {QStringLiteral("account"), account}}),
                              .confirmText = i18n(QStringLiteral("wallet.withdraw.submit"))});
    // No sheet means nobody was asked, so nothing is sent.
    if (!question) co_return;
    auto answering = question->result();
    // Anything but a true answer counts as no. That includes an empty QVariant, which converts to
    // false.
    const bool confirmed = (co_await std::move(answering)).toBool();
    // submit() tested submitting before the question opened, but another request may have started
    // while it stood open, so it is tested again. The amount, note and account are those passed in
    // and aren't read from the form again: what is sent is what the question named.
    if (!confirmed || !tab || cubit->state().submitting) co_return;
    co_await submitFlow(tab, std::move(cubit), amount, std::move(note), std::move(accountRecord));
}

// Works like submitFlow, with no fields to clear. It doesn't touch the card either: cards are
// redrawn by render, when the list of withdrawals in the state differs from the one shown.
QCoro::Task<> cancelFlow(QPointer<WalletWithdrawTab> tab, std::shared_ptr<StoreWalletCubit> cubit, QString id) {
    std::optional<QString> failure;
    try {
        auto cancelling = cubit->cancelWithdrawal(std::move(id));
        co_await std::move(cancelling);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (!tab) co_return;
    if (failure) AppMessage::error(tab, *failure);
    else AppMessage::success(tab, i18n(QStringLiteral("wallet.withdraw.cancelled")));
}

// Builds a card as a snapshot of one request. Its texts are looked up once, here, so a change of
// status or language needs a new card. The status decides the extras: a QR button when approved,
// the payout reference when paid, a cancel button when pending.
QWidget *withdrawalCard(const StoreWithdrawal &w, WalletWithdrawTab *tab, QWidget *parent) {
    auto *frame = card(parent, QStringLiteral("withdrawalCard"));
    frame->setProperty("withdrawalId", w.id);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(text(walletUsd(w.amount), QStringLiteral("font-size: 16px; font-weight: 700;"), frame, QStringLiteral("amount")));
    top->addStretch();
    top->addWidget(new WithdrawalStatusChip(w.status, frame));
    column->addLayout(top);
    if (w.createdAt)
        column->addWidget(text(walletTime(w.createdAt), QStringLiteral("font-size: 12px; color: %1;").arg(colors().onSurfaceVariant.name()),
                               frame, QStringLiteral("time")));
    if (w.note && !w.note->isEmpty()) {
        auto *note = text(*w.note, QStringLiteral("font-size: 13px;"), frame, QStringLiteral("note"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    if (w.isApproved() && w.hasQr()) {
        auto *qr = new QPushButton(materialGlyphIcon(kQr, colors().primary, 18), i18n(QStringLiteral("wallet.withdraw.view_qr")), frame);
        qr->setObjectName(QStringLiteral("viewQr"));
        qr->setProperty("variant", QStringLiteral("outlined"));
        qr->setCursor(Qt::PointingHandCursor);
        // w refers to an element of the state's list, which may have been replaced by the time of
        // the click, so the handler keeps its own copy.
        const StoreWithdrawal shown = w;
        // The tab holds the dialog: a reload that redraws the cards leaves it open.
        const QPointer<WalletWithdrawTab> holder(tab);
        QObject::connect(qr, &QPushButton::clicked, frame, [holder, shown] {
            if (holder) WithdrawalQrDialog::open(holder, shown);
        });
        column->addWidget(qr, 0, Qt::AlignLeft);
    }
    if (w.isPaid() && w.payoutReference && !w.payoutReference->isEmpty())
        column->addWidget(text(i18n(QStringLiteral("wallet.withdraw.payout_ref"), {{QStringLiteral("ref"), *w.payoutReference}}),
                               QStringLiteral("font-size: 13px;"), frame, QStringLiteral("payoutRef")));
    if (w.isPending()) {
        auto *line = new QFrame(frame);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(colors().outlineVariant.name()));
        column->addWidget(line);
        auto *cancel = new QPushButton(materialGlyphIcon(kClose, colors().error, 18), i18n(QStringLiteral("common.cancel")));
        cancel->setObjectName(QStringLiteral("cancelWithdrawal"));
        cancel->setProperty("variant", QStringLiteral("text"));
        cancel->setCursor(Qt::PointingHandCursor);
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(colors().error.name()));
        // The tab is held weakly and the request by copy. The frame is the context of the
        // connection, so the handler goes away together with the card.
        const QPointer<WalletWithdrawTab> owner(tab);
        const StoreWithdrawal target = w;
        QObject::connect(cancel, &QPushButton::clicked, frame, [owner, target] {
            if (owner) owner->cancel(target);
        });
        auto *row = new QHBoxLayout;
        row->addStretch();
        // The same permission, wallet and manage, stands before the withdrawal form, so asking for
        // money and calling a request off depend on one right.
        row->addWidget(new PermissionGuard(cancel, QStringLiteral("wallet"), QStringLiteral("manage"), PermissionGuardMode::hide, frame));
        column->addLayout(row);
    }
    return frame;
}

} // namespace store_wallet_page_detail

// Lays out the header, the form and the list area once. Later, render changes texts, the submit
// button and the cards but never the input fields, so a reload doesn't disturb what is being
// typed.
WalletWithdrawTab::WalletWithdrawTab(std::shared_ptr<StoreWalletCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("walletWithdrawTab"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;
    auto *scroll = swp::scrollColumn(this, column, layout, QStringLiteral("walletWithdrawScroll"));

    auto *header = swp::card(column, QStringLiteral("withdrawHeader"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(20, 16, 20, 16);
    headerLayout->addWidget(swp::translated(QStringLiteral("wallet.withdraw.available"),
                                    QStringLiteral("font-size: 13px; color: %1;").arg(swp::colors().onSurfaceVariant.name()), header));
    available_ = swp::text({}, QStringLiteral("font-size: 26px; font-weight: 700;"), header, QStringLiteral("available"));
    headerLayout->addWidget(available_);
    layout->addWidget(header);

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("withdrawForm"));
    auto *formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(8);
    // Adds a caption and an input line to the form and stores the line through the reference,
    // which is how amount_ and note_ get set.
    auto field = [&](const char *key, const QString &name, QLineEdit *&edit, const QString &prefix) {
        formLayout->addWidget(swp::translated(QString::fromLatin1(key), QStringLiteral("font-size: 13px; font-weight: 600;"), form));
        edit = new QLineEdit(form);
        edit->setObjectName(name);
        edit->setMinimumHeight(40);
        // The prefix is a separate label and not part of the input, so amount_->text() gives what
        // was typed, without the dollar sign. The text margin makes room for it: a mark 12 pixels
        // wide moves the typed text 16 to the right.
        if (!prefix.isEmpty()) {
            // The mark sits inside the box, centred on the text line.
            auto *mark = new QLabel(prefix, edit);
            mark->setObjectName(QStringLiteral("prefix"));
            mark->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(swp::colors().onSurfaceVariant.name()));
            auto *inside = new QHBoxLayout(edit);
            inside->setContentsMargins(14, 0, 0, 0);
            inside->addWidget(mark, 0, Qt::AlignVCenter);
            inside->addStretch();
            edit->setTextMargins(mark->sizeHint().width() + 4, 0, 0, 0);
        }
        formLayout->addWidget(edit);
    };
    field("wallet.withdraw.amount", QStringLiteral("withdrawAmount"), amount_, QStringLiteral("$ "));
    auto *amountMessage = new QLabel(form);
    amountMessage->setObjectName(QStringLiteral("withdrawAmountMessage"));
    formLayout->addWidget(amountMessage);
    // Has to follow the call of field above, which creates amount_.
    useWithdrawAmountInput(amount_, amountMessage);
    field("wallet.withdraw.note", QStringLiteral("withdrawNote"), note_, {});
    account_ = swp::text({}, QStringLiteral("font-size: 13px; font-weight: 600;"), form, QStringLiteral("withdrawAccount"));
    account_->setWordWrap(true);
    formLayout->addWidget(account_);
    auto *hint = swp::translated(QStringLiteral("wallet.withdraw.hint"),
                         QStringLiteral("font-size: 12px; color: %1;").arg(swp::colors().onSurfaceVariant.name()), form);
    hint->setWordWrap(true);
    formLayout->addWidget(hint);
    submit_ = new QPushButton(materialGlyphIcon(swp::kPayments, swp::colors().onPrimaryContainer, 18), QString(), form);
    setTranslatedText(submit_, QStringLiteral("wallet.withdraw.submit"));
    submit_->setObjectName(QStringLiteral("withdrawSubmit"));
    submit_->setProperty("variant", QStringLiteral("filled"));
    submit_->setMinimumHeight(44);
    submit_->setCursor(Qt::PointingHandCursor);
    // A layout on the button itself holds the spinner at its left edge. While a request runs,
    // render shows the spinner and takes the icon away, so the two don't appear together.
    auto *submitRow = new QHBoxLayout(submit_);
    submitRow->setContentsMargins(16, 0, 16, 0);
    submitSpinner_ = new BusySpinner(18, swp::colors().onPrimaryContainer, submit_);
    submitRow->addWidget(submitSpinner_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    submitRow->addStretch();
    submitSpinner_->hide();
    formLayout->addWidget(submit_);
    connect(submit_, &QPushButton::clicked, this, [this] { submit(); });
    // Only the form sits inside the guard. The available amount and the list of requests are
    // outside it and don't depend on the manage permission.
    layout->addWidget(new PermissionGuard(form, QStringLiteral("wallet"), QStringLiteral("manage"), PermissionGuardMode::hide, column));

    layout->addWidget(swp::translated(QStringLiteral("wallet.withdraw.my_requests"), QStringLiteral("font-size: 16px; font-weight: 700;"),
                              column, QStringLiteral("requestsHeading")));
    cards_ = new QWidget(column);
    cardLayout_ = new QVBoxLayout(cards_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(10);
    layout->addWidget(cards_);
    noRequests_ = swp::translated(QStringLiteral("wallet.withdraw.no_requests"),
                          QStringLiteral("font-size: 14px; color: %1;").arg(swp::colors().onSurfaceVariant.name()), column,
                          QStringLiteral("noRequests"));
    noRequests_->setAlignment(Qt::AlignCenter);
    layout->addWidget(noRequests_);
    layout->addStretch();

    controller_ = new EasyRefreshController(this);
    outer->addWidget(walletRefresher(controller_, scroll, this, [cubit = cubit_] { return swp::reload(cubit); }, this));
    // What is typed stays; the account line and the request cards are said again in the new language.
    onLanguageChange(this, [this] {
        shown_.reset();
        render(cubit_->state());
    });
}

WalletWithdrawTab::~WalletWithdrawTab() { controller_->dispose(); }

void WalletWithdrawTab::render(const StoreWalletState &state) {
    available_->setText(walletUsd(state.wallet ? state.wallet->available : 0.0));
    // There are three cases. A listed answer without an account says there is none; a known
    // account is named with its id masked; and when the accounts haven't been listed,
    // payoutAccountText falls back to the store's account in words.
    const bool none = state.payoutAccountListed && !state.payoutAccount;
    account_->setText(none ? i18n(QStringLiteral("wallet.withdraw.no_account"))
                           : i18n(QStringLiteral("wallet.withdraw.pays_to"),
                                  {{QStringLiteral("account"), swp::payoutAccountText(state.payoutAccount)}}));
    submit_->setEnabled(!state.submitting);
    submitSpinner_->setVisible(state.submitting);
    submit_->setIcon(state.submitting ? QIcon() : materialGlyphIcon(swp::kPayments, swp::colors().onPrimaryContainer, 18));
    // Unlike the ledger, any difference rebuilds all the cards, since a request can change its
    // status in place. An equal list leaves the cards, and their buttons, as they are.
    if (shown_ != state.withdrawals) {
        swp::clearLayout(cardLayout_);
        for (const auto &w : state.withdrawals) cardLayout_->addWidget(swp::withdrawalCard(w, this, cards_));
        shown_ = state.withdrawals;
    }
    noRequests_->setVisible(state.withdrawals.isEmpty());
}

// Checks the form and then opens the question; nothing is sent from here directly. The order
// decides which message appears: a malformed amount comes first, then one above the balance, then
// a missing account. The first failure ends the attempt and leaves the input as it is.
void WalletWithdrawTab::submit() {
    if (cubit_->state().submitting) return;
    // Without a wallet, nothing counts as available.
    const double available = cubit_->state().wallet ? cubit_->state().wallet->available : 0.0;
    const auto amount = checkWithdrawAmount(amount_->text(), available);
    if (amount.check == WithdrawAmountCheck::invalid) {
        AppMessage::error(this, amount.error.value_or(i18n(QStringLiteral("wallet.withdraw.amount_invalid"))));
        return;
    }
    if (amount.check == WithdrawAmountCheck::exceedsAvailable) {
        AppMessage::error(this, i18n(QStringLiteral("wallet.withdraw.exceeds_available")));
        return;
    }
    // Only the store's own accounts list can say it has none; a wallet answer without its extra
    // naming leaves the question to name the store's account in words.
    const auto &account = cubit_->state().payoutAccount;
    if (cubit_->state().payoutAccountListed && !account) {
        AppMessage::error(this, i18n(QStringLiteral("wallet.withdraw.no_account")));
        return;
    }
    // A note of spaces alone is trimmed to nothing and passed on as no note; an empty account id
    // is likewise passed on as none.
    const QString note = note_->text().trimmed();
    const QString record = account ? account->id : QString();
    // The checked amount is in whole cents and is turned into dollars here: 1250 becomes 12.5. The
    // account is a reference into the cubit's state, so its text and id are copied into the
    // arguments before the coroutine waits for an answer.
    detached(swp::askThenSubmit(QPointer<WalletWithdrawTab>(this), cubit_, double(amount.cents) / 100.0,
                                note.isEmpty() ? std::nullopt : std::optional<QString>(note), swp::payoutAccountText(account),
                                record.isEmpty() ? std::nullopt : std::optional<QString>(record)),
             "[StoreWalletPage]");
}

// Asks before a pending request is called off. The argument belongs to the card that was clicked,
// and a redraw may remove that card while the dialog is open, so the id and the cubit are copied
// for the answer to use.
void WalletWithdrawTab::cancel(const StoreWithdrawal &withdrawal) {
    QPointer<ModalSheet> dialog = showConfirmDialog(
        this, {.objectName = QStringLiteral("WithdrawalCancelDialog"),
               .title = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("wallet.withdraw.cancel_title")), parent); },
               .message = [](QWidget *parent) { return new QLabel(i18n(QStringLiteral("wallet.withdraw.cancel_body")), parent); },
               .cancelText = i18n(QStringLiteral("common.no")),
               .confirmText = i18n(QStringLiteral("common.yes")),
               .cancelName = QStringLiteral("withdrawalCancelNo"),
               .confirmName = QStringLiteral("withdrawalCancelYes"),
               .confirmColor = swp::colors().error,
               .onConfirmColor = Qt::white});
    if (!dialog) return;
    const QPointer<WalletWithdrawTab> self(this);
    const auto cubit = cubit_;
    const QString id = withdrawal.id;
    connect(dialog, &ModalSheet::closed, dialog, [self, cubit, id](const QVariant &answer) {
        // Closing the dialog without a true answer cancels nothing, and neither does an answer
        // that comes after the tab is gone.
        if (!answer.toBool() || !self) return;
        detached(swp::cancelFlow(self, cubit, id), "[StoreWalletPage]");
    });
}

// ---- page

StoreWalletPage::StoreWalletPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StoreWalletPage"));
    auto repository = sl.maybeGet<WalletRepository>();
    // Without a repository the constructor ends here: there is no cubit, no tabs and no listener,
    // so render is never reached. The destructor tests cubit_ for this case.
    if (!repository) {
        showMissingService(this, i18n(QStringLiteral("wallet.title")), "[StoreWalletPage]");
        return;
    }
    cubit_ = std::make_shared<StoreWalletCubit>(std::move(repository));
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("walletTabs"));
    tabs_->addTab(i18n(QStringLiteral("wallet.tabs.balance")));
    tabs_->addTab(i18n(QStringLiteral("wallet.tabs.withdraw")));
    tabs_->setExpanding(true);
    tabs_->setDocumentMode(true);
    auto *bar = new CustomAppBar(i18n(QStringLiteral("wallet.title")), {}, tabs_, this);
    layout->addWidget(bar);
    // A tab bar keeps its texts as plain strings, so they have to be set again. The indexes 0 and
    // 1 follow the order of the addTab calls above.
    onLanguageChange(this, [this, bar] {
        bar->setTitle(i18n(QStringLiteral("wallet.title")));
        tabs_->setTabText(0, i18n(QStringLiteral("wallet.tabs.balance")));
        tabs_->setTabText(1, i18n(QStringLiteral("wallet.tabs.withdraw")));
    });

    // Holds four views, of which render picks one: loading, error, blank, or the two tabs.
    body_ = new QStackedWidget(this);
    loadingView_ = new QWidget(body_);
    auto *loadingLayout = new QVBoxLayout(loadingView_);
    loadingLayout->addWidget(new BusySpinner(36, swp::colors().primary, loadingView_), 0, Qt::AlignCenter);
    body_->addWidget(loadingView_);

    errorView_ = new QWidget(body_);
    errorView_->setObjectName(QStringLiteral("walletErrorRetry"));
    auto *errorLayout = new QVBoxLayout(errorView_);
    errorLayout->addStretch();
    errorLayout->addWidget(swp::glyph(swp::kError, swp::colors().error, 48, errorView_), 0, Qt::AlignHCenter);
    errorText_ = swp::text({}, QStringLiteral("font-size: 14px;"), errorView_, QStringLiteral("errorText"));
    errorText_->setAlignment(Qt::AlignCenter);
    errorText_->setWordWrap(true);
    errorLayout->addWidget(errorText_);
    auto *retry = new QPushButton(errorView_);
    setTranslatedText(retry, QStringLiteral("common.retry"));
    retry->setObjectName(QStringLiteral("walletRetry"));
    retry->setProperty("variant", QStringLiteral("filled"));
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch();
    connect(retry, &QPushButton::clicked, this, [cubit = cubit_] { detached(cubit->load(), "[StoreWalletPage]"); });
    body_->addWidget(errorView_);

    // Shown when there is no wallet, no load under way and no error, as can be the case before the
    // first load has begun.
    blankView_ = new QWidget(body_);
    body_->addWidget(blankView_);

    tabViews_ = new QStackedWidget(body_);
    balance_ = new WalletBalanceTab(cubit_, tabViews_);
    withdraw_ = new WalletWithdrawTab(cubit_, tabViews_);
    tabViews_->addWidget(balance_);
    tabViews_->addWidget(withdraw_);
    body_->addWidget(tabViews_);
    layout->addWidget(body_, 1);
    // The tab index is used directly as the index of the view, so the tabs must be added in the
    // same order as the views: balance is 0 and withdraw is 1.
    connect(tabs_, &QTabBar::currentChanged, tabViews_, &QStackedWidget::setCurrentIndex);

    // Comes after all the views are built, because render reaches into them, and before load, so
    // that no state change is missed. The direct call of render shows the state that is already
    // there.
    cubit_->listen(this, [this](const StoreWalletState &, const StoreWalletState &now) { render(now); });
    render(cubit_->state());
    detached(cubit_->load(), "[StoreWalletPage]");
}

StoreWalletPage::~StoreWalletPage() {
    // Handlers and running tasks hold the cubit too, so dropping this pointer alone might not end
    // it; it is closed explicitly. The pointer is null if the repository was missing.
    if (cubit_) cubit_->close();
}

// Chooses the view for a state. Once there is a wallet, loading and error no longer matter here,
// so a failed refresh leaves the tabs in place and doesn't replace them with the error view.
void StoreWalletPage::render(const StoreWalletState &state) {
    if (!state.wallet) {
        // Loading is tested before the error, so a retry shows the spinner even if the state still
        // carries the error of the last attempt.
        if (state.loading) body_->setCurrentWidget(loadingView_);
        else if (state.error) {
            errorText_->setText(*state.error);
            body_->setCurrentWidget(errorView_);
        } else body_->setCurrentWidget(blankView_);
        return;
    }
    // Both tabs are brought up to date, the hidden one too, because switching tabs changes just
    // the visible view and draws nothing anew.
    balance_->render(state);
    withdraw_->render(state);
    body_->setCurrentWidget(tabViews_);
}

} // namespace wallet
