// The shared number field typed into key by key, in a window that is active and in one that is
// not, with a form that writes its state back into the field after every key.

#include "core/widgets/number_input.h"

#include "core/utils/money_formatter.h"

#include "support/async.h"
#include "support/shipped_texts.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The parameter says whether the field's window has the keyboard. Tests call open() with a rule,
// type through edit(), and compare three things: the text in the field, the number the form stored
// and the message beneath.
class NumberInputTest : public testing_support::ShippedEnglishTest, public ::testing::WithParamInterface<bool> {
protected:
    std::unique_ptr<QWidget> window;
    // Lives as long as the fixture, so it keeps the activation away from the field's window for
    // the whole test.
    std::unique_ptr<QWidget> other;
    NumberField *field = nullptr;
    QLineEdit *below = nullptr;
    std::optional<double> stored;  // the form's state
    int saves = 0;

    void open(TypedNumberRule rule) {
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        field = new NumberField(rule, window.get());
        column->addWidget(field);
        below = new QLineEdit(window.get());
        column->addWidget(below);
        column->addStretch(1);
        // Like the wizard: every edit goes into the state, and the state is drawn back at once.
        QObject::connect(field->input(), &NumberInput::edited, window.get(), [this](const TypedNumber &read) {
            // The value is empty while the text is no acceptable number, so an empty state is
            // drawn back too, and that must not wipe out what was typed.
            stored = read.value;
            field->setValue(stored);
        });
        window->resize(320, 200);
        window->show();
        // A failed ASSERT here leaves open() but not the test that called it; the test is still
        // marked as failed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        if (active()) {
            QApplication::setActiveWindow(window.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
            field->lineEdit()->setFocus();
            ASSERT_TRUE(testing_support::waitUntil([&] { return field->lineEdit()->hasFocus(); }));
        } else {
            // Another window has the keyboard: Qt does not count the field as focused.
            other = std::make_unique<QWidget>();
            other->resize(100, 100);
            other->show();
            QApplication::setActiveWindow(other.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
            ASSERT_FALSE(field->lineEdit()->hasFocus());
        }
    }

    bool active() const { return GetParam(); }
    QLineEdit *edit() const { return field->lineEdit(); }
    QString message() const { return field->messageLabel()->text(); }
};

TEST_P(NumberInputTest, WhatIsTypedStaysAsTypedWhileTheFormDrawsItsStateBack) {
    open(TypedNumberRule{});
    QTest::keyClicks(edit(), QStringLiteral("3.50"));
    EXPECT_EQ(edit()->text(), "3.50");
    // 3.5 is drawn back after the last key, yet the text above keeps its trailing zero.
    ASSERT_EQ(stored, 3.5);
    // End places the cursor, then "3.50" goes through "3." to "3.75"; the half-finished "3." has
    // to survive being drawn back.
    QTest::keyClick(edit(), Qt::Key_End);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QTest::keyClicks(edit(), QStringLiteral("75"));
    EXPECT_EQ(edit()->text(), "3.75");
    EXPECT_EQ(stored, 3.75);
    QTest::keyClick(edit(), Qt::Key_Home);
    // Typed in front of "3.75", this passes through "1,3.75" and "1,23.75", where the comma does
    // not yet stand before three digits, and ends as 1253.75.
    QTest::keyClicks(edit(), QStringLiteral("1,25"));
    EXPECT_EQ(edit()->text(), "1,253.75");
    EXPECT_EQ(stored, 1253.75);
    EXPECT_EQ(message(), "");
}

TEST_P(NumberInputTest, AMinusOrLettersShowTheirMessageAndNeverBecomeANumber) {
    open(TypedNumberRule{});
    // Taken before a message shows, to compare with the height while one does.
    const int height = field->height();
    QTest::keyClicks(edit(), QStringLiteral("-5"));
    EXPECT_EQ(edit()->text(), "-5") << "the minus stays where it was typed";
    EXPECT_EQ(stored, std::nullopt);
    EXPECT_FALSE(field->isValid());
    EXPECT_EQ(message(), "Enter 0 or more");
    EXPECT_EQ(field->height(), height) << "the message has its line already";
    QTest::keyClick(edit(), Qt::Key_Home);
    // Removing the minus leaves "5", which is valid at once, and the cursor stays at the start, so
    // the letters below land in front of the 5.
    QTest::keyClick(edit(), Qt::Key_Delete);
    EXPECT_EQ(stored, 5.0);
    EXPECT_EQ(message(), "");
    QTest::keyClicks(edit(), QStringLiteral("abc"));
    EXPECT_EQ(edit()->text(), "abc5");
    EXPECT_EQ(stored, std::nullopt);
    EXPECT_EQ(message(), "Enter a number, like 1,250.50");
}

TEST_P(NumberInputTest, RielIsReadAsDollarsToTheCentAndTheTextStays) {
    open(TypedNumberRule{.riel = true, .rielPerDollar = 4100.0});
    QTest::keyClicks(edit(), QStringLiteral("14000"));
    EXPECT_EQ(edit()->text(), "14000");
    // 14000 / 4100 is 3.4146..., stored as 3.41.
    EXPECT_EQ(stored, 3.41);
}

// Runs the tests of the fixture in both states, with the state in the test name.
INSTANTIATE_TEST_SUITE_P(Window, NumberInputTest, ::testing::Values(true, false),
                         [](const auto &info) { return info.param ? "Active" : "NotActive"; });

struct NumberInputEditingTest : testing_support::ShippedEnglishTest {};

TEST_F(NumberInputEditingTest, EditingEndsInTheFormattedValueAndLaterValuesComeIn) {
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *field = new NumberField(TypedNumberRule{}, &window);
    // Two decimals and no thousands comma, so a formatted value can be told from the typed one:
    // "1,234.5" becomes "1234.50".
    field->input()->setFormatter([](double value) { return MoneyFormatter::formatNumber(value, 2).remove(u','); });
    auto *next = new QLineEdit(&window);
    column->addWidget(field);
    column->addWidget(next);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->lineEdit()->setFocus();
    ASSERT_TRUE(testing_support::waitUntil([&] { return field->lineEdit()->hasFocus(); }));
    QTest::keyClicks(field->lineEdit(), QStringLiteral("1,234.5"));
    field->setValue(99.0);  // the form's older copy while typing goes on
    EXPECT_EQ(field->text(), "1,234.5");
    // Tab moves the focus on, which ends the editing and lets the formatter rewrite the text.
    QTest::keyClick(field->lineEdit(), Qt::Key_Tab);
    ASSERT_TRUE(testing_support::waitUntil([&] { return next->hasFocus(); }));
    EXPECT_EQ(field->text(), "1234.50");
    // With the focus elsewhere a value from the form is taken in and formatted.
    field->setValue(8.0);
    EXPECT_EQ(field->text(), "8.00");

    // A field nobody touched shows its message when the form checks it before saving.
    field->setText(QStringLiteral("1.2.3"));
    // Text set from code brings no message by itself; check() below shows it and returns false.
    EXPECT_EQ(field->messageLabel()->text(), "");
    EXPECT_FALSE(field->check());
    EXPECT_EQ(field->messageLabel()->text(), "Enter a number, like 1,250.50");
}

} // namespace
