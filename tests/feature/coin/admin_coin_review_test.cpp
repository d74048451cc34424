// The coin console's reviews: a cash-out card waiting for its action, every cash-out move asked
// first, the sellers tab's ids and policy, and a risk event cleared.

#include "admin_coin_fixture.h"

namespace admin_coin_page_test {

// First cancels both questions, then confirms an approval while its answer is held back, so the
// state between the press and the answer can be checked before the list gets shorter.
TEST_F(AdminCoinScreen, ACashoutCardWaitsForItsAction) {
    signInAs(demo::admin());
    open();
    showTab(3);
    auto *cashouts = tab<CashoutsTab>();
    ASSERT_TRUE(cashouts);
    const int before = int(cashouts->cards().size());
    // Two cards are the minimum: the loop over the cards below compares the waiting one with the
    // others, and with a single card nothing would show that the others stay usable.
    ASSERT_GE(before, 2);
    // Approve and reject ask first, naming the cash and where it goes; a cancel sends nothing and
    // gives the card its buttons back.
    for (const bool approve : {true, false}) {
        // Looked up again on each pass, and its cash-out copied, so the checks after the question
        // do not depend on a card from before the click.
        CashoutCard *asked = tab<CashoutsTab>()->cards().first();
        const CoinCashout shown = asked->cashout();
        click(approve ? asked->approveButton() : asked->rejectButton());
        const QString question = testing_support::answerActionQuestion(host, false);
        EXPECT_TRUE(question.contains(MoneyFormatter::formatUsd(shown.cashAmount)) &&
                    question.contains(shown.bakongAccount.value()))
            << question.toStdString();
        settle();
        // Read after settle(), not straight after the click, so that a request sent a little late
        // would still be counted.
        EXPECT_EQ(requestsTo(QStringLiteral("/process")).size(), 0);
        EXPECT_TRUE(tab<CashoutsTab>()->cards().first()->approveButton()->isEnabled());
    }
    // Set before the click. With the answer held, the request stays in flight until
    // releaseHeldAnswers(), which gives the test time to look at the disabled buttons.
    standin.holdAnswers(QStringLiteral("/process"));
    CashoutCard *card = tab<CashoutsTab>()->cards().first();
    // The id tells the waiting card from the rest in the loop below, which works on a fresh
    // cards() list and not on this pointer.
    const QString id = card->cashout().id;
    click(card->approveButton());
    // A non-empty text shows that the question really came up and that the approval was not sent
    // by the press alone.
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // A second press on the same card sends nothing; the other cards stay usable.
    for (auto *c : tab<CashoutsTab>()->cards()) {
        const bool same = c->cashout().id == id;
        // For the waiting card `same` is true, so both buttons must be off; for any other card
        // they must be on.
        EXPECT_EQ(c->approveButton()->isEnabled(), !same);
        EXPECT_EQ(c->rejectButton()->isEnabled(), !same);
        EXPECT_FALSE(c->paidButton()) << "a pending cash-out is approved before it is paid";
    }
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(waitUntil([&] { return !messages().isEmpty(); }));
    EXPECT_TRUE(messages().contains(i18n(QStringLiteral("coin.admin.cashouts.processed"),
                                         {{QStringLiteral("action"), i18n(QStringLiteral("coin.admin.cashouts.approve"))}})));
    // The tab shows pending cash-outs, so the approved one leaves it: with 3 cards before, this
    // waits for 2.
    ASSERT_TRUE(waitUntil([&] { return int(tab<CashoutsTab>()->cards().size()) == before - 1; }));
    // The request record is not cleared in this test, so the count of one also covers the two
    // cancelled questions above.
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
    // Matches on the "status" property and not on the label, so the lookup works in any language.
    // The chip for the whole list has an empty status; null means no chip matched.
    const auto chip = [&](const QString &status) -> QPushButton * {
        for (auto *c : tab<CashoutsTab>()->statusChips())
            if (c->property("status").toString() == status) return c;
        return nullptr;
    };
    // The lambda returns nothing because ASSERT_TRUE needs a void function. A failed assertion
    // here leaves only the lambda, and the test body goes on with the next line.
    const auto showStatus = [&](const QString &status) {
        click(chip(status));
        // Both conditions are needed: the chosen status may already be set while its list is still
        // loading, and the cards would then belong to the previous choice.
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
    // Kept by value, since the card is expected to leave the pending list once the approval goes
    // through.
    const QString id = pending->cashout().id;
    click(pending->approveButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return storedStatus(id) == QStringLiteral("approved"); }));
    // The stored status changes before the screen has reloaded, so the card's departure needs a
    // wait of its own.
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
    // A card that cannot be approved or rejected has no such buttons: the getters give null, not a
    // disabled button.
    EXPECT_FALSE(approved->approveButton());
    EXPECT_FALSE(approved->rejectButton());
    ASSERT_TRUE(approved->paidButton());
    // Without this the earlier approval would still be the first "/process" request, and the body
    // check on index 0 below would read the wrong one.
    standin.clearRequests();
    click(approved->paidButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return storedStatus(id) == QStringLiteral("paid"); }));
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n(QStringLiteral("coin.admin.cashouts.processed"),
                                                               {{QStringLiteral("action"), i18n(QStringLiteral("coin.admin.cashouts.mark_paid"))}})); }));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("/process"))[0]), (Json{{"action", "paid"}}));
    // The list it was on is asked again with its status.
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("admin/coins/cashouts"), QStringLiteral("GET")).size() == 1; }));
    // The list stays on "approved" after the payment, so the reload must carry that status and not
    // fall back to pending.
    EXPECT_EQ(requestsTo(QStringLiteral("admin/coins/cashouts"), QStringLiteral("GET"))[0].query.queryItemValue(QStringLiteral("status")),
              QStringLiteral("approved"));

    // Paid and rejected ones offer nothing more; "all" asks without a status.
    showStatus(QStringLiteral("paid"));
    ASSERT_FALSE(tab<CashoutsTab>()->cards().isEmpty());
    for (auto *card : tab<CashoutsTab>()->cards()) EXPECT_TRUE(card->findChildren<QPushButton *>().isEmpty());
    // Drops the reads made by the earlier status changes, so exactly one request can be expected
    // for the next chip.
    standin.clearRequests();
    click(chip(QString()));
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().cashoutsLoading && page->cubit()->state().cashoutStatus.isEmpty(); }));
    const auto every = requestsTo(QStringLiteral("admin/coins/cashouts"), QStringLiteral("GET"));
    ASSERT_EQ(every.size(), 1);
    EXPECT_FALSE(every[0].query.hasQueryItem(QStringLiteral("status")));
    // Compared with the whole stored collection, so a cash-out in any status that the unfiltered
    // list leaves out would make the counts differ.
    EXPECT_EQ(int(tab<CashoutsTab>()->cards().size()), int(documents().all(standin::seed::kCoinCashouts).size()));
}

// Paying is offered once a cash-out is approved and asks as approving and rejecting do, naming
// the cash, the coins and the account; a cash-out without an account says so in words.
TEST_F(AdminCoinScreen, PayingAsksLikeApprovingAndACashoutWithoutAnAccountSaysSo) {
    signInAs(demo::admin());
    open();
    showTab(3);
    // Gives the first card whose cash-out meets the condition, or null, so callers assert the
    // result before using it.
    const auto cardWhere = [&](const std::function<bool(const CoinCashout &)> &wanted) -> CashoutCard * {
        for (auto *card : tab<CashoutsTab>()->cards())
            if (wanted(card->cashout())) return card;
        return nullptr;
    };
    for (auto *card : tab<CashoutsTab>()->cards()) EXPECT_FALSE(card->paidButton()) << card->cashout().id.toStdString();
    CashoutCard *bank = cardWhere([](const CoinCashout &c) { return c.method == QLatin1String("bank"); });
    ASSERT_TRUE(bank);
    // value_or() treats a missing account and an empty one alike; the question must use its own
    // words in either case.
    ASSERT_EQ(bank->cashout().bakongAccount.value_or(QString()), QString()) << "the seed's bank cash-out names no account";
    const CoinCashout bankShown = bank->cashout();
    click(bank->rejectButton());
    const QString noAccount = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(noAccount.contains(MoneyFormatter::formatUsd(bankShown.cashAmount))) << noAccount.toStdString();
    EXPECT_TRUE(noAccount.contains(coinCount(bankShown.coins))) << noAccount.toStdString();
    EXPECT_TRUE(noAccount.contains(QStringLiteral("No payout account was given"))) << noAccount.toStdString();
    // This is what the sentence would end with if an empty account were simply put in the place of
    // a real one.
    EXPECT_FALSE(noAccount.contains(QStringLiteral("to ."))) << noAccount.toStdString();
    settle();

    QPushButton *approvedChip = nullptr;
    for (auto *c : tab<CashoutsTab>()->statusChips())
        if (c->property("status").toString() == QStringLiteral("approved")) approvedChip = c;
    click(approvedChip);
    // Also waits for a card to appear, because first() below must not be called on an empty list.
    ASSERT_TRUE(waitUntil([&] {
        const auto &s = page->cubit()->state();
        return s.cashoutStatus == QStringLiteral("approved") && !s.cashoutsLoading && !tab<CashoutsTab>()->cards().isEmpty();
    }));
    settle();
    CashoutCard *approved = tab<CashoutsTab>()->cards().first();
    // A copy, so `stored` and the later checks can go on using the id and amounts whatever becomes
    // of the card.
    const CoinCashout shown = approved->cashout();
    ASSERT_EQ(shown.status, QStringLiteral("approved"));
    const auto stored = [&] {
        return QString::fromStdString(documents().get(standin::seed::kCoinCashouts, shown.id)->value("status", std::string()));
    };
    // Cleared once for both presses that follow: the cancelled one must add nothing, and the
    // confirmed one makes the single request counted at the end.
    standin.clearRequests();
    click(approved->paidButton());
    const QString question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.startsWith(i18n(QStringLiteral("coin.admin.cashouts.paid_title")))) << question.toStdString();
    EXPECT_TRUE(question.contains(MoneyFormatter::formatUsd(shown.cashAmount))) << question.toStdString();
    EXPECT_TRUE(question.contains(coinCount(shown.coins))) << question.toStdString();
    // The account is dereferenced without a check, so the first approved cash-out in the seed has
    // to carry one.
    EXPECT_TRUE(question.contains(*shown.bakongAccount)) << question.toStdString();
    settle();
    EXPECT_TRUE(requestsTo(QStringLiteral("/process")).isEmpty());
    EXPECT_EQ(stored(), QStringLiteral("approved"));
    ASSERT_TRUE(tab<CashoutsTab>()->cards().first()->paidButton()->isEnabled());

    // The button is fetched again after the cancel instead of being reused from `approved`.
    click(tab<CashoutsTab>()->cards().first()->paidButton());
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return stored() == QStringLiteral("paid"); }));
    ASSERT_EQ(requestsTo(QStringLiteral("/process")).size(), 1);
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("/process"))[0]), (Json{{"action", "paid"}}));
}

// Puts two list requests in flight at once and checks that the later choice decides what is shown,
// in the state, in the cards and on the chip.
TEST_F(AdminCoinScreen, TheLastStatusChosenIsTheListShownWhateverAnswersLast) {
    signInAs(demo::admin());
    open();
    showTab(3);
    const auto chip = [&](const QString &status) -> QPushButton * {
        for (auto *c : tab<CashoutsTab>()->statusChips())
            if (c->property("status").toString() == status) return c;
        return nullptr;
    };
    // Held only after the tab is open, so the first pending list loads normally and the two held
    // answers belong to the two chips pressed below.
    standin.holdAnswers(QStringLiteral("admin/coins/cashouts"));
    click(chip(QStringLiteral("approved")));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // While the approved list is on its way the tab says it is loading, not that there is none.
    EXPECT_FALSE(page->findChild<QLabel *>(QStringLiteral("coinCashoutsEmpty")));
    click(chip(QStringLiteral("rejected")));
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    // Both answers go out together, so the older one may still arrive after the newer.
    EXPECT_EQ(standin.releaseHeldAnswers(), 2);
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().cashoutsLoading; }));
    // The condition is never true, so this simply lets 100 ms pass. A late "approved" answer gets
    // time to arrive and to do its damage before the checks.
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
    // The first id is too short. The other two have the right length of 24 characters, so a length
    // check alone would pass them, though "/" and ".." would change the request path.
    for (const QString &id : {QStringLiteral("short"), QStringLiteral("66a1b2c3d4e5f6071829/a4b"), QStringLiteral("66a1b2c3d4e5f607182..a4b")}) {
        sellers->storeIdField()->selectAll();
        QTest::keyClick(sellers->storeIdField(), Qt::Key_Backspace);
        QTest::keyClicks(sellers->storeIdField(), id);
        click(sellers->loadButton());
    }
    EXPECT_TRUE(messages().contains(i18n(QStringLiteral("coin.admin.sellers.invalid_id"))));
    EXPECT_TRUE(requestsTo(QStringLiteral("/policy")).isEmpty());

    // BB01 has its own policy: low limits, flagged, no cash-outs.
    const QString store = demo::storeBattambangId();
    sellers->storeIdField()->selectAll();
    QTest::keyClick(sellers->storeIdField(), Qt::Key_Backspace);
    QTest::keyClicks(sellers->storeIdField(), store);
    // Loads with the Return key, where the refused ids above used the button, so both ways in are
    // covered.
    QTest::keyClick(sellers->storeIdField(), Qt::Key_Return);
    // The save button is awaited along with the id, since it may be null until the policy's form
    // is there.
    ASSERT_TRUE(waitUntil([&] { return sellers->loadedStoreId() == store && sellers->saveButton(); }));
    settle();
    EXPECT_EQ(sellers->dailyField()->text(), QStringLiteral("100"));
    EXPECT_EQ(sellers->weeklyField()->text(), QStringLiteral("300"));
    EXPECT_EQ(sellers->maxPromosField()->text(), QStringLiteral("2"));
    EXPECT_FALSE(sellers->withdrawalSwitch()->isChecked());
    EXPECT_TRUE(sellers->flaggedSwitch()->isChecked());
    EXPECT_TRUE(sellers->flagReasonField()->isVisible());
    EXPECT_TRUE(page->findChild<QLabel *>(QStringLiteral("coinFlaggedChip")));

    // An empty limit is not left out of the write: it goes as 0, as the body below shows.
    sellers->weeklyField()->clear();
    sellers->flaggedSwitch()->setChecked(false);
    EXPECT_FALSE(sellers->flagReasonField()->isVisible());
    standin.clearRequests();
    click(sellers->saveButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n(QStringLiteral("coin.admin.sellers.saved"))); }));
    const auto writes = requestsTo(QStringLiteral("/policy"), QStringLiteral("PUT"));
    ASSERT_EQ(writes.size(), 1);
    // The whole body is compared. The reason keeps its loaded text even though its field was
    // hidden when the flag was switched off.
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
    // The reload has to be finished before typing starts, or the values it brings could replace
    // the typed text.
    settle();
    QLineEdit *daily = sellers->dailyField();
    testing_support::retypeKeyByKey(daily, QStringLiteral("1o0"));
    standin.clearRequests();
    click(sellers->saveButton());
    auto *message = daily->parentWidget()->findChild<QLabel *>(QStringLiteral("coinSellerDailyMessage"));
    ASSERT_TRUE(message);
    // The expected words come from the same reader and rule, so the test does not fix their
    // wording; the next check makes sure they are not empty.
    EXPECT_EQ(message->text(), readTypedNumber(QStringLiteral("1o0"), coinCountRule()).error.value_or(QString()));
    EXPECT_FALSE(message->text().isEmpty());
    EXPECT_EQ(daily->text(), QStringLiteral("1o0"));
    // A fixed wait, because a write that must not happen gives nothing to wait for.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_TRUE(requestsTo(QStringLiteral("/policy"), QStringLiteral("PUT")).isEmpty());
    // The grouping comma is accepted, and the text goes out as the number 1500.
    testing_support::retypeKeyByKey(daily, QStringLiteral("1,500"));
    click(sellers->saveButton());
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/policy"), QStringLiteral("PUT")).size() == 1; }));
    EXPECT_EQ(bodyOf(requestsTo(QStringLiteral("/policy"), QStringLiteral("PUT"))[0])["daily_reward_limit"], 1500);
}

TEST_F(AdminCoinScreen, RiskEventCardsSayTheirOwnStatusActionAndSignalsInWords) {
    signInAs(demo::admin());
    open();
    showTab(1);
    // The tab pointer is tested first on each try, so the wait is also valid while the tab does
    // not exist yet.
    ASSERT_TRUE(waitUntil([&] { return tab<FraudTab>() && tab<FraudTab>()->summaryGrid() && !page->cubit()->state().fraudLoading; }));
    settle();
    struct Words {
        // `code` is what the event carries, `en` the exact English words, and `key` the text
        // looked up for the Khmer pass.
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
    // An unknown code is reported with ADD_FAILURE and not with an ASSERT, which cannot be used in
    // a function that returns a value. A new code in the seed therefore needs a row in its table.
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
            // Fatal on purpose: the loop below uses the chip's index to read event.signals.
            ASSERT_EQ(chips.size(), event.signals.size());
            // Chip i is paired with signal i, so chips must keep the signals' order. A "velocity"
            // signal of weight 20 would read "Rapid activity +20" in English.
            for (int i = 0; i < chips.size(); ++i)
                EXPECT_EQ(chips[i]->text(), wordsFor(signals, event.signals[i].code, english) + QStringLiteral(" +") +
                                                QString::number(event.signals[i].weight));
        }
        // Guards against an empty success: if the list lacked one of the three statuses, the loop
        // would pass without having checked its words.
        EXPECT_EQ(seen, (QSet<QString>{QStringLiteral("open"), QStringLiteral("cleared"), QStringLiteral("confirmed_fraud")}));
    }
    // The language belongs to the shared Localization instance, so Khmer would otherwise stay on
    // after this test.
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
    // The chip is picked by position, so a change in the order of the band chips has to be
    // followed here.
    click(fraud->bandChips()[1]);
    // The filter is awaited as well, because loading may still read false just after the click.
    ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().fraudLoading && page->cubit()->state().riskBandFilter; }));
    settle();
    const auto reads = requestsTo(QStringLiteral("fraud/events"));
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(reads[0].query.queryItemValue(QStringLiteral("band")), QStringLiteral("review"));
    for (auto *card : fraud->cards()) EXPECT_EQ(card->riskEvent().band, QStringLiteral("review"));

    // From here on this name hides the fixture's open(). The loop has no break, so the last open
    // event is the one taken.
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
    // Ticks the reversal and types a note of blanks only, so that the body check below can show
    // that neither is sent when an event is cleared.
    content->reverseBox()->setChecked(true);
    content->noteField()->setPlainText(QStringLiteral("   "));
    // Keeps the earlier band read out of the "fraud/events" requests counted after the decision.
    standin.clearRequests();
    click(content->clearButton());
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n(QStringLiteral("coin.admin.fraud.resolved"))); }));
    const auto resolves = requestsTo(QStringLiteral("/resolve"), QStringLiteral("POST"));
    ASSERT_EQ(resolves.size(), 1);
    EXPECT_TRUE(resolves[0].path.contains(id));
    // An exact comparison, so an additional key such as a reversal or an empty note would fail it.
    EXPECT_EQ(bodyOf(resolves[0]), (Json{{"decision", "cleared"}}));
    // The queue reloads with the band still chosen.
    const auto again = requestsTo(QStringLiteral("fraud/events"));
    // Fatal, because last() on the next line needs at least one element.
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again.last().query.queryItemValue(QStringLiteral("band")), QStringLiteral("review"));

    // A top risky user brings back every band.
    if (!tab<FraudTab>()->riskyRows().isEmpty()) {
        click(tab<FraudTab>()->riskyRows().first());
        ASSERT_TRUE(waitUntil([&] { return !page->cubit()->state().fraudLoading; }));
        EXPECT_FALSE(page->cubit()->state().riskBandFilter);
    }
}

} // namespace admin_coin_page_test
