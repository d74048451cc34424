/*
 * Sends wheel turns to a window and checks who takes them: a form scrolls when the pointer is over
 * an unfocused combo box, spin box or slider, while a focused control, or one with no scroll area
 * around it, changes its value. ScrollingForm builds the form and the event, and controlCases lets
 * one test body run over the three controls. The guard is installed on the application object
 * again for each form, so the tests count on repeated installs being harmless.
 */
#include "core/widgets/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A form taller than its scroll area, with one of each wheel-taking control near its top.
struct ScrollingForm {
    std::unique_ptr<QScrollArea> area = std::make_unique<QScrollArea>();
    QLineEdit *name = nullptr;
    QComboBox *combo = nullptr;
    QSpinBox *spin = nullptr;
    QSlider *slider = nullptr;

    ScrollingForm() {
        installWheelGuard(QCoreApplication::instance());
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        // The field the window gives its first focus to.
        name = new QLineEdit;
        column->addWidget(name);
        combo = new QComboBox;
        // Starts on index 0, so one notch down has an entry to move to.
        combo->addItems({QStringLiteral("Food & Drinks"), QStringLiteral("Fashion"), QStringLiteral("Home")});
        spin = new QSpinBox;
        spin->setRange(0, 100);
        // Mid-range, so that a notch taken in either direction shows as a changed value.
        spin->setValue(50);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        column->addWidget(combo);
        column->addWidget(spin);
        column->addWidget(slider);
        auto *tall = new QLabel(QStringLiteral("rest of the form"));
        // Far taller than the 240 px area, which gives the scroll bar a range to move in; it
        // starts at 0.
        tall->setMinimumHeight(1500);
        column->addWidget(tall);
        area->setWidget(page);
        area->setWidgetResizable(true);
        area->resize(320, 240);
        area->show();
        area->activateWindow();
        // ASSERT macros return from the function and cannot stand in a constructor, so a failure
        // here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(area.get()));
        // Keeps the focus off the three controls until a test moves it.
        name->setFocus(Qt::OtherFocusReason);
    }

    // One notch down, given to the window where the pointer stands over `target`'s centre.
    void turnOver(QWidget *target) {
        const QPoint global = target->mapToGlobal(target->rect().center());
        // A vertical angle delta of -120 is one notch towards the user. The event carries both the
        // position in the window and the one on the screen.
        QWheelEvent turn(QPointF(area->mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Goes to the native window and not to the control, so that Qt itself finds the widget
        // under the pointer and passes the event on as with a real mouse.
        QApplication::sendEvent(area->windowHandle(), &turn);
    }

    int scrolled() const { return area->verticalScrollBar()->value(); }
};

struct ControlCase {
    const char *name;
    // Both functions take the form as an argument because each pass builds a new one, so the table
    // cannot hold widget pointers.
    std::function<QWidget *(ScrollingForm &)> control;
    std::function<int(ScrollingForm &)> value;
};

const ControlCase controlCases[] = {
    {"combo box", [](ScrollingForm &f) -> QWidget * { return f.combo; }, [](ScrollingForm &f) { return f.combo->currentIndex(); }},
    {"spin box", [](ScrollingForm &f) -> QWidget * { return f.spin; }, [](ScrollingForm &f) { return f.spin->value(); }},
    {"slider", [](ScrollingForm &f) -> QWidget * { return f.slider; }, [](ScrollingForm &f) { return f.slider->value(); }},
};

TEST(WheelGuard, AnUnfocusedControlKeepsItsValueAndTheFormScrolls) {
    for (const auto &c : controlCases) {
        SCOPED_TRACE(c.name);
        ScrollingForm f;
        const int before = c.value(f);
        f.turnOver(c.control(f));
        EXPECT_EQ(c.value(f), before);
        EXPECT_GT(f.scrolled(), 0);
        EXPECT_FALSE(c.control(f)->hasFocus());
    }
}

TEST(WheelGuard, AFocusedControlTakesTheWheel) {
    for (const auto &c : controlCases) {
        SCOPED_TRACE(c.name);
        ScrollingForm f;
        const int before = c.value(f);
        c.control(f)->setFocus(Qt::TabFocusReason);
        // Focus arrives only once the window is active, which may take a few turns of the event
        // loop.
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.control(f)->hasFocus(); }));
        f.turnOver(c.control(f));
        // Tests for a change and not a direction: the combo box goes up from 0 to 1, the spin box
        // down from 50.
        EXPECT_NE(c.value(f), before);
        EXPECT_EQ(f.scrolled(), 0);
    }
}

// With Qt::WheelFocus the turn itself would focus the control, which would then count as focused
// and take the wheel.
TEST(WheelGuard, TheWheelGivesNoControlTheFocus) {
    ScrollingForm f;
    for (auto *control : std::initializer_list<QWidget *>{f.combo, f.spin, f.slider})
        EXPECT_NE(control->focusPolicy(), Qt::WheelFocus);
}

TEST(WheelGuard, AControlOutsideAnyScrollingAreaStillTakesTheWheel) {
    installWheelGuard(QCoreApplication::instance());
    QComboBox combo;
    combo.addItems({QStringLiteral("one"), QStringLiteral("two")});
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    const QPoint at = combo.rect().center();
    QWheelEvent turn(QPointF(at), QPointF(combo.mapToGlobal(at)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(combo.windowHandle(), &turn);
    // One notch down moves from "one" to "two".
    EXPECT_EQ(combo.currentIndex(), 1);
}

} // namespace
