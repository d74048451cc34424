/*
 * Tests the loading overlay that CustomLoader puts over a whole OverlayHost window: when it is
 * shown, and that it keeps mouse and keyboard away from what lies beneath. show() and dismiss()
 * act on the window of the latest init(), while of() finds the loader of a given window; the state
 * can be read from cubit(). The fixture builds one window with targets on the page, on a sheet and
 * on a message card, and counts what reaches them. Input goes to the native window, since an event
 * sent straight to a widget would bypass the overlay.
 */
#include "core/widgets/custom_loader.h"

#include "core/widgets/animated_app_icon.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Keys as the window system delivers them: to whichever widget holds the focus.
void typeThroughWindow(QWindow *window, const char *text) {
    for (const char *c = text; *c; ++c) QTest::keyClick(window, *c);
}

class CustomLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto *page = new QWidget;
        pageButton = new QPushButton("page", page);
        pageButton->setGeometry(20, 20, 120, 40);
        field = new QLineEdit(page);
        field->setGeometry(20, 80, 200, 30);
        // init() wraps the page in a window and returns it; the fixture owns that window from here
        // on.
        host.reset(CustomLoader::init(page));
        host->resize(800, 600);

        sheet = new QWidget;
        sheetButton = new QPushButton("sheet", sheet);
        sheetButton->setGeometry(0, 0, 120, 40);
        host->insert(sheet, OverlayHost::Layer::sheet, false);
        // Placed clear of the page's button and field and left of the card, so that each target
        // has a point of its own to click.
        sheet->setGeometry(300, 250, 200, 100);

        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        // The label and the callback are both needed for the card to have a button, and 60 s keeps
        // its timer out of the tests.
        card = AppMessage::show(page, "card", {}, AppMessageType::info, "Act", 60s, [this] { ++actionRuns; });
        // Brings the card to its resting place, so that clicks aimed at it land on it.
        card->finishAnimationForTesting();

        for (QAbstractButton *b : {static_cast<QAbstractButton *>(pageButton), static_cast<QAbstractButton *>(sheetButton)})
            QObject::connect(b, &QAbstractButton::clicked, [this] { ++clicks; });
        field->setFocus();
    }

    // Looks the loader up by this fixture's window, so it stays the same one after another init().
    CustomLoaderOverlay *loader() const { return CustomLoader::of(host.get()); }

    // A real click through the window: it reaches whatever lies topmost at that point.
    void clickThroughWindow(QWidget *target) {
        // Maps the target's centre into host coordinates, which the window's click position is
        // given in.
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, target->mapTo(host.get(), target->rect().center()));
    }

    std::unique_ptr<OverlayHost> host;
    QPushButton *pageButton = nullptr;
    QLineEdit *field = nullptr;
    QWidget *sheet = nullptr;
    QPushButton *sheetButton = nullptr;
    AppMessageCard *card = nullptr;
    int clicks = 0;
    int actionRuns = 0;
};

TEST_F(CustomLoaderTest, IdleTakesNoInputAndAnEmptyMessageShowsTheIconAlone) {
    ASSERT_NE(loader(), nullptr);
    EXPECT_TRUE(loader()->isHidden());
    // The idle overlay is hidden, so the click passes to the button below it.
    clickThroughWindow(pageButton);
    EXPECT_EQ(clicks, 1);

    CustomLoader::show();
    EXPECT_EQ(CustomLoader::cubit()->state(), (CustomLoaderState{LoaderState::loading, QString()}));
    EXPECT_TRUE(loader()->isVisible());
    EXPECT_EQ(loader()->geometry(), host->rect());
    EXPECT_TRUE(loader()->icon()->isVisible());
    EXPECT_EQ(loader()->icon()->iconSize(), 72);
    EXPECT_TRUE(loader()->icon()->isInteractive());
    EXPECT_FALSE(loader()->messageLabel()->isVisible());
    EXPECT_EQ(loader()->card()->geometry().center(), host->rect().center());

    CustomLoader::show("Printing");  // while showing: only the message changes
    EXPECT_TRUE(loader()->messageLabel()->isVisible());
    EXPECT_EQ(loader()->messageLabel()->text(), "Printing");
    EXPECT_GT(loader()->messageLabel()->geometry().top(), loader()->icon()->geometry().bottom());
}

TEST_F(CustomLoaderTest, OneDismissEndsAnyNumberOfShows) {
    CustomLoader::dismiss();  // without a show: harmless
    CustomLoader::show("a");
    CustomLoader::show("b");
    // Shows are not counted: a single dismiss after two of them returns the state to idle and
    // hides the overlay.
    CustomLoader::dismiss();
    EXPECT_EQ(CustomLoader::cubit()->state(), CustomLoaderState{});
    EXPECT_TRUE(loader()->isHidden());
    clickThroughWindow(pageButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(CustomLoaderTest, WhileLoadingNothingBelowTakesPointerInput) {
    CustomLoader::show("Searching");
    for (QWidget *target : {static_cast<QWidget *>(pageButton), static_cast<QWidget *>(sheetButton)})
        clickThroughWindow(target);
    clickThroughWindow(card->findChild<QPushButton *>("AppMessageAction"));
    clickThroughWindow(card);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(actionRuns, 0);
    // A tap that reached the card would have started its exit.
    EXPECT_FALSE(card->isDismissing());

    CustomLoader::dismiss();
    // A total of 1 also shows that the clicks made while loading were dropped, not held back and
    // delivered later.
    clickThroughWindow(sheetButton);
    EXPECT_EQ(clicks, 1);
}

TEST_F(CustomLoaderTest, WhileLoadingTheKeyboardCannotReachTheScreen) {
    int shortcuts = 0;
    auto *save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), pageButton->parentWidget());
    QObject::connect(save, &QShortcut::activated, [&] { ++shortcuts; });
    host->activateWindow();
    // Shortcuts and keyboard focus work only in an active window; without this wait the checks for
    // zero would hold whatever the loader did.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    field->setFocus();

    CustomLoader::show();
    typeThroughWindow(host->windowHandle(), "abc");
    QTest::keyClick(host->windowHandle(), Qt::Key_Tab);
    // Would trigger the page's shortcut, which needs no focused widget, so moving the focus away
    // is not enough to stop it.
    QTest::keyClick(host->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    field->setFocus();  // a screen taking the focus itself does not get it either
    typeThroughWindow(host->windowHandle(), "d");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(shortcuts, 0);

    CustomLoader::dismiss();
    // The focus returns to the field through dismiss() itself; the test does not set it again.
    EXPECT_TRUE(field->hasFocus());
    typeThroughWindow(host->windowHandle(), "ok");
    EXPECT_EQ(field->text(), "ok");
}

TEST_F(CustomLoaderTest, EachInitGivesItsWindowItsOwnLoader) {
    // Kept from before the second init(), to check later that the first window's loader is left
    // alone.
    auto *first = loader();
    std::unique_ptr<OverlayHost> other(CustomLoader::init(nullptr));
    ASSERT_NE(CustomLoader::of(other.get()), nullptr);
    EXPECT_NE(CustomLoader::of(other.get()), first);
    // overlay() follows the latest init(), so from here show() is aimed at the second window and
    // the first stays idle.
    EXPECT_EQ(CustomLoader::overlay(), CustomLoader::of(other.get()));
    CustomLoader::show();
    EXPECT_EQ(first->cubit()->state().state, LoaderState::idle);
    other.reset();
    // CustomLoader does not fall back to the first window, although that one is still open.
    // cubit() is null from here on, so callers must check it.
    CustomLoader::show();  // the current window is gone: nothing happens
    EXPECT_EQ(CustomLoader::cubit(), nullptr);
}

} // namespace
