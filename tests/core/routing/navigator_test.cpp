/*
 * Exercises Navigator's page stack and two helpers that work along the widget tree, OverlayHost
 * and HolderScope. The navigator tests push labelled pages and compare the history from bottom to
 * top with the page on show, first on one navigator and then on navigators nested in each other's
 * pages. Back keys and the mouse's back button are sent as real input events to see which
 * navigator reacts. Pages leave the history at once but are deleted later, so a test that looks
 * for the deletion must deliver that event itself.
 */
#include "core/routing/navigator.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The builder holds its own copy of the name, because it runs after this function has returned.
PageRoute labelled(const QString &name) {
    return PageRoute{{name, {}}, [name](QWidget *parent) {
                         auto *page = new QLabel(name, parent);
                         page->setObjectName(name);
                         return page;
                     }};
}

QStringList names(const Navigator &navigator) {
    QStringList out;
    for (const auto &settings : navigator.history()) out << settings.name;
    return out;
}

TEST(Navigator, StackOperationsKeepTheHistoryAndShowTheTop) {
    Navigator navigator;
    navigator.push(labelled("a"));
    navigator.push(labelled("b"));
    navigator.push(labelled("c"));
    EXPECT_EQ(names(navigator), QStringList({"a", "b", "c"}));
    EXPECT_EQ(navigator.currentPage()->objectName(), "c");

    navigator.pushReplacement(labelled("d"));
    EXPECT_EQ(names(navigator), QStringList({"a", "b", "d"}));

    EXPECT_TRUE(navigator.pop());
    EXPECT_EQ(navigator.currentPage()->objectName(), "b");

    // The history is a, b at this point. Pages are removed from the top until the predicate
    // accepts one, and that one stays: b goes, a remains.
    navigator.pushAndRemoveUntil(labelled("e"), [](const RouteSettings &s) { return s.name == "a"; });
    EXPECT_EQ(names(navigator), QStringList({"a", "e"}));

    // Without a predicate nothing stops the removal, so the new page is the only one left.
    navigator.pushAndRemoveUntil(labelled("only"));
    EXPECT_EQ(names(navigator), QStringList({"only"}));
    EXPECT_FALSE(navigator.pop()) << "the last page is never removed";
    EXPECT_EQ(navigator.depth(), 1);
}

TEST(Navigator, PopToFirstAndReplaceAPageBelowTheTop) {
    Navigator navigator;
    navigator.push(labelled("home"));
    QWidget *middle = navigator.push(labelled("middle"));
    navigator.push(labelled("top"));
    // The widget returned by push serves as the handle of the page to replace. The swap happens
    // under the top page, which stays on show.
    navigator.replacePage(middle, labelled("swapped"));
    EXPECT_EQ(names(navigator), QStringList({"home", "swapped", "top"}));
    EXPECT_EQ(navigator.currentPage()->objectName(), "top");

    navigator.popToFirst();
    EXPECT_EQ(names(navigator), QStringList({"home"}));
}

TEST(Navigator, RemovedPagesAreDeletedLaterAndNamedRoutesUseTheGenerator) {
    Navigator navigator;
    // The generated route carries a name of its own, "generated:/second", so the test can tell it
    // from the requested "/second" that the history must keep.
    navigator.setRouteGenerator([](const RouteSettings &s) { return labelled("generated:" + s.name); });
    navigator.pushNamed("/first");
    // A QPointer turns null when its widget is deleted, which makes the time of deletion visible
    // below.
    QPointer<QWidget> second = navigator.pushNamed("/second", QString("arg"));
    EXPECT_EQ(navigator.currentSettings().name, "/second") << "the history keeps the request's own name";
    // A local copy, because any_cast on an address returns a pointer into this object, which must
    // outlive the read.
    const RouteSettings current = navigator.currentSettings();
    EXPECT_EQ(*std::any_cast<QString>(&current.arguments), "arg");
    EXPECT_EQ(second->objectName(), "generated:/second");
    navigator.pop();
    EXPECT_FALSE(second.isNull()) << "a page may still be running code when it leaves";
    // No event loop runs in the test, so the deferred deletion has to be sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST(Navigator, TopmostFollowsNestedNavigators) {
    Navigator outer;
    // The page is itself a Navigator, so push returns the inner navigator as a plain widget and
    // the cast below recovers it.
    QWidget *shell = outer.push(PageRoute{{"shell", {}}, [](QWidget *parent) { return new Navigator(parent); }});
    auto *inner = qobject_cast<Navigator *>(shell);
    ASSERT_NE(inner, nullptr);
    QWidget *first = inner->push(labelled("first"));
    QWidget *second = inner->push(labelled("second"));
    auto *deep = new QLabel(second);
    EXPECT_TRUE(Navigator::isTopmost(second));
    EXPECT_TRUE(Navigator::isTopmost(deep));
    EXPECT_FALSE(Navigator::isTopmost(first));
    EXPECT_EQ(Navigator::of(deep), inner);

    // `second` is still the top of its own navigator, but the outer one now shows another page.
    // The check must therefore look at each navigator above the widget, not just the nearest.
    outer.push(labelled("cover"));
    EXPECT_FALSE(Navigator::isTopmost(second)) << "a covered section is not on top";
}

// A window whose root navigator holds a home page with a nested navigator in it, as the seller
// shell's content area does; every page has a text field to type into.
struct NestedWindow {
    // Declared first because `outer` takes its address as parent. The window owns both navigators
    // and their pages through the widget tree.
    QWidget window;
    Navigator *outer = new Navigator(&window);
    // Set by the builder of the home page, which runs during the push in the constructor, so tests
    // can use it straight away. That builder holds `this`, so the object must stay where it was
    // made.
    Navigator *inner = nullptr;

    NestedWindow() {
        window.resize(400, 300);
        outer->resize(400, 300);
        outer->push(PageRoute{{"home", {}}, [this](QWidget *parent) {
                                  auto *home = new QWidget(parent);
                                  inner = new Navigator(home);
                                  inner->resize(400, 300);
                                  inner->push(field("overview"));
                                  return home;
                              }});
        window.show();
    }
    static PageRoute field(const QString &name) {
        return PageRoute{{name, {}}, [name](QWidget *parent) {
                             auto *page = new QWidget(parent);
                             page->setObjectName(name);
                             new QLineEdit(page);
                             return page;
                         }};
    }
    // What a user's key press reaches: the text field of the page on show.
    static QWidget *typingIn(Navigator *navigator) { return navigator->currentPage()->findChild<QLineEdit *>(); }
};

using BackKey = std::pair<Qt::Key, Qt::KeyboardModifiers>;

class NavigatorBackKey : public ::testing::TestWithParam<BackKey> {};

TEST_P(NavigatorBackKey, LeavesTheInnermostPageThatCanBeLeft) {
    const auto [key, modifiers] = GetParam();
    NestedWindow w;
    w.inner->push(NestedWindow::field("section"));
    w.outer->push(NestedWindow::field("full"));

    // The key is sent to the text field, not to the navigator, so it has to get past a widget that
    // handles keys itself.
    QTest::keyClick(NestedWindow::typingIn(w.outer), key, modifiers);
    EXPECT_EQ(names(*w.outer), QStringList({"home"})) << "a full page above the shell goes first";
    EXPECT_EQ(names(*w.inner), QStringList({"overview", "section"}));

    // The focus may sit outside the content area (on the rail): the content area still goes back.
    QTest::keyClick(w.outer->currentPage(), key, modifiers);
    // One key press leaves one page: "section" goes, and the outer history isn't touched.
    EXPECT_EQ(names(*w.inner), QStringList({"overview"}));

    // Nothing left to leave: the first pages stay.
    QTest::keyClick(NestedWindow::typingIn(w.inner), key, modifiers);
    // The inner navigator is at its first page and so is the outer one, so the key has no effect
    // on either.
    EXPECT_EQ(names(*w.inner), QStringList({"overview"}));
    EXPECT_EQ(names(*w.outer), QStringList({"home"}));
}

INSTANTIATE_TEST_SUITE_P(Keys, NavigatorBackKey,
                         ::testing::Values(BackKey{Qt::Key_Escape, Qt::NoModifier},
                                           BackKey{Qt::Key_Left, Qt::AltModifier},
                                           BackKey{Qt::Key_Back, Qt::NoModifier}));

TEST(Navigator, TheMouseBackButtonLeavesThePageAndOtherKeysDoNot) {
    NestedWindow w;
    w.inner->push(NestedWindow::field("section"));

    QTest::keyClick(NestedWindow::typingIn(w.inner), Qt::Key_Left);
    QTest::keyClick(NestedWindow::typingIn(w.inner), Qt::Key_Escape, Qt::ShiftModifier);
    // Plain Left belongs to the text cursor and Shift+Escape isn't a back key: the modifiers must
    // match as well as the key.
    EXPECT_EQ(w.inner->depth(), 2);

    QTest::mouseClick(w.inner->currentPage(), Qt::BackButton);
    EXPECT_EQ(names(*w.inner), QStringList({"overview"}));
}

TEST(OverlayHost, LayersStackAboveTheContentAndFillTheHost) {
    auto *content = new QWidget();
    OverlayHost host(content);
    host.resize(800, 600);
    auto *loader = new QWidget();
    auto *sheet = new QWidget();
    auto *card = new QWidget();
    // The widgets go in out of layer order, the loader first, so the order checked below can only
    // come from their layers.
    host.insert(loader, OverlayHost::Layer::loader, true);
    host.insert(card, OverlayHost::Layer::message, false);
    host.insert(sheet, OverlayHost::Layer::sheet, true);
    // A hidden widget gets its resize event only when it is shown. With the host visible, the
    // later resize reaches the overlays at once.
    host.show();

    // Qt paints siblings in the order of the children list, so a higher index means further on
    // top.
    const auto order = host.children();
    const auto at = [&](QObject *o) { return order.indexOf(o); };
    EXPECT_LT(at(content), at(sheet));
    EXPECT_LT(at(sheet), at(card));
    EXPECT_LT(at(card), at(loader)) << "the loader covers dialogs, sheets and message cards";

    host.resize(500, 400);
    // Inserted with `true`, the loader follows the host's size, just as the content does.
    EXPECT_EQ(loader->geometry(), QRect(0, 0, 500, 400));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 500, 400));
    EXPECT_EQ(OverlayHost::of(card), &host);
    // The card is deleted directly, without telling the host, and its layer must still come out
    // empty.
    delete card;
    EXPECT_EQ(host.overlays(OverlayHost::Layer::message).size(), 0);
}

struct ScopeCounter {
    int value = 0;
};

TEST(HolderScope, TheNearestProviderAboveAWidgetWins) {
    QWidget root;
    auto outer = std::make_shared<ScopeCounter>(ScopeCounter{1});
    HolderScope::provide<ScopeCounter>(&root, outer);
    auto *middle = new QWidget(&root);
    auto *leaf = new QWidget(middle);
    // Shared pointers compare by address, so this proves the same object was found, not one with
    // an equal value.
    EXPECT_EQ(HolderScope::find<ScopeCounter>(leaf), outer);

    auto inner = std::make_shared<ScopeCounter>(ScopeCounter{2});
    HolderScope::provide<ScopeCounter>(middle, inner);
    EXPECT_EQ(HolderScope::find<ScopeCounter>(leaf), inner);
    // The lookup goes by type: a counter is provided above the leaf but no QString, so the result
    // is null.
    EXPECT_EQ(HolderScope::find<QString>(leaf), nullptr);

    QWidget orphan;
    EXPECT_EQ(HolderScope::find<ScopeCounter>(&orphan), nullptr);
}

} // namespace
