/*
 * Checks how a store's paid plan period is booked, by confirming an invoice or by an admin's tier
 * change. The fixture writes a subscription and invoices straight into the document store, then
 * acts through the super-admin routes and reads the store again. A test first fetches a quote,
 * then sends the change with the values the quote named, or with altered ones. An accepted change
 * must store the tier and period end expected, and a refused one must leave subscription, invoices
 * and timeline untouched. Ends counted from the present are compared within bounds, since time
 * passes between requests.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace paid_period_test {

using standin::str;
using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

// One day in milliseconds. The LL suffix keeps the product in 64 bits, as do the multiples of it
// in the tables.
constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
const QString kPlans = QStringLiteral("super-admin/store-plans/");

// Parses a stored or answered time, milliseconds included. A missing or malformed text gives an
// invalid QDateTime, not an error.
QDateTime at(const Json &object, const char *key) { return QDateTime::fromString(text(object, key), Qt::ISODateWithMs); }
QString iso(const QDateTime &when) { return standin::isoUtc(when.toMSecsSinceEpoch()); }
// A calendar month, not 30 days, to agree with the addMonths used in the checks.
QDateTime monthFromNow() { return QDateTime::currentDateTimeUtc().addMonths(1); }

// One store, its plan and one pending invoice set as a row needs them, asked over loopback.
struct PaidPeriod : ::testing::Test {
    // The order of the members matters: http needs the running server's URL, and admin signs in
    // through http.
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    QString admin = signIn(http, standin.appToken(), demo::admin()).accessToken;
    const QString store = demo::storeBattambangId();

    // Direct access to the server's own documents, for setting up and checking without passing
    // through the routes under test.
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    HttpAnswer call(const QByteArray &method, const QString &path, const std::optional<Json> &body = std::nullopt,
                    const QUrlQuery &query = {}) {
        // Paths are given relative to kPlans, and each call goes out under the admin's token. A
        // body of nullopt sends none, which is not the same as an empty object.
        return http.send(method, kPlans + path, body, admin, query);
    }
    Json subscription() {
        // front() needs at least one match, so the store must have a subscription in the seed.
        // Callers get the state as it is now and must call again after a change.
        return documents().findBy(seed::kStoreSubscriptions, QStringLiteral("store_id"), Json(store.toStdString())).front();
    }
    // The store's plan: `tier` on `interval`, its period ending `endIn` from now.
    void planIs(const char *tier, const char *interval, qint64 endIn, bool suspended = false) {
        // A negative endIn makes a period already over: -5 * kDay ends it five days ago. The
        // status text and the suspended flag are written together so that they never disagree in
        // the setup.
        documents().update(seed::kStoreSubscriptions, text(subscription(), "_id"),
                           {{"tier", tier}, {"interval", interval}, {"status", suspended ? "suspended" : "active"},
                            {"suspended", suspended}, {"current_period_end", str(iso(QDateTime::currentDateTimeUtc().addMSecs(endIn)))}});
    }
    // The store's one pending invoice, every older one of it gone.
    QString pendingInvoice(const char *tier, const char *interval, double amount) {
        // Paid invoices go as well, not just pending ones, so a count taken after this call starts
        // from nothing whatever the seed or an earlier row left behind.
        for (const auto &invoice : documents().findBy(seed::kStorePlanInvoices, QStringLiteral("store_id"), Json(store.toStdString())))
            documents().remove(seed::kStorePlanInvoices, text(invoice, "_id"));
        const Json created = documents().create(seed::kStorePlanInvoices, {{"store_id", str(store)}, {"tier", tier}, {"interval", interval},
                                                                           {"amount", amount}, {"reference", "ABA-TEST-1"},
                                                                           {"payment_method", "bank_transfer"}, {"status", "pending"}});
        return text(created, "_id");
    }
    // Selects by status in the order findBy returns them; callers that use back() must first know
    // the list is not empty.
    std::vector<Json> invoices(const char *status) {
        std::vector<Json> out;
        for (auto &invoice : documents().findBy(seed::kStorePlanInvoices, QStringLiteral("store_id"), Json(store.toStdString())))
            if (text(invoice, "status") == QLatin1String(status)) out.push_back(std::move(invoice));
        return out;
    }
    // Only the number of entries is compared, which is enough to show that a refusal wrote no
    // entry.
    size_t timelineSize() {
        return documents().findBy(seed::kStorePlanTimeline, QStringLiteral("store_id"), Json(store.toStdString())).size();
    }
};

// Confirming a payment books one period after the paid time, or from now for another plan, and a
// suspended store stays suspended; a body naming what its question showed books nothing when the
// server's own booking differs.
TEST_F(PaidPeriod, AConfirmedPaymentBooksItsOwnPeriodAndNeverLiftsASuspension) {
    // tier, interval and endIn describe the plan in force; invoiceTier and invoiceInterval say
    // what is being paid for. Only when both pairs match and time is left does the new period
    // start at the paid end. Rows that are refused have a null storedFrom, which must not be read
    // before the status has been checked.
    const struct Row {
        const char *name;
        const char *tier, *interval;
        qint64 endIn;
        bool suspended;
        const char *invoiceTier, *invoiceInterval;
        std::optional<Json> body;  // its "period_end": "own" for the quote's end, else the text given
        int status;
        QString words;
        const char *storedFrom;  // "paid end" or "now" for an answered 200
    } rows[] = {
        {"same plan, 20 days left", "premium", "month", 20 * kDay, false, "premium", "month", std::nullopt, 200,
         QStringLiteral("Payment confirmed"), "paid end"},
        {"same plan, ended five days ago", "premium", "month", -5 * kDay, false, "premium", "month", std::nullopt, 200,
         QStringLiteral("Payment confirmed"), "now"},
        {"another tier, ten days left", "pro", "month", 10 * kDay, false, "premium", "month", std::nullopt, 200,
         QStringLiteral("Payment confirmed"), "now"},
        {"same tier, another interval", "pro", "month", 10 * kDay, false, "pro", "year", std::nullopt, 200,
         QStringLiteral("Payment confirmed"), "now"},
        {"suspended, same plan", "premium", "year", 40 * kDay, true, "premium", "year", std::nullopt, 200,
         QStringLiteral("Payment confirmed"), "paid end"},
        {"the question's own end", "premium", "month", 20 * kDay, false, "premium", "month", Json{{"period_end", "own"}}, 200,
         QStringLiteral("Payment confirmed"), "paid end"},
        {"an end from now where the paid time runs on", "premium", "month", 20 * kDay, false, "premium", "month",
         Json{{"period_end", str(iso(monthFromNow()))}}, 409, QStringLiteral("nothing was booked. Ask again."), nullptr},
        {"the question said active", "premium", "month", 20 * kDay, true, "premium", "month", Json{{"suspended", false}}, 409,
         QStringLiteral("The store was suspended since the question was asked: nothing was booked"), nullptr},
        {"an end that is no time", "premium", "month", 20 * kDay, false, "premium", "month", Json{{"period_end", "soon"}}, 422,
         QStringLiteral("period_end must be an ISO-8601 time or null"), nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        planIs(row.tier, row.interval, row.endIn, row.suspended);
        const QString id = pendingInvoice(row.invoiceTier, row.invoiceInterval, 29.99);
        // Taken after the setup and before any request, so the comparison on a refusal would also
        // catch a quote that changed something.
        const Json before = subscription();
        const auto timeline = timelineSize();
        const QDateTime paidEnd = at(before, "current_period_end");

        const auto quote = call("GET", QStringLiteral("invoices/") + id + QStringLiteral("/quote"));
        ASSERT_EQ(quote.status, 200) << quote.body.toStdString();
        std::optional<Json> body = row.body;
        // The table is built before any quote exists, so "own" stands in until here. A row without
        // the key yields a null Json, which does not equal "own" and is left alone.
        if (body && body->value("period_end", Json()) == "own") (*body)["period_end"] = quote.data().at("period_end");

        // Taken just before the request, to serve as the earliest moment from which the server can
        // have counted a new period.
        const QDateTime asked = QDateTime::currentDateTimeUtc();
        const auto answer = call("POST", QStringLiteral("invoices/") + id + QStringLiteral("/confirm"), body);
        EXPECT_EQ(answer.status, row.status) << answer.body.toStdString();
        EXPECT_TRUE(answer.message().contains(row.words)) << answer.message().toStdString();
        const Json after = subscription();
        if (row.status != 200) {
            EXPECT_EQ(after, before) << "a refusal changes nothing";
            // The invoice must still be waiting, so that the payment can be confirmed after asking
            // again.
            EXPECT_EQ(invoices("pending").size(), 1u);
            EXPECT_EQ(timelineSize(), timeline);
            // Skips the checks below, which would read the null storedFrom.
            continue;
        }
        const QDateTime end = at(after, "current_period_end");
        const bool yearly = QLatin1String(row.invoiceInterval) == QLatin1String("year");
        // With 20 days left on a monthly plan the new end is the old end plus one month, so the 20
        // days are kept. The old end is known exactly, which allows an equality here.
        if (QLatin1String(row.storedFrom) == QLatin1String("paid end")) {
            EXPECT_EQ(end, yearly ? paidEnd.addYears(1) : paidEnd.addMonths(1)) << "a paid period is never shortened";
        } else {
            // The server reads its clock somewhere between asked and now, so the end must lie
            // between those two moments plus one period. An exact comparison would fail by the
            // milliseconds the request took.
            EXPECT_GE(end, yearly ? asked.addYears(1) : asked.addMonths(1));
            EXPECT_LE(end, yearly ? QDateTime::currentDateTimeUtc().addYears(1) : QDateTime::currentDateTimeUtc().addMonths(1));
        }
        // Left out for a period counted from now when no body was sent: quote and confirmation
        // then each count from their own moment, and their ends may differ slightly.
        if (body || QLatin1String(row.storedFrom) == QLatin1String("paid end"))
            EXPECT_EQ(text(quote.data(), "period_end"), text(after, "current_period_end")) << "the quote named the stored end";
        EXPECT_EQ(quote.data().at("extends_paid"), QLatin1String(row.storedFrom) == QLatin1String("paid end"));
        // Paid time is lost only when the period starts now while some was left. Ten days left on
        // another tier expects 10, even though a few milliseconds have passed since the setup; a
        // plan that ended five days ago expects 0.
        const bool givesUp = QLatin1String(row.storedFrom) == QLatin1String("now") && row.endIn > 0;
        EXPECT_EQ(quote.data().at("days_given_up"), givesUp ? row.endIn / kDay : 0);
        EXPECT_EQ(quote.data().at("suspended"), row.suspended);
        EXPECT_EQ(after.at("tier"), row.invoiceTier);
        EXPECT_EQ(after.at("interval"), row.invoiceInterval);
        // Paying must not lift a suspension: the suspended row gets its further year and still
        // stays suspended.
        EXPECT_EQ(after.at("suspended"), row.suspended);
        EXPECT_EQ(after.at("status"), row.suspended ? "suspended" : "active");
        const auto paid = invoices("paid");
        // Stops the test before back() would be called on an empty list. The setup removed older
        // invoices, so the one found is the one just confirmed.
        ASSERT_FALSE(paid.empty());
        EXPECT_EQ(text(paid.back(), "period_end"), text(after, "current_period_end"));
        EXPECT_TRUE(invoices("pending").empty());
    }
}

// The sheet's question is the server's quote; the change books what it named, or nothing.
TEST_F(PaidPeriod, ATierChangeBooksWhatItsQuoteNamedOrNothing) {
    // Only asks; the tier and interval wanted travel in the query, and the answer names the kind
    // of change, the amount and the period end.
    const auto quoteOf = [&](const char *tier, const char *interval) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("tier"), QLatin1String(tier));
        query.addQueryItem(QStringLiteral("interval"), QLatin1String(interval));
        return call("GET", QStringLiteral("subscriptions/") + store + QStringLiteral("/tier/quote"), std::nullopt, query);
    };
    // Sends back the amount and end from the quoted object, so a row can alter either one to play
    // a question that has gone stale.
    const auto setTier = [&](const char *tier, const char *interval, const Json &quoted) {
        return call("PUT", QStringLiteral("subscriptions/") + store + QStringLiteral("/tier"),
                    Json{{"tier", tier}, {"interval", interval}, {"amount", quoted.at("amount")}, {"period_end", quoted.at("period_end")}});
    };
    // changeAmount and changeEnd are Json so that a row can give a number, a text of the wrong
    // type, or null for "keep the quote's value". The amount of 20.00 for moving from pro to
    // premium with the period kept equals 29.99 less 9.99, the amounts the new_period rows give
    // for those tiers.
    const struct Row {
        const char *name;
        const char *tier, *interval;
        qint64 endIn;
        const char *toTier, *toInterval;
        const char *kind;
        Json amount;  // the quote's
        Json changeAmount, changeEnd;  // given in place of the quote's, when not null
        int status;
        QString words;
    } rows[] = {
        {"Pro to Premium, 30 days left", "pro", "month", 30 * kDay - 1000, "premium", "month", "keeps_period", 20.0, nullptr, nullptr, 200,
         QStringLiteral("Plan set")},
        {"its own tier renewed after it ended", "pro", "month", -3 * kDay, "pro", "month", "new_period", 9.99, nullptr, nullptr, 200,
         QStringLiteral("Plan set")},
        {"a price changed since the question", "pro", "month", 30 * kDay - 1000, "premium", "month", "keeps_period", 20.0, 19.99, nullptr,
         409, QStringLiteral("The change now books $20.00 with the period to")},
        {"a question left open too long", "pro", "month", -3 * kDay, "premium", "month", "new_period", 29.99, nullptr,
         str(iso(monthFromNow().addSecs(-11 * 60))), 409, QStringLiteral("not what was asked: nothing was booked. Ask again.")},
        {"an amount in words", "pro", "month", 30 * kDay - 1000, "premium", "month", "keeps_period", 20.0, "20.00", nullptr, 422,
         QStringLiteral("amount must be a number or null")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row sets the plan anew, since an accepted change in the row before has altered the
        // tier and the end.
        planIs(row.tier, row.interval, row.endIn);
        const Json before = subscription();
        const auto timeline = timelineSize();
        // This test never clears invoices, so accepted rows add up and the checks compare with the
        // count before the change.
        const auto manual = invoices("paid").size();
        const auto quote = quoteOf(row.toTier, row.toInterval);
        ASSERT_EQ(quote.status, 200) << quote.body.toStdString();
        EXPECT_EQ(quote.data().at("kind"), row.kind);
        EXPECT_EQ(quote.data().at("amount"), row.amount);
        Json named = quote.data();
        // Changed only in the copy that is sent; the quote itself stays as answered for the later
        // comparison with the stored end.
        if (!row.changeAmount.is_null()) named["amount"] = row.changeAmount;
        if (!row.changeEnd.is_null()) named["period_end"] = row.changeEnd;

        const auto answer = setTier(row.toTier, row.toInterval, named);
        EXPECT_EQ(answer.status, row.status) << answer.body.toStdString();
        EXPECT_TRUE(answer.message().contains(row.words)) << answer.message().toStdString();
        const Json after = subscription();
        if (row.status != 200) {
            // The row with an end 11 minutes short of a month from now lands here: an end that old
            // must be refused, not quietly replaced by a fresh one.
            EXPECT_EQ(after, before) << "a refusal changes nothing";
            EXPECT_EQ(invoices("paid").size(), manual);
            EXPECT_EQ(timelineSize(), timeline);
            continue;
        }
        EXPECT_EQ(after.at("tier"), row.toTier);
        // Holds for a new period too: the server must store the end it was sent, although a month
        // counted at the moment of the change would come out slightly later.
        EXPECT_EQ(text(after, "current_period_end"), text(quote.data(), "period_end")) << "the end named is the end stored";
        // Exactly one paid invoice is added, and the assertion also guards the back() below.
        ASSERT_EQ(invoices("paid").size(), manual + 1);
        EXPECT_EQ(invoices("paid").back().at("amount"), row.amount);
    }
    // While the period runs, the store's own plan is no change at all.
    planIs("pro", "month", 10 * kDay);
    // The renewal row above asked for the same plan and got a quote, because its period was over.
    // Here ten days remain, so the same question is a conflict.
    EXPECT_EQ(quoteOf("pro", "month").status, 409);
    EXPECT_EQ(quoteOf("gold", "month").message(), QStringLiteral("Unknown tier"));
}

// A manual change to the tier of a waiting invoice leaves the invoice waiting and says so; its
// confirmation later books one more period after the one booked by hand.
TEST_F(PaidPeriod, AnInvoiceOfAPlanBookedByHandStillBooksItsOwnPeriod) {
    // The plan in force has ended and is of another tier, so the change by hand opens a new period
    // and leaves no old paid time to reckon with.
    planIs("basic", "month", -kDay);
    const QString id = pendingInvoice("pro", "month", 9.99);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("tier"), QStringLiteral("pro"));
    query.addQueryItem(QStringLiteral("interval"), QStringLiteral("month"));
    const auto quote = call("GET", QStringLiteral("subscriptions/") + store + QStringLiteral("/tier/quote"), std::nullopt, query);
    ASSERT_EQ(quote.status, 200);
    EXPECT_EQ(text(quote.data().at("pending_invoice"), "_id"), id) << "the question names the waiting invoice";
    EXPECT_EQ(quote.data().at("pending_invoice").at("amount"), 9.99);

    // The amount and end are those of the quote, so the change is accepted. The waiting invoice is
    // not named in the request and must stay pending.
    ASSERT_EQ(call("PUT", QStringLiteral("subscriptions/") + store + QStringLiteral("/tier"),
                   Json{{"tier", "pro"}, {"interval", "month"}, {"amount", 9.99}, {"period_end", quote.data().at("period_end")}})
                  .status,
              200);
    // Read back from the store, because the second payment is measured from the end booked by
    // hand.
    const QDateTime handEnd = at(subscription(), "current_period_end");

    const auto pending = call("GET", QStringLiteral("invoices"));
    ASSERT_EQ(pending.status, 200);
    const Json *listed = nullptr;
    for (const auto &invoice : pending.data())
        if (text(invoice, "_id") == id) listed = &invoice;
    // Stops here if the invoice is no longer listed, before the pointer is used.
    ASSERT_TRUE(listed);
    EXPECT_FALSE(text(*listed, "booked_by_hand_at").isEmpty()) << "the pending list says the plan was booked by hand";
    const auto confirmQuote = call("GET", QStringLiteral("invoices/") + id + QStringLiteral("/quote"));
    EXPECT_EQ(confirmQuote.data().at("booked_by_hand_at"), listed->at("booked_by_hand_at"));
    // By now the store is on pro by the month with time left, the same plan as the invoice, so
    // confirming it extends the period instead of starting one now.
    EXPECT_EQ(confirmQuote.data().at("extends_paid"), true);

    ASSERT_EQ(call("POST", QStringLiteral("invoices/") + id + QStringLiteral("/confirm"), Json{{"period_end", confirmQuote.data().at("period_end")}})
                  .status,
              200);
    // Booked by hand to one month from now, then one month more: the payments add up to about two
    // months, and neither swallows the other.
    EXPECT_EQ(at(subscription(), "current_period_end"), handEnd.addMonths(1)) << "two payments, two periods";
    // One invoice from the change by hand and one from the confirmation. pendingInvoice had
    // cleared the store's earlier ones, so the count is exact.
    EXPECT_EQ(invoices("paid").size(), 2u);
    // A store's other invoices are not marked.
    const QString other = pendingInvoice("premium", "month", 29.99);
    const auto listedAgain = call("GET", QStringLiteral("invoices"));
    for (const auto &invoice : listedAgain.data())
        if (text(invoice, "_id") == other) EXPECT_TRUE(invoice.at("booked_by_hand_at").is_null());
}

} // namespace paid_period_test
