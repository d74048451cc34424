#include "shared/lazy_card_list.h"
#include "support/async.h"
#include "support/wheel_scroll.h"

#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace lazy_card_list_test {

TEST(LazyCardListRows, OnlyRowsInViewAreBuiltAndTheyStayBuilt) {
    LazyCardList list(50, 10);  // a pitch of 60
    list.resize(400, 600);
    list.show();
    QCoreApplication::processEvents();
    QList<int> asked;
    list.setRows(5000, [&asked](int row, QWidget *parent) {
        asked << row;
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
    EXPECT_EQ(list.rowWidget(4999)->geometry().bottom(), 5000 * 60 - 10 - 1);
    EXPECT_FALSE(list.rowWidget(2500));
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
    const int room = list.viewport()->width() - 32;
    EXPECT_EQ(list.rowWidget(0)->geometry(), QRect(16 + (room - 300) / 2, 16, 300, 50)) << "centred under the top margin";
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

// A card `height` pixels tall whose height can change after it is built, as a card does when its
// text wraps anew.
QWidget *card(int row, int height, QWidget *parent) {
    auto *frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("card%1").arg(row));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    auto *body = new QLabel(QString::number(row), frame);
    body->setObjectName(QStringLiteral("body"));
    body->setFixedHeight(height);
    column->addWidget(body);
    return frame;
}

int heightFor(int row) { return 30 + (row % 3) * 20; }  // 30, 50, 70, ...

// The pitch of rows 0..n-1 with `spacing` between them.
int rowsSpan(int n, int spacing) {
    int span = 0;
    for (int i = 0; i < n; ++i) span += heightFor(i) + (i + 1 < n ? spacing : 0);
    return span;
}

TEST(LazyCardListMeasured, CardsTakeTheirOwnHeightUnderTheHeaderAndAFurtherPageBuildsNothingOutOfView) {
    LazyCardList list(40, 10, nullptr, LazyCardList::RowHeights::measured);
    list.setRowMargins(QMargins(8, 8, 8, 8));
    auto *header = new QLabel(QStringLiteral("Figures"));
    header->setFixedHeight(100);
    auto *footer = new QLabel(QStringLiteral("Loading"));
    footer->setFixedHeight(24);
    list.setHeader(header);
    list.setFooter(footer);
    list.resize(400, 500);
    list.show();
    QCoreApplication::processEvents();
    list.setRows(60, [](int row, QWidget *parent) { return card(row, heightFor(row), parent); });
    QCoreApplication::processEvents();

    // Under the header (8 + 100 + 10), each card as tall as it asks, one after the other; the rows
    // built are those in the 500 px view and one to spare.
    EXPECT_EQ(header->geometry(), QRect(8, 8, list.viewport()->width() - 16, 100));
    ASSERT_TRUE(list.rowWidget(0));
    EXPECT_EQ(list.rowWidget(0)->geometry(), QRect(8, 118, list.viewport()->width() - 16, 30));
    EXPECT_EQ(list.rowWidget(1)->geometry().top(), 118 + 30 + 10);
    EXPECT_EQ(list.rowWidget(2)->height(), 70);
    int inView = 0;
    while (118 + rowsSpan(inView, 10) < 500) ++inView;
    // (Built while still counted at the given 40 px, one more may have been in reach then.)
    EXPECT_GE(list.builtCount(), inView + 1);
    EXPECT_LE(list.builtCount(), inView + 2);
    EXPECT_FALSE(list.rowWidget(inView + 2));

    // A page joining at the end makes room for its rows but builds none of them.
    const int builtBefore = list.builtCount();
    QPointer<QWidget> first = list.rowWidget(0);
    list.appendRows(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowCount(), 80);
    EXPECT_EQ(list.builtCount(), builtBefore);
    EXPECT_EQ(first.data(), list.rowWidget(0)) << "the built cards stay";

    // Wheeled to the end, the last card ends where the measured heights say, above the footer.
    for (int turn = 0; turn < 400 && !list.rowWidget(79); ++turn) testing_support::wheel(&list, -3);
    ASSERT_TRUE(list.rowWidget(79));
    testing_support::wheel(&list, -40);
    EXPECT_EQ(footer->geometry().top(), list.rowWidget(79)->geometry().bottom() + 1 + 10);
    EXPECT_EQ(list.widget()->height(), footer->geometry().bottom() + 1 + 8);
    EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
    EXPECT_EQ(list.rowWidget(79)->geometry().bottom() + 1 - list.rowWidget(0)->geometry().top(), rowsSpan(80, 10));
}

TEST(LazyCardListMeasured, ACardThatGrowsMovesTheOnesBelowAndAHiddenFooterGivesBackItsRoom) {
    LazyCardList list(40, 10, nullptr, LazyCardList::RowHeights::measured);
    auto *footer = new QLabel(QStringLiteral("Loading"));
    footer->setFixedHeight(24);
    list.setFooter(footer);
    list.resize(400, 600);
    list.show();
    QCoreApplication::processEvents();
    list.setRows(4, [](int row, QWidget *parent) { return card(row, 30, parent); });
    QCoreApplication::processEvents();
    ASSERT_EQ(list.builtCount(), 4);
    EXPECT_EQ(list.widget()->height(), 4 * 30 + 3 * 10 + 10 + 24);

    list.rowWidget(1)->findChild<QLabel *>(QStringLiteral("body"))->setFixedHeight(90);
    ASSERT_TRUE(testing_support::waitUntil([&] { return list.rowWidget(1)->height() == 90; }));
    EXPECT_EQ(list.rowWidget(2)->geometry().top(), 30 + 10 + 90 + 10);
    EXPECT_EQ(list.rowWidget(3)->geometry().top(), 30 + 10 + 90 + 10 + 30 + 10);

    footer->hide();
    ASSERT_TRUE(testing_support::waitUntil([&] { return list.widget()->height() == 30 * 3 + 90 + 3 * 10; }));
    footer->show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return list.widget()->height() == 30 * 3 + 90 + 3 * 10 + 10 + 24; }));
}

TEST(LazyCardListMeasured, WheelingDownWhilePagesJoinAtTheEndBuildsEveryRowPassed) {
    LazyCardList list(120, 8, nullptr, LazyCardList::RowHeights::measured);
    auto *header = new QLabel(QStringLiteral("Search"));
    header->setFixedHeight(78);
    list.setHeader(header);
    list.setRowMargins(QMargins(32, 0, 32, 96));
    list.resize(1440, 770);
    list.show();
    QCoreApplication::processEvents();
    list.setRows(20, [](int row, QWidget *parent) { return card(row, 100 + row % 2 * 10, parent); });
    for (int turn = 0; turn < 400 && list.rowCount() < 220; ++turn) {
        testing_support::wheel(&list, 1);
        testing_support::wheel(&list, -10);
        // A page joins once the view reaches the end, as the paged frame asks for it.
        if (list.verticalScrollBar()->value() == list.verticalScrollBar()->maximum()) list.appendRows(20);
    }
    for (int turn = 0; turn < 100; ++turn) testing_support::wheel(&list, -10);
    ASSERT_EQ(list.rowCount(), 220);
    QList<int> missing;
    for (int row = 0; row < list.rowCount(); ++row)
        if (!list.rowWidget(row)) missing << row;
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " rows never built, from " << missing.value(0);
}

TEST(LazyCardListMeasured, AChangedRowIsBuiltAnewWhereItStandsAndTheViewStays) {
    LazyCardList list(40, 10, nullptr, LazyCardList::RowHeights::measured);
    list.resize(400, 500);
    list.show();
    QCoreApplication::processEvents();
    QHash<int, int> tall;  // row -> height asked for
    auto build = [&tall](int row, QWidget *parent) { return card(row, tall.value(row, 40), parent); };
    list.setRows(100, build);
    list.showRow(50);
    const int scrolled = list.verticalScrollBar()->value();
    QPointer<QWidget> above = list.rowWidget(49);
    QPointer<QWidget> old = list.rowWidget(50);
    ASSERT_TRUE(above && old);

    tall.insert(50, 90);
    ASSERT_TRUE(list.updateRows(120, [](int row) { return row == 50; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(list.rowCount(), 120);
    EXPECT_EQ(list.rowWidget(49), above.data()) << "an unchanged row stays";
    ASSERT_TRUE(list.rowWidget(50));
    EXPECT_NE(list.rowWidget(50), old.data());
    EXPECT_EQ(list.rowWidget(50)->height(), 90);
    EXPECT_EQ(list.rowWidget(51)->geometry().top(), list.rowWidget(50)->geometry().bottom() + 1 + 10);
    EXPECT_EQ(list.verticalScrollBar()->value(), scrolled);
    EXPECT_FALSE(list.updateRows(80, [](int) { return true; })) << "a shorter list is set anew";
    EXPECT_EQ(list.rowCount(), 120);
}

TEST(LazyCardListStaggered, EachCardGoesUnderTheShortestColumnAndGrowingMovesOnlyItsColumn) {
    LazyCardList list(40, 10, nullptr, LazyCardList::RowHeights::measured);
    list.setColumns(3, 10, 14);
    list.resize(400, 500);
    list.show();
    QCoreApplication::processEvents();
    list.setRows(300, [](int row, QWidget *parent) { return card(row, heightFor(row), parent); });
    QCoreApplication::processEvents();
    ASSERT_EQ(list.columnCount(), 3);
    const int cell = (list.viewport()->width() - 2 * 14) / 3;
    auto at = [&](int row) { return list.rowWidget(row)->geometry(); };
    // 30, 50, 70 across; then 30 under the first (next at 40), 50 under the second (next at 60),
    // 70 under the first again (both the first and the third end at 80: the leftmost wins).
    EXPECT_EQ(at(0), QRect(0, 0, cell, 30));
    EXPECT_EQ(at(2), QRect(2 * (cell + 14), 0, cell, 70));
    EXPECT_EQ(at(3), QRect(0, 40, cell, 30));
    EXPECT_EQ(at(4), QRect(cell + 14, 60, cell, 50));
    EXPECT_EQ(at(5), QRect(0, 80, cell, 70));
    // Only a prefix covering the view is built.
    const int built = list.builtCount();
    EXPECT_LT(built, 60);
    for (int row = 0; row < built; ++row) EXPECT_TRUE(list.rowWidget(row)) << row;
    EXPECT_FALSE(list.rowWidget(built));

    // The first card grows: the cards under it move, the other columns stay.
    list.rowWidget(0)->findChild<QLabel *>(QStringLiteral("body"))->setFixedHeight(100);
    ASSERT_TRUE(testing_support::waitUntil([&] { return at(0).height() == 100; }));
    EXPECT_EQ(at(3).top(), 110);
    EXPECT_EQ(at(5).top(), 150);
    EXPECT_EQ(at(4).top(), 60);

    // A further page builds nothing out of view; wheeled to the end, the content ends under the
    // longest column.
    list.appendRows(30);
    EXPECT_EQ(list.builtCount(), built);
    for (int turn = 0; turn < 600 && !list.rowWidget(329); ++turn) testing_support::wheel(&list, -3);
    ASSERT_TRUE(list.rowWidget(329));
    int bottom = 0;
    for (int row = 0; row < 330; ++row) bottom = std::max(bottom, at(row).bottom() + 1);
    EXPECT_EQ(list.widget()->height(), bottom);

    // showRow builds the rows up to the one asked for, placed as scrolling would place them.
    list.setRows(300, [](int row, QWidget *parent) { return card(row, heightFor(row), parent); });
    list.showRow(200);
    ASSERT_TRUE(list.rowWidget(200));
    EXPECT_TRUE(list.rowWidget(199));
    EXPECT_TRUE(list.viewport()->rect().intersects(at(200).translated(0, -list.verticalScrollBar()->value())));
}

} // namespace lazy_card_list_test
