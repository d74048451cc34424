/*
 * Stands in for the point-of-sale repository so that tests can choose its answers and the order in
 * which overlapping calls finish. A call writes itself to the log, may wait at a gate, and then
 * runs the handler the test installed for it; a handler that throws makes the call fail.
 * Operations the state holders have no use for throw at once.
 */
#pragma once

#include "core/state/await_signal.h"
#include "feature/pos/domain/pos_repository.h"

#include <QStringList>

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pos_testing {

using namespace pos;

// A repository of canned answers for the state holders. With `hold` set, every call waits
// until the test opens its gate, so a test can decide which of two overlapping calls ends first.
class FakePosRepository final : public PosRepository {
public:
    // Read when a call reaches its gate, so turning it off does not free calls that are already
    // waiting; they still need release.
    bool hold = false;
    QStringList calls;  // "products c=<cat> p=<page> q=<query>", "promotions", ...

    // Apart from promotions these start out empty, and a call that reaches an empty one throws
    // through need.
    std::function<PosProductPage(std::optional<QString>, int, std::optional<QString>)> products;
    std::function<QList<PosPromotionEntity>()> promotions = [] { return QList<PosPromotionEntity>{}; };
    std::function<PosProductEntity(QString)> barcode;
    std::function<QList<PosCustomerEntity>(QString, QString)> customers;
    std::function<QList<PosSaleEntity>(QString, QString)> sales;
    std::function<std::optional<Json>(QString)> receipt;
    std::function<void(QString)> refund;
    std::function<PosZReportEntity(QString)> summary;

    // Opens the gate of the call with this number (from 0, in call order).
    void release(int call) { gates_.at(static_cast<std::size_t>(call))->start(0); }
    // Counts the gates made so far, including released ones, and so gives the number the next
    // waiting call will get. Promotions, receipts and calls made while hold is off take no number,
    // so an index into calls can differ from the number release expects.
    int held() const { return static_cast<int>(gates_.size()); }

    QCoro::Task<PosProductPage> getProducts(std::optional<QString> categoryId, int page,
                                            std::optional<QString> search) override {
        // Logged before the wait, so a test can see a call that is still held. An absent category
        // or search shows as "-", as in "products c=- p=1 q=-".
        calls << QStringLiteral("products c=%1 p=%2 q=%3").arg(categoryId.value_or(QStringLiteral("-")))
                     .arg(page)
                     .arg(search.value_or(QStringLiteral("-")));
        co_await gate();
        // The handler is looked up after the gate, so a test can still install or replace it while
        // the call is held.
        co_return need(products)(categoryId, page, search);
    }
    QCoro::Task<QList<PosPromotionEntity>> getActivePromotions() override {
        calls << QStringLiteral("promotions");
        // Answers without a gate, even with hold set.
        co_return need(promotions)();
    }
    QCoro::Task<PosProductEntity> getProductByBarcode(QString code) override {
        calls << QStringLiteral("barcode ") + code;
        co_await gate();
        co_return need(barcode)(code);
    }
    QCoro::Task<QList<PosCustomerEntity>> lookupCustomer(QString name, QString phone) override {
        calls << QStringLiteral("customers n=%1 p=%2").arg(name, phone);
        co_await gate();
        co_return need(customers)(name, phone);
    }
    QCoro::Task<QList<PosSaleEntity>> getSales(QString date, QString timeZone) override {
        // The time zone is not logged; it reaches the handler alone.
        calls << QStringLiteral("sales ") + date;
        co_await gate();
        co_return need(sales)(date, timeZone);
    }
    QCoro::Task<std::optional<Json>> getReceipt(QString saleId, PosReceiptQueryDto) override {
        calls << QStringLiteral("receipt ") + saleId;
        // No gate here either, and the query is ignored.
        co_return need(receipt)(saleId);
    }
    QCoro::Task<void> refundSale(QList<Json>, QString, QString, QString saleId) override {
        calls << QStringLiteral("refund ") + saleId;
        co_await gate();
        need(refund)(saleId);
    }
    QCoro::Task<PosZReportEntity> getShiftSummary(QString shiftId) override {
        calls << QStringLiteral("summary ") + shiftId;
        co_await gate();
        co_return need(summary)(shiftId);
    }

    // The co_return after the throw makes each of these bodies a coroutine, so the exception is
    // kept in the task and surfaces where it is awaited.
    QCoro::Task<Page<PosTerminalEntity>> listTerminals(int, int, std::optional<PosTerminalStatus>, std::optional<QString>) override { unused(); co_return {}; }
    QCoro::Task<PosTerminalEntity> createTerminal(std::optional<QString>, QString, PosTerminalStatus, std::optional<QString>) override { unused(); co_return {}; }
    QCoro::Task<std::optional<PosShiftEntity>> getActiveShift(QString, QString) override { unused(); co_return std::nullopt; }
    QCoro::Task<PosShiftEntity> openShift(QString, QString, double) override { unused(); co_return {}; }
    QCoro::Task<void> closeShift(std::optional<QString>, QString, double) override { unused(); co_return; }
    QCoro::Task<Json> getSaleDetail(QString) override { unused(); co_return {}; }
    QCoro::Task<PosSaleEntity> createSale(Json) override { unused(); co_return {}; }

private:
    // The gates stay with the repository, which the test keeps alive longer than any call.
    QCoro::Task<> gate() {
        if (!hold) co_return;
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        // Stored before the wait begins, so that release can find it and numbers follow call
        // order. The timer is not running yet; release starts it with zero delay, so the waiting
        // call resumes from the event loop and not inside release.
        gates_.push_back(timer);
        co_await awaitSignal(timer.get(), &QTimer::timeout, std::chrono::milliseconds(-1));
    }
    template <class F>
    static const F &need(const F &handler) {
        // Gives a readable message in place of the bad_function_call an empty std::function would
        // throw.
        if (!handler) throw std::logic_error("no canned answer for this call");
        return handler;
    }
    static void unused() { throw std::logic_error("the state holders do not call this"); }

    std::vector<std::shared_ptr<QTimer>> gates_;
};

inline PosProductModel productModel(const QString &id, std::optional<QString> category = std::nullopt,
                                    qint64 stock = 5) {
    PosProductModel p;
    p.id = id;
    // The id doubles as the name, so a test can recognise the product by either.
    p.name = id;
    p.categoryId = std::move(category);
    p.stockQty = stock;
    return p;
}

} // namespace pos_testing
