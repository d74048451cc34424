// Marking in the inbox page at the stand-in: a swipe, mark all with its question and its failures,
// and a mark kept over an older answer.

#include "inbox_page_fixture.h"

namespace {

// ---- Swipe and mark all ----

void swipe(QWidget *tile, int dx, int dy = 0) {
    const QPoint start(tile->width() - 20, tile->height() / 2);
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, tile->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(tile, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 10; ++step)
        send(QEvent::MouseMove, start + QPoint(dx * step / 10, dy * step / 10), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPoint(dx, dy), Qt::NoButton);
    QCoreApplication::processEvents();
}

TEST_F(InboxPageTest, SwipingMarksOnlyUnreadEntriesAndKeepsThem) {
    openLoaded();
    const int before = serverUnread();
    QList<NotificationTile *> tiles = view()->tiles();
    NotificationTile *unread = nullptr, *read = nullptr;
    for (auto *tile : tiles) {
        if (!unread && tile->isUnread()) unread = tile;
        if (!read && !tile->isUnread()) read = tile;
    }
    ASSERT_TRUE(unread && read);

    swipe(read, -int(read->width() * 0.8));
    EXPECT_TRUE(repo->marked.isEmpty());
    EXPECT_EQ(read->swipeOffset(), 0);

    // Too short a swipe, and a mostly vertical drag, change nothing.
    swipe(unread, -int(unread->width() * 0.2));
    swipe(unread, -30, 120);
    EXPECT_TRUE(repo->marked.isEmpty());

    const QString id = unread->item().id;
    swipe(unread, -int(unread->width() * 0.8));
    ASSERT_EQ(repo->marked, QStringList{id});
    ASSERT_TRUE(waitUntil([&] { return serverUnread() == before - 1; }));
    // The entry's tile turns read once the page has the server's answer; a reload that the new
    // count brings may have rebuilt the tiles meanwhile, so look the tile up by its entry.
    auto tileOf = [&](const QString &entry) -> NotificationTile * {
        for (auto *tile : view()->tiles())
            if (tile->item().id == entry) return tile;
        return nullptr;
    };
    EXPECT_TRUE(waitUntil([&] { auto *tile = tileOf(id); return tile && !tile->isUnread(); }));
    EXPECT_EQ(view()->tiles().size(), 20);      // never removed
    ASSERT_TRUE(tileOf(id));
    EXPECT_EQ(view()->tiles().indexOf(tileOf(id)), tiles.indexOf(unread));  // in its place
    EXPECT_EQ(navigator->depth(), 2);           // a swipe is no tap
}

// A reload sent before a read mark reached the server answers with the entry still unread; the
// mark holds over that answer, and once confirmed, later answers are the server's word again.
struct OvertakenCase {
    const char *name;
    bool markAll;
    bool markFails;
    QStringList readAfter;  // of n1, n2
    int unreadAfter;
};

class InboxOvertakenReload : public ::testing::TestWithParam<OvertakenCase> {};

TEST_P(InboxOvertakenReload, KeepsTheMarkOverAnOlderAnswer) {
    const OvertakenCase &c = GetParam();
    auto repo = std::make_shared<InboxRepository>(nullptr);
    // The canned server never applies marks: every answer shows what it had before them.
    repo->canned = QList<NotificationItem>{entry("n1", "order", false), entry("n2", "system", false),
                                           entry("n3", "system", true)};
    auto list = std::make_shared<NotificationListCubit>(repo);
    await(list->load());
    ASSERT_EQ(list->state().unreadCount, 2);

    repo->holdLists = true;
    auto reload = list->load(true);
    ASSERT_EQ(repo->heldCount(), 1);
    repo->failMarks = c.markFails;
    if (c.markAll)
        await(list->markAllAsRead());
    else
        await(list->markAsRead(list->state().items.first()));
    repo->release();
    await(std::move(reload));

    QStringList read;
    for (const auto &item : list->state().items)
        if (item.read && item.id != QStringLiteral("n3")) read.append(item.id);
    EXPECT_EQ(read, c.readAfter);
    EXPECT_EQ(list->state().unreadCount, c.unreadAfter);

    // A list asked for after the mark was confirmed is taken as the server sends it.
    await(list->load(true));
    EXPECT_EQ(list->state().unreadCount, 2);
    EXPECT_FALSE(list->state().items.first().read);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, InboxOvertakenReload,
    ::testing::Values(OvertakenCase{"one", false, false, {QStringLiteral("n1")}, 1},
                      OvertakenCase{"all", true, false, {QStringLiteral("n1"), QStringLiteral("n2")}, 0},
                      OvertakenCase{"refused", false, true, {}, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(InboxPageTest, MarkAllAsksFirstThenMarksEverythingAndSaysSo) {
    openLoaded();
    await(badge->refresh());
    ASSERT_GT(badge->state().total, 0);
    QToolButton *button = view()->markAllButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Mark all read"));

    QTest::mouseClick(button, Qt::LeftButton);
    ModalSheet *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Mark all as read?"));
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("message"))->text(),
              QStringLiteral("This will clear the unread badge for every notification."));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("mark_all_cancel")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(repo->markAllCalls, 0);
    EXPECT_TRUE(button->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("mark_all_confirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return messageTexts().contains(QStringLiteral("All notifications marked as read")); }));
    EXPECT_EQ(repo->markAllCalls, 1);
    EXPECT_EQ(serverUnread(), 0);
    EXPECT_EQ(badge->state(), UnreadCount{});
    EXPECT_FALSE(button->isVisible());
    for (auto *tile : view()->tiles()) EXPECT_FALSE(tile->isUnread());
}

TEST_F(InboxPageTest, AFailedMarkAllShowsNoSuccessAndChangesNothing) {
    openLoaded();
    repo->failMarks = true;
    detached(view()->confirmMarkAllRead(), "[test]");
    ModalSheet *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->closeWith(true);
    ASSERT_TRUE(waitUntil([&] { return state().error.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(messageTexts().isEmpty());
    EXPECT_GT(state().unreadCount, 0);
    EXPECT_TRUE(view()->markAllButton()->isVisible());
    EXPECT_EQ(view()->tiles().size(), 20);
}

TEST_F(InboxPageTest, AnErrorLeftFromAFailedRefreshDoesNotHideTheMarkAllSuccess) {
    openLoaded();
    repo->failNextLists = 1;
    view()->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return view()->controller()->headerPhase() == HPhase::failed; }));
    ASSERT_TRUE(state().error.has_value());
    detached(view()->confirmMarkAllRead(), "[test]");
    ModalSheet *dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->closeWith(true);
    ASSERT_TRUE(waitUntil([&] { return messageTexts().contains(QStringLiteral("All notifications marked as read")); }));
    EXPECT_EQ(serverUnread(), 0);
}

TEST_F(InboxPageTest, TheMarkAllButtonFollowsTheUnreadCount) {
    repo->canned = QList<NotificationItem>{entry("r1", "system", true), entry("r2", "promo", true)};
    openLoaded();
    EXPECT_EQ(state().unreadCount, 0);
    EXPECT_FALSE(view()->markAllButton()->isVisible());
    repo->canned->append(entry("u1", "system", false));
    view()->refresher()->refresh();
    ASSERT_TRUE(waitUntil([&] { return state().unreadCount == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(view()->markAllButton()->isVisible());
}

TEST_F(InboxPageTest, TheListHolderClosesWithThePageAndTheBadgeHolderStays) {
    openLoaded();
    auto cubit = page->cubit();
    navigator->pop();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(cubit->isClosed());
    EXPECT_FALSE(badge->isClosed());
}

} // namespace
