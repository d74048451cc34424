// The report state holders over the real repository and the stand-in, exporting real files.
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/data/services/export_worker.h"
#include "feature/reports/presentation/financial_report_cubit.h"
#include "feature/reports/presentation/inventory_report_cubit.h"
#include "feature/reports/presentation/inventory_transactions_cubit.h"
#include "feature/reports/presentation/shift_report_cubit.h"
#include "feature/reports/presentation/terminal_report_cubit.h"
#include "backend.h"
#include "marketplace_server.h"
#include "store/document_store.h"
#include "routes/router.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/recorded_requests.h"
#include "support/standin_fixture.h"
#include "report_tab_fixture.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace report_holders_test {

using namespace reports;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

// Every state a holder announces, in order.
template <class C>
struct HolderTrace {
    // Passed to listen() as the context of the subscription. As a QObject it cannot be copied, so
    // neither can the trace, which matters because the listener keeps a pointer to this object.
    QObject context;
    // Copies, not references, so an entry still shows what was announced after the holder has
    // moved on. The state the holder was in when the trace was attached is not among them.
    std::vector<typename C::State> states;
    explicit HolderTrace(C &cubit) {
        cubit.listen(&context, [this](const auto &, const auto &now) { states.push_back(now); });
    }
};

// The first state after the export's progress: what the export ended in. The short hold back to
// loaded may already be over when the task's end is seen on a busy machine.
template <class C>
const typename C::State *exportEnd(const HolderTrace<C> &trace) {
    // For exporting, exporting, exported, loaded this gives the third entry. Null means that no
    // export was announced or that it has not ended. The pointer leads into the trace's vector, so
    // read it before further states can arrive.
    bool exporting = false;
    for (const auto &state : trace.states) {
        if (state.status == ReportStatus::exporting) exporting = true;
        else if (exporting) return &state;
    }
    return nullptr;
}

// A row without an inventory id is named by product and warehouse, for example "P1/W2", so rows
// without an id can still be told apart when lists are compared.
QStringList holdersInventoryIds(const QList<InventoryReportRecord> &rows) {
    QStringList ids;
    for (const auto &row : rows) ids << row.inventoryId.value_or(row.productId + u'/' + row.warehouseId);
    return ids;
}

struct ReportHoldersStandin : report_tab_fixture::ReportStandin {
    std::shared_ptr<ReportsRepositoryImpl> repo;
    std::shared_ptr<DataExportService> exporter = std::make_shared<DataExportService>();

    // The base goes first, since it provides the client the repository is built on. Login comes
    // last and picks the store whose reports all tests read.
    void SetUp() override {
        ReportStandin::SetUp();
        repo = std::make_shared<ReportsRepositoryImpl>(api);
        logIn(demo::seller(), demo::storePhnomPenhId());
    }
    template <class C>
    std::shared_ptr<C> holder() {
        auto made = std::make_shared<C>(repo, exporter);
        // Shortens the time a holder stays at "exported" before it returns to "loaded", so that
        // tests can wait out the return.
        made->setExportedHold(std::chrono::milliseconds(60));
        return made;
    }
    static InventoryReportFilter lowStock() {
        InventoryReportFilter filter;
        filter.lowStockOnly = true;
        return filter;
    }
    QString path(const QString &name) const { return folder.filePath(name); }
    // Copies of the store's first closed (or status-less) `collection` document until the store
    // holds `count` of them.
    void growTo(const QString &collection, int count) {
        auto &documents = standin.server().backend().documents();
        // Rows are counted for the signed-in store alone, because its reports show no others.
        const auto held = documents.findBy(collection, QStringLiteral("store_id"), demo::storePhnomPenhId().toStdString());
        // A document without a status reads as "" and therefore qualifies. An open one is passed
        // over, since the default shift report asks for closed shifts and would not list its
        // copies.
        const auto model = std::find_if(held.begin(), held.end(), [](const standin::Json &d) { return d.value("status", "") != "open"; });
        // A fatal failure leaves this helper but not the test that called it, which is why the
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(model, held.end()) << collection.toStdString();
        // Starts at the number already held: with 4 shifts and a count of 45 it adds 41. If the
        // store already holds enough, nothing is added.
        for (int i = int(held.size()); i < count; ++i) documents.create(collection, *model);
    }
    // Exports the first page's holder as CSV: the file holds every row of the report, read page
    // by page with the progress rising to the whole, while the table keeps its page.
    template <class C>
    void exportsWholeReport(const char *name) {
        SCOPED_TRACE(name);
        auto cubit = holder<C>();
        await(cubit->load());
        // A copy, because the export changes the holder's state and the rows are compared with
        // this one afterwards.
        const auto loaded = cubit->state();
        ASSERT_EQ(loaded.status, ReportStatus::loaded);
        // If everything fitted on one page, an export of just the visible rows would pass as well.
        ASSERT_LT(loaded.records.size(), loaded.total) << "the report must reach past its first page";
        // Attached after the load, so the trace begins with the export.
        HolderTrace<C> trace(*cubit);
        const QString file = path(QString::fromLatin1(name) + QStringLiteral(".csv"));
        await(cubit->exportData(file, QStringLiteral("csv")));
        const auto *ended = exportEnd(trace);
        ASSERT_TRUE(ended);
        ASSERT_EQ(ended->status, ReportStatus::exported) << ended->errorMessage.value_or(QString()).toStdString();
        // One header line and one line for each row of the report, however few of them the table
        // shows.
        EXPECT_EQ(report_tab_fixture::reportCsvRows(file), 1 + loaded.total);
        // The rows read for the file must not find their way into the table, neither at the end of
        // the export nor after it.
        EXPECT_EQ(ended->records, loaded.records);
        EXPECT_EQ(cubit->state().records, loaded.records);
        std::vector<int> read;
        for (const auto &state : trace.states)
            if (state.status == ReportStatus::exporting) read.push_back(state.exportProgress.read);
        // A single progress value would be sorted trivially. Equal neighbours are allowed; what is
        // ruled out is a step back.
        ASSERT_GE(read.size(), 2u);
        EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
        EXPECT_EQ(read.back(), loaded.total);
    }
};

// Checks both ends of a default load: the query that went out, and the state made from its answer.
TEST_F(ReportHoldersStandin, DefaultShiftLoadAsksForClosedShiftsFirstPage) {
    auto shifts = holder<ShiftReportCubit>();
    await(shifts->load());
    const auto sent = testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/shifts"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(testing_support::queryValue(sent.at(0), QStringLiteral("status")), QStringLiteral("closed"));
    EXPECT_EQ(testing_support::queryValue(sent.at(0), QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(testing_support::queryValue(sent.at(0), QStringLiteral("limit")), QStringLiteral("20"));

    const auto &state = shifts->state();
    EXPECT_EQ(state.status, ReportStatus::loaded);
    EXPECT_EQ(state.filter, ShiftReportFilter{});
    ASSERT_EQ(state.records.size(), 4);
    // A negative variance must arrive with its sign and its cents.
    EXPECT_EQ(state.records.at(1).cashVariance, -2.25);
    EXPECT_EQ(state.total, 4);
    EXPECT_FALSE(state.isEmpty());
}

TEST_F(ReportHoldersStandin, PagesAppendInOrderAndStopAtTheLast) {
    fillToExactCounts();
    QStringList expected;
    // The expected order comes straight from the repository, page by page: 20, 20 and 5 rows. The
    // holder must reach the same list by appending.
    for (int page = 1; page <= 3; ++page) expected << holdersInventoryIds(await(repo->getInventoryReport(lowStock().copyWith(page))).records);
    ASSERT_EQ(expected.size(), 45);
    // The reads above went to the same address and would otherwise be part of the request count
    // checked at the end.
    standin.clearRequests();

    auto stock = holder<InventoryReportCubit>();
    HolderTrace<InventoryReportCubit> trace(*stock);
    await(stock->applyFilter(lowStock()));
    EXPECT_EQ(stock->state().currentPage, 1);
    // 45 rows at 20 a page make three pages, the last one with 5 rows.
    EXPECT_EQ(stock->state().totalPages, 3);
    await(stock->loadMore());
    await(stock->loadMore());
    EXPECT_EQ(holdersInventoryIds(stock->state().records), expected);
    EXPECT_EQ(stock->state().currentPage, 3);
    // The stored filter moves along with the pages, so it names the last page that was read and
    // not the first.
    EXPECT_EQ(stock->state().filter, lowStock().copyWith(3));

    // The count before a loadMore that has nothing to fetch. Afterwards it must be unchanged: no
    // request and no announcement, not even a brief loading state.
    const auto announced = trace.states.size();
    await(stock->loadMore());  // the last page is in
    EXPECT_EQ(standin.requestCount(QStringLiteral("reports/inventory")), 3);
    EXPECT_EQ(trace.states.size(), announced);
}

TEST_F(ReportHoldersStandin, LoadMoreWaitsForTheListItWouldExtend) {
    fillToExactCounts();
    auto stock = holder<InventoryReportCubit>();

    // During the first load there is no list to extend yet.
    standin.holdAnswers(QStringLiteral("reports/inventory"));
    auto loading = stock->applyFilter(lowStock());
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Returns although the first answer is still held, which shows that it neither sent a request
    // nor waited for the pending one.
    await(stock->loadMore());
    EXPECT_EQ(standin.requestCount(QStringLiteral("reports/inventory")), 1);
    // The hold has to end before the load is awaited; the other way round the await would have no
    // answer to wait for.
    standin.releaseHeldAnswers();
    await(std::move(loading));
    ASSERT_EQ(stock->state().records.size(), 20);

    // A second loadMore beside a pending one asks for nothing: page 2 comes once.
    standin.holdAnswers(QStringLiteral("reports/inventory"));
    auto more = stock->loadMore();
    // Waits until page 2 has really reached the server, so the second call meets a read that is
    // under way.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    await(stock->loadMore());
    EXPECT_EQ(standin.requestCount(QStringLiteral("reports/inventory")), 2);
    standin.releaseHeldAnswers();
    await(std::move(more));
    // Forty rows: page 2 was appended once. Had the second call gone through, its rows would be in
    // the list twice or page 3 would have been added.
    EXPECT_EQ(stock->state().records.size(), 40);
    EXPECT_EQ(stock->state().currentPage, 2);
}

TEST_F(ReportHoldersStandin, AfterAFailedReadLoadMoreAsksOnlyForTheMissingPage) {
    fillToExactCounts();
    // Under "flaky/" the stock report is the real one until `refuse` is set.
    auto refuse = std::make_shared<bool>(false);
    auto &router = standin.server().router();
    // The real handler is looked up and wrapped, so that the answers under the other path are
    // genuine until the switch is turned.
    const auto real = router.find(QStringLiteral("GET"), {QStringLiteral("reports"), QStringLiteral("inventory")});
    ASSERT_TRUE(real.route);
    router.add(QStringLiteral("GET"), QStringLiteral("flaky/reports/inventory"), real.route->access,
               [refuse, stock = real.route->handler](const standin::Request &request) {
                   if (*refuse) return standin::Reply::json(500, standin::Json{{"success", false}, {"message", "down"}});
                   return stock(request);
               });
    auto stock = std::make_shared<InventoryReportCubit>(
        std::make_shared<ReportsRepositoryImpl>(clientAt(standin.baseUrl().resolved(QUrl(QStringLiteral("flaky/"))))),
        exporter);
    // The page numbers of all requests so far, in the order sent. A repeated page tells a retry
    // from a step onward.
    const auto sentPages = [&] {
        QStringList pages;
        for (const auto &request : testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("flaky/reports/inventory")))
            pages << testing_support::queryValue(request, QStringLiteral("page"));
        return pages;
    };

    // A failed loadMore keeps the rows; the next one asks for the same page again.
    await(stock->applyFilter(lowStock()));
    *refuse = true;
    await(stock->loadMore());
    // The error is shown while the rows stay. The page count must not have advanced either, or the
    // retry below would ask for page 3.
    EXPECT_EQ(stock->state().status, ReportStatus::error);
    EXPECT_TRUE(stock->state().errorMessage);
    EXPECT_EQ(stock->state().records.size(), 20);
    *refuse = false;
    await(stock->loadMore());
    EXPECT_EQ(stock->state().records.size(), 40);
    EXPECT_EQ(sentPages(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2")}));

    // A failed load leaves no list to extend: its old page counts must not fetch page 3.
    *refuse = true;
    // Unlike a failed loadMore, a failed load starts a new list and leaves it empty.
    await(stock->applyFilter(lowStock()));
    ASSERT_EQ(stock->state().status, ReportStatus::error);
    *refuse = false;
    await(stock->loadMore());
    // Pages 1, 2 and 2 from before and the refused load make four. The loadMore after that adds
    // none, even though the server would answer again.
    EXPECT_EQ(sentPages().size(), 4);
    EXPECT_TRUE(stock->state().records.isEmpty());
}

TEST_F(ReportHoldersStandin, AnAnswerReplacedByANewerLoadIsDropped) {
    fillToExactCounts();
    const auto everyStock = await(repo->getInventoryReport(InventoryReportFilter{}));
    // The two reports must differ in their total, since that number is how the check below
    // recognises an answer from the replaced filter.
    ASSERT_GT(everyStock.total, 45);
    auto stock = holder<InventoryReportCubit>();
    HolderTrace<InventoryReportCubit> trace(*stock);
    // Looks at the end state and also at every loaded state on the way, so an outdated answer that
    // flashed up and was then overwritten still counts as a failure.
    const auto settledOnEveryStock = [&] {
        for (const auto &state : trace.states) {
            if (state.status != ReportStatus::loaded) continue;
            EXPECT_EQ(state.total, everyStock.total) << "an answer of the replaced filter was shown";
        }
        EXPECT_EQ(stock->state().status, ReportStatus::loaded);
        EXPECT_EQ(holdersInventoryIds(stock->state().records), holdersInventoryIds(everyStock.records));
        EXPECT_EQ(stock->state().filter, InventoryReportFilter{});
    };

    // Two loads: only the newer one's answer lands.
    standin.holdAnswers(QStringLiteral("reports/inventory"));
    // Neither task is awaited yet, so both reads are under way together and the second replaces
    // the first while its answer is outstanding.
    auto older = stock->applyFilter(lowStock());
    auto newer = stock->load();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    // The replaced task must still come to an end. Its answer is dropped, but whoever awaits it is
    // not left hanging.
    await(std::move(older));
    await(std::move(newer));
    settledOnEveryStock();

    // A pending next page of the low-stock list never lands on the list that replaced it.
    await(stock->applyFilter(lowStock()));
    // The low-stock list was rightly loaded a moment ago and would fail the check, so the trace
    // starts afresh from here.
    trace.states.clear();
    standin.holdAnswers(QStringLiteral("reports/inventory"));
    // Page 2 belongs to the low-stock list. If its rows were appended after the reload, the ids
    // would no longer match the first page of the full report.
    auto page2 = stock->loadMore();
    auto reload = stock->load();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    await(std::move(page2));
    await(std::move(reload));
    settledOnEveryStock();
}

TEST_F(ReportHoldersStandin, ExportShowsThePathThenReturnsToLoaded) {
    auto shifts = holder<ShiftReportCubit>();
    await(shifts->load());
    HolderTrace<ShiftReportCubit> trace(*shifts);
    const QString file = path(QStringLiteral("shifts.csv"));
    await(shifts->exportData(file, QStringLiteral("csv")));
    // The report fits on its page, so there is nothing to read first: one progress state, then the
    // result.
    ASSERT_GE(trace.states.size(), 2u);  // loaded may follow already on a busy machine
    EXPECT_EQ(trace.states.at(0).status, ReportStatus::exporting);
    EXPECT_EQ(trace.states.at(1).status, ReportStatus::exported);
    EXPECT_EQ(trace.states.at(1).exportedFilePath, file);
    EXPECT_EQ(report_tab_fixture::reportCsvRows(file), 1 + 4);  // header and the four shifts

    // The third state is the return to loaded, which comes by itself once the short hold is over.
    ASSERT_TRUE(waitUntil([&] { return trace.states.size() == 3; }));
    EXPECT_EQ(shifts->state().status, ReportStatus::loaded);
    // The path belongs to the exported state and goes with it, while the rows stay.
    EXPECT_FALSE(shifts->state().exportedFilePath);
    EXPECT_EQ(shifts->state().records.size(), 4);
}

TEST_F(ReportHoldersStandin, EveryListExportHoldsTheWholeReportNotThePageShown) {
    fillToExactCounts();  // 51 terminals: one more than their page
    // The report needs more than one page for the export to have something to fetch beyond the
    // table; 45 rows go past a page of 20.
    ASSERT_NO_FATAL_FAILURE(growTo(QStringLiteral("inventory_transactions"), 45));
    ASSERT_NO_FATAL_FAILURE(growTo(QStringLiteral("pos_shifts"), 45));
    exportsWholeReport<InventoryReportCubit>("inventory");
    exportsWholeReport<InventoryTransactionsCubit>("movements");
    exportsWholeReport<ShiftReportCubit>("shifts");
    exportsWholeReport<TerminalReportCubit>("terminals");
    // Each read of the export asked for a page of its own size.
    for (const auto &request : testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("reports/terminals")))
        if (testing_support::queryValue(request, QStringLiteral("limit")) != QStringLiteral("50"))
            EXPECT_EQ(testing_support::queryValue(request, QStringLiteral("limit")), QString::number(kExportPageLimit));
}

TEST_F(ReportHoldersStandin, AnExportBesideAPendingPageKeepsItsBusyMarkAndWritesEveryRow) {
    fillToExactCounts();
    auto stock = holder<InventoryReportCubit>();
    // Twenty of the 45 rows are in the table when the export begins, so the file cannot be written
    // from the table alone.
    await(stock->applyFilter(lowStock()));
    ASSERT_EQ(stock->state().total, 45);
    HolderTrace<InventoryReportCubit> trace(*stock);
    standin.holdAnswers(QStringLiteral("reports/inventory"));
    auto more = stock->loadMore();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    const QString file = path(QStringLiteral("low.csv"));
    // Started but not awaited, so that the page and the first read of the export are pending at
    // the same time.
    auto exporting = stock->exportData(file, QStringLiteral("csv"));
    // The page lands while the export still reads: the list grows, the busy mark stays.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    // Both answers go out together, and the test does not rely on which one is handled first.
    standin.releaseHeldAnswers();
    await(std::move(more));
    await(std::move(exporting));
    ASSERT_TRUE(exportEnd(trace));
    EXPECT_EQ(exportEnd(trace)->status, ReportStatus::exported);
    EXPECT_EQ(report_tab_fixture::reportCsvRows(file), 1 + 45);
    // The 20 rows of page 2 joined the table. The 45 that the export read went to the file alone.
    EXPECT_EQ(stock->state().records.size(), 40);
    bool exportingSeen = false;
    for (const auto &state : trace.states) {
        if (state.status == ReportStatus::exporting) exportingSeen = true;
        if (state.status == ReportStatus::exported) break;
        // From the first progress state up to the result, nothing but "exporting" may be
        // announced. A "loaded" from the page landing in between would clear the busy mark too
        // early.
        if (exportingSeen) EXPECT_EQ(state.status, ReportStatus::exporting) << "the busy mark went before the file was written";
    }
    EXPECT_TRUE(exportingSeen);
}

TEST_F(ReportHoldersStandin, TheFileIsBuiltWhileTheWindowKeepsAnswering) {
    auto shifts = holder<ShiftReportCubit>();
    await(shifts->load());
    ASSERT_TRUE(shifts->state().holdsWhole());  // nothing left to read: the export goes straight to its file
    HolderTrace<ShiftReportCubit> trace(*shifts);
    std::optional<ReportStatus> seenByTheWindow;
    // Queued before the export starts, so it runs at the first chance the event loop gets. The
    // status it finds there tells whether the file was still being made.
    QMetaObject::invokeMethod(
        qApp, [&] { seenByTheWindow = shifts->state().status; }, Qt::QueuedConnection);
    const QString file = path(QStringLiteral("shifts.pdf"));
    auto exporting = shifts->exportData(file, QStringLiteral("pdf"));
    // The window's next event comes while the document is still being made.
    ASSERT_TRUE(waitUntil([&] { return seenByTheWindow.has_value(); }));
    // Had the file been built on this thread without a break, the loop would first have turned
    // after the end, and the event would have seen another status.
    EXPECT_EQ(*seenByTheWindow, ReportStatus::exporting);
    await(std::move(exporting));
    const auto *ended = exportEnd(trace);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, ReportStatus::exported) << ended->errorMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(QFile(file).size() > 0);
}

TEST_F(ReportHoldersStandin, ACancelWhileTheFileIsBuiltWritesNothingAndTheNextExportRuns) {
    auto shifts = holder<ShiftReportCubit>();
    await(shifts->load());
    ASSERT_TRUE(shifts->state().holdsWhole());
    // The user's cancel as the footer offers it: once the export builds its file.
    QObject context;
    // Lets the same listener stay attached for the last export, which has to run through.
    bool cancelling = true;
    // The cancel comes from inside the announcement that building has begun, so it hits the same
    // point on every run, however fast the file is made.
    shifts->listen(&context, [&](const auto &, const auto &now) {
        if (cancelling && now.status == ReportStatus::exporting && now.exportProgress.building) shifts->cancelExport();
    });
    // An unreadable or missing file gives empty contents, which match neither expected text below.
    const auto contents = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const QString &format : {QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("pdf")}) {
        SCOPED_TRACE(format.toStdString());
        const QString file = path(QStringLiteral("shifts.") + format);
        {
            // The inner block closes the file before the export wants to replace it. Its contents
            // are the proof that a cancelled export leaves an earlier file as it was.
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export\n");
        }
        HolderTrace<ShiftReportCubit> trace(*shifts);
        await(shifts->exportData(file, format));
        // A cancel is not a failure: the holder goes straight back to loaded, without a message
        // and without passing through "exported".
        EXPECT_EQ(shifts->state().status, ReportStatus::loaded);
        EXPECT_FALSE(shifts->state().errorMessage);
        EXPECT_EQ(contents(file), QByteArray("earlier export\n"));
        for (const auto &state : trace.states) EXPECT_NE(state.status, ReportStatus::exported);
    }
    // The earlier files alone: no temporary file was left beside them.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    cancelling = false;
    // The same holder exports again, so a cancel must not leave its flag set for the next run.
    await(shifts->exportData(path(QStringLiteral("shifts.pdf")), QStringLiteral("pdf")));
    EXPECT_EQ(shifts->state().status, ReportStatus::exported) << shifts->state().errorMessage.value_or(QString()).toStdString();
    EXPECT_TRUE(contents(path(QStringLiteral("shifts.pdf"))).startsWith("%PDF"));
}

TEST(ExportWorker, ACancelReachesWorkAlreadyRunningOnItsThread) {
    // Both flags are read and written by two threads, so they are atomic, and they are shared so
    // that they last as long as either side needs them.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto running = runOffWindowThread(
        [started]() -> QCoro::Task<> {
            started->store(true);
            // Work that only a cancel ends early.
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (std::chrono::steady_clock::now() < until) {
                // Takes no argument, so the running work has to find the flag given to
                // runOffWindowThread by itself.
                throwIfExportCancelled();
                QThread::yieldCurrentThread();
            }
            co_return;
        },
        cancel);
    // The cancel must meet work that is already running; set earlier, it could stop the task
    // before it began, which is another case.
    ASSERT_TRUE(waitUntil([&] { return started->load(); }));
    cancel->store(true);
    // The exception is thrown on the worker's side and has to come out at the await on this one.
    EXPECT_THROW(await(std::move(running)), ExportCancelled);
}

TEST_F(ReportHoldersStandin, TheReturnFromExportedNeverOverridesALoadBegunMeanwhile) {
    auto shifts = holder<ShiftReportCubit>();
    await(shifts->load());
    await(shifts->exportData(path(QStringLiteral("shifts.xlsx")), QStringLiteral("xlsx")));
    ASSERT_EQ(shifts->state().status, ReportStatus::exported);

    // The reload begins within the 60 ms hold and is then kept waiting, so the end of the hold
    // falls in the middle of the load.
    standin.holdAnswers(QStringLiteral("reports/shifts"));
    auto reload = shifts->load();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Attached after "loading" was announced, so the trace stays empty unless the end of the hold
    // announces something.
    HolderTrace<ShiftReportCubit> trace(*shifts);
    report_tab_fixture::reportSettle(std::chrono::milliseconds(300));  // well past the hold
    EXPECT_TRUE(trace.states.empty());
    EXPECT_EQ(shifts->state().status, ReportStatus::loading);

    standin.releaseHeldAnswers();
    await(std::move(reload));
    EXPECT_EQ(shifts->state().status, ReportStatus::loaded);
    EXPECT_EQ(shifts->state().records.size(), 4);
}

// Neither holder has loaded anything, so there are no rows and no statement to write. The calls
// must end quietly, without a progress state, an error or an empty file.
TEST_F(ReportHoldersStandin, NothingToExportWritesAndAnnouncesNothing) {
    auto shifts = holder<ShiftReportCubit>();
    auto financial = holder<FinancialReportCubit>();
    HolderTrace<ShiftReportCubit> shiftTrace(*shifts);
    HolderTrace<FinancialReportCubit> financialTrace(*financial);
    await(shifts->exportData(path(QStringLiteral("shifts.csv")), QStringLiteral("csv")));
    await(financial->exportData(path(QStringLiteral("financial.csv")), QStringLiteral("csv")));
    EXPECT_TRUE(shiftTrace.states.empty());
    EXPECT_TRUE(financialTrace.states.empty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

TEST_F(ReportHoldersStandin, AFailedExportSaysWhyAndKeepsTheRows) {
    auto shifts = holder<ShiftReportCubit>();
    await(shifts->load());
    // An unknown format is refused, and the holder turns the reason into its message behind
    // "Export failed: ".
    await(shifts->exportData(path(QStringLiteral("shifts.doc")), QStringLiteral("doc")));
    EXPECT_EQ(shifts->state().status, ReportStatus::error);
    EXPECT_EQ(shifts->state().errorMessage, QStringLiteral("Export failed: Unsupported format: doc"));
    // The table is not lost through a failed export, and no file with the refused ending is left
    // behind.
    EXPECT_EQ(shifts->state().records.size(), 4);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("shifts.doc"))));
}

TEST_F(ReportHoldersStandin, FinancialLoadStandsWithoutAFailedComparison) {
    // Under "nocompare/" the statement is the real one and its comparison a server failure.
    auto &router = standin.server().router();
    const auto real = router.find(QStringLiteral("GET"), {QStringLiteral("reports"), QStringLiteral("financial")});
    ASSERT_TRUE(real.route);
    const auto statement = real.route->handler;
    // The statement keeps its real handler under the new path, so the one difference from a normal
    // load is the comparison that fails.
    router.add(QStringLiteral("GET"), QStringLiteral("nocompare/reports/financial"), real.route->access, statement);
    router.add(QStringLiteral("GET"), QStringLiteral("nocompare/reports/financial/comparison"), real.route->access,
               [](const standin::Request &) {
                   return standin::Reply::json(500, standin::Json{{"success", false}, {"message", "comparison down"}});
               });
    auto financial = std::make_shared<FinancialReportCubit>(
        std::make_shared<ReportsRepositoryImpl>(clientAt(standin.baseUrl().resolved(QUrl(QStringLiteral("nocompare/"))))),
        exporter);

    const auto month = FinancialReportFilter::currentMonth(QDate::currentDate());
    await(financial->load(month));
    // Proves that the comparison was asked for and refused; without this the test would also pass
    // if it had been skipped.
    EXPECT_EQ(standin.requestCount(QStringLiteral("nocompare/reports/financial/comparison")), 1);
    EXPECT_EQ(financial->state().status, FinancialStatus::loaded);
    ASSERT_TRUE(financial->state().report);
    EXPECT_GT(financial->state().report->summary.grossSales, 0);
    // The missing comparison is the one trace of the failure: the status is loaded and no message
    // is set, so the statement is shown as usual.
    EXPECT_FALSE(financial->state().comparison);
    EXPECT_FALSE(financial->state().errorMessage);
}

TEST_F(ReportHoldersStandin, AClosedHolderAnnouncesNothingMore) {
    auto stock = holder<InventoryReportCubit>();
    HolderTrace<InventoryReportCubit> trace(*stock);
    standin.holdAnswers(QStringLiteral("reports/inventory"));
    auto loading = stock->load();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    // Closed while its answer is still held, so the answer arrives at a holder that may no longer
    // announce anything.
    stock->close();
    stock.reset();  // the page let go of it too; the read keeps it alive until it ends
    standin.releaseHeldAnswers();
    await(std::move(loading));
    // Just the "loading" from before the close; the answer added no second state.
    ASSERT_EQ(trace.states.size(), 1u);
    EXPECT_EQ(trace.states.at(0).status, ReportStatus::loading);

    // Closed within the exported hold: the return to loaded never comes.
    auto shifts = holder<ShiftReportCubit>();
    await(shifts->load());
    await(shifts->exportData(path(QStringLiteral("shifts.pdf")), QStringLiteral("pdf")));
    // Attached after "exported", so the return to loaded would be its first entry.
    HolderTrace<ShiftReportCubit> shiftTrace(*shifts);
    shifts->close();
    // Five times the 60 ms hold, long enough for a return that was still scheduled to show itself.
    report_tab_fixture::reportSettle(std::chrono::milliseconds(300));
    EXPECT_TRUE(shiftTrace.states.empty());
    // A closed holder can still be read and stays at the state it was closed in.
    EXPECT_EQ(shifts->state().status, ReportStatus::exported);
}

} // namespace report_holders_test
