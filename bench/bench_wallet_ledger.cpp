// A further 20-entry ledger page appended to wallets of 200 and 2,000 entries: the holder's state
// change, the balance tab's layout and its paint (posted events worked off inside the timing),
// against the page's 20 entries shown the plainest way (the floor): a bare QLabel each in a
// scrolled column, laid out and painted. The time per page stays flat across the sizes when an
// append costs the new page, not the ledger.
#include "page_joining.h"
#include "feature/wallet/domain/repositories/wallet_repository.h"
#include "feature/wallet/presentation/store_wallet_cubit.h"
#include "feature/wallet/presentation/store_wallet_page.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using namespace wallet;

QList<StoreWalletTransaction> ledgerPage(int page) {
    QList<StoreWalletTransaction> entries;
    for (int i = 0; i < 20; ++i) {
        StoreWalletTransaction t;
        t.id = QStringLiteral("t%1-%2").arg(page).arg(i);
        t.type = i % 4 ? QStringLiteral("credit") : QStringLiteral("commission");
        t.amount = i % 4 ? 45.5 : -2.5;
        t.status = QStringLiteral("completed");
        t.note = QStringLiteral("Order ORD-%1").arg(page * 100 + i);
        t.createdAt = QDateTime::currentDateTimeUtc();
        entries.append(t);
    }
    return entries;
}

// Serves ledger pages of 20 at once; `pages` of them in all.
class PagedLedger final : public WalletRepository {
public:
    int pages = 1;
    QCoro::Task<StoreWalletData> getStoreWallet(int page) override {
        StoreWalletData data;
        data.wallet.available = 1000;
        data.page = page;
        data.totalPages = pages;
        data.transactions = ledgerPage(page);
        co_return data;
    }
    QCoro::Task<StoreWithdrawalPage> getMyWithdrawals() override { co_return StoreWithdrawalPage{}; }
    QCoro::Task<std::optional<WalletPayoutAccount>> getPayoutAccount() override { co_return std::nullopt; }
    QCoro::Task<StoreWithdrawal> requestWithdrawal(double, std::optional<QString>, std::optional<QString>) override {
        co_return StoreWithdrawal{};
    }
    QCoro::Task<StoreWithdrawal> cancelWithdrawal(QString) override { co_return StoreWithdrawal{}; }
    QCoro::Task<StoreWithdrawalPage> getAdminWithdrawals(std::optional<QString>) override { co_return StoreWithdrawalPage{}; }
    QCoro::Task<StoreWithdrawal> approveWithdrawal(QString) override { co_return StoreWithdrawal{}; }
    QCoro::Task<StoreWithdrawal> rejectWithdrawal(QString, std::optional<QString>) override { co_return StoreWithdrawal{}; }
    QCoro::Task<StoreWithdrawal> markWithdrawalPaid(QString, std::optional<QString>) override { co_return StoreWithdrawal{}; }
};

double g_pageFloor = 0;  // seconds per page of bare labels

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// A holder and its balance tab with `entries` loaded, the next page waiting.
struct LoadedLedger {
    std::shared_ptr<PagedLedger> repository = std::make_shared<PagedLedger>();
    std::shared_ptr<StoreWalletCubit> cubit;
    std::unique_ptr<WalletBalanceTab> tab;

    explicit LoadedLedger(int entries) {
        repository->pages = entries / 20 + 1000;
        cubit = std::make_shared<StoreWalletCubit>(repository);
        tab = std::make_unique<WalletBalanceTab>(cubit);
        tab->resize(1280, 800);
        tab->show();
        cubit->listen(tab.get(), [t = tab.get()](const StoreWalletState &, const StoreWalletState &now) { t->render(now); });
        run(cubit->load());
        while (cubit->state().transactions.size() < entries) run(cubit->loadMore());
        QCoreApplication::processEvents();
    }
    ~LoadedLedger() { cubit->close(); }
    static void run(QCoro::Task<> task) { bench_paging::run(std::move(task)); }
};

// The floor: one page's entries as bare labels, one line of text each, in a fresh column of the
// tab's size, laid out and painted. What an append costs when it costs the new page alone.
void BM_PageAsBareLabelsFloor(benchmark::State &state) {
    const QList<StoreWalletTransaction> page = ledgerPage(1);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    scroll.resize(1280, 800);
    scroll.show();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        for (const StoreWalletTransaction &t : page)
            column->addWidget(new QLabel(t.type + QLatin1Char(' ') + t.note + QLatin1Char(' ') +
                                         t.createdAt->toString(Qt::ISODate) + QLatin1Char(' ') + QString::number(t.amount, 'f', 2)));
        scroll.setWidget(content);
        QCoreApplication::processEvents();
        scroll.repaint();
        delete scroll.takeWidget();
    }
    g_pageFloor = secondsSince(started) / double(state.iterations());
}
BENCHMARK(BM_PageAsBareLabelsFloor)->Unit(benchmark::kMicrosecond);

// One further page appended and drawn; a fresh ledger every 20 pages keeps the size near its mark.
void BM_AppendPage(benchmark::State &state) {
    const int entries = int(state.range(0));
    auto ledger = std::make_unique<LoadedLedger>(entries);
    double seconds = 0;
    int appended = 0;
    for (auto _ : state) {
        if (appended == 20) {
            state.PauseTiming();
            ledger = std::make_unique<LoadedLedger>(entries);
            appended = 0;
            state.ResumeTiming();
        }
        const auto started = std::chrono::steady_clock::now();
        LoadedLedger::run(ledger->cubit->loadMore());
        QCoreApplication::processEvents();
        ledger->tab->repaint();
        seconds += secondsSince(started);
        ++appended;
    }
    const double perPage = seconds / double(state.iterations());
    state.counters["entries"] = entries;
    state.counters["us_per_page"] = perPage * 1e6;
    if (g_pageFloor > 0) state.counters["ratio"] = perPage / g_pageFloor;
}
BENCHMARK(BM_AppendPage)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
