// The administrators' coin console through its route at the stand-in: every tab at three widths, the
// configuration write merged into what was loaded, a typed minus refused and a grouped number sent
// whole, issue with its checks and confirmation, a cash-out card waiting for its action, the sellers
// tab's ids and policy, a risk event cleared, the page going while a request is held, and screenshots.
#include "coin_screen_fixture.h"

#include "core/theme/app_theme.h"
#include "feature/coin/presentation/admin_coin_cubit.h"
#include "feature/coin/presentation/admin_coin_page.h"
#include "feature/coin/presentation/admin_coin_parts.h"
#include "feature/coin/presentation/admin_coin_tabs.h"
#include "feature/coin/presentation/coin_cashouts_tab.h"
#include "feature/coin/presentation/coin_fraud_tab.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "feature/coin/presentation/coin_sellers_tab.h"
#include "feature/seller/presentation/seller_sections.h"
#include "seed/coin_seed.h"
#include "seed/order_seed.h"
#include "server_options.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace admin_coin_page_test {

using namespace coin;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

struct AdminCoinScreen : coin_screen_testing::CoinScreenStandin {
    QPointer<AdminCoinPage> page;

    void open(QSize size = {1440, 900}) {
        openWindow(size);
        page = qobject_cast<AdminCoinPage *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/coin-platform"), {}},
            [](QWidget *parent) { return seller::buildSectionPage(QStringLiteral("/coin-platform"), parent); }}));
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return page->body() == AdminCoinPage::Body::tabs && page->currentTab(); }));
        settle();
    }
    void showTab(int index) {
        auto *bar = page->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        settle();
    }
    template <class Tab>
    Tab *tab() const {
        return qobject_cast<Tab *>(page->currentTab());
    }
    // No text on the page is a bare translation key.
    void expectNoRawKeys() const {
        for (auto *label : page->findChildren<QLabel *>())
            if (label->isVisible()) EXPECT_FALSE(label->text().startsWith(QStringLiteral("coin."))) << label->text().toStdString();
        for (auto *button : page->findChildren<QPushButton *>())
            if (button->isVisible()) EXPECT_FALSE(button->text().startsWith(QStringLiteral("coin."))) << button->text().toStdString();
    }
};

TEST_F(AdminCoinScreen, EveryTabAtThreeWidths) {
    signInAs(demo::admin());
    struct Width {
        int width;
        int statColumns;
        int fraudColumns;
        int cashoutColumns;  // 1: a list, no grid
    };
    for (const Width w : {Width{1440, 4, 5, 3}, Width{800, 2, 3, 2}, Width{390, 2, 2, 1}}) {
        SCOPED_TRACE(w.width);
        open({w.width, 900});
        auto *economy = tab<EconomyTab>();
        ASSERT_TRUE(economy);
        ASSERT_TRUE(economy->grid());
        EXPECT_EQ(economy->grid()->columns(), w.statColumns);
        EXPECT_EQ(economy->grid()->cells().size(), 4);
        EXPECT_TRUE(economy->flowBar());
        expectNoRawKeys();

        showTab(1);
        auto *fraud = tab<FraudTab>();
        ASSERT_TRUE(fraud);
        ASSERT_TRUE(waitUntil([&] { return fraud->summaryGrid() && !page->cubit()->state().fraudLoading; }));
        settle();
        EXPECT_EQ(fraud->summaryGrid()->columns(), w.fraudColumns);
        EXPECT_FALSE(fraud->cards().isEmpty());
        EXPECT_EQ(fraud->bandChips().size(), 4);
        expectNoRawKeys();

        showTab(2);
        ASSERT_TRUE(tab<SellersTab>());
        EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("coinSellersEmpty")));

        showTab(3);
        auto *cashouts = tab<CashoutsTab>();
        ASSERT_TRUE(cashouts);
        EXPECT_FALSE(cashouts->cards().isEmpty());
        if (w.cashoutColumns == 1) {
            EXPECT_FALSE(cashouts->grid());
        } else {
            ASSERT_TRUE(cashouts->grid());
            EXPECT_EQ(cashouts->grid()->columns(), w.cashoutColumns);
        }
        for (auto *card : cashouts->cards()) EXPECT_EQ(card->cashout().status, QStringLiteral("pending"));
        expectNoRawKeys();

        showTab(4);
        auto *config = tab<ConfigTab>();
        ASSERT_TRUE(config);
        EXPECT_EQ(config->fields().size(), 8);
        expectNoRawKeys();

        showTab(5);
        auto *mint = tab<MintBurnTab>();
        ASSERT_TRUE(mint);
        // Side by side on wide windows, one under the other on a phone.
        const bool stacked = mint->coinsField()->mapTo(mint, QPoint()).y() > mint->userIdField()->mapTo(mint, QPoint()).y();
        EXPECT_EQ(stacked, w.width < 600);
        expectNoRawKeys();
    }
}

TEST_F(AdminCoinScreen, SavingTheConfigurationKeepsWhatTheConsoleDoesNotShow) {
    signInAs(demo::admin());
    open();
    showTab(4);
    auto *config = tab<ConfigTab>();
    ASSERT_TRUE(config);
    const auto fields = config->fields();
    EXPECT_EQ(fields[5]->text(), QStringLiteral("7"));  // 0.07 as a percentage
    fields[0]->setText(QStringLiteral("12"));
    fields[3]->clear();
    standin.clearRequests();
    click(config->saveButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n(QStringLiteral("coin.admin.config.saved"))); }));
    const auto writes = requestsTo(QStringLiteral("admin/coins/config"), QStringLiteral("PUT"));
    ASSERT_EQ(writes.size(), 1);
    const Json body = bodyOf(writes[0]);
    EXPECT_EQ(body["economy"]["earn_rate_per_dollar"], 12);
    EXPECT_FALSE(body["economy"].contains("referral_bonus"));
    EXPECT_EQ(body["economy"]["expiry_days"], 365);
    EXPECT_EQ(body["fraud"]["block_score"], 80);
    EXPECT_EQ(body["seller"]["withdrawal_fee_pct"].dump(), "0.07");
    EXPECT_EQ(body["seller"]["min_cashout_coins"], 1000);
    EXPECT_EQ(writes[0].headers.value(QStringLiteral("x-device-id")), deviceId);
    // The server's answer is the state's configuration now; the fields keep what was typed.
    EXPECT_EQ((*page->cubit()->state().config->economy)["earn_rate_per_dollar"], 12);
    EXPECT_EQ(fields[0]->text(), QStringLiteral("12"));
}

TEST_F(AdminCoinScreen, ATypedMinusIsRefusedInWordsAndAGroupedCapIsSavedWhole) {
    signInAs(demo::admin());
    open();
    showTab(4);
    auto *config = tab<ConfigTab>();
    ASSERT_TRUE(config);
    QLineEdit *cap = config->fields()[4];
    const auto &entry = coinConfigFields()[4];
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "not active");
        testing_support::TypingWindow typing;
        ASSERT_TRUE(typing.enter(active, host, cap));
        QTest::keyClick(cap, Qt::Key_End);
        while (!cap->text().isEmpty()) QTest::keyClick(cap, Qt::Key_Backspace);
        QTest::keyClick(cap, Qt::Key_Minus);
        QTest::keyClicks(cap, QStringLiteral("5"));
        EXPECT_EQ(cap->text(), QStringLiteral("-5")) << "the minus is not dropped";
        standin.clearRequests();
        click(config->saveButton());
        const QString refused = i18n(QString::fromLatin1(entry.labelKey)) + QStringLiteral(": ") + *coinConfigTextError(QStringLiteral("-5"), entry);
        ASSERT_TRUE(waitUntil([&] { return messages().contains(refused); })) << messages().join(u'|').toStdString();
        EXPECT_TRUE(requestsTo(QStringLiteral("admin/coins/config"), QStringLiteral("PUT")).isEmpty());
        EXPECT_EQ(cap->text(), QStringLiteral("-5"));

        QTest::keyClick(cap, Qt::Key_Home);
        QTest::keyClick(cap, Qt::Key_Delete);
        QTest::keyClick(cap, Qt::Key_End);
        QTest::keyClicks(cap, QStringLiteral(",000"));
        EXPECT_EQ(cap->text(), QStringLiteral("5,000"));
        click(config->saveButton());
        ASSERT_TRUE(waitUntil([&] { return !requestsTo(QStringLiteral("admin/coins/config"), QStringLiteral("PUT")).isEmpty(); }));
        const Json body = bodyOf(requestsTo(QStringLiteral("admin/coins/config"), QStringLiteral("PUT"))[0]);
        EXPECT_EQ(body["fraud"]["daily_earn_cap"].dump(), "5000");
        EXPECT_EQ(body["fraud"]["block_score"], 80);
        EXPECT_EQ(cap->text(), QStringLiteral("5,000"));
    }
}

TEST_F(AdminCoinScreen, IssuingChecksTheInputAsksAndClearsTheAmount) {
    signInAs(demo::admin());
    open();
    showTab(5);
    auto *mint = tab<MintBurnTab>();
    ASSERT_TRUE(mint);
    const QString user = standin::seed::orderCustomerId(3);
    struct Bad {
        QString user, coins, reason;
    };
    const Bad bad[] = {{user.left(23), QStringLiteral("10"), QStringLiteral("x")},
                       {user + QStringLiteral("a"), QStringLiteral("10"), QStringLiteral("x")},
                       {user, QStringLiteral("0"), QStringLiteral("x")},
                       {user, QStringLiteral("-5"), QStringLiteral("x")},
                       {user, QStringLiteral("abc"), QStringLiteral("x")},
                       {user, QStringLiteral("10"), QStringLiteral("   ")}};
    for (const auto &input : bad) {
        mint->userIdField()->setText(input.user);
        mint->coinsField()->setText(input.coins);
        mint->reasonField()->setText(input.reason);
        click(mint->issueButton());
        EXPECT_EQ(openSheet(), nullptr) << input.coins.toStdString();
    }
    EXPECT_TRUE(messages().contains(i18n(QStringLiteral("coin.admin.mint_burn.validation"))));

    mint->userIdField()->setText(QStringLiteral("  ") + user);
    mint->coinsField()->setText(QStringLiteral(" 40 "));
    mint->reasonField()->setText(QStringLiteral(" Goodwill "));
    click(mint->issueButton());
    ModalSheet *dialog = openSheet();
    ASSERT_TRUE(dialog);
    dialog->finishAnimationForTesting();
    const qint64 before = balanceOf(user);
    standin.clearRequests();
    click(dialog->findChild<QPushButton *>(QStringLiteral("coinMintBurnYes")));
    ASSERT_TRUE(waitUntil([&] { return mint->coinsField()->text().isEmpty(); }));
    const auto issues = requestsTo(QStringLiteral("admin/coins/issue"), QStringLiteral("POST"));
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(bodyOf(issues[0]), (Json{{"user_id", user.toStdString()}, {"coins", 40}, {"reason", "Goodwill"}}));
    EXPECT_TRUE(mint->reasonField()->text().isEmpty());
    EXPECT_EQ(mint->userIdField()->text().trimmed(), user);
    const QString done = messages().join(u'|');
    EXPECT_TRUE(done.contains(QString::number(before + 40))) << done.toStdString();
    EXPECT_EQ(requestsTo(QStringLiteral("admin/coins/economy")).size(), 1);  // the economy reloads
}

TEST_F(AdminCoinScreen, ACashoutCardWaitsForItsAction) {
    signInAs(demo::admin());
    open();
    showTab(3);
    auto *cashouts = tab<CashoutsTab>();
    ASSERT_TRUE(cashouts);
    const int before = int(cashouts->cards().size());
    ASSERT_GE(before, 2);
    standin.holdAnswers(QStringLiteral("/process"));
    CashoutCard *card = cashouts->cards().first();
    const QString id = card->cashout().id;
    click(card->approveButton());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // A second press on the same card sends nothing; the other cards stay usable.
    for (auto *c : tab<CashoutsTab>()->cards()) {
        const bool same = c->cashout().id == id;
        EXPECT_EQ(c->approveButton()->isEnabled(), !same);
        EXPECT_EQ(c->rejectButton()->isEnabled(), !same);
        EXPECT_EQ(c->paidButton()->isEnabled(), !same);
    }
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    EXPECT_TRUE(messages().contains(i18n(QStringLiteral("coin.admin.cashouts.processed"),
                                         {{QStringLiteral("action"), i18n(QStringLiteral("coin.admin.cashouts.approve"))}})));
    ASSERT_TRUE(waitUntil([&] { return int(tab<CashoutsTab>()->cards().size()) == before - 1; }));
    EXPECT_EQ(requestsTo(QStringLiteral("/process")).size(), 1);
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("/process"))[0]), (Json{{"action", "approve"}}));
}

TEST_F(AdminCoinScreen, TheSellersTabRefusesBadIdsAndWritesThePolicy) {
    signInAs(demo::admin());
    open();
    showTab(2);
    auto *sellers = tab<SellersTab>();
    ASSERT_TRUE(sellers);
    standin.clearRequests();
    for (const QString &id : {QStringLiteral("short"), QStringLiteral("66a1b2c3d4e5f6071829/a4b"), QStringLiteral("66a1b2c3d4e5f607182..a4b")}) {
        sellers->storeIdField()->setText(id);
        click(sellers->loadButton());
    }
    EXPECT_TRUE(messages().contains(i18n(QStringLiteral("coin.admin.sellers.invalid_id"))));
    EXPECT_TRUE(requestsTo(QStringLiteral("/policy")).isEmpty());

    // BB01 has its own policy: low limits, flagged, no cash-outs.
    const QString store = demo::storeBattambangId();
    sellers->storeIdField()->setText(store);
    QTest::keyClick(sellers->storeIdField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sellers->loadedStoreId() == store && sellers->saveButton(); }));
    settle();
    EXPECT_EQ(sellers->dailyField()->text(), QStringLiteral("100"));
    EXPECT_EQ(sellers->weeklyField()->text(), QStringLiteral("300"));
    EXPECT_EQ(sellers->maxPromosField()->text(), QStringLiteral("2"));
    EXPECT_FALSE(sellers->withdrawalSwitch()->isChecked());
    EXPECT_TRUE(sellers->flaggedSwitch()->isChecked());
    EXPECT_TRUE(sellers->flagReasonField()->isVisible());
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("coinFlaggedChip")));

    sellers->weeklyField()->clear();
    sellers->flaggedSwitch()->setChecked(false);
    EXPECT_FALSE(sellers->flagReasonField()->isVisible());
    standin.clearRequests();
    click(sellers->saveButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n(QStringLiteral("coin.admin.sellers.saved"))); }));
    const auto writes = requestsTo(QStringLiteral("/policy"), QStringLiteral("PUT"));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(bodyOf(writes[0]), (Json{{"daily_reward_limit", 100},
                                       {"weekly_reward_limit", 0},
                                       {"max_active_promotions", 2},
                                       {"withdrawal_enabled", false},
                                       {"flagged", false},
                                       {"flag_reason", "Unusual reward volume"}}));
    // Saved, then read again.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/policy"), QStringLiteral("GET")).size() == 1; }));
}

TEST_F(AdminCoinScreen, ClearingAnEventSendsNoReverseAndNoBlankNote) {
    signInAs(demo::admin());
    open();
    showTab(1);
    auto *fraud = tab<FraudTab>();
    ASSERT_TRUE(waitUntil([&] { return fraud->summaryGrid() && !page->cubit()->state().fraudLoading; }));
    settle();
    // The review band chip reloads the queue with that band only.
    standin.clearRequests();
    click(fraud->bandChips()[1]);
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().fraudLoading && page->cubit()->state().riskBandFilter; }));
    settle();
    const auto reads = requestsTo(QStringLiteral("fraud/events"));
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0].query.queryItemValue(QStringLiteral("band")), QStringLiteral("review"));
    for (auto *card : fraud->cards()) EXPECT_EQ(card->riskEvent().band, QStringLiteral("review"));

    RiskEventCard *open = nullptr;
    for (auto *card : fraud->cards())
        if (card->riskEvent().isOpen()) open = card;
    ASSERT_TRUE(open);
    const QString id = open->riskEvent().id;
    click(open->reviewButton());
    ModalSheet *dialog = openSheet();
    ASSERT_TRUE(dialog);
    dialog->finishAnimationForTesting();
    auto *content = qobject_cast<ResolveEventDialog *>(dialog->content());
    ASSERT_TRUE(content);
    content->reverseBox()->setChecked(true);
    content->noteField()->setPlainText(QStringLiteral("   "));
    standin.clearRequests();
    click(content->clearButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n(QStringLiteral("coin.admin.fraud.resolved"))); }));
    const auto resolves = requestsTo(QStringLiteral("/resolve"), QStringLiteral("POST"));
    ASSERT_EQ(resolves.size(), 1);
    EXPECT_TRUE(resolves[0].path.contains(id));
    EXPECT_EQ(bodyOf(resolves[0]), (Json{{"decision", "cleared"}}));
    // The queue reloads with the band still chosen.
    const auto again = requestsTo(QStringLiteral("fraud/events"));
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.last().query.queryItemValue(QStringLiteral("band")), QStringLiteral("review"));

    // A top risky user brings back every band.
    if (!tab<FraudTab>()->riskyRows().isEmpty()) {
        click(tab<FraudTab>()->riskyRows().first());
        ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().fraudLoading; }));
        EXPECT_FALSE(page->cubit()->state().riskBandFilter);
    }
}

TEST_F(AdminCoinScreen, ThePageGoingWhileALoadIsHeldTouchesNothing) {
    signInAs(demo::admin());
    standin.holdAnswers(QStringLiteral("admin/coins/economy"));
    openWindow({1440, 900});
    page = qobject_cast<AdminCoinPage *>(navigator->push(PageRoute{
        RouteSettings{QStringLiteral("/coin-platform"), {}},
        [](QWidget *parent) { return seller::buildSectionPage(QStringLiteral("/coin-platform"), parent); }}));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body(), AdminCoinPage::Body::progress);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    const auto holder = page->cubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(holder->isClosed());
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_FALSE(holder->state().economy);
}

TEST_F(AdminCoinScreen, AFailedFirstLoadOffersARetry) {
    // A seller is no platform administrator: every console read is refused.
    signInAs(demo::seller(), demo::storePhnomPenhId());
    openWindow({1440, 900});
    page = qobject_cast<AdminCoinPage *>(navigator->push(PageRoute{
        RouteSettings{QStringLiteral("/coin-platform"), {}},
        [](QWidget *parent) { return seller::buildSectionPage(QStringLiteral("/coin-platform"), parent); }}));
    ASSERT_TRUE(waitUntil([&] { return page->body() == AdminCoinPage::Body::retry; }));
    settle();
    auto *retry = page->findChild<CoinRetry *>();
    ASSERT_TRUE(retry);
    EXPECT_FALSE(page->cubit()->state().error->isEmpty());
    standin.clearRequests();
    click(retry->button());
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("admin/coins/economy")).size() == 1; }));
}

TEST_F(AdminCoinScreen, Screenshots) {
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    signInAs(demo::admin());
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000), QSize(390, 844)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            open(size);
            const auto name = [&](const char *what) {
                return QStringLiteral("coin_console_%1_%2_%3x%4.png")
                    .arg(QString::fromLatin1(what), QString::fromLatin1(language))
                    .arg(size.width())
                    .arg(size.height());
            };
            testing_support::saveScreenshot(host, name("economy"));
            if (size.width() != 390) {
                showTab(1);
                ASSERT_TRUE(waitUntil([&] { return tab<FraudTab>()->summaryGrid() && !page->cubit()->state().fraudLoading; }));
                settle();
                testing_support::saveScreenshot(host, name("fraud"));
                showTab(3);
                testing_support::saveScreenshot(host, name("cashouts"));
                showTab(4);
                testing_support::saveScreenshot(host, name("config"));
            }
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace admin_coin_page_test
