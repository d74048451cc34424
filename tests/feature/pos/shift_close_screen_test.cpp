// The shift close page against the stand-in: the server's summary, the close of the held shift
// from the selling screen, and the closes that must not forget the shift.

#include "pos_screen_fixture.h"
#include "support/screen_window.h"

#include "backend.h"
#include "routes/router.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "seed/pos_seed.h"

#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_buttons.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/selling/pos_product_cubit.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/shift/shift_close_screen.h"
#include "feature/pos/presentation/shift/shift_report_cubit.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// The held shift, the stored shift and the close request must all name the same terminal, so they
// all take its id from here.
QString closeTerminal(int number) { return standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, number); }

class ShiftCloseScreenTest : public pos_testing::PosScreenFixture {
protected:
    // The base fixture has to be set up before signing in, and the seller is signed in before any
    // page exists. The host must really be shown: isVisible() is false for every child of a hidden
    // window, and many checks and helpers here rely on it.
    void SetUp() override {
        PosScreenFixture::SetUp();
        signIn();
        navigator = new Navigator;
        host.setContent(navigator);
        host.resize(1280, 800);
        host.show();
    }

    // Direct access to the server's stored documents, for arranging data without a request and for
    // checking what a close left behind.
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    // An open shift of the seller whose drawer was counted `variance` off, with a cash, a card
    // and a QR sale (the store stamps them with this hour).
    PosShiftEntity countedShift(double variance) {
        // Only cash reaches the drawer, so it should hold 20 + 10 = 30. With a variance of -5 the
        // stored count is 25.
        const double opening = 20.0, cash = 10.0;
        // The shift is still open and yet has a closing_cash, so the server has a variance to
        // report before the cashier has counted anything. That is the case the page must handle by
        // not showing the figure.
        const auto shift = documents().create(QStringLiteral("pos_shifts"),
                                              {{"store_id", standin::seed::kStorePhnomPenhId},
                                               {"terminal_id", closeTerminal(1).toStdString()},
                                               {"cashier_id", standin::seed::kSellerId},
                                               {"opening_float", opening},
                                               {"closing_cash", opening + cash + variance},
                                               {"status", "open"},
                                               {"opened_at", "2026-12-16T01:00:00Z"},
                                               {"closed_at", nullptr},
                                               {"notes", nullptr}});
        // Each sale is tied to the shift by its id, which the store has just assigned, so the
        // shift must be created first. The totals stand on the sale itself and the item list can
        // stay empty.
        const auto sale = [&](const char *method, double total, double discount) {
            documents().create(QStringLiteral("pos_sales"), {{"store_id", standin::seed::kStorePhnomPenhId},
                                                             {"shift_id", shift.at("_id")},
                                                             {"terminal_id", shift.at("terminal_id")},
                                                             {"payment_method", method},
                                                             {"total", total},
                                                             {"discount_total", discount},
                                                             {"status", "completed"},
                                                             {"items", Json::array()}});
        };
        // The summary follows from these three: revenue 10 + 4.5 + 3 = 17.5 and discounts of 1.
        sale("cash", 10.0, 1.0);
        sale("card", 4.5, 0.0);
        sale("qr", 3.0, 0.0);
        // The shift was written straight into the store, so no repository call returns an entity
        // for it. This one is built by hand with the stored id, by which the server finds the
        // sales.
        PosShiftEntity held;
        held.id = QString::fromStdString(shift.at("_id").get<std::string>());
        held.terminalId = closeTerminal(1);
        held.cashierId = cashierId();
        held.status = PosShiftStatus::open;
        return held;
    }

    // Puts a blank page underneath first, so the shift page has something to return to when it
    // closes. A second call after a pop finds that base still there and does not add another.
    ShiftCloseScreen *openPage() {
        if (navigator->depth() == 0) navigator->push(PageRoute{RouteSettings{QStringLiteral("/base"), {}},
                                                               [](QWidget *parent) { return new QWidget(parent); }});
        auto report = sl.get<ShiftReportCubit>();
        auto *page = qobject_cast<ShiftCloseScreen *>(navigator->push(PageRoute{
            RouteSettings{QStringLiteral("/pos/shift-close"), {}},
            [report](QWidget *parent) { return new ShiftCloseScreen(report, parent); }}));
        // Handles the events already queued, but does not wait for the summary. Callers that need
        // its figures still have to wait for them.
        QCoreApplication::processEvents();
        return page;
    }

    // Returns null when there is no card for the key. Tests use that both to wait for the summary
    // and to prove that a figure is not shown.
    static QLabel *statValue(QWidget *page, const QString &labelKey) {
        for (auto *card : page->findChildren<QWidget *>(QStringLiteral("statCard")))
            if (card->property("labelKey").toString() == labelKey) return card->findChild<QLabel *>(QStringLiteral("statValue"));
        return nullptr;
    }

    // A missing row gives an empty string, so the comparison in the test fails with a readable
    // difference.
    static QString paymentAmount(QWidget *page, const QString &labelKey) {
        for (auto *row : page->findChildren<QWidget *>(QStringLiteral("paymentRow")))
            if (row->property("labelKey").toString() == labelKey)
                return row->findChild<QLabel *>(QStringLiteral("paymentAmount"))->text();
        return {};
    }

    // Searches the whole host and not just the page, so a message is found even after the page
    // that caused it has gone. Part of the text is enough.
    bool messageShown(const QString &text) {
        for (auto *card : host.findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(text)) return true;
        return false;
    }

    // A count and not a yes or no, because a card from an earlier failure may still be up. A test
    // notes the number before it acts and waits for it to grow.
    int errorCards() {
        int count = 0;
        for (auto *card : host.findChildren<AppMessageCard *>()) count += card->type() == AppMessageType::error;
        return count;
    }

    // The method and the end of the path must both match, so summary requests are left out. The
    // size of the list is the number of closes sent since the requests were last cleared.
    QList<Json> closeBodies() {
        QList<Json> bodies;
        for (const auto &r : standin.requests())
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("pos/shifts/close")))
                bodies << Json::parse(r.body.toStdString());
        return bodies;
    }

    // A dismissed dialog may stay in the widget tree, hidden, until it is deleted. Taking only a
    // visible button avoids clicking one that belongs to an earlier question.
    QPushButton *confirmButton(const char *name) {
        for (auto *button : host.findChildren<QPushButton *>(QLatin1String(name)))
            if (button->isVisible()) return button;
        return nullptr;
    }

    // Close pressed, the question asked and answered no, as the cashier would.
    bool closeIsAskedAndDeclined(ShiftCloseScreen *page) {
        // Returns false if the question does not appear or does not go away in time. Waiting for
        // the OK button to vanish matters to callers that press close again, as they would
        // otherwise find the old dialog.
        QTest::mouseClick(page->closeButton(), Qt::LeftButton);
        if (!waitUntil([&] { return confirmButton("shiftCloseConfirmCancel") != nullptr; })) return false;
        QTest::mouseClick(confirmButton("shiftCloseConfirmCancel"), Qt::LeftButton);
        return waitUntil([&] { return confirmButton("shiftCloseConfirmOk") == nullptr; });
    }

    Navigator *navigator = nullptr;
};

TEST_F(ShiftCloseScreenTest, TheSummaryShowsTheServersFiguresAndTheDrawerTheCountIsWeighedAgainst) {
    // The server's variance of a drawer not yet counted is no figure to show beside the count's.
    session().setPosShift(countedShift(-5.0));
    auto *page = openPage();
    // The revenue card appears only with the summary, so once it is there the other figures can be
    // read without waiting.
    ASSERT_TRUE(waitUntil([&] { return statValue(page, QStringLiteral("pos.shift_close.revenue")) != nullptr; }));
    EXPECT_EQ(statValue(page, QStringLiteral("pos.shift_close.total_sales"))->text(), QStringLiteral("3"));
    EXPECT_EQ(statValue(page, QStringLiteral("pos.shift_close.revenue"))->text(), QStringLiteral("$17.50"));
    EXPECT_EQ(statValue(page, QStringLiteral("pos.shift_close.discounts"))->text(), QStringLiteral("$1.00"));
    // The float of 20 and the cash sale of 10. The card and QR sales add to the revenue but not to
    // the drawer.
    EXPECT_EQ(statValue(page, QStringLiteral("pos.shift_close.expected_drawer"))->text(), QStringLiteral("$30.00"));
    EXPECT_EQ(statValue(page, QStringLiteral("pos.shift_close.cash_variance")), nullptr);
    // Collects every visible signed amount on the page. Exactly one may be there, the page's own
    // difference; the server's -5 would make a second. Nothing has been typed, which counts as 0,
    // so the difference is 0 - 30 = -30.
    QStringList variances;
    for (auto *label : page->findChildren<QLabel *>())
        if (label->isVisible() && (label->text().startsWith(QLatin1Char('+')) || label->text().contains(QStringLiteral("-$"))))
            variances << label->text();
    EXPECT_EQ(variances.size(), 1) << variances.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(page->differenceLabel()->text().contains(QStringLiteral("-$30.00")));
    EXPECT_EQ(paymentAmount(page, QStringLiteral("pos.payment.cash")), QStringLiteral("$10.00"));
    EXPECT_EQ(paymentAmount(page, QStringLiteral("pos.payment.card")), QStringLiteral("$4.50"));
    EXPECT_EQ(paymentAmount(page, QStringLiteral("pos.payment.qr")), QStringLiteral("$3.00"));
    // One hour of sales: the scale tops at 1.2 times its revenue.
    auto *chart = page->findChild<ShiftHourlyChart *>();
    ASSERT_NE(chart, nullptr);
    // 17.5 × 1.2 = 21, the top of the scale in dollars.
    EXPECT_DOUBLE_EQ(chart->scaleTop(), 17.5 * 1.2);
    QTest::qWait(200);  // the bars' growth
    const QImage image = host.grab().toImage();
    // grab() returns device pixels, so this size holds only at a scale factor of 1.
    EXPECT_EQ(image.size(), QSize(1280, 800));
    EXPECT_TRUE(image.save(artifactFolder() + QStringLiteral("/shift_close_screen.png")));
}

TEST_F(ShiftCloseScreenTest, ClosingFromTheSellingScreenForgetsTheShiftAndItsCloseAction) {
    // Opened through the repository, so the server knows the shift and can later accept its close.
    session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), closeTerminal(1), 20.0)));
    auto *screen = qobject_cast<PosScreen *>(navigator->push(
        PageRoute{RouteSettings{QStringLiteral("/pos"), {}}, [](QWidget *parent) { return new PosScreen(parent); }}));
    ASSERT_TRUE(waitUntil([&] { return screen->products()->state().status == PosProductStatus::loaded; }));
    auto *closeAction = screen->findChild<QToolButton *>(QStringLiteral("posCloseShift"));
    ASSERT_TRUE(closeAction && closeAction->isVisible());
    QTest::mouseClick(closeAction, Qt::LeftButton);
    ShiftCloseScreen *page = nullptr;
    // The cast gives null while the selling screen is still on top. The assignment inside the
    // condition keeps the page as soon as it is the current one.
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<ShiftCloseScreen *>(navigator->currentPage())) != nullptr; }));
    // The expected drawer comes with the summary. Without it the page would ask its other
    // question, the one about a drawer it could not check.
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget *>(QStringLiteral("shiftSummary")) != nullptr; }));

    // Counted in riel at the stored rate of 4,100: 100,000 ៛ is $24.39 to the cent.
    auto *amount = page->amountField();
    // The field may start in either currency, so it is toggled only when it is not yet in riel.
    if (amount->inputCurrency() != SupportedCurrency::khr) amount->toggleCurrency();
    ASSERT_EQ(amount->inputCurrency(), SupportedCurrency::khr);
    QTest::keyClicks(amount->lineEdit(), QStringLiteral("100000"));
    EXPECT_EQ(amount->lineEdit()->text(), QStringLiteral("100000"));
    EXPECT_EQ(page->countedCash(), 24.39);
    // The surrounding blanks and the line break must be gone from the note that is sent, which is
    // checked further down.
    page->notesField()->setPlainText(QStringLiteral("  counted twice \n"));

    // The log is cleared so that only this close is counted. The answer is held back before the
    // click, as otherwise it could arrive before the busy state has been looked at.
    standin.clearRequests();
    standin.holdAnswers(QStringLiteral("pos/shifts/close"));
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    // $4.39 over the float of an empty shift: closed once the cashier says so.
    ASSERT_TRUE(waitUntil([&] { return confirmButton("shiftCloseConfirmOk") != nullptr; }));
    QTest::mouseClick(confirmButton("shiftCloseConfirmOk"), Qt::LeftButton);
    // One held answer means the request has reached the server and the page is still waiting, so
    // the checks that follow see a stable state.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(page->closeButton()->isLoading());
    // Calling submit() directly bypasses the button, so it is the page itself that has to refuse
    // the second close. The short wait gives a wrongly sent request time to show up in the count.
    page->submit();  // a second tap while the close runs
    QTest::qWait(50);
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/close")), 1);
    standin.releaseHeldAnswers();

    // A successful close leaves the page by itself and uncovers the same selling screen, not a new
    // one.
    ASSERT_TRUE(waitUntil([&] { return navigator->currentPage() == screen; }));
    EXPECT_FALSE(session().posShift().has_value());
    EXPECT_TRUE(messageShown(i18n("pos.shift_close.success")));
    const auto bodies = closeBodies();
    ASSERT_EQ(bodies.size(), 1);
    // The amount is sent in dollars although it was typed in riel.
    EXPECT_EQ(bodies.at(0).at("closing_cash").get<double>(), 24.39);
    EXPECT_EQ(bodies.at(0).at("notes"), "counted twice");
    // The selling screen may ask for more once it is back: look at the close itself.
    QUrlQuery closeQuery;
    for (const auto &r : standin.requests())
        if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("pos/shifts/close"))) closeQuery = r.query;
    // The terminal travels in the query, while the count and the notes are in the body.
    EXPECT_EQ(closeQuery.queryItemValue(QStringLiteral("terminal_id")), closeTerminal(1));
    ASSERT_TRUE(waitUntil([&] { return !closeAction->isVisible(); }));
}

TEST_F(ShiftCloseScreenTest, TheCountedCashLabelNamesTheCurrencyBeingTyped) {
    session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), closeTerminal(1), 20.0)));
    auto *screen = qobject_cast<PosScreen *>(navigator->push(
        PageRoute{RouteSettings{QStringLiteral("/pos"), {}}, [](QWidget *parent) { return new PosScreen(parent); }}));
    ASSERT_TRUE(waitUntil([&] { return screen->products()->state().status == PosProductStatus::loaded; }));
    QTest::mouseClick(screen->findChild<QToolButton *>(QStringLiteral("posCloseShift")), Qt::LeftButton);
    ShiftCloseScreen *page = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<ShiftCloseScreen *>(navigator->currentPage())) != nullptr; }));
    auto *amount = page->amountField();
    ASSERT_TRUE(waitUntil([&] { return amount->toggleButton()->isEnabled(); }));  // riel can be typed
    // Two turns cover both currencies whichever one the field starts in. In each, the label must
    // carry the sign of the current currency and not the other one.
    for (int turn = 0; turn < 2; ++turn) {
        const bool riel = amount->inputCurrency() == SupportedCurrency::khr;
        const QString label = amount->label()->text();
        SCOPED_TRACE(label.toStdString());
        EXPECT_EQ(label.contains(QStringLiteral("៛")), riel);
        EXPECT_EQ(label.contains(QLatin1Char('$')), !riel);
        QTest::mouseClick(amount->toggleButton(), Qt::LeftButton);
    }
}

TEST_F(ShiftCloseScreenTest, TheCountShowsTheDrawerDifferenceAndAShortDrawerClosesOnlyWhenConfirmed) {
    // A float of 40,000 ៛ ($9.76) and no sale, counted 30,000 ៛ ($7.32): $2.44 short.
    session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), closeTerminal(1), 9.76)));
    auto *page = openPage();
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget *>(QStringLiteral("shiftSummary")) != nullptr; }));
    auto *amount = page->amountField();
    if (amount->inputCurrency() != SupportedCurrency::khr) amount->toggleCurrency();
    auto *difference = page->differenceLabel();
    // The difference is there before anything is typed: an empty field counts as 0, and 0 - 9.76
    // is -9.76.
    EXPECT_TRUE(difference->isVisible());
    EXPECT_TRUE(difference->text().contains(QStringLiteral("-$9.76"))) << difference->text().toStdString();
    QTest::keyClicks(amount->lineEdit(), QStringLiteral("30000"));
    // 30,000 / 4,100 is 7.317, or $7.32 to the cent, and 7.32 - 9.76 = -2.44. The label follows
    // each key: with one zero removed it is 0.73 - 9.76 = -9.03, and typing the zero again brings
    // -2.44 back.
    EXPECT_TRUE(difference->text().contains(QStringLiteral("-$2.44"))) << difference->text().toStdString();
    QTest::keyClick(amount->lineEdit(), Qt::Key_Backspace);  // 3,000 ៛ is $0.73
    EXPECT_TRUE(difference->text().contains(QStringLiteral("-$9.03"))) << difference->text().toStdString();
    QTest::keyClicks(amount->lineEdit(), QStringLiteral("0"));
    EXPECT_TRUE(difference->text().contains(QStringLiteral("-$2.44"))) << difference->text().toStdString();

    // Asked first; saying no closes nothing.
    ASSERT_TRUE(closeIsAskedAndDeclined(page));
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/close")), 0);
    EXPECT_TRUE(session().posShift().has_value());

    // Read now, because the session forgets the shift once it is closed and the stored document is
    // looked up by this id.
    const QString shiftId = session().posShift()->id;
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirmButton("shiftCloseConfirmOk") != nullptr; }));
    QTest::mouseClick(confirmButton("shiftCloseConfirmOk"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !session().posShift().has_value(); }));
    const auto stored = documents().get(QStringLiteral("pos_shifts"), shiftId);
    ASSERT_TRUE(stored.has_value());
    // The count must be rounded to the cent before the float is taken off. The unrounded 7.3171
    // would store about -2.4429, which is outside this comparison's tolerance.
    EXPECT_DOUBLE_EQ(stored->at("cash_variance").get<double>(), -2.44);
}

TEST_F(ShiftCloseScreenTest, CountedCashThatIsNoAmountStaysWithItsMessageAndClosesNothing) {
    session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), closeTerminal(1), 20.0)));
    struct Case {
        SupportedCurrency input;
        const char *typed;
        const char *message;
    };
    const auto usd = SupportedCurrency::usd;
    const auto khr = SupportedCurrency::khr;
    // Besides signs, letters and a second point, riel refuses any fraction. Decimals are fine in
    // dollars, so 1500.5 is wrong only because of the currency it is typed in.
    const Case cases[] = {{usd, "-5", "number_input.negative"},
                          {usd, "abc3.5", "number_input.invalid"},
                          {usd, "1.2.3", "number_input.invalid"},
                          {khr, "1500.5", "number_input.whole"}};
    auto *page = openPage();
    // The expected drawer is known once the summary is in; the difference is weighed against it.
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget *>(QStringLiteral("shiftSummary")) != nullptr; }));
    auto *amount = page->amountField();
    QLineEdit *edit = amount->lineEdit();
    standin.clearRequests();
    // Every case runs with the window active and not active, since the text and its message must
    // not depend on the window having focus.
    for (const bool active : {true, false}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + c.typed);
            // The currency is set before typing because the rules differ between the two. The
            // field still holds the text of the case before, and the check after retyping shows
            // that it was replaced.
            if (amount->inputCurrency() != c.input) amount->toggleCurrency();
            ASSERT_EQ(amount->inputCurrency(), c.input);
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, &host, edit));
            testing_support::retypeKeyByKey(edit, QString::fromUtf8(c.typed));
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            QTest::mouseClick(page->closeButton(), Qt::LeftButton);
            // Pressing close must not tidy the text up: the cashier sees exactly what was typed,
            // next to the reason it was refused. The page is not busy because no close was
            // started.
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(amount->messageLabel()->text(), i18n(QString::fromLatin1(c.message)));
            EXPECT_FALSE(page->isBusy());
        }
    }
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/close")), 0);

    // Mended key by key, the typed figure is what closes the shift.
    if (amount->inputCurrency() != usd) amount->toggleCurrency();
    edit->setFocus();
    // The last case typed 1500.5, which is six characters, so six backspaces match its length. A
    // longer last case would need a higher count here.
    QTest::keyClick(edit, Qt::Key_End);
    for (int i = 0; i < 6; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
    // The comma is accepted as a thousands separator, so the close carries 1250.5. The message
    // goes away while typing, before close is pressed again.
    QTest::keyClicks(edit, QStringLiteral("1,250.5"));
    EXPECT_EQ(amount->messageLabel()->text(), QString());
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    // $1,250.50 counted against a $20 float: over, so asked first.
    ASSERT_TRUE(waitUntil([&] { return confirmButton("shiftCloseConfirmOk") != nullptr; }));
    QTest::mouseClick(confirmButton("shiftCloseConfirmOk"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return closeBodies().size() == 1; }));
    EXPECT_EQ(closeBodies().at(0).at("closing_cash").get<double>(), 1250.5);
}

TEST_F(ShiftCloseScreenTest, ACloseThatCannotBeDoneKeepsTheHeldShift) {
    // No terminal on the held shift: nothing is asked.
    PosShiftEntity blank;
    // A terminal id of nothing but blanks counts as no terminal. The failure is reported at once
    // and no close request is sent.
    blank.id = QStringLiteral("shift-x");
    blank.terminalId = QStringLiteral("  ");
    blank.cashierId = cashierId();
    session().setPosShift(blank);
    auto *page = openPage();
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messageShown(i18n("pos.shift_close.failed")); }));
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/close")), 0);
    // Goes back to the blank base, so the next page is opened for the other shift and keeps
    // nothing of this one.
    navigator->pop();

    // The shift on the Back Counter is the second cashier's: the server refuses, the shift stays.
    PosShiftEntity foreign;
    // The held copy names the signed-in seller as its cashier, so the page has no reason to stop.
    // It is the server, with its own record of the shift, that refuses.
    foreign.id = standin::seed::posSeedId(1, standin::seed::kPosShiftKind, 1);
    foreign.terminalId = closeTerminal(2);
    foreign.cashierId = cashierId();
    foreign.status = PosShiftStatus::open;
    session().setPosShift(foreign);
    page = openPage();
    // The error card of the first part may still be showing, so only a higher count proves a new
    // failure.
    const int shown = errorCards();
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    // Its drawer counted at nothing is short: asked first.
    ASSERT_TRUE(waitUntil([&] { return errorCards() > shown || confirmButton("shiftCloseConfirmOk"); }));
    // The wait above ends with either the question or an error. The question is answered only if
    // it is there, and both ways lead to the refusal.
    if (auto *confirm = confirmButton("shiftCloseConfirmOk")) QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return errorCards() > shown; }));
    // After a refusal the page stays open and usable, with the same shift held, so the cashier can
    // try again.
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(page->closeButton()->isEnabled());
    EXPECT_EQ(navigator->currentPage(), page);
    ASSERT_TRUE(session().posShift().has_value());
    EXPECT_EQ(session().posShift()->id, foreign.id);
    // The requests have not been cleared in this test, so the single close also confirms that the
    // blank terminal sent none.
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/close")), 1);
}

TEST_F(ShiftCloseScreenTest, WithoutTheSummaryThePageSaysItCouldNotCheckTheDrawerAndAsksBeforeClosing) {
    // A $20 float counted 10,000 ៛ short: the drawer the count is weighed against is not in.
    session().setPosShift(await(sl.get<PosRepository>()->openShift(cashierId(), closeTerminal(1), 20.0)));
    // The id is part of the summary's path, and the failing route must be in place before the page
    // opens, because the page asks for the summary without being told to.
    const QString shiftId = session().posShift()->id;
    standin.server().router().add(QStringLiteral("GET"), QStringLiteral("pos/shifts/") + shiftId + QStringLiteral("/summary"),
                                  standin::Access::of(standin::Caller::none), [](const standin::Request &) -> standin::Reply {
                                      throw standin::HttpError(500, QStringLiteral("Summary unavailable"));
                                  });
    auto *page = openPage();
    // The card is shown from the event loop after it joins the page, and a replaced one lingers
    // hidden until it is deleted: the one the seller sees is the visible one.
    const auto shownFailure = [page]() -> QLabel * {
        for (auto *label : page->findChildren<QLabel *>(QStringLiteral("shiftSummaryErrorText")))
            if (label->isVisible()) return label;
        return nullptr;
    };
    QLabel *failure = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (failure = shownFailure()) != nullptr; }));
    // An empty message leaves just the fixed wording in front of it, so the check does not depend
    // on how the server's error is worded.
    EXPECT_TRUE(failure->text().startsWith(i18n(QStringLiteral("pos.shift_close.summary_failed"), {{QStringLiteral("message"), QString()}})))
        << failure->text().toStdString();
    auto *retry = page->findChild<QPushButton *>(QStringLiteral("shiftSummaryRetry"));
    ASSERT_TRUE(retry && retry->isVisible());

    auto *amount = page->amountField();
    if (amount->inputCurrency() != SupportedCurrency::usd) amount->toggleCurrency();
    // 10,000 ៛ at 4,100 is $2.44, and 20 - 2.44 = 17.56.
    QTest::keyClicks(amount->lineEdit(), QStringLiteral("17.56"));
    standin.clearRequests();
    // Asked in words, naming what was counted; saying no closes nothing.
    QTest::mouseClick(page->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirmButton("shiftCloseConfirmCancel") != nullptr; }));
    bool asked = false;
    const QString question = i18n(QStringLiteral("pos.shift_close.confirm_unchecked"), {{QStringLiteral("amount"), QStringLiteral("$17.56")}});
    // The text must match exactly and be visible, so the ordinary question about a drawer
    // difference would not pass for this one.
    for (auto *label : host.findChildren<QLabel *>()) asked = asked || (label->isVisible() && label->text() == question);
    EXPECT_TRUE(asked);
    QTest::mouseClick(confirmButton("shiftCloseConfirmCancel"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirmButton("shiftCloseConfirmOk") == nullptr; }));
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/close")), 0);

    // While the summary is still on its way the page asks the same.
    standin.holdAnswers(QStringLiteral("/summary"));
    // The answer is held back, so the page stays in its loading state for as long as the checks
    // need. The close is then declined, and neither a request nor a change to the held shift may
    // follow.
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return page->findChild<QWidget *>(QStringLiteral("shiftSummaryLoading")) != nullptr; }));
    ASSERT_TRUE(closeIsAskedAndDeclined(page));
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/close")), 0);
    EXPECT_TRUE(session().posShift().has_value());
    standin.releaseHeldAnswers();
    // The retried summary fails as well and the failure must show again. Only a visible label
    // counts, so the replaced card cannot satisfy the wait.
    ASSERT_TRUE(waitUntil([&] { return shownFailure() != nullptr; }));
}

} // namespace
