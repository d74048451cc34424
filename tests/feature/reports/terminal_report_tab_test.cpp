// The terminal report tab over the real holder, repository and export service at the stand-in.
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/platform/plugin_registry.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_controls.h"
#include "feature/reports/presentation/terminal_report_cubit.h"
#include "feature/reports/presentation/terminal_report_tab.h"
#include "report_tab_fixture.h"
#include "marketplace_server.h"
#include "backend.h"
#include "store/document_store.h"
#include "support/passed_statuses.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/recording_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace terminal_report_tab_test {

using namespace reports;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;
using report_tab_fixture::reportCsvRows;
using report_tab_fixture::reportMessageCards;

QString terminalCardText(QWidget *card, const char *name) {
    auto *label = card->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

struct TerminalTabStandin : report_tab_fixture::ReportTabStandin<TerminalReportCubit, TerminalReportTab> {
    std::shared_ptr<ReportsRepositoryImpl> repo;
    std::shared_ptr<DataExportService> exporter = std::make_shared<DataExportService>();

    // The base goes first because the repository is built from the api member, which this struct
    // does not set itself.
    void SetUp() override {
        ReportTabStandin::SetUp();
        repo = std::make_shared<ReportsRepositoryImpl>(api);
    }
    // Builds a new cubit and shows a tab over it. A null source falls back to repo; the
    // failed-load test passes a repository aimed at a dead port instead. Loading is still under
    // way when this returns, so waitForLoad has to follow before cards are read.
    void openTab(int width = 1440, int height = 900, std::shared_ptr<ReportsRepository> source = {}) {
        showTab(std::make_shared<TerminalReportCubit>(source ? source : repo, exporter), QSize(width, height));
    }
    // Counts both a success and a failure as the end of a load, so a test expecting an error can
    // use the same wait. A status left from an earlier load also satisfies it, so after a click
    // that reloads, wait for the new request first.
    bool settled() const {
        const auto status = cubit->state().status;
        return status == ReportStatus::loaded || status == ReportStatus::error;
    }
    // A fatal assertion in a helper ends only the helper: on a timeout the failure is recorded and
    // the calling test carries on with its next line.
    void waitForLoad() { ASSERT_TRUE(waitUntil([this] { return settled(); })); }
    // Returns the reads recorded since the last clearRequests, so tests clear first and then
    // expect an exact count.
    QList<standin::RecordedRequest> terminalReads() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/terminals"));
    }
    void addTerminal(const QString &store, standin::Json fields) {
        fields["store_id"] = store.toStdString();
        standin.server().backend().documents().create(QStringLiteral("pos_terminals"), std::move(fields));
    }
};

TEST_F(TerminalTabStandin, LoadedTerminalsShowCardsSummaryAndFooter) {
    signInAsOwner();
    const auto expected = await(repo->getTerminalReport({}));
    ASSERT_FALSE(expected.records.isEmpty());
    // The comparison read above went through the same server; without this it would be counted
    // next to the tab's own first load.
    standin.clearRequests();
    openTab();
    // Checked before any wait, while the first read is unanswered: Apply must be disabled during a
    // load and come back afterwards.
    EXPECT_EQ(tab->contentKind(), QStringLiteral("loading"));
    EXPECT_FALSE(tab->applyButton()->isEnabled());
    waitForLoad();

    // The first load asks for all dates, page 1 of 50.
    const auto sent = terminalReads();
    // Fatal, because the lines below index the first request.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("limit")), QStringLiteral("50"));
    EXPECT_FALSE(testing_support::queryKeys(sent[0]).contains(QStringLiteral("date_from")));

    EXPECT_EQ(tab->contentKind(), QStringLiteral("list"));
    EXPECT_TRUE(tab->applyButton()->isEnabled());
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("All dates"));
    const auto cards = tab->cards();
    ASSERT_EQ(cards.size(), expected.records.size());
    // The expected totals are added up from the rows themselves, so the sales and revenue chips
    // are checked as sums over the loaded records.
    int sales = 0;
    double revenue = 0;
    for (const auto &row : expected.records) {
        sales += row.salesCount;
        revenue += row.totalRevenue;
    }
    ASSERT_TRUE(tab->summaryStrip()->isVisible());
    EXPECT_EQ(tab->summaryChip(0)->valueLabel()->text(), QString::number(expected.records.size()));
    EXPECT_EQ(tab->summaryChip(1)->valueLabel()->text(), QString::number(sales));
    EXPECT_EQ(tab->summaryChip(2)->valueLabel()->text(), MoneyFormatter::formatUsd(revenue));
    EXPECT_EQ(tab->summaryChip(2)->labelLabel()->text(), QStringLiteral("Revenue"));

    // Cards in the server's order, each with its figures.
    for (qsizetype i = 0; i < cards.size(); ++i) {
        const auto &row = expected.records[i];
        SCOPED_TRACE(row.terminalId.toStdString());
        // A row without a name is titled with its terminal id, the same fallback the card has to
        // make.
        EXPECT_EQ(terminalCardText(cards[i], "terminalTitle"), row.terminalName.value_or(row.terminalId));
        EXPECT_EQ(terminalCardText(cards[i], "metricRevenue"), MoneyFormatter::formatUsd(row.totalRevenue));
        EXPECT_EQ(terminalCardText(cards[i], "metricSales"), QString::number(row.salesCount));
        EXPECT_EQ(terminalCardText(cards[i], "metricAverage"), MoneyFormatter::formatUsd(row.averageSale));
        EXPECT_EQ(terminalCardText(cards[i], "metricShifts"), QString::number(row.shiftsCount));
        // The pill joins its caption and the amount with two spaces, and the comparison is exact.
        EXPECT_EQ(terminalCardText(cards[i], "pillCash"), QStringLiteral("Cash  ") + MoneyFormatter::formatUsd(row.cashSales));
        EXPECT_EQ(terminalCardText(cards[i], "pillQr"), QStringLiteral("QR  ") + MoneyFormatter::formatUsd(row.qrSales));
    }
    ASSERT_TRUE(tab->bottomBar()->isVisible());
    EXPECT_EQ(tab->bottomBar()->showingLabel()->text(),
              QStringLiteral("Showing %1 of %2").arg(expected.records.size()).arg(expected.total));
    EXPECT_FALSE(tab->bottomBar()->loadMoreButton()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->exportButton()->isVisible());
    EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
}

TEST_F(TerminalTabStandin, MoreThanFiftyTerminalsShowFiftyCardsOfTheTotalWithoutLoadMore) {
    signInAsOwner();
    // Afterwards the owner has 51 terminals, one more than the page limit of 50.
    fillToExactCounts();
    openTab();
    waitForLoad();
    EXPECT_EQ(tab->cards().size(), 50);
    // The chip counts the loaded cards, not the server's total: 50 here, while the footer names
    // both numbers.
    EXPECT_EQ(tab->summaryChip(0)->valueLabel()->text(), QStringLiteral("50"));
    EXPECT_EQ(tab->bottomBar()->showingLabel()->text(), QStringLiteral("Showing 50 of 51"));
    EXPECT_FALSE(tab->bottomBar()->loadMoreButton()->isVisible());
    // One read in all shows that the tab did not fetch a second page for the remaining terminal.
    EXPECT_EQ(terminalReads().size(), 1);
}

TEST_F(TerminalTabStandin, TitleCodeAndStatusChipFallBackAsTheRowSays) {
    signInAsShop();
    const QString bb01 = demo::storeBattambangId();
    // Each case pairs the stored fields with what the card must show. An empty or null code leaves
    // the code label out. Only the lower-case "active" turns the chip green: a stored "Active"
    // reads the same but stays plain, "maintenance" is shown as stored, and a null status becomes
    // a dash.
    const struct {
        const char *name;
        standin::Json fields;
        const char *code;
        const char *chip;
        bool green;
    } cases[] = {
        {"Front till", {{"name", "Front till"}, {"code", "BB01-T9"}, {"status", "active"}}, "BB01-T9", "Active", true},
        {"Capital till", {{"name", "Capital till"}, {"code", ""}, {"status", "Active"}}, "<none>", "Active", false},
        {"Spare till", {{"name", "Spare till"}, {"code", "BB01-T8"}, {"status", "maintenance"}}, "BB01-T8", "maintenance", false},
        {"", {{"name", nullptr}, {"code", nullptr}, {"status", nullptr}}, "<none>", "\u2014", false},
    };
    for (const auto &c : cases) addTerminal(bb01, c.fields);
    // Read after the terminals are added and before the tab opens, so the rows and the cards
    // describe the same data in the same order.
    const auto rows = await(repo->getTerminalReport({})).records;
    openTab();
    waitForLoad();
    const auto cards = tab->cards();
    // Both size checks are fatal because the loop indexes rows and cards by position, counted back
    // from the end.
    ASSERT_EQ(cards.size(), rows.size());
    ASSERT_GE(rows.size(), 4);
    // With 6 rows, for example, first is 2 and the cases map to cards 2 to 5.
    const qsizetype first = rows.size() - 4;  // the added ones come last
    for (qsizetype i = 0; i < 4; ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(i);
        const auto &row = rows[first + i];
        // An empty name in the case table means that the terminal id is expected as the title.
        const QString title = *c.name ? QString::fromUtf8(c.name) : row.terminalId;
        EXPECT_FALSE(row.terminalId.isEmpty());
        EXPECT_EQ(terminalCardText(cards[first + i], "terminalTitle"), title);
        EXPECT_EQ(terminalCardText(cards[first + i], "terminalCode"), QString::fromUtf8(c.code));
        EXPECT_EQ(terminalCardText(cards[first + i], "terminalStatus"), QString::fromUtf8(c.chip));
        auto *chip = cards[first + i]->findChild<QLabel *>(QStringLiteral("terminalStatus"));
        // The colour is read through the chip's "active" property, since the first two cases have
        // identical text and differ only here.
        EXPECT_EQ(chip->property("active").toBool(), c.green);
    }
    // The BB01 manager sees the figures but may not export them.
    ASSERT_TRUE(tab->bottomBar()->isVisible());
    // The footer itself stays for this account; only its export button is hidden.
    EXPECT_TRUE(tab->bottomBar()->showingLabel()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->exportButton()->isVisible());
}

TEST_F(TerminalTabStandin, ARangeIsSentOnlyOnApplyAndClearReloadsAllDates) {
    signInAsOwner();
    openTab();
    waitForLoad();
    // Drops the first load's request so that the counts below start from zero.
    standin.clearRequests();

    click(tab->rangeButton());
    auto *sheet = testing_support::waitForSheetNamed(host, QStringLiteral("dateRangePicker"));
    ASSERT_TRUE(sheet);
    auto *calendar = sheet->findChild<QCalendarWidget *>(QStringLiteral("dateRangeCalendar"));
    ASSERT_TRUE(calendar);
    // The picker allows days from the start of 2020 up to today, and the March 2025 days used
    // below lie inside that.
    EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate::currentDate());
    // The calendar's signal is emitted directly, so the test needs no pixel position of a day
    // cell. The first day opens the range and the second closes it.
    Q_EMIT calendar->clicked(QDate(2025, 3, 1));
    Q_EMIT calendar->clicked(QDate(2025, 3, 31));
    click(sheet->findChild<QPushButton *>(QStringLiteral("dateRangeConfirm")));
    ASSERT_TRUE(waitUntil([&] { return tab->selectedRange().has_value(); }));
    // Both ends fall in 2025, and the year is printed once, after the end date.
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("01 Mar \u2013 31 Mar 2025"));
    // A request that must not happen cannot be waited for, so a stray one gets 50 ms to turn up
    // before the list is checked.
    report_tab_fixture::reportSettle(std::chrono::milliseconds(50));
    EXPECT_TRUE(terminalReads().isEmpty());  // chosen, not applied

    click(tab->applyButton());
    // The status is still loaded from the first read, so waitForLoad alone could return before the
    // new request is made. If the request never comes, the size check below fails.
    waitUntil([this] { return !terminalReads().isEmpty(); });
    waitForLoad();
    auto sent = terminalReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("date_from")), QStringLiteral("2025-03-01"));
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("date_to")), QStringLiteral("2025-03-31"));
    // The dates travel as plain days, so the UTC offset goes with them to say where those days
    // begin and end.
    EXPECT_EQ(testing_support::queryValue(sent[0], QStringLiteral("tz")), QStringLiteral("+07:00"));
    EXPECT_EQ(cubit->state().filter.dateFrom, QStringLiteral("2025-03-01"));

    standin.clearRequests();
    click(tab->clearButton());
    // The selection and the button text are reset within the click; the reload follows on its own,
    // without Apply.
    EXPECT_FALSE(tab->selectedRange());
    EXPECT_EQ(tab->rangeButton()->text(), QStringLiteral("All dates"));
    ASSERT_TRUE(waitUntil([this] { return !terminalReads().isEmpty(); }));
    waitForLoad();
    sent = terminalReads();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_FALSE(testing_support::queryKeys(sent[0]).contains(QStringLiteral("date_from")));
    EXPECT_FALSE(cubit->state().filter.dateFrom);
}

TEST_F(TerminalTabStandin, AFailedFirstLoadOffersOnlyRetryAndSaysWhy) {
    signInAsOwner();
    // A loopback port that nothing listens on any more.
    QUrl dead = standin.baseUrl();
    {
        // Port 0 lets the system pick a free port. The probe stops listening when it is destroyed
        // at the closing brace, so a later connection there is refused quickly instead of running
        // into a timeout.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        dead.setPort(probe.serverPort());
    }
    // Created before the tab opens, so that the message from the very first load is caught.
    report_tab_fixture::ReportMessageLog log;
    openTab(1440, 900, std::make_shared<ReportsRepositoryImpl>(clientAt(dead)));
    waitForLoad();
    ASSERT_EQ(cubit->state().status, ReportStatus::error);
    EXPECT_EQ(tab->contentKind(), QStringLiteral("retry"));
    EXPECT_TRUE(tab->retryButton()->isVisible());
    EXPECT_EQ(tab->retryButton()->text(), QStringLiteral("Retry"));
    EXPECT_FALSE(tab->summaryStrip()->isVisible());
    EXPECT_FALSE(tab->bottomBar()->isVisible());
    EXPECT_TRUE(tab->cards().isEmpty());
    const auto messages = log.texts();
    ASSERT_EQ(messages.size(), 1);
    // The card may wrap the cubit's error in other words, so the test asks only that the error is
    // contained in it.
    EXPECT_TRUE(messages[0].contains(*cubit->state().errorMessage)) << messages[0].toStdString();

    // Retry loads again: loading, then the failure once more.
    std::vector<ReportStatus> seen;
    QObject context;
    // Registered after the first failure has settled, so seen holds just the states caused by the
    // retry.
    cubit->listen(&context, [&seen](const auto &, const auto &now) { seen.push_back(now.status); });
    click(tab->retryButton());
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[0], ReportStatus::loading);
    EXPECT_EQ(seen[1], ReportStatus::error);
    // Each failure shows its own message: one from the first load and one from the retry.
    EXPECT_EQ(log.texts().size(), 2);
}

TEST_F(TerminalTabStandin, ExportWritesTheFileShowsThePathAndTheFooterComesBack) {
    signInAsOwner();
    openTab();
    waitForLoad();
    const auto rows = cubit->state().records.size();
    // The bar as the tab drew it for every state.
    struct Seen {
        ReportStatus status;
        // Read from the button's "busy" property, separately from whether it is enabled.
        bool busy;
        bool enabled;
    };
    std::vector<Seen> seen;
    QObject context;
    // The button is sampled at the moment of each state change; looking at it after the export
    // would show only the final, enabled state.
    cubit->listen(&context, [&](const auto &, const auto &now) {
        auto *button = tab->bottomBar()->exportButton();
        seen.push_back({now.status, button->property("busy").toBool(), button->isEnabled()});
    });

    const QString path = folder.filePath(QStringLiteral("terminals.csv"));
    // The answer must be queued before the export runs, because it stands in for the path a user
    // would pick in the save dialog.
    dialogs->answers = {path};
    QPointer<ModalSheet> sheet = openExportSheet(tab->bottomBar()->exportButton());
    ASSERT_TRUE(sheet);
    auto *dialog = exportDialogOf(sheet);
    ASSERT_TRUE(dialog);
    // Opening the options sheet must not ask for a file yet; performExport does that.
    EXPECT_TRUE(dialogs->offers.isEmpty());
    // The exported status is passed through on the way back to loaded, so polling the current
    // state could miss it. The recorder is attached before the export starts.
    testing_support::PassedStatuses statuses(&*cubit);
    report_tab_fixture::ReportMessageLog shown;
    dialog->performExport();
    ASSERT_TRUE(waitUntil([&] { return statuses.passed(ReportStatus::exported); }));
    ASSERT_EQ(dialogs->offers.size(), 1);
    EXPECT_TRUE(dialogs->offers[0].suggestedName.startsWith(QStringLiteral("terminal_report_")));
    EXPECT_TRUE(QFile::exists(path));
    // Strictly more rows than records, since the file holds more than the terminals' own lines.
    EXPECT_GT(reportCsvRows(path), static_cast<int>(rows));
    EXPECT_TRUE(shown.texts().join(u'\n').contains(QStringLiteral("Exported to ") + path));

    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::loaded; }));
    // At least exporting, exported and loaded. The first and last samples are checked here; the
    // middle status was confirmed by the recorder above.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].status, ReportStatus::exporting);
    EXPECT_TRUE(seen[0].busy);
    EXPECT_FALSE(seen[0].enabled);
    EXPECT_EQ(seen.back().status, ReportStatus::loaded);
    EXPECT_FALSE(seen.back().busy);
    EXPECT_TRUE(seen.back().enabled);
    EXPECT_EQ(tab->cards().size(), rows);
}

TEST_F(TerminalTabStandin, AFailedExportKeepsTheCardsAndSaysExportFailed) {
    signInAsOwner();
    openTab();
    waitForLoad();
    const auto rows = tab->cards().size();
    // The folders in this path were never created, so the dialog's answer is accepted and the
    // failure comes when the file is written.
    dialogs->answers = {folder.filePath(QStringLiteral("missing/folder/terminals.csv"))};
    QPointer<ModalSheet> sheet = openExportSheet(tab->bottomBar()->exportButton());
    ASSERT_TRUE(sheet);
    exportDialogOf(sheet)->performExport();
    ASSERT_TRUE(waitUntil([&] { return cubit->state().status == ReportStatus::error; }));
    ASSERT_TRUE(cubit->state().errorMessage);
    EXPECT_TRUE(cubit->state().errorMessage->startsWith(QStringLiteral("Export failed: ")));
    EXPECT_TRUE(reportMessageCards(host).join(u'\n').contains(QStringLiteral("Export failed: ")));
    // The status is error here as it was after the failed first load, yet the list stays because
    // records are already loaded; the retry view belongs to a load that brought none.
    EXPECT_EQ(tab->contentKind(), QStringLiteral("list"));
    EXPECT_EQ(tab->cards().size(), rows);
    EXPECT_TRUE(tab->bottomBar()->exportButton()->isEnabled());
}

TEST_F(TerminalTabStandin, RemovingTheTabWhileItsReadIsHeldIsSafe) {
    signInAsOwner();
    // The macro stops the test when an assertion inside the helper fails, which would otherwise
    // end only the helper.
    ASSERT_NO_FATAL_FAILURE(removeTabWhileHeld(QStringLiteral("reports/terminals"), [&] { openTab(); }));
    // The cubit outlives the tab: the held read still completes and its records are stored with no
    // widget left to show them.
    ASSERT_TRUE(waitUntil([this] { return cubit->state().status == ReportStatus::loaded; }));
    EXPECT_FALSE(cubit->state().records.isEmpty());
    EXPECT_FALSE(tab);
}

TEST_F(TerminalTabStandin, Screenshots) {
    signInAsOwner();
    // Kept in a named variable so that it lives until the end of the test and covers all the
    // shots.
    const report_tab_fixture::ReportLightTheme theme;
    const struct {
        const char *language;
        int width;
        int height;
    } shots[] = {{"en", 1440, 900}, {"en", 800, 1000}, {"km", 1440, 900}, {"km", 800, 1000}};
    for (const auto &shot : shots) {
        const QString language = QString::fromLatin1(shot.language);
        SCOPED_TRACE(shot.language);
        // Set before the tab is built, so its texts are created in this language.
        Localization::instance().setLanguage(language);
        // Each shot gets a fresh window: the previous host and cubit are put away before openTab
        // makes new ones. On the first pass there is no cubit yet, hence the check.
        delete host;
        if (cubit) cubit->close();
        openTab(shot.width, shot.height);
        waitForLoad();
        // A label beginning with "reports." would be a translation key shown in place of its text.
        EXPECT_FALSE(tab->summaryChip(0)->labelLabel()->text().startsWith(QStringLiteral("reports.")));
        EXPECT_FALSE(terminalCardText(tab->cards().value(0), "pillCard").startsWith(QStringLiteral("reports.")));
        // The pills of a card stay inside it.
        auto *card = tab->cards().value(0);
        auto *last = card->findChild<QLabel *>(QStringLiteral("pillQr"));
        // Maps the right edge of the pill into the card's coordinates: a pill at x 300 that is 80
        // wide ends at 380, which must not exceed the card's width.
        EXPECT_LE(last->mapTo(card, QPoint(last->width(), 0)).x(), card->width());
        // Language and width are enough to give each of the four shots its own file name.
        testing_support::saveScreenshot(host,
                                        QStringLiteral("terminal_report_tab_%1_%2.png").arg(language).arg(shot.width));
    }
}

} // namespace terminal_report_tab_test
