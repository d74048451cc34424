// The batch of 200 order invoices (one page each, every fourth customer name and address in
// Khmer with subscript consonants) built to PDF, against the same 200 pages written the plainest
// way by the documents' PDF writer (cairo and Pango) alone: every text of each invoice in its
// fonts and sizes set line by line at fixed places, the logo, the order number's Code 128 bars
// and the items' grid as boxes; no pieces, measuring passes or pagination (the floor). Each
// benchmark reports the process's peak resident memory while it ran; the ratio counter is the
// batch's cost in floors. The last one builds the batch as the order list prints it, on a worker
// thread, and reports the longest pause of the window's event loop meanwhile (target: under 50 ms).
#include "core/i18n/i18n.h"
#include "core/pdf/pdf_document.h"
#include "core/utils/kh_phone_formatter.h"
#include "core/utils/money_formatter.h"
#include "feature/order/data/services/order_invoice_pdf_service.h"
#include "bench_memory.h"
#include "gui_benchmark_main.h"
#include "window_pause.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>

namespace {

// The document titles below spell out 200 as text, so they have to change together with this
// number.
constexpr int kOrders = 200;
// Mean seconds per floor batch, left by BM_SamePagesFloor for BM_InvoiceBatch200. It stays 0 when
// the floor was filtered out of the run.
double g_floorSeconds = 0;

// Everything derives from n, with no randomness, so each benchmark that calls this works on equal
// orders.
QList<order::SaleOrderEntity> batch() {
    QList<order::SaleOrderEntity> orders;
    for (int n = 1; n <= kOrders; ++n) {
        order::SaleOrderEntity o;
        o.id = QStringLiteral("o%1").arg(n);
        // Padded with zeros to six digits: order 7 becomes SOPP-000007, so every order number has
        // the same length.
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
        // One to three lines in turn: n = 3 gives one, n = 4 two and n = 5 three. With quantities
        // counting up from 1, those orders hold 1, 3 and 6 items in total.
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

const order::InvoiceSender &sender() {
    static const order::InvoiceSender shop{QStringLiteral("Vetralo Online Shop"), QStringLiteral("012 111 222")};
    return shop;
}

// Draws one page per order straight onto the canvas at fixed offsets and times the whole document,
// finish included. The orders, the logo and the first use of the fonts stay outside the clock.
void BM_SamePagesFloor(benchmark::State &state) {
    const auto orders = batch();
    const QString families = pdf::latinFirstFamilies();
    const QSizeF page = order::OrderInvoicePdfService::pageFormat().size(QPageSize::Point);
    // 5 mm in points, 72 to the inch: about 14.17.
    constexpr double margin = 5 * 72.0 / 25.4;
    const double content = page.width() - 2 * margin;
    const QString notice = QStringLiteral("បញ្ជាក់ : !!! -- សូមជួយថតវីដេអូមុនពេលបើកកញ្ចប់អីវ៉ាន់ --!!!");
    // The invoices' logo: black, its own opacity kept.
    QImage logo = QImage(assetsDirectory() + QStringLiteral("/images/app_icon.png")).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&logo);
        // SourceIn keeps the alpha already in the image and replaces only its colour, which is why
        // the logo is first converted to a format with alpha. The block ends the painter before
        // the logo is used.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(logo.rect(), Qt::black);
    }
    // The fonts are loaded before the clock starts, as they are for the batch after this.
    pdf::TextLayout(QStringLiteral("Dara សុខ ចន្ទា"), pdf::Font{families, 9, true});
    pdf::TextLayout(QStringLiteral("Dara សុខ ចន្ទា"), pdf::Font{families, 9, false});
    // Reset after the set-up, so that a passing peak while the orders and the logo were made is
    // not reported as the floor's.
    resetPeakMemory();
    qsizetype bytes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pdf::Document document(QStringLiteral("Invoices (200)"), sender().name);
        int p = 0;
        for (const order::SaleOrderEntity &o : orders) {
            pdf::Canvas &canvas = document.newPage(page.width(), page.height());
            // Each text on its own line from `x`, `y` moving down by its height.
            const auto put = [&canvas, &families](const QString &text, double size, bool bold, double x, double &y,
                                                  double wrap = 0, QColor color = Qt::black) {
                // y is the caller's own variable and moves on with each call, so texts meant to
                // share a line need separate copies of it or a reset in between. Only the address
                // passes a wrap width.
                const pdf::TextLayout layout(text, pdf::Font{families, size, bold}, wrap);
                layout.draw(canvas, QPointF(x, y), Qt::AlignLeft, color);
                y += layout.height();
            };
            const QColor grey(0x61, 0x61, 0x61);
            const QString dots(60, QLatin1Char('.'));
            canvas.drawImage(QRectF(margin + 5, margin + 5, 20, 20), logo);
            double y = margin;
            put(QStringLiteral("Order #: ") + o.orderNumber, 9, true, margin + 34, y);
            put(QStringLiteral("Date: ") + o.createdAt->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")), 9, false,
                margin + 34, y);
            ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::Code128);
            // Without a quiet zone the bars themselves fill the full 85 points.
            writer.setMargin(0);
            // Asking for size 0 by 0 yields the smallest matrix, one column per module. The
            // scaling to points happens below: 170 columns would make each module 0.5 points wide.
            const ZXing::BitMatrix bars = writer.encode(o.orderNumber.toStdWString(), 0, 0);
            const double barsX = margin + content - 85;
            const double module = 85.0 / bars.width();
            QList<QRectF> dark;
            for (int x = 0; x < bars.width(); ++x)
                if (bars.get(x, 0)) dark << QRectF(barsX + x * module, margin, module, 24.8);
            canvas.fillRects(dark, Qt::black);
            // The right column has its own position, starting just under the bars, which end at
            // margin + 24.8, so the shop name does not push the left column down.
            double shopY = margin + 26;
            put(QStringLiteral("Orvane Shop"), 10, true, barsX, shopY);
            // Set afresh rather than carried on, so the body starts at the same height whatever
            // the header texts measured.
            y = margin + 40;
            put(dots, 8, false, margin, y, 0, grey);
            put(QStringLiteral("From: ") + sender().name, 11, true, margin, y);
            put(QStringLiteral("Phone: ") + KhPhoneFormatter::forDisplay(sender().phones), 9, false, margin, y);
            put(notice, 10, true, margin, y);
            put(dots, 8, false, margin, y, 0, grey);
            put(QStringLiteral("To: ") + o.customerName.value_or(QString()), 9, true, margin, y);
            put(order::OrderInvoicePdfService::invoiceAddressLine(o.shippingAddress), 9, false, margin, y, content);
            // The address is dereferenced without a check, which relies on batch() giving every
            // order one.
            put(QStringLiteral("Tel: ") + KhPhoneFormatter::forDisplay(o.shippingAddress->phone), 9, false, margin, y);
            y += 4;
            QList<QRectF> grid;
            const auto row = [&](const QString &number, const QString &description, const QString &quantity, double size,
                                 bool bold) {
                // Reset before each text because put moves it down. After the last one it holds
                // the bottom of the quantity text, and that alone sets the row's height: a text 10
                // points high makes a row of 14, with 2 above and 2 below.
                double cellY = y + 2;
                put(number, size, bold, margin + 4, cellY);
                cellY = y + 2;
                put(description, size, bold, margin + 28, cellY);
                cellY = y + 2;
                put(quantity, size, true, margin + content - 20, cellY);
                // Two boxes to a row: 22 points for the number, the rest shared by description and
                // quantity. They are gathered here and stroked in one call after the last row.
                grid << QRectF(margin, y, 22, cellY + 2 - y) << QRectF(margin + 22, y, content - 22, cellY + 2 - y);
                y = cellY + 2;
            };
            row(QStringLiteral("No."), QStringLiteral("Description"), QStringLiteral("Qty"), 9, true);
            const auto lines = o.lines.value_or(QList<order::OrderLineItem>{});
            for (int i = 0; i < lines.size(); ++i)
                row(QString::number(i + 1), order::OrderInvoicePdfService::itemDescriptionLabel(lines.at(i)),
                    QStringLiteral("×") + QString::number(lines.at(i).quantity), 8, false);
            canvas.strokeRects(grid, QColor(0x75, 0x75, 0x75), 0.5);
            y += 2;
            // A copy for the label, so that the label and the sum start at the same height; y
            // itself then moves past the sum.
            double amountY = y;
            put(QStringLiteral("Amount"), 9, false, margin, amountY);
            put(MoneyFormatter::formatUsd(o.totalAmount), 9, true, margin + content - 40, y);
            // Measured up from the bottom edge, and set again before each footer text because put
            // moves it; all three stand on one line.
            double footY = page.height() - margin - 14;
            put(QStringLiteral("Total items"), 9, true, margin, footY);
            footY = page.height() - margin - 14;
            put(QString::number(order::OrderInvoicePdfService::totalItemQuantity(o)), 9, true, margin + 70, footY);
            footY = page.height() - margin - 14;
            // One page per order, so p runs from 1 to 200. It is declared inside the timing loop
            // and starts over with each document.
            put(o.orderNumber + QStringLiteral(" · Page %1/%2").arg(++p).arg(orders.size()), 10, false,
                margin + content / 2, footY, 0, grey);
        }
        const QByteArray bytesOut = document.finish();
        bytes = bytesOut.size();
        benchmark::DoNotOptimize(bytesOut.constData());
    }
    // The library may call this function several times while it settles the iteration count; each
    // call overwrites the value, so the last one stands.
    g_floorSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
    state.counters["bytes"] = double(bytes);
    state.counters["peak_MiB"] = peakMemoryMiB();
}
// Registered ahead of the batch, since benchmarks run in order of registration and the ratio needs
// the floor's time first.
BENCHMARK(BM_SamePagesFloor)->Unit(benchmark::kMillisecond);

// Renders on the calling thread with the same orders, title and sender as the floor, so the two
// times compare directly.
void BM_InvoiceBatch200(benchmark::State &state) {
    const auto orders = batch();
    resetPeakMemory();
    qsizetype bytes = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const QByteArray pdf = order::OrderInvoicePdfService::renderDocument(orders, QStringLiteral("Invoices (200)"), sender());
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
    state.counters["bytes"] = double(bytes);
    state.counters["peak_MiB"] = peakMemoryMiB();
    // Left out when no floor was measured, which also avoids dividing by zero. A floor of 0.4 s
    // and a batch of 0.6 s give 1.5.
    if (g_floorSeconds > 0) state.counters["ratio"] = seconds / g_floorSeconds;
}
BENCHMARK(BM_InvoiceBatch200)->Unit(benchmark::kMillisecond);

// The batch from the window's thread, its event loop turning until the document is back.
QByteArray buildOffWindowThread(QList<order::SaleOrderEntity> orders) {
    auto result = std::make_shared<QByteArray>();
    auto failure = std::make_shared<std::exception_ptr>();
    auto finished = std::make_shared<bool>(false);
    // The lambda captures nothing and takes all it needs as parameters: those are kept in the
    // coroutine's frame, while the lambda object is gone after this statement, so captures would
    // dangle once the coroutine suspends.
    auto waiter = [](QList<order::SaleOrderEntity> all, std::shared_ptr<QByteArray> out,
                     std::shared_ptr<std::exception_ptr> error, std::shared_ptr<bool> done) -> QCoro::Task<> {
        // A failure is stored rather than left to escape, so that the done flag is set either way;
        // without it the loop below would never end.
        try {
            auto building = order::OrderInvoicePdfService::buildBatchPdf(all, sender(), {},
                                                                         std::make_shared<std::atomic<int>>(0));
            *out = co_await std::move(building);
        } catch (...) {
            *error = std::current_exception();
        }
        *done = true;
    }(std::move(orders), result, failure, finished);
    while (!*finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Raised again here, once the loop is over, so the caller sees a failed build as an ordinary
    // exception.
    if (*failure) std::rethrow_exception(*failure);
    return *result;
}

// The longest pause of the window's event loop while the batch is built.
void BM_InvoiceBatch200WindowPause(benchmark::State &state) {
    const auto orders = batch();
    qint64 longest = 0;
    qsizetype bytes = 0;
    for (auto _ : state)
        longest = std::max(longest, longestWindowPause([&] { bytes = buildOffWindowThread(orders).size(); }));
    state.counters["longest_pause_ms"] = double(longest);
    state.counters["bytes"] = double(bytes);
}
// Fixed at one iteration: the figure is a maximum and not a mean, so it covers exactly one batch
// instead of depending on how many the library chose to run.
BENCHMARK(BM_InvoiceBatch200WindowPause)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) { return runGuiBenchmarks(argc, argv); }
