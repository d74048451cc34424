// The inbox page at the stand-in: loads, tabs, empty states, a tap that opens the target, relative
// times, the tile, the inset, and the shell's ways in.

#include "inbox_page_fixture.h"

namespace {

// Holding the list answer freezes the page in its loading state, so the skeleton rows can be
// counted before an entry arrives. Releasing it lets the same request finish, which is why one
// list call is expected at the end.
TEST_F(InboxPageTest, FirstLoadShowsSkeletonRowsThenTheNewestPage) {
    repo->holdLists = true;
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(page->badge(), badge);  // the holder in scope
    EXPECT_EQ(view()->skeletons().size(), NotificationView::kSkeletonRows);
    EXPECT_TRUE(view()->tiles().isEmpty());
    // Mark all depends on the unread count, and no count has arrived while the answer is held; the
    // same button must be visible after the release.
    EXPECT_FALSE(view()->markAllButton()->isVisible());
    EXPECT_TRUE(view()->backButton()->isVisible());  // the overview lies below

    repo->release();
    waitIdle();
    const auto tiles = view()->tiles();
    ASSERT_EQ(tiles.size(), 20);
    EXPECT_TRUE(view()->skeletons().isEmpty());
    EXPECT_EQ(tiles.first()->titleText(), QStringLiteral("New order #PP01-1042"));
    // The name is built from the entry's id, so an entry with id x has a tile named notif-x.
    EXPECT_EQ(tiles.first()->objectName(), QStringLiteral("notif-") + tiles.first()->item().id);
    EXPECT_EQ(tiles.first()->timeText(), QStringLiteral("1h"));
    EXPECT_TRUE(tiles.first()->isUnread());
    EXPECT_GT(state().unreadCount, 0);
    EXPECT_TRUE(view()->markAllButton()->isVisible());
    // 36 is the desktop inset, which applies from a window width of 950; this check therefore
    // relies on the host being at least that wide.
    EXPECT_EQ(view()->pageInset(), 36);
    EXPECT_EQ(repo->listCalls.size(), 1);
    EXPECT_EQ(repo->listCalls.first().page, 1);
    // No value means no read filter at all. That differs from false, which the unread tab sends to
    // ask for unread entries only.
    EXPECT_EQ(repo->listCalls.first().isRead, std::nullopt);
}

// failNextLists is a count, so the single failure is used up by the first load. The retry then
// succeeds with nothing else changed.
TEST_F(InboxPageTest, FirstPageFailureShowsTheErrorAndTryAgainLoads) {
    repo->failNextLists = 1;
    openLoaded();
    NotificationErrorState *error = view()->errorState();
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->error().isEmpty());
    // The non-empty check above gives the fallback its meaning: without an error in the state,
    // value_or would yield an empty text and this comparison would fail.
    EXPECT_EQ(error->error(), state().error.value_or(QString()));
    EXPECT_NE(error->findChild<QLabel *>(QStringLiteral("title")), nullptr);
    EXPECT_EQ(error->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Couldn't load notifications"));
    EXPECT_EQ(error->retryButton()->text(), QStringLiteral("Try again"));

    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    waitIdle();
    EXPECT_EQ(view()->errorState(), nullptr);
    EXPECT_EQ(view()->tiles().size(), 20);
}

// Two refreshes run over a loaded list, one failing and one succeeding. Results are read from the
// controller's header phase, because that is where the page reports how a refresh ended.
TEST_F(InboxPageTest, PullDownRefreshReportsToTheFrameAndAFailureKeepsTheItems) {
    openLoaded();
    ASSERT_EQ(view()->tiles().size(), 20);
    repo->failNextLists = 1;
    view()->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->headerPhase() == HPhase::failed; }));
    EXPECT_EQ(view()->tiles().size(), 20);  // an error with items leaves them on screen
    EXPECT_EQ(view()->errorState(), nullptr);

    // The failed phase has to pass before the next refresh, so that both runs start from an idle
    // header.
    ASSERT_TRUE(waitUntil([&] { return view()->refresher()->headerPhase() == HPhase::idle; }));
    view()->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->headerPhase() == HPhase::completed; }));
    // A successful refresh also has to clear the error that the failed one left in the state.
    EXPECT_FALSE(state().error);
    // The refresh brought 20 of 26 entries, so the footer must stay ready for page 2; noMore here
    // would stop further loading.
    EXPECT_EQ(view()->controller()->footerPhase(), FPhase::idle);  // more pages follow
    EXPECT_EQ(view()->tiles().size(), 20);
}

TEST_F(InboxPageTest, ScrollingToTheEndLoadsTheNextPageThroughTheFrame) {
    openLoaded();
    QScrollBar *bar = view()->list()->verticalScrollBar();
    // Without a scroll range the move to the end below would change nothing, and the rest of the
    // test would have no trigger.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(repo->listCalls.size(), 1);  // a full first page asks for nothing more by itself
    EXPECT_FALSE(view()->isHeaderElevated());
    bar->setValue(bar->maximum());
    // Read directly after the scroll with no event processing between, so the header must react to
    // the scroll change itself and not to the load it starts.
    EXPECT_TRUE(view()->isHeaderElevated());
    waitIdle();
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->footerPhase() == FPhase::noMore; }));
    ASSERT_EQ(repo->listCalls.size(), 2);
    EXPECT_EQ(repo->listCalls.last().page, 2);
    EXPECT_EQ(view()->tiles().size(), 26);
    // Both are 2 by now. The footer's noMore has to agree with the state having reached its last
    // page.
    EXPECT_EQ(state().page, state().totalPages);
}

TEST_F(InboxPageTest, AFailedFurtherPageKeepsTheListAndTellsTheFrame) {
    openLoaded();
    repo->failNextLists = 1;
    QScrollBar *bar = view()->list()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->footerPhase() == FPhase::failed; }));
    EXPECT_EQ(view()->tiles().size(), 20);
    // The page number moves on only when a page arrives. It stays at 1 here, so page 2 is still
    // the next one to fetch.
    EXPECT_EQ(state().page, 1);
}

TEST_F(InboxPageTest, TabsLoadTheirFirstPageAndTheCurrentTabDoesNothing) {
    openLoaded();
    EXPECT_TRUE(view()->tabsRow()->chip(NotificationTab::all)->isSelectedTab());
    QStringList labels;
    for (auto *chip : view()->tabsRow()->chips()) labels.append(chip->text());
    EXPECT_EQ(labels, (QStringList{"All", "Unread", "Orders", "System"}));

    clickTab(NotificationTab::all);
    // The count is still the one from opening the page: choosing the tab that is already selected
    // must not reload it.
    EXPECT_EQ(repo->listCalls.size(), 1);

    // The answer is held again to look at the moment between click and answer: the selected chip
    // and the skeleton rows must change at once, without waiting for the server.
    repo->holdLists = true;
    clickTab(NotificationTab::unread);
    EXPECT_EQ(view()->skeletons().size(), NotificationView::kSkeletonRows);
    EXPECT_TRUE(view()->tabsRow()->chip(NotificationTab::unread)->isSelectedTab());
    EXPECT_FALSE(view()->tabsRow()->chip(NotificationTab::all)->isSelectedTab());
    repo->release();
    waitIdle();
    // The loop below would pass over an empty list without checking anything, so there must be
    // tiles first.
    ASSERT_FALSE(view()->tiles().isEmpty());
    for (auto *tile : view()->tiles()) EXPECT_TRUE(tile->isUnread()) << tile->titleText().toStdString();
    EXPECT_EQ(repo->listCalls.last().isRead, std::optional<bool>(false));

    clickTab(NotificationTab::order);
    waitIdle();
    ASSERT_FALSE(view()->tiles().isEmpty());
    for (auto *tile : view()->tiles()) EXPECT_EQ(tile->item().category(), NotificationCategory::order);
    // The read filter has to be dropped on leaving the unread tab; if false stayed in the request,
    // read orders would be missing here.
    EXPECT_EQ(repo->listCalls.last().isRead, std::nullopt);
}

// ---- Empty states by tab ----

struct EmptyCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and use only
    // letters, digits and underscores.
    const char *name;
    NotificationTab tab;
    const char *title;
    const char *hint;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one that InboxPageTest already has.
class InboxEmptyStates : public InboxPageTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(InboxEmptyStates, NamesTheTab) {
    // Only read entries of other categories: every tab but "all" has nothing to list.
    repo->canned = QList<NotificationItem>{};
    // With this one entry the inbox itself is not empty, so the text on the order tab, for
    // example, has to come from the tab's own filter finding nothing.
    if (GetParam().tab != NotificationTab::all)
        repo->canned = QList<NotificationItem>{entry("p1", "promo", true)};
    openLoaded();
    // The page opens on "all", and clicking the current tab starts no load, so that case is
    // already complete after opening.
    if (GetParam().tab != NotificationTab::all) {
        clickTab(GetParam().tab);
        waitIdle();
    }
    NotificationEmptyState *empty = view()->emptyState();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->findChild<QLabel *>(QStringLiteral("title"))->text(), QString::fromUtf8(GetParam().title));
    // The hint is a ClampedText while the title is a QLabel, so each lookup must name its own
    // widget type or it finds nothing.
    EXPECT_EQ(empty->findChild<ClampedText *>(QStringLiteral("hint"))->text(), QString::fromUtf8(GetParam().hint));
    EXPECT_FALSE(view()->markAllButton()->isVisible());
}

// Each case becomes a test of its own, such as Tabs/InboxEmptyStates.NamesTheTab/order, and can be
// run alone by that name.
INSTANTIATE_TEST_SUITE_P(
    Tabs, InboxEmptyStates,
    ::testing::Values(
        EmptyCase{"all", NotificationTab::all, "No notifications yet", "Your bell stays empty for now. Check back later."},
        EmptyCase{"unread", NotificationTab::unread, "No unread notifications",
                  "You're all caught up. New activity will appear here."},
        EmptyCase{"order", NotificationTab::order, "No order notifications",
                  "Order updates from your customers will show up here."},
        EmptyCase{"system", NotificationTab::system, "No system notifications",
                  "Account and platform announcements will show up here."}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- A tap marks read and opens the entry's target ----

struct TapCase {
    const char *name;
    const char *data;   // the entry's data, JSON; "" for none
    const char *opens;  // the page's object name; "" for nothing
    // Checked only when the page that opened is a sale detail page; the other cases leave it
    // empty.
    const char *saleId;
    // No value means the page must have no receipt number at all, which is not the same as an
    // empty one.
    std::optional<QString> receipt;
    std::optional<QString> productId;
};

class InboxTaps : public InboxPageTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(InboxTaps, MarkReadLowersTheBadgeAndOpensTheTarget) {
    const auto &c = GetParam();
    // The test is on the first character: an empty string holds no JSON to parse, so that case
    // gives the entry null data instead.
    repo->canned = QList<NotificationItem>{
        entry("n1", "new_order_seller", false, *c.data ? Json::parse(c.data) : Json(nullptr)),
        entry("n2", "system", false)};
    openLoaded();
    // The badge has a holder of its own, apart from the list, so it must fetch its count before
    // the tap for the drop from 2 to 1 to be visible.
    await(badge->refresh());
    ASSERT_EQ(badge->state().total, 2);
    const int depth = navigator->depth();

    NotificationTile *tile = view()->tiles().first();
    // Press and release fall on the same point, so the tile takes this as a tap and not as a
    // swipe.
    QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(100, tile->height() / 2));
    QCoreApplication::processEvents();
    // The mark is expected in every case, even where the entry has nothing to open.
    EXPECT_EQ(repo->marked, QStringList{QStringLiteral("n1")});
    EXPECT_EQ(badge->state().total, 1);
    // The entry still unread is n2, of type system, so it keeps the total at 1 while no order is
    // left to count.
    EXPECT_EQ(badge->state().order, 0);
    EXPECT_FALSE(state().items.first().read == false);

    // The mark and badge checks have run by now. Cases without a target only have to prove that no
    // page was pushed.
    if (!*c.opens) {
        EXPECT_EQ(navigator->depth(), depth);
        return;
    }
    ASSERT_EQ(navigator->depth(), depth + 1);
    QWidget *opened = navigator->currentPage();
    EXPECT_EQ(opened->objectName(), QString::fromLatin1(c.opens));
    // qobject_cast gives null for another page type, so each block runs only for its own page; the
    // object name above has already settled which page must be open.
    if (auto *sale = qobject_cast<pos::PosSaleDetailPage *>(opened)) {
        EXPECT_EQ(sale->saleId(), QString::fromLatin1(c.saleId));
        EXPECT_EQ(sale->receiptNumber(), c.receipt);
    }
    if (auto *stock = qobject_cast<inventory::StockInPage *>(opened)) {
        EXPECT_EQ(stock->productId(), c.productId);
    }
}

// The cases fix how missing or odd data is treated. A numeric sale_id of 42 arrives as the text
// "42", and a missing sale_id opens nothing, but a missing product_id still opens the stock-in
// page, just without a product.
INSTANTIATE_TEST_SUITE_P(
    Screens, InboxTaps,
    ::testing::Values(
        TapCase{"orderDetailOpensTheOrderList", R"({"screen":"order_detail","order_id":"o1"})", "OrderListPage", "", {}, {}},
        TapCase{"ordersOpensTheOrderList", R"({"screen":"orders"})", "OrderListPage", "", {}, {}},
        TapCase{"posSaleWithReceipt", R"({"screen":"pos_sale_detail","sale_id":"s1","receipt_number":"R-9"})",
                "PosSaleDetailPage", "s1", QStringLiteral("R-9"), {}},
        TapCase{"posSaleNumericIdAsText", R"({"screen":"pos_sale_detail","sale_id":42})", "PosSaleDetailPage", "42",
                std::nullopt, {}},
        TapCase{"posSaleWithoutSaleIdOpensNothing", R"({"screen":"pos_sale_detail"})", "", "", {}, {}},
        TapCase{"stockInWithProduct", R"({"screen":"stock_in","product_id":"p7"})", "StockInPage", "", {},
                QStringLiteral("p7")},
        TapCase{"stockInWithoutProduct", R"({"screen":"stock_in"})", "StockInPage", "", {}, std::nullopt},
        TapCase{"otherScreenOpensNothing", R"({"screen":"wallet"})", "", "", {}, {}},
        TapCase{"noDataOpensNothing", "", "", "", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Relative times, the tile and the page inset ----

struct AgoCase {
    const char *name;
    qint64 secondsAgo;  // negative: in the future
    const char *text;
};

class RelativeTime : public ::testing::TestWithParam<AgoCase> {};

// The current time is fixed and passed in, so the result does not depend on the clock. Subtracting
// a negative age puts the creation time in the future: -3600 gives one hour ahead, which must read
// "just now".
TEST_P(RelativeTime, TruncatesToWholeUnits) {
    const QDateTime now(QDate(2026, 6, 1), QTime(12, 0));
    EXPECT_EQ(timeAgo(now.addSecs(-GetParam().secondsAgo), now), QString::fromUtf8(GetParam().text));
}

constexpr qint64 kMinute = 60, kHour = 3600, kDay = 86400;

// The cases sit on both sides of each change of unit. A month counts as 30 days and a year as 365,
// always rounded down: 45 days is 1mo, 364 / 30 gives 12mo, 365 days is the first 1y, and 800 /
// 365 gives 2y.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelativeTime,
    ::testing::Values(AgoCase{"thirtySeconds", 30, "just now"}, AgoCase{"future", -kHour, "just now"},
                      AgoCase{"oneMinute", kMinute, "1m"}, AgoCase{"almostAnHour", kHour - 1, "59m"},
                      AgoCase{"ninetyMinutes", 90 * kMinute, "1h"}, AgoCase{"almostADay", kDay - 1, "23h"},
                      AgoCase{"oneDay", kDay, "1d"}, AgoCase{"twentyNineDays", 29 * kDay, "29d"},
                      AgoCase{"thirtyDays", 30 * kDay, "1mo"}, AgoCase{"fortyFiveDays", 45 * kDay, "1mo"},
                      AgoCase{"364Days", 364 * kDay, "12mo"}, AgoCase{"365Days", 365 * kDay, "1y"},
                      AgoCase{"400Days", 400 * kDay, "1y"}, AgoCase{"800Days", 800 * kDay, "2y"}),
    [](const auto &info) { return std::string(info.param.name); });

// An unknown time must show nothing; "just now" would claim an age that nobody knows.
TEST(RelativeTimeNone, NoCreationTimeGivesAnEmptyText) { EXPECT_EQ(timeAgo(std::nullopt, QDateTime::currentDateTime()), QString()); }

TEST(NotificationTileLook, EmptyTitleAndReadState) {
    NotificationTile tile(entry("x", "order_shipped", false, nullptr, ""), {}, {});
    EXPECT_EQ(tile.titleText(), QStringLiteral("(no title)"));
    EXPECT_EQ(tile.objectName(), QStringLiteral("notif-x"));
    // A tile created unread starts with the full unread look and does not fade into it.
    EXPECT_EQ(tile.unreadBlend(), 1.0);
    // Three lines of message at most, whatever its length.
    auto item = entry("x", "order_shipped", true);
    item.message = QString(2000, QLatin1Char('w')) + QStringLiteral(" end");
    // Must be measured before setItem, while the tile still shows the short message.
    const int shortHeight = tile.heightForWidth(500);
    tile.setItem(item);
    EXPECT_FALSE(tile.isUnread());
    EXPECT_GT(tile.heightForWidth(500), shortHeight);
    // The message grows from 2004 to 4008 characters. Both are far beyond three lines, so the
    // height taken before the longer text is set must still hold afterwards.
    item.message += item.message;
    const int clamped = tile.heightForWidth(500);
    tile.setItem(item);
    EXPECT_EQ(tile.heightForWidth(500), clamped);
}

// A window size, the layout it should lead to, and the inset that layout should have.
struct InsetCase {
    const char *name;
    QSize window;
    NotificationLayout layout;
    int inset;
};

class PageInset : public ::testing::TestWithParam<InsetCase> {};

// The inset is computed from the expected layout, not from the one just derived, so a failure
// shows which of the two steps is wrong.
TEST_P(PageInset, FollowsTheScreenType) {
    EXPECT_EQ(notificationLayoutFor(GetParam().window), GetParam().layout);
    EXPECT_EQ(pageInsetOf(GetParam().layout), GetParam().inset);
}

// From a width of 950 the layout is desktop whatever the shape, as 950x1200 is taller than wide.
// Below that, 800x1000 and 949x700 differ by orientation, and 599 wide is still mobile.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PageInset,
    ::testing::Values(InsetCase{"mobile", {599, 900}, NotificationLayout::mobile, 12},
                      InsetCase{"tabletPortrait", {800, 1000}, NotificationLayout::tabletPortrait, 20},
                      InsetCase{"tabletLandscape", {949, 700}, NotificationLayout::tabletLandscape, 28},
                      InsetCase{"desktop", {950, 1200}, NotificationLayout::desktop, 36}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Screenshot for review ----

TEST_F(InboxPageTest, ScreenshotAtDesktopSize) {
    // The shipped English texts are loaded so that the picture shows the real wording.
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    openLoaded();
    EXPECT_EQ(view()->findChild<QLabel *>(QStringLiteral("notification_title"))->text(), QStringLiteral("Notifications"));
    QCoreApplication::processEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    // Saving an image does not create folders, so the path must exist first; mkpath also succeeds
    // when it already does.
    QDir().mkpath(folder);
    const QImage shot = host.grab().toImage();
    // The grabbed image is in device pixels. At a ratio of 2 it would be 2880x1800, and dividing
    // by the ratio brings it back to 1440x900.
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(1440, 900));
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/notification_page.png")));
    // Localization is one shared instance, so texts left in it would reach the tests that run
    // later in this process.
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

// At phone widths the frame's refresh chip floats over the top of the list: it must leave the
// first entry's time readable, read or unread.
TEST_F(InboxPageTest, AtPhoneWidthTheRefreshChipLeavesTheFirstEntrysTimeClear) {
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
    Localization::instance().setLanguage(QStringLiteral("km"));
    const QDateTime now = QDateTime::currentDateTime();
    // The tiles' clock is pinned to the instant from which the ages are counted, so n1 stays
    // exactly 125 minutes old however long the four rounds take.
    NotificationTile::setClockForTesting([now] { return now; });
    // Builds an entry of a given age with a long title, which has to share the width with the
    // time; 125 minutes sets its creation 7500 seconds back.
    const auto aged = [&](const char *id, bool read, int minutes) {
        NotificationItem item = entry(id, "order_completed_seller", read, nullptr,
                                      "Order #PP01-1042 was paid and is ready to be packed for delivery");
        item.createdAt = now.addSecs(-60 * minutes);
        return item;
    };
    for (const bool firstRead : {false, true}) {
        repo->canned = QList<NotificationItem>{aged("n1", firstRead, 125), aged("n2", false, 600), aged("n3", true, 3000)};
        for (const QSize size : {QSize(400, 800), QSize(500, 900)}) {
            // Four combinations share one test name, so the trace tells which size and read state
            // a failure belongs to.
            SCOPED_TRACE(QStringLiteral("%1x%2 first %3").arg(size.width()).arg(size.height())
                             .arg(firstRead ? QStringLiteral("read") : QStringLiteral("unread")).toStdString());
            // The size is set before the page opens. Both widths lie in the mobile range, hence
            // the mobile inset expected further down.
            host.resize(size);
            openLoaded();
            waitIdle();
            // Pending layout work is delivered before positions are read; otherwise the rectangles
            // could come from an earlier layout.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            ASSERT_FALSE(view()->tiles().isEmpty());
            const NotificationTile *first = view()->tiles().first();
            const auto *refresher = view()->findChild<EasyRefresher *>(QStringLiteral("notification_refresher"));
            ASSERT_NE(refresher, nullptr);
            const QWidget *chip = refresher->refreshChip();
            ASSERT_TRUE(chip->isVisible());
            const QRectF time = first->timeRect();
            // An empty rectangle intersects nothing, so without this the overlap check could pass
            // with no time shown. The chip's visibility is asserted above for a similar reason.
            ASSERT_FALSE(time.isEmpty());
            // The time's rectangle is relative to its tile and the chip's to its own parent. Both
            // are moved into the view's coordinates, since comparing them directly would mean
            // nothing.
            const QRectF timeInView(QPointF(first->mapTo(view(), QPoint())) + time.topLeft(), time.size());
            const QRectF chipInView(QPointF(chip->mapTo(view(), QPoint())), QSizeF(chip->size()));
            EXPECT_FALSE(timeInView.intersects(chipInView))
                << "time " << timeInView.x() << "," << timeInView.y() << " " << timeInView.width() << "x"
                << timeInView.height() << "; chip " << chipInView.x() << "," << chipInView.y() << " "
                << chipInView.width() << "x" << chipInView.height();
            // The tiles keep the page inset on the left.
            EXPECT_EQ(first->mapTo(view(), QPoint()).x(), pageInsetOf(NotificationLayout::mobile));

            const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
            QDir().mkpath(folder);
            // Size and read state are part of the file name, as in
            // notification_page_400x800_read.png, so the four rounds do not overwrite each other's
            // picture.
            host.grab().toImage().save(folder + QStringLiteral("/notification_page_%1x%2_%3.png")
                                                    .arg(size.width())
                                                    .arg(size.height())
                                                    .arg(firstRead ? QStringLiteral("read") : QStringLiteral("unread")));
            // The page is closed so that the next round opens a new one with its own entries and
            // size.
            navigator->pop();
            QCoreApplication::processEvents();
        }
    }
    // The language and both sets of texts are put back together, because later tests use the same
    // Localization instance.
    Localization::instance().setLanguage(QStringLiteral("en"));
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
    Localization::instance().setTexts(QStringLiteral("km"), Json::object());
}

// ---- Where the seller shell opens the inbox ----

using InboxInTheShell = seller_testing::SellerShellFixture;

// The inbox can be reached in two ways: the rail opens it in the navigator inside the shell, while
// the bell pushes it onto the outer navigator, over the whole shell. Both must use the badge
// holder registered for the process, so that there is one unread count.
TEST_F(InboxInTheShell, TheRailSectionAndTheBellOpenTheInboxWithTheShellsBadge) {
    signInOwner();
    ASSERT_NE(openShell({1440, 900}), nullptr);
    const auto processBadge = sl.get<NotificationBadgeCubit>();
    Navigator *content = page->content()->contentNavigator();
    ASSERT_NE(content, nullptr);
    QTest::mouseClick(page->content()->rail()->item(22), Qt::LeftButton);
    auto *inbox = qobject_cast<NotificationPage *>(content->currentPage());
    ASSERT_NE(inbox, nullptr);
    EXPECT_EQ(content->currentSettings().name, QStringLiteral("/notifications"));
    EXPECT_EQ(inbox->badge(), processBadge);
    ASSERT_TRUE(waitUntil([&] { return !inbox->view()->tiles().isEmpty(); }));
    // The title is the translation of "notification".
    EXPECT_EQ(inbox->view()->findChild<QLabel *>(QStringLiteral("notification_title"))->text(),
              i18n(QStringLiteral("notification")));

    // At this size the shell has an app bar, and the bell used below sits in it.
    resizeWindow({800, 1000});
    ASSERT_NE(page->content()->appBar(), nullptr);
    // Taken after the resize and just before the click, so the difference of one can only come
    // from the bell.
    const int depth = navigator->depth();
    QTest::mouseClick(page->content()->appBar()->bellButton(), Qt::LeftButton);
    ASSERT_EQ(navigator->depth(), depth + 1);
    auto *full = qobject_cast<NotificationPage *>(navigator->currentPage());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->badge(), processBadge);
    // 800x1000 is the portrait tablet layout, whose inset is 20.
    EXPECT_EQ(full->view()->pageInset(), 20);
    ASSERT_TRUE(waitUntil([&] { return !full->view()->tiles().isEmpty(); }));
    // Its back button returns to the shell.
    ASSERT_TRUE(full->view()->backButton()->isVisible());
    QTest::mouseClick(full->view()->backButton(), Qt::LeftButton);
    // Back removes only the inbox: the outer navigator is as deep as it was before the bell was
    // clicked.
    EXPECT_EQ(navigator->depth(), depth);
}

} // namespace
