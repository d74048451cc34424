// The financial report tab's loads at the stand-in: channel segments, a custom range confirmed, a
// failed first load, the export, a reader without export, the tab removed mid-read, and
// screenshots.

#include "financial_tab_fixture.h"

namespace financial_report_tab_test {

// Walks through the channel choices and checks that a click alone sends the new channel while the
// period stays the same.
TEST_F(FinancialTabStandin, ChannelSegmentsLoadAtOnceAndOnlyAllShowsTheChannelCards) {
    signInAsOwner();
    openTab();
    waitForLoad();
    EXPECT_TRUE(tab->channelSegment(SalesChannelFilter::all)->isChecked());
    EXPECT_EQ(tab->channelSegment(SalesChannelFilter::online)->text(), QStringLiteral("Online"));
    // The start date of the first load, kept to show that later loads do not move the period.
    const QString from = sentFrom();
    // All comes last because it is already the opening choice; after pos, choosing it is a real
    // change and has to bring the channel cards back. For it the sent channel is expected to be
    // empty.
    const struct {
        SalesChannelFilter channel;
        const char *sent;
        bool cards;
    } steps[] = {
        {SalesChannelFilter::online, "online", false},
        {SalesChannelFilter::pos, "pos", false},
        {SalesChannelFilter::all, "", true},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.sent);
        loadBy([&] { click(tab->channelSegment(step.channel)); });
        EXPECT_EQ(sentChannel(), QString::fromLatin1(step.sent));
        EXPECT_EQ(sentFrom(), from);  // the period stays
        EXPECT_TRUE(tab->channelSegment(step.channel)->isChecked());
        EXPECT_EQ(cubit->state().filter.channel, step.channel);
        // Compared as a boolean both ways, so cards left over from the previous channel fail the
        // step as surely as missing ones.
        EXPECT_EQ(tab->section(QStringLiteral("financialChannelCards")) != nullptr, step.cards);
        EXPECT_TRUE(tab->section(QStringLiteral("financialIncomeStatement")));
    }
}

// Takes the picker through cancel, confirm and edit, then leaves the custom range for a month. The
// parts build on each other: the edit step needs the range confirmed before it.
TEST_F(FinancialTabStandin, ACustomRangeLoadsOnlyWhenConfirmed) {
    signInAsOwner();
    // Today is fixed before the tab opens, because the opening month, the calendar's last day and
    // the range text all follow from it.
    reports::setReportTodayForTesting(QDate(2025, 3, 14));
    openTab();
    waitForLoad();
    // Drops the first load's request, so an empty list further down means that the picker itself
    // sent nothing.
    standin.clearRequests();

    // Cancelled: the period and the drop-down stay, nothing is sent.
    choosePeriodEntry(QStringLiteral("custom"));
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    // Picking the custom entry merely opens the sheet; the drop-down goes on naming the month in
    // force until a range is confirmed.
    EXPECT_EQ(tab->periodBox()->currentData().toString(), QStringLiteral("2025-03"));
    auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2025, 3, 14));
    // Opened on the shown month up to today.
    EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 14));
    EXPECT_EQ(financialLabelText(sheet->content(), QStringLiteral("dateRangePickerRange")), QStringLiteral("Mar 1 \u2013 Mar 14"));
    click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeCancel")));
    // A request that should not come cannot be waited for, so it gets 100 ms to show itself before
    // the list is checked.
    report_tab_fixture::reportSettle(std::chrono::milliseconds(100));
    EXPECT_TRUE(statementReads().isEmpty());
    EXPECT_EQ(tab->periodKey(), QStringLiteral("2025-03"));
    EXPECT_FALSE(tab->customLine()->isVisible());

    // Confirmed: the custom period with its line, loaded at once.
    choosePeriodEntry(QStringLiteral("custom"));
    // This is a second sheet. Both sheet and calendar are looked up again, since the earlier
    // pointers belong to the cancelled one.
    sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    // Emitting clicked stands in for the mouse on a day cell: the first day starts the range, the
    // second ends it. The range crosses a new year, so its month number falls from 12 to 2 while
    // the dates still run forward.
    Q_EMIT calendar->clicked(QDate(2024, 12, 20));
    Q_EMIT calendar->clicked(QDate(2025, 2, 5));
    loadBy([&] { click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm"))); });
    EXPECT_EQ(sentFrom(), QStringLiteral("2024-12-20"));
    EXPECT_EQ(sentTo(), QStringLiteral("2025-02-05"));
    EXPECT_EQ(tab->periodKey(), QStringLiteral("custom"));
    EXPECT_EQ(tab->periodBox()->currentText(), QStringLiteral("Custom range"));
    ASSERT_TRUE(tab->customLine()->isVisible());
    // The tab's own line gives the years, which the picker's text for the same range leaves out.
    EXPECT_EQ(tab->customRangeLabel()->text(), QStringLiteral("20 Dec 2024 \u2013 05 Feb 2025"));
    EXPECT_EQ(tab->editRangeButton()->text(), QStringLiteral("Edit range"));

    // Edit range opens on the picked range; a month choice leaves the custom line.
    click(tab->editRangeButton());
    sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    // The calendar selects the end of the range, as it did for the month, not its start.
    EXPECT_EQ(sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"))->selectedDate(), QDate(2025, 2, 5));
    EXPECT_EQ(financialLabelText(sheet->content(), QStringLiteral("dateRangePickerRange")), QStringLiteral("Dec 20 \u2013 Feb 5"));
    click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeCancel")));
    // The cancelled sheet has to be on its way out before the drop-down beneath it is used.
    ASSERT_TRUE(waitUntil([&] { return sheet->isClosing(); }));
    loadBy([&] { choosePeriodEntry(QStringLiteral("2025-01")); });
    EXPECT_EQ(sentFrom(), QStringLiteral("2025-01-01"));
    EXPECT_EQ(sentTo(), QStringLiteral("2025-01-31"));
    EXPECT_FALSE(tab->customLine()->isVisible());
    // Choosing a month hides the custom line but does not discard the range that was picked.
    EXPECT_EQ(tab->customRange(), (DateRange{QDate(2024, 12, 20), QDate(2025, 2, 5)}));
}

// The retry is made against the same dead address, so it must fail again. That shows it really
// reads and does not merely redraw the old error.
TEST_F(FinancialTabStandin, AFailedFirstLoadShowsTheErrorViewAndRetryReadsAgain) {
    signInAsOwner();
    QUrl dead = standin.baseUrl();
    {
        // Port 0 lets the system pick a free port. The server closes at the end of this block,
        // after which connections to that port are refused.
        QTcpServer probe;  // a loopback port nothing listens on any more
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        dead.setPort(probe.serverPort());
    }
    openTab({1440, 900}, std::make_shared<reports::ReportsRepositoryImpl>(clientAt(dead)));
    waitForLoad();
    // Fatal, because the lines below dereference errorMessage.
    ASSERT_EQ(cubit->state().status, FinancialStatus::error);
    EXPECT_EQ(tab->content(), Content::error);
    EXPECT_EQ(tab->errorMessageLabel()->text(), *cubit->state().errorMessage);
    EXPECT_EQ(tab->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_FALSE(tab->exportBar()->isVisible());
    EXPECT_TRUE(reportHasMessage(host, *cubit->state().errorMessage));

    const auto filter = cubit->state().filter;
    std::vector<FinancialStatus> seen;
    QObject context;
    // Attached after the first failure, so seen begins with the retry. The context is declared
    // after seen and is therefore destroyed before it.
    cubit->listen(&context, [&seen](const auto &, const auto &now) { seen.push_back(now.status); });
    click(tab->retryButton());
    // Two changes are expected, loading and then error. Waiting for the error status alone would
    // end at once, as the state is still error from the first load.
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0], FinancialStatus::loading);
    EXPECT_EQ(seen[1], FinancialStatus::error);
    EXPECT_EQ(cubit->state().filter, filter);
    EXPECT_EQ(tab->content(), Content::error);
}

// Exports twice on one open tab, once to a good path and once to a path that cannot exist, and
// follows the export bar through both.
TEST_F(FinancialTabStandin, ExportWritesTheFileShowsThePathAndTheBarComesBack) {
    signInAsOwner();
    openTab();
    waitForLoad();
    // One state change, with what the export bar showed at that moment.
    struct Seen {
        FinancialStatus status;
        bool spinner;
        bool button;
    };
    std::vector<Seen> seen;
    QObject context;
    // The widgets are read inside the listener because the exporting state may be over before a
    // poll sees it. The expectations therefore also need the tab to have redrawn itself by the
    // time this listener runs.
    cubit->listen(&context, [&](const auto &, const auto &now) {
        seen.push_back({now.status, tab->exportSpinner()->isVisible(), tab->exportButton()->isVisible()});
    });
    // The order matters: the second path uses financial.csv as a folder, and it is the first case
    // that creates it as a file.
    const struct {
        const char *name;
        QString path;
        bool succeeds;
    } cases[] = {
        {"written", folder.filePath(QStringLiteral("financial.csv")), true},
        {"a folder that is a file", folder.filePath(QStringLiteral("financial.csv/inner.csv")), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // Turns null by itself if the sheet is deleted, which the wait at the end of the round
        // relies on.
        QPointer<ModalSheet> sheet;
        // Created before the export starts, because exported is a passing status that soon gives
        // way to loaded and could be missed by looking at the state.
        testing_support::PassedStatuses statuses(&*cubit);
        report_tab_fixture::ReportMessageLog shown;
        // A fatal failure inside exportTo returns from that helper alone; this wrapper ends the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(exportTo(tab->exportButton(), c.path, sheet));
        EXPECT_TRUE(dialogs->offers.last().suggestedName.startsWith(QStringLiteral("financial_report_")));
        if (c.succeeds) {
            ASSERT_TRUE(waitUntil([&] { return statuses.passed(FinancialStatus::exported); }));
            EXPECT_TRUE(QFile::exists(c.path));
            EXPECT_GT(reportCsvRows(c.path), 10);
            EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Exported to ") + c.path));
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == FinancialStatus::loaded; }));
            // At least exporting, exported and loaded. The first and the last are checked, and the
            // ones between are left open.
            ASSERT_GE(seen.size(), 3u);
            EXPECT_EQ(seen[0].status, FinancialStatus::exporting);
            EXPECT_TRUE(seen[0].spinner);
            EXPECT_FALSE(seen[0].button);
            EXPECT_EQ(seen.back().status, FinancialStatus::loaded);
            EXPECT_FALSE(seen.back().spinner);
            EXPECT_TRUE(seen.back().button);
            EXPECT_TRUE(tab->exportButton()->isEnabled());
        } else {
            // A failed export sets the error status but, unlike a failed first load, leaves the
            // report on screen and the button ready for another try.
            ASSERT_TRUE(waitUntil([&] { return cubit->state().status == FinancialStatus::error; }));
            EXPECT_TRUE(cubit->state().errorMessage->startsWith(QStringLiteral("Export failed: ")));
            EXPECT_TRUE(reportHasMessage(host, QStringLiteral("Export failed: ")));
            EXPECT_EQ(tab->content(), Content::report);
            EXPECT_TRUE(tab->section(QStringLiteral("financialIncomeStatement")));
            EXPECT_TRUE(tab->exportButton()->isVisible());
            EXPECT_TRUE(tab->exportButton()->isEnabled());
        }
        // Lets the sheet go before the next case opens its own; a deleted sheet counts as gone.
        waitUntil([&] { return !sheet || sheet->isClosing(); });
        QCoreApplication::processEvents();
    }
}

TEST_F(FinancialTabStandin, AReaderOfTheFiguresSeesTheStatementWithoutAnExportButton) {
    signInAsFigureReader();
    openTab();
    waitForLoad();
    ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
    EXPECT_TRUE(tab->section(QStringLiteral("financialIncomeStatement")));
    // The bar stays for this reader; it is the guard that takes the button away.
    EXPECT_TRUE(tab->exportBar()->isVisible());
    EXPECT_FALSE(tab->exportGuard()->isAllowed());
    EXPECT_FALSE(tab->exportButton()->isVisible());
}

TEST_F(FinancialTabStandin, RemovingTheTabWhileItsReadOrItsPickerIsOpenIsSafe) {
    signInAsOwner();
    ASSERT_NO_FATAL_FAILURE(removeTabWhileHeld(QStringLiteral("reports/financial"), [&] { openTab(); }));
    // The cubit outlives the tab: the held read still completes and its report lands in the state,
    // with no tab left to draw it.
    ASSERT_TRUE(waitUntil([this] { return cubit->state().status == FinancialStatus::loaded; }));
    EXPECT_TRUE(cubit->state().report);
    closeTab();

    // The picker answers after its tab has gone: nothing is loaded.
    openTab();
    waitForLoad();
    choosePeriodEntry(QStringLiteral("custom"));
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    Q_EMIT calendar->clicked(QDate(2025, 1, 1));
    Q_EMIT calendar->clicked(QDate(2025, 1, 2));
    // Deleting the tab may take the sheet and this button with it. The pointer then turns null and
    // the click is skipped, so both outcomes are accepted.
    QPointer<QPushButton> confirm = sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm"));
    ASSERT_TRUE(confirm);
    standin.clearRequests();
    // Deleted on the spot and not through deleteLater, so the tab is already gone when the picker
    // answers.
    delete tab.data();
    QCoreApplication::processEvents();
    if (confirm) click(confirm);
    report_tab_fixture::reportSettle(std::chrono::milliseconds(100));
    EXPECT_TRUE(statementReads().isEmpty());
}

TEST_F(FinancialTabStandin, Screenshots) {
    signInAsOwner();
    const report_tab_fixture::ReportLightTheme theme;
    for (const auto &shot : report_tab_fixture::kReportShots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        // Set before the tab opens, so its texts are built in this language from the start.
        Localization::instance().setLanguage(language);
        openTab(shot.size, craftedRepository());
        waitForLoad();
        ASSERT_EQ(cubit->state().status, FinancialStatus::loaded);
        // No key shows as itself.
        for (auto *label : tab->findChildren<QLabel *>())
            EXPECT_FALSE(label->text().startsWith(QStringLiteral("reports."))) << label->text().toStdString();
        for (auto *button : tab->findChildren<QAbstractButton *>())
            EXPECT_FALSE(button->text().startsWith(QStringLiteral("reports."))) << button->text().toStdString();
        // The cards keep inside the window.
        for (const char *name : {"financialIncomeStatement", "financialPieCard", "financialChannelCards"}) {
            auto *part = tab->section(QString::fromLatin1(name));
            ASSERT_TRUE(part) << name;
            // The point at x = width lies one past the card's last pixel, so a value equal to the
            // window's width still fits.
            EXPECT_LE(part->mapTo(host, QPoint(part->width(), 0)).x(), shot.size.width()) << name;
        }
        // Waits out the refresher's overlay animation, so the picture does not catch it half way.
        QTest::qWait(EasyRefresher::overlayAnimationMs);
        // Each arg fills the lowest placeholder left: km at 1440 by 900 would give
        // financial_report_tab_km_1440x900.png.
        testing_support::saveScreenshot(host, QStringLiteral("financial_report_tab_%1_%2x%3.png")
                                                  .arg(language)
                                                  .arg(shot.size.width())
                                                  .arg(shot.size.height()));
        // And scrolled to the channel cards at the end.
        auto *list = qobject_cast<QAbstractScrollArea *>(tab->refresher()->content());
        ASSERT_TRUE(list);
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        testing_support::saveScreenshot(host, QStringLiteral("financial_report_tab_%1_%2x%3_end.png")
                                                  .arg(language)
                                                  .arg(shot.size.width())
                                                  .arg(shot.size.height()));
        closeTab();
    }
}

} // namespace financial_report_tab_test
