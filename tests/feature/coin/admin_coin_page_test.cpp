// The administrators' coin console through its route at the stand-in: every tab at three widths, the
// configuration write merged into what was loaded, a typed minus refused and a grouped number sent
// whole, issue with its checks and confirmation, the page going while a request is held, and
// screenshots.

#include "admin_coin_fixture.h"

namespace admin_coin_page_test {

// Each row of the table gives a window width and the column counts expected there, and the page is
// opened afresh for each. The tabs are visited by index: 0 economy, 1 fraud, 2 sellers, 3
// cashouts, 4 configuration, 5 issue and burn.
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
        // Showing the tab is not enough here: the summary grid must exist and the fraud load must
        // have ended before columns and cards can be counted.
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
        // At 390 the cards are still there but grid() is null, so the column count may only be
        // read in the other branch.
        if (w.cashoutColumns == 1) {
            EXPECT_FALSE(cashouts->grid());
        } else {
            ASSERT_TRUE(cashouts->grid());
            EXPECT_EQ(cashouts->grid()->columns(), w.cashoutColumns);
        }
        // Only cashouts still waiting for a decision belong on this tab as it first opens.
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
        // Stacked means that the amount field's top lies below the user field's top, both measured
        // in the tab's own coordinates. It is expected at 390 and not at 800 or 1440.
        EXPECT_EQ(stacked, w.width < 600);
        expectNoRawKeys();
    }
}

// QTabBar reads a single ampersand as the mark of a shortcut letter and shows a doubled one as a
// plain ampersand, so the tab text must hold the doubled form.
TEST_F(AdminCoinScreen, TabsShowAnAmpersandAsItIsAndFollowTheLanguage) {
    signInAs(demo::admin());
    open();
    auto *bar = page->tabBar();
    // Indexed by tab position below, so the keys must stand in the order of the bar and there must
    // be one for each tab.
    const char *keys[] = {"coin.admin.tabs.economy",  "coin.admin.tabs.fraud",  "coin.admin.tabs.sellers",
                          "coin.admin.tabs.cashouts", "coin.admin.tabs.config", "coin.admin.tabs.mint_burn"};
    // Turns the doubled ampersand back into one before comparing: "Issue && burn" on the bar
    // becomes "Issue & burn", which must equal the translation in the current language.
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
    // Pins that one label really contains an ampersand; without it the check for shortcuts could
    // pass with nothing to prove.
    EXPECT_EQ(i18n(QStringLiteral("coin.admin.tabs.mint_burn")), QStringLiteral("Issue & burn"));
    expectTabs();
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Shows that the bar's text has changed with the language. The page stays open through the
    // switch, so the tabs must relabel themselves.
    EXPECT_NE(bar->tabText(0), QStringLiteral("Economy"));
    expectTabs();
}

// Labels differ in length between the languages, so the buttons on a cashout card are measured in
// both, at each width.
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
            // The new labels change the sizes of the controls, so the layout has to come to rest
            // before anything is measured.
            settle();
            // Comparing with an empty list instead of testing for emptiness makes a failure print
            // what was clipped.
            for (auto *card : cashouts->cards()) EXPECT_EQ(testing_support::clippedControls(card), QStringList());
        }
        // The next width opens its page in English again, as the first one did.
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
}

// Edits one field, empties another and leaves the rest, then reads the body of the write to see
// that untouched values travel with it.
TEST_F(AdminCoinScreen, SavingTheConfigurationKeepsWhatTheConsoleDoesNotShow) {
    signInAs(demo::admin());
    open();
    showTab(4);
    auto *config = tab<ConfigTab>();
    ASSERT_TRUE(config);
    const auto fields = config->fields();
    EXPECT_EQ(fields[5]->text(), QStringLiteral("7"));  // 0.07 as a percentage
    fields[0]->setText(QStringLiteral("12"));
    // Emptying a field is a case of its own: its key, referral_bonus, must be absent from the
    // body, not sent as zero or as an empty text.
    fields[3]->clear();
    // Drops the requests made while the page loaded, so that the count below covers the save
    // alone.
    standin.clearRequests();
    click(config->saveButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n(QStringLiteral("coin.admin.config.saved"))); }));
    const auto writes = requestsTo(QStringLiteral("admin/coins/config"), QStringLiteral("PUT"));
    ASSERT_EQ(writes.size(), 1);
    const Json body = bodyOf(writes[0]);
    EXPECT_EQ(body["economy"]["earn_rate_per_dollar"], 12);
    EXPECT_FALSE(body["economy"].contains("referral_bonus"));
    // This value and block_score were not edited here, yet they must be in the body.
    EXPECT_EQ(body["economy"]["expiry_days"], 365);
    EXPECT_EQ(body["fraud"]["block_score"], 80);
    // The field shows 7 and the body must carry 0.07. Comparing the dumped text also catches a
    // rounding tail or a number sent as a string, which would show its quotes.
    EXPECT_EQ(body["seller"]["withdrawal_fee_pct"].dump(), "0.07");
    EXPECT_EQ(body["seller"]["min_cashout_coins"], 1000);
    EXPECT_EQ(writes[0].headers.value(QStringLiteral("x-device-id")), deviceId);
    // The server's answer is the state's configuration now; the fields keep what was typed.
    EXPECT_EQ((*page->cubit()->state().config->economy)["earn_rate_per_dollar"], 12);
    EXPECT_EQ(fields[0]->text(), QStringLiteral("12"));
}

// Runs twice, with the window active and not active, because typing has to work the same in both.
// Each round first has "-5" refused and then corrects the same text to "5,000" and saves it.
TEST_F(AdminCoinScreen, ATypedMinusIsRefusedInWordsAndAGroupedCapIsSavedWhole) {
    signInAs(demo::admin());
    open();
    showTab(4);
    auto *config = tab<ConfigTab>();
    ASSERT_TRUE(config);
    QLineEdit *cap = config->fields()[4];
    // The field and its description are taken by the same index from two lists, so both must keep
    // the same order.
    const auto &entry = coinConfigFields()[4];
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "not active");
        testing_support::TypingWindow typing;
        ASSERT_TRUE(typing.enter(active, host, cap));
        // Clears the field by keys, as a person would. From the end of the text each Backspace
        // removes one character; the second round starts with the "5,000" left by the first.
        QTest::keyClick(cap, Qt::Key_End);
        while (!cap->text().isEmpty()) QTest::keyClick(cap, Qt::Key_Backspace);
        QTest::keyClick(cap, Qt::Key_Minus);
        QTest::keyClicks(cap, QStringLiteral("5"));
        EXPECT_EQ(cap->text(), QStringLiteral("-5")) << "the minus is not dropped";
        standin.clearRequests();
        // Taken before the click, in the coordinates of the window's host, so that a message which
        // pushed the button down would show as a different point.
        const QPoint saveAt = config->saveButton()->mapTo(host, QPoint(4, 4));
        click(config->saveButton());
        // Refused in words under the field itself, and the button stays where it was.
        auto *message = cap->parentWidget()->findChild<QLabel *>(QString::fromLatin1(entry.key) + QStringLiteral("Message"));
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text(), *coinConfigTextError(QStringLiteral("-5"), entry));
        EXPECT_EQ(config->saveButton()->mapTo(host, QPoint(4, 4)), saveAt);
        // The condition never holds, so this waits the whole 100 ms and gives a wrongly sent write
        // time to appear before the list is checked.
        waitUntil([] { return false; }, std::chrono::milliseconds(100));
        EXPECT_TRUE(requestsTo(QStringLiteral("admin/coins/config"), QStringLiteral("PUT")).isEmpty());
        EXPECT_EQ(cap->text(), QStringLiteral("-5"));

        // Home and Delete take away only the minus, leaving "5"; typing ",000" at the end then
        // makes "5,000".
        QTest::keyClick(cap, Qt::Key_Home);
        QTest::keyClick(cap, Qt::Key_Delete);
        QTest::keyClick(cap, Qt::Key_End);
        QTest::keyClicks(cap, QStringLiteral(",000"));
        EXPECT_EQ(cap->text(), QStringLiteral("5,000"));
        click(config->saveButton());
        ASSERT_TRUE(waitUntil([&] { return !requestsTo(QStringLiteral("admin/coins/config"), QStringLiteral("PUT")).isEmpty(); }));
        const Json body = bodyOf(requestsTo(QStringLiteral("admin/coins/config"), QStringLiteral("PUT"))[0]);
        // The dumped text must be 5000 without quotes, so the cap goes out as a whole number and
        // the grouping comma neither cuts it to 5 nor reaches the server.
        EXPECT_EQ(body["fraud"]["daily_earn_cap"].dump(), "5000");
        EXPECT_EQ(body["fraud"]["block_score"], 80);
        EXPECT_EQ(cap->text(), QStringLiteral("5,000"));
    }
}

// First tries inputs that must be stopped before any question is asked, then one good input with
// stray spaces, followed through to the new balance.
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
    // Each row has a single fault, so each check is proved by itself: an id cut to 23 characters,
    // an id with one character too many, amounts of zero, minus five and letters, and a reason of
    // nothing but spaces.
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

    // The spaces around all three values must be trimmed off before they are checked and sent; the
    // body below has the bare id, the number 40 and "Goodwill".
    mint->userIdField()->setText(QStringLiteral("  ") + user);
    mint->coinsField()->setText(QStringLiteral(" 40 "));
    mint->reasonField()->setText(QStringLiteral(" Goodwill "));
    click(mint->issueButton());
    ModalSheet *dialog = openSheet();
    ASSERT_TRUE(dialog);
    dialog->finishAnimationForTesting();
    // Read before the confirmation, since the message afterwards must name this balance plus 40.
    const qint64 before = balanceOf(user);
    standin.clearRequests();
    click(dialog->findChild<QPushButton *>(QStringLiteral("coinMintBurnYes")));
    // The amount is cleared when the move has gone through, so an empty field marks the point from
    // which the results can be read.
    ASSERT_TRUE(waitUntil([&] { return mint->coinsField()->text().isEmpty(); }));
    const auto issues = requestsTo(QStringLiteral("admin/coins/issue"), QStringLiteral("POST"));
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(bodyOf(issues[0]), (Json{{"user_id", user.toStdString()}, {"coins", 40}, {"reason", "Goodwill"}}));
    EXPECT_TRUE(mint->reasonField()->text().isEmpty());
    // The user stays filled in while the amount and the reason are cleared.
    EXPECT_EQ(mint->userIdField()->text().trimmed(), user);
    // Joined into one text so that the balance is found whichever message carries it.
    const QString done = messages().join(u'|');
    EXPECT_TRUE(done.contains(QString::number(before + 40))) << done.toStdString();
    EXPECT_EQ(requestsTo(QStringLiteral("admin/coins/economy")).size(), 1);  // the economy reloads
}

// Differs from the test above in that the text is typed key by key, so a field that silently
// swallowed characters would be found out: "-5" must not turn into "5", nor "2.5" into "25".
TEST_F(AdminCoinScreen, TheIssueAmountTakesWhatIsTypedAndRefusesItUnderTheField) {
    signInAs(demo::admin());
    open();
    showTab(5);
    auto *mint = tab<MintBurnTab>();
    ASSERT_TRUE(mint);
    QLineEdit *coins = mint->coinsField();
    auto *message = mint->findChild<QLabel *>(QStringLiteral("coinMintCoinsMessage"));
    ASSERT_TRUE(message);
    // The user and the reason are valid from the start, which leaves the amount as the only cause
    // for a refusal.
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
            // The message is there as soon as the text has been typed, before the button is
            // pressed.
            EXPECT_FALSE(message->text().isEmpty());
            const QPoint where = mint->issueButton()->mapTo(host, QPoint(4, 4));
            click(mint->issueButton());
            EXPECT_EQ(openSheet(), nullptr);
            EXPECT_EQ(coins->text(), QString::fromLatin1(refused));
            EXPECT_EQ(mint->issueButton()->mapTo(host, QPoint(4, 4)), where) << "the message moved the button";
        }
        while (!coins->text().isEmpty()) QTest::keyClick(coins, Qt::Key_Backspace);
        QTest::keyClicks(coins, QStringLiteral("1,250"));
        // An accepted amount takes the message away again. The grouping comma is allowed here,
        // unlike the point in "2.5".
        EXPECT_TRUE(message->text().isEmpty());
        click(mint->issueButton());
        ModalSheet *dialog = openSheet();
        ASSERT_TRUE(dialog);
        dialog->finishAnimationForTesting();
        bool named = false;
        // Looks through all labels of the sheet, so the test does not depend on which of them
        // holds the question.
        for (auto *label : dialog->findChildren<QLabel *>()) named = named || label->text().contains(QStringLiteral("1,250"));
        EXPECT_TRUE(named) << "the question names the amount typed";
        click(dialog->findChild<QPushButton *>(QStringLiteral("coinMintBurnCancel")));
        // The next round types into the same fields, so the sheet must be gone and the button
        // enabled first.
        ASSERT_TRUE(waitUntil([&] { return !openSheet() && mint->issueButton()->isEnabled(); }));
    }
    // Requests are not cleared anywhere in this test, so this covers both rounds: neither the
    // refusals nor the cancelled questions may have sent anything.
    EXPECT_TRUE(requestsTo(QStringLiteral("admin/coins/issue")).isEmpty());
}

// Guards against a double move. The server's answer is held back, which keeps the first move under
// way for as long as the second press takes.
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
        // Must come before the first press, or the answer could arrive at once and leave no time
        // in which to press again.
        standin.holdAnswers(path);
        // A person confirms, then presses again while the first move is on its way and confirms
        // whatever question comes.
        for (int press = 0; press < 2; ++press) {
            QPushButton *button = issue ? mint->issueButton() : mint->burnButton();
            click(button);
            // A condition and not an assertion, because the second press may rightly bring no
            // question. If one does come it is confirmed as well, and the request count below
            // would then show the second move.
            if (ModalSheet *dialog = openSheet()) {
                dialog->finishAnimationForTesting();
                click(dialog->findChild<QPushButton *>(QStringLiteral("coinMintBurnYes")));
            }
            if (press == 0) {
                // One held answer proves that the first request has reached the server and is
                // still open. In that time both buttons must be off, not only the one pressed, so
                // that a burn cannot start during an issue.
                ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
                EXPECT_FALSE(mint->issueButton()->isEnabled());
                EXPECT_FALSE(mint->burnButton()->isEnabled());
            }
        }
        standin.releaseHeldAnswers();
        // The buttons come back only after the answer, and the emptied amount shows that the move
        // was taken as done.
        ASSERT_TRUE(waitUntil([&] { return mint->issueButton()->isEnabled() && mint->coinsField()->text().isEmpty(); }));
        EXPECT_EQ(requestsTo(path, QStringLiteral("POST")).size(), 1);
        // Adds 25 in the first round and takes 25 away in the second, so the user ends with the
        // balance held at the start.
        EXPECT_EQ(balanceOf(user), before + (issue ? 25 : -25));
        EXPECT_TRUE(mint->burnButton()->isEnabled());
    }
}

// The answer is held before the page is pushed, so that the first load is caught. The page is
// pushed by hand here, since open() waits for tabs that cannot come while the load is held.
TEST_F(AdminCoinScreen, ThePageGoingWhileALoadIsHeldTouchesNothing) {
    signInAs(demo::admin());
    standin.holdAnswers(QStringLiteral("admin/coins/economy"));
    openWindow({1440, 900});
    page = qobject_cast<AdminCoinPage *>(navigator->push(PageRoute{
        RouteSettings{QStringLiteral("/coin-platform"), {}},
        [](QWidget *parent) { return seller::buildSectionPage(QStringLiteral("/coin-platform"), parent); }}));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body(), AdminCoinPage::Body::progress);
    // The request must have arrived before the page is popped; otherwise there would be no late
    // answer to test.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Kept apart from the page so that its state can still be read once the page is gone.
    const auto holder = page->cubit();
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(holder->isClosed());
    // The returned count of one shows that the answer was still waiting when the page went, so it
    // arrives after the cubit was closed.
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // Gives the late answer 150 ms to arrive; the state must still hold no economy after it.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_FALSE(holder->state().economy);
}

// Pushes the route by hand because open() expects the tabs, while a refused load ends in the retry
// body.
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
    // Forgets the first load's requests, so the one counted below can only come from the retry
    // button. The seller is still refused, so the test asks for a new request and not for a page
    // that loads.
    standin.clearRequests();
    click(retry->button());
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("admin/coins/economy")).size() == 1; }));
}

// Takes nine pictures in each language: economy, fraud, cashouts and configuration at the two
// larger sizes, and economy alone at 390.
TEST_F(AdminCoinScreen, Screenshots) {
    // The style sheet and the palette belong to the whole application, so they are saved here and
    // put back at the end for the tests that run afterwards in the same process.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    signInAs(demo::admin());
    for (const char *language : {"en", "km"}) {
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(560, 1000), QSize(390, 844)}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(size.width()));
            open(size);
            // The name carries the subject, language and size, such as
            // coin_console_economy_en_1440x900.png, so no picture overwrites another.
            const auto name = [&](const char *what) {
                return QStringLiteral("coin_console_%1_%2_%3x%4.png")
                    .arg(QString::fromLatin1(what), QString::fromLatin1(language))
                    .arg(size.width())
                    .arg(size.height());
            };
            testing_support::saveScreenshot(host, name("economy"));
            if (size.width() != 390) {
                showTab(1);
                // Without this wait the picture could be taken while the fraud figures are still
                // loading.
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
