/*
 * Checks a scrolling list that asks a callback for row widgets as they come into view. Row
 * geometry follows from a 50 px height plus a 10 px gap, the margins and a width cap. Events are
 * processed after showing, scrolling and resizing, so that layout has settled before geometry is
 * read; setRows itself builds the visible rows at once.
 */
#include "feature/platform_notification/presentation/lazy_card_list.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

using platform_notification::LazyCardList;

namespace lazy_card_list_test {

TEST(LazyCardListRows, OnlyRowsInViewAreBuiltAndTheyStayBuilt) {
    LazyCardList list(50, 10);  // a pitch of 60
    list.resize(400, 600);
    list.show();
    QCoreApplication::processEvents();
    QList<int> asked;
    list.setRows(5000, [&asked](int row, QWidget *parent) {
        asked << row;
        // The label gets the parent it is handed, which places it in the list's coordinates and
        // leaves its deletion to Qt.
        return new QLabel(QString::number(row), parent);
    });
    // 600 / 60 = 10 rows in view, the one cut at the bottom edge and one to spare.
    EXPECT_EQ(list.builtCount(), 12);
    EXPECT_EQ(asked.first(), 0);
    EXPECT_EQ(list.rowWidget(0)->geometry(), QRect(0, 0, list.viewport()->width(), 50));
    EXPECT_FALSE(list.rowWidget(12));

    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(list.rowWidget(4999));
    // Row 4999 starts at 4999 * 60 = 299940 and is 50 high. QRect::bottom() is top + height - 1,
    // so the result is 299989.
    EXPECT_EQ(list.rowWidget(4999)->geometry().bottom(), 5000 * 60 - 10 - 1);
    EXPECT_FALSE(list.rowWidget(2500));
    // Two windows of 12 rows, one at each end; the jump must not build the rows between.
    EXPECT_LE(list.builtCount(), 24);
    EXPECT_TRUE(list.rowWidget(0));  // built rows are kept

    // A narrower list resizes what is built; a new list drops it all.
    list.resize(300, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowWidget(4999)->width(), list.viewport()->width());
    asked.clear();
    list.setRows(3, [&asked](int row, QWidget *parent) {
        asked << row;
        return new QLabel(QString::number(row), parent);
    });
    EXPECT_EQ(asked, QList<int>({0, 1, 2}));
    EXPECT_EQ(list.builtCount(), 3);
    list.setRows(0, {});
    EXPECT_EQ(list.rowCount(), 0);
}

TEST(LazyCardListRows, MarginsAndTheWidestRowPlaceTheRowsAndTheLastOneStaysReachable) {
    LazyCardList list(50, 10);
    list.setRowMargins(QMargins(16, 16, 16, 88));
    list.setMaxRowWidth(300);
    list.resize(700, 600);
    list.show();
    QCoreApplication::processEvents();
    list.setRows(100, [](int row, QWidget *parent) { return new QLabel(QString::number(row), parent); });
    // 32 is the left and right margins together. With a viewport 700 wide, room is 668 and the
    // left edge 16 + 184 = 200.
    const int room = list.viewport()->width() - 32;
    EXPECT_EQ(list.rowWidget(0)->geometry(), QRect(16 + (room - 300) / 2, 16, 300, 50)) << "centred under the top margin";
    // 16 + 6000 - 10 + 88 = 6094: the gap after the last row is dropped before the bottom margin
    // is added.
    EXPECT_EQ(list.widget()->height(), 16 + 100 * 60 - 10 + 88);

    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_TRUE(list.rowWidget(99));
    EXPECT_EQ(list.rowWidget(99)->geometry().bottom(), 16 + 100 * 60 - 10 - 1);
    EXPECT_FALSE(list.rowWidget(50));

    // Narrower than the widest row: the rows fill the room between the margins.
    list.resize(200, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowWidget(99)->geometry().left(), 16);
    EXPECT_EQ(list.rowWidget(99)->width(), list.viewport()->width() - 32);
}

} // namespace lazy_card_list_test
