// The seller's wallet page and the administrators' withdrawal page over the real holders and
// repository at the stand-in: the request form with its checks, the account it pays to and its
// question, cancelling, the permission guard, approve with its payout code, the prompts of mark
// paid and reject, the pages going away while a request is held, and screenshots.
#include "wallet_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"

#include "core/theme/app_theme.h"
#include "core/widgets/holder_scope.h"
#include "feature/wallet/presentation/admin_store_withdrawals_page.h"
#include "feature/wallet/presentation/admin_withdrawals_cubit.h"
#include "feature/wallet/presentation/store_wallet_cubit.h"
#include "feature/wallet/presentation/store_wallet_page.h"
#include "feature/wallet/presentation/wallet_widgets.h"
#include "seed/store_seed.h"
#include "seed/wallet_seed.h"
#include "store/document_store.h"
#include "shared/lazy_card_list.h"
#include "support/khqr_check.h"
#include "support/resetting_proxy.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/wheel_scroll.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>

namespace wallet_pages_test {

using namespace wallet;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

// Adds the window and the permissions to the signed-in client. A test calls signInAs before it
// opens a page, since openPage hands on the permissions loaded there and the repository is
// registered there too.
struct WalletScreens : wallet_testing::WalletStandin {
    wallet_testing::WalletWindow window;
    wallet_testing::WalletClient client;
    std::shared_ptr<permission::PermissionCubit> permissions;

    // The window goes first, while the locator and the texts its page was built on are still in
    // place; the base class then clears both.
    void TearDown() override {
        testing_support::closeScreenWindow(window.host, window.navigator, permissions);
        WalletStandin::TearDown();
    }
    // Permissions are loaded through client.api, while the pages get client.repo. A test can
    // therefore put a repository over another address into the client and leave the permission
    // request on the direct path. Resetting the locator drops the previous account's repository,
    // so one test may sign in several times.
    void signInAs(wallet_testing::WalletClient signedInClient) {
        client = std::move(signedInClient);
        permissions = testing_support::loadedPermissions(client.api, client.session);
        // Copied into a local so that the factory shares ownership of this repository and does not
        // depend on the client member, which the next signInAs replaces.
        auto repo = client.repo;
        sl.reset();
        sl.registerLazySingleton<WalletRepository>([repo] { return repo; });
    }
    // Returns a QPointer, which turns null when the page is destroyed, so a test can pop the page
    // without keeping a dangling pointer. It does not wait for the page's data; openWallet and
    // openQueue add that.
    template <class Page>
    QPointer<Page> openPage(const QString &route, QSize size = {1440, 900}) {
        window.open(size);
        // Given to the host before the page is pushed, so the permissions are already there while
        // the page is being constructed.
        HolderScope::provide<permission::PermissionCubit>(window.host, permissions);
        QPointer<Page> page = qobject_cast<Page *>(
            window.navigator->push(PageRoute{RouteSettings{route, {}}, [](QWidget *parent) { return new Page(parent); }}));
        window.settle();
        return page;
    }
    QPointer<StoreWalletPage> openWallet(QSize size = {1440, 900}) {
        auto page = openPage<StoreWalletPage>(QStringLiteral("/wallet"), size);
        // Both conditions are needed: not loading could also hold before a first load has begun,
        // and a wallet may be present while a reload is still out.
        EXPECT_TRUE(waitUntil([&] { return page->cubit()->state().wallet && !page->cubit()->state().loading; }));
        window.settle();
        return page;
    }
    // Waits for at least one request in the list, so it suits a queue that is known to have
    // entries; on an empty queue the wait would run out and fail.
    QPointer<AdminStoreWithdrawalsPage> openQueue(QSize size = {1440, 900}) {
        auto page = openPage<AdminStoreWithdrawalsPage>(QStringLiteral("/withdrawals"), size);
        EXPECT_TRUE(waitUntil([&] { return !page->cubit()->state().loading && !page->cubit()->state().items.isEmpty(); }));
        window.settle();
        return page;
    }
    // A widget counts as a card when it carries a withdrawal id and is not hidden below root.
    // Visibility is taken relative to root, so hidden parents above it do not matter.
    static QList<QWidget *> cardsIn(QWidget *root, const char *name) {
        QList<QWidget *> out;
        for (auto *w : root->findChildren<QWidget *>(QString::fromLatin1(name)))
            if (!w->property("withdrawalId").toString().isEmpty() && w->isVisibleTo(root)) out << w;
        return out;
    }
    // Returns null when no visible card has this id, which lets a test wait for a card to appear.
    static QWidget *cardOf(QWidget *root, const char *name, const QString &id) {
        for (auto *w : cardsIn(root, name))
            if (w->property("withdrawalId").toString() == id) return w;
        return nullptr;
    }
    // Clicks the middle of the second tab as a user would, rather than setting the index, then
    // lets the layout settle so that the form can be clicked.
    void showWithdrawTab(StoreWalletPage *page) {
        QTest::mouseClick(page->tabBar(), Qt::LeftButton, {}, page->tabBar()->tabRect(1).center());
        window.settle();
    }
    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    // Counts what the server received, so zero shows that a check or a declined question stopped
    // the request before it left the client.
    int posts() const { return int(requestsTo(QStringLiteral("POST"), QStringLiteral("my/wallet/withdrawals")).size()); }
};

// Compares the balance labels with the loaded state, then scrolls the ledger to its end to see
// that paging stops there, and last reads the tiles built at that point.
TEST_F(WalletScreens, BalanceTabShowsTheWalletAndPagesTheLedgerNearItsEnd) {
    signInAs(seller());
    auto page = openWallet();
    ASSERT_TRUE(page);
    const auto &s = page->cubit()->state();
    auto *tab = page->balanceTab();
    EXPECT_EQ(tab->findChild<QLabel *>(QStringLiteral("available"))->text(), walletUsd(s.wallet->available));
    EXPECT_TRUE(tab->findChild<QLabel *>(QStringLiteral("available"))->text().contains(u','));  // $1,234.50
    // The held sum is the 120.00 of the first seeded request plus 75.50 for the other open one.
    EXPECT_EQ(tab->findChild<QLabel *>(QStringLiteral("onHold"))->text(), QStringLiteral("$195.50"));
    EXPECT_TRUE(tab->findChild<QLabel *>(QStringLiteral("holdHint"))->isVisibleTo(tab));
    // Only the tiles in view are built: the first page holds more than the screen shows.
    LazyCardList *list = tab->scrollArea();
    EXPECT_GT(list->builtCount(), 0);
    EXPECT_LT(list->builtCount(), s.transactions.size());

    // Wheeled down, the ledger asks for its further pages near its end, up to the last entry.
    const int last = seed::kPhnomPenhWalletEntries - 1;
    // Each failed poll turns the wheel once more, so the scrolling itself brings in the next page.
    // Having the full count is not enough: the last row must also be built, which happens once it
    // is scrolled near the view, and no page may still be loading.
    ASSERT_TRUE(waitUntil([&] {
        const auto &now = page->cubit()->state();
        if (now.transactions.size() == last + 1 && !now.loadingMore && list->rowWidget(last)) return true;
        testing_support::wheel(list, -5);
        return false;
    }));
    // Read after the last entry has arrived, so further wheeling at the end must leave this count
    // unchanged.
    const int reads = standin.requestCount(QStringLiteral("my/wallet/store"));
    testing_support::wheel(list, -3);
    window.settle();
    EXPECT_EQ(standin.requestCount(QStringLiteral("my/wallet/store")), reads);

    // The two held requests show the hold chip; money out carries the minus sign. A payout names
    // the store's account masked, as the settings page shows it.
    int chips = 0;
    int payouts = 0;
    // Finds just the tiles that exist as widgets, so the two counts below hold for the list as
    // scrolled to its end, not for one freshly opened.
    for (auto *tile : tab->findChildren<QWidget *>(QStringLiteral("transactionTile"))) {
        if (tile->findChild<QLabel *>(QStringLiteral("pendingChip"))) {
            ++chips;
            // U+2212 is the typographic minus sign; an ASCII hyphen would not match.
            EXPECT_TRUE(tile->findChild<QLabel *>(QStringLiteral("amount"))->text().startsWith(QChar(0x2212)));
        }
        const auto *note = tile->findChild<QLabel *>(QStringLiteral("note"));
        if (note && note->text().startsWith(QStringLiteral("Withdrawal to"))) {
            ++payouts;
            EXPECT_EQ(note->text(), QStringLiteral("Withdrawal to so\u2022\u2022\u2022\u2022clb"));
        }
    }
    EXPECT_EQ(chips, 2);
    EXPECT_EQ(payouts, 3);
}

// Walks the form through three outcomes: refused by its own checks, recorded by the server, and
// refused by the server. The fields are cleared in the second case and keep their text in the
// others.
TEST_F(WalletScreens, WithdrawFormChecksSendsAndClearsAsSoonAsTheRequestIsRecorded) {
    signInAs(seller());
    auto page = openWallet();
    showWithdrawTab(page);
    auto *tab = page->withdrawTab();
    // Each row pairs a typed text with the key of the message it must bring. 0.99 is too small,
    // while the 1 sent further down passes the form, so the lowest amount lies just above 0.99.
    // 99999 is a proper number but more than the wallet holds, and the last two rows fail as
    // numbers.
    const struct {
        const char *typed;
        const char *message;
    } refused[] = {{"", "wallet.withdraw.amount_invalid"}, {"0.99", "wallet.withdraw.amount_invalid"},
                   {"99999", "wallet.withdraw.exceeds_available"}, {"-5", "number_input.negative"},
                   {"abc5", "number_input.invalid"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.typed);
        tab->amountField()->setText(QString::fromLatin1(c.typed));
        click(tab->submitButton());
        EXPECT_TRUE(window.messages().contains(i18n(QString::fromLatin1(c.message))));
        EXPECT_EQ(tab->amountField()->text(), QString::fromLatin1(c.typed));
    }
    // The five refusals end in the form, before the question and before the network.
    EXPECT_EQ(posts(), 0);

    tab->amountField()->clear();
    // Typed key by key, a third decimal stays on screen and is refused in words, never cut off.
    QTest::keyClicks(tab->amountField(), QStringLiteral("10.505"));
    EXPECT_EQ(tab->amountField()->text(), QStringLiteral("10.505"));
    click(tab->submitButton());
    // The expected words come from checkWithdrawAmount itself. Its error is dereferenced, so the
    // check must refuse 10.505 for this line to be valid.
    EXPECT_TRUE(window.messages().contains(*checkWithdrawAmount(QStringLiteral("10.505"), 100).error));
    EXPECT_EQ(posts(), 0);
    // Taking off the third decimal is enough to make the amount valid: 10.50 stays on screen and
    // goes out as the number 10.5.
    QTest::keyClick(tab->amountField(), Qt::Key_Backspace);
    EXPECT_EQ(tab->amountField()->text(), QStringLiteral("10.50"));
    // A note of nothing but spaces counts as no note: the body compared below has no note entry.
    tab->noteField()->setText(QStringLiteral("   "));
    // Set before the click so that the reload following the request is caught. The POST goes to
    // another path and is answered at once, which separates the moment of recording from the end
    // of the reload.
    standin.holdAnswers(QStringLiteral("my/wallet/store"));
    click(tab->submitButton());
    // The helper returns the question's text, so an empty result would mean that no question was
    // asked. True confirms it, false declines.
    EXPECT_FALSE(testing_support::answerActionQuestion(window.host, true).isEmpty());
    // Recorded: the fields clear while the reload is still out, and the button stays off.
    ASSERT_TRUE(waitUntil([&] { return tab->amountField()->text().isEmpty(); }));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST"), QStringLiteral("my/wallet/withdrawals")).last()),
              Json({{"amount", 10.5}, {"bakong_account_id", payoutAccountRecord().toStdString()}}));
    EXPECT_TRUE(window.messages().contains(i18n(QStringLiteral("wallet.withdraw.requested"))));
    EXPECT_FALSE(tab->submitButton()->isEnabled());
    // Must come before the wait below, because submitting ends with the reload and the reload's
    // answer is being held.
    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().submitting; }));
    window.settle();
    EXPECT_TRUE(tab->submitButton()->isEnabled());
    // The five seeded requests and the one just made.
    EXPECT_EQ(cardsIn(tab, "withdrawalCard").size(), 6);

    // A request the server refuses keeps what was typed and says why.
    tab->amountField()->setText(QStringLiteral("1"));
    // One character over the server's limit of 500. The form sends it on, so this reaches the
    // refusal by the server rather than one by the form.
    const QString longNote(501, QLatin1Char('n'));
    tab->noteField()->setText(longNote);
    click(tab->submitButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(window.host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return window.messages().contains(QStringLiteral("note must be at most 500 characters")); }));
    EXPECT_EQ(tab->amountField()->text(), QStringLiteral("1"));
    EXPECT_EQ(tab->noteField()->text(), longNote);
    EXPECT_TRUE(tab->submitButton()->isEnabled());
}

// The stand-in records the request but its answer never arrives: the form says so and keeps what
// was typed, and sending it again brings the first result, so one withdrawal is asked for.
TEST_F(WalletScreens, AWithdrawalWhoseAnswerWasLostIsAskedForOnceWhenSentAgain) {
    const QString lost = testing_support::lostAnswerWords(standin.port());
    // One reset is allowed, and it falls on the first POST: resetCount is 1 after it, and the
    // second attempt gets its answer.
    testing_support::ResettingProxy proxy(standin.port(), 1);
    auto owner = seller();
    auto config = AppConfig::defaults();
    config.apiBaseUrl = proxy.baseUrl();
    config.appToken = standin.appToken();
    // Shares the owner's session, so requests through the proxy carry the same login. owner.api
    // keeps its direct address, which signInAs uses for the permissions.
    owner.repo = std::make_shared<WalletRepositoryImpl>(std::make_shared<ApiClient>(owner.session, config));
    signInAs(owner);
    // Counts the withdrawals stored for the shop, not the requests received: the POST arrives
    // twice here, and the second must not add a record.
    const auto asked = [&] {
        return int(standin.server().backend().documents().findBy(seed::kStoreWithdrawals, QStringLiteral("store_id"),
                                                                 Json(demo::storePhnomPenhId().toStdString())).size());
    };
    const int before = asked();
    auto page = openWallet();
    showWithdrawTab(page);
    auto *tab = page->withdrawTab();
    QTest::keyClicks(tab->amountField(), QStringLiteral("12"));
    click(tab->submitButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(window.host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return window.messages().contains(lost); }));
    EXPECT_EQ(proxy.resetCount(), 1);
    EXPECT_EQ(asked(), before + 1);  // carried out all the same
    // The form does not take a second submission while the first is under way, so the retry has to
    // wait for this.
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().submitting; }));
    EXPECT_EQ(tab->amountField()->text(), QStringLiteral("12"));

    click(tab->submitButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(window.host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return window.messages().contains(i18n(QStringLiteral("wallet.withdraw.requested"))); }));
    EXPECT_TRUE(tab->amountField()->text().isEmpty());
    // Still one more than at the start, although two requests were sent.
    EXPECT_EQ(asked(), before + 1);
    // This list hides the fixture's posts() counter for the rest of the test.
    const auto posts = requestsTo(QStringLiteral("POST"), QStringLiteral("my/wallet/withdrawals"));
    ASSERT_EQ(posts.size(), 2);
    // The key is what ties the two attempts together. A fresh key on the second click would make
    // it a new withdrawal, so it must be present and must survive the failed attempt.
    const QString key = posts[0].headers.value(QStringLiteral("idempotency-key"));
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(posts[1].headers.value(QStringLiteral("idempotency-key")), key) << "the retry is the same request";
}

// Money leaves the wallet only after a question that names the amount and the account it goes
// to, which the form shows beforehand; a store without an account is told so and sends nothing.
TEST_F(WalletScreens, ARequestNamesItsAccountAndAsksBeforeTheMoneyGoes) {
    signInAs(seller());
    auto page = openWallet();
    showWithdrawTab(page);
    auto *tab = page->withdrawTab();
    // A precondition of the amount typed below: with less in the wallet the form would refuse it
    // as too much and the question would not come up.
    ASSERT_GE(page->cubit()->state().wallet->available, 1250.50);
    const QString account = QStringLiteral("so\u2022\u2022\u2022\u2022clb");
    auto *goesTo = tab->findChild<QLabel *>(QStringLiteral("withdrawAccount"));
    ASSERT_TRUE(goesTo && goesTo->isVisibleTo(tab));
    EXPECT_EQ(goesTo->text(), QStringLiteral("Goes to: Sokha Chan (%1)").arg(account));

    // The thousands comma is accepted as typed. It stays in the field after the question is
    // declined, and the request later carries the plain number 1250.5.
    QTest::keyClicks(tab->amountField(), QStringLiteral("1,250.50"));
    click(tab->submitButton());
    const QString question = testing_support::answerActionQuestion(window.host, false);
    EXPECT_TRUE(question.contains(QStringLiteral("$1,250.50")) && question.contains(account)) << question.toStdString();
    window.settle();
    EXPECT_EQ(posts(), 0);
    EXPECT_EQ(tab->amountField()->text(), QStringLiteral("1,250.50"));

    // The same text is submitted again without retyping, which works because declining changed
    // nothing in the form.
    click(tab->submitButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(window.host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return window.messages().contains(i18n(QStringLiteral("wallet.withdraw.requested"))); }));
    const auto sent = requestsTo(QStringLiteral("POST"), QStringLiteral("my/wallet/withdrawals"));
    // Two clicks but one request, since the first question was declined.
    ASSERT_EQ(sent.size(), 1);
    // The request names the account the question named.
    EXPECT_EQ(bodyOf(sent[0]), Json({{"amount", 1250.5}, {"bakong_account_id", payoutAccountRecord().toStdString()}}));
    EXPECT_FALSE(sent[0].headers.value(QStringLiteral("idempotency-key")).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().submitting; }));

    // The store's accounts go out of use: the form says so, and a request is refused before it is asked.
    auto &documents = standin.server().backend().documents();
    // Changes the records in the server's store directly, behind the client's back, so the page
    // learns of it through the explicit load that follows.
    for (const auto &held : documents.findBy(seed::kBakongAccounts, QStringLiteral("store_id"), Json(demo::storePhnomPenhId().toStdString())))
        documents.update(seed::kBakongAccounts, QString::fromStdString(held.value("_id", std::string())), {{"status", "inactive"}});
    testing_support::await(page->cubit()->load());
    window.settle();
    // The label found at the start is still the one in use: a reload changes its text and does not
    // replace it.
    EXPECT_EQ(goesTo->text(), i18n(QStringLiteral("wallet.withdraw.no_account")));
    QTest::keyClicks(tab->amountField(), QStringLiteral("5"));
    click(tab->submitButton());
    window.settle();
    EXPECT_FALSE(window.openSheet());
    EXPECT_TRUE(window.messages().contains(i18n(QStringLiteral("wallet.withdraw.no_account"))));
    // The one request from before; the attempt without an account added none.
    EXPECT_EQ(posts(), 1);
}

// A server that sends the wallet as the bare answer, to a member whose role does not open the
// store's accounts: the question names the store's Bakong account in words and the request goes.
TEST_F(WalletScreens, AWithdrawalIsAskedForWithoutTheWalletsAccountExtra) {
    auto &router = standin.server().router();
    // Looks up one of the server's own routes by method and path segments. The routes added below
    // take over its access rule and handler, so they behave like the real ones except where
    // changed.
    const auto real = [&router](const char *method, QStringList path) {
        const auto found = router.find(QString::fromLatin1(method), path);
        EXPECT_TRUE(found.route);
        return found.route;
    };
    const auto *wallet = real("GET", {QStringLiteral("my"), QStringLiteral("wallet"), QStringLiteral("store")});
    const auto *list = real("GET", {QStringLiteral("my"), QStringLiteral("wallet"), QStringLiteral("withdrawals")});
    const auto *ask = real("POST", {QStringLiteral("my"), QStringLiteral("wallet"), QStringLiteral("withdrawals")});
    router.add(QStringLiteral("GET"), QStringLiteral("bare/my/wallet/store"), wallet->access,
               [handler = wallet->handler](const standin::Request &request) {
                   standin::Reply reply = handler(request);
                   Json body = Json::parse(reply.body.toStdString());
                   body["data"]["wallet"].erase("payout_account");
                   reply.body = QByteArray::fromStdString(body.dump());
                   return reply;
               });
    router.add(QStringLiteral("GET"), QStringLiteral("bare/my/wallet/withdrawals"), list->access, list->handler);
    router.add(QStringLiteral("POST"), QStringLiteral("bare/my/wallet/withdrawals"), ask->access, ask->handler);
    // Closes the other way to the account: the wallet does not name it, and asking for the list of
    // accounts is refused with 403.
    router.add(QStringLiteral("GET"), QStringLiteral("bare/store/bakong/accounts"), standin::Access::of(standin::Caller::session),
               [](const standin::Request &) { return standin::failure(403, QStringLiteral("Missing permission settings manage")); });
    auto owner = seller();
    auto config = AppConfig::defaults();
    // A relative address, so a repository path such as my/wallet/store ends up on
    // bare/my/wallet/store. Login and permissions keep using owner.api and the normal routes.
    config.apiBaseUrl = standin.baseUrl().resolved(QUrl(QStringLiteral("bare/")));
    config.appToken = standin.appToken();
    owner.repo = std::make_shared<wallet::WalletRepositoryImpl>(std::make_shared<ApiClient>(owner.session, config));
    signInAs(owner);
    auto page = openWallet();
    showWithdrawTab(page);
    auto *tab = page->withdrawTab();
    // Confirms the starting point: the page has found no account to name, so the label and the
    // question must fall back to the general words.
    EXPECT_FALSE(page->cubit()->state().payoutAccountListed);
    const QString named = i18n(QStringLiteral("wallet.withdraw.store_account"));
    auto *goesTo = tab->findChild<QLabel *>(QStringLiteral("withdrawAccount"));
    ASSERT_TRUE(goesTo);
    EXPECT_EQ(goesTo->text(), i18n(QStringLiteral("wallet.withdraw.pays_to"), {{QStringLiteral("account"), named}}));

    QTest::keyClicks(tab->amountField(), QStringLiteral("12"));
    click(tab->submitButton());
    const QString question = testing_support::answerActionQuestion(window.host, true);
    EXPECT_TRUE(question.contains(named) && question.contains(QStringLiteral("$12.00"))) << question.toStdString();
    ASSERT_TRUE(waitUntil([&] { return window.messages().contains(i18n(QStringLiteral("wallet.withdraw.requested"))); }));
    // The longer suffix shows that the request really went through the added routes.
    const auto sent = requestsTo(QStringLiteral("POST"), QStringLiteral("bare/my/wallet/withdrawals"));
    ASSERT_EQ(sent.size(), 1);
    // nlohmann compares numbers by value, so 12 matches whether the amount was sent as 12 or 12.0.
    EXPECT_EQ(bodyOf(sent[0]), Json({{"amount", 12}}));  // no account to name
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().submitting; }));
}

// The open page follows a language switch both ways, on both tabs, and what was typed stays.
TEST_F(WalletScreens, TheOpenPageFollowsALanguageSwitchAndKeepsWhatWasTyped) {
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    // A failed ASSERT returns from the test at once; the guard still puts the language back in
    // that case.
    const auto restore = qScopeGuard([] {
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
    });
    signInAs(seller());
    auto page = openWallet();
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().transactions.isEmpty(); }));
    // The program's own words on the page: every label and button but the figures, notes and times.
    static const QSet<QString> data{QStringLiteral("available"), QStringLiteral("onHold"), QStringLiteral("total"),
                                    QStringLiteral("amount"),    QStringLiteral("note"),   QStringLiteral("time"),
                                    QStringLiteral("prefix"),    QStringLiteral("errorText"), QStringLiteral("payoutRef"),
                                    QStringLiteral("withdrawAccount")};
    // Gathers the texts anew on each call, so a wait can call it until the switch has reached the
    // page. Labels and buttons count when they are visible, while the tab titles are taken for
    // both tabs.
    const auto words = [&] {
        QStringList out;
        for (auto *label : page->findChildren<QLabel *>())
            if (label->isVisibleTo(page) && !data.contains(label->objectName()) && !label->text().isEmpty())
                out << label->text();
        for (auto *button : page->findChildren<QPushButton *>())
            if (button->isVisibleTo(page) && !button->text().isEmpty()) out << button->text();
        for (int i = 0; i < page->tabBar()->count(); ++i) out << page->tabBar()->tabText(i);
        return out;
    };
    // Names the shop uses as they are (the bank's and the code's) are no English left behind.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
    static const QRegularExpression names(QStringLiteral("\\b(Bakong|KHQR|USD)\\b"));
    const auto english = [&] {
        QStringList left;
        // Works on a copy, since remove changes the string in place. A text of just KHQR becomes
        // empty and passes; any other Latin word beside it remains and is reported in full.
        for (const QString &w : words())
            if (QString(w).remove(names).contains(latin)) left << w;
        return left;
    };
    EXPECT_TRUE(words().contains(i18n(QStringLiteral("wallet.available"))));
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_TRUE(waitUntil([&] { return english().isEmpty(); })) << english().join(u'|').toStdString();
    // The form is looked at after the switch, so the second tab must have followed as well, though
    // it was not the one on show.
    showWithdrawTab(page);
    QTest::keyClicks(page->withdrawTab()->amountField(), QStringLiteral("7.5"));
    EXPECT_TRUE(waitUntil([&] { return english().isEmpty(); })) << english().join(u'|').toStdString();
    const auto *goesTo = page->withdrawTab()->findChild<QLabel *>(QStringLiteral("withdrawAccount"));
    ASSERT_TRUE(goesTo);
    // Filling in an empty account leaves the Khmer words that stand before it, so the label's
    // start can be checked whatever account it names.
    EXPECT_TRUE(goesTo->text().startsWith(i18n(QStringLiteral("wallet.withdraw.pays_to"), {{QStringLiteral("account"), QString()}})))
        << goesTo->text().toStdString();
    // Switching back with an amount in the field shows that the form is retranslated in place: had
    // it been rebuilt, the 7.5 would be gone.
    Localization::instance().setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(waitUntil([&] { return words().contains(i18n(QStringLiteral("wallet.withdraw.submit"))); }));
    EXPECT_EQ(page->withdrawTab()->amountField()->text(), QStringLiteral("7.5"));
}

// Goes through the seeded requests by state, since the state decides which buttons and texts a
// card has, then cancels the pending one after first backing out.
TEST_F(WalletScreens, CancelAsksFirstAndCardsShowCodeAndReference) {
    signInAs(seller());
    auto page = openWallet();
    showWithdrawTab(page);
    auto *tab = page->withdrawTab();
    auto *approved = cardOf(tab, "withdrawalCard", seed::withdrawalSeedId(2));
    ASSERT_TRUE(approved);
    // An approved request has a payout code to look at but can no longer be cancelled by the
    // seller.
    EXPECT_TRUE(approved->findChild<QPushButton *>(QStringLiteral("viewQr")));
    EXPECT_FALSE(approved->findChild<QPushButton *>(QStringLiteral("cancelWithdrawal")));
    auto *paid = cardOf(tab, "withdrawalCard", seed::withdrawalSeedId(3));
    EXPECT_EQ(paid->findChild<QLabel *>(QStringLiteral("payoutRef"))->text(), QStringLiteral("Payout reference: BKG-20260110-001"));
    // Both are finished, so they offer neither a code nor a cancel button.
    for (int n : {4, 5}) {
        auto *final = cardOf(tab, "withdrawalCard", seed::withdrawalSeedId(n));
        EXPECT_FALSE(final->findChild<QPushButton *>(QStringLiteral("viewQr")));
        EXPECT_FALSE(final->findChild<QPushButton *>(QStringLiteral("cancelWithdrawal")));
    }

    auto *pending = cardOf(tab, "withdrawalCard", seed::withdrawalSeedId(1));
    click(pending->findChild<QPushButton *>(QStringLiteral("cancelWithdrawal")));
    auto *sheet = testing_support::waitForSheetNamed(window.host, QStringLiteral("WithdrawalCancelDialog"));
    ASSERT_TRUE(sheet);
    click(sheet->findChild<QPushButton *>(QStringLiteral("withdrawalCancelNo")));
    window.settle();
    // Answering no closes the dialog without a word to the server.
    EXPECT_EQ(standin.requestCount(QStringLiteral("/cancel")), 0);

    // The card found before is used again: backing out reloads nothing, so it has not been
    // replaced.
    click(pending->findChild<QPushButton *>(QStringLiteral("cancelWithdrawal")));
    sheet = testing_support::waitForSheetNamed(window.host, QStringLiteral("WithdrawalCancelDialog"));
    ASSERT_TRUE(sheet);
    click(sheet->findChild<QPushButton *>(QStringLiteral("withdrawalCancelYes")));
    ASSERT_TRUE(waitUntil([&] { return window.messages().contains(i18n(QStringLiteral("wallet.withdraw.cancelled"))); }));
    // The message may be up before the reload has ended, so the held sum is read after loading is
    // over.
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().loading; }));
    // Cancelling gives back the request's 120.00, so the hold falls from 195.50 to 75.50.
    EXPECT_EQ(page->cubit()->state().wallet->reserved, 75.5);
}

// This account may read the balance but not withdraw. The form must exist and be hidden, since the
// check looks it up and asks for its visibility.
TEST_F(WalletScreens, AViewerSeesNoFormAndNoCancel) {
    signInAs(signedIn(demo::shop(), demo::storeBattambangId()));
    auto page = openWallet();
    showWithdrawTab(page);
    auto *tab = page->withdrawTab();
    EXPECT_EQ(tab->findChild<QLabel *>(QStringLiteral("available"))->text(), QStringLiteral("$480.00"));
    EXPECT_FALSE(tab->findChild<QWidget *>(QStringLiteral("withdrawForm"))->isVisibleTo(tab));
    EXPECT_TRUE(tab->findChild<QLabel *>(QStringLiteral("noRequests"))->isVisibleTo(tab));
}

TEST_F(WalletScreens, ApproveShowsThePayoutCodeAndActionsWaitForEachOther) {
    signInAs(admin());
    auto page = openQueue();
    ASSERT_TRUE(page);
    // The first filter is the one for pending requests, which is why approving empties this list
    // later on.
    EXPECT_TRUE(page->filterChips().first()->isChecked());
    auto *card = cardOf(page, "adminWithdrawalCard", seed::withdrawalSeedId(1));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("store"))->text(), QStringLiteral("Phnom Penh Central"));
    EXPECT_EQ(card->findChild<QLabel *>(QStringLiteral("amount"))->text(), QStringLiteral("$120.00"));

    // Approving pays out: it asks first, naming the amount and the store, and a cancel sends nothing.
    click(card->findChild<QPushButton *>(QStringLiteral("approve")));
    const QString question = testing_support::answerActionQuestion(window.host, false);
    EXPECT_TRUE(question.contains(QStringLiteral("$120.00")) && question.contains(QStringLiteral("Phnom Penh Central")))
        << question.toStdString();
    window.settle();
    EXPECT_EQ(standin.requestCount(QStringLiteral("/approve")), 0);
    // The declined question left the one pending request where it was.
    EXPECT_EQ(page->cubit()->state().items.size(), 1);

    // Holds the answer so that the time between click and result can be looked at; without it the
    // buttons might be back before the check.
    standin.holdAnswers(QStringLiteral("/approve"));
    click(card->findChild<QPushButton *>(QStringLiteral("approve")));
    EXPECT_FALSE(testing_support::answerActionQuestion(window.host, true).isEmpty());
    // Once the answer is held, the request is known to have arrived and the page is still waiting
    // for it, so the disabled state can be read without a race.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    window.settle();
    // Goes over every button of the cards on show, not just the one clicked, because a second
    // action must not start while one is running.
    for (auto *shown : cardsIn(page, "adminWithdrawalCard"))
        for (auto *button : shown->findChildren<QPushButton *>()) EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    standin.releaseHeldAnswers();
    auto *sheet = testing_support::waitForSheetNamed(window.host, QStringLiteral("WithdrawalQrDialog"));
    ASSERT_TRUE(sheet);
    // Brings the sheet to its final state at once, so the dialog is read after the opening
    // animation.
    sheet->finishAnimationForTesting();
    auto *dialog = qobject_cast<WithdrawalQrDialog *>(sheet->content());
    ASSERT_TRUE(dialog);
    // Reads the code back from the picture itself, so the drawing is checked along with the text
    // it was made from.
    const auto [text, level] = wallet_testing::decodedQr(dialog->qrImage());
    EXPECT_EQ(level, QStringLiteral("L"));
    // The second argument is one day in milliseconds, 86,400,000.
    testing_support::khqr_check::expectVerifiableDynamicKhqr(text, 24LL * 3600 * 1000);
    // Tag 54 holds the transaction amount in EMV merchant codes. It must match the request's
    // 120.00, with both decimals written out.
    EXPECT_EQ(testing_support::khqr_check::valueOf(testing_support::khqr_check::readTlv(text), "54"), QStringLiteral("120.00"));
    // Behind the dialog the list has been reloaded: the request left the pending queue.
    EXPECT_TRUE(page->cubit()->state().items.isEmpty());
    // Counted over the whole test, so the question declined earlier added nothing.
    EXPECT_EQ(standin.requestCount(QStringLiteral("/approve")), 1);
    click(dialog->findChild<QPushButton *>(QStringLiteral("qrClose")));
    window.settle();
}

// Both actions use the same prompt with one text field. The bodies are compared as dumped text, so
// an empty or null entry would show up as a difference.
TEST_F(WalletScreens, MarkPaidAndRejectSendTrimmedTextsOnlyWhenGiven) {
    signInAs(admin());
    auto page = openQueue();
    // Fills in the open prompt and presses one of its two buttons. It returns nothing, as gtest's
    // ASSERT macros require.
    auto answerPrompt = [&](const QString &typed, bool confirm) {
        auto *sheet = testing_support::waitForSheetNamed(window.host, QStringLiteral("WithdrawalNotePrompt"));
        ASSERT_TRUE(sheet);
        sheet->findChild<QLineEdit *>(QStringLiteral("noteField"))->setText(typed);
        click(sheet->findChild<QPushButton *>(confirm ? QStringLiteral("noteConfirm") : QStringLiteral("noteCancel")));
    };
    // Reject with a blank note posts {}.
    click(cardOf(page, "adminWithdrawalCard", seed::withdrawalSeedId(1))->findChild<QPushButton *>(QStringLiteral("reject")));
    // Three spaces are trimmed to nothing, and the note is then left out of the body altogether.
    answerPrompt(QStringLiteral("   "), true);
    ASSERT_TRUE(waitUntil([&] { return window.messages().contains(i18n(QStringLiteral("wallet.admin.rejected"))); }));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST"), QStringLiteral("/reject")).last()).dump(), "{}");

    click(page->filterChips().at(1));  // approved
    // Waits for the card as well as for loading to end, because the next lines use the card at
    // once and it belongs to the newly filtered list.
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().loading && cardOf(page, "adminWithdrawalCard", seed::withdrawalSeedId(2)); }));
    auto *approved = cardOf(page, "adminWithdrawalCard", seed::withdrawalSeedId(2));
    click(approved->findChild<QPushButton *>(QStringLiteral("markPaid")));
    answerPrompt(QStringLiteral("ignored"), false);  // cancelled: nothing is sent
    window.settle();
    EXPECT_EQ(standin.requestCount(QStringLiteral("/paid")), 0);
    // The same card serves again, as cancelling the prompt neither sent a request nor reloaded the
    // list.
    click(approved->findChild<QPushButton *>(QStringLiteral("markPaid")));
    {
        // The reference typed key by key and sent with Return.
        auto *sheet = testing_support::waitForSheetNamed(window.host, QStringLiteral("WithdrawalNotePrompt"));
        ASSERT_TRUE(sheet);
        auto *field = sheet->findChild<QLineEdit *>(QStringLiteral("noteField"));
        // Spaces on both sides, so the body checked below shows that they are trimmed before
        // sending: BKG-7 alone remains.
        QTest::keyClicks(field, QStringLiteral("  BKG-7  "));
        QTest::keyClick(field, Qt::Key_Return);
    }
    ASSERT_TRUE(waitUntil([&] { return window.messages().contains(i18n(QStringLiteral("wallet.admin.marked_paid"))); }));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("POST"), QStringLiteral("/paid")).last()).dump(), R"({"payout_reference":"BKG-7"})");
    // The reload after the action keeps the chosen filter and does not jump back to the pending
    // requests.
    EXPECT_EQ(page->cubit()->state().status, QStringLiteral("approved"));
}

// An answer that arrives after its page is gone must neither touch the page nor open anything.
// This is tried for a first load and for an action under way.
TEST_F(WalletScreens, PagesGoWhileTheirRequestsAreHeld) {
    signInAs(seller());
    // Set before the page opens to catch its first load. For the same reason openPage is used
    // here: openWallet would wait for a wallet that cannot come yet.
    standin.holdAnswers(QStringLiteral("my/wallet/store"));
    auto wallet = openPage<StoreWalletPage>(QStringLiteral("/wallet"));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(testing_support::popUntilGone(window.navigator));
    standin.releaseHeldAnswers();
    window.settle();
    EXPECT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 0; }));
    // Closes the seller's window by hand, since opening the queue overwrites the window's pointers
    // and TearDown would then close just the second one.
    testing_support::closeScreenWindow(window.host, window.navigator, permissions);

    signInAs(admin());
    // The queue loads fully before the hold is set, so the approval's answer is the one held.
    auto queue = openQueue();
    standin.holdAnswers(QStringLiteral("/approve"));
    click(cardOf(queue, "adminWithdrawalCard", seed::withdrawalSeedId(1))->findChild<QPushButton *>(QStringLiteral("approve")));
    EXPECT_FALSE(testing_support::answerActionQuestion(window.host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(testing_support::popUntilGone(window.navigator));
    standin.releaseHeldAnswers();
    // With the page gone there is no state left to wait on, so a short fixed time lets the
    // released answer arrive.
    QTest::qWait(50);
    window.settle();
    // A late approval must not bring up the payout code over the page beneath.
    EXPECT_FALSE(window.openSheet());
}

// Takes four pictures for every pair of language and window size, eight rounds in all, each with
// fresh windows for the seller and the administrator.
TEST_F(WalletScreens, Screenshots) {
    // Style sheet and palette belong to the whole application, so they are kept here and put back
    // at the end for the tests that follow.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    // Both accounts log in once; signInAs takes a copy, so the same clients serve all the rounds.
    auto owner = seller();
    auto platform = admin();
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000), QSize(1280, 800), QSize(420, 900)}) {
            // The first round gives en_1440x900.png, which makes the first picture
            // wallet_balance_en_1440x900.png.
            const QString suffix = QStringLiteral("%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height());
            signInAs(owner);
            auto page = openWallet(size);
            testing_support::saveScreenshot(window.host, QStringLiteral("wallet_balance_") + suffix);
            showWithdrawTab(page);
            testing_support::saveScreenshot(window.host, QStringLiteral("wallet_withdraw_") + suffix);
            // The window must be closed before the administrator's part opens another one, as the
            // pointers are reused.
            testing_support::closeScreenWindow(window.host, window.navigator, permissions);

            signInAs(platform);
            auto queue = openQueue(size);
            click(queue->filterChips().last());
            // The pending list that was open before has a single entry, so five or more can come
            // only from the last filter's list; the picture is not taken of the old one.
            ASSERT_TRUE(waitUntil([&] { return !queue->cubit()->state().loading && queue->cubit()->state().items.size() >= 5; }));
            window.settle();
            testing_support::saveScreenshot(window.host, QStringLiteral("withdrawals_admin_") + suffix);
            // The second seeded request is approved, so its card has the button that shows the
            // code.
            click(cardOf(queue, "adminWithdrawalCard", seed::withdrawalSeedId(2))->findChild<QPushButton *>(QStringLiteral("viewQr")));
            auto *sheet = testing_support::waitForSheetNamed(window.host, QStringLiteral("WithdrawalQrDialog"));
            ASSERT_TRUE(sheet);
            sheet->finishAnimationForTesting();
            window.settle();
            testing_support::saveScreenshot(window.host, QStringLiteral("withdrawal_qr_") + suffix);
            testing_support::closeScreenWindow(window.host, window.navigator, permissions);
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace wallet_pages_test
