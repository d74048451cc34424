/*
 * Pins how sale, payment and shift report JSON is read and how a payment is worded. JSON text goes
 * through the fromJson functions, and the checks look at the resulting values, at the one-line
 * subtitle or at the label and value rows. The rule running through the cases is that numbers are
 * read leniently, from strings too, while text of another type raises JsonReadError. No server or
 * widget is involved.
 */
#include "core/errors/app_exception.h"
#include "feature/pos/domain/entities/pos_sale_payment_entity.h"
#include "feature/pos/data/pos_sale_models.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

// A fixed time keeps the expected subtitles constant; it forms their last part.
const QString kTime = QStringLiteral("10:32");

// Runs the whole path from text to entity, so a JsonReadError from the model reaches the caller.
PosSaleEntity saleFrom(const char *json) { return PosSaleModel::fromJson(Json::parse(json)).toEntity(); }

// --- payment details shown in the sale history ---

struct SubtitleCase {
    // Becomes the suffix of the generated test name, so it must be unique and hold only letters
    // and digits.
    const char *name;
    const char *sale;
    const char *subtitle;
};

class SaleSubtitle : public testing::TestWithParam<SubtitleCase> {};

TEST_P(SaleSubtitle, ListLine) {
    // The expected texts hold non-ASCII signs such as the middle dot, hence the explicit UTF-8
    // decoding.
    EXPECT_EQ(saleFrom(GetParam().sale).paymentListSubtitle(kTime), QString::fromUtf8(GetParam().subtitle));
}

// Parts with nothing to say are dropped: change of 0 vanishes while 3.5 gives "Change $3.50", and
// the amount "abc" leaves just "CASH · 10:32". A 20-character transaction id is cut to its last
// eight, but one of ten stays whole. In a split, the entry "skip" is not an object and is passed
// over. With no method given at all, cash is assumed.
INSTANTIATE_TEST_SUITE_P(
    Tenders, SaleSubtitle,
    testing::Values(
        SubtitleCase{"cashExact", R"({"payment": {"method": "cash", "cash_received": 12, "change_given": 0}})",
                     "CASH · Received $12.00 · 10:32"},
        SubtitleCase{"cashWithChange", R"({"payment_method": "cash", "payment": {"cash_received": "20", "change_given": 3.5}})",
                     "CASH · Received $20.00 · Change $3.50 · 10:32"},
        SubtitleCase{"cashUnreadableAmount", R"({"payment": {"cash_received": "abc"}})", "CASH · 10:32"},
        SubtitleCase{"cardBare", R"({"payment_method": "card", "payment": {}})", "CARD · 10:32"},
        SubtitleCase{"cardDigits", R"({"payment": {"method": "card", "card_last4": 4242, "card_auth_code": "A1"}})",
                     "CARD · •••• 4242 · Auth A1 · 10:32"},
        SubtitleCase{"qrLongTransaction",
                     R"({"payment": {"method": "qr", "paid_amount": 4100, "paid_currency": " KHR ",
                                     "bakong_transaction_id": "ABCDEFGHIJKL12345678"}})",
                     "QR · 4,100 KHR · TX …12345678 · 10:32"},
        SubtitleCase{"qrTenCharTransaction",
                     R"({"payment": {"method": "qr", "amount": 1.5, "bakong_transaction_id": "0123456789"}})",
                     "QR · 1.50 · TX 0123456789 · 10:32"},
        SubtitleCase{"split",
                     R"({"payment_method": "split", "payment": {"split_payments": [
                         {"method": "cash", "amount": 5}, "skip", {"method": "CARD", "amount": "10"}]}})",
                     "SPLIT · CASH $5.00 + CARD $10.00 · 10:32"},
        SubtitleCase{"splitWithoutLines", R"({"payment": {"method": "split", "split_payments": []}})", "SPLIT · 10:32"},
        SubtitleCase{"noPayment", R"({})", "CASH · 10:32"}),
    [](const auto &info) { return std::string(info.param.name); });

using Rows = QList<QPair<QString, QString>>;

// The method is passed in by the caller and decides which fields are shown, so the card digits in
// the cash payment produce no row.
TEST(PosSalePaymentEntity, DetailRowsFollowTheSaleMethod) {
    const auto cash = posSalePaymentFromJson(Json::parse(
        R"({"cash_received": 12, "change_given": 0, "card_last4": "4242"})"));
    EXPECT_EQ(cash->detailRows(PosPaymentMethod::cash),
              (Rows{{"Method", "CASH"}, {"Cash received", "$12.00"}}));

    // The rows give the transaction id in full, unlike the subtitle, which shortens it. The
    // currency is read from "currency" here, and from "paid_currency" in the subtitle case.
    const auto qr = posSalePaymentFromJson(Json::parse(
        R"({"paid_amount": 4100, "currency": "KHR", "status": "paid", "bakong_transaction_id": "ABCDEFGHIJKL12345678",
            "id": "pay1", "md5": "m5"})"));
    EXPECT_EQ(qr->detailRows(PosPaymentMethod::qr),
              (Rows{{"Method", "QR"}, {"Paid amount", "4,100 KHR"}, {"Status", "PAID"},
                    {"Bakong TX", "ABCDEFGHIJKL12345678"}, {"Payment ID", "pay1"}, {"MD5", "m5"}}));

    // The second entry has no method and an unreadable amount, so it reads as cash with $0.00.
    // Both rows carry the label CASH, which is why rows are a list of pairs and not a map.
    const auto split = posSalePaymentFromJson(Json::parse(
        R"({"split_payments": [{"method": "cash", "amount": 5}, {"amount": "x"}]})"));
    EXPECT_EQ(split->detailRows(PosPaymentMethod::split),
              (Rows{{"Method", "SPLIT"}, {"CASH", "$5.00"}, {"CASH", "$0.00"}}));

    // Empty card digits count as absent and give no row.
    const auto card = posSalePaymentFromJson(Json::parse(R"({"card_last4": "", "card_auth_code": "Z9"})"));
    EXPECT_EQ(card->detailRows(PosPaymentMethod::card), (Rows{{"Method", "CARD"}, {"Auth code", "Z9"}}));
}

TEST(PosSalePaymentEntity, ParsingRules) {
    // Anything but an object, null included, yields no payment instead of an error.
    EXPECT_FALSE(posSalePaymentFromJson(Json("cash")));
    EXPECT_FALSE(posSalePaymentFromJson(Json()));
    // A null passes the turn to the next key: paid_amount is null, so "7.25" from amount is used,
    // and the payment id comes from id, with the number 9 turned into text. An object where the
    // split array belongs leaves the splits unset.
    const auto p = posSalePaymentFromJson(Json::parse(
        R"({"paid_amount": null, "amount": "7.25", "bakong_payment_id": null, "id": 9, "split_payments": {"a": 1}})"));
    EXPECT_EQ(p->paidAmount, 7.25);
    EXPECT_EQ(p->bakongPaymentId, "9");
    EXPECT_FALSE(p->splitPayments);
    // A method of the wrong type inside a split entry throws, whereas an unreadable amount only
    // becomes zero.
    EXPECT_THROW(posSalePaymentFromJson(Json::parse(R"({"split_payments": [{"method": 1}]})")), JsonReadError);
}

// --- sale records ---

TEST(PosSaleModel, PaymentMethodOfThePaymentObjectWins) {
    // The inner method overrides the outer one and is matched without regard to case; a null inner
    // method falls back to the outer.
    const auto sale = saleFrom(R"({"payment_method": "cash", "payment": {"method": "QR"}})");
    EXPECT_EQ(sale.paymentMethod, PosPaymentMethod::qr);
    EXPECT_EQ(saleFrom(R"({"payment_method": "Card", "payment": {"method": null}})").paymentMethod, PosPaymentMethod::card);
}

TEST(PosSaleModel, DefaultsAndIdentifiers) {
    // Taken before the read, because a missing created_at is filled with the current time and can
    // only be checked against a lower bound.
    const auto before = QDateTime::currentDateTime();
    // An "_id" fills both id and saleId, and coins are cut to a whole number: 3.9 gives 3.
    const auto bare = saleFrom(R"({"_id": "r1", "total": "12.5", "coins_earned": 3.9, "receipt_number": "R-0001"})");
    EXPECT_EQ(bare.paymentMethod, PosPaymentMethod::cash);
    EXPECT_FALSE(bare.payment);
    EXPECT_GE(bare.createdAt, before);
    EXPECT_EQ(bare.id, "r1");
    EXPECT_EQ(bare.saleId, "r1");
    EXPECT_EQ(bare.total, 12.5);
    EXPECT_EQ(bare.coinsEarned, 3);
    EXPECT_EQ(bare.receiptNumber, "R-0001");

    // A plain "id" fills only id and leaves saleId empty; an explicit sale_id wins over "_id".
    const auto plainId = saleFrom(R"({"id": "r2", "created_at": "2024-05-01T08:00:00Z"})");
    EXPECT_EQ(plainId.id, "r2");
    EXPECT_EQ(plainId.saleId, "");
    EXPECT_EQ(plainId.createdAt, QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(saleFrom(R"({"_id": "r3", "sale_id": "S-9"})").saleId, "S-9");

    // The null entry is skipped, so "b" moves up to index 1.
    const auto list = PosSaleModel::fromJsonList(Json::parse(R"([{"_id": "a"}, null, {"_id": "b"}])"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].id, "b");
}

TEST(PosSaleModel, TextOfAnotherTypeFailsTheRead) {
    // Each input has one text field of the wrong type; the streamed JSON tells which one failed to
    // throw.
    for (const char *json : {R"({"receipt_number": 1})", R"({"payment_method": 1})", R"({"payment": {"method": 2}})",
                             R"({"sale_id": false})"})
        EXPECT_THROW(PosSaleModel::fromJson(Json::parse(json)), JsonReadError) << json;
}

// --- shift summary ---

TEST(PosZReportModel, CamelCaseFirstThenSnakeCase) {
    // With both spellings present the camelCase value 12 wins, whatever the order of keys. A null
    // there counts as absent, so the next check gets 10.
    EXPECT_EQ(PosZReportModel::fromJson({{"total_revenue", 10}, {"totalRevenue", 12}}).totalRevenue, 12.0);
    EXPECT_EQ(PosZReportModel::fromJson({{"totalRevenue", nullptr}, {"total_revenue", 10}}).totalRevenue, 10.0);

    // Mixes both spellings and quoted numbers in one report, showing that the choice is made for
    // each key separately.
    const auto report = PosZReportModel::fromJson(Json::parse(R"({
        "total_sales_count": "4", "cashSales": 6, "card_sales": 2.5, "qr_sales": "1", "total_discounts_given": 0.5,
        "totalTaxCollected": 0, "opening_float": 50, "closingCash": 55.5, "cash_variance": -0.5,
        "top_products": [{"product_id": "p1", "productName": "Tea", "qty_sold": 3, "revenue": 4.5}, 1],
        "hourlySales": [{"hour": "9", "count": 2, "revenue": 3}, {"hour": 9.7}]})")).toEntity();
    EXPECT_EQ(report.totalSalesCount, 4);
    EXPECT_EQ(report.cashSales, 6.0);
    EXPECT_EQ(report.cardSales, 2.5);
    EXPECT_EQ(report.qrSales, 1.0);
    EXPECT_EQ(report.closingCash, 55.5);
    EXPECT_EQ(report.cashVariance, -0.5);
    // The trailing 1 in the input is not an object and is dropped.
    EXPECT_EQ(report.topProducts, (QList<PosTopProductEntity>{{"p1", "Tea", 3, 4.5}}));
    // The hour "9" is read from text and 9.7 is cut to 9; the missing count and revenue become 0.
    // Two entries for the same hour stay separate.
    EXPECT_EQ(report.hourlySales, (QList<PosHourlySaleEntity>{{9, 2, 3.0}, {9, 0, 0.0}}));

    // A list of the wrong shape reads as empty, but a product whose name is not text fails the
    // read.
    EXPECT_TRUE(PosZReportModel::fromJson(Json::parse(R"({"top_products": {"a": 1}})")).topProducts.isEmpty());
    EXPECT_THROW(PosZReportModel::fromJson(Json::parse(R"({"top_products": [{"product_name": 3}]})")), JsonReadError);
}

TEST(PosReceiptQueryDto, AsksForJson) {
    EXPECT_EQ(PosReceiptQueryDto{}.toQuery(), (QList<QPair<QString, QString>>{{"format", "json"}}));
}

} // namespace
