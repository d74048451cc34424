// The customer coins card and its reward sheet at the stand-in: hidden without a customer and on
// "FORBIDDEN", the balance and latest moves, the sheet's checks, a reward reloading the card only
// after "done", an answer without the new balance, the card going while its read is held, and
// screenshots.
#include "coin_screen_fixture.h"

#include "core/theme/app_theme.h"
#include "feature/coin/presentation/customer_coins_card.h"
#include "feature/coin/presentation/reward_coins_sheet.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "seed/coin_seed.h"
#include "seed/order_seed.h"
#include "server_options.h"
#include "shared/coin_label.h"
#include "support/resetting_proxy.h"
#include "support/screen_window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace customer_coins_card_test {

using namespace coin;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

// Drives the customer coins card and its reward sheet against an in-process server, checking what
// is shown together with the requests that reached the server. SetUp signs the seller in; showCard
// then opens a window, pushes a page and puts a new card on it, and openReward goes from the
// card's button to the sheet's content. The reward button comes with the loaded customer, so a
// test waits for the view or the button before opening the sheet. Tests that change the repository
// or hold answers do so before showCard, because the card starts its read from there.
struct CustomerCoinsScreen : coin_screen_testing::CoinScreenStandin {
    QPointer<QWidget> holder;
    // A QPointer turns null when the widget is destroyed, which is how a test can see that the
    // card went with its page.
    QPointer<CustomerCoinsCard> card;

    void SetUp() override {
        CoinScreenStandin::SetUp();
        signInAs(demo::seller(), demo::storePhnomPenhId());
    }
    // The card on a plain page, as the order page holds it.
    void showCard(std::optional<QString> customerId, QString name = QStringLiteral("Dara Sok"), QSize size = {1440, 900}) {
        openWindow(size);
        holder = navigator->push(PageRoute{RouteSettings{QStringLiteral("coinCard"), {}}, [](QWidget *parent) {
            auto *page = new QWidget(parent);
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(24, 24, 24, 24);
            // The stretch takes up the spare height, so the card inserted above it at index 0
            // stays at the top.
            layout->addStretch();
            return page;
        }});
        // The holder is the card's parent, so popping the page destroys the card too.
        card = new CustomerCoinsCard(std::move(customerId), name, holder);
        card->setMaximumWidth(520);
        // The cast holds because the route builder above gave this page a QVBoxLayout.
        static_cast<QVBoxLayout *>(holder->layout())->insertWidget(0, card);
        settle();
    }
    QString shownText(const char *name) const {
        auto *label = card->findChild<QLabel *>(QString::fromLatin1(name));
        // A missing label and an empty one both come back as an empty string.
        return label ? label->text() : QString();
    }
    RewardCoinsSheet *openReward() {
        click(card->rewardButton());
        ModalSheet *sheet = openSheet();
        if (!sheet) return nullptr;
        // Jumps to the end of the opening animation, so that clicks and pictures meet the sheet in
        // its final place.
        sheet->finishAnimationForTesting();
        // Null when the sheet holds some other content, which the callers assert on.
        return qobject_cast<RewardCoinsSheet *>(sheet->content());
    }
    int customerReads() const { return int(requestsTo(QStringLiteral("seller/coins/customers/") + customer()).size()); }
    static QString customer() { return standin::seed::orderCustomerId(2); }
};

TEST_F(CustomerCoinsScreen, HiddenWithoutACustomerOrWhenTheServerRefusesIt) {
    // Empties the request record, so the counts below cover just the cards made in this test.
    standin.clearRequests();
    showCard(std::nullopt);
    EXPECT_TRUE(card->hidesItself());
    EXPECT_FALSE(card->isVisible());
    // An empty id is treated like no id at all.
    showCard(QString());
    EXPECT_FALSE(card->isVisible());
    // The condition never holds, so this waits the full 100 ms, giving an unwanted request time to
    // show up in the record.
    waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(requestsTo(QStringLiteral("seller/coins/customers/")).isEmpty());

    showCard(standin::seed::orderCustomerId(standin::seed::kCoinHiddenCustomer));
    // Waits for loading to end and not for a view, since a refused read brings no view.
    ASSERT_TRUE(waitUntil([&] { return !card->isLoading(); }));
    EXPECT_TRUE(card->hidesItself());
    EXPECT_FALSE(card->isVisible());
    // The one request shows that this card did ask, and hid because of the answer, unlike the two
    // before it.
    EXPECT_EQ(requestsTo(QStringLiteral("seller/coins/customers/")).size(), 1);
}

TEST_F(CustomerCoinsScreen, ShowsTheBalanceAndRewardsReloadingOnlyAfterDone) {
    showCard(customer());
    ASSERT_TRUE(waitUntil([&] { return card->view().has_value(); }));
    settle();
    const qint64 opening = balanceOf(customer());
    // A balance above zero keeps the text check below from passing on a default 0.
    ASSERT_GT(opening, 0);
    EXPECT_EQ(shownText("coinCustomerBalance"), QString::number(opening));
    // The worth starts with a dollar amount and ends with the riel sign, U+17DB. Only this frame
    // is checked, not the amounts.
    EXPECT_TRUE(shownText("coinCustomerWorth").startsWith(QStringLiteral("\u2248 $")));
    EXPECT_TRUE(shownText("coinCustomerWorth").endsWith(QStringLiteral(" \u17DB")));
    EXPECT_LE(card->transactionRows().size(), 5);
    ASSERT_TRUE(card->rewardButton());
    const auto read = requestsTo(QStringLiteral("seller/coins/customers/") + customer());
    ASSERT_EQ(read.size(), 1);
    EXPECT_FALSE(read[0].headers.value(QStringLiteral("x-device-id")).isEmpty());

    auto *sheet = openReward();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<QLabel *>(QStringLiteral("coinRewardCustomer")));
    // Refused before anything is sent.
    const QStringList bad = {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc"), QString()};
    // The same sheet is pressed four times. Both errors must show each time, so the check may not
    // stop at the first bad field, and a reason of three spaces counts as empty.
    for (const QString &coins : bad) {
        sheet->coinsField()->setText(coins);
        sheet->reasonField()->setText(QStringLiteral("   "));
        click(sheet->sendButton());
        EXPECT_TRUE(sheet->coinsError()->isVisible()) << coins.toStdString();
        EXPECT_EQ(sheet->coinsError()->text(), i18n(QStringLiteral("coin.seller.rewards.coins_invalid")));
        EXPECT_TRUE(sheet->reasonError()->isVisible());
    }
    EXPECT_TRUE(requestsTo(QStringLiteral("seller/coins/rewards"), QStringLiteral("POST")).isEmpty());

    sheet->reasonField()->setText(QStringLiteral("typed"));
    // A preset replaces the typed reason and is not added to it.
    click(sheet->presetChips()[0]);
    EXPECT_EQ(sheet->reasonField()->text(), i18n(QStringLiteral("coin.seller.rewards.preset_birthday")));
    // Typed key by key in Khmer digits: the shared reader takes them as the same number.
    sheet->coinsField()->clear();
    // U+17E2 and U+17E5 are two and five, so the body below must carry 25. They travel as the text
    // of key events, which pass through the field's own input handling, where setText would go
    // around it.
    for (const QChar digit : QStringLiteral("\u17e2\u17e5"))
        QTest::sendKeyEvent(QTest::Click, sheet->coinsField(), Qt::Key_unknown, QString(digit), Qt::NoModifier);
    sheet->reasonField()->setText(QStringLiteral("  Thanks "));
    click(sheet->sendButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->showsSuccess(); }));
    settle();
    const auto awards = requestsTo(QStringLiteral("seller/coins/rewards"), QStringLiteral("POST"));
    ASSERT_EQ(awards.size(), 1);
    // The whole body is compared, so an extra field would fail. The coins must be a number, not a
    // string, and the reason must have lost its outer spaces.
    EXPECT_EQ(bodyOf(awards[0]), (Json{{"customer_id", customer().toStdString()}, {"coins", 25}, {"reason", "Thanks"}}));
    auto *balance = sheet->successView()->findChild<CoinLabel *>(QStringLiteral("coinRewardNewBalance"));
    ASSERT_TRUE(balance);
    EXPECT_TRUE(balance->text().contains(QString::number(opening + 25))) << balance->text().toStdString();
    for (const char *pill : {"coinRemainingToday", "coinRemainingWeek"}) {
        auto *value = sheet->successView()->findChild<QWidget *>(QString::fromLatin1(pill))->findChild<QLabel *>(
            QStringLiteral("coinAllowanceValue"));
        ASSERT_TRUE(value);
        // "-" is what a pill shows when the answer lacks its figure, so here both figures must
        // have come.
        EXPECT_NE(value->text(), QStringLiteral("-")) << pill;
    }
    if (Localization::instance().languageCode() == QLatin1String("en"))
        testing_support::saveScreenshot(host, QStringLiteral("coin_reward_success_en_1440x900.png"));

    // Done: the card reads the customer again and shows the new balance.
    const int reads = customerReads();
    click(sheet->doneButton());
    // Waits for the new view as well as the request, because the server records a request before
    // the card has its answer.
    ASSERT_TRUE(waitUntil([&] { return customerReads() == reads + 1 && card->view() && card->view()->coins == opening + 25; }));
    settle();
    EXPECT_EQ(shownText("coinCustomerBalance"), QString::number(opening + 25));

    // Swiped away after a reward: no reload.
    auto *again = openReward();
    ASSERT_TRUE(again);
    again->coinsField()->setText(QStringLiteral("5"));
    again->reasonField()->setText(QStringLiteral("Thanks"));
    click(again->sendButton());
    ASSERT_TRUE(waitUntil([&] { return again->showsSuccess(); }));
    // Counted after the second award succeeded, so any read from here on could only come from
    // closing the sheet.
    const int before = customerReads();
    // Escape closes the sheet without the done button, and only that button asks the card to
    // reload. The server has added 5 more by now, which the card does not fetch.
    QTest::keyClick(openSheet(), Qt::Key_Escape);
    settle();
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
    EXPECT_EQ(customerReads(), before);
}

TEST_F(CustomerCoinsScreen, AnAwardAnsweredWithoutTheNewBalanceStillSucceeds) {
    // "flaky/": the customer read as usual, and an award whose answer leaves out the new balance.
    auto &router = standin.server().router();
    // The lookup takes the path already split into segments, with a real id in the place of the
    // route's parameter.
    const auto view = router.find(QStringLiteral("GET"), {QStringLiteral("seller"), QStringLiteral("coins"),
                                                         QStringLiteral("customers"), customer()});
    ASSERT_TRUE(view.route);
    // Reuses the real route's access rule and handler under the new prefix, so reading the
    // customer works as before.
    router.add(QStringLiteral("GET"), QStringLiteral("flaky/seller/coins/customers/:id"), view.route->access, view.route->handler);
    // The answer carries only the figure for today; the new balance and the figure for the week
    // are both absent.
    router.add(QStringLiteral("POST"), QStringLiteral("flaky/seller/coins/rewards"), view.route->access,
               [](const standin::Request &) { return standin::envelope(Json{{"remaining_today", 480}}); });
    auto config = AppConfig::defaults();
    // A relative path without a leading slash is resolved below a base that ends in a slash, so
    // the client's calls reach the routes added above.
    config.apiBaseUrl = standin.baseUrl().resolved(QUrl(QStringLiteral("flaky/")));
    config.appToken = standin.appToken();
    auto flaky = std::make_shared<ApiClient>(session, config);
    // The replacement must be registered before showCard. The factory's lambda holds the client by
    // shared pointer, which keeps it alive for as long as the registration lasts.
    sl.reset();
    sl.registerLazySingleton<CoinRepository>([flaky] { return std::make_shared<CoinRepositoryImpl>(flaky); });

    showCard(customer());
    // The button also proves that the customer was read through the new prefix.
    ASSERT_TRUE(waitUntil([&] { return card->rewardButton() != nullptr; }));
    auto *sheet = openReward();
    ASSERT_TRUE(sheet);
    sheet->coinsField()->setText(QStringLiteral("10"));
    sheet->reasonField()->setText(QStringLiteral("Thanks"));
    click(sheet->sendButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->showsSuccess(); }));
    settle();
    EXPECT_FALSE(sheet->errorBanner()->isVisible());
    const auto valueOf = [&](const char *pill) {
        return sheet->successView()->findChild<QWidget *>(QString::fromLatin1(pill))->findChild<QLabel *>(
            QStringLiteral("coinAllowanceValue"))->text();
    };
    EXPECT_EQ(valueOf("coinRemainingToday"), QStringLiteral("480"));
    // A missing figure reads "-" and not 0, which would tell the seller that nothing is left to
    // give.
    EXPECT_EQ(valueOf("coinRemainingWeek"), QStringLiteral("-"));
    // The send button is gone with the form: a second press cannot send again.
    click(sheet->sendButton());
    EXPECT_EQ(requestsTo(QStringLiteral("flaky/seller/coins/rewards")).size(), 1);
}

TEST_F(CustomerCoinsScreen, AFailedRewardKeepsTheFormForAnotherTry) {
    showCard(customer());
    ASSERT_TRUE(waitUntil([&] { return card->rewardButton() != nullptr; }));
    auto *sheet = openReward();
    ASSERT_TRUE(sheet);
    // Far beyond the store's daily allowance: the server refuses and nothing is written.
    sheet->coinsField()->setText(QStringLiteral("999999"));
    sheet->reasonField()->setText(QStringLiteral("Thanks"));
    click(sheet->sendButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->errorBanner()->isVisible(); }));
    EXPECT_FALSE(sheet->showsSuccess());
    // The button must work again after a refusal, and the amount below must still be there, so the
    // seller can correct it and resend.
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_FALSE(sheet->errorBanner()->text().isEmpty());
    EXPECT_EQ(sheet->coinsField()->text(), QStringLiteral("999999"));
}

// The award is stored but its answer is lost: the sheet keeps the form, and Send again brings the
// first award's answer instead of a second award.
TEST_F(CustomerCoinsScreen, AnAwardWhoseAnswerWasLostIsMadeOnceWhenSentAgain) {
    testing_support::ResettingProxy proxy(standin.port(), 1);
    // Set before the card is made, so that the card and its sheet send through the proxy.
    coinScreensThrough(proxy.baseUrl());
    showCard(customer());
    ASSERT_TRUE(waitUntil([&] { return card->rewardButton() != nullptr; }));
    const qint64 opening = balanceOf(customer());
    auto *sheet = openReward();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->coinsField(), QStringLiteral("5"));
    QTest::keyClicks(sheet->reasonField(), QStringLiteral("Thanks"));
    click(sheet->sendButton());
    // Waits for the enabled button as well as the banner, since a press on a disabled button would
    // send nothing.
    ASSERT_TRUE(waitUntil([&] { return sheet->errorBanner()->isVisible() && sheet->sendButton()->isEnabled(); }));
    EXPECT_EQ(proxy.resetCount(), 1);
    EXPECT_EQ(balanceOf(customer()), opening + 5);  // awarded all the same
    click(sheet->sendButton());
    ASSERT_TRUE(waitUntil([&] { return sheet->showsSuccess(); }));
    // Still 5 and not 10 more: the second request got an answer without a second award.
    EXPECT_EQ(balanceOf(customer()), opening + 5);
    const auto awards = requestsTo(QStringLiteral("seller/coins/rewards"), QStringLiteral("POST"));
    ASSERT_EQ(awards.size(), 2);
    // Checked first because two missing headers would compare equal below. The shared key is what
    // lets the server know the second request as a repeat.
    EXPECT_FALSE(awards[0].headers.value(QStringLiteral("idempotency-key")).isEmpty());
    EXPECT_EQ(awards[1].headers.value(QStringLiteral("idempotency-key")), awards[0].headers.value(QStringLiteral("idempotency-key")));
    auto *balance = sheet->successView()->findChild<CoinLabel *>(QStringLiteral("coinRewardNewBalance"));
    ASSERT_TRUE(balance);
    EXPECT_TRUE(balance->text().contains(QString::number(opening + 5))) << balance->text().toStdString();
}

TEST_F(CustomerCoinsScreen, TheCardGoingWhileItsReadIsHeldTouchesNothing) {
    // Held before the card is shown, or its read could be answered before the page is popped.
    standin.holdAnswers(QStringLiteral("seller/coins/customers/") + customer());
    showCard(customer());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(testing_support::popUntilGone(navigator));
    EXPECT_TRUE(card.isNull());
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    // Gives the released answer time to arrive. Nothing is expected afterwards: the test fails by
    // crashing if the late answer reaches into the deleted card.
    waitUntil([] { return false; }, std::chrono::milliseconds(150));
}

TEST_F(CustomerCoinsScreen, Screenshots) {
    // Style sheet and palette belong to the whole application, so they are saved here and put back
    // for the tests that follow.
    const QString previousSheet = qApp->styleSheet();
    const QPalette previousPalette = QApplication::palette();
    AppTheme::light().apply(*qApp);
    for (const char *language : {"en", "km"}) {
        // Set before showCard, so the card is built with its texts in this language.
        Localization::instance().setLanguage(QString::fromLatin1(language));
        for (const QSize size : {QSize(1440, 900), QSize(390, 844)}) {
            showCard(customer(), QStringLiteral("Dara Sok"), size);
            ASSERT_TRUE(waitUntil([&] { return card->view().has_value(); }));
            settle();
            testing_support::saveScreenshot(host, QStringLiteral("coin_customer_card_%1_%2x%3.png")
                                                      .arg(QString::fromLatin1(language))
                                                      .arg(size.width())
                                                      .arg(size.height()));
            if (size.width() == 1440) {
                auto *sheet = openReward();
                ASSERT_TRUE(sheet);
                settle();
                testing_support::saveScreenshot(host, QStringLiteral("coin_reward_form_%1_1440x900.png").arg(QString::fromLatin1(language)));
            }
        }
    }
    qApp->setStyleSheet(previousSheet);
    QApplication::setPalette(previousPalette);
}

} // namespace customer_coins_card_test
