// The batch of 200 order invoices (one page each, every fourth customer name and address in
// Khmer with subscript consonants) built to PDF, against 200 pages of plain text lines written
// by the documents' PDF writer (cairo and Pango) at the same page size (the floor: the writer
// alone, no layout, pictures or barcodes). Each benchmark reports the process's peak resident memory while it ran; the ratio
// counter is the batch's cost in floors.
#include "core/pdf/pdf_document.h"
#include "feature/order/data/services/order_invoice_pdf_service.h"
#include "bench_memory.h"
#include "gui_benchmark_main.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kOrders = 200;
double g_floorSeconds = 0;

QList<order::SaleOrderEntity> batch() {
    QList<order::SaleOrderEntity> orders;
    for (int n = 1; n <= kOrders; ++n) {
        order::SaleOrderEntity o;
        o.id = QStringLiteral("o%1").arg(n);
        o.orderNumber = QStringLiteral("SOPP-%1").arg(n, 6, 10, QLatin1Char('0'));
        const bool khmer = n % 4 == 0;
        o.customerName = khmer ? QStringLiteral("សុខ ចន្ទា") : QStringLiteral("Dara Keo");
        o.customerPhone = QStringLiteral("012345678");
        o.totalAmount = 10 + n * 0.25;
        o.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0)).addSecs(n * 60);
        order::OrderAddress address;
        address.recipientName = *o.customerName;
        address.phone = QStringLiteral("+85512345678");
        address.addressLine1 = QStringLiteral("No. %1, Street 271").arg(n);
        address.city = QStringLiteral("Phnom Penh");
        if (khmer) address.addressLineKh = QStringLiteral("ផ្ទះ %1, ភូមិ ទួលគោក, សង្កាត់ ទឹកល្អក់, ភ្នំពេញ").arg(n);
        o.shippingAddress = address;
        QList<order::OrderLineItem> lines;
        for (int i = 0; i < 1 + n % 3; ++i) {
            order::OrderLineItem line;
            line.productName = QStringLiteral("Product %1").arg(i + 1);
            line.quantity = 1 + i;
            lines << line;
        }
        o.lines = lines;
        orders << o;
    }
    return orders;
}

void BM_PlainPdfFloor(benchmark::State &state) {
    resetPeakMemory();
    qsizetype bytes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pdf::Document document(QStringLiteral("Floor"));
        const pdf::Font font{QStringLiteral("Noto Sans"), 9};
        const QSizeF page = order::OrderInvoicePdfService::pageFormat().size(QPageSize::Point);
        for (int p = 0; p < kOrders; ++p) {
            pdf::Canvas &canvas = document.newPage(page.width(), page.height());
            for (int line = 0; line < 20; ++line)
                pdf::TextLayout(QStringLiteral("Order %1 line %2 plain text").arg(p).arg(line), font)
                    .draw(canvas, QPointF(14, 14 + line * 18), Qt::AlignLeft, Qt::black);
        }
        const QByteArray bytesOut = document.finish();
        bytes = bytesOut.size();
        benchmark::DoNotOptimize(bytesOut.constData());
    }
    g_floorSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
    state.counters["bytes"] = double(bytes);
    state.counters["peak_MiB"] = peakMemoryMiB();
}
BENCHMARK(BM_PlainPdfFloor)->Unit(benchmark::kMillisecond);

void BM_InvoiceBatch200(benchmark::State &state) {
    const auto orders = batch();
    const order::InvoiceSender sender{QStringLiteral("Vetralo Online Shop"), QStringLiteral("012 111 222")};
    resetPeakMemory();
    qsizetype bytes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QByteArray pdf = order::OrderInvoicePdfService::renderDocument(orders, QStringLiteral("Invoices (200)"), sender);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
    state.counters["bytes"] = double(bytes);
    state.counters["peak_MiB"] = peakMemoryMiB();
    if (g_floorSeconds > 0) state.counters["ratio"] = seconds / g_floorSeconds;
}
BENCHMARK(BM_InvoiceBatch200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
