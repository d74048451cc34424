// The movement history: what a movement shows, and at the stand-in the query sent, paging with and
// without page data, a replaced filter, a short first page, failed further pages and the panels.

#include "movement_history_fixture.h"

namespace {

// --- what a movement shows ---

TEST(HistoryValues, LabelsSignsAndColoursOfTheFourTypesAndAnUnknownCode) {
    historyEnglish();
    struct Case {
        const char *code;
        int quantity;
        const char *label;
        QString quantityLabel;
        QColor color;
        QColor quantityColor;
        QChar icon;
    };
    const Case cases[] = {
        {"IN", 5, "Stock in", QStringLiteral("+5"), stock_colors::green, stock_colors::green, QChar(0xE5DB)},
        {"OUT", 4, "Stock out", QStringLiteral("-4"), stock_colors::red, stock_colors::red, QChar(0xE5D8)},
        // Blue icon and pill, but a green quantity with a plus.
        {"TRANSFER", 3, "Transfer", QStringLiteral("+3"), stock_colors::blue, stock_colors::green, QChar(0xE8D4)},
        // An adjustment goes either way and says which.
        {"ADJUST", -3, "Adjustment", QStringLiteral("\u22123"), stock_colors::orange, stock_colors::orange, QChar(0xE429)},
        {"ADJUST", 1, "Adjustment", QStringLiteral("+1"), stock_colors::orange, stock_colors::orange, QChar(0xE429)},
        {"ADJUST", 0, "Adjustment", QStringLiteral("0"), stock_colors::orange, stock_colors::orange, QChar(0xE429)},
        {"MOVE", 2, "MOVE", QStringLiteral("+2"), QColor(0x54, 0x6E, 0x7A), stock_colors::green, QChar(0xE8FD)},
        // Signed quantities show one sign: a transfer out, a negative stock-in, a stock-out sent negative.
        {"TRANSFER", -5, "Transfer", QStringLiteral("-5"), stock_colors::blue, stock_colors::green, QChar(0xE8D4)},
        {"IN", -2, "Stock in", QStringLiteral("-2"), stock_colors::green, stock_colors::green, QChar(0xE5DB)},
        {"OUT", -4, "Stock out", QStringLiteral("-4"), stock_colors::red, stock_colors::red, QChar(0xE5D8)},
        {"IN", 0, "Stock in", QStringLiteral("+0"), stock_colors::green, stock_colors::green, QChar(0xE5DB)},
    };
    for (const auto &c : cases) {
        InventoryTransaction t;
        t.transactionType = QLatin1String(c.code);
        t.quantity = c.quantity;
        const auto style = transactionTypeStyle(t.transactionType);
        EXPECT_EQ(transactionTypeLabel(t.transactionType), QLatin1String(c.label)) << c.code;
        EXPECT_EQ(transactionQuantityLabel(t), c.quantityLabel) << c.code;
        EXPECT_EQ(style.color, c.color) << c.code;
        EXPECT_EQ(transactionQuantityColor(t.transactionType), c.quantityColor) << c.code;
        EXPECT_EQ(style.icon, c.icon) << c.code;
    }
    EXPECT_EQ(transactionTypeCodes(), (QStringList{"IN", "OUT", "TRANSFER", "ADJUST"}));
}

TEST(HistoryValues, DetailRowsInOrderEachOnlyWhenPresent) {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};  // UTC+7 all year
    InventoryTransaction t;
    t.id = QStringLiteral("t1");
    t.productId = QStringLiteral("p1");
    t.productName = QStringLiteral("   ");
    t.warehouseName = QStringLiteral("Main warehouse");
    t.warehouseCode = QStringLiteral("PP01-WH1");
    t.batchNumber = QStringLiteral("B-7");
    t.unitCost = 2.5;
    t.remarks = QString();  // present but empty: left out
    t.expiryDate = QDateTime(QDate(2027, 3, 8), QTime(17, 0), Qt::UTC);
    t.createdAt = QDateTime(QDate(2026, 3, 1), QTime(2, 3, 4), Qt::UTC);
    const QList<QPair<QString, QString>> expected{
        {"history.detail.transaction_id", "t1"},
        {"history.detail.warehouse", "Main warehouse (PP01-WH1)"},
        {"history.detail.batch_number", "B-7"},
        {"history.detail.expiry_date", "2027-03-09"},
        {"history.detail.unit_cost", "2.50"},
        {"history.detail.date", "2026-03-01 09:03:04"},
    };
    EXPECT_EQ(transactionDetailRows(t), expected);
    EXPECT_EQ(transactionDisplayName(t), QStringLiteral("p1"));
    t.warehouseCode.reset();
    EXPECT_EQ(transactionDetailRows(t).at(1).second, QStringLiteral("Main warehouse"));
}

// --- against the stand-in ---

TEST_F(HistoryStandinTest, QueryFromTheRequestLogUnderPhnomPenh) {
    // Around the edges of 1–3 March in Phnom Penh, newest last.
    addMovement("IN", 1, QStringLiteral("2026-02-28T16:59:59.999Z"));
    addMovement("OUT", 2, QStringLiteral("2026-02-28T17:00:00.000Z"));
    addMovement("IN", 3, QStringLiteral("2026-03-02T05:00:00.000Z"), secondWarehouse);
    addMovement("OUT", 4, QStringLiteral("2026-03-03T16:59:59.000Z"));
    addMovement("OUT", 5, QStringLiteral("2026-03-03T17:00:00.000Z"));

    using Items = QList<QPair<QString, QString>>;
    const auto page1 = Items{{"page", "1"}, {"limit", "20"}};
    struct Case {
        const char *name;
        std::optional<QString> warehouse;
        std::optional<QString> type;
        std::optional<HistoryDateRange> range;
        Items extra;
        QList<int> quantities;  // of the movements answered, newest first
    };
    const Case cases[] = {
        {"no filter", std::nullopt, std::nullopt, std::nullopt, {}, {5, 4, 3, 2, 1}},
        {"one warehouse", secondWarehouse, std::nullopt, std::nullopt, {{"warehouse_id", secondWarehouse}}, {3}},
        {"1 to 3 March",
         std::nullopt,
         std::nullopt,
         HistoryDateRange{QDate(2026, 3, 1), QDate(2026, 3, 3)},
         {{"from_date", "2026-02-28T17:00:00.000Z"}, {"to_date", "2026-03-03T16:59:59.000Z"}},
         {4, 3, 2}},
        {"stock out, 1 to 3 March, main warehouse",
         mainWarehouse,
         QStringLiteral("OUT"),
         HistoryDateRange{QDate(2026, 3, 1), QDate(2026, 3, 3)},
         {{"warehouse_id", mainWarehouse},
          {"transaction_type", "OUT"},
          {"from_date", "2026-02-28T17:00:00.000Z"},
          {"to_date", "2026-03-03T16:59:59.000Z"}},
         {4, 2}},
        {"a single day",
         std::nullopt,
         std::nullopt,
         HistoryDateRange{QDate(2026, 3, 1), QDate(2026, 3, 1)},
         {{"from_date", "2026-02-28T17:00:00.000Z"}, {"to_date", "2026-03-01T16:59:59.000Z"}},
         {2}},
    };
    for (const auto &c : cases) {
        standin.clearRequests();
        auto cubit = holder();
        auto *tab = new HistoryTab(cubit, c.warehouse);
        host.setContent(tab);
        host.resize(700, 800);
        host.show();
        ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); })) << c.name;  // the first load, once shown
        const auto answered = [&] { return isLoaded(*cubit) && loadedOf(*cubit)->query == tab->buildQuery(); };
        if (c.type) {
            tab->selectType(c.type);
            ASSERT_TRUE(waitUntil(answered)) << c.name;
        }
        if (c.range) {
            tab->setDateRange(c.range);
            ASSERT_TRUE(waitUntil(answered)) << c.name;
        }
        EXPECT_EQ(lastHistoryQuery(), page1 + c.extra) << c.name;
        QList<int> quantities;
        for (const auto &item : loadedOf(*cubit)->items) quantities << item.quantity;
        EXPECT_EQ(quantities, c.quantities) << c.name;

        // Pull-to-refresh asks again with the same filters.
        const auto before = lastHistoryQuery();
        await(cubit->refreshWithCurrentFilter());
        EXPECT_EQ(lastHistoryQuery(), before) << c.name;
    }
}

TEST_F(HistoryStandinTest, PagesWithMetaUntilTheLastPage) {
    for (int i = 0; i < 45; ++i) addMovement(i % 2 ? "IN" : "OUT", i + 1, QStringLiteral("2026-03-01T0%1:00:00.000Z").arg(i % 10));
    auto cubit = holder();
    await(cubit->load(historyQuery(mainWarehouse, std::nullopt, std::nullopt)));
    ASSERT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->meta, (PaginationMeta{45, 1, 20, 3}));

    // While a page is on its way a second call sends nothing.
    standin.holdAnswers(QStringLiteral("inventory/transactions"));
    auto first = cubit->loadMore();
    auto second = cubit->loadMore();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(std::holds_alternative<history_state::LoadingMore>(cubit->state()));
    standin.releaseHeldAnswers();
    await(std::move(first));
    await(std::move(second));
    ASSERT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->items.size(), 40);
    EXPECT_EQ(loadedOf(*cubit)->query.page, 2);

    await(cubit->loadMore());
    const auto last = *loadedOf(*cubit);
    EXPECT_EQ(last.items.size(), 45);
    EXPECT_EQ(last.meta, (PaginationMeta{45, 3, 20, 3}));
    EXPECT_EQ(last.items.first().quantity, 45);  // newest first, pages in order
    EXPECT_EQ(last.items.last().quantity, 1);
    // Every page kept the warehouse.
    for (const auto &request : historyRequests())
        EXPECT_EQ(request.query.queryItemValue(QStringLiteral("warehouse_id")), mainWarehouse);
    EXPECT_EQ(historyRequests().size(), 3);

    // Page 3 of 3: nothing more is asked for.
    await(cubit->loadMore());
    EXPECT_EQ(historyRequests().size(), 3);
    EXPECT_EQ(*loadedOf(*cubit), last);
}

TEST_F(HistoryStandinTest, PagingWithoutMetaAndAFailedFurtherPageKeepsTheList) {
    auto scripted = scriptedRepository();

    // Without page data the answer is the only page.
    script.withMeta = false;
    auto bare = holder(scripted);
    await(bare->load({}));
    ASSERT_TRUE(isLoaded(*bare));
    EXPECT_EQ(loadedOf(*bare)->meta, (PaginationMeta{20, 1, 20, 1}));
    await(bare->loadMore());
    EXPECT_EQ(standin.requestCount(QStringLiteral("scripted/inventory/transactions")), 1);

    // With it, a failed second page leaves the list as it was; the next try appends it.
    script.withMeta = true;
    auto paged = holder(scripted);
    await(paged->load({}));
    const auto firstPage = *loadedOf(*paged);
    EXPECT_EQ(firstPage.meta, (PaginationMeta{25, 1, 20, 2}));
    script.failures = 1;
    await(paged->loadMore());
    ASSERT_TRUE(isLoaded(*paged));
    EXPECT_EQ(*loadedOf(*paged), firstPage);
    await(paged->loadMore());
    EXPECT_EQ(loadedOf(*paged)->items.size(), 25);
    EXPECT_EQ(loadedOf(*paged)->items.mid(0, 20), firstPage.items);

    // A failed first load is a failure with the server's text.
    script.failures = 1;
    await(paged->load({}));
    const auto *failure = std::get_if<history_state::Failure>(&paged->state());
    ASSERT_NE(failure, nullptr);
    EXPECT_FALSE(failure->message.isEmpty());
    EXPECT_TRUE(toString(paged->state()).startsWith(QStringLiteral("TransactionHistoryState.failure(message: ")));
}

TEST_F(HistoryStandinTest, AnAnswerThatANewerFilterReplacedIsDropped) {
    addMovement("IN", 1, QStringLiteral("2026-03-01T01:00:00.000Z"));
    addMovement("OUT", 2, QStringLiteral("2026-03-01T02:00:00.000Z"));
    auto cubit = holder();
    const auto stockIn = historyQuery(std::nullopt, QStringLiteral("IN"), std::nullopt);
    const auto stockOut = historyQuery(std::nullopt, QStringLiteral("OUT"), std::nullopt);

    standin.holdAnswers(QStringLiteral("inventory/transactions"));
    auto older = cubit->applyFilter(stockIn);
    auto newer = cubit->applyFilter(stockOut);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    ASSERT_TRUE(standin.server().releaseNewestHeldAnswer());
    await(std::move(newer));
    ASSERT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->query, stockOut);
    standin.releaseHeldAnswers();
    await(std::move(older));
    EXPECT_EQ(loadedOf(*cubit)->query, stockOut);
    ASSERT_EQ(loadedOf(*cubit)->items.size(), 1);
    EXPECT_EQ(loadedOf(*cubit)->items.at(0).transactionType, QStringLiteral("OUT"));

    // A further page of a list that a new date range replaced is not appended to the new list.
    for (int i = 0; i < 25; ++i) addMovement("OUT", 10 + i, QStringLiteral("2026-03-05T01:00:00.000Z"));
    await(cubit->applyFilter(stockOut));
    standin.holdAnswers(QStringLiteral("inventory/transactions"));
    auto further = cubit->loadMore();
    const auto fifth = historyQuery(std::nullopt, QStringLiteral("OUT"), HistoryDateRange{QDate(2026, 3, 5), QDate(2026, 3, 5)});
    auto replaced = cubit->applyFilter(fifth);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    await(std::move(further));
    await(std::move(replaced));
    ASSERT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->query, fifth);
    EXPECT_EQ(loadedOf(*cubit)->items.size(), 20);
    EXPECT_EQ(loadedOf(*cubit)->meta.total, 25);
}

TEST_F(HistoryStandinTest, AFirstPageShorterThanTheViewAsksForMoreUntilItFillsOrEnds) {
    auto scripted = scriptedRepository();
    script.total = 45;  // three pages of 20
    auto cubit = holder(scripted);
    auto *tab = new HistoryTab(cubit, mainWarehouse);
    host.setContent(tab);
    host.resize(700, 3000);  // taller than twenty rows
    host.show();
    ASSERT_TRUE(waitUntil([&] { return rowsOf(tab) != nullptr; }));
    const QScrollBar *bar = rowsOf(tab)->verticalScrollBar();
    // Without any scrolling, further pages come until the rows fill the view or the list ends.
    ASSERT_TRUE(waitUntil([&] {
        const auto *loaded = loadedOf(*cubit);
        return loaded && loaded->items.size() >= 40;
    }));
    for (int i = 0; i < 5; ++i) settle();
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); }));  // a third page may still have been on its way
    const auto *loaded = loadedOf(*cubit);
    if (loaded->items.size() < 45) EXPECT_LT(bar->value(), bar->maximum() - 200);
    EXPECT_EQ(historyRequests().size(), int(loaded->items.size() + 19) / 20);
}

TEST_F(HistoryStandinTest, AFailedFurtherPageWaitsForTheUsersNextWheel) {
    auto scripted = scriptedRepository();
    struct Case {
        const char *name;
        int height;
    };
    const Case cases[] = {{"at the end of a longer list", 800}, {"a list shorter than the view", 3000}};
    for (const auto &c : cases) {
        standin.clearRequests();
        script.total = 45;
        script.failingPage = 2;  // the page asked on its own fails, silently
        // The failure waits at the server until the wheel has stopped at the end.
        standin.holdAnswers(QStringLiteral("scripted/inventory/transactions"));
        auto cubit = holder(scripted);
        auto *tab = new HistoryTab(cubit, mainWarehouse);
        host.setContent(tab);
        host.resize(700, c.height);
        host.show();
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; })) << c.name;
        ASSERT_TRUE(standin.server().releaseNewestHeldAnswer()) << c.name;
        // A short list asks for its next page at once: the first one has come when its rows have.
        ASSERT_TRUE(waitUntil([&] { return rowsOf(tab) && rowsOf(tab)->rowCount() == 20; })) << c.name;
        LazyCardList *list = rowsOf(tab);
        ASSERT_NE(wheelToRow(list, 19), nullptr) << c.name;
        const QScrollBar *bar = list->verticalScrollBar();
        for (int notch = 0; notch < 10 && bar->value() < bar->maximum(); ++notch) testing_support::wheel(list, -1);
        ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; })) << c.name;
        standin.releaseHeldAnswers();
        ASSERT_TRUE(waitUntil([&] { return historyRequests().size() >= 2 && isLoaded(*cubit); })) << c.name;
        for (int i = 0; i < 5; ++i) settle();
        EXPECT_EQ(historyRequests().size(), 2) << c.name;  // no request loop after the failure
        EXPECT_EQ(loadedOf(*cubit)->items.size(), 20) << c.name;

        // The next wheel, even with nothing left to scroll, asks again and the page joins.
        script.failingPage = 0;
        testing_support::wheel(list, -1);
        ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && loadedOf(*cubit)->items.size() >= 40; })) << c.name;
        EXPECT_EQ(list->rowCount(), loadedOf(*cubit)->items.size()) << c.name;
        host.setContent(nullptr);  // gone before it asks again, so the next case's requests are its own
        settle();
    }
}

TEST_F(HistoryStandinTest, WheelingToTheEndShowsEveryMovementOnceInOrderAndAJoiningPageBuildsOnlyItsRows) {
    // Three pages, a minute apart: newest first they read +55 down to +1.
    const QDateTime first(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < 55; ++i) addMovement("IN", i + 1, first.addSecs(60 * i).toString(Qt::ISODateWithMs));
    auto cubit = holder();
    auto *tab = new HistoryTab(cubit, mainWarehouse);
    host.setContent(tab);
    host.resize(700, 800);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && rowsOf(tab) != nullptr; }));
    LazyCardList *list = rowsOf(tab);
    const QScrollBar *bar = list->verticalScrollBar();
    // Each further page waits at the server until the wheel has reached the end under it.
    standin.holdAnswers(QStringLiteral("inventory/transactions"));

    QList<QPointer<QWidget>> seen;  // per row, the tile first built for it
    QList<bool> built;
    QStringList quantities;
    const auto gather = [&] {
        seen.resize(list->rowCount());
        built.resize(list->rowCount(), false);
        quantities.resize(list->rowCount());
        for (int i = 0; i < list->rowCount(); ++i) {
            QWidget *tile = list->rowWidget(i);
            if (built[i]) {
                EXPECT_TRUE(seen[i] && seen[i].data() == tile) << "row " << i << " was built again";
            } else if (tile) {
                built[i] = true;
                seen[i] = tile;
                quantities[i] = labelText(tile, "transactionQuantity");
            }
        }
    };
    int joined = 0;
    for (int notch = 0; notch < 600; ++notch) {
        gather();
        const bool atEnd = bar->value() == bar->maximum();
        if (atEnd && isLoaded(*cubit) && !hasMore(cubit->state()) && list->rowWidget(list->rowCount() - 1)) break;
        if (atEnd && std::holds_alternative<history_state::LoadingMore>(cubit->state())) {
            ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
            QList<QWidget *> before;
            for (int i = 0; i < list->rowCount(); ++i) before << list->rowWidget(i);
            ASSERT_TRUE(standin.server().releaseNewestHeldAnswer());
            ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && list->rowCount() > before.size(); }));
            for (int i = 0; i < before.size(); ++i) EXPECT_EQ(list->rowWidget(i), before[i]) << "row " << i << " after a page joined";
            int builtOfPage = 0;
            for (int i = int(before.size()); i < list->rowCount(); ++i) builtOfPage += list->rowWidget(i) ? 1 : 0;
            EXPECT_GE(builtOfPage, 1);  // the rows that took the progress row's place
            EXPECT_LT(builtOfPage, list->rowCount() - before.size()) << "the whole page was built out of view";
            ++joined;
            continue;
        }
        testing_support::wheel(list, -1);
    }
    gather();
    EXPECT_EQ(joined, 2);
    EXPECT_EQ(historyRequests().size(), 3);
    QStringList expected;
    for (int q = 55; q >= 1; --q) expected << QStringLiteral("+%1").arg(q);
    EXPECT_EQ(quantities, expected);
    // Each row under the one before it, none overlapping, once all are built at their heights.
    for (int i = 1; i < seen.size(); ++i) {
        ASSERT_TRUE(seen[i] && seen[i - 1]) << i;
        EXPECT_GT(seen[i]->geometry().top(), seen[i - 1]->geometry().bottom()) << i;
    }
}

TEST_F(HistoryStandinTest, EmptyAndFailedPanelsRetryWithTheTabsFilters) {
    auto scripted = scriptedRepository();
    script.total = 0;
    script.failures = 1;
    auto cubit = holder(scripted);
    auto *tab = new HistoryTab(cubit, mainWarehouse);
    host.setContent(tab);
    host.resize(700, 800);
    host.show();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<history_state::Failure>(cubit->state()); }));
    auto *error = tab->findChild<ErrorView *>(QStringLiteral("historyError"));
    ASSERT_NE(error, nullptr);
    ASSERT_NE(error->retryButton(), nullptr);
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); }));
    EXPECT_EQ(lastHistoryQuery().back(), (QPair<QString, QString>{"warehouse_id", mainWarehouse}));
    settle();
    auto *empty = tab->findChild<QWidget *>(QStringLiteral("historyEmpty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(tab));
    EXPECT_EQ(empty->findChild<EmptyView *>()->messageLabel()->text(), QStringLiteral("No stock movements yet"));
    EXPECT_EQ(tab->findChild<QLabel *>(QStringLiteral("historySummary")), nullptr);
}

} // namespace
