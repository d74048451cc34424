// A 50,000-row sales answer read into records and written as CSV, XLSX and PDF through the
// export service, each against its floor; and the same export from the sales holder, measured by
// the longest pause of the window's event loop while it runs (target: under 50 ms): parsing the
// answer text with nlohmann alone (reading), the records' cells joined into lines and written
// (CSV), libzip deflating the same rows as bare sheet XML (XLSX), and cairo and Pango called
// directly drawing the detail table's cells in the document's fonts on A4 landscape pages (PDF).
// Each benchmark reports its peak resident memory; "ratio" is its cost in floors.
#include "bench_smoke.h"
#include "core/network/api_client.h"
#include "feature/reports/data/models/report_models.h"
#include "feature/reports/data/repositories/reports_repository_impl.h"
#include "feature/reports/data/services/data_export_service.h"
#include "feature/reports/data/services/report_export_sheets.h"
#include "feature/reports/data/services/report_pdf_layout.h"
#include "feature/reports/domain/repositories/reports_repository.h"
#include "feature/reports/presentation/sales_report_cubit.h"
#include "bench_memory.h"
#include "gui_benchmark_main.h"
#include "window_pause.h"
#include "support/async.h"

#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <nlohmann/json.hpp>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

// A smoke run's answer is smaller: the 50,000 rows take minutes to write there.
const int kRows = bench_smoke::size(50000, 5000);
double g_parseFloor = 0;
double g_csvFloor = 0;
double g_zipFloor = 0;
double g_pdfFloor = 0;

// The answer of "reports/sales" with every row: two thirds counter sales, a third online
// orders, every seventh customer line in Khmer, spread over thirty days.
const std::string &answerText() {
    static const std::string text = [] {
        Json rows = Json::array();
        for (int n = 0; n < kRows; ++n) {
            const bool online = n % 3 == 0;
            const double subtotal = 5 + (n % 400) * 0.25;
            const double discount = n % 5 == 0 ? 0.5 : 0.0;
            Json row{{"transaction_id", "tx" + std::to_string(n)},
                     {"reference_number", (online ? "SO-" : "POS-") + std::to_string(100000 + n)},
                     {"channel", online ? "online" : "pos"},
                     {"date", "2026-11-" + std::string(n % 30 < 9 ? "0" : "") + std::to_string(n % 30 + 1) + "T0" +
                                  std::to_string(n % 10) + ":15:00Z"},
                     {"customer_id", n % 7 == 0 ? "ស្រីពៅ" : "c" + std::to_string(n % 900)},
                     {"subtotal", subtotal},
                     {"discount_amount", discount},
                     {"tax_amount", 0.0},
                     {"total_amount", subtotal - discount},
                     {"payment_method", n % 2 ? "cash" : "khqr"},
                     {"order_status", n % 40 == 0 ? "refunded" : "completed"},
                     {"payment_status", "paid"}};
            if (online) {
                row["platform_fee"] = (subtotal - discount) * 0.08;
                row["seller_payout"] = (subtotal - discount) * 0.92;
            }
            rows.push_back(std::move(row));
        }
        Json answer{{"success", true}, {"data", std::move(rows)}, {"meta", {{"page", 1}, {"total", kRows}}}};
        return answer.dump();
    }();
    return text;
}

QList<reports::SalesReportRecord> records() {
    static const QList<reports::SalesReportRecord> list = [] {
        const Json answer = Json::parse(answerText());
        QList<reports::SalesReportRecord> out;
        out.reserve(kRows);
        for (const Json &row : answer.at("data")) out << reports::salesReportRecordFromJson(row);
        return out;
    }();
    return list;
}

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

void BM_ParseFloor(benchmark::State &state) {
    answerText();
    resetPeakMemory();
    g_parseFloor = timed(state, [] { benchmark::DoNotOptimize(Json::parse(answerText())); });
    finish(state, g_parseFloor, 0);
}
BENCHMARK(BM_ParseFloor)->Unit(benchmark::kMillisecond);

void BM_ReadSalesAnswer(benchmark::State &state) {
    resetPeakMemory();
    const double seconds = timed(state, [] {
        const Json answer = Json::parse(answerText());
        QList<reports::SalesReportRecord> out;
        out.reserve(kRows);
        for (const Json &row : answer.at("data")) out << reports::salesReportRecordFromJson(row);
        benchmark::DoNotOptimize(out.constData());
    });
    finish(state, seconds, g_parseFloor);
}
BENCHMARK(BM_ReadSalesAnswer)->Unit(benchmark::kMillisecond);

void exportOnce(const QString &format, const QString &path) {
    reports::DataExportService service;
    testing_support::await(service.exportSales(format, path, reports::SalesReportFilter{}, records()),
                           std::chrono::minutes(10));
}

// The fourteen cells of every record as one comma-separated line (no quoting, no summary), the
// text written to a file in UTF-8 in one go.
void BM_CsvWriteFloor(benchmark::State &state) {
    const auto rows = records();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("floor.csv"));
    resetPeakMemory();
    g_csvFloor = timed(state, [&] {
        QString text;
        const auto money = [&text](double value) { text += QString::number(value, 'f', 2) + u','; };
        for (const auto &row : rows) {
            text += row.referenceNumber + u',' + row.channel + u',' + row.date + u',';
            for (double v : {row.subtotal, row.discountAmount, row.subtotal - row.discountAmount, row.taxAmount,
                             row.totalAmount, row.platformFee.value_or(0), row.sellerPayout.value_or(row.totalAmount)})
                money(v);
            text += row.paymentMethod.value_or(QString()) + u',' + row.orderStatus.value_or(QString()) + u',' +
                    row.paymentStatus.value_or(QString()) + QStringLiteral(",Yes\n");
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) throw std::runtime_error("csv");
    });
    state.counters["bytes"] = double(QFile(path).size());
    finish(state, g_csvFloor, 0);
}
BENCHMARK(BM_CsvWriteFloor)->Unit(benchmark::kMillisecond);

void BM_SalesCsv(benchmark::State &state) {
    records();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.csv"));
    resetPeakMemory();
    const double seconds = timed(state, [&] { exportOnce(QStringLiteral("csv"), path); });
    state.counters["bytes"] = double(QFile(path).size());
    finish(state, seconds, g_csvFloor);
}
BENCHMARK(BM_SalesCsv)->Unit(benchmark::kMillisecond);

// The rows as bare sheet XML of the same fifteen cells (no escaping, no styles, no day sheets),
// deflated into one archive entry at the workbook writer's level (1: the fastest).
void BM_ZipFloor(benchmark::State &state) {
    const auto rows = records();
    resetPeakMemory();
    g_zipFloor = timed(state, [&] {
        std::string xml = "<worksheet><sheetData>";
        int r = 1;
        const auto text = [&xml](const QString &value) { xml += "<c t=\"inlineStr\"><is><t>" + value.toStdString() + "</t></is></c>"; };
        const auto number = [&xml](double value) { xml += "<c><v>" + std::to_string(value) + "</v></c>"; };
        for (const auto &row : rows) {
            xml += "<row r=\"" + std::to_string(++r) + "\">";
            text(row.transactionId);
            text(row.referenceNumber);
            text(row.channel);
            text(row.date);
            for (double v : {row.subtotal, row.discountAmount, row.subtotal - row.discountAmount, row.taxAmount,
                             row.totalAmount, row.platformFee.value_or(0), row.sellerPayout.value_or(row.totalAmount)})
                number(v);
            text(row.paymentMethod.value_or(QString()));
            text(row.orderStatus.value_or(QString()));
            text(row.paymentStatus.value_or(QString()));
            text(QStringLiteral("Yes"));
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>";
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
        if (!archive) throw std::runtime_error("zip");
        zip_source_keep(buffer);
        zip_source_t *entry = zip_source_buffer(archive, xml.data(), xml.size(), 0);
        const zip_int64_t index = zip_file_add(archive, "xl/worksheets/sheet1.xml", entry, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
        zip_close(archive);
        zip_source_free(buffer);
    });
    finish(state, g_zipFloor, 0);
}
BENCHMARK(BM_ZipFloor)->Unit(benchmark::kMillisecond);

void BM_SalesXlsx(benchmark::State &state) {
    records();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.xlsx"));
    resetPeakMemory();
    const double seconds = timed(state, [&] { exportOnce(QStringLiteral("xlsx"), path); });
    state.counters["bytes"] = double(QFile(path).size());
    finish(state, seconds, g_zipFloor);
}
BENCHMARK(BM_SalesXlsx)->Unit(benchmark::kMillisecond);

// The fourteen cells of every row of the detail table, each distinct text set once by Pango in the
// document's fonts and size and written by cairo's PDF surface, called directly: 21 rows to an A4
// landscape page, as many as the document's table holds (no lines, fills, headers or summary).
cairo_status_t appendPdfBytes(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void BM_PlainPdfFloor(benchmark::State &state) {
    const auto rows = reports::export_sheets::salesTextRows(records(), reports::export_sheets::Amounts::grouped);
    const QByteArray families = (QStringLiteral("Noto Sans, ") + reports::report_pdf::baseFont().family +
                                 QStringLiteral(", ") + reports::report_pdf::boldFont().family)
                                    .toUtf8();
    constexpr double kMargin = 2 * 72 / 2.54;
    const double column = (841.89 - 2 * kMargin) / 14;
    resetPeakMemory();
    g_pdfFloor = timed(state, [&] {
        std::string bytes;
        cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(appendPdfBytes, &bytes, 841.89, 595.28);
        cairo_t *cr = cairo_create(surface);
        PangoLayout *layout = pango_cairo_create_layout(cr);
        pango_cairo_context_set_resolution(pango_layout_get_context(layout), 72);
        pango_layout_context_changed(layout);
        PangoFontDescription *font = pango_font_description_from_string(families.constData());
        pango_font_description_set_absolute_size(font, 9 * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        // Each distinct text is shaped once and drawn wherever it comes again.
        QHash<QString, PangoLayout *> shapedTexts;
        int line = 0;
        for (const QStringList &row : rows) {
            if (line == 21) {
                cairo_show_page(cr);
                line = 0;
            }
            for (qsizetype cell = 0; cell < row.size(); ++cell) {
                PangoLayout *&shaped = shapedTexts[row.at(cell)];
                if (!shaped) {
                    shaped = pango_layout_copy(layout);
                    const QByteArray text = row.at(cell).toUtf8();
                    pango_layout_set_text(shaped, text.constData(), int(text.size()));
                }
                cairo_move_to(cr, kMargin + column * double(cell), kMargin + 20 * line);
                pango_cairo_show_layout(cr, shaped);
            }
            ++line;
        }
        cairo_show_page(cr);
        for (PangoLayout *shaped : std::as_const(shapedTexts)) g_object_unref(shaped);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo");
        cairo_surface_destroy(surface);
        benchmark::DoNotOptimize(bytes.data());
    });
    finish(state, g_pdfFloor, 0);
}
BENCHMARK(BM_PlainPdfFloor)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SalesPdf(benchmark::State &state) {
    records();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.pdf"));
    resetPeakMemory();
    const double seconds = timed(state, [&] { exportOnce(QStringLiteral("pdf"), path); });
    state.counters["bytes"] = double(QFile(path).size());
    finish(state, seconds, g_pdfFloor);
}
BENCHMARK(BM_SalesPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Answers every request with the whole sales answer, from a thread of its own: the window's
// thread carries only what the application does with it.
class AnswerPeerThread final : public QThread {
public:
    explicit AnswerPeerThread(QByteArray body)
        : answer_("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body) {
        start();
        std::unique_lock<std::mutex> locked(lock_);
        started_.wait(locked, [this] { return port_ != 0; });
        if (port_ < 0) throw std::runtime_error("the answering peer cannot listen");
    }
    ~AnswerPeerThread() override {
        quit();
        wait();
    }
    QUrl apiBase() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/").arg(port_)); }

private:
    void run() override {
        QTcpServer server;
        const bool listening = server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // A GET: its head is the whole request.
                    for (qsizetype end; (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
                        buffer->remove(0, end + 4);
                        socket->write(answer_);
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        {
            std::lock_guard<std::mutex> locked(lock_);
            port_ = listening ? int(server.serverPort()) : -1;
        }
        started_.notify_all();
        if (listening) exec();
    }

    const QByteArray answer_;
    std::mutex lock_;
    std::condition_variable started_;
    int port_ = 0;
};

// From the request to the written file: the holder reads every row of the report over loopback
// through the real client (the 29 MB answer parsed and read into records) and exports them in
// `format`. A 1 ms timer ticks on the window's thread meanwhile, and the longest gap between its
// ticks is the longest pause the window saw.
void pauseDuringExport(benchmark::State &state, const QString &format) {
    AnswerPeerThread peer(QByteArray::fromStdString(answerText()));
    AppConfig config = AppConfig::defaults();
    config.apiBaseUrl = peer.apiBase();
    auto api = std::make_shared<ApiClient>(nullptr, config);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sales.") + format);
    auto holder = std::make_shared<reports::SalesReportCubit>(std::make_shared<reports::ReportsRepositoryImpl>(api),
                                                              std::make_shared<reports::DataExportService>());
    qint64 longest = 0;
    for (auto _ : state)
        longest = std::max(longest, longestWindowPause([&] {
                               testing_support::await(holder->load(reports::SalesReportFilter{}), std::chrono::minutes(1));
                               if (holder->state().records.size() != kRows)
                                   throw std::runtime_error("the sales answer was not read whole");
                               testing_support::await(holder->exportData(path, format), std::chrono::minutes(10));
                           }));
    holder->close();
    state.counters["longest_pause_ms"] = double(longest);
    state.counters["bytes"] = double(QFile(path).size());
}

void BM_SalesCsvWindowPause(benchmark::State &state) { pauseDuringExport(state, QStringLiteral("csv")); }
BENCHMARK(BM_SalesCsvWindowPause)->Unit(benchmark::kMillisecond)->Iterations(bench_smoke::iterations(3));

void BM_SalesXlsxWindowPause(benchmark::State &state) { pauseDuringExport(state, QStringLiteral("xlsx")); }
BENCHMARK(BM_SalesXlsxWindowPause)->Unit(benchmark::kMillisecond)->Iterations(bench_smoke::iterations(3));

void BM_SalesPdfWindowPause(benchmark::State &state) { pauseDuringExport(state, QStringLiteral("pdf")); }
BENCHMARK(BM_SalesPdfWindowPause)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
