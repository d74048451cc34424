/*
 * Tests the sign-in widgets by showing them, clicking and typing through QTest, and reading the
 * result back through their accessors. The code entry tests share a fixture that puts the entry in
 * an active window next to a second field, because box states and the cursor depend on focus. The
 * remaining tests cover the resend countdown, the blinking cursor, the width classes with the
 * layouts that follow them, the loading button and the field decoration.
 */
#include "feature/auth/presentation/widgets/auth_code_entry.h"
#include "feature/auth/presentation/widgets/auth_layout.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace auth;
using Box = AuthOtpBoxInput::BoxState;

namespace {

// Both parts are padded to two digits and minutes are not turned into hours: 119 is 1 times 60
// plus 59, giving 01:59, while 6000 gives 100:00.
TEST(AuthResendRowTimer, FormatsMinutesAndSeconds) {
    const std::pair<int, const char *> cases[] = {
        {0, "00:00"}, {5, "00:05"}, {59, "00:59"}, {60, "01:00"}, {119, "01:59"}, {600, "10:00"}, {6000, "100:00"},
    };
    for (const auto &[seconds, expected] : cases)
        EXPECT_EQ(AuthResendRow::timerText(seconds), QString::fromLatin1(expected)) << seconds;
}

// Goes through the three phases in order: 75 seconds left shows 01:15 without a link, then the
// link appears but is blocked by loading, then it works.
TEST(AuthResendRow, CountsDownThenOffersTheLinkWhichIsInertWhileLoading) {
    AuthResendRow row;
    QSignalSpy resent(&row, &AuthResendRow::resend);
    row.setSecondsLeft(75);
    row.show();
    EXPECT_TRUE(row.resendLink()->isHidden());
    EXPECT_EQ(row.chipText(), QStringLiteral("01:15"));

    row.setCanResend(true);
    row.setLoading(true);
    // Must hold before the click; with no visible link, a count of zero would say nothing about
    // loading.
    ASSERT_TRUE(row.resendLink()->isVisible());
    QTest::mouseClick(row.resendLink(), Qt::LeftButton);
    EXPECT_EQ(resent.count(), 0) << "a tap while loading does nothing";

    row.setLoading(false);
    QTest::mouseClick(row.resendLink(), Qt::LeftButton);
    EXPECT_EQ(resent.count(), 1);
}

// A window holding the code entry and a second field to move the focus to.
struct CodeEntry : ::testing::Test {
    // Owns the entry, the second field and the layout as their Qt parent, so the raw pointers
    // below are not deleted by hand.
    QWidget window;
    AuthOtpBoxInput *entry = nullptr;
    QLineEdit *other = nullptr;

    void SetUp() override {
        auto *column = new QVBoxLayout(&window);
        entry = new AuthOtpBoxInput(&window);
        other = new QLineEdit(&window);
        column->addWidget(entry);
        column->addWidget(other);
        window.resize(420, 200);
        window.show();
        window.activateWindow();
        // Qt gives keyboard focus only within the active window, so the focus checks depend on
        // this wait. If it fails, gtest skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QApplication::processEvents();
    }
    std::vector<Box> states() const {
        std::vector<Box> all;
        for (int i = 0; i < AuthOtpBoxInput::length; ++i) all.push_back(entry->boxState(i));
        return all;
    }
};

// The active box is the next one to fill, and only while the entry has focus: after three digits
// that is box 3, which turns empty when focus moves away and active again after a tap.
TEST_F(CodeEntry, ThreeDigitsWithFocusShowFilledActiveAndEmptyBoxes) {
    EXPECT_TRUE(entry->lineEdit()->hasFocus()) << "the entry takes the focus when shown";
    QTest::keyClicks(entry->lineEdit(), "123");
    EXPECT_EQ(states(), (std::vector<Box>{Box::filled, Box::filled, Box::filled, Box::active, Box::empty, Box::empty}));
    EXPECT_EQ(entry->boxText(2), QStringLiteral("3"));
    EXPECT_TRUE(entry->cursor()->isVisible());
    EXPECT_TRUE(entry->cursor()->geometry().intersects(entry->boxRect(3)));

    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(states(), (std::vector<Box>{Box::filled, Box::filled, Box::filled, Box::empty, Box::empty, Box::empty}));
    EXPECT_FALSE(entry->cursor()->isVisible());

    // A tap anywhere on the boxes brings the focus back.
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->boxRect(5).center());
    EXPECT_TRUE(entry->lineEdit()->hasFocus());
    EXPECT_EQ(entry->boxState(3), Box::active);
}

// Traces one entry through three inputs: "1a2b3" leaves 123, inserting "4-5 x" adds 45, and typing
// 67 adds only the 6.
TEST_F(CodeEntry, TakesDigitsOnlyAndAtMostSix) {
    QTest::keyClicks(entry->lineEdit(), "1a2b3");
    EXPECT_EQ(entry->text(), QStringLiteral("123"));
    // Pasted text keeps only its digits.
    entry->lineEdit()->insert(QStringLiteral("4-5 x"));
    EXPECT_EQ(entry->text(), QStringLiteral("12345"));
    QTest::keyClicks(entry->lineEdit(), "67");
    EXPECT_EQ(entry->text(), QStringLiteral("123456")) << "a seventh digit is not taken";
    EXPECT_EQ(states(), std::vector<Box>(6, Box::filled)) << "no box is active when all six are there";
    EXPECT_FALSE(entry->cursor()->isVisible());
}

// An incomplete code and an empty one give the same message.
TEST_F(CodeEntry, ValidationWantsExactlySixDigits) {
    entry->setText(QStringLiteral("12345"));
    EXPECT_EQ(entry->validate(), std::optional<QString>(QStringLiteral("Enter 6 digits")));
    entry->setText(QString());
    EXPECT_EQ(entry->validate(), std::optional<QString>(QStringLiteral("Enter 6 digits")));
    entry->setText(QStringLiteral("123456"));
    EXPECT_EQ(entry->validate(), std::nullopt);
    // The two failed validations came first, so this shows that a successful one leaves no error
    // behind.
    EXPECT_EQ(entry->errorText(), std::nullopt);
}

// The cursor is never shown directly: showing the parent window makes it visible and starts the
// blinking, and hiding it stops it.
TEST(AuthBlinkingCursor, BlinksOnlyWhileShown) {
    QWidget window;
    auto *cursor = new AuthBlinkingCursor(Qt::blue, &window);
    EXPECT_FALSE(cursor->isBlinking());
    window.show();
    EXPECT_TRUE(cursor->isBlinking());
    EXPECT_EQ(cursor->size(), QSize(2, 24));
    cursor->hide();
    EXPECT_FALSE(cursor->isBlinking());
}

// Tests both sides of each limit: 700 is still phone and 701 is tablet, 1100 is still tablet and
// 1101 is desktop.
TEST(AuthWindowClass, BreakpointsAreExclusive) {
    const std::pair<int, AuthWindowClass> cases[] = {
        {200, AuthWindowClass::phone},   {250, AuthWindowClass::phone},   {700, AuthWindowClass::phone},
        {701, AuthWindowClass::tablet},  {1100, AuthWindowClass::tablet}, {1101, AuthWindowClass::desktop},
    };
    for (const auto &[width, expected] : cases) EXPECT_EQ(authWindowClassFor(width), expected) << width;
}

TEST(AuthResponsiveLayouts, FollowTheWindowWidth) {
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *panel = new AuthResponsivePanel(new QLabel(QStringLiteral("form")), &window);
    auto *body = new AuthResponsiveBody(new QLabel(QStringLiteral("form")), &window);
    column->addWidget(panel);
    column->addWidget(body);
    // The last entry returns to the first width, so the layouts have to switch back as well as up.
    const std::pair<int, AuthWindowClass> cases[] = {
        {700, AuthWindowClass::phone}, {701, AuthWindowClass::tablet}, {1101, AuthWindowClass::desktop},
        {700, AuthWindowClass::phone}};
    window.show();
    for (const auto &[width, expected] : cases) {
        window.resize(width, 700);
        // Lets the resize reach the layouts before they are read.
        QApplication::processEvents();
        EXPECT_EQ(panel->windowClass(), expected) << width;
        EXPECT_EQ(body->windowClass(), expected) << width;
        EXPECT_EQ(panel->isCard(), expected != AuthWindowClass::phone) << width;
        // The form inside stays at 520 pixels or less, however wide the window becomes.
        EXPECT_LE(panel->child()->width(), 520) << width;
        EXPECT_LE(body->child()->width(), 520) << width;
    }
}

TEST(AuthPrimaryButton, ShowsTheSpinnerWhileLoadingAndTakesNoClicksWhenDisabled) {
    AuthPrimaryButton button(QStringLiteral("SIGN IN"));
    QSignalSpy clicked(&button, &QPushButton::clicked);
    button.show();
    EXPECT_EQ(button.height(), 52);
    button.setLoading(true);
    // Loading and enabled are set by separate calls, and a disabled QPushButton emits no clicked
    // signal.
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 0);
    button.setLoading(false);
    button.setEnabled(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(AuthFieldDecoration, KeepsTheSuffixInsideAndMarksErrors) {
    QWidget window;
    auto *field = new QLineEdit(&window);
    // Created without a parent; the decoration makes the field its parent, and so its owner.
    auto *suffix = new QPushButton(QStringLiteral("x"));
    applyAuthFieldDecoration(field, QStringLiteral("Your e-mail"), auth_symbol::person, suffix);
    field->resize(300, 48);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Your e-mail"));
    EXPECT_EQ(suffix->parentWidget(), field);
    EXPECT_TRUE(field->rect().contains(suffix->geometry()));
    // The text margin has to be at least as wide as the suffix, or typed text would run underneath
    // it.
    EXPECT_GE(field->textMargins().right(), suffix->width());
    EXPECT_FALSE(authFieldHasError(field));
    setAuthFieldError(field, true);
    EXPECT_TRUE(authFieldHasError(field));
    // The error mark must come off again, not just go on.
    setAuthFieldError(field, false);
    EXPECT_FALSE(authFieldHasError(field));
}

} // namespace
