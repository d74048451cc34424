#include "core/errors/app_exception.h"
#include "core/state/await_signal.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "support/async.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Only createSale is used by the checkout; it records each body and can be held open.
class RecordingPosRepository final : public PosRepository {
public:
    QList<Json> posted;
    std::optional<std::exception_ptr> failWith;
    QTimer *gate = nullptr;  // when set, a post waits for its timeout

    QCoro::Task<PosSaleEntity> createSale(Json body) override {
        posted.append(body);
        if (gate) co_await awaitSignal(gate, &QTimer::timeout, std::chrono::milliseconds(-1));
        if (failWith) std::rethrow_exception(*failWith);
        PosSaleEntity sale;
        sale.id = QStringLiteral("sale-%1").arg(posted.size());
        sale.saleId = sale.id;
        sale.receiptNumber = QStringLiteral("PP01-%1").arg(posted.size(), 6, 10, QLatin1Char('0'));
        sale.total = body.value("total", 0.0);
        co_return sale;
    }

    QCoro::Task<Page<PosTerminalEntity>> listTerminals(int, int, std::optional<PosTerminalStatus>, std::optional<QString>) override { unused(); co_return {}; }
    QCoro::Task<PosTerminalEntity> createTerminal(std::optional<QString>, QString, PosTerminalStatus, std::optional<QString>) override { unused(); co_return {}; }
    QCoro::Task<std::optional<PosShiftEntity>> getActiveShift(QString, QString) override { unused(); co_return std::nullopt; }
    QCoro::Task<PosShiftEntity> openShift(QString, QString, double) override { unused(); co_return {}; }
    QCoro::Task<void> closeShift(std::optional<QString>, QString, double) override { unused(); co_return; }
    QCoro::Task<PosZReportEntity> getShiftSummary(QString) override { unused(); co_return {}; }
    QCoro::Task<PosProductPage> getProducts(std::optional<QString>, int, std::optional<QString>) override { unused(); co_return {}; }
    QCoro::Task<PosProductEntity> getProductByBarcode(QString) override { unused(); co_return {}; }
    QCoro::Task<QList<PosPromotionEntity>> getActivePromotions() override { unused(); co_return {}; }
    QCoro::Task<QList<PosCustomerEntity>> lookupCustomer(QString, QString) override { unused(); co_return {}; }
    QCoro::Task<QList<PosSaleEntity>> getSales(QString, QString) override { unused(); co_return {}; }
    QCoro::Task<Json> getSaleDetail(QString) override { unused(); co_return {}; }
    QCoro::Task<std::optional<Json>> getReceipt(QString, PosReceiptQueryDto) override { unused(); co_return std::nullopt; }
    QCoro::Task<void> refundSale(QList<Json>, QString, QString, QString) override { unused(); co_return; }

private:
    static void unused() { throw std::logic_error("the checkout does not call this"); }
};

PosCartItemEntity paymentLine(const QString &productId, qint64 qty, double unitPrice, double discountPct = 0.0,
                       std::optional<QString> variantId = std::nullopt) {
    PosCartItemEntity l;
    l.productId = productId;
    l.variantId = std::move(variantId);
    l.name = productId;
    l.qty = qty;
    l.unitPrice = unitPrice;
    l.discountPct = discountPct;
    l.lineTotal = unitPrice * qty * (1.0 - discountPct / 100.0);
    return l;
}

CartState cartOf(QList<PosCartItemEntity> items) {
    CartState cart;
    cart.items = std::move(items);
    for (const auto &item : cart.items) {
        cart.subtotal += item.unitPrice * item.qty;
        cart.total += item.lineTotal;
    }
    cart.discountAmount = cart.subtotal - cart.total;
    return cart;
}

struct Checkout {
    std::shared_ptr<RecordingPosRepository> repository = std::make_shared<RecordingPosRepository>();
    std::shared_ptr<PaymentCubit> cubit = std::make_shared<PaymentCubit>(repository);
};

} // namespace

TEST(PaymentCubit, CashSaleBodyCarriesTheCartAndTheCashOnly) {
    Checkout c;
    c.cubit->setCashReceived(5.0);
    auto cart = cartOf({paymentLine(QStringLiteral("p1"), 2, 2.0)});
    await(c.cubit->charge(cart, QStringLiteral("  shift-1 "), QStringLiteral(" T1 ")));

    ASSERT_EQ(c.repository->posted.size(), 1);
    const Json expected = Json::parse(R"({
        "terminal_id": "T1", "shift_id": "shift-1",
        "line_items": [{"product_id": "p1", "qty": 2, "unit_price": 2.0, "discount_pct": 0.0, "line_total": 4.0}],
        "payment_method": "cash", "subtotal": 4.0, "discount_amount": 0.0, "tax_amount": 0.0, "total": 4.0,
        "cash_received": 5.0})");
    // The sale's own reference comes last, new for each sale.
    Json posted = c.repository->posted.front();
    ASSERT_TRUE(posted.contains("client_reference"));
    EXPECT_FALSE(posted["client_reference"].get<std::string>().empty());
    posted.erase("client_reference");
    EXPECT_EQ(posted.dump(), Json(expected).dump());
    EXPECT_EQ(c.cubit->state().status, PaymentStatus::success);
    ASSERT_TRUE(c.cubit->state().completedSale);
    EXPECT_EQ(c.cubit->state().completedSale->receiptNumber, QStringLiteral("PP01-000001"));
    EXPECT_FALSE(c.cubit->state().errorMessage);
}

TEST(PaymentCubit, OptionalKeysFollowTheMethodAndTheCart) {
    struct Case {
        const char *name;
        PosPaymentMethod method;
        std::optional<QString> authCode;
        std::optional<Json> qr;
        QStringList present;
        QStringList absent;
    };
    const Json qr = {{"md5", "abc"}, {"bakong_transaction_id", "BKG1"}, {"status", "paid"}};
    const std::vector<Case> cases = {
        {"card with code", PosPaymentMethod::card, QStringLiteral("A1"), std::nullopt, {"card_auth_code"},
         {"cash_received", "qr_data", "split_cash", "split_card"}},
        {"card without code", PosPaymentMethod::card, std::nullopt, std::nullopt, {},
         {"card_auth_code", "cash_received", "qr_data", "split_cash"}},
        {"split", PosPaymentMethod::split, std::nullopt, std::nullopt, {"split_cash", "split_card"},
         {"cash_received", "card_auth_code", "qr_data"}},
        {"qr overrides a cash selection", PosPaymentMethod::cash, std::nullopt, qr, {"qr_data"},
         {"cash_received", "card_auth_code", "split_cash"}},
    };
    for (const auto &k : cases) {
        Checkout c;
        c.cubit->selectMethod(k.method);
        c.cubit->setCashReceived(20.0);
        c.cubit->setSplitCash(4.0);
        c.cubit->setSplitCard(2.0);
        if (k.authCode) c.cubit->setCardAuthCode(*k.authCode);
        await(c.cubit->charge(cartOf({paymentLine(QStringLiteral("p1"), 2, 3.0)}), QStringLiteral("s"), QStringLiteral("t"), k.qr));
        ASSERT_EQ(c.repository->posted.size(), 1) << k.name;
        const auto &body = c.repository->posted.front();
        const auto method = k.qr ? std::string("qr") : toWire(k.method).toStdString();
        EXPECT_EQ(body.value("payment_method", std::string()), method) << k.name;
        for (const auto &key : k.present) EXPECT_TRUE(body.contains(key.toStdString())) << k.name << " " << key.toStdString();
        for (const auto &key : k.absent) EXPECT_FALSE(body.contains(key.toStdString())) << k.name << " " << key.toStdString();
        if (k.qr) EXPECT_EQ(body["qr_data"], *k.qr) << k.name;
        if (k.method == PosPaymentMethod::split) {
            EXPECT_EQ(body["split_cash"], 4.0);
            EXPECT_EQ(body["split_card"], 2.0);
        }
    }
}

TEST(PaymentCubit, CustomerCouponPointsAndVariantsReachTheBodyOnlyWhenSet) {
    Checkout c;
    auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 2.0, 10.0, QStringLiteral("v9")), paymentLine(QStringLiteral("p2"), 1, 1.0)});
    PosCustomerEntity customer;
    customer.id = QStringLiteral("cust-1");
    cart.customer = customer;
    cart.couponCode = QString();  // present even when empty
    cart.loyaltyPointsUsed = 0;
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    const auto &body = c.repository->posted.front();
    EXPECT_EQ(body["customer_id"], "cust-1");
    EXPECT_EQ(body["coupon_code"], "");
    EXPECT_FALSE(body.contains("loyalty_points_used"));
    EXPECT_EQ(body["line_items"][0]["variant_id"], "v9");
    EXPECT_FALSE(body["line_items"][1].contains("variant_id"));

    Checkout d;
    cart.customer.reset();
    cart.couponCode.reset();
    cart.loyaltyPointsUsed = 120;
    await(d.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    const auto &second = d.repository->posted.front();
    EXPECT_FALSE(second.contains("customer_id"));
    EXPECT_FALSE(second.contains("coupon_code"));
    EXPECT_EQ(second["loyalty_points_used"], 120);
}

TEST(PaymentCubit, EmptyCartOrMissingShiftSendsNothing) {
    Checkout c;
    await(c.cubit->charge(CartState{}, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(c.cubit->state(), PaymentState{});

    for (const auto &[shift, terminal] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("   "), QStringLiteral("t")}, {QStringLiteral("s"), QString()}}) {
        await(c.cubit->charge(cartOf({paymentLine(QStringLiteral("p1"), 1, 1.0)}), shift, terminal));
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::failure);
        EXPECT_EQ(c.cubit->state().errorMessage, PaymentCubit::kNoShiftMessage);
    }
    EXPECT_TRUE(c.repository->posted.isEmpty());
}

TEST(PaymentCubit, AFailedPostKeepsTheTenderAndTheNextChargeStartsAgain) {
    Checkout c;
    c.repository->failWith = std::make_exception_ptr(NetworkException());
    c.cubit->selectMethod(PosPaymentMethod::cash);
    c.cubit->setCashReceived(10.0);
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(c.cubit->state().status, PaymentStatus::failure);
    EXPECT_FALSE(c.cubit->state().completedSale);
    ASSERT_TRUE(c.cubit->state().errorMessage);
    EXPECT_FALSE(c.cubit->state().errorMessage->isEmpty());
    EXPECT_EQ(c.cubit->state().cashReceived, 10.0);

    QList<PaymentStatus> seen;
    QObject context;
    c.cubit->listen(&context, [&](const PaymentState &, const PaymentState &now) { seen.append(now.status); });
    c.repository->failWith.reset();
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(seen, (QList<PaymentStatus>{PaymentStatus::processing, PaymentStatus::success}));
}

TEST(PaymentCubit, ChargingTheSameCartAfterAFailedPostSendsTheSameReference) {
    Checkout c;
    const auto referenceOf = [&](qsizetype i) { return c.repository->posted.at(i).at("client_reference").get<std::string>(); };
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
    c.repository->failWith = std::make_exception_ptr(NetworkException());
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    c.cubit->setCashReceived(10.0);  // the tender may change; the sale is the same
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    c.repository->failWith.reset();
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    ASSERT_EQ(c.cubit->state().status, PaymentStatus::success);
    ASSERT_EQ(c.repository->posted.size(), 3);
    EXPECT_EQ(referenceOf(1), referenceOf(0));
    EXPECT_EQ(referenceOf(2), referenceOf(0));

    // Once a sale is made, the next one is another sale, even of the same goods.
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_NE(referenceOf(3), referenceOf(0));
    // A failed post of one cart lends its reference to no other cart, shift or terminal.
    c.repository->failWith = std::make_exception_ptr(NetworkException());
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    await(c.cubit->charge(cart, QStringLiteral("s2"), QStringLiteral("t")));
    await(c.cubit->charge(cart, QStringLiteral("s2"), QStringLiteral("t2")));
    await(c.cubit->charge(cartOf({paymentLine(QStringLiteral("p1"), 2, 4.0)}), QStringLiteral("s2"), QStringLiteral("t2")));
    ASSERT_EQ(c.repository->posted.size(), 8);
    for (qsizetype i = 5; i < 8; ++i) EXPECT_NE(referenceOf(i), referenceOf(i - 1)) << "post " << i;
}

TEST(PaymentCubit, AChargeWhileOneIsPostingIsIgnored) {
    Checkout c;
    QTimer gate;
    gate.setSingleShot(true);
    c.repository->gate = &gate;
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
    auto first = c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return c.cubit->state().status == PaymentStatus::processing; }));
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));  // a second tap
    EXPECT_EQ(c.repository->posted.size(), 1);

    gate.start(0);
    await(std::move(first));
    EXPECT_EQ(c.cubit->state().status, PaymentStatus::success);
    EXPECT_EQ(c.repository->posted.size(), 1);
}

TEST(PaymentCubit, TenderIsTakenToTheCent) {
    Checkout c;
    c.cubit->setCashReceived(10.004999);
    c.cubit->setSplitCash(1.005);  // a tie, stored as 1.00499999… in binary
    c.cubit->setSplitCard(-2.675);
    EXPECT_EQ(c.cubit->state().cashReceived, 10.0);
    EXPECT_EQ(c.cubit->state().splitCash, 1.01);
    EXPECT_EQ(c.cubit->state().splitCard, -2.68);
}

TEST(PaymentCubit, CashShortOfTheTotalPostsNothing) {
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 2, 3.0)});  // 6.00
    struct Case {
        double received;
        std::optional<double> shortBy;
    };
    for (const Case &k : {Case{0.01, 5.99}, Case{5.99, 0.01}, Case{0.0, std::nullopt}, Case{6.0, std::nullopt},
                          Case{20.0, std::nullopt}}) {
        Checkout c;
        c.cubit->setCashReceived(k.received);
        EXPECT_EQ(PaymentCubit::cashShortBy(cart, c.cubit->state()), k.shortBy) << k.received;
        await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
        EXPECT_EQ(c.repository->posted.size(), k.shortBy ? 0 : 1) << k.received;
        EXPECT_EQ(c.cubit->state().status, k.shortBy ? PaymentStatus::idle : PaymentStatus::success) << k.received;
    }
    // Cash typed under a cent (5 ៛) is $0.00, still cash short of the total rather than the exact amount.
    Checkout riel;
    riel.cubit->setCashReceived(5.0 / 4100.0, true);
    EXPECT_EQ(PaymentCubit::cashShortBy(cart, riel.cubit->state()), 6.0);
    await(riel.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_TRUE(riel.repository->posted.empty());
    // Only cash can fall short.
    Checkout qr;
    qr.cubit->setCashReceived(1.0);
    qr.cubit->selectMethod(PosPaymentMethod::qr);
    EXPECT_EQ(PaymentCubit::cashShortBy(cart, qr.cubit->state()), std::nullopt);
    await(qr.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t"), Json{{"md5", "abc"}}));
    EXPECT_EQ(qr.repository->posted.size(), 1);
}

TEST(PaymentCubit, NoCashEnteredIsTheExactAmountAndTheSaleRecordsIt) {
    Checkout c;
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 3, 1.1, 10.0)});  // 2.97
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    ASSERT_EQ(c.repository->posted.size(), 1);
    EXPECT_EQ(c.repository->posted.front()["cash_received"].get<double>(), cart.total);
    ASSERT_EQ(c.cubit->state().status, PaymentStatus::success);
    EXPECT_EQ(c.cubit->state().cashReceived, cart.total);  // what the receipt prints

    // A failed post leaves the cashier's empty field as it was.
    Checkout d;
    d.repository->failWith = std::make_exception_ptr(NetworkException());
    await(d.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(d.repository->posted.front()["cash_received"].get<double>(), cart.total);
    EXPECT_EQ(d.cubit->state().cashReceived, 0.0);
}
