#include "core/errors/app_exception.h"
#include "feature/pos/presentation/history/sale_history_cubit.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"
#include "feature/pos/presentation/shift/shift_report_cubit.h"
#include "fake_pos_repository.h"
#include "pos_standin_session.h"
#include "core/utils/date_helpers.h"
#include "support/local_time_zone.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pos;
using namespace pos_testing;
using testing_support::await;
namespace seed = standin::seed;

namespace {

// Keeps the order of the sales, so comparing the result with a list of ids checks the sorting as
// well as the contents.
QStringList idsOf(const QList<PosSaleEntity> &sales) {
    QStringList ids;
    for (const auto &s : sales) ids << s.id;
    return ids;
}

// --- against the stand-in ---

// The real repository, except that the answer to the first sale posted is lost on its way back
// (the stand-in has made the sale by then).
class FirstSaleAnswerLost final : public PosRepository {
public:
    // Shares ownership of the real repository, so a test can go on using the same one directly,
    // without the lost answer.
    explicit FirstSaleAnswerLost(std::shared_ptr<PosRepository> real) : real_(std::move(real)) {}

    QCoro::Task<PosSaleEntity> createSale(Json body) override {
        // The local copy keeps the real repository alive while the coroutine is suspended. `lost_`
        // is still reached through this object afterwards, so the wrapper has to outlive the call
        // too.
        auto real = real_;
        auto sale = co_await real->createSale(std::move(body));
        // Comes after the await, so the sale exists by the time the exception is thrown. The first
        // answer finds 0 and is lost; the second finds 1 and is returned. If the real call throws
        // by itself, this line is not reached and the count stays.
        if (lost_++ == 0) throw NetworkException();
        co_return sale;
    }
    // From here on calls are passed straight through: these are plain functions that return the
    // real repository's task, not coroutines of their own.
    QCoro::Task<Page<PosTerminalEntity>> listTerminals(int l, int p, std::optional<PosTerminalStatus> s, std::optional<QString> q) override {
        return real_->listTerminals(l, p, std::move(s), std::move(q));
    }
    QCoro::Task<PosTerminalEntity> createTerminal(std::optional<QString> c, QString n, PosTerminalStatus s, std::optional<QString> w) override {
        return real_->createTerminal(std::move(c), std::move(n), s, std::move(w));
    }
    QCoro::Task<std::optional<PosShiftEntity>> getActiveShift(QString c, QString t) override { return real_->getActiveShift(c, t); }
    QCoro::Task<PosShiftEntity> openShift(QString c, QString t, double f) override { return real_->openShift(c, t, f); }
    QCoro::Task<void> closeShift(std::optional<QString> n, QString t, double c) override { return real_->closeShift(n, t, c); }
    QCoro::Task<PosZReportEntity> getShiftSummary(QString id) override { return real_->getShiftSummary(id); }
    QCoro::Task<PosProductPage> getProducts(std::optional<QString> c, int p, std::optional<QString> q) override {
        return real_->getProducts(std::move(c), p, std::move(q));
    }
    QCoro::Task<PosProductEntity> getProductByBarcode(QString code) override { return real_->getProductByBarcode(code); }
    QCoro::Task<QList<PosPromotionEntity>> getActivePromotions() override { return real_->getActivePromotions(); }
    QCoro::Task<QList<PosCustomerEntity>> lookupCustomer(QString n, QString p) override { return real_->lookupCustomer(n, p); }
    QCoro::Task<QList<PosSaleEntity>> getSales(QString d, QString z) override { return real_->getSales(d, z); }
    QCoro::Task<Json> getSaleDetail(QString id) override { return real_->getSaleDetail(id); }
    QCoro::Task<std::optional<Json>> getReceipt(QString id, PosReceiptQueryDto q) override { return real_->getReceipt(id, q); }
    QCoro::Task<void> refundSale(QList<Json> i, QString m, QString r, QString id) override { return real_->refundSale(i, m, r, id); }

private:
    std::shared_ptr<PosRepository> real_;
    // Sales answered so far, not sales lost: it goes on rising after the first, which is what lets
    // the later ones through.
    int lost_ = 0;
};

struct HistoryOnStandin : PosStandinSession {
    std::shared_ptr<SaleHistoryCubit> history;
    PosShiftEntity shift;
    // An id that has neither a sale nor a shift behind it; the tests use it for both kinds of
    // failed lookup.
    const QString unknownId = seed::posSeedId(1, 9, 999);

    void SetUp() override {
        PosStandinSession::SetUp();
        history = std::make_shared<SaleHistoryCubit>(repo);
        // The shift opens with 50.0 in the drawer, the figure the shift summary test expects back
        // as its opening float.
        shift = await(repo->openShift(testing_support::demo::seller().userId,
                                      seed::posSeedId(1, seed::kPosTerminalKind, 1), 50.0));
    }

    PosSaleEntity sell(const char *method, double total) {
        priceProduct(seed::posSeedId(1, seed::kPosProductKind, 1), total);
        return await(repo->createSale({{"terminal_id", json::str(shift.terminalId)},
                                       {"shift_id", json::str(shift.id)},
                                       {"line_items", Json::array({{{"product_id", json::str(seed::posSeedId(1, seed::kPosProductKind, 1))},
                                                                    {"qty", 1},
                                                                    {"unit_price", total},
                                                                    {"discount_pct", 0.0},
                                                                    {"line_total", total}}})},
                                       {"payment_method", method},
                                       {"subtotal", total},
                                       {"discount_amount", 0.0},
                                       {"tax_amount", 0.0},
                                       {"total", total}}));
    }

    // The counter's business day, which the stand-in reckons in Phnom Penh time.
    static QDateTime counterToday() { return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Phnom_Penh")); }
};

TEST_F(HistoryOnStandin, ChargingAgainAfterALostAnswerListsTheSaleOnce) {
    const QString product = seed::posSeedId(1, seed::kPosProductKind, 12);
    priceProduct(product, 2.25);
    auto cart = std::make_shared<CartCubit>(nullptr);
    PosProductEntity tea;
    tea.id = product;
    tea.name = QStringLiteral("Tea");
    tea.price = 2.25;
    await(cart->addItem(tea, {.qty = 2}));
    // Only the payment goes through the wrapper. The history cubit keeps the plain repository and
    // so sees what the server really holds.
    auto payment = std::make_shared<PaymentCubit>(std::make_shared<FirstSaleAnswerLost>(repo));
    // The counter sees a failed payment although the sale was made; the list loaded next proves
    // that it exists.
    await(payment->charge(cart->state(), shift.id, shift.terminalId));
    ASSERT_EQ(payment->state().status, PaymentStatus::failure);
    await(history->loadSales(counterToday()));
    ASSERT_EQ(history->state().sales.size(), 1);  // made, though the counter never heard

    // The cashier charges again; the counter gets the sale it made and the day lists it once.
    await(payment->charge(cart->state(), shift.id, shift.terminalId));
    ASSERT_EQ(payment->state().status, PaymentStatus::success) << payment->state().errorMessage.value_or(QString()).toStdString();
    await(history->loadSales(counterToday()));
    ASSERT_EQ(history->state().sales.size(), 1);
    // The second charge has to come back with the very sale from the first attempt, not with a new
    // one that happens to look alike.
    EXPECT_EQ(payment->state().completedSale->id, history->state().sales.first().id);
    // Two pieces at 2.25 make 4.5; a doubled sale or quantity would show up here.
    EXPECT_DOUBLE_EQ(history->state().sales.first().total, 4.5);
}

TEST_F(HistoryOnStandin, DayListReprintAndRefund) {
    // The order of these two sales matters: the list is expected newest first, so the second one
    // made leads it.
    const auto first = sell("cash", 2.5);
    const auto second = sell("card", 4.0);

    await(history->loadSales(counterToday()));
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loaded);
    EXPECT_EQ(idsOf(history->state().sales), (QStringList{second.id, first.id}));  // newest first

    const auto receipt = await(history->fetchReceiptData(first.id));
    ASSERT_TRUE(receipt);
    EXPECT_EQ(json::qstr(receipt->at("sale").at("receipt_number").get<std::string>()), first.receiptNumber);
    // The id marks a print in progress. It has to be cleared once the receipt is in, and further
    // down after a failed fetch as well.
    EXPECT_EQ(history->state().printingId, std::nullopt);
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loaded);

    // The count before the refund; finding it unchanged afterwards proves that the sale was taken
    // out of the list locally.
    const int listed = standin.requestCount(QStringLiteral("pos/reports/sales"));
    await(history->refundSale(first.id, {}, QStringLiteral("cash"), QStringLiteral("Wrong item")));
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loaded);
    EXPECT_EQ(idsOf(history->state().sales), QStringList{second.id});
    EXPECT_EQ(history->state().actionError, std::nullopt);
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/reports/sales")), listed);  // no reload

    // Refunding the same sale again is refused: the list stays usable and says why, by the number
    // on the receipt.
    await(history->refundSale(first.id, {}, QStringLiteral("cash"), QStringLiteral("Twice")));
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loaded);
    EXPECT_EQ(idsOf(history->state().sales), QStringList{second.id});
    ASSERT_TRUE(history->state().actionError);
    // The cubit's wording starts with "Sale"; the history screen's banner says "Receipt" for the
    // same refusal, so the two texts are checked separately.
    EXPECT_EQ(*history->state().actionError, QStringLiteral("Sale %1 is already refunded").arg(first.receiptNumber));

    // A receipt that cannot be fetched.
    EXPECT_EQ(await(history->fetchReceiptData(unknownId)), std::nullopt);
    EXPECT_EQ(history->state().printingId, std::nullopt);
    EXPECT_EQ(*history->state().actionError, QStringLiteral("No sale with id %1").arg(unknownId));
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loaded);
    EXPECT_EQ(history->state().sales.size(), 1);
}

// A zone whose date today differs from Phnom Penh's (UTC+7) at any hour: the two reckonings of
// "today" part. Pago Pago (UTC-11) is a day behind before 10:00 UTC and after 17:00, when Phnom
// Penh has already turned; Kiritimati (UTC+14) is a day ahead in between.
const char *zoneApartFromPhnomPenh() {
    // At 09:00 UTC it is 16:00 in Phnom Penh and 22:00 the day before in Pago Pago. At 12:00 UTC
    // it is 19:00 in Phnom Penh and 02:00 the next day in Kiritimati. At 18:00 UTC Phnom Penh has
    // reached 01:00 of the next day while Pago Pago is at 07:00 of the old one.
    const int hour = QDateTime::currentDateTimeUtc().time().hour();
    return hour >= 10 && hour < 17 ? "Pacific/Kiritimati" : "Pacific/Pago_Pago";
}

TEST_F(HistoryOnStandin, TodayIsTheMachinesDayInItsOwnZone) {
    // Has to be in place before the local date is read and the sale is listed, and lasts until the
    // end of the test.
    testing_support::LocalTimeZone zone{zoneApartFromPhnomPenh()};
    const QDate localToday = QDate::currentDate();
    // The ground the test stands on: if both zones had the same date, a cubit that reckoned in
    // Phnom Penh time would pass as well.
    ASSERT_NE(localToday, QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Phnom_Penh")).date());
    const auto sold = sell("cash", 2.0);

    // Called without a day, so the cubit has to work out today by itself.
    await(history->loadSales());
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loaded);
    EXPECT_EQ(idsOf(history->state().sales), QStringList{sold.id});
    const auto asked = standin.requests().last().query;
    // The request carries the local date together with the zone's name, so that the server can
    // tell which hours that date covers.
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("date"), QUrl::FullyDecoded), localToday.toString(Qt::ISODate));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("tz"), QUrl::FullyDecoded), QString::fromLatin1(zoneApartFromPhnomPenh()));
    // Noon of the day before in the same zone: a sale made just now must not show up there.
    await(history->loadSales(QDateTime(localToday.addDays(-1), QTime(12, 0))));
    EXPECT_TRUE(history->state().sales.isEmpty());

    // The stand-in takes an offset as well, and refuses what is neither.
    const QString offset = formatTzOffset(QDateTime::currentDateTime().offsetFromUtc());
    // offsetFromUtc() counts in seconds, -39600 for Pago Pago and 50400 for Kiritimati, and
    // formatTzOffset() makes the text sent in place of a zone name. The same sale must be found by
    // either form, and not under the following day.
    EXPECT_EQ(idsOf(await(repo->getSales(localToday.toString(Qt::ISODate), offset))), QStringList{sold.id});
    EXPECT_TRUE(await(repo->getSales(localToday.addDays(1).toString(Qt::ISODate), offset)).isEmpty());
    // Refused for different reasons: +15:00 looks like an offset but lies beyond +14:00, 07:00 has
    // no sign, and the last is no known zone. The date is left empty, so the zone is what differs
    // from one call to the next.
    for (const char *refused : {"+15:00", "07:00", "Mars/Olympus"})
        EXPECT_THROW(await(repo->getSales(QString(), QString::fromLatin1(refused))), AppException) << refused;
}

TEST_F(HistoryOnStandin, ShiftSummaryAndAFailedReloadKeepingIt) {
    sell("cash", 3.0);
    auto summary = std::make_shared<ShiftReportCubit>(repo);
    await(summary->loadShiftSummary(shift.id));
    EXPECT_EQ(summary->state().status, ShiftReportStatus::loaded);
    ASSERT_TRUE(summary->state().report);
    // One cash sale of 3.0 gives a count of 1 and cash sales of 3.0; the 50.0 put in at the
    // opening is reported apart and not added to them.
    EXPECT_EQ(summary->state().report->totalSalesCount, 1);
    EXPECT_DOUBLE_EQ(summary->state().report->cashSales, 3.0);
    EXPECT_DOUBLE_EQ(summary->state().report->openingFloat, 50.0);

    // The same cubit is asked for a shift that does not exist. Its status and message change, but
    // the report already shown must survive, so both have to be looked at together.
    await(summary->loadShiftSummary(unknownId));
    EXPECT_EQ(summary->state().status, ShiftReportStatus::error);
    EXPECT_EQ(summary->state().errorMessage, QStringLiteral("No shift with id %1").arg(unknownId));
    ASSERT_TRUE(summary->state().report);  // the previous report stays
    EXPECT_EQ(summary->state().report->totalSalesCount, 1);
}

// --- days, overlaps and answers of other shapes, with canned answers ---

PosSaleEntity sale(const QString &id) {
    // Both id fields get the same value, so a sale can be looked up by either one. The other
    // fields keep their defaults, which these tests do not read.
    PosSaleEntity s;
    s.id = id;
    s.saleId = id;
    return s;
}

struct HistoryWithFake : ::testing::Test {
    // Declared before `history`, whose initializer uses it: members are set up in the order of
    // their declaration.
    std::shared_ptr<FakePosRepository> repo = std::make_shared<FakePosRepository>();
    std::shared_ptr<SaleHistoryCubit> history = std::make_shared<SaleHistoryCubit>(repo);
    const QDateTime newYear{QDate(2026, 1, 5), QTime(9, 30)};
    const QDateTime nextDay{QDate(2026, 1, 6), QTime(9, 30)};

    void SetUp() override {
        // Two sales a day, named after the day.
        repo->sales = [](QString date, QString) { return QList<PosSaleEntity>{sale(date + "-a"), sale(date + "-b")}; };
        // A refund that returns without throwing counts as accepted.
        repo->refund = [](QString) {};
    }
};

TEST_F(HistoryWithFake, DayIsTheGivenOneElseTheSelectedOneElseToday) {
    await(history->loadSales());
    // The fake notes each call as text with its day, so the last entry tells which date the cubit
    // asked for.
    EXPECT_EQ(repo->calls.last(), QStringLiteral("sales ") + QDate::currentDate().toString(Qt::ISODate));
    await(history->loadSales(newYear));
    await(history->loadSales());
    // mid(1) leaves out the first call, the one for today. Of the two that remain, the second was
    // made without a day and so repeats the selected 5 January rather than going back to today.
    EXPECT_EQ(repo->calls.mid(1), (QStringList{"sales 2026-01-05", "sales 2026-01-05"}));
    EXPECT_EQ(history->state().selectedDate, newYear);

    // From here the fake throws where it used to answer, so the next load fails after a list is
    // already on show.
    repo->sales = [](QString, QString) -> QList<PosSaleEntity> { throw ServerException(QStringLiteral("Reports are down")); };
    await(history->loadSales(nextDay));
    EXPECT_EQ(history->state().status, SaleHistoryStatus::error);
    EXPECT_EQ(history->state().errorMessage, QStringLiteral("Reports are down"));
    EXPECT_EQ(idsOf(history->state().sales), (QStringList{"2026-01-05-a", "2026-01-05-b"}));  // the previous day's list
}

TEST_F(HistoryWithFake, AnswerForAReplacedDayIsDropped) {
    // With `hold` set, each call waits for release() with its number. Numbers count from 0 in the
    // order the held calls were made: 0 is the older load, 1 the newer.
    repo->hold = true;
    auto older = history->loadSales(newYear);
    auto newer = history->loadSales(nextDay);
    // The newer day is answered first and the older one last. A cubit that simply took the latest
    // answer would end up showing 5 January under the selected 6 January.
    repo->release(1);
    await(std::move(newer));
    repo->release(0);
    await(std::move(older));
    EXPECT_EQ(idsOf(history->state().sales), (QStringList{"2026-01-06-a", "2026-01-06-b"}));
    EXPECT_EQ(history->state().selectedDate, nextDay);
}

TEST_F(HistoryWithFake, RefundEndingAfterAReloadEditsTheListShown) {
    await(history->loadSales(newYear));
    // Set after the first load, which therefore ends at once and takes no number.
    repo->hold = true;
    auto refund = history->refundSale(QStringLiteral("2026-01-05-a"), {}, QStringLiteral("cash"), QStringLiteral("Broken"));
    // Can be checked without awaiting: the task runs as soon as it is created, up to the held
    // answer.
    EXPECT_EQ(history->state().status, SaleHistoryStatus::actioning);
    auto reload = history->loadSales(nextDay);

    // The refund ends while the reload still runs: the reload's status stands.
    repo->release(0);
    // Each await follows its release; the other way round the test would wait for an answer that
    // nobody lets go.
    await(std::move(refund));
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loading);
    repo->release(1);
    await(std::move(reload));
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loaded);
    EXPECT_EQ(idsOf(history->state().sales), (QStringList{"2026-01-06-a", "2026-01-06-b"}));

    // And one that ends after the reload finished leaves the new day's list as it is.
    auto late = history->refundSale(QStringLiteral("2026-01-05-b"), {}, QStringLiteral("cash"), QStringLiteral("Broken"));
    // Third and fourth of the held calls, so the refund is number 2 and the reload number 3. They
    // are released in reverse.
    auto again = history->loadSales(nextDay);
    repo->release(3);
    await(std::move(again));
    repo->release(2);
    await(std::move(late));
    // The refunded sale belongs to 5 January and is not in the list now shown, so there is nothing
    // to take out of it.
    EXPECT_EQ(idsOf(history->state().sales), (QStringList{"2026-01-06-a", "2026-01-06-b"}));
    EXPECT_EQ(history->state().status, SaleHistoryStatus::loaded);
}

TEST_F(HistoryWithFake, OnlyAnObjectIsReceiptData) {
    // One receipt answer and whether the cubit should accept it; `name` appears in the output when
    // a case fails.
    struct Case {
        const char *name;
        std::optional<Json> answer;
        bool accepted;
    };
    const std::vector<Case> cases{{"object", Json{{"receipt_number", "PP01-000001"}}, true},
                                  {"list", Json::array({1, 2}), false},
                                  {"text", Json("receipt"), false},
                                  {"nothing", std::nullopt, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is copied into the handler, which stays in the fake after the loop variable
        // is gone.
        repo->receipt = [answer = c.answer](QString) { return answer; };
        const auto got = await(history->fetchReceiptData(QStringLiteral("s1")));
        EXPECT_EQ(got.has_value(), c.accepted);
        if (c.accepted) EXPECT_EQ(*got, *c.answer);
        EXPECT_EQ(history->state().printingId, std::nullopt);
        // An answer of the wrong shape gives no data and no error either, unlike a fetch that
        // throws, which sets `actionError`.
        EXPECT_EQ(history->state().actionError, std::nullopt);
        // No day was ever loaded here, so the status has to go back to `initial` and not to
        // `loaded`. The cubit is shared by the cases, so each one also shows that the case before
        // left nothing behind.
        EXPECT_EQ(history->state().status, SaleHistoryStatus::initial);
    }
}

TEST_F(HistoryWithFake, NewerShiftSummaryWins) {
    repo->summary = [](QString id) {
        PosZReportEntity report;
        // The count is taken from the id, so "1" reports 1 and "2" reports 2, and the number in
        // the state tells whose answer was kept.
        report.totalSalesCount = id.toLongLong();
        return report;
    };
    repo->hold = true;
    auto summary = std::make_shared<ShiftReportCubit>(repo);
    auto older = summary->loadShiftSummary(QStringLiteral("1"));
    auto newer = summary->loadShiftSummary(QStringLiteral("2"));
    // Answers the second request first. The late answer to shift 1 must then be dropped, leaving
    // the count at 2.
    repo->release(1);
    await(std::move(newer));
    repo->release(0);
    await(std::move(older));
    ASSERT_TRUE(summary->state().report);
    EXPECT_EQ(summary->state().report->totalSalesCount, 2);
}

} // namespace
