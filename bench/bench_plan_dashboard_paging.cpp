// A further page of 20 subscriptions joining a plans dashboard that shows 200 and 2,000: the
// holder's state change, the list's layout and the paint of the view (posted events worked off
// inside the timing), against one copy of the rows (the floor: every state change copies the list
// once). The time per page stays flat between the sizes when a joining page costs its own rows.
#include "page_joining.h"
#include "core/utils/json_value.h"
#include "feature/subscription/domain/repositories/admin_subscription_repository.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_cubit.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_page.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>

namespace {

using namespace subscription;

// Serves pages of 20 rows at once, of a list far longer than any run reads.
class PagedSubscriptions final : public AdminSubscriptionRepository {
public:
    QCoro::Task<QList<AdminPlanConfig>> listPlans() override { co_return QList<AdminPlanConfig>{}; }
    QCoro::Task<> createPlan(JsonValue) override { co_return; }
    QCoro::Task<> updatePlan(QString, JsonValue) override { co_return; }
    QCoro::Task<> deletePlan(QString) override { co_return; }
    QCoro::Task<QList<AdminPendingInvoice>> listPendingInvoices() override { co_return QList<AdminPendingInvoice>{}; }
    QCoro::Task<InvoiceBooking> quoteInvoice(QString) override { co_return InvoiceBooking{}; }
    QCoro::Task<> confirmInvoice(QString, std::optional<InvoiceBooking>) override { co_return; }
    QCoro::Task<> rejectInvoice(QString, QString) override { co_return; }
    // Pages count from 1, so page 3 carries numbers 40 to 59 when a page has 20 rows. The filters
    // are ignored, and the numbers run on from page to page, so no two rows share an id.
    QCoro::Task<AdminSubscriptionPage> listSubscriptions(int page, std::optional<QString>, std::optional<QString>,
                                                         QString) override {
        AdminSubscriptionPage result;
        result.page = page;
        result.limit = subscriptionPageSize;
        // Stays far above the rows loaded here, so the count alone never tells the holder that it
        // has reached the end.
        result.total = 1'000'000;
        for (int i = 0; i < subscriptionPageSize; ++i) {
            AdminSubscriptionRow row;
            const int n = (page - 1) * subscriptionPageSize + i;
            // Three fixed characters and 21 padded digits make an id of 24 characters.
            row.storeId = QStringLiteral("66b%1").arg(n, 21, 10, QLatin1Char('0'));
            row.name = QStringLiteral("Store %1").arg(n);
            row.code = QStringLiteral("S%1").arg(n);
            row.ownerName = QStringLiteral("Owner %1").arg(n);
            row.tier = n % 3 == 0 ? QStringLiteral("pro") : QStringLiteral("basic");
            row.tierName = row.tier == QLatin1String("pro") ? QStringLiteral("Pro") : QStringLiteral("Basic");
            // Spreads the period ends over 40 days from now: row 41 ends in one day, row 39 in 39.
            row.currentPeriodEnd = QDateTime::currentDateTimeUtc().addDays(n % 40);
            result.rows.append(row);
        }
        co_return result;
    }
    QCoro::Task<SubscriptionStats> getStats() override { co_return SubscriptionStats{}; }
    QCoro::Task<int> broadcast(QString, QString, QString) override { co_return 0; }
    QCoro::Task<AdminSubscriptionDetail> getDetail(QString) override { co_return AdminSubscriptionDetail{}; }
    QCoro::Task<TierChange> quoteTier(QString, QString, QString) override { co_return TierChange{}; }
    QCoro::Task<AdminSubscriptionDetail> setTier(QString, QString, QString, std::optional<QString>,
                                                 std::optional<TierChange>) override {
        co_return AdminSubscriptionDetail{};
    }
    QCoro::Task<AdminSubscriptionDetail> extend(QString, int, std::optional<QString>) override { co_return AdminSubscriptionDetail{}; }
    QCoro::Task<AdminSubscriptionDetail> suspend(QString, QString) override { co_return AdminSubscriptionDetail{}; }
    QCoro::Task<AdminSubscriptionDetail> resume(QString) override { co_return AdminSubscriptionDetail{}; }
    QCoro::Task<AdminSubscriptionDetail> cancelAutoRenew(QString) override { co_return AdminSubscriptionDetail{}; }
};

// Leaves the division to the caller, because BM_JoinPage adds up many short stretches before it
// takes a mean.
double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

using bench_paging::run;

// A holder and its dashboard view with `rows` loaded, the next page waiting.
struct LoadedDashboard {
    // Declared before the view, so it is destroyed after it.
    std::shared_ptr<AdminSubscriptionDashboardCubit> cubit =
        std::make_shared<AdminSubscriptionDashboardCubit>(std::make_shared<PagedSubscriptions>());
    std::unique_ptr<DashboardView> view;

    // The view is shown before anything is loaded, so the rows reach a visible dashboard page by
    // page, as the timed page does later.
    explicit LoadedDashboard(int rows) {
        view = std::make_unique<DashboardView>(cubit);
        view->resize(1440, 900);
        view->show();
        // Brings the first page; the loop below adds the others. With pages of 20, 200 rows take
        // this load and nine more calls, 2,000 rows take 99 more. Both sizes are whole numbers of
        // pages, so the loop stops exactly on them.
        run(cubit->load());
        while (cubit->state().rows.size() < rows) run(cubit->loadMore());
        // Works off what the loading has posted, which would otherwise be charged to the first
        // timed page.
        QCoreApplication::processEvents();
    }
    // Closes the holder while the view still exists, as members are destroyed only after this
    // body.
    ~LoadedDashboard() { cubit->close(); }
};

// A size that was not measured reads as 0 through operator[], which BM_JoinPage takes as no floor
// and then leaves the ratio out.
std::map<int, double> g_copyFloor;  // one copy of the rows, by their number

void BM_CopyRows(benchmark::State &state) {
    LoadedDashboard dashboard(int(state.range(0)));
    // A reference into the holder's state, valid because nothing is loaded during the loop.
    const QList<AdminSubscriptionRow> &source = dashboard.cubit->state().rows;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QList<AdminSubscriptionRow> copy = source;
        // Copying a QList only shares its data until one side changes. Without this call the loop
        // would time a reference count and not the rows.
        copy.detach();
        benchmark::DoNotOptimize(copy.constData());
        benchmark::ClobberMemory();
    }
    g_copyFloor[int(state.range(0))] = secondsSince(started) / double(state.iterations());
}
BENCHMARK(BM_CopyRows)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// One further page joined, laid out and drawn; a fresh dashboard every 10 pages keeps the list near
// its size.
void BM_JoinPage(benchmark::State &state) {
    const int rows = int(state.range(0));
    auto dashboard = std::make_unique<LoadedDashboard>(rows);
    double seconds = 0;
    int joined = 0;
    for (auto _ : state) {
        // Ten pages of 20 add 200 rows, so the list runs from 200 to 400 or from 2,000 to 2,200
        // before it is replaced.
        if (joined == 10) {
            state.PauseTiming();
            // The new dashboard is complete before the old one goes; both happen while the timing
            // is paused.
            dashboard = std::make_unique<LoadedDashboard>(rows);
            joined = 0;
            state.ResumeTiming();
        }
        // The counters rest on this clock, which covers only the join, its events and the paint,
        // and so leaves out the cost of pausing and resuming.
        const auto started = std::chrono::steady_clock::now();
        run(dashboard->cubit->loadMore());
        QCoreApplication::processEvents();
        // Paints at once, where update() would only ask for a paint later, possibly outside the
        // measured stretch.
        dashboard->view->repaint();
        seconds += secondsSince(started);
        ++joined;
    }
    const double perPage = seconds / double(state.iterations());
    state.counters["rows"] = rows;
    state.counters["us_per_page"] = perPage * 1e6;
    // A page of 600 µs against a copy of 50 µs gives 12.
    if (g_copyFloor[rows] > 0) state.counters["ratio"] = perPage / g_copyFloor[rows];
}
BENCHMARK(BM_JoinPage)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // QApplication and Initialize have each taken out the arguments they know, so whatever is left
    // is a mistake and ends the run with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
