// The movement history on the inventory dashboard at the stand-in: chips, dates, paging and the
// detail sheet, and a language switch on the open page and its panels.

#include "movement_history_fixture.h"

namespace {

// Follows one open dashboard through paging, a type filter, a date range and the detail sheet.
// Each step starts from the state the one before it left, so the order of the blocks matters.
TEST_F(HistoryStandinTest, DashboardHistoryWithChipsDatesPagingAndTheDetailSheet) {
    // Every third movement is a TRANSFER on March 1; the others are INs, eight on March 2 and
    // eight on March 3. With the two added below that makes 26, a full page of 20 and a second one
    // of 6.
    for (int i = 0; i < 24; ++i)
        addMovement(i % 3 ? "IN" : "TRANSFER", 2 + i, QStringLiteral("2026-03-0%1T03:15:00.000Z").arg(1 + i % 3));
    addMovement("ADJUST", -3, QStringLiteral("2026-03-02T03:30:00.000Z"), {}, QStringLiteral("Counted after the flood"));
    addMovement("OUT", 4, QStringLiteral("2026-03-03T09:45:00.000Z"), {}, QStringLiteral("Damaged in transit"));

    const Dashboard opened = openDashboard();
    Navigator *navigator = opened.navigator;
    HistoryTab *tab = opened.tab;
    ASSERT_NE(tab, nullptr);
    InventoryDashboardPage *page = opened.page;
    auto cubit = page->historyCubit();
    EXPECT_EQ(labelText(tab, "historySummary"), QStringLiteral("26 movements"));
    auto *list = rowsOf(tab);
    ASSERT_NE(list, nullptr);
    // Just the first page is in the list, while the summary above already gives the server's total
    // of 26.
    ASSERT_EQ(list->rowCount(), 20);
    auto *newest = list->rowWidget(0);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(labelText(newest, "transactionTypePill"), QStringLiteral("Stock out"));
    EXPECT_EQ(labelText(newest, "transactionQuantity"), QStringLiteral("-4"));
    // The OUT was recorded at 09:45 UTC; seven hours ahead in the fixture's time zone that is
    // 16:45.
    EXPECT_EQ(labelText(newest, "transactionTime"), QStringLiteral("Mar 3, 16:45"));
    EXPECT_TRUE(newest->findChild<QWidget *>(QStringLiteral("transactionRemarks")));

    // Wheeling near the end loads the last page once.
    ASSERT_NE(wheelToRow(list, 19), nullptr);
    // The second page is appended to the first: 20 + 6 = 26 items.
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && loadedOf(*cubit)->items.size() == 26; }));
    EXPECT_EQ(list->rowCount(), 26);
    ASSERT_NE(wheelToRow(list, 25), nullptr);
    // One notch up and two down reach the end of the list again. With all 26 movements loaded this
    // must not ask for more, so the count stays at the two page requests.
    testing_support::wheel(list, 1);
    testing_support::wheel(list, -2);
    settle();
    EXPECT_EQ(historyRequests().size(), 2);

    // A type chip filters; the chosen chip again changes nothing.
    auto *adjust = tab->findChild<QWidget *>(QStringLiteral("historyChip_ADJUST"));
    QTest::mouseClick(adjust, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && loadedOf(*cubit)->items.size() == 1; }));
    EXPECT_EQ(tab->selectedType(), QStringLiteral("ADJUST"));
    settle();
    EXPECT_EQ(labelText(tab, "historySummary"), QStringLiteral("1 movement"));
    // The chip is looked up by name again instead of through the earlier pointer, which a rebuild
    // of the chips would leave dangling.
    EXPECT_TRUE(tab->findChild<QWidget *>(QStringLiteral("historyChip_ADJUST"))->property("selected").toBool());
    // The count before the second click is the baseline: the chosen chip must leave it as it is,
    // and the "all" chip must raise it by exactly one.
    const int asked = historyRequests().size();
    QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("historyChip_ADJUST")), Qt::LeftButton);
    settle();
    EXPECT_EQ(historyRequests().size(), asked);
    QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("historyChip_all")), Qt::LeftButton);
    // A loaded state alone would not do here, since the filtered list is loaded too; the extra
    // request shows that the click was acted on.
    ASSERT_TRUE(waitUntil([&] { return historyRequests().size() == asked + 1 && isLoaded(*cubit); }));
    EXPECT_FALSE(tab->selectedType().has_value());

    // The date chip opens the picker; two clicks make the range and Apply sends it.
    QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("historyDateChip")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheetNamed(QStringLiteral("dateRangePicker")) != nullptr; }));
    auto *picker = openSheetNamed(QStringLiteral("dateRangePicker"))->content();
    auto *calendar = picker->findChild<QCalendarWidget *>();
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate::currentDate().addDays(1));
    // The signal is emitted directly, so the test needs no cell positions and does not depend on
    // the month the calendar shows. The first day starts the range and the second ends it.
    Q_EMIT calendar->clicked(QDate(2026, 3, 2));
    Q_EMIT calendar->clicked(QDate(2026, 3, 3));
    EXPECT_EQ(labelText(picker, "dateRangePickerRange"), QStringLiteral("Mar 2 \u2013 Mar 3"));
    QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        // The range is sent in UTC but means whole local days: March 2 at 00:00 in UTC+7 is March
        // 1 at 17:00 UTC.
        return isLoaded(*cubit) && loadedOf(*cubit)->query.fromDate == QStringLiteral("2026-03-01T17:00:00.000Z");
    }));
    // The end takes in the whole last day: March 3 at 23:59:59 local time is 16:59:59 UTC.
    EXPECT_EQ(loadedOf(*cubit)->query.toDate, QStringLiteral("2026-03-03T16:59:59.000Z"));
    EXPECT_EQ(loadedOf(*cubit)->query.warehouseId, mainWarehouse);
    settle();
    EXPECT_EQ(labelText(tab->findChild<QWidget *>(QStringLiteral("historyDateChip")), "chipLabel"),
              QStringLiteral("Mar 2 \u2013 Mar 3"));
    // The chosen days take the month names of a new language, and keep their filter.
    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    const QLocale khmer(QLocale::Khmer);
    // The expected month names come from QLocale, so the test follows the locale data of the Qt it
    // runs with.
    EXPECT_EQ(chipText(tab, QStringLiteral("historyDateChip")),
              khmer.toString(QDate(2026, 3, 2), QStringLiteral("MMM d")) + QStringLiteral(" \u2013 ") +
                  khmer.toString(QDate(2026, 3, 3), QStringLiteral("MMM d")));
    EXPECT_EQ(chipText(tab, QStringLiteral("historyClearDates")), kmText("common.clear"));
    EXPECT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(loadedOf(*cubit)->query.fromDate, QStringLiteral("2026-03-01T17:00:00.000Z"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    settle();

    // A tile opens the movement's details.
    const auto &dated = loadedOf(*cubit)->items;
    // The range leaves out the eight TRANSFERs of March 1, so 18 movements remain and fit on one
    // page. Newest first, the adjustment comes after the OUT and eight INs, at row 9. Both the
    // iterator and the list it points into belong to the cubit's current state, so they are used
    // before anything changes that state.
    const auto adjusted = std::find_if(dated.begin(), dated.end(), [](const auto &t) { return t.transactionType == "ADJUST"; });
    ASSERT_NE(adjusted, dated.end());
    list = rowsOf(tab);  // the filter's answer came in a new list
    ASSERT_NE(list, nullptr);
    // The distance from the start of the items is the row number, as the list shows one row for
    // each item in the same order.
    auto *adjustment = wheelToRow(list, int(adjusted - dated.begin()));
    ASSERT_NE(adjustment, nullptr);
    EXPECT_EQ(labelText(adjustment, "transactionTypePill"), QStringLiteral("Adjustment"));
    EXPECT_EQ(labelText(adjustment, "transactionQuantity"), QStringLiteral("\u22123"));
    QTest::mouseClick(adjustment, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheetNamed(QStringLiteral("transactionDetailSheet")) != nullptr; }));
    auto *sheet = openSheetNamed(QStringLiteral("transactionDetailSheet"));
    // Ends the opening animation at once, so the picture saved below does not catch the sheet
    // halfway.
    sheet->finishAnimationForTesting();
    settle();
    // All value labels of the sheet share one object name, so their texts are gathered and
    // searched without regard to their order.
    QStringList values;
    for (auto *label : sheet->content()->findChildren<QLabel *>(QStringLiteral("transactionDetailValue"))) values << label->text();
    EXPECT_TRUE(values.contains(QStringLiteral("Main warehouse (PP01-WH1)"))) << values.join(" | ").toStdString();
    EXPECT_TRUE(values.contains(QStringLiteral("Counted after the flood")));
    EXPECT_TRUE(values.contains(QStringLiteral("1.50")));
    // Recorded at 03:30 UTC, shown as 10:30 local time.
    EXPECT_TRUE(values.contains(QStringLiteral("2026-03-02 10:30:00")));
    // Saving is part of the test: a folder that cannot be written to fails it.
    EXPECT_TRUE(host.grab().toImage().save(artifactFolder() + QStringLiteral("/movement_history_detail_sheet.png")));
    sheet->closeWith();
    settle();

    // Clearing the dates sends no range.
    QTest::mouseClick(tab->findChild<QWidget *>(QStringLiteral("historyClearDates")), Qt::LeftButton);
    // The list was loaded before the click as well, so the wait is for a loaded state whose query
    // has no start date.
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit) && !loadedOf(*cubit)->query.fromDate; }));
    EXPECT_FALSE(tab->dateRange().has_value());
    settle();
    // The clear chip is there only while a range is chosen.
    EXPECT_EQ(tab->findChild<QWidget *>(QStringLiteral("historyClearDates")), nullptr);

    // The host lets go of the navigator before it is deleted and so keeps no pointer to it. The
    // deletion also comes before TearDown empties the service locator.
    host.setContent(nullptr);
    delete navigator;
}

// Holds on to the list, a tile and the scroll position from before the switch and compares them
// afterwards. This covers three kinds of row: one built before the switch, one first built after
// it, and one under an open sheet.
TEST_F(HistoryStandinTest, ALanguageSwitchOnTheOpenDashboardRelabelsChipsAndRowsWhereTheyStand) {
    const char *types[] = {"IN", "OUT", "TRANSFER", "ADJUST"};
    const QDateTime first(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    // The movements lie an hour apart and so have a definite order. Newest first, row r is
    // movement 44 - r: row 12 is i = 32, an IN of 33 pieces. 45 movements also leave more pages
    // than the first.
    for (int i = 0; i < 45; ++i) addMovement(types[i % 4], i + 1, first.addSecs(3600 * i).toString(Qt::ISODateWithMs));
    const Dashboard opened = openDashboard();
    ASSERT_NE(opened.tab, nullptr);
    HistoryTab *tab = opened.tab;
    auto cubit = opened.page->historyCubit();
    LazyCardList *list = rowsOf(tab);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(wheelToRow(list, 12), nullptr);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); }));
    settle();
    // A row without a widget has not been built yet. The search starts at row 12, which is built,
    // so a find is at least 13; if each row has a widget, the value stays -1 and the assertion
    // below fails.
    int unbuilt = -1;  // the first row below the built ones
    for (int row = 12; row < list->rowCount() && unbuilt < 0; ++row)
        if (!list->rowWidget(row)) unbuilt = row;
    ASSERT_GT(unbuilt, 12);
    // The guarded pointer turns null if the tile is deleted, so it can still be examined after the
    // switch.
    const QPointer<QWidget> before = list->rowWidget(12);
    const QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->value(), 0);
    // The row across the view's top, and how far into it the view starts.
    int topRow = 0;
    while (list->rowRect(topRow).bottom() < bar->value()) ++topRow;
    // For example, with a row from 900 to 979 and the bar at 930, the view starts 30 pixels into
    // that row. The switch may change row heights and with them the bar's value, but not this
    // offset.
    const int intoTopRow = bar->value() - list->rowRect(topRow).top();
    const int asked = int(historyRequests().size());
    // A copy, so the expected texts below do not depend on what the cubit's state becomes later.
    const auto items = loadedOf(*cubit)->items;
    EXPECT_EQ(labelText(before, "transactionTypePill"), transactionTypeLabel(items[12].transactionType));

    Localization::instance().setLanguage(QStringLiteral("km"));
    settle();
    // The dashboard's own title and tabs too.
    const auto *tabs = opened.page->findChild<QTabBar *>(QStringLiteral("inventoryTabs"));
    const auto *appBar = opened.page->findChild<CustomAppBar *>(QStringLiteral("inventoryAppBar"));
    ASSERT_TRUE(tabs && appBar);
    // Compares only the end of the text, which allows for something in front of the label.
    EXPECT_TRUE(tabs->tabText(0).endsWith(kmText("inventory_page.tabs.stock"))) << tabs->tabText(0).toStdString();
    EXPECT_TRUE(tabs->tabText(1).endsWith(kmText("inventory_page.tabs.history"))) << tabs->tabText(1).toStdString();
    EXPECT_EQ(appBar->titleLabel()->text(), kmText("inventory_page.title"));
    // Relabelled from what it holds: the same list, nothing asked again.
    EXPECT_TRUE(isLoaded(*cubit));
    EXPECT_EQ(rowsOf(tab), list);
    // Further rounds of events give a late reload the chance to show up in the count.
    for (int i = 0; i < 3; ++i) settle();
    EXPECT_EQ(historyRequests().size(), asked);
    EXPECT_EQ(chipText(tab, QStringLiteral("historyChip_all")), kmText("common.status.all"));
    EXPECT_EQ(chipText(tab, QStringLiteral("historyChip_IN")), kmText("inventory_page.history.types.in"));
    EXPECT_EQ(chipText(tab, QStringLiteral("historyDateChip")), kmText("inventory_page.history.filters.date_range"));
    // The count is the total of 45, not the number of movements loaded so far.
    EXPECT_EQ(labelText(tab, "historySummary"), kmText("inventory_page.history.summary").replace("{count}", "45"));
    // Rows of another height above it or not, the same row holds the view's top.
    EXPECT_EQ(bar->value() - list->rowRect(topRow).top(), intoTopRow);

    // The text keys are written out here, so the expected Khmer words do not come from
    // transactionTypeLabel.
    const QHash<QString, const char *> kmTypes{{"IN", "inventory_page.history.types.in"},
                                               {"OUT", "inventory_page.history.types.out"},
                                               {"TRANSFER", "inventory_page.history.types.transfer"},
                                               {"ADJUST", "inventory_page.history.types.adjust"}};
    const QLocale khmer(QLocale::Khmer);
    // Returns nothing because ASSERT_NE needs a void function; a failure there leaves only the
    // lambda. The row number is added to the messages to tell the calls apart.
    const auto expectKhmerRow = [&](int row) {
        QWidget *tile = list->rowWidget(row);
        ASSERT_NE(tile, nullptr) << row;
        EXPECT_EQ(labelText(tile, "transactionTypePill"), kmText(kmTypes.value(items[row].transactionType))) << row;
        const QDateTime at = items[row].createdAt->toLocalTime();
        EXPECT_EQ(labelText(tile, "transactionTime"), khmer.toString(at, QStringLiteral("MMM d, HH:mm"))) << row;
        // Makes sure the Khmer time really differs from the English one, as otherwise the check
        // above would prove nothing about the language.
        EXPECT_NE(labelText(tile, "transactionTime"), QLocale(QLocale::English).toString(at, QStringLiteral("MMM d, HH:mm")));
    };
    // The row built before the switch is built anew in its place, in view as it was.
    EXPECT_TRUE(before.isNull() || before->isHidden());
    expectKhmerRow(12);
    // The tile's rectangle is moved into the viewport's coordinates. Touching the view is enough,
    // since a row of another height may no longer fit in whole.
    EXPECT_TRUE(list->viewport()->rect().intersects(QRect(list->rowWidget(12)->mapTo(list->viewport(), QPoint()),
                                                          list->rowWidget(12)->size())));
    // A row first built after the switch, wheeling on.
    ASSERT_NE(wheelToRow(list, unbuilt), nullptr);
    expectKhmerRow(unbuilt);

    // An open detail sheet follows the switch back.
    QTest::mouseClick(list->rowWidget(unbuilt), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return openSheetNamed(QStringLiteral("transactionDetailSheet")) != nullptr; }));
    // Guarded, so that a sheet deleted by the language switch is noticed below instead of being
    // read.
    QPointer<ModalSheet> sheet = openSheetNamed(QStringLiteral("transactionDetailSheet"));
    sheet->finishAnimationForTesting();
    settle();
    // Several labels carry this name; findChild gives the first, which is the movement's id.
    EXPECT_EQ(labelText(sheet->content(), "transactionDetailLabel"), kmText("inventory_page.history.detail.transaction_id"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    settle();
    // Still open, though the tile under it was built anew.
    ASSERT_TRUE(sheet && !sheet->isClosing());
    EXPECT_EQ(labelText(sheet->content(), "transactionDetailLabel"), QStringLiteral("Movement ID"));
    EXPECT_EQ(labelText(sheet->content(), "transactionDetailType"), transactionTypeLabel(items[unbuilt].transactionType));
    EXPECT_EQ(labelText(list->rowWidget(unbuilt), "transactionTypePill"), transactionTypeLabel(items[unbuilt].transactionType));
    EXPECT_EQ(chipText(tab, QStringLiteral("historyChip_all")), QStringLiteral("All"));
    sheet->closeWith();
    settle();

    host.setContent(nullptr);
    delete opened.navigator;
}

// Takes one tab through loading, failure and empty, switching the language in each. The number of
// requests shows that only the first load and the retry reached the server.
TEST_F(HistoryStandinTest, LoadingFailedAndEmptyPanelsTakeANewLanguageWithoutAskingAgain) {
    auto scripted = scriptedRepository();
    // The first request fails and the next finds no movements. The handler reads these values when
    // a request arrives, so they are set before the tab exists.
    script.total = 0;
    script.failures = 1;
    // Without holding the answer, the loading panel could be gone before the test looks at it.
    standin.holdAnswers(QStringLiteral("scripted/inventory/transactions"));
    auto cubit = holder(scripted);
    auto *tab = new HistoryTab(cubit, mainWarehouse);
    host.setContent(tab);
    host.resize(700, 800);
    host.show();
    // One held answer means the request has reached the server and the tab is still waiting.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    auto *loading = tab->findChild<LoadingWidget *>(QStringLiteral("historyLoading"));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->messageLabel()->text(), QStringLiteral("Loading stock movements\u2026"));
    Localization::instance().setLanguage(QStringLiteral("km"));
    // Checked before events are processed: the same label must take the new text at once.
    EXPECT_EQ(loading->messageLabel()->text(), kmText("inventory_page.history.loading"));
    settle();
    EXPECT_EQ(chipText(tab, QStringLiteral("historyChip_OUT")), kmText("inventory_page.history.types.out"));

    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<history_state::Failure>(cubit->state()); }));
    settle();
    // Searches anew on each call, because the error view may be replaced between two checks.
    const auto errorShown = [&] { return tab->findChild<ErrorView *>(QStringLiteral("historyError")); };
    ASSERT_NE(errorShown(), nullptr);
    // The panel shows the app's own text for a server error, not the "History is down" of the
    // answer.
    EXPECT_EQ(errorShown()->messageLabel()->text(), kmText("error.server"));
    Localization::instance().setLanguage(QStringLiteral("en"));
    settle();
    EXPECT_TRUE(std::holds_alternative<history_state::Failure>(cubit->state()));
    ErrorView *error = errorShown();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->messageLabel()->text(), i18n(QStringLiteral("error.server")));
    // Guards against both languages having the same text, which would hide a missed switch.
    EXPECT_NE(error->messageLabel()->text(), kmText("error.server"));
    ASSERT_NE(error->retryButton(), nullptr);
    EXPECT_EQ(error->retryButton()->label(), QStringLiteral("Retry"));
    EXPECT_EQ(historyRequests().size(), 1);

    // The one scripted failure is used up, so the retry gets an empty page and ends as loaded.
    QTest::mouseClick(error->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return isLoaded(*cubit); }));
    settle();
    auto *empty = tab->findChild<QWidget *>(QStringLiteral("historyEmpty"));
    ASSERT_NE(empty, nullptr);
    Localization::instance().setLanguage(QStringLiteral("km"));
    EXPECT_EQ(empty->findChild<EmptyView *>()->messageLabel()->text(), kmText("inventory_page.history.empty"));
    settle();
    // The same widget is still there after pending deletions, so the panel was relabelled and not
    // rebuilt.
    EXPECT_EQ(tab->findChild<QWidget *>(QStringLiteral("historyEmpty")), empty);
    // The failed request and the retry; the three language switches added none.
    EXPECT_EQ(historyRequests().size(), 2);
}

} // namespace
