#include "pos_screen_fixture.h"
#include "support/screen_window.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "seed/pos_seed.h"

#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/shift/shift_setup_sheet.h"

#include "support/resetting_proxy.h"
#include "support/screen_pages.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Counts from 1 where the sheet's rows count from 0: ppTerminal(1) is row 0 and ppTerminal(2) is
// row 1.
QString ppTerminal(int number) { return standin::seed::posSeedId(1, standin::seed::kPosTerminalKind, number); }

// Keeps one sheet at a time: openContent starts it, run() waits for it and writes result and done,
// finished() reads them. All of this happens on the test's own event loop, so nothing moves on
// unless the test waits.
class ShiftSetupSheetTest : public pos_testing::PosScreenFixture {
protected:
    void SetUp() override {
        PosScreenFixture::SetUp();
        signIn();
        host.show();
    }

    // A sheet still open is closed here, so its waiting task ends while the test still exists.
    void TearDown() override {
        // Covers tests that stop early on a failed assertion as well as those that never close the
        // sheet. If the sheet has finished or was never started there is nothing to wait for.
        if (running && !done) {
            if (ModalSheet *sheet = openSheet()) sheet->closeWith();
            waitUntil([&] { return done; });
        }
        // The base comes last because closing the sheet above still works with the page and the
        // event loop the base has set up.
        PosScreenFixture::TearDown();
    }

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    void addOpenShift(const QString &terminalId, const QString &cashier) {
        documents().create(QStringLiteral("pos_shifts"),
                           {{"store_id", standin::seed::kStorePhnomPenhId},
                            {"terminal_id", terminalId.toStdString()},
                            {"cashier_id", cashier.toStdString()},
                            {"opening_float", 5.0},
                            {"closing_cash", nullptr},
                            {"status", "open"},
                            {"opened_at", "2026-01-05T08:00:00Z"},
                            {"closed_at", nullptr},
                            {"notes", nullptr}});
    }

    // Starts the sheet and waits until its list has loaded.
    ShiftSetupContent *openContent() {
        // Cleared before the start, not after: a QCoro task runs at once up to its first
        // suspension, so a sheet that answered immediately would have set both values inside
        // emplace.
        result.reset();
        done = false;
        running.emplace(run());
        // Gives null when no sheet appears, when it holds some other content, or when its list
        // never finishes loading; callers check for null before they touch the content.
        if (!waitUntil([&] { return openSheet() != nullptr; })) return nullptr;
        auto *content = qobject_cast<ShiftSetupContent *>(openSheet()->content());
        if (!content || !waitUntil([&] { return !content->isLoading(); })) return nullptr;
        return content;
    }

    // A member coroutine rather than a lambda, so that what it uses after the wait lives in the
    // fixture and not in a closure that may be gone. The fixture must outlive it, which TearDown
    // sees to.
    QCoro::Task<> run() {
        auto asking = ShiftSetupSheet::show(page, cashierId());
        result = co_await std::move(asking);
        // Set last, so whoever sees done can already read result.
        done = true;
    }

    // The badge texts in the order the labels are found, which the tests compare with the order of
    // the rows.
    QStringList badges(ShiftSetupContent *content) {
        QStringList out;
        for (auto *badge : content->findChildren<QLabel *>(QStringLiteral("terminalBadge"))) out << badge->text();
        return out;
    }

    // Two layers with different meanings: the outer one is empty when the sheet never finished,
    // the inner one when it finished without a shift. Pressing close therefore gives an answer
    // that has a value whose own value is missing.
    std::optional<std::optional<PosShiftEntity>> finished() {
        if (!waitUntil([&] { return done; })) return std::nullopt;
        return result;
    }

    // Empty until openContent has run, which is how TearDown tells a test that never started a
    // sheet.
    std::optional<QCoro::Task<>> running;
    std::optional<PosShiftEntity> result;
    bool done = false;
};

TEST_F(ShiftSetupSheetTest, AHeldOpenShiftOfThisCashierComesBackAtOnce) {
    PosShiftEntity held;
    held.id = QStringLiteral("shift-1");
    held.terminalId = QStringLiteral("terminal-1");
    held.cashierId = cashierId();
    session().setPosShift(held);
    // Awaited directly, since no sheet is expected that would need closing. The id shift-1 is made
    // up in this test and stored nowhere else, so getting it back shows that the session's own
    // shift was returned.
    const auto shift = await(ShiftSetupSheet::show(page, cashierId()));
    ASSERT_TRUE(shift.has_value());
    EXPECT_EQ(shift->id, QStringLiteral("shift-1"));
    EXPECT_EQ(openSheet(), nullptr);
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/terminals")), 0);
}

TEST_F(ShiftSetupSheetTest, AnotherCashiersShiftShowsTheActiveTerminals) {
    PosShiftEntity other;
    other.id = QStringLiteral("shift-9");
    other.terminalId = ppTerminal(1);
    // The only difference that matters from the test before: the held shift's cashier is not the
    // one signed in, so it must not be handed back and the sheet has to ask.
    other.cashierId = QStringLiteral("someone-else");
    session().setPosShift(other);
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->rows().size(), 2);
    EXPECT_EQ(content->rows().at(0).terminal.name, QStringLiteral("Front Counter"));
    EXPECT_EQ(badges(content), (QStringList{i18n("pos_shift_setup.badge_start"), i18n("pos_shift_setup.badge_start")}));
    // One listing, one lookup per terminal.
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/terminals")), 1);
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/current")), 2);
    // Closing is an answer too: the task ends, and what it yields is no shift, not even the other
    // cashier's.
    QTest::mouseClick(content->findChild<QAbstractButton *>(QStringLiteral("shiftSetupClose")), Qt::LeftButton);
    const auto answer = finished();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST_F(ShiftSetupSheetTest, WithoutTerminalsTheSheetSaysSoAndClosesWithNone) {
    // Both are removed before the sheet starts, so its listing has no terminal left to offer.
    for (int number : {1, 2}) ASSERT_TRUE(documents().remove(QStringLiteral("pos_terminals"), ppTerminal(number)));
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    EXPECT_NE(content->findChild<QWidget *>(QStringLiteral("shiftSetupNoTerminals")), nullptr);
    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("shiftSetupNoTerminalsClose")), Qt::LeftButton);
    const auto answer = finished();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST_F(ShiftSetupSheetTest, OnlyTheFirstHundredTerminalsAreListed) {
    // With the two seeded terminals this makes 101, one more than the sheet lists; the 100 lookups
    // counted below show that the one left out is not asked about either.
    for (int i = 0; i < 99; ++i)
        documents().create(QStringLiteral("pos_terminals"), {{"store_id", standin::seed::kStorePhnomPenhId},
                                                             {"name", QStringLiteral("Extra %1").arg(i).toStdString()},
                                                             {"code", nullptr},
                                                             {"warehouse_id", nullptr},
                                                             {"status", "active"},
                                                             {"last_seen_at", nullptr}});
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->rows().size(), 100);
    for (const auto &row : content->rows()) EXPECT_NE(row.terminal.name, QStringLiteral("Retired Counter"));
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/current")), 100);
}

TEST_F(ShiftSetupSheetTest, AnOpenShiftOnTheTerminalIsResumedWithoutARequest) {
    addOpenShift(ppTerminal(1), cashierId());
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(badges(content), (QStringList{i18n("pos_shift_setup.badge_resume"), i18n("pos_shift_setup.badge_start")}));
    content->select(0);
    ASSERT_TRUE(waitUntil([&] { return content->selected().has_value(); }));
    EXPECT_NE(content->findChild<QWidget *>(QStringLiteral("shiftSetupResume")), nullptr);
    // The listing and the lookups are done by now, so the empty request list at the end speaks for
    // the press of the button alone.
    standin.clearRequests();
    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("shiftSetupAction")), Qt::LeftButton);
    const auto answer = finished();
    ASSERT_TRUE(answer && answer->has_value());
    EXPECT_EQ((*answer)->terminalId, ppTerminal(1));
    // The session has to hold the same shift as the answer, since other screens read it from
    // there.
    EXPECT_EQ(session().posShift()->id, (*answer)->id);
    EXPECT_TRUE(standin.requests().isEmpty());
}

TEST_F(ShiftSetupSheetTest, AFloatTypedInRielOpensTheShiftInDollars) {
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    content->select(0);
    ASSERT_TRUE(waitUntil([&] { return content->amountField() != nullptr; }));
    auto *field = content->amountField();
    // Typed before the switch to riel, the same digits would be taken as an amount in another
    // currency.
    ASSERT_TRUE(waitUntil([&] { return field->inputCurrency() == SupportedCurrency::khr; }));
    // 100,000 ៛ at 4,100 does not divide: the float goes out to the cent.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("100,000"));
    // The grouping comma is accepted as typed and left in the text; the amount is still read as
    // 100000, and 100000 / 4100 = 24.3902..., which gives 24.39.
    EXPECT_EQ(field->lineEdit()->text(), QStringLiteral("100,000"));
    EXPECT_EQ(content->openingFloat(), 24.39);
    // Return in the field submits the form, so this test goes through without the button.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    const auto answer = finished();
    ASSERT_TRUE(answer && answer->has_value());
    EXPECT_EQ((*answer)->status, PosShiftStatus::open);
    EXPECT_EQ((*answer)->openingFloat, 24.39);
    EXPECT_EQ(session().posShift()->id, (*answer)->id);
}

TEST_F(ShiftSetupSheetTest, OpenShiftStaysUnderThePointerWhileTheFloatIsTyped) {
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    content->select(0);
    ASSERT_TRUE(waitUntil([&] { return content->amountField() != nullptr; }));
    auto *field = content->amountField();
    // The opening animation and any waiting layout must be over before the button is measured, or
    // it would move for reasons that have nothing to do with typing.
    openSheet()->finishAnimationForTesting();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *action = content->findChild<QPushButton *>(QStringLiteral("shiftSetupAction"));
    ASSERT_TRUE(action);
    QWidget *window = action->window();
    // Near its top edge: a line pushed in above moves the button away from here.
    const QPoint aimed = action->mapTo(window, QPoint(action->width() / 2, 3));
    // The conversion line under the float appears with the first digit.
    QTest::keyClicks(field->lineEdit(), QStringLiteral("40000"));
    // Applies the layout the typing asked for right now; otherwise the button could still be at
    // its old place when it is measured and move only afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto *line = field->findChild<QLabel *>(QStringLiteral("currencyConversion"));
    ASSERT_TRUE(line);
    // Without text in the conversion line nothing would have been added above the button, and an
    // unchanged position would prove nothing.
    EXPECT_FALSE(line->text().isEmpty());
    ASSERT_EQ(action->mapTo(window, QPoint(action->width() / 2, 3)), aimed) << "the button stayed under the pointer";
    // The click is aimed at the window point taken before typing, mapped back into the button, as
    // a pointer that has not moved would hit it.
    QTest::mouseClick(action, Qt::LeftButton, {}, action->mapFrom(window, aimed));
    const auto answer = finished();
    ASSERT_TRUE(answer && answer->has_value());
    EXPECT_EQ((*answer)->status, PosShiftStatus::open);
}

TEST_F(ShiftSetupSheetTest, AFloatThatIsNoAmountStaysWithItsMessageAndOpensNoShift) {
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    content->select(0);
    ASSERT_TRUE(waitUntil([&] { return content->amountField() != nullptr; }));
    auto *field = content->amountField();
    ASSERT_TRUE(waitUntil([&] { return field->inputCurrency() == SupportedCurrency::khr; }));
    QLineEdit *edit = field->lineEdit();
    // Three texts in an active and in an inactive window make six cases, each with its own
    // TypingWindow and the field typed anew.
    for (const bool active : {true, false}) {
        for (const char *typed : {"-20", "2o0", "20.5"}) {  // 20.5 riel is no whole riel
            SCOPED_TRACE(std::string(active ? "active " : "not active ") + typed);
            testing_support::TypingWindow typing;
            ASSERT_TRUE(typing.enter(active, content->window(), edit));
            testing_support::retypeKeyByKey(edit, QString::fromUtf8(typed));
            // Both ways to submit are tried for each text, by key and by button, and neither may
            // send anything or clear what was typed.
            QTest::keyClick(edit, Qt::Key_Return);
            QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("shiftSetupAction")), Qt::LeftButton);
            EXPECT_EQ(edit->text(), QString::fromUtf8(typed));
            EXPECT_FALSE(field->messageLabel()->text().isEmpty());
            EXPECT_FALSE(content->isBusy());
        }
    }
    // Nothing was cleared during the test, so the zero covers all twelve attempts: six cases with
    // two submits each.
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/open")), 0);
    EXPECT_FALSE(session().posShift().has_value());
}

TEST_F(ShiftSetupSheetTest, ARefusedOpenShowsTheFailureAndKeepsTheForm) {
    // The second cashier's shift on the Back Counter: this cashier's lookup finds none, the server
    // refuses the open.
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    content->select(1);
    ASSERT_TRUE(waitUntil([&] { return content->amountField() != nullptr; }));
    QTest::keyClicks(content->amountField()->lineEdit(), QStringLiteral("20500"));
    // Selecting the terminal has already made its own lookup; clearing here leaves only what the
    // submit causes to be counted.
    standin.clearRequests();
    content->submit();
    ASSERT_TRUE(waitUntil([&] { return content->error().has_value(); }));
    EXPECT_FALSE(content->isBusy());
    EXPECT_TRUE(content->findChild<QLabel *>(QStringLiteral("shiftSetupError"))->isVisibleTo(content));
    EXPECT_EQ(content->amountField()->lineEdit()->text(), QStringLiteral("20500"));
    EXPECT_FALSE(session().posShift().has_value());
    // Another cashier's shift is no shift of this one's: the refusal stays, in the server's words.
    EXPECT_EQ(*content->error(), QStringLiteral("Terminal %1 already has an open shift").arg(content->selected()->terminal.name));
    // This lookup was made after the submit: a refused open is followed by a question whether the
    // terminal's shift is this cashier's, and here the answer is no, so the error remains.
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/current")), 1);
    // A second tap asks again.
    content->submit();
    // The count was not cleared after the first submit, so two means the refused request plus this
    // one; a form left busy by the refusal would stay at one.
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("pos/shifts/open")) == 2; }));
}

// The open shifts the stand-in holds on a terminal.
std::vector<Json> openShiftsOn(standin::DocumentStore &documents, const QString &terminalId) {
    // A document without a status counts as not open, because the missing value reads as an empty
    // text.
    std::vector<Json> open;
    for (const Json &shift : documents.findBy(QStringLiteral("pos_shifts"), QStringLiteral("terminal_id"), Json(terminalId.toStdString())))
        if (shift.value("status", std::string()) == "open") open.push_back(shift);
    return open;
}

// The sheet against the stand-in behind a proxy that loses the answer to the first shift open.
class ShiftOpenAnswerLost : public ShiftSetupSheetTest {
protected:
    QUrl apiBaseUrl() override { return proxy.baseUrl(); }
    testing_support::ResettingProxy proxy{standin.port(), 1, "POST /api/v1/pos/shifts/open"};
};

// The shift was opened and its answer lost: the sheet says the outcome is unknown. Pressed again,
// the server's "already open" names this cashier's shift on the terminal, which is the shift asked
// for: the counter takes it up as a resume and says so, and no second shift is opened.
TEST_F(ShiftOpenAnswerLost, OpenPressedAgainTakesUpTheShiftTheLostAnswerOpened) {
    const QString lost = testing_support::lostAnswerWords(standin.port());
    // Has to exist before the sheet starts, since it is asked at the end for a message shown along
    // the way.
    testing_support::ShownMessageLog shown;
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    content->select(0);
    ASSERT_TRUE(waitUntil([&] { return content->amountField() != nullptr; }));
    // Copied now, because the sheet and its selection are gone when the message is checked.
    const QString terminalName = content->selected()->terminal.name;
    auto *field = content->amountField();
    ASSERT_TRUE(waitUntil([&] { return field->inputCurrency() == SupportedCurrency::khr; }));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("41,000"));  // $10 at 4,100
    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("shiftSetupAction")), Qt::LeftButton);
    // Waits for the form to be idle as well as for the error, so the second press does not fall
    // into the first request.
    ASSERT_TRUE(waitUntil([&] { return content->error().has_value() && !content->isBusy(); }));
    EXPECT_EQ(proxy.resetCount(), 1);
    EXPECT_EQ(*content->error(), lost);
    const auto stored = openShiftsOn(documents(), ppTerminal(1));
    ASSERT_EQ(stored.size(), 1u) << "opened all the same";
    EXPECT_FALSE(session().posShift().has_value());

    QTest::mouseClick(content->findChild<QPushButton *>(QStringLiteral("shiftSetupAction")), Qt::LeftButton);
    const auto answer = finished();
    ASSERT_TRUE(answer && answer->has_value());
    // The same id as the stored document shows that the existing shift was taken up; its float is
    // still the 41000 / 4100 = 10 dollars of the first press.
    EXPECT_EQ((*answer)->id.toStdString(), stored.front().at("_id").get<std::string>());
    EXPECT_EQ((*answer)->openingFloat, 10.0);
    ASSERT_TRUE(session().posShift().has_value());
    EXPECT_EQ(session().posShift()->id, (*answer)->id);
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/shifts/open")), 2);
    EXPECT_EQ(openShiftsOn(documents(), ppTerminal(1)).size(), 1u);
    EXPECT_TRUE(waitUntil([&] {
        return shown.contains(i18n(QStringLiteral("pos_shift_setup.picked_up"),
                                   {{"terminal", terminalName}, {"amount", QStringLiteral("$10.00")}}));
    })) << shown.texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ShiftSetupSheetTest, AFailedLookupShowsTheFailureWithARetryNotTheOpenForm) {
    auto *content = openContent();
    ASSERT_NE(content, nullptr);
    // Removed after the list was loaded, so the row can still be selected but the lookup for it
    // fails.
    ASSERT_TRUE(documents().remove(QStringLiteral("pos_terminals"), ppTerminal(1)));
    content->select(0);
    ASSERT_TRUE(waitUntil([&] { return content->error().has_value(); }));
    EXPECT_FALSE(content->selected().has_value());
    EXPECT_EQ(content->amountField(), nullptr);
    auto *retry = content->findChild<QPushButton *>(QStringLiteral("shiftSetupRetry"));
    ASSERT_NE(retry, nullptr);
    // Leaves the failed first lookup out, so the one counted below is the retry's.
    standin.clearRequests();
    QTest::mouseClick(retry, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.requestCount(QStringLiteral("pos/shifts/current")) == 1; }));
    // A request is counted when it arrives, before its answer has been handled; only when no
    // terminal is being worked on is the retry over. The terminal is still missing, so an error
    // must be there again.
    ASSERT_TRUE(waitUntil([&] { return content->workingTerminalId() == std::nullopt; }));
    EXPECT_TRUE(content->error().has_value());
}

} // namespace
