/*
 * Exercises the checkout: how PaymentCubit turns a cart and a tender into one posted request, and
 * what it does when the answer is lost, refused or wrong. A fake repository records each body
 * before it answers, so tests count posts and compare their client_reference values. The central
 * rule is that one sale attempt keeps one reference: the same request repeats it, while a
 * different request waits until confirmAnotherAttempt() is called. A test usually sets the tender,
 * awaits charge(), then reads the cubit's state together with the posted list.
 */
#include "core/errors/app_exception.h"
#include "core/state/await_signal.h"
#include "feature/pos/domain/pos_repository.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "core/i18n/i18n.h"
#include "support/async.h"
#include "support/shipped_texts.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pos;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Only createSale is used by the checkout; it records each body and can be held open. It
// answers the sale posted, as `tamper` leaves it.
class RecordingPosRepository final : public PosRepository {
public:
    // Bodies in the order of posting. Tests address them by index and also use the size as proof
    // that nothing was sent.
    QList<Json> posted;
    // Stays in force until reset, so each post fails in the meantime. An exception_ptr lets a test
    // supply an exception of any type without it being cut down to a base class.
    std::optional<std::exception_ptr> failWith;
    // Not owned: the timer belongs to the test and must live as long as a post may be waiting on
    // it.
    QTimer *gate = nullptr;  // when set, a post waits for its timeout
    std::function<void(PosSaleEntity &)> tamper;

    QCoro::Task<PosSaleEntity> createSale(Json body) override {
        // Recording comes before the wait and before the failure, so a post that is held open or
        // lost still counts as sent.
        posted.append(body);
        if (gate) co_await awaitSignal(gate, &QTimer::timeout, std::chrono::milliseconds(-1));
        if (failWith) std::rethrow_exception(*failWith);
        PosSaleEntity sale;
        // The number comes from the count of posts, failed ones included: the first post gives
        // sale-1 and PP01-000001, padded to six digits.
        sale.id = QStringLiteral("sale-%1").arg(posted.size());
        sale.saleId = sale.id;
        sale.receiptNumber = QStringLiteral("PP01-%1").arg(posted.size(), 6, 10, QLatin1Char('0'));
        // Total, method and lines are echoed from the body because the cubit compares the answer
        // with what it sent. Without them a plain success would be taken for a mismatch.
        sale.total = body.value("total", 0.0);
        sale.paymentMethod = parsePaymentMethod(QString::fromStdString(body.value("payment_method", std::string())));
        for (const Json &line : body.at("line_items"))
            sale.lines.append({QString::fromStdString(line.at("product_id").get<std::string>()),
                               line.contains("variant_id") ? std::optional<QString>(QString::fromStdString(line.at("variant_id").get<std::string>()))
                                                           : std::nullopt,
                               line.at("qty").get<qint64>()});
        // Runs last, on the complete sale, so a test can spoil a single field and leave the others
        // matching.
        if (tamper) tamper(sale);
        co_return sale;
    }

    // The remaining overrides exist to make the class concrete. The co_return after the throw is
    // still needed, since it is what makes each body a coroutine.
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
    // Thrown inside a coroutine, so it reaches the caller when the returned task is awaited, and a
    // checkout that strayed to another call would show it.
    static void unused() { throw std::logic_error("the checkout does not call this"); }
};

// The line total takes the discount as a percentage: 3 at 1.1 with 10 % off is 3.3 × 0.9 = 2.97.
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

// The subtotal is taken before line discounts and the total after them, with the discount amount
// as the difference. Lines of 2.0 at 10 % off and 1.0 at full price give a subtotal of 3.0, a
// total of 2.8 and a discount of 0.2. Tax is left at its default.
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

// One till window with its own server. The repository must be declared before the cubit, because
// members are initialised in order of declaration and the cubit is built from it.
struct Checkout {
    std::shared_ptr<RecordingPosRepository> repository = std::make_shared<RecordingPosRepository>();
    std::shared_ptr<PaymentCubit> cubit = std::make_shared<PaymentCubit>(repository);
};

} // namespace

TEST(PaymentCubit, CashSaleBodyCarriesTheCartAndTheCashOnly) {
    Checkout c;
    // More than the total of 4.0, so the cash is enough and the body must carry the amount
    // received, not the amount due.
    c.cubit->setCashReceived(5.0);
    auto cart = cartOf({paymentLine(QStringLiteral("p1"), 2, 2.0)});
    // The spaces around shift and terminal must be trimmed before they reach the body.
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
    // The dumped texts are compared rather than the objects, so key order and number form count
    // too: 2.0 written as 2 would fail here although the values are equal.
    EXPECT_EQ(posted.dump(), Json(expected).dump());
    EXPECT_EQ(c.cubit->state().status, PaymentStatus::success);
    ASSERT_TRUE(c.cubit->state().completedSale);
    EXPECT_EQ(c.cubit->state().completedSale->receiptNumber, QStringLiteral("PP01-000001"));
    EXPECT_FALSE(c.cubit->state().errorMessage);
}

TEST(PaymentCubit, OptionalKeysFollowTheMethodAndTheCart) {
    // What the cashier chose, and which optional keys the body must and must not have as a result.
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
        // Each case fills in cash and both split amounts whatever its method. An absent key
        // therefore shows that the method decides what is sent, not that the field was empty.
        c.cubit->setCashReceived(20.0);
        c.cubit->setSplitCash(4.0);
        c.cubit->setSplitCard(2.0);
        if (k.authCode) c.cubit->setCardAuthCode(*k.authCode);
        // The cart totals 2 × 3.0 = 6.0, which the split of 4.0 and 2.0 meets exactly and the cash
        // of 20.0 exceeds.
        await(c.cubit->charge(cartOf({paymentLine(QStringLiteral("p1"), 2, 3.0)}), QStringLiteral("s"), QStringLiteral("t"), k.qr));
        ASSERT_EQ(c.repository->posted.size(), 1) << k.name;
        const auto &body = c.repository->posted.front();
        // QR data passed to charge() wins over the selected method, so the last case selects cash
        // and must still post qr.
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
    // Zero points means none used and the key is left out, unlike the empty coupon code, which is
    // sent.
    cart.loyaltyPointsUsed = 0;
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    const auto &body = c.repository->posted.front();
    EXPECT_EQ(body["customer_id"], "cust-1");
    EXPECT_EQ(body["coupon_code"], "");
    EXPECT_FALSE(body.contains("loyalty_points_used"));
    EXPECT_EQ(body["line_items"][0]["variant_id"], "v9");
    EXPECT_FALSE(body["line_items"][1].contains("variant_id"));

    // A second checkout, so that nothing from the sale just made bears on this one.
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
    // An empty cart is not an error to report: the state stays equal to a fresh one, with neither
    // a failure nor a message.
    await(c.cubit->charge(CartState{}, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(c.cubit->state(), PaymentState{});

    // A shift of nothing but spaces counts as missing, and an absent terminal gives the same
    // message as an absent shift.
    for (const auto &[shift, terminal] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("   "), QStringLiteral("t")}, {QStringLiteral("s"), QString()}}) {
        await(c.cubit->charge(cartOf({paymentLine(QStringLiteral("p1"), 1, 1.0)}), shift, terminal));
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::failure);
        EXPECT_EQ(c.cubit->state().errorMessage, PaymentCubit::kNoShiftMessage);
    }
    // Covers the three charges above: none of them reached the repository.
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
    // Listening starts after the failure, so the list has just the steps of the second charge. It
    // goes straight to processing, without passing through idle.
    c.cubit->listen(&context, [&](const PaymentState &, const PaymentState &now) { seen.append(now.status); });
    c.repository->failWith.reset();
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(seen, (QList<PaymentStatus>{PaymentStatus::processing, PaymentStatus::success}));
}

TEST(PaymentCubit, TheSameRequestAfterAnUnknownOutcomeSendsTheSameReference) {
    Checkout c;
    // The reference of the i-th post; at() throws if the post or the key is not there.
    const auto referenceOf = [&](qsizetype i) { return c.repository->posted.at(i).at("client_reference").get<std::string>(); };
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
    c.cubit->setCashReceived(10.0);
    // Three failures that leave open whether the server recorded the sale. Each must keep the
    // reference for the next try, so all three rounds run on the same cubit.
    for (const auto &lost : {std::make_exception_ptr(NetworkException()), std::make_exception_ptr(TimeoutException()),
                             std::make_exception_ptr(InternalServerException(QStringLiteral("Internal server error")))}) {
        c.repository->failWith = lost;
        await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
        ASSERT_EQ(c.cubit->state().status, PaymentStatus::failure);
    }
    c.repository->failWith.reset();
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    ASSERT_EQ(c.cubit->state().status, PaymentStatus::success);
    // Three lost posts and the one that went through. All four must have the same reference, so
    // that the server can recognise them as one sale.
    ASSERT_EQ(c.repository->posted.size(), 4);
    for (qsizetype i = 1; i < 4; ++i) EXPECT_EQ(referenceOf(i), referenceOf(0)) << "post " << i;
    EXPECT_EQ(referenceOf(0).find(' '), std::string::npos);

    // Once a sale is made, the next one is another sale, even of the same goods.
    c.cubit->reset();
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_NE(referenceOf(4), referenceOf(0));
    // A post the server refused made nothing: another request goes out at once, with its own reference.
    c.repository->failWith = std::make_exception_ptr(ValidationException(QStringLiteral("Line 1 is not on sale")));
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    // Changing the cash makes the next request a different one. After a refusal it is posted
    // without a question, where a lost answer would have held it back.
    c.cubit->setCashReceived(20.0);
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    // Four posts of the first sale, one of the second, then two refused ones. A request held back
    // would leave fewer.
    ASSERT_EQ(c.repository->posted.size(), 7);
    EXPECT_NE(referenceOf(6), referenceOf(5));
    EXPECT_EQ(c.cubit->state().errorMessage, QStringLiteral("Line 1 is not on sale"));
}

// While an attempt may have been recorded, the counter sends no other request of the sale (its
// tender, lines, customer, shift) until the cashier has been asked and confirms a new attempt.
TEST(PaymentCubit, AnotherRequestAfterAnUnknownOutcomeWaitsForTheCashier) {
    struct Case {
        const char *name;
        // Gets the cubit, the cart and the shift, and alters one aspect of the request between the
        // lost attempt and the next charge.
        std::function<void(PaymentCubit &, CartState &, QString &)> change;
    };
    // The cases cover both sources of a request: the tender held by the cubit and the sale passed
    // to charge(). The discount case keeps product and quantity and halves the price, so a
    // comparison of goods alone would miss it.
    const std::vector<Case> cases{
        {"cash after a card", [](PaymentCubit &p, CartState &, QString &) { p.selectMethod(PosPaymentMethod::cash); }},
        {"cash received", [](PaymentCubit &p, CartState &, QString &) { p.selectMethod(PosPaymentMethod::cash); p.setCashReceived(20.0); }},
        {"a card auth code", [](PaymentCubit &p, CartState &, QString &) { p.setCardAuthCode(QStringLiteral("A77")); }},
        {"split", [](PaymentCubit &p, CartState &, QString &) {
             p.selectMethod(PosPaymentMethod::split);
             p.setSplitCash(2.0);
             p.setSplitCard(2.0);
         }},
        {"a line more", [](PaymentCubit &, CartState &cart, QString &) { cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0), paymentLine(QStringLiteral("p2"), 1, 1.0)}); }},
        {"a line discount", [](PaymentCubit &, CartState &cart, QString &) { cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0, 50.0)}); }},
        {"a customer", [](PaymentCubit &, CartState &cart, QString &) { cart.customer = PosCustomerEntity{QStringLiteral("c1"), QStringLiteral("Dara"), {}, {}, {}, 0, 0.0}; }},
        {"loyalty points", [](PaymentCubit &, CartState &cart, QString &) { cart.loyaltyPointsUsed = 10; }},
        {"a coupon", [](PaymentCubit &, CartState &cart, QString &) { cart.couponCode = QStringLiteral("NEWYEAR10"); }},
        {"another shift", [](PaymentCubit &, CartState &, QString &shift) { shift = QStringLiteral("s2"); }},
    };
    for (const auto &k : cases) {
        Checkout c;
        auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
        QString shift = QStringLiteral("s");
        // The first attempt is by card without an auth code, which makes a switch to cash, a split
        // and an added code real differences.
        c.cubit->selectMethod(PosPaymentMethod::card);
        c.repository->failWith = std::make_exception_ptr(NetworkException());
        await(c.cubit->charge(cart, shift, QStringLiteral("t")));
        ASSERT_EQ(c.cubit->state().status, PaymentStatus::failure) << k.name;
        EXPECT_TRUE(c.cubit->hasUnsettledAttempt()) << k.name;
        // From here the server would accept a post, so a count that stays at 1 shows that the
        // cubit itself held the request back.
        c.repository->failWith.reset();

        k.change(*c.cubit, cart, shift);
        await(c.cubit->charge(cart, shift, QStringLiteral("t")));
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::unsettled) << k.name;
        EXPECT_EQ(c.repository->posted.size(), 1) << k.name;
        // Put aside, the question comes again with the next charge.
        c.cubit->dismissUnsettled();
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::idle) << k.name;
        await(c.cubit->charge(cart, shift, QStringLiteral("t")));
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::unsettled) << k.name;
        EXPECT_EQ(c.repository->posted.size(), 1) << k.name;

        // Confirming sends nothing by itself: the post comes with the following charge, under a
        // new reference. Its success then clears the unsettled attempt.
        c.cubit->confirmAnotherAttempt();
        await(c.cubit->charge(cart, shift, QStringLiteral("t")));
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::success) << k.name;
        ASSERT_EQ(c.repository->posted.size(), 2) << k.name;
        EXPECT_NE(c.repository->posted.at(1).at("client_reference"), c.repository->posted.at(0).at("client_reference")) << k.name;
        EXPECT_FALSE(c.cubit->hasUnsettledAttempt()) << k.name;
    }
}

// The English texts the cashier reads, for the tests that check the words.
struct ShippedEnglish {
    // Localization is one shared instance, so the texts loaded here would reach later tests. The
    // object is declared as a local at the top of a test and empties the English texts when the
    // test ends.
    ShippedEnglish() {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    ~ShippedEnglish() { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }
};

TEST(PaymentCubit, AReferenceTheServerHoldsForAnotherRequestIsSaidInWordsAndAskedAbout) {
    ShippedEnglish texts;
    Checkout c;
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
    // The error code tells this conflict from other 409 answers. The cashier must see the shipped
    // wording in place of the server's own, which speaks of references.
    ServerException conflict(QStringLiteral("client_reference r1 already made sale PP01-000012 from another request"),
                             QStringLiteral("client_reference_conflict"));
    conflict.status = 409;
    c.repository->failWith = std::make_exception_ptr(conflict);
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(c.cubit->state().status, PaymentStatus::failure);
    EXPECT_EQ(c.cubit->state().errorMessage,
              QStringLiteral("This sale was already charged with other details, in this window or another. Check the sales "
                             "history before you charge again."));
    // The same request again would only be refused again: the cashier is asked first.
    c.repository->failWith.reset();
    // Unlike after a lost answer, even an unchanged request is held back here, and no second post
    // is made.
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(c.cubit->state().status, PaymentStatus::unsettled);
    EXPECT_EQ(c.repository->posted.size(), 1);
}

// The constructor takes the words and the code, while the status is set afterwards. An exception
// left without a status is a case of its own below.
ServerException refusal(int status, const char *code, const char *words) {
    ServerException e(QString::fromUtf8(words), QString::fromUtf8(code));
    e.status = status;
    return e;
}

// A 4xx other than 408 and 429 made nothing: it is refused in the server's words, is not an
// attempt to ask about, and the next request goes out at once. Only a refused reference says the
// server holds a sale; a busy server (429) or a 5xx may have made it.
TEST(PaymentCubit, ARefusalMadeNothingAndOnlyATakenReferenceIsAlreadyCharged) {
    ShippedEnglish texts;
    struct Case {
        const char *name;
        std::exception_ptr failure;
        // Drives the second half of each case: true means the next, changed charge is held back
        // with a question, false means it is posted at once.
        bool mayHaveCharged;
        const char *words;  // a part of what the cashier reads
    };
    // The 409 answers differ in nothing but their code and words, and one code alone stands for a
    // sale the server already holds. An error without a status cannot be shown to have made
    // nothing, so it counts as one that may have charged.
    const std::vector<Case> cases{
        {"flash sale sold out", std::make_exception_ptr(refusal(409, "flash_sale_sold_out", "Line 1 (Mango): 0 left")), false,
         "Line 1 (Mango): 0 left"},
        {"coupon used up", std::make_exception_ptr(refusal(409, "coupon_limit_reached", "Coupon SAVE5 is used up")), false,
         "Coupon SAVE5 is used up"},
        {"shift closed", std::make_exception_ptr(refusal(409, "shift_closed", "Shift s is closed")), false, "Shift s is closed"},
        {"flash sale gone", std::make_exception_ptr(refusal(409, "flash_sale_gone", "Line 1: the flash sale has gone")), false,
         "the flash sale has gone"},
        {"a bare conflict", std::make_exception_ptr(refusal(409, "conflict", "Something moved")), false, "Something moved"},
        {"gone", std::make_exception_ptr(refusal(410, "410", "Gone")), false, "Gone"},
        {"too many requests", std::make_exception_ptr(refusal(429, "too_many_requests", "Slow down")), true, "Slow down"},
        {"no status", std::make_exception_ptr(ServerException(QStringLiteral("Odd"), QStringLiteral("odd"))), true, "Odd"},
        {"taken reference", std::make_exception_ptr(refusal(409, "client_reference_conflict", "client_reference r1 ...")), true,
         "already charged with other details"},
    };
    for (const auto &k : cases) {
        Checkout c;
        auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
        c.repository->failWith = k.failure;
        await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
        ASSERT_EQ(c.cubit->state().status, PaymentStatus::failure) << k.name;
        EXPECT_EQ(c.cubit->state().mayHaveCharged, k.mayHaveCharged) << k.name;
        EXPECT_TRUE(c.cubit->failureWords().contains(QString::fromUtf8(k.words))) << k.name << " " << c.cubit->failureWords().toStdString();
        // The case of the taken reference is left out because there these very words are expected.
        if (!QString::fromUtf8(k.name).startsWith(QLatin1String("taken")))
            EXPECT_FALSE(c.cubit->failureWords().contains(QLatin1String("already charged"))) << k.name;
        // The flag in the state and the cubit's own answer must agree right after the failure.
        EXPECT_EQ(c.cubit->hasUnsettledAttempt(), k.mayHaveCharged) << k.name;

        // The cart changes: what the failure said goes, and the changed cart is charged or asked about.
        c.cubit->cartChanged();
        // Only the message goes. An attempt that may have charged is still remembered, as the
        // charge below shows by ending in unsettled.
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::idle) << k.name;
        EXPECT_TRUE(c.cubit->failureWords().isEmpty()) << k.name;
        c.repository->failWith.reset();
        // Two units instead of one, so the total moves from 4.0 to 8.0 and the request is
        // certainly a different one.
        cart = cartOf({paymentLine(QStringLiteral("p1"), 2, 4.0)});
        await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
        EXPECT_EQ(c.cubit->state().status, k.mayHaveCharged ? PaymentStatus::unsettled : PaymentStatus::success) << k.name;
        EXPECT_EQ(c.repository->posted.size(), k.mayHaveCharged ? 1 : 2) << k.name;
    }
}

// An attempt whose answer was lost travels with the parked sale: a holder that resumes the cart
// (the counter opened again) repeats it under the same reference for the same request, asks
// before another, and keeps counting the new attempts the cashier confirmed.
TEST(PaymentCubit, AParkedSaleTakesItsUnsettledAttemptToTheHolderThatResumesIt) {
    Checkout first;
    auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 1.35)});
    // The cash becomes part of the request: a holder that resumes the sale has to enter 5.0 again
    // for its request to count as the same.
    first.cubit->setCashReceived(5.0);
    first.repository->failWith = std::make_exception_ptr(UnknownOutcomeException());
    await(first.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    ASSERT_EQ(first.cubit->state().status, PaymentStatus::failure);
    EXPECT_TRUE(first.cubit->state().mayHaveCharged);
    // Taken before the cubit is closed. It has the reference that was posted, which is what a
    // later holder needs to repeat the attempt.
    const PosParkedCharge kept = first.cubit->parkedCharge(cart);
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(Json(kept.clientReference.toStdString()), first.repository->posted.at(0).at("client_reference"));
    first.cubit->close();

    // Set after the first charge, as happens when a cart is parked once its payment has failed.
    cart.parkedSaleId = QStringLiteral("draft_1");
    // Builds a fresh checkout each time from the same kept charge, so the two outcomes below start
    // alike and do not affect each other.
    const auto resumed = [&] {
        auto next = std::make_unique<Checkout>();
        next->cubit->resumeParked(QStringLiteral("draft_1"), kept);
        return next;
    };
    // Another tender: asked first, nothing posted.
    auto other = resumed();
    // No cash is entered here, which stands for the exact 1.35 and not the 5.0 of the lost
    // attempt, so this is another request.
    await(other->cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(other->cubit->state().status, PaymentStatus::unsettled);
    EXPECT_TRUE(other->repository->posted.isEmpty());
    other->cubit->confirmAnotherAttempt();
    // Confirming raises the count and drops the old reference, so parking at this point keeps the
    // number of attempts without tying the next one to the lost request.
    EXPECT_EQ(other->cubit->parkedCharge(cart).confirmedAttempts, 1);
    EXPECT_TRUE(other->cubit->parkedCharge(cart).clientReference.isEmpty());

    // The same request: the same reference.
    auto same = resumed();
    same->cubit->setCashReceived(5.0);
    await(same->cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(same->cubit->state().status, PaymentStatus::success);
    ASSERT_EQ(same->repository->posted.size(), 1);
    // The whole bodies are equal, reference included, although the cart has since been given a
    // parked sale id. The kept reference is used, and not a new one made from that id.
    EXPECT_EQ(same->repository->posted.at(0), first.repository->posted.at(0));

    // Attempts confirmed before parking go on from where they were: no reference comes twice.
    PosParkedCharge counted;
    // A count without a reference: the state after a confirmed attempt that was not yet posted.
    // Holders a and b charge the same cart on the same shift and terminal, so the count is what
    // sets their references apart.
    counted.confirmedAttempts = 1;
    Checkout a, b;
    a.cubit->resumeParked(QStringLiteral("draft_1"), {});
    b.cubit->resumeParked(QStringLiteral("draft_1"), counted);
    await(a.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    await(b.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    ASSERT_EQ(a.repository->posted.size(), 1);
    ASSERT_EQ(b.repository->posted.size(), 1);
    EXPECT_NE(a.repository->posted.at(0).at("client_reference"), b.repository->posted.at(0).at("client_reference"));
}

TEST(PaymentCubit, AnAnswerThatIsNotTheSaleChargedIsAFailureInWords) {
    ShippedEnglish texts;
    const QString words =
        QStringLiteral("The server's answer does not match this sale. Check the sales history before you charge again.");
    struct Case {
        const char *name;
        std::function<void(PosSaleEntity &)> tamper;
    };
    // Each change spoils the identity of the sale or a figure of it. A difference of one cent is
    // enough, and an id of nothing but spaces counts as no id.
    const std::vector<Case> cases{
        {"another total", [](PosSaleEntity &s) { s.total = 999.99; }},
        {"a cent more", [](PosSaleEntity &s) { s.total = 0.61; }},
        {"no total", [](PosSaleEntity &s) { s.total = 0.0; }},
        {"no id", [](PosSaleEntity &s) { s.id.clear(); }},
        {"no receipt number", [](PosSaleEntity &s) { s.receiptNumber.clear(); }},
        {"no id and no receipt number", [](PosSaleEntity &s) { s.id = QStringLiteral("  "); s.receiptNumber.clear(); }},
        {"a line less", [](PosSaleEntity &s) { s.lines.removeLast(); }},
        {"another product", [](PosSaleEntity &s) { s.lines[0].productId = QStringLiteral("p9"); }},
        {"another variant", [](PosSaleEntity &s) { s.lines[1].variantId = QStringLiteral("v2"); }},
        {"another quantity", [](PosSaleEntity &s) { s.lines[0].quantity = 3; }},
        {"another method", [](PosSaleEntity &s) { s.paymentMethod = PosPaymentMethod::card; }},
    };
    // $0.60: two lines of 30 cents.
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 0.3), paymentLine(QStringLiteral("p2"), 1, 0.3, 0.0, QStringLiteral("v1"))});
    for (const auto &k : cases) {
        Checkout c;
        c.repository->tamper = k.tamper;
        await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::failure) << k.name;
        EXPECT_FALSE(c.cubit->state().completedSale) << k.name;
        EXPECT_EQ(c.cubit->state().errorMessage, words) << k.name;
        // The server may hold the sale: charging again asks for it by the same reference.
        c.repository->tamper = nullptr;
        // The request is unchanged, so it is posted again at once without a question, and the
        // untouched answer is accepted.
        await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
        ASSERT_EQ(c.repository->posted.size(), 2) << k.name;
        EXPECT_EQ(c.repository->posted.at(1).at("client_reference"), c.repository->posted.at(0).at("client_reference")) << k.name;
        EXPECT_EQ(c.cubit->state().status, PaymentStatus::success) << k.name;
    }
    // The lines in the server's own order are still the sale charged.
    Checkout reordered;
    // The answer is matched without regard to line order, so a server that lists lines differently
    // does not cause a false alarm.
    reordered.repository->tamper = [](PosSaleEntity &s) { std::reverse(s.lines.begin(), s.lines.end()); };
    await(reordered.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_EQ(reordered.cubit->state().status, PaymentStatus::success);
}

// Two windows of one till resume the same parked sale: both derive one reference from it, so the
// server makes one sale; another parked sale, another till or a cart of no parked sale differ.
TEST(PaymentCubit, ACartResumedFromAParkedSaleTakesItsReferenceFromIt) {
    auto parked = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
    parked.parkedSaleId = QStringLiteral("draft_1767225600000");
    // Every call charges in a new checkout with its own repository, as a separate window would.
    // Equal results must therefore come from the cart and the terminal, since the windows share no
    // state.
    const auto referenceOf = [](CartState cart, const QString &terminal) {
        Checkout window;
        await(window.cubit->charge(std::move(cart), QStringLiteral("s"), terminal));
        return window.repository->posted.at(0).at("client_reference").get<std::string>();
    };
    const std::string first = referenceOf(parked, QStringLiteral("t"));
    EXPECT_EQ(referenceOf(parked, QStringLiteral("t")), first);
    // The reference made from a parked sale must fit in 64 characters.
    EXPECT_LE(first.size(), 64u);
    EXPECT_NE(referenceOf(parked, QStringLiteral("t2")), first);
    auto other = parked;
    other.parkedSaleId = QStringLiteral("draft_1767225600001");
    EXPECT_NE(referenceOf(other, QStringLiteral("t")), first);
    auto plain = parked;
    plain.parkedSaleId.reset();
    // Without a parked sale there is nothing to derive the reference from, so two windows charging
    // the same cart get different ones.
    EXPECT_NE(referenceOf(plain, QStringLiteral("t")), referenceOf(plain, QStringLiteral("t")));

    // A confirmed new attempt of the parked sale has a reference of its own.
    Checkout window;
    window.repository->failWith = std::make_exception_ptr(NetworkException());
    await(window.cubit->charge(parked, QStringLiteral("s"), QStringLiteral("t")));
    // Entering 10.0 in place of the exact 4.0 makes the next charge another request.
    window.cubit->setCashReceived(10.0);
    // This charge is held back and posts nothing, which is why two posts are expected below
    // although charge() runs three times.
    await(window.cubit->charge(parked, QStringLiteral("s"), QStringLiteral("t")));
    window.cubit->confirmAnotherAttempt();
    window.repository->failWith.reset();
    await(window.cubit->charge(parked, QStringLiteral("s"), QStringLiteral("t")));
    ASSERT_EQ(window.repository->posted.size(), 2);
    // The lost attempt went out under the derived reference; the confirmed one must differ from it
    // even though sale and terminal are the same.
    EXPECT_EQ(window.repository->posted.at(0).at("client_reference"), first);
    EXPECT_NE(window.repository->posted.at(1).at("client_reference"), first);
}

TEST(PaymentCubit, AChargeWhileOneIsPostingIsIgnored) {
    Checkout c;
    // Not started yet, so the first post stays open until the test starts the timer.
    QTimer gate;
    gate.setSingleShot(true);
    c.repository->gate = &gate;
    const auto cart = cartOf({paymentLine(QStringLiteral("p1"), 1, 4.0)});
    // Kept as a task and not awaited, because it cannot finish while the gate is closed.
    auto first = c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t"));
    // Makes sure the first charge is under way before the second one is tried; otherwise the test
    // could pass without any overlap.
    ASSERT_TRUE(waitUntil([&] { return c.cubit->state().status == PaymentStatus::processing; }));
    await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));  // a second tap
    EXPECT_EQ(c.repository->posted.size(), 1);

    // A timer of zero fires on the next turn of the event loop, which the await below lets run.
    gate.start(0);
    await(std::move(first));
    EXPECT_EQ(c.cubit->state().status, PaymentStatus::success);
    EXPECT_EQ(c.repository->posted.size(), 1);
}

TEST(PaymentCubit, TenderIsTakenToTheCent) {
    Checkout c;
    // Amounts are rounded to the cent, and ties go away from zero: 10.004999 gives 10.00, 1.005
    // gives 1.01 and -2.675 gives -2.68. Plain rounding of 1.005 × 100 would give 1.00, because
    // the binary product falls just below 100.5.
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
        // The missing amount, or absent when the tender is enough.
        std::optional<double> shortBy;
    };
    // The values sit on both sides of the total of 6.00. Zero stands for no cash entered and is
    // taken as the exact amount. The shortfall is compared exactly, so it has to be rounded: 6.0 −
    // 5.99 in binary is a little under 0.01.
    for (const Case &k : {Case{0.01, 5.99}, Case{5.99, 0.01}, Case{0.0, std::nullopt}, Case{6.0, std::nullopt},
                          Case{20.0, std::nullopt}}) {
        Checkout c;
        c.cubit->setCashReceived(k.received);
        EXPECT_EQ(PaymentCubit::cashShortBy(cart, c.cubit->state()), k.shortBy) << k.received;
        await(c.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
        EXPECT_EQ(c.repository->posted.size(), k.shortBy ? 0 : 1) << k.received;
        // A short tender leaves the checkout idle rather than failed, so the cashier can correct
        // the amount and charge again.
        EXPECT_EQ(c.cubit->state().status, k.shortBy ? PaymentStatus::idle : PaymentStatus::success) << k.received;
    }
    // Cash typed under a cent (5 ៛) is $0.00, still cash short of the total rather than the exact amount.
    Checkout riel;
    // 5 ÷ 4100 is about 0.0012 and rounds to 0.00. The second argument marks the cash as entered,
    // so this zero is 6.00 short, where a zero without it means the exact amount.
    riel.cubit->setCashReceived(5.0 / 4100.0, true);
    EXPECT_EQ(PaymentCubit::cashShortBy(cart, riel.cubit->state()), 6.0);
    await(riel.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    EXPECT_TRUE(riel.repository->posted.empty());
    // Only cash can fall short.
    Checkout qr;
    // The cash is entered before the method changes, so an amount that would be short is still in
    // the state when QR is chosen.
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
    // Compared without tolerance: the body must carry the cart's own total and not a figure worked
    // out again.
    EXPECT_EQ(c.repository->posted.front()["cash_received"].get<double>(), cart.total);
    ASSERT_EQ(c.cubit->state().status, PaymentStatus::success);
    EXPECT_EQ(c.cubit->state().cashReceived, cart.total);  // what the receipt prints

    // A failed post leaves the cashier's empty field as it was.
    Checkout d;
    d.repository->failWith = std::make_exception_ptr(NetworkException());
    await(d.cubit->charge(cart, QStringLiteral("s"), QStringLiteral("t")));
    // The lost request did carry the exact amount, but the state takes it over on success alone.
    // The field therefore stays at zero and still means the exact amount at the next charge.
    EXPECT_EQ(d.repository->posted.front()["cash_received"].get<double>(), cart.total);
    EXPECT_EQ(d.cubit->state().cashReceived, 0.0);
}
