// The seller coins page over the stand-in: the three tabs as PP01's owner and as BB01's manager
// (who may not change anything), promotions created, deleted and switched, rewards given, the
// error view, the page leaving while a request is held, and pictures of it.
#include "coin_fixture.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/routing/page_route.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/permission_guard.h"
#include "feature/coin/presentation/coin_promotion_form.h"
#include "feature/coin/presentation/coin_reward_sheet.h"
#include "feature/coin/presentation/seller_coin_cubit.h"
#include "feature/coin/presentation/seller_coin_page.h"
#include "feature/coin/presentation/seller_coin_tabs.h"
#include "seed/coin_seed.h"
#include "seed/order_seed.h"
#include "shared/coin_label.h"
#include "support/local_time_zone.h"
#include "support/readable_controls.h"
#include "support/resetting_proxy.h"
#include "support/screen_pages.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace seller_coin_page_test {

using namespace coin;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

// Runs the whole seller coins page against an in-process server and checks tabs, sheets and
// messages together with the requests and stored documents behind them. The usual order is
// signInAs, openPage, waitLoaded, showTab: signing in loads the permissions, openPage hands them
// to the window before the page is built, and each tab's content is checked once that tab is in
// front. The window, navigator and page are raw pointers shared by the helpers, set by openPage
// and closed in TearDown. Tests that put a proxy in between or hold the first read do so before
// openPage, since opening the page starts its reads.
struct SellerCoinPageScreen : coin_testing::CoinStandin {
    // Fixes the local time zone for the test, so that dates in the texts do not depend on the
    // machine.
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    std::shared_ptr<permission::PermissionCubit> permissions;
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;
    // Goes stale once the page is popped; a test that pushes another page has to set it again.
    SellerCoinPage *page = nullptr;
    coin_testing::ShippedCoinTexts texts;

    void SetUp() override {
        CoinStandin::SetUp();
        sl.reset();
        // Captures the client as it is now, so the base SetUp must have run first.
        sl.registerLazySingleton<CoinRepository>([client = api] { return std::make_shared<CoinRepositoryImpl>(client); });
    }
    void TearDown() override {
        // The window closes first, while the repository and the server that its widgets use are
        // still there; the locator and then the server follow.
        testing_support::closeScreenWindow(host, navigator, permissions);
        sl.reset();
        CoinStandin::TearDown();
    }
    void signInAs(const demo::Account &account, const QString &store) {
        CoinStandin::signInAs(account, store);
        // Needs the session that the base sign-in has just filled, so the two calls cannot be
        // swapped.
        permissions = testing_support::loadedPermissions(api, session);
    }
    void openPage(QSize size = {1440, 900}) {
        host = new OverlayHost;
        navigator = new Navigator;
        // Every named route becomes a blank widget. The "/" pushed below gives the navigator a
        // page to fall back to when the coins page is popped.
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host->setContent(navigator);
        host->resize(size);
        host->show();
        // Provided before the coins page is pushed, so its permission guards can find the cubit
        // above them in the window.
        if (permissions) HolderScope::provide<permission::PermissionCubit>(host, permissions);
        navigator->pushNamed(QStringLiteral("/"));
        page = qobject_cast<SellerCoinPage *>(navigator->push(
            PageRoute{RouteSettings{QStringLiteral("/coins"), {}}, [](QWidget *parent) { return new SellerCoinPage(parent); }}));
        ASSERT_TRUE(page);
    }
    void waitLoaded() {
        // The body index is 0 for progress, 1 for the error view and 2 for the tabs. The loading
        // flag is checked too, so a reload still on its way is waited for.
        ASSERT_TRUE(waitUntil([&] { return page->shownBody() == 2 && !page->cubit()->state().loading; }));
        settle();
    }
    static void settle() {
        // Delivers the pending layout requests first, so positions are up to date before the
        // remaining events run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    void showTab(int index) {
        // Clicks the middle of the tab as a user would, so the bar's own handling is tested and
        // not just a change of index.
        QTest::mouseClick(page->tabBar(), Qt::LeftButton, {}, page->tabBar()->tabRect(index).center());
        settle();
    }
    ModalSheet *sheetNamed(const char *name) { return testing_support::waitForSheetNamed(host, QString::fromLatin1(name)); }
    // The owner's rewards tab with its give-reward sheet open; none when the sheet did not come.
    ModalSheet *openRewardSheet() {
        signInAs(demo::seller(), demo::storePhnomPenhId());
        openPage();
        waitLoaded();
        showTab(2);
        click(page->rewardsTab()->giveButton());
        return sheetNamed("coinRewardSheet");
    }
    QStringList messages() const { return testing_support::shownMessages(host); }
    static bool shown(QWidget *guarded) {
        // A guarded control sits directly inside its PermissionGuard, so the parent is asked.
        // Without a guard only visibility counts. Visibility is measured up to the window, so the
        // control's tab must be in front.
        auto *guard = qobject_cast<PermissionGuard *>(guarded->parentWidget());
        return guarded->isVisibleTo(guarded->window()) && (!guard || guard->isAllowed());
    }
    static void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
};

TEST_F(SellerCoinPageScreen, TheOwnerSeesTheStoresCoinsAndEveryControl) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    openPage();
    // No events have run since the push, so no answer can have come in yet.
    EXPECT_EQ(page->shownBody(), 0);  // progress first
    waitLoaded();
    EXPECT_EQ(page->tabBar()->count(), 3);
    EXPECT_EQ(page->tabBar()->tabText(1), QStringLiteral("Promotions"));
    auto *balance = page->balanceTab();
    const qint64 available = standin::seed::kCoinPhnomPenhBalance - standin::seed::kCoinPhnomPenhReserved;
    EXPECT_EQ(balance->availableLabel()->text(), QStringLiteral("12,145"));
    // Ties the shown text to the seed: 12,345 coins less 200 reserved leave 12,145, which at 100
    // coins to the dollar is $121.45.
    EXPECT_EQ(available, 12145);
    EXPECT_EQ(balance->usdLabel()->text(), QStringLiteral("≈ $121.45"));
    QStringList stats;
    for (auto *value : balance->statValues()) stats << value->text();
    EXPECT_EQ(stats, (QStringList{"200", "12,345", "0", "100 coins = $1"}));  // reserved ungrouped, lifetime grouped
    EXPECT_EQ(balance->statCards().at(1)->y(), balance->statCards().at(0)->y());  // four in a row on desktop
    EXPECT_EQ(balance->availableLabel()->font().pixelSize(), 42);

    showTab(1);
    auto *promotions = page->promotionsTab();
    ASSERT_EQ(promotions->cards().size(), 2);
    // The column count follows the window width, so it is 3 even with only two cards.
    EXPECT_EQ(promotions->columnCount(), 3);
    auto *deal = promotions->cards().at(0);
    auto *bonus = promotions->cards().at(1);
    // The test does not rely on the order of the cards: the one with an English title becomes the
    // deal.
    if (deal->promotion().titleEn.isEmpty()) std::swap(deal, bonus);
    EXPECT_EQ(qobject_cast<QLabel *>(deal->headline())->text(), QStringLiteral("Weekend coin deal"));
    EXPECT_TRUE(deal->khmerTitle());
    // The first three facts are compared exactly. The fourth holds a date, so below only its start
    // is checked.
    EXPECT_EQ(deal->factTexts().mid(0, 3), (QStringList{"120 coins", "Store-wide", "3/50"}));
    ASSERT_EQ(deal->factTexts().size(), 4);
    EXPECT_TRUE(deal->factTexts().at(3).startsWith(QStringLiteral("Ends ")));
    // Without a title the headline is a CoinLabel showing the amount, where the titled card has a
    // plain QLabel; the cast tells the two apart.
    EXPECT_EQ(qobject_cast<CoinLabel *>(bonus->headline())->text(), QStringLiteral("30 coins"));
    EXPECT_FALSE(bonus->khmerTitle());
    // This promotion has neither a stock limit nor an end, and those facts are left out instead of
    // shown empty.
    EXPECT_EQ(bonus->factTexts(), (QStringList{"30 coins", "Store-wide"}));
    EXPECT_EQ(bonus->typeChip()->text(), QStringLiteral("Bonus coins"));
    EXPECT_TRUE(shown(promotions->newButton()));
    EXPECT_TRUE(shown(deal->activeSwitch()));
    EXPECT_TRUE(shown(deal->editButton()));

    showTab(2);
    EXPECT_EQ(page->rewardsTab()->rowTitles().size(), 3);
    EXPECT_TRUE(page->rewardsTab()->rowTitles().contains(QStringLiteral("50 coins awarded")));
    EXPECT_TRUE(shown(page->rewardsTab()->giveButton()));
}

TEST_F(SellerCoinPageScreen, AManagerWithoutManageReadsButChangesNothing) {
    // Stored before the page opens, so the first load brings it. It gives the manager a card to
    // read, so that the hidden controls are checked on a real promotion.
    documents().create(standin::seed::kCoinPromotions, {{"store_id", demo::storeBattambangId().toStdString()},
                                                        {"type", "fixed_coin_price"},
                                                        {"title", {{"en", "Shop deal"}, {"km", ""}}},
                                                        {"coin_price", 40},
                                                        {"stock_used", 0},
                                                        {"is_active", true}});
    signInAs(demo::shop(), demo::storeBattambangId());
    // 560 is under the 600 limit of the mobile class, hence the single column and the smaller 34
    // pixel balance below, against 42 on desktop.
    openPage({560, 1000});
    waitLoaded();
    EXPECT_EQ(page->balanceTab()->availableLabel()->text(), QStringLiteral("800"));
    EXPECT_EQ(page->balanceTab()->availableLabel()->font().pixelSize(), 34);
    showTab(1);
    ASSERT_EQ(page->promotionsTab()->cards().size(), 1);
    EXPECT_EQ(page->promotionsTab()->columnCount(), 1);
    auto *card = page->promotionsTab()->cards().first();
    // The card itself stays readable; just its controls are held back.
    EXPECT_TRUE(card->headline()->isVisibleTo(card));
    EXPECT_FALSE(shown(card->activeSwitch()));
    EXPECT_FALSE(shown(card->editButton()));
    EXPECT_FALSE(shown(card->deleteButton()));
    EXPECT_FALSE(shown(page->promotionsTab()->newButton()));
    showTab(2);
    EXPECT_TRUE(page->rewardsTab()->showsEmpty());
    EXPECT_FALSE(shown(page->rewardsTab()->giveButton()));
    // At this width the tabs may not all fit, so the bar must be able to scroll.
    EXPECT_TRUE(page->tabBar()->usesScrollButtons());
}

TEST_F(SellerCoinPageScreen, PromotionsAreCreatedSwitchedAndDeleted) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    openPage();
    waitLoaded();
    showTab(1);
    auto *tab = page->promotionsTab();
    click(tab->newButton());
    auto *sheet = sheetNamed("coinPromotionForm");
    ASSERT_TRUE(sheet);
    auto *form = qobject_cast<CoinPromotionForm *>(sheet->content());
    click(form->submitButton());  // refused: no amount
    // A refused form stays open, so the same form is filled in and sent below.
    EXPECT_FALSE(sheet->isClosing());
    form->setType(CoinPromotionType::bonusCoins);
    form->amountField()->lineEdit()->setText(QStringLiteral("25"));
    click(form->submitButton());
    // Two seeded promotions and the new one make 3, so the list was reloaded after the create.
    ASSERT_TRUE(waitUntil([&] { return tab->cards().size() == 3; }));
    EXPECT_TRUE(messages().contains(QStringLiteral("Promotion created")));

    // The switch asks for the opposite and shows the server's state after the reload.
    SellerCoinPromotionCard *inactive = nullptr;
    for (auto *card : tab->cards())
        if (!card->promotion().isActive) inactive = card;
    ASSERT_TRUE(inactive);
    // Copied now because the reload may replace the cards and leave the pointer dangling.
    const QString inactiveId = inactive->promotion().id;
    inactive->activeSwitch()->click();
    EXPECT_FALSE(inactive->activeSwitch()->isChecked());  // until the reload
    // Looks in the cubit's state by id, which holds whatever becomes of the card widgets.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto &p : page->cubit()->state().promotions)
            if (p.id == inactiveId) return p.isActive;
        return false;
    }));
    const auto puts = testing_support::requestsTo(standin, QStringLiteral("PUT"), inactiveId);
    ASSERT_EQ(puts.size(), 1);
    // Only the flag is sent, so switching cannot overwrite any other field of the promotion.
    EXPECT_EQ(Json::parse(puts.first().body.toStdString()), Json::parse(R"({"is_active": true})"));

    // Deleting asks first, naming the promotion by its type when it has no English title.
    settle();
    SellerCoinPromotionCard *untitled = nullptr;
    for (auto *card : tab->cards())
        if (card->promotion().titleEn.isEmpty() && card->promotion().id != inactiveId) untitled = card;
    ASSERT_TRUE(untitled);
    click(untitled->deleteButton());
    auto *dialog = sheetNamed("coinPromotionDeleteDialog");
    ASSERT_TRUE(dialog);
    QStringList texts;
    for (auto *label : dialog->content()->findChildren<QLabel *>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Bonus coins"))) << texts.join(" | ").toStdString();
    click(dialog->content()->findChild<QPushButton *>(QStringLiteral("coinPromotionDeleteConfirm")));
    // One of three is gone, and again the list is read anew to show it.
    ASSERT_TRUE(waitUntil([&] { return tab->cards().size() == 2; }));
    EXPECT_TRUE(messages().contains(QStringLiteral("Promotion deleted")));
}

// A new promotion is stored but its answer is lost: the page says so, and the same promotion made
// again on the page brings the first one back instead of a second.
TEST_F(SellerCoinPageScreen, APromotionWhoseAnswerWasLostIsMadeOnceWhenCreatedAgain) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    testing_support::ResettingProxy proxy(standin.port(), 1);
    // Must come before openPage, so that the page's requests go through the proxy.
    coinScreensThrough(proxy.baseUrl());
    // Counts the stored promotions of all stores, so the checks compare with the count before and
    // not with a fixed number.
    const auto stored = [&] { return documents().all(standin::seed::kCoinPromotions).size(); };
    const auto before = stored();
    openPage();
    waitLoaded();
    showTab(1);
    auto *tab = page->promotionsTab();
    const auto cardsBefore = tab->cards().size();
    // Both rounds press New, wait for the form and enter the same values. Only the first answer is
    // lost, so the second round is the user trying again after the error message.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        click(tab->newButton());
        auto *sheet = sheetNamed("coinPromotionForm");
        ASSERT_TRUE(sheet);
        auto *form = qobject_cast<CoinPromotionForm *>(sheet->content());
        form->setType(CoinPromotionType::bonusCoins);
        QTest::keyClicks(form->amountField()->lineEdit(), QStringLiteral("25"));
        click(form->submitButton());
        if (press == 1) {
            // Any message will do for the wait; the next check makes sure it is not the one for
            // success.
            ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
            EXPECT_FALSE(messages().contains(QStringLiteral("Promotion created")));
            EXPECT_EQ(proxy.resetCount(), 1);
            EXPECT_EQ(stored(), before + 1);  // made all the same
        }
    }
    ASSERT_TRUE(waitUntil([&] { return messages().contains(QStringLiteral("Promotion created")); }));
    // Two requests arrived but just one document was added.
    EXPECT_EQ(stored(), before + 1);
    ASSERT_TRUE(waitUntil([&] { return tab->cards().size() == cardsBefore + 1; }));
    const auto posts = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("seller/coins/promotions"));
    ASSERT_EQ(posts.size(), 2);
    // The key is the same although the form was filled in twice, so it has to outlive a single
    // submit. A new key would make the server store a second promotion.
    EXPECT_EQ(posts[1].headers.value(QStringLiteral("idempotency-key")), posts[0].headers.value(QStringLiteral("idempotency-key")));
}

TEST_F(SellerCoinPageScreen, TheRewardSheetsReasonChipsReadWhole) {
    // Must stay a named local: the look lasts as long as this object, and the contrast below is
    // measured under it.
    const testing_support::AppLookScope look;
    auto *sheet = openRewardSheet();
    ASSERT_TRUE(sheet);
    auto *form = qobject_cast<CoinRewardSheet *>(sheet->content());
    ASSERT_TRUE(form);
    ASSERT_EQ(form->presetChips().size(), 3);
    for (QPushButton *chip : form->presetChips()) {
        SCOPED_TRACE(chip->text().toStdString());
        EXPECT_GE(testing_support::inkContrast(chip), 3.0);
        // A chip narrower than its size hint would cut its text.
        EXPECT_GE(chip->width(), chip->sizeHint().width());
    }
}

TEST_F(SellerCoinPageScreen, TheRewardSheetChecksItsFieldsAndTheAwardReloadsTheRewards) {
    auto *sheet = openRewardSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->kind(), ModalSheet::Kind::dialog);
    auto *form = qobject_cast<CoinRewardSheet *>(sheet->content());
    // The first id is too long and the second too short. The third passes with a space inside it,
    // so the form checks the length and not which characters are used.
    const struct {
        const char *id, *coins, *reason;
        bool idOk, coinsOk, reasonOk;
    } cases[] = {{"66c100000000000000000001x", "0", "   ", false, false, false},
                 {"66c10000000000000000001", "-5", "ok", false, false, true},
                 {"66c1000000000000000000 1", "abc", "ok", true, false, true}};
    // One form serves all cases, so an error must also clear once its field is right: the reason
    // fails in the first case and passes in the second.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        form->customerField()->lineEdit()->setText(QString::fromLatin1(c.id));
        form->coinsField()->lineEdit()->setText(QString::fromLatin1(c.coins));
        form->reasonField()->lineEdit()->setText(QString::fromLatin1(c.reason));
        click(form->sendButton());
        // A refused form must leave the sheet open, or the next case would have nothing to fill
        // in.
        EXPECT_FALSE(sheet->isClosing());
        EXPECT_EQ(!form->customerField()->errorText().has_value(), c.idOk);
        EXPECT_EQ(!form->coinsField()->errorText().has_value(), c.coinsOk);
        EXPECT_EQ(!form->reasonField()->errorText().has_value(), c.reasonOk);
        if (!c.idOk) EXPECT_EQ(form->customerField()->errorText(), QStringLiteral("A customer ID has 24 characters"));
        if (!c.coinsOk) EXPECT_EQ(form->coinsField()->errorText(), QStringLiteral("Enter a whole number above 0"));
    }
    // A preset replaces what was typed.
    form->reasonField()->lineEdit()->setText(QStringLiteral("typed"));
    click(form->presetChips().at(1));
    EXPECT_EQ(form->reasonField()->text(), QStringLiteral("Thanks for your review"));
    // The id and the amount are padded with spaces; the body below must carry both trimmed, with
    // the coins as a number.
    form->customerField()->lineEdit()->setText(QStringLiteral(" ") + standin::seed::orderCustomerId(11) + QStringLiteral(" "));
    form->coinsField()->lineEdit()->setText(QStringLiteral(" 70 "));
    click(form->sendButton());
    // Three seeded rewards and this one make 4.
    ASSERT_TRUE(waitUntil([&] { return page->rewardsTab()->rowTitles().size() == 4; }));
    EXPECT_TRUE(messages().contains(QStringLiteral("Coins sent. 430 coins left to give today")));
    const auto posts = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("seller/coins/rewards"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_EQ(Json::parse(posts.first().body.toStdString()),
              Json({{"customer_id", standin::seed::orderCustomerId(11).toStdString()}, {"coins", 70}, {"reason", "Thanks for your review"}}));
    // Only the rewards were reloaded.
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("seller/coins/balance")).size(), 1);
}

TEST_F(SellerCoinPageScreen, AFailedFirstLoadShowsTheErrorWithRetry) {
    signInAs(demo::admin(), QString());  // no store: every read is refused
    openPage();
    ASSERT_TRUE(waitUntil([&] { return page->shownBody() == 1; }));
    auto *error = page->errorView();
    ASSERT_TRUE(error);
    ASSERT_TRUE(page->cubit()->state().error.has_value());
    bool named = false;
    // The view must show the cubit's own error text, not just some general message.
    for (auto *label : error->findChildren<QLabel *>()) named = named || label->text() == *page->cubit()->state().error;
    EXPECT_TRUE(named) << page->cubit()->state().error->toStdString();
    // Counted before the press, because the failed first load has already asked for the balance.
    const int reads = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("seller/coins/balance")).size();
    auto *retry = error->findChild<QPushButton *>();
    ASSERT_TRUE(retry);
    click(retry);
    // Waits for the end of loading too; the request alone would let the check below run while the
    // retry is still on its way.
    ASSERT_TRUE(waitUntil([&] {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("seller/coins/balance")).size() == reads + 1 &&
               !page->cubit()->state().loading;
    }));
    EXPECT_EQ(page->shownBody(), 1);
}

TEST_F(SellerCoinPageScreen, ThePageGoingAwayWhileARequestIsHeldTouchesNothing) {
    signInAs(demo::seller(), demo::storePhnomPenhId());
    // Held before the page opens, so that its very first balance read is caught.
    standin.holdAnswers(QStringLiteral("seller/coins/balance"));
    openPage();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // This shared pointer keeps the cubit alive after the page is gone, so that its state can
    // still be examined.
    std::shared_ptr<SellerCoinCubit> holder = page->cubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(holder->isClosed());
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    // The released answer arrived after the cubit was closed and must not have been written to its
    // state.
    EXPECT_FALSE(holder->state().balance.has_value());

    // An award held at the stand-in while the page leaves: no reload, no message.
    page = qobject_cast<SellerCoinPage *>(navigator->push(
        PageRoute{RouteSettings{QStringLiteral("/coins"), {}}, [](QWidget *parent) { return new SellerCoinPage(parent); }}));
    waitLoaded();
    showTab(2);
    click(page->rewardsTab()->giveButton());
    auto *form = qobject_cast<CoinRewardSheet *>(sheetNamed("coinRewardSheet")->content());
    form->customerField()->lineEdit()->setText(standin::seed::orderCustomerId(12));
    form->coinsField()->lineEdit()->setText(QStringLiteral("5"));
    form->reasonField()->lineEdit()->setText(QStringLiteral("Thanks"));
    // Held only now because the list read and the award use the same path: held any earlier, it
    // could catch the page's own read of the rewards.
    standin.holdAnswers(QStringLiteral("seller/coins/rewards"));
    click(form->sendButton());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Taken while the award is held, so a reload started by its late answer would show as one more
    // read.
    const int reads = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("seller/coins/rewards")).size();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("seller/coins/rewards")).size(), reads);
    // Messages appear on the window, which outlives the page, so a late one would still be seen
    // here.
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(SellerCoinPageScreen, Screenshots) {
    // Both settings belong to the whole application and are put back at the end, so that later
    // tests do not inherit the theme.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    signInAs(demo::seller(), demo::storePhnomPenhId());
    for (const char *language : {"en", "km"}) {
        // Set before the page is built, so that its texts come out in this language.
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            openPage(size);
            waitLoaded();
            const QString suffix = QStringLiteral("%1_%2x%3.png").arg(QString::fromLatin1(language)).arg(size.width()).arg(size.height());
            testing_support::saveScreenshot(host, QStringLiteral("seller_coins_balance_") + suffix);
            showTab(1);
            testing_support::saveScreenshot(host, QStringLiteral("seller_coins_promotions_") + suffix);
            showTab(2);
            testing_support::saveScreenshot(host, QStringLiteral("seller_coins_rewards_") + suffix);
            // Each size gets a fresh window. No permissions are passed here, since the next
            // openPage provides the same cubit to its new window.
            testing_support::closeScreenWindow(host, navigator, nullptr);
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace seller_coin_page_test
