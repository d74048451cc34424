// The banners page in a window against the stand-in: its first load, layouts by width, the two
// filters, deleting, the error panel, what a user without the manage right sees, and removal
// while its first answer is held.

#include "banner_screens_fixture.h"
#include "core/widgets/permission_guard.h"
#include "feature/banner/presentation/widgets/banner_list_view.h"
#include "feature/banner/presentation/widgets/banners_header.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace banner;
using testing_support::waitUntil;

namespace {

// Each test sets `page` itself after opening it; body() and state() go through that pointer and
// must not be called before.
struct BannersScreen : banner_testing::BannerScreens {
    BannersPage *page = nullptr;

    BannersBody *body() const { return page->body(); }
    const BannerState &state() const { return page->cubit()->state(); }

    EnumPickerSheet *openPicker(FilterChip *chip) {
        // Runs the chip's tap handler directly instead of sending a mouse event. The result is
        // null when no sheet opened or its content is of another type.
        chip->onTap();
        ModalSheet *sheet = openSheetNamed(QStringLiteral("EnumPickerSheet"));
        if (!sheet) return nullptr;
        sheet->finishAnimationForTesting();
        return qobject_cast<EnumPickerSheet *>(sheet->content());
    }
    // Picks entry `index` (-1: clear) of the chip's sheet and gives the list request it caused.
    std::optional<standin::RecordedRequest> pick(FilterChip *chip, int index) {
        // Counted before the click, so the request the click causes is the one at this index.
        const qsizetype before = listCalls().size();
        EnumPickerSheet *sheet = openPicker(chip);
        if (!sheet) return std::nullopt;
        // Entries are numbered from zero without the clear row: for placements, 1 is
        // homepage_grid, and for platforms, 0 is all.
        auto *row = sheet->findChild<QPushButton *>(index < 0 ? QStringLiteral("pickerClear") : QStringLiteral("pickerEntry%1").arg(index));
        if (!row) return std::nullopt;
        row->click();
        return nextListCall(page, before);
    }
    // Decoded so that it can be compared with plain text; a request without filters gives an empty
    // string.
    static QString query(const standin::RecordedRequest &request) { return request.query.query(QUrl::FullyDecoded); }

    // A sheet on its way out can still be a child of the host, so closing ones are left out.
    bool dialogOpen() const {
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing() && sheet->content() && sheet->content()->objectName() == QLatin1String("DeleteBannerDialog"))
                return true;
        return false;
    }

    // Null when the body shows no list or no card has that title. Tests look a card up again after
    // a resize instead of relying on an old pointer.
    BannerCard *cardTitled(const QString &title) const {
        if (!body()->listView()) return nullptr;
        for (auto *card : body()->listView()->cards())
            if (card->banner().title == title) return card;
        return nullptr;
    }
};

} // namespace

TEST_F(BannersScreen, LoadsEveryBannerAndLaysOutByWidth) {
    page = openBanners({1440, 900});
    // Opening the page must cause exactly one list request.
    ASSERT_EQ(listCalls().size(), 1);
    EXPECT_TRUE(listCalls().first().query.isEmpty()) << "the first load carries no filter";
    ASSERT_EQ(state().status, BannerStatus::success);
    ASSERT_GE(state().banners.size(), 8);
    EXPECT_EQ(state().formStatus, BannerStatus::initial);
    EXPECT_EQ(body()->bodyMode(), "list");
    EXPECT_EQ(body()->header()->placementChip()->text(), i18n("banner.all_placements"));
    EXPECT_EQ(body()->header()->platformChip()->text(), i18n("banner.all_platforms"));
    EXPECT_FALSE(body()->header()->placementChip()->isHighlighted());
    EXPECT_TRUE(body()->addButtonGuard()->isAllowed());
    QTest::qWait(300);  // the pictures arrive
    screenshot(QStringLiteral("banners_page_1440x900.png"));

    struct Case {
        int width;
        int columns;
        int expanded;
    };
    // The widths stand on both sides of each limit: 950 still has three columns and 949 has two,
    // 600 has two and 599 has one.
    for (const Case c : {Case{1440, 3, 200}, Case{950, 3, 200}, Case{949, 2, 180}, Case{600, 2, 180}, Case{599, 1, 160}}) {
        SCOPED_TRACE(c.width);
        host->resize(c.width, 1000);
        // Lets the pending resize and layout events run before the columns are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(body()->columns(), c.columns);
        EXPECT_EQ(body()->expandedHeaderHeight(), c.expanded);
        ASSERT_NE(body()->listView(), nullptr);
        EXPECT_EQ(body()->listView()->cards().size(), state().banners.size()) << "in the order of the state's list";
        // Cards are full only in a single column; with two or three columns they are compact.
        for (auto *card : body()->listView()->cards()) EXPECT_EQ(card->isCompact(), c.columns > 1);
    }

    // Full cards: a chip for the placement, one for the platform only when there is one, the clicks.
    const BannerCard *flash = cardTitled(QStringLiteral("Flash Deals Tonight"));
    // The loop ended at width 599, so these are full cards, the only kind that shows chips and
    // clicks.
    const BannerCard *coffee = cardTitled(QStringLiteral("Fresh Coffee Week"));
    ASSERT_TRUE(flash && coffee);
    EXPECT_NE(flash->placementChip(), nullptr);
    EXPECT_EQ(flash->platformChip(), nullptr) << "no platform, no chip";
    ASSERT_NE(coffee->platformChip(), nullptr);
    EXPECT_TRUE(coffee->platformChip()->text().contains(i18n("banner.platform.android")));
    // Only the end of the text is compared, as the label may put other words before the number.
    EXPECT_TRUE(coffee->clickCount()->text().endsWith("54"));
    const BannerCard *spotlight = cardTitled(QStringLiteral("Search Spotlight"));
    ASSERT_TRUE(spotlight);
    EXPECT_EQ(spotlight->statusBadge()->text(), i18n("common.disabled"));

    host->resize(800, 1000);
    QCoreApplication::processEvents();
    // Width 800 gives two columns and so compact cards. The card is looked up afresh, as the one
    // found at width 599 may be gone.
    EXPECT_EQ(cardTitled(QStringLiteral("Flash Deals Tonight"))->placementChip(), nullptr) << "compact cards show no facts";
    QTest::qWait(300);
    screenshot(QStringLiteral("banners_page_800x1000.png"));

    // The bar's title fades in once the list has scrolled under the header.
    EXPECT_FALSE(body()->isBarTitleShown());
    // The header shrinks from 180 at this width to a bar of 56, a distance of 124, so scrolling to
    // 400 goes well past the point where it stops.
    body()->scrollArea()->verticalScrollBar()->setValue(400);
    QCoreApplication::processEvents();
    EXPECT_EQ(body()->headerExtent(), 56);
    EXPECT_TRUE(body()->isBarTitleShown());
}

// The filters are changed one at a time, and the query is checked after each change to show that
// the other filter is carried along.
TEST_F(BannersScreen, FiltersReloadWithBothValues) {
    page = openBanners();
    FilterChip *placement = body()->header()->placementChip();
    FilterChip *platform = body()->header()->platformChip();

    EnumPickerSheet *sheet = openPicker(placement);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->entries().size(), 8) << "clear and the seven placements";
    EXPECT_EQ(sheet->entries().first(), i18n("common.clear"));

    // Index 1 is the second placement, homepage_grid.
    auto sent = pick(placement, 1);
    ASSERT_TRUE(sent);
    EXPECT_EQ(query(*sent), "placement=homepage_grid");
    EXPECT_EQ(placement->text(), i18n("banner.placement.homepageGrid"));
    EXPECT_TRUE(placement->isHighlighted());

    // "all" is a platform word of its own, not the cleared filter.
    sent = pick(platform, 0);
    ASSERT_TRUE(sent);
    EXPECT_EQ(query(*sent), "placement=homepage_grid&platform=all");
    EXPECT_TRUE(platform->isHighlighted());
    EXPECT_EQ(platform->text(), i18n("banner.platform.all"));

    sent = pick(placement, -1);
    ASSERT_TRUE(sent);
    EXPECT_EQ(query(*sent), "platform=all") << "clearing the placement keeps the platform";
    EXPECT_FALSE(placement->isHighlighted());
    EXPECT_EQ(placement->text(), i18n("banner.all_placements"));

    // Dismissed without a choice: nothing is loaded.
    const qsizetype before = listCalls().size();
    ASSERT_TRUE(openPicker(platform));
    // Closed without a value, which must count as no choice and not as clearing the filter.
    ModalSheet::of(openSheetNamed(QStringLiteral("EnumPickerSheet"))->content())->closeWith();
    // A request that should not come cannot be waited for, so the test leaves it a short time to
    // appear before counting.
    QTest::qWait(50);
    EXPECT_EQ(listCalls().size(), before);
    EXPECT_EQ(body()->platform(), BannerPlatform::all);
}

TEST_F(BannersScreen, DeleteAsksFirstThenReloadsEveryBanner) {
    page = openBanners();
    // The list is narrowed to homepage_grid first, so that a reload with no filter can be told
    // from one that keeps it.
    ASSERT_TRUE(pick(body()->header()->placementChip(), 1));
    BannerCard *card = cardTitled(QStringLiteral("Fresh Coffee Week"));
    ASSERT_TRUE(card);
    // Copied now, because the reload after the delete replaces the cards and `card` may no longer
    // be valid then.
    const QString id = card->banner().id;

    // Cancelled, then dismissed: nothing is deleted.
    for (const bool byCancel : {true, false}) {
        card->menu()->deleteAction()->trigger();
        ModalSheet *dialog = openSheetNamed(QStringLiteral("DeleteBannerDialog"));
        ASSERT_TRUE(dialog);
        auto *message = dialog->findChild<QLabel *>(QStringLiteral("message"));
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->text().contains(QStringLiteral("Fresh Coffee Week")));
        if (byCancel) dialog->findChild<QPushButton *>(QStringLiteral("deleteCancel"))->click();
        else dialog->closeWith();
        // The old dialog has to be gone before the next pass, or the search by name could find it
        // again.
        ASSERT_TRUE(waitUntil([&] { return !dialogOpen(); }));
        QTest::qWait(50);
    }
    // Checked after both passes, so it covers the cancel button and the dismissal together.
    EXPECT_TRUE(calls("DELETE").isEmpty());

    // Taken before the delete is confirmed, so that the reload which follows it is the request at
    // this index.
    const qsizetype before = listCalls().size();
    card->menu()->deleteAction()->trigger();
    ModalSheet *dialog = openSheetNamed(QStringLiteral("DeleteBannerDialog"));
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton *>(QStringLiteral("deleteConfirm"))->click();
    ASSERT_TRUE(waitUntil([&] { return calls("DELETE").size() == 1; }));
    EXPECT_TRUE(calls("DELETE").first().path.endsWith("admin/banners/" + id));
    const auto reload = nextListCall(page, before);
    ASSERT_TRUE(reload);
    EXPECT_TRUE(reload->query.isEmpty()) << "after a delete every banner comes back, whatever the chips show";
    // The chip still shows homepage_grid although the list now holds every placement: a delete
    // resets the list, not the chosen filters.
    EXPECT_EQ(body()->header()->placementChip()->text(), i18n("banner.placement.homepageGrid"));
    EXPECT_FALSE(shownBanner(page, QStringLiteral("Fresh Coffee Week")));
    EXPECT_TRUE(shownBanner(page, QStringLiteral("Khmer New Year Sale"))) << "other placements are listed again";
}

TEST_F(BannersScreen, FailedLoadShowsTheErrorAndRetriesWithTheFilters) {
    // A seller may not read the platform's banners: the stand-in refuses, nothing is listed.
    signIn(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    // openBanners accepts a failed load as settled, so the page comes back here and the status is
    // checked next.
    page = openBanners({800, 1000});
    ASSERT_EQ(state().status, BannerStatus::failure);
    EXPECT_EQ(body()->bodyMode(), "error");
    ASSERT_TRUE(body()->errorText());
    EXPECT_EQ(body()->errorText()->text(), *state().errorMessage);
    EXPECT_FALSE(body()->addButtonGuard()->isVisible()) << "no add button without the manage right";

    const qsizetype before = listCalls().size();
    // A filter can be changed while the error is showing, and this sends a request of its own.
    body()->setPlatform(BannerPlatform::ios);
    ASSERT_TRUE(nextListCall(page, before));
    ASSERT_TRUE(body()->retryButton());
    body()->retryButton()->click();
    // The filter change took index `before`, so the retry is the one after it: with one request at
    // the start, they are at 1 and 2.
    const auto retried = nextListCall(page, before + 1);
    ASSERT_TRUE(retried);
    EXPECT_EQ(query(*retried), "platform=ios");
    EXPECT_EQ(body()->bodyMode(), "error");
}

// The screen's rights and the server's are split on purpose: the seller's own client would only
// get the error panel, and there would be no cards whose menus could be checked.
TEST_F(BannersScreen, WithoutTheManageRightNothingActs) {
    // The seller's own rights on screen; the banners read through an administrator's client.
    signIn(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId(), adminClient());
    page = openBanners();
    ASSERT_EQ(body()->bodyMode(), "list");
    EXPECT_FALSE(body()->addButtonGuard()->isVisible());
    // Each card stays visible; only the guard around its menu is hidden.
    for (auto *card : body()->listView()->cards()) EXPECT_FALSE(card->menuGuard()->isVisible());

    // No banner for iOS in the search bar: the empty view, without its add button either.
    body()->setPlacement(BannerPlacement::searchTop);
    const qsizetype before = listCalls().size();
    body()->setPlatform(BannerPlatform::ios);
    ASSERT_TRUE(nextListCall(page, before));
    // Empty is a mode of its own, apart from the error: the load succeeded but no banner matched
    // both filters.
    ASSERT_EQ(body()->bodyMode(), "empty");
    ASSERT_TRUE(body()->emptyView());
    EXPECT_FALSE(body()->emptyView()->addGuard()->isVisible());
}

// The counterpart of the previous test: the same two filters, but signed in as the administrator
// from the fixture's set-up.
TEST_F(BannersScreen, EmptyViewOffersTheFormToAManager) {
    page = openBanners({500, 900});
    body()->setPlacement(BannerPlacement::searchTop);
    const qsizetype before = listCalls().size();
    body()->setPlatform(BannerPlatform::ios);
    ASSERT_TRUE(nextListCall(page, before));
    ASSERT_EQ(body()->bodyMode(), "empty");
    // Shown once the body has switched to it, which may take a turn of the event loop.
    ASSERT_TRUE(waitUntil([&] { return body()->emptyView()->addGuard()->isVisible(); }));
    body()->emptyView()->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return currentForm() != nullptr; }));
    // Opened from the empty view, the form is for a new banner and not for changing one.
    EXPECT_FALSE(currentForm()->isEdit());
}

TEST_F(BannersScreen, RemovedWhileItsFirstLoadIsHeld) {
    // Held before the page is pushed, or its first request could be answered before the test gets
    // to remove it.
    standin.holdAnswers(QStringLiteral("admin/banners"));
    host->resize(1440, 900);
    // Pushed directly, because openBanners waits for the list to settle, which cannot happen while
    // the answer is held. The QPointer becomes null once the page is destroyed.
    QPointer<QWidget> shown = navigator->push(
        PageRoute{{QStringLiteral("/banners"), {}}, [](QWidget *parent) { return new BannersPage(parent); }});
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() >= 1; }));
    EXPECT_EQ(qobject_cast<BannersPage *>(shown.data())->body()->bodyMode(), "loading");
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] {
        // Deletions queued with deleteLater wait for control to return to the right event loop
        // level, so they are delivered here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return shown.isNull();
    }));
    // The answer is let go only after the page is destroyed, which is the case under test: a late
    // answer must not reach a page that no longer exists.
    EXPECT_GE(standin.releaseHeldAnswers(), 1);
    // Gives the late answer time to arrive while the test is still running.
    QTest::qWait(50);
    // One page is left, the one beneath the banners page.
    EXPECT_EQ(navigator->depth(), 1);
}
