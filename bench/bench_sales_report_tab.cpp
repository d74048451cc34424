// The sales report tab with 5,000 rows: a load drawn from its loading state to the loaded table,
// against a bare QTableView showing the same rows' texts through a bare table model (the load's
// floor), and an export drawn through exporting, exported and back to loaded, against the
// same texts written as CSV lines to a file with QFile (the export's floor, which takes its turn
// in each of the export's iterations). The load and its floor draw what a window would show (one
// frame per state for the tab, one for the floor) into an image of the same size; "ratio" is a
// cost in its floors. The export writes a real CSV file, so the service writing it alone is
// measured too, and "ratio_beyond_file" is what the tab adds in export floors.
#include "feature/reports/data/services/data_export_service.h"
#include "feature/reports/domain/repositories/reports_repository.h"
#include "feature/reports/presentation/report_periods.h"
#include "feature/reports/presentation/sales_report_cubit.h"
#include "feature/reports/presentation/sales_report_tab.h"
#include "core/i18n/i18n.h"
#include "core/utils/json.h"
#include "core/utils/money_formatter.h"
#include "bench_memory.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QAbstractTableModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kRows = 5000;
const QSize kWindow(1440, 900);
double g_floor = 0;
double g_csvFloor = 0;  // the rows' texts written as CSV lines
double g_csv = 0;       // the CSV file of every row written by the service alone

// Two thirds counter sales, a third online orders, over thirty days of March 2025; some
// discounted, refunded or voided, every seventh paid by a method named in Khmer.
QList<reports::SalesReportRecord> records() {
    static const QList<reports::SalesReportRecord> list = [] {
        QList<reports::SalesReportRecord> out;
        out.reserve(kRows);
        for (int n = 0; n < kRows; ++n) {
            const bool online = n % 3 == 0;
            reports::SalesReportRecord r;
            r.transactionId = QStringLiteral("tx%1").arg(n);
            r.referenceNumber = n % 11 == 0 ? QString() : QStringLiteral("%1-%2").arg(online ? "SO" : "POS").arg(100000 + n);
            r.channel = online ? QStringLiteral("online") : QStringLiteral("pos");
            r.date = QStringLiteral("2025-03-%1T0%2:15:00Z").arg(n % 30 + 1, 2, 10, QLatin1Char('0')).arg(n % 10);
            r.subtotal = 5 + (n % 400) * 0.25;
            r.discountAmount = n % 5 == 0 ? 0.5 : 0.0;
            r.totalAmount = r.subtotal - r.discountAmount;
            r.paymentMethod = n % 7 == 0 ? QStringLiteral("សាច់ប្រាក់") : n % 2 ? QStringLiteral("cash") : QStringLiteral("khqr");
            r.orderStatus = n % 40 == 0 ? QStringLiteral("refunded") : n % 23 == 0 ? QStringLiteral("voided") : QStringLiteral("completed");
            r.paymentStatus = QStringLiteral("paid");
            if (online) {
                r.platformFee = r.totalAmount * 0.08;
                r.sellerPayout = r.totalAmount * 0.92;
            }
            out << r;
        }
        return out;
    }();
    return list;
}

// Answers every sales read at once with the rows; the tab reads nothing else.
class RowsRepository final : public reports::ReportsRepository {
public:
    QCoro::Task<reports::FinancialReport> getFinancialReport(reports::FinancialReportFilter) override { throw unused(); }
    QCoro::Task<reports::FinancialComparison> getFinancialComparison(reports::FinancialReportFilter) override { throw unused(); }
    QCoro::Task<reports::ReportPage<reports::SalesReportRecord>> getSalesReport(reports::SalesReportFilter) override {
        reports::ReportPage<reports::SalesReportRecord> page;
        page.records = records();
        page.totalPages = 1;
        page.total = kRows;
        co_return page;
    }
    QCoro::Task<reports::ReportPage<reports::InventoryReportRecord>> getInventoryReport(reports::InventoryReportFilter) override {
        throw unused();
    }
    QCoro::Task<reports::ReportPage<reports::InventoryTransactionRecord>> getInventoryTransactionsReport(
        reports::InventoryTransactionFilter) override {
        throw unused();
    }
    QCoro::Task<reports::ReportPage<reports::ShiftReportRecord>> getShiftReport(reports::ShiftReportFilter) override { throw unused(); }
    QCoro::Task<reports::ReportPage<reports::TerminalReportRecord>> getTerminalReport(reports::TerminalReportFilter) override {
        throw unused();
    }

private:
    static std::logic_error unused() { return std::logic_error("not read by the sales tab"); }
};

template <class Body>
double timed(benchmark::State &state, Body body) {
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
}

void finish(benchmark::State &state, double seconds, double floor) {
    state.counters["peak_MiB"] = peakMemoryMiB();
    if (floor > 0) state.counters["ratio"] = seconds / floor;
}

// One frame of the window as it would reach the screen.
void drawFrame(QWidget &window, QImage &frame) {
    QPainter painter(&frame);
    window.render(&painter);
}

// The tab alone in a window of the benchmark's size, over its holder.
struct TabWindow {
    std::shared_ptr<reports::SalesReportCubit> cubit =
        std::make_shared<reports::SalesReportCubit>(std::make_shared<RowsRepository>(), std::make_shared<reports::DataExportService>());
    std::unique_ptr<reports::SalesReportTab> tab;
    QImage frame{kWindow, QImage::Format_ARGB32_Premultiplied};
    int frames = 0;

    TabWindow() {
        cubit->setExportedHold(std::chrono::milliseconds(0));
        tab = std::make_unique<reports::SalesReportTab>(cubit);
        tab->resize(kWindow);
        tab->show();
        QCoreApplication::processEvents();
        // Each state the tab has drawn reaches the window as one frame.
        cubit->listen(tab.get(), [this](const reports::SalesReportState &, const reports::SalesReportState &) {
            drawFrame(*tab, frame);
            ++frames;
        });
    }
    ~TabWindow() { cubit->close(); }
};

// The bare view's rows: nine plain texts each, preformatted.
QList<QStringList> plainRows() {
    static const QList<QStringList> rows = [] {
        QList<QStringList> out;
        out.reserve(kRows);
        for (const auto &r : records())
            out << QStringList{r.referenceNumber.isEmpty() ? r.transactionId : r.referenceNumber,
                               r.channel.toUpper(),
                               r.date,
                               MoneyFormatter::formatUsd(r.subtotal),
                               MoneyFormatter::formatUsd(r.discountAmount),
                               MoneyFormatter::formatUsd(r.taxAmount),
                               MoneyFormatter::formatUsd(r.totalAmount),
                               r.paymentMethod.value_or(QString()),
                               r.orderStatus.value_or(QString()).toUpper()};
        return out;
    }();
    return rows;
}

// A bare table model over the texts: their count and each one for display, nothing more.
class BareTextModel final : public QAbstractTableModel {
public:
    explicit BareTextModel(QList<QStringList> rows, QObject *parent) : QAbstractTableModel(parent), rows_(std::move(rows)) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 9; }
    QVariant data(const QModelIndex &index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return rows_.at(index.row()).at(index.column());
    }

private:
    QList<QStringList> rows_;
};

void BM_BareTableViewFloor(benchmark::State &state) {
    const auto rows = plainRows();
    QTableView view;
    view.resize(kWindow);
    view.show();
    QCoreApplication::processEvents();
    QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
    resetPeakMemory();
    g_floor = timed(state, [&] {
        auto *model = new BareTextModel(rows, &view);
        QAbstractItemModel *old = view.model();
        view.setModel(model);
        delete old;
        drawFrame(view, frame);
    });
    finish(state, g_floor, 0);
}
BENCHMARK(BM_BareTableViewFloor)->Unit(benchmark::kMillisecond);

// The export's floor: a header and the rows' nine texts a line, each quoted, to a CSV file.
void writePlainCsv(const QString &path, const QList<QStringList> &rows) {
    const auto quoted = [](QString text) {
        return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    };
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write the plain CSV file");
    QTextStream out(&file);
    out << "Reference,Channel,Date,Subtotal,Discount,Tax,Total,Payment,Status\n";
    for (const QStringList &row : rows) {
        QStringList fields;
        for (const QString &text : row) fields << quoted(text);
        out << fields.join(QLatin1Char(',')) << '\n';
    }
}

void BM_PlainCsvFileFloor(benchmark::State &state) {
    const auto rows = plainRows();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.csv"));
    resetPeakMemory();
    g_csvFloor = timed(state, [&] { writePlainCsv(path, rows); });
    finish(state, g_csvFloor, 0);
}
BENCHMARK(BM_PlainCsvFileFloor)->Unit(benchmark::kMillisecond);

// A load: loading drawn, then the loaded table of every row with its figures and footer.
void BM_SalesTabLoad(benchmark::State &state) {
    records();
    TabWindow window;
    const auto filter = reports::SalesReportFilter::currentMonth(QDate(2025, 3, 20));
    resetPeakMemory();
    const double seconds = timed(state, [&] {
        auto loading = window.cubit->load(filter);  // answered at once: loading and loaded are drawn
        if (window.cubit->state().records.size() != kRows) throw std::runtime_error("rows not loaded");
    });
    state.counters["frames_per_run"] = double(window.frames) / double(state.iterations());
    finish(state, seconds, g_floor);
}
BENCHMARK(BM_SalesTabLoad)->Unit(benchmark::kMillisecond);

// What the export costs without the tab: the service writing the same CSV file.
void BM_SalesCsvAlone(benchmark::State &state) {
    records();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.csv"));
    reports::DataExportService service;
    resetPeakMemory();
    g_csv = timed(state, [&] {
        auto writing = service.exportSales(QStringLiteral("csv"), path, reports::SalesReportFilter{}, records());
        while (!writing.isReady()) QCoreApplication::processEvents();
    });
    finish(state, g_csv, g_csvFloor);
}
BENCHMARK(BM_SalesCsvAlone)->Unit(benchmark::kMillisecond);

// The export road of the loaded tab: exporting, exported (with the CSV file of every row
// written), and loaded again, each drawn.
void BM_SalesTabExportStates(benchmark::State &state) {
    records();
    TabWindow window;
    auto loading = window.cubit->load(reports::SalesReportFilter::currentMonth(QDate(2025, 3, 20)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.csv"));
    // The floor takes its turn in every iteration, so a machine whose speed drifts between runs
    // slows both alike; the iteration's time is the export's.
    const auto rows = plainRows();
    const QString floorPath = dir.filePath(QStringLiteral("plain.csv"));
    using Clock = std::chrono::steady_clock;
    double floorSeconds = 0;
    double seconds = 0;
    window.frames = 0;
    resetPeakMemory();
    for (auto _ : state) {
        const auto floorStarted = Clock::now();
        writePlainCsv(floorPath, rows);
        const auto started = Clock::now();
        auto exporting = window.cubit->exportData(path, QStringLiteral("csv"));
        while (window.cubit->state().status != reports::ReportStatus::loaded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto ended = Clock::now();
        floorSeconds += std::chrono::duration<double>(started - floorStarted).count();
        const double exportSeconds = std::chrono::duration<double>(ended - started).count();
        seconds += exportSeconds;
        state.SetIterationTime(exportSeconds);
    }
    const double runs = double(state.iterations());
    state.counters["frames_per_run"] = double(window.frames) / runs;
    state.counters["floor_ms"] = floorSeconds / runs * 1000;
    // What the tab adds to the file's own cost, in floors.
    if (floorSeconds > 0 && g_csv > 0) state.counters["ratio_beyond_file"] = (seconds / runs - g_csv) / (floorSeconds / runs);
    finish(state, seconds / runs, floorSeconds / runs);
}
BENCHMARK(BM_SalesTabExportStates)->UseManualTime()->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The shipped English wording, so the headings and figures are measured as users see them.
    QFile texts(assetsDirectory() + QStringLiteral("/translations/en.json"));
    if (texts.open(QIODevice::ReadOnly)) Localization::instance().setTexts(QStringLiteral("en"), Json::parse(texts.readAll().toStdString()));
    Localization::instance().setLanguage(QStringLiteral("en"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
