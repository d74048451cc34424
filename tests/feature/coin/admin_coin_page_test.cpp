// The administrators' coin console through its route at the stand-in: every tab at three widths, the
// configuration write merged into what was loaded, a typed minus refused and a grouped number sent
// whole, issue with its checks and confirmation, a cash-out card waiting for its action, every
// cash-out move asked first, the sellers tab's ids and policy, a risk event cleared, the page going
// while a request is held, and screenshots.
#include "coin_screen_fixture.h"

#include "core/theme/app_theme.h"
#include "feature/coin/presentation/admin_coin_cubit.h"
#include "feature/coin/presentation/admin_coin_page.h"
#include "feature/coin/presentation/admin_coin_parts.h"
#include "feature/coin/presentation/admin_coin_tabs.h"
#include "core/utils/money_formatter.h"
#include "feature/coin/presentation/coin_cashouts_tab.h"
#include "feature/coin/presentation/coin_fraud_tab.h"
#include "feature/coin/presentation/coin_config_form.h"
#include "feature/coin/presentation/coin_sellers_tab.h"
#include "feature/seller/presentation/seller_sections.h"
#include "seed/coin_seed.h"
#include "seed/order_seed.h"
#include "server_options.h"
#include "support/readable_controls.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeySequence>
#include <QSet>
#include <QTabBar>
#include <QTest>

#include <functional>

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

TEST_F(AdminCoinScreen, TabsShowAnAmpersandAsItIsAndFollowTheLanguage) {
    signInAs(demo::admin());
    open();
    auto *bar = page->tabBar();
    const char *keys[] = {"coin.admin.tabs.economy",  "coin.admin.tabs.fraud",  "coin.admin.tabs.sellers",
                          "coin.admin.tabs.cashouts", "coin.admin.tabs.config", "coin.admin.tabs.mint_burn"};
    const auto expectTabs = [&] {
        for (int i = 0; i < bar->count(); ++i) {
            const QString label = bar->tabText(i);
            // No letter is taken as a shortcut, and what shows is the translation itself.
            EXPECT_TRUE(QKeySequence::mnemonic(label).isEmpty()) << label.toStdString();
            EXPECT_EQ(QString(label).replace(QStringLiteral("&&"), QStringLiteral("&")),
                      i18n(QString::fromLatin1(keys[i])));
        }
    };
    ASSERT_EQ(bar->count(), int(AdminCoinPage::tabCount));
    EXPECT_EQ(i18n(QStringLiteral("coin.admin.tabs.mint_burn")), QStringLiteral("Issue & burn"));
    expectTabs();
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_NE(bar->tabText(0), QStringLiteral("Economy"));
    expectTabs();
}

TEST_F(AdminCoinScreen, CashoutActionsReadWholeAtEveryWidthInBothLanguages) {
    const testing_support::AppLookScope look;
    signInAs(demo::admin());
    for (const int width : {800, 1280}) {
        open(QSize(width, 900));
        showTab(3);
        auto *cashouts = tab<CashoutsTab>();
        ASSERT_TRUE(cashouts);
        ASSERT_FALSE(cashouts->cards().isEmpty());
        for (const char *language : {"en", "km"}) {
            SCOPED_TRACE(std::to_string(width) + " " + language);
            Localization::instance().setLanguage(QLatin1String(language));
            settle();
            for (auto *card : cashouts->cards()) EXPECT_EQ(testing_support::clippedControls(card), QStringList());
        }
        Localization::instance().setLanguage(QStringLiteral("en"));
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
        const QPoint saveAt = config->saveButton()->mapTo(host, QPoint(4, 4));
        click(config->saveButton());
        // Refused in words under the field itself, and the button stays where it was.
        auto *message = cap->parentWidget()->findChild<QLabel *>(QString::fromLatin1(entry.key) + QStringLiteral("Message"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), *coinConfigTextError(QStringLiteral("-5"), entry));
        EXPECT_EQ(config->saveButton()->mapTo(host, QPoint(4, 4)), saveAt);
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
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

TEST_F(AdminCoinScreen, TheIssueAmountTakesWhatIsTypedAndRefusesItUnderTheField) {
    signInAs(demo::admin());
    open();
    showTab(5);
    auto *mint = tab<MintBurnTab>();
    ASSERT_TRUE(mint);
    QLineEdit *coins = mint->coinsField();
    auto *message = mint->findChild<QLabel *>(QStringLiteral("coinMintCoinsMessage"));
    ASSERT_TRUE(message);
    testing_support::retypeKeyByKey(mint->userIdField(), standin::seed::orderCustomerId(2));
    testing_support::retypeKeyByKey(mint->reasonField(), QStringLiteral("Goodwill"));
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "not active");
        testing_support::TypingWindow typing;
        ASSERT_TRUE(typing.enter(active, host, coins));
        for (const char *refused : {"-5", "12a", "2.5"}) {
            SCOPED_TRACE(refused);
            QTest::keyClick(coins, Qt::Key_End);
            while (!coins->text().isEmpty()) QTest::keyClick(coins, Qt::Key_Backspace);
            QTest::keyClicks(coins, QString::fromLatin1(refused));
            EXPECT_EQ(coins->text(), QString::fromLatin1(refused)) << "nothing typed is dropped";
            EXPECT_FALSE(message->text().isEmpty());
            const QPoint where = mint->issueButton()->mapTo(host, QPoint(4, 4));
            click(mint->issueButton());
            EXPECT_EQ(openSheet(), nullptr);
            EXPECT_EQ(coins->text(), QString::fromLatin1(refused));
            EXPECT_EQ(mint->issueButton()->mapTo(host, QPoint(4, 4)), where) << "the message moved the button";
        }
        while (!coins->text().isEmpty()) QTest::keyClick(coins, Qt::Key_Backspace);
        QTest::keyClicks(coins, QStringLiteral("1,250"));
        EXPECT_TRUE(message->text().isEmpty());
        click(mint->issueButton());
        ModalSheet *dialog = openSheet();
        ASSERT_TRUE(dialog);
        dialog->finishAnimationForTesting();
        bool named = false;
        for (auto *label : dialog->findChildren<QLabel *>()) named = named || label->text().contains(QStringLiteral("1,250"));
        EXPECT_TRUE(named) << "the question names the amount typed";
        click(dialog->findChild<QPushButton *>(QStringLiteral("coinMintBurnCancel")));
        ASSERT_TRUE(waitUntil([&] { return !openSheet() && mint->issueButton()->isEnabled(); }));
    }
    EXPECT_TRUE(requestsTo(QStringLiteral("admin/coins/issue")).isEmpty());
}

TEST_F(AdminCoinScreen, IssueAndBurnWaitForTheMoveSoTwoConfirmationsMoveOnce) {
    signInAs(demo::admin());
    open();
    showTab(5);
    auto *mint = tab<MintBurnTab>();
    ASSERT_TRUE(mint);
    const QString user = standin::seed::orderCustomerId(4);
    for (const bool issue : {true, false}) {
        SCOPED_TRACE(issue ? "issue" : "burn");
        const QString path = issue ? QStringLiteral("admin/coins/issue") : QStringLiteral("admin/coins/burn");
        testing_support::retypeKeyByKey(mint->userIdField(), user);
        testing_support::retypeKeyByKey(mint->coinsField(), QStringLiteral("25"));
        testing_support::retypeKeyByKey(mint->reasonField(), QStringLiteral("Goodwill"));
        const qint64 before = balanceOf(user);
        standin.clearRequests();
        standin.holdAnswers(path);
        // A person confirms, then presses again while the first move is on its way and confirms
        // whatever question comes.
        for (int press = 0; press < 2; ++press) {
            QPushButton *button = issue ? mint->issueButton() : mint->burnButton();
            click(button);
            if (ModalSheet *dialog = openSheet()) {
                dialog->finishAnimationForTesting();
                click(dialog->findChild<QPushButton *>(QStringLiteral("coinMintBurnYes")));
            }
            if (press == 0) {
                ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
                EXPECT_FALSE(mint->issueButton()->isEnabled());
                EXPECT_FALSE(mint->burnButton()->isEnabled());
            }
        }
        standin.releaseHeldAnswers();
        ASSERT_TRUE(waitUntil([&] { return mint->issueButton()->isEnabled() && mint->coinsField()->text().isEmpty(); }));
        EXPECT_EQ(requestsTo(path, QStringLiteral("POST")).size(), 1);
        EXPECT_EQ(balanceOf(user), before + (issue ? 25 : -25));
        EXPECT_TRUE(mint->burnButton()->isEnabled());
    }
}

TEST_F(AdminCoinScreen, ACashoutCardWaitsForItsAction) {
    signInAs(demo::admin());
    open();
    showTab(3);
    auto *cashouts = tab<CashoutsTab>();
    ASSERT_TRUE(cashouts);
    const int before = int(cashouts->cards().size());
    ASSERT_GE(before, 2);
    // Approve and reject ask first, naming the cash and where it goes; a cancel sends nothing and
    // gives the card its buttons back.
    for (const bool approve : {true, false}) {
        CashoutCard *asked = tab<CashoutsTab>()->cards().first();
        const CoinCashout shown = asked->cashout();
        click(approve ? asked->approveButton() : asked->rejectButton());
        const QString question = testing_support::answerActionQuestion(host, false);
        EXPECT_TRUE(question.contains(MoneyFormatter::formatUsd(shown.cashAmount)) &&
                    question.contains(shown.bakongAccount.value()))
            << question.toStdString();
        settle();
        EXPECT_EQ(requestsTo(QStringLiteral("/process")).size(), 0);
        EXPECT_TRUE(tab<CashoutsTab>()->cards().first()->approveButton()->isEnabled());
    }
    standin.holdAnswers(QStringLiteral("/process"));
    CashoutCard *card = tab<CashoutsTab>()->cards().first();
    const QString id = card->cashout().id;
    click(card->approveButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // A second press on the same card sends nothing; the other cards stay usable.
    for (auto *c : tab<CashoutsTab>()->cards()) {
        const bool same = c->cashout().id == id;
        EXPECT_EQ(c->approveButton()->isEnabled(), !same);
        EXPECT_EQ(c->rejectButton()->isEnabled(), !same);
        EXPECT_FALSE(c->paidButton()) << "a pending cash-out is approved before it is paid";
    }
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    EXPECT_TRUE(messages().contains(i18n(QStringLiteral("coin.admin.cashouts.processed"),
                                         {{QStringLiteral("action"), i18n(QStringLiteral("coin.admin.cashouts.approve"))}})));
    ASSERT_TRUE(waitUntil([&] { return int(tab<CashoutsTab>()->cards().size()) == before - 1; }));
    EXPECT_EQ(requestsTo(QStringLiteral("/process")).size(), 1);
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("/process"))[0]), (Json{{"action", "approve"}}));
}

TEST_F(AdminCoinScreen, AnApprovedCashoutIsListedByItsStatusAndMarkedPaid) {
    signInAs(demo::admin());
    open();
    showTab(3);
    const auto storedStatus = [&](const QString &id) {
        return QString::fromStdString(documents().get(standin::seed::kCoinCashouts, id)->value("status", std::string()));
    };
    const auto chip = [&](const QString &status) -> QPushButton * {
        for (auto *c : tab<CashoutsTab>()->statusChips())
            if (c->property("status").toString() == status) return c;
        return nullptr;
    };
    const auto showStatus = [&](const QString &status) {
        click(chip(status));
        ASSERT_TRUE(waitUntil([&] {
            const auto &s = page->cubit()->state();
            return s.cashoutStatus == status && !s.cashoutsLoading;
        }));
        settle();
        ASSERT_TRUE(chip(status)->isChecked());
        for (auto *card : tab<CashoutsTab>()->cards()) EXPECT_EQ(card->cashout().status, status);
    };
    ASSERT_EQ(tab<CashoutsTab>()->statusChips().size(), CashoutsTab::statusValues().size());
    ASSERT_TRUE(chip(QStringLiteral("pending"))->isChecked());

    CashoutCard *pending = tab<CashoutsTab>()->cards().first();
    const QString id = pending->cashout().id;
    click(pending->approveButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return storedStatus(id) == QStringLiteral("approved"); }));
    ASSERT_TRUE(waitUntil([&] {
        for (auto *card : tab<CashoutsTab>()->cards())
            if (card->cashout().id == id) return false;
        return true;
    }));

    // The approved one is found under its status, with payment as its only action.
    showStatus(QStringLiteral("approved"));
    CashoutCard *approved = nullptr;
    for (auto *card : tab<CashoutsTab>()->cards())
        if (card->cashout().id == id) approved = card;
    ASSERT_TRUE(approved);
    EXPECT_FALSE(approved->approveButton());
    EXPECT_FALSE(approved->rejectButton());
    ASSERT_TRUE(approved->paidButton());
    standin.clearRequests();
    click(approved->paidButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return storedStatus(id) == QStringLiteral("paid"); }));
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n(QStringLiteral("coin.admin.cashouts.processed"),
                                                               {{QStringLiteral("action"), i18n(QStringLiteral("coin.admin.cashouts.mark_paid"))}})); }));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("/process"))[0]), (Json{{"action", "paid"}}));
    // The list it was on is asked again with its status.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("admin/coins/cashouts"), QStringLiteral("GET")).size() == 1; }));
    EXPECT_EQ(requestsTo(QStringLiteral("admin/coins/cashouts"), QStringLiteral("GET"))[0].query.queryItemValue(QStringLiteral("status")),
              QStringLiteral("approved"));

    // Paid and rejected ones offer nothing more; "all" asks without a status.
    showStatus(QStringLiteral("paid"));
    ASSERT_FALSE(tab<CashoutsTab>()->cards().isEmpty());
    for (auto *card : tab<CashoutsTab>()->cards()) EXPECT_TRUE(card->findChildren<QPushButton *>().isEmpty());
    standin.clearRequests();
    click(chip(QString()));
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().cashoutsLoading && page->cubit()->state().cashoutStatus.isEmpty(); }));
    const auto every = requestsTo(QStringLiteral("admin/coins/cashouts"), QStringLiteral("GET"));
    ASSERT_EQ(every.size(), 1);
    EXPECT_FALSE(every[0].query.hasQueryItem(QStringLiteral("status")));
    EXPECT_EQ(int(tab<CashoutsTab>()->cards().size()), int(documents().all(standin::seed::kCoinCashouts).size()));
}

// Paying is offered once a cash-out is approved and asks as approving and rejecting do, naming
// the cash, the coins and the account; a cash-out without an account says so in words.
TEST_F(AdminCoinScreen, PayingAsksLikeApprovingAndACashoutWithoutAnAccountSaysSo) {
    signInAs(demo::admin());
    open();
    showTab(3);
    const auto cardWhere = [&](const std::function<bool(const CoinCashout &)> &wanted) -> CashoutCard * {
        for (auto *card : tab<CashoutsTab>()->cards())
            if (wanted(card->cashout())) return card;
        return nullptr;
    };
    for (auto *card : tab<CashoutsTab>()->cards()) EXPECT_FALSE(card->paidButton()) << card->cashout().id.toStdString();
    CashoutCard *bank = cardWhere([](const CoinCashout &c) { return c.method == QLatin1String("bank"); });
    ASSERT_TRUE(bank);
    ASSERT_EQ(bank->cashout().bakongAccount.value_or(QString()), QString()) << "the seed's bank cash-out names no account";
    const CoinCashout bankShown = bank->cashout();
    click(bank->rejectButton());
    const QString noAccount = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(noAccount.contains(MoneyFormatter::formatUsd(bankShown.cashAmount))) << noAccount.toStdString();
    EXPECT_TRUE(noAccount.contains(coinCount(bankShown.coins))) << noAccount.toStdString();
    EXPECT_TRUE(noAccount.contains(QStringLiteral("No payout account was given"))) << noAccount.toStdString();
    EXPECT_FALSE(noAccount.contains(QStringLiteral("to ."))) << noAccount.toStdString();
    settle();

    QPushButton *approvedChip = nullptr;
    for (auto *c : tab<CashoutsTab>()->statusChips())
        if (c->property("status").toString() == QStringLiteral("approved")) approvedChip = c;
    click(approvedChip);
    ASSERT_TRUE(waitUntil([&] {
        const auto &s = page->cubit()->state();
        return s.cashoutStatus == QStringLiteral("approved") && !s.cashoutsLoading && !tab<CashoutsTab>()->cards().isEmpty();
    }));
    settle();
    CashoutCard *approved = tab<CashoutsTab>()->cards().first();
    const CoinCashout shown = approved->cashout();
    ASSERT_EQ(shown.status, QStringLiteral("approved"));
    const auto stored = [&] {
        return QString::fromStdString(documents().get(standin::seed::kCoinCashouts, shown.id)->value("status", std::string()));
    };
    standin.clearRequests();
    click(approved->paidButton());
    const QString question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.startsWith(i18n(QStringLiteral("coin.admin.cashouts.paid_title")))) << question.toStdString();
    EXPECT_TRUE(question.contains(MoneyFormatter::formatUsd(shown.cashAmount))) << question.toStdString();
    EXPECT_TRUE(question.contains(coinCount(shown.coins))) << question.toStdString();
    EXPECT_TRUE(question.contains(*shown.bakongAccount)) << question.toStdString();
    settle();
    EXPECT_TRUE(requestsTo(QStringLiteral("/process")).isEmpty());
    EXPECT_EQ(stored(), QStringLiteral("approved"));
    ASSERT_TRUE(tab<CashoutsTab>()->cards().first()->paidButton()->isEnabled());

    click(tab<CashoutsTab>()->cards().first()->paidButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return stored() == QStringLiteral("paid"); }));
    ASSERT_EQ(requestsTo(QStringLiteral("/process")).size(), 1);
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("/process"))[0]), (Json{{"action", "paid"}}));
}

TEST_F(AdminCoinScreen, TheLastStatusChosenIsTheListShownWhateverAnswersLast) {
    signInAs(demo::admin());
    open();
    showTab(3);
    const auto chip = [&](const QString &status) -> QPushButton * {
        for (auto *c : tab<CashoutsTab>()->statusChips())
            if (c->property("status").toString() == status) return c;
        return nullptr;
    };
    standin.holdAnswers(QStringLiteral("admin/coins/cashouts"));
    click(chip(QStringLiteral("approved")));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // While the approved list is on its way the tab says it is loading, not that there is none.
    EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("coinCashoutsEmpty")));
    click(chip(QStringLiteral("rejected")));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    EXPECT_EQ(standin.releaseHeldAnswers(), 2);
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().cashoutsLoading; }));
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    settle();
    EXPECT_EQ(page->cubit()->state().cashoutStatus, QStringLiteral("rejected"));
    ASSERT_FALSE(tab<CashoutsTab>()->cards().isEmpty());
    for (auto *card : tab<CashoutsTab>()->cards()) EXPECT_EQ(card->cashout().status, QStringLiteral("rejected"));
    EXPECT_TRUE(chip(QStringLiteral("rejected"))->isChecked());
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

    // A limit that is no count is refused under its field instead of being saved as 0.
    ASSERT_TRUE(waitUntil([&] { return !sellers->isLoading() && sellers->weeklyField()->text() == QStringLiteral("0"); }));
    settle();
    QLineEdit *daily = sellers->dailyField();
    testing_support::retypeKeyByKey(daily, QStringLiteral("1o0"));
    standin.clearRequests();
    click(sellers->saveButton());
    auto *message = daily->parentWidget()->findChild<QLabel *>(QStringLiteral("coinSellerDailyMessage"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(), readTypedNumber(QStringLiteral("1o0"), coinCountRule()).error.value_or(QString()));
    EXPECT_FALSE(message->text().isEmpty());
    EXPECT_EQ(daily->text(), QStringLiteral("1o0"));
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_TRUE(requestsTo(QStringLiteral("/policy"), QStringLiteral("PUT")).isEmpty());
    testing_support::retypeKeyByKey(daily, QStringLiteral("1,500"));
    click(sellers->saveButton());
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/policy"), QStringLiteral("PUT")).size() == 1; }));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("/policy"), QStringLiteral("PUT"))[0])["daily_reward_limit"], 1500);
}

TEST_F(AdminCoinScreen, RiskEventCardsSayTheirOwnStatusActionAndSignalsInWords) {
    signInAs(demo::admin());
    open();
    showTab(1);
    ASSERT_TRUE(waitUntil([&] { return tab<FraudTab>() && tab<FraudTab>()->summaryGrid() && !page->cubit()->state().fraudLoading; }));
    settle();
    struct Words {
        const char *code, *en, *key;
    };
    const Words statuses[] = {{"open", "Awaiting review", "coin.admin.status.open"},
                              {"cleared", "Cleared", "coin.admin.status.cleared"},
                              {"confirmed_fraud", "Confirmed fraud", "coin.admin.status.confirmed_fraud"}};
    const Words actions[] = {{"referral_bonus", "Referral bonus", "coin.admin.fraud.actions.referral_bonus"},
                             {"earn", "Earn", "coin.admin.fraud.actions.earn"},
                             {"redeem", "Redeem", "coin.admin.fraud.actions.redeem"}};
    const Words signals[] = {{"new_device", "New device", "coin.admin.fraud.signals.new_device"},
                             {"velocity", "Rapid activity", "coin.admin.fraud.signals.velocity"}};
    const auto wordsFor = [](const auto &table, const QString &code, bool english) {
        for (const auto &w : table)
            if (code == QLatin1String(w.code)) return english ? QString::fromUtf8(w.en) : i18n(QString::fromLatin1(w.key));
        ADD_FAILURE() << "no words expected for " << code.toStdString();
        return QString();
    };
    for (const bool english : {true, false}) {
        SCOPED_TRACE(english ? "en" : "km");
        Localization::instance().setLanguage(english ? QStringLiteral("en") : QStringLiteral("km"));
        settle();
        QSet<QString> seen;
        for (auto *card : tab<FraudTab>()->cards()) {
            const CoinRiskEvent &event = card->riskEvent();
            seen << event.status;
            EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("coinStatusChip"))->text(), wordsFor(statuses, event.status, english));
            EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("coinRiskAction"))->text(), wordsFor(actions, event.action, english));
            const auto chips = card->findChildren<QLabel *>(QStringLiteral("coinSignalChip"));
            ASSERT_EQ(chips.size(), event.signals.size());
            for (int i = 0; i < chips.size(); ++i)
                EXPECT_EQ(chips[i]->text(), wordsFor(signals, event.signals[i].code, english) + QStringLiteral(" +") +
                                                QString::number(event.signals[i].weight));
        }
        EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("open"), QStringLiteral("cleared"), QStringLiteral("confirmed_fraud")}));
    }
    Localization::instance().setLanguage(QStringLiteral("en"));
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
