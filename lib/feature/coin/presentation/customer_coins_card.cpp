/*
 * Shows a customer's coin balance, its worth and up to five recent movements, with a button that
 * opens the reward sheet. The first show event starts load(), which asks the repository and leaves
 * its outcome in view_, loading_ and hidden_; render() then rebuilds the body from those three.
 * After a reward was sent, openReward() runs load() again while the old figures stay in place. A
 * card without a customer hides itself in the constructor and asks for nothing.
 */
#include "feature/coin/presentation/customer_coins_card.h"

#include "core/di/service_locator.h"
#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "feature/coin/domain/coin_repository.h"
#include "feature/coin/presentation/reward_coins_sheet.h"
#include "shared/coin_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace coin {

namespace customer_coins_card_detail {

const QColor kSpent(0xD3, 0x2F, 0x2F);
const QColor kReceived(0x2E, 0x7D, 0x32);

// The value passes through a double, which holds whole numbers exactly up to 2^53, about 9 million
// billion.
QString grouped(qint64 value) {
    return MoneyFormatter::formatNumber(double(value), 0);
}

// The sign of the amount picks the arrow, its object name and the colour together. An amount of 0
// counts as received, as in coinTransactionAmount().
QWidget *transactionRow(const CoinTransaction &tx, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("coinTransactionRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(8);
    const bool spent = tx.amount < 0;
    const QColor color = spent ? kSpent : kReceived;
    auto *arrow = new QLabel(row);
    arrow->setObjectName(spent ? QStringLiteral("coinTxDown") : QStringLiteral("coinTxUp"));
    arrow->setPixmap(materialGlyphIcon(spent ? QChar(0xE5DB) : QChar(0xE5D8), color, 16).pixmap(16, 16));
    layout->addWidget(arrow);
    auto *label = new QLabel(coinTransactionLabel(tx), row);
    label->setObjectName(QStringLiteral("coinTxLabel"));
    // A long note would otherwise ask for its full width and push the card wider. With Ignored the
    // label takes what is left over, but at least 40.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(40);
    layout->addWidget(label, 1);
    // The month name follows the language chosen in the app, not the system's. A movement without
    // a time has no date label, and the text gets that room.
    if (tx.createdAt) {
        const QLocale locale(Localization::instance().languageCode());
        auto *date = new QLabel(locale.toString(tx.createdAt->toLocalTime(), QStringLiteral("d MMM")), row);
        date->setObjectName(QStringLiteral("coinTxDate"));
        date->setStyleSheet(QStringLiteral("font-size:11px;color:#9E9E9E;"));
        layout->addWidget(date);
    }
    auto *amount = new QLabel(coinTransactionAmount(tx.amount), row);
    amount->setObjectName(QStringLiteral("coinTxAmount"));
    amount->setStyleSheet(QStringLiteral("font-weight:700;color:%1;").arg(color.name()));
    layout->addWidget(amount);
    return row;
}

} // namespace customer_coins_card_detail

using namespace customer_coins_card_detail;

// A type such as "seller_reward" reads "seller reward". The replacement works on a copy, because
// replace() changes the string it is called on.
QString coinTransactionLabel(const CoinTransaction &transaction) {
    if (!transaction.note.isEmpty()) return transaction.note;
    return QString(transaction.type).replace(u'_', u' ');
}

// The minus is added by hand and the number passed on as positive, so -12 becomes U+2212 followed
// by 12 and not a hyphen.
QString coinTransactionAmount(qint64 amount) {
    if (amount < 0) return QStringLiteral("\u2212") + grouped(-amount);
    return QStringLiteral("+") + grouped(amount);
}

// The header and an empty body_ are built in either case, so transactionRows() works on a hidden
// card too.
CustomerCoinsCard::CustomerCoinsCard(std::optional<QString> customerId, std::optional<QString> customerName, QWidget *parent)
    : QFrame(parent), customerId_(std::move(customerId)), customerName_(std::move(customerName)) {
    setObjectName(QStringLiteral("CustomerCoinsCard"));
    setStyleSheet(QStringLiteral("QFrame#CustomerCoinsCard{background:white;border-radius:12px;}"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new CoinIcon(20, this));
    auto *title = new QLabel(i18n(QStringLiteral("coin.customer_coins.title")), this);
    title->setObjectName(QStringLiteral("coinCustomerTitle"));
    title->setStyleSheet(QStringLiteral("font-weight:700;"));
    header->addWidget(title, 1);
    layout->addLayout(header);
    body_ = new QWidget(this);
    bodyLayout_ = new QVBoxLayout(body_);
    bodyLayout_->setContentsMargins(0, 0, 0, 0);
    bodyLayout_->setSpacing(8);
    layout->addWidget(body_);
    if (!customerId_ || customerId_->isEmpty()) {
        // No customer: nothing to ask, and the card takes no room.
        loading_ = false;
        hidden_ = true;
        setVisible(false);
        return;
    }
    // Without a registered repository the pointer stays null, and load() hides the card when it is
    // first shown.
    if (sl.isRegistered<CoinRepository>()) repository_ = sl.get<CoinRepository>();
    render();
}

// Waiting for the first show spares the request for a card nobody opens. Show events come again,
// for instance when a tab is switched back, and started_ keeps them from loading anew.
void CustomerCoinsCard::showEvent(QShowEvent *event) {
    QFrame::showEvent(event);
    if (started_ || hidden_) return;
    started_ = true;
    detached(load(), "[CustomerCoinsCard]");
}

// Runs for the first show and again after a reward. loading_ is not set back to true for the
// second run, so no spinner replaces the known balance.
QCoro::Task<> CustomerCoinsCard::load() {
    QPointer<CustomerCoinsCard> self(this);
    if (!customerId_ || customerId_->isEmpty() || !repository_) {
        loading_ = false;
        hidden_ = true;
        render();
        co_return;
    }
    const auto repository = repository_;
    const QString id = *customerId_;
    std::optional<CustomerCoinView> view;
    bool forbidden = false;
    try {
        view = co_await repository->viewCustomerCoins(id);
    } catch (const AppException &e) {
        // Only this code hides the card. After any other failure it stays: with the title alone if
        // nothing was loaded before, else with the earlier view.
        forbidden = e.code == QStringLiteral("FORBIDDEN");
    } catch (...) {
    }
    // The card may have been deleted during the wait, so the members come after this check.
    if (!self) co_return;
    loading_ = false;
    if (view)
        view_ = std::move(view);
    else
        hidden_ = forbidden;
    render();
}

// Builds the body anew each time instead of updating labels. A hidden card returns early and keeps
// whatever body it had.
void CustomerCoinsCard::render() {
    setVisible(!hidden_);
    if (hidden_) return;
    while (auto *item = bodyLayout_->takeAt(0)) {
        // Hidden now and deleted later: the rebuild can follow from a click on the reward button,
        // which is among these widgets.
        if (auto *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // The old button lives on until its deferred deletion, so the QPointer would still give it out
    // through rewardButton().
    reward_ = nullptr;
    // Still loading gives a spinner; a failed first load leaves the body empty under the title.
    if (!view_) {
        if (loading_) {
            auto *spinner = new BusySpinner(18, AppColorScheme::light().primary, body_);
            spinner->setObjectName(QStringLiteral("coinCustomerLoading"));
            bodyLayout_->addWidget(spinner, 0, Qt::AlignLeft);
        }
        return;
    }
    const auto &v = *view_;
    auto *balance = new QWidget(body_);
    auto *balanceRow = new QHBoxLayout(balance);
    balanceRow->setContentsMargins(0, 0, 0, 0);
    balanceRow->setSpacing(10);
    balanceRow->addWidget(new CoinIcon(34, balance));
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    auto *coins = new QLabel(grouped(v.coins), balance);
    coins->setObjectName(QStringLiteral("coinCustomerBalance"));
    coins->setStyleSheet(QStringLiteral("font-size:24px;font-weight:700;"));
    lines->addWidget(coins);
    // Both amounts come ready in the view and no rate is applied here: dollars with two decimals,
    // riel (U+17DB) with none.
    auto *worth = new QLabel(QStringLiteral("\u2248 $") + MoneyFormatter::formatNumber(v.usd, 2) + QStringLiteral("  \u00B7  ") +
                                 grouped(v.khr) + QStringLiteral(" \u17DB"),
                             balance);
    worth->setObjectName(QStringLiteral("coinCustomerWorth"));
    worth->setStyleSheet(QStringLiteral("font-size:12px;color:#757575;"));
    lines->addWidget(worth);
    balanceRow->addLayout(lines, 1);
    bodyLayout_->addWidget(balance);
    if (!v.recent.isEmpty()) {
        auto *heading = new QLabel(i18n(QStringLiteral("coin.customer_coins.recent")), body_);
        heading->setObjectName(QStringLiteral("coinCustomerRecent"));
        heading->setStyleSheet(QStringLiteral("font-weight:600;font-size:12px;color:#616161;"));
        bodyLayout_->addWidget(heading);
        // Eight movements give five rows, three give three, in the order of the list.
        for (int i = 0; i < std::min<int>(5, int(v.recent.size())); ++i) bodyLayout_->addWidget(transactionRow(v.recent[i], body_));
    }
    reward_ = new QPushButton(materialGlyphIcon(QChar(0xE8F6), AppColorScheme::light().primary, 18),
                              i18n(QStringLiteral("coin.customer_coins.reward")), body_);
    reward_->setObjectName(QStringLiteral("coinCustomerReward"));
    reward_->setProperty("variant", QStringLiteral("outlined"));
    connect(reward_, &QPushButton::clicked, this, [this] { detached(openReward(), "[CustomerCoinsCard]"); });
    bodyLayout_->addWidget(reward_);
}

QList<QWidget *> CustomerCoinsCard::transactionRows() const {
    QList<QWidget *> rows;
    // isHidden() is true for a widget hidden itself, not for one whose parent is off screen, so
    // the rows are found even before the card is shown.
    for (auto *w : body_->findChildren<QWidget *>(QStringLiteral("coinTransactionRow"), Qt::FindDirectChildrenOnly))
        if (!w->isHidden()) rows << w;  // rows being replaced are hidden until they go
    return rows;
}

QCoro::Task<> CustomerCoinsCard::openReward() {
    if (!customerId_) co_return;
    QPointer<CustomerCoinsCard> self(this);
    // A name given by the caller wins. An empty one counts as none, and then the name from the
    // loaded view is used.
    std::optional<QString> name = customerName_ && !customerName_->isEmpty() ? customerName_ : std::nullopt;
    if (!name && view_) name = view_->name;
    const bool done = co_await RewardCoinsSheet::show(this, *customerId_, name);
    // A sheet that was left without a reward changes nothing, so there is no second request.
    if (!done || !self) co_return;
    // The card keeps what it shows until the new view arrives.
    co_await self->load();
}

} // namespace coin

#include "moc_customer_coins_card.cpp"
