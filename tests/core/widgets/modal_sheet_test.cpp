/*
 * Checks the modal sheet laid over a page: where its panel rests, what closes it, what answer it
 * gives and where the keyboard focus goes. The fixture puts a page in an 800 by 600 overlay host,
 * and most tests open sheets from the page's button with the animation finished at once. Input
 * then goes through QTest, and the outcome is read from the closed signal, from result() or from
 * the focus widget. A closed sheet stays alive until its deferred delete is delivered, so tests
 * that care about its end flush those deletes themselves.
 */
#include "core/widgets/modal_sheet.h"

#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"
#include "support/async.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Delivers the pending deleteLater() calls at once, so a test can check that a sheet is gone
// without returning to an event loop.
void flushSheetDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The content is built without a parent and handed to ModalSheet::show by the caller. The height
// is set as a minimum, and the geometry checks build on it: 200 of content gives a panel of 224
// with the drag handle.
QWidget *panelContent(int height, QPushButton **button = nullptr) {
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    auto *b = new QPushButton(QStringLiteral("Choose"), content);
    layout->addWidget(b);
    content->setMinimumHeight(height);
    if (button) *button = b;
    return content;
}

class ModalSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        pageButton = new QPushButton(QStringLiteral("Beneath"), page);
        layout->addWidget(pageButton);
        host = std::make_unique<OverlayHost>(page);
        // The geometry checks are worked out from this size, for example a dialog 420 wide starts
        // at (800 - 420) / 2 = 190.
        host->resize(800, 600);
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // Skips the opening animation, so the panel is at its resting place when the caller reads its
    // geometry or aims a click.
    ModalSheet *open(ModalSheet::Options options, int height = 200) {
        auto *sheet = ModalSheet::show(pageButton, panelContent(height), options);
        sheet->finishAnimationForTesting();
        return sheet;
    }

    // The corner is free of the panel: a bottom sheet 640 wide in a host 800 wide starts at x =
    // 80. The same point serves for host and sheet, because the sheet covers the host from its
    // origin.
    void tapScrim() { QTest::mouseClick(host->childAt(5, 5), Qt::LeftButton, {}, QPoint(5, 5)); }

    std::unique_ptr<OverlayHost> host;
    QWidget *page = nullptr;
    QPushButton *pageButton = nullptr;
};

TEST_F(ModalSheetTest, CoversThePagesBelowMessagesAndTakesTheClicksAndKeys) {
    int pageClicks = 0;
    QObject::connect(pageButton, &QPushButton::clicked, [&] { ++pageClicks; });
    pageButton->setFocus();

    // Not dismissible, so the click on the scrim below leaves the sheet open for the later checks.
    ModalSheet *sheet = open({.dismissible = false});
    EXPECT_EQ(host->overlays(OverlayHost::Layer::sheet), QList<QWidget *>{sheet});
    EXPECT_EQ(sheet->geometry(), host->rect());

    // A click where the page's button lies lands on the scrim; Space goes to the sheet.
    const QPoint onButton = pageButton->mapTo(host.get(), pageButton->rect().center());
    EXPECT_EQ(host->childAt(onButton), sheet);
    QTest::mouseClick(sheet, Qt::LeftButton, {}, onButton);
    EXPECT_FALSE(pageButton->hasFocus());
    EXPECT_TRUE(sheet->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(pageClicks, 0);

    // A message card still shows above the sheet.
    AppMessage::info(pageButton, QStringLiteral("above"));
    const auto messages = host->overlays(OverlayHost::Layer::message);
    ASSERT_FALSE(messages.isEmpty());
    // Sibling widgets are stacked in the order of the child list, so a greater index means nearer
    // the top.
    const auto children = host->children();
    EXPECT_GT(children.indexOf(messages.first()), children.indexOf(sheet));

    // A second sheet goes on top of the first.
    ModalSheet *second = open({});
    // The layer lists its sheets from the bottom up, the newest last.
    EXPECT_EQ(host->overlays(OverlayHost::Layer::sheet), (QList<QWidget *>{sheet, second}));
    EXPECT_GT(host->children().indexOf(second), host->children().indexOf(sheet));
}

TEST_F(ModalSheetTest, BottomSheetRestsAtTheFootDialogCentredAtItsMaximumWidth) {
    ModalSheet *sheet = open({.showDragHandle = true}, 200);
    const QRect panel = sheet->panel()->geometry();
    EXPECT_EQ(panel.bottom(), host->rect().bottom());
    EXPECT_EQ(panel.width(), 640);
    EXPECT_EQ(panel.center().x(), host->rect().center().x());
    EXPECT_EQ(panel.height(), 200 + 24);  // content and drag handle
    ASSERT_TRUE(sheet->findChild<QWidget *>(QStringLiteral("ModalSheetDragHandle")));
    sheet->closeWith();

    // Not scroll-controlled: at most 9/16 of the height; scroll-controlled: all of it.
    EXPECT_EQ(open({}, 1000)->panel()->height(), 600 * 9 / 16);
    // The content asks for 1000, more than either limit. Whole-number division makes the first one
    // 600 * 9 / 16 = 337; with scroll control the panel takes the full 600.
    EXPECT_EQ(open({.scrollControlled = true}, 1000)->panel()->height(), 600);

    ModalSheet *dialog = open({.kind = ModalSheet::Kind::dialog, .maxWidth = 420, .cornerRadius = 20}, 100);
    // Centred both ways: x = 190 and y = 250 for a panel of 420 by 100.
    EXPECT_EQ(dialog->panel()->geometry(), QRect((800 - 420) / 2, (600 - 100) / 2, 420, 100));
    EXPECT_EQ(dialog->findChild<QWidget *>(QStringLiteral("ModalSheetDragHandle")), nullptr);

    // Narrower window than the maximum: the dialog keeps its side insets and follows resizes.
    host->resize(400, 600);
    // 40 is kept free on either side, which leaves 320, below the maximum of 420. The width is
    // read without running the event loop, so the panel has to follow during the resize itself.
    EXPECT_EQ(dialog->panel()->width(), 400 - 80);
}

// One set of options with the outcome expected from each of the three ways a person can dismiss a
// sheet.
struct DismissCase {
    const char *name;
    ModalSheet::Options options;
    bool scrimCloses, escapeCloses, dragCloses;
};

// Takes the parameter interface alone, since TestWithParam would bring in a second ::testing::Test
// base beside the fixture's.
class ModalSheetDismissTest : public ModalSheetTest, public ::testing::WithParamInterface<DismissCase> {};

// Tries each gesture on a newly opened sheet, because an earlier gesture may have closed the one
// before. A sheet that refused its gesture stays open beneath the next one, which is on top and
// takes the input.
TEST_P(ModalSheetDismissTest, ScrimEscapeAndDragCloseOnlyWhenAllowed) {
    const DismissCase &c = GetParam();

    ModalSheet *sheet = open(c.options);
    QSignalSpy spy(sheet, &ModalSheet::closed);
    tapScrim();
    EXPECT_EQ(spy.count(), c.scrimCloses ? 1 : 0);
    // Dismissing carries no choice, so the signal's argument is an invalid QVariant.
    if (!spy.isEmpty()) EXPECT_FALSE(spy.first().first().isValid());

    sheet = open(c.options);
    QSignalSpy escSpy(sheet, &ModalSheet::closed);
    // Typed into whatever has the focus, so this also depends on the new sheet having taken it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(escSpy.count(), c.escapeCloses ? 1 : 0);

    sheet = open(c.options);
    QSignalSpy dragSpy(sheet, &ModalSheet::closed);
    // Drag from the top edge of the panel (no child takes the press there) down by half its height.
    const QRect panel = sheet->panel()->geometry();
    const QPoint from(panel.left() + 8, panel.top() + 2);
    QTest::mousePress(sheet, Qt::LeftButton, {}, from);
    // Two moves before the release make this a drag in steps: for a panel 200 high the pointer
    // goes 50 and then 100 down.
    QTest::mouseMove(sheet, from + QPoint(0, panel.height() / 4));
    QTest::mouseMove(sheet, from + QPoint(0, panel.height() / 2));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, from + QPoint(0, panel.height() / 2));
    EXPECT_EQ(dragSpy.count(), c.dragCloses ? 1 : 0);
    // A refused drag must leave the panel where it began. Finishing the animation first keeps the
    // comparison independent of timing.
    if (!c.dragCloses && !sheet->isClosing()) {
        sheet->finishAnimationForTesting();
        EXPECT_EQ(sheet->panel()->geometry(), panel);  // springs back
    }
}

// The drag is governed apart from dismissible: "dragOnly" turns off just dismissible and still
// closes by dragging, while "storeChoice" has to turn off both. A dialog with default options
// closes by scrim and Escape but not by a drag. The names become part of the test names, so they
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModalSheetDismissTest,
    ::testing::Values(DismissCase{"dismissible", {}, true, true, true},
                      DismissCase{"storeChoice", {.dismissible = false, .dragToDismiss = false, .showDragHandle = true},
                                  false, false, false},
                      DismissCase{"dragOnly", {.dismissible = false}, false, false, true},
                      DismissCase{"dialog", {.kind = ModalSheet::Kind::dialog}, true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ModalSheetTest, CloseFromCodeSignalsOnceWithTheResultAndRestoresFocus) {
    auto *field = new QLineEdit(page);
    page->layout()->addWidget(field);
    field->setFocus();
    QApplication::processEvents();

    QPushButton *choose = nullptr;
    ModalSheet *sheet = ModalSheet::show(field, panelContent(120, &choose), {.dismissible = false});
    // Becomes null when the sheet is deleted, which the plain pointer could not show.
    QPointer<ModalSheet> alive = sheet;
    QSignalSpy spy(sheet, &ModalSheet::closed);
    // The button finds its sheet through ModalSheet::of, as content does that was not handed the
    // sheet.
    QObject::connect(choose, &QPushButton::clicked, [choose] { ModalSheet::of(choose)->closeWith(QStringLiteral("picked")); });
    EXPECT_EQ(ModalSheet::of(choose), sheet);
    EXPECT_EQ(ModalSheet::of(field), nullptr);

    sheet->finishAnimationForTesting();
    QTest::mouseClick(choose, Qt::LeftButton);
    // A second close must change nothing: one signal, still with "picked". The pointer is valid
    // here because the delete has not been delivered yet.
    sheet->closeWith(QStringLiteral("again"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().first().toString(), QStringLiteral("picked"));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(field->hasFocus());
    flushSheetDeletes();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(host->overlays(OverlayHost::Layer::sheet).isEmpty());
}

TEST_F(ModalSheetTest, ReturnInALineFieldPressesTheDefaultButtonOnly) {
    using testing_support::await;
    struct Case { bool withDefault; bool plainText; bool pressed; };
    // In order: a default button is pressed, without a default Return presses nothing, and in a
    // multi-line editor Return belongs to the text even when there is a default.
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.withDefault << c.plainText);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        QWidget *field = c.plainText ? static_cast<QWidget *>(new QPlainTextEdit(content)) : new QLineEdit(content);
        // Cancel stands before Confirm, so a sheet that merely pressed its first button would
        // answer "cancel" and fail.
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), content);
        auto *confirm = new QPushButton(QStringLiteral("Confirm"), content);
        confirm->setDefault(c.withDefault);
        layout->addWidget(field);
        layout->addWidget(cancel);
        layout->addWidget(confirm);
        ModalSheet *sheet = ModalSheet::show(pageButton, content, {});
        sheet->finishAnimationForTesting();
        QPointer<ModalSheet> alive = sheet;
        QObject::connect(cancel, &QPushButton::clicked, [sheet] { sheet->closeWith(QStringLiteral("cancel")); });
        QObject::connect(confirm, &QPushButton::clicked, [sheet] { sheet->closeWith(QStringLiteral("confirm")); });
        // Asked for before the keys are typed, so the answer is already awaited when Return closes
        // the sheet.
        auto answer = sheet->result();
        QTest::keyClicks(field, QStringLiteral("BKG-7"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(alive);
        EXPECT_EQ(alive->isClosing(), c.pressed);
        // Where Return pressed nothing the test closes the sheet itself, or the await below would
        // have no answer to wait for.
        if (!c.pressed) alive->closeWith(QStringLiteral("confirm"));
        EXPECT_EQ(await(std::move(answer)).toString(), QStringLiteral("confirm"));
        flushSheetDeletes();
    }
}

TEST_F(ModalSheetTest, ClosesWhenThePageThatOpenedItGoes) {
    auto *opener = new QWidget(page);
    // Scrim, Escape and drag are all turned off, which leaves the opener's end as the cause of the
    // close.
    ModalSheet *sheet = ModalSheet::show(opener, panelContent(100), {.dismissible = false, .dragToDismiss = false});
    QSignalSpy spy(sheet, &ModalSheet::closed);
    delete opener;
    // Checked straight after the delete, so the signal has to come during it and not from a later
    // event.
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ModalSheetTest, ResultGivesWhatItClosedWithAndNeverHangs) {
    using testing_support::await;
    ModalSheet *chosen = open({});
    auto answering = chosen->result();
    chosen->closeWith(QStringLiteral("picked"));
    // Asked again after the close, before the sheet is deleted: the same answer at once.
    auto again = chosen->result();
    EXPECT_EQ(await(std::move(answering)).toString(), QStringLiteral("picked"));
    EXPECT_EQ(await(std::move(again)).toString(), QStringLiteral("picked"));

    ModalSheet *dismissed = open({});
    auto dismissing = dismissed->result();
    tapScrim();
    EXPECT_FALSE(await(std::move(dismissing)).isValid());

    // Deleted without a close (its window went): an invalid answer, not a wait for ever.
    ModalSheet *dropped = open({});
    auto dropping = dropped->result();
    delete dropped;
    EXPECT_FALSE(await(std::move(dropping)).isValid());
}

// Tab and Shift+Tab typed on the window stay in the sheet, however busy it is: with every control
// disabled the focus rests on the sheet, so Space reaches nothing beneath.
TEST_F(ModalSheetTest, TabKeepsTheFocusInsideTheSheetEvenWithEveryControlDisabled) {
    // More places beneath the sheet where Tab could land, and which Space would click, if the
    // focus got out.
    auto *sidebarButton = new QPushButton(QStringLiteral("Stock"), page);
    auto *footerButton = new QPushButton(QStringLiteral("Cancel"), page);
    page->layout()->addWidget(sidebarButton);
    page->layout()->addWidget(footerButton);
    int pageClicks = 0;
    for (auto *b : {pageButton, sidebarButton, footerButton})
        QObject::connect(b, &QPushButton::clicked, [&pageClicks] { ++pageClicks; });
    // A widget has the keyboard focus only while its window is active, so the focus checks need
    // this first.
    QApplication::setActiveWindow(host.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    pageButton->setFocus();

    // Disabling the content disables its buttons through their parent, a different path in Qt from
    // disabling them one by one.
    enum class Busy { no, eachControl, wholeContent };
    for (const Busy busyHow : {Busy::eachControl, Busy::wholeContent, Busy::no}) {
        SCOPED_TRACE(int(busyHow));
        const bool busy = busyHow != Busy::no;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), content);
        auto *exportButton = new QPushButton(QStringLiteral("Export"), content);
        layout->addWidget(cancel);
        layout->addWidget(exportButton);
        int sheetClicks = 0;
        for (auto *b : {cancel, exportButton})
            QObject::connect(b, &QPushButton::clicked, [&sheetClicks] { ++sheetClicks; });
        ModalSheet *sheet = ModalSheet::show(pageButton, content, {.dismissible = false});
        sheet->finishAnimationForTesting();
        // The Tab order checked below is counted from here: the sheet opens with its first control
        // focused.
        ASSERT_TRUE(cancel->hasFocus());
        if (busyHow == Busy::eachControl) {
            cancel->setEnabled(false);
            exportButton->setEnabled(false);
        } else if (busyHow == Busy::wholeContent) {
            content->setEnabled(false);
        }

        // isAncestorOf also holds for the widget itself, so focus resting on the sheet counts as
        // inside.
        const auto focusInSheet = [&] { return sheet->isAncestorOf(QApplication::focusWidget()); };
        QWindow *window = host->windowHandle();
        std::vector<QWidget *> seen;
        for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers{}, Qt::KeyboardModifiers{Qt::ShiftModifier}}) {
            for (int i = 0; i < 8; ++i) {
                // Sent to the window rather than to a widget, so Qt routes the key to the focus
                // widget as it does for real typing.
                QTest::keyClick(window, Qt::Key_Tab, modifiers);
                ASSERT_TRUE(focusInSheet()) << "Tab " << i << " put the focus beneath the sheet";
                seen.push_back(QApplication::focusWidget());
            }
            // Pressed once for each direction, wherever the eight Tabs left the focus.
            QTest::keyClick(window, Qt::Key_Space);
        }
        EXPECT_EQ(pageClicks, 0);
        if (busy) {
            EXPECT_EQ(sheetClicks, 0);
            EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [sheet](QWidget *w) { return w == sheet; }));
        } else {
            // Forward it alternates between the two buttons, backward too.
            EXPECT_EQ(seen[0], exportButton);
            EXPECT_EQ(seen[1], cancel);
            EXPECT_EQ(seen[2], exportButton);
            // Entries 0 to 7 are the forward Tabs and end on Cancel; backward, entry 8 is Export
            // and entry 9 is Cancel again.
            EXPECT_EQ(seen[9], cancel);
            // Eight steps between two buttons end where they began, on Cancel, so the two presses
            // of Space give two clicks.
            EXPECT_EQ(sheetClicks, 2);
        }
        sheet->closeWith();
        flushSheetDeletes();
        // Needed by the next round as well, which opens its sheet from this button again.
        EXPECT_TRUE(pageButton->hasFocus());
    }
}

} // namespace
