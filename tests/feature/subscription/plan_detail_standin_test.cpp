/*
 * Exercises an administrator's view of one store's plan from the calls down to storage. Repository
 * calls travel as requests to a server the test holds, and the outcome is checked in the recorded
 * requests, in the returned detail and in the server's documents. Where a test needs a certain
 * starting state, it writes the documents directly, so set-up does not pass through the calls
 * being checked. The later tests put a cubit on top of the repository, partly through a wrapper
 * that can be told to fail, and follow the states it emits.
 */
#include "feature/subscription/plan_admin_fixture.h"

#include "feature/subscription/domain/tier_change.h"
#include "feature/subscription/presentation/admin_subscription_detail_cubit.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/store_plan_seed.h"
#include "store/document_store.h"
#include "store/ids.h"
#include "support/demo_accounts.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace plan_detail_standin_test {

using namespace subscription;
using plan_admin_testing::FlakyPlanRepository;
using testing_support::await;

// Adds to the base fixture a way to get a suitable store, to read back the last change sent and to
// classify a failure. The server and the repository come from the base, and the tests act as an
// administrator until one signs in as someone else.
struct PlanDetailApi : plan_admin_testing::PlanAdminStandin {
    // A store on a paid tier, running, with automatic renewal on.
    QString paidStore() {
        // Siem Reap Market's seeded Pro period ended days ago; here it runs for another month.
        auto &documents = standin.server().backend().documents();
        // The end date is written before the list is searched. The 30 days come to 2,592,000,000
        // ms, more than a 32-bit int holds, hence the LL. The few milliseconds that pass before
        // the server reads the date still leave a thirtieth day begun, which the prorated price
        // relies on.
        const auto subscription = documents.findBy(standin::seed::kStoreSubscriptions, QStringLiteral("store_id"),
                                                   testing_support::demo::storeSiemReapId().toStdString());
        if (!subscription.empty())
            documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(subscription.front().at("_id").get<std::string>()),
                             {{"current_period_end", standin::isoUtc(QDateTime::currentMSecsSinceEpoch() + 30LL * 86400 * 1000).toStdString()}});
        // Takes the first match in the first three pages of active pro stores. A row without a
        // renewal flag counts as not renewing, and one without a suspended flag as running.
        for (int page = 1; page <= 3; ++page)
            for (const auto &row : await(repository->listSubscriptions(page, QStringLiteral("active"), QStringLiteral("pro"), QString())).rows)
                if (row.autoRenew.value_or(false) && !row.suspended.value_or(false)) return row.storeId;
        // ASSERT macros cannot be used in a function that returns a value, so this records the
        // failure and hands back an empty id; the calling test carries on with it.
        ADD_FAILURE() << "no running pro store with renewal on";
        return {};
    }

    // The one request the last change sent: its method, path end and body as compact JSON text
    // ("" for no body at all).
    QString lastChange() {
        // Walks the requests from the newest back and skips reads, so a GET sent after the change
        // does not hide it.
        const auto requests = standin.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
            if (it->method == QLatin1String("GET")) continue;
            // Parsing and dumping again removes whitespace, so the expected texts do not depend on
            // how the body was laid out. An empty body is kept apart because parsing it would
            // throw; it shows as a trailing space, while an empty object shows as {}.
            const QString body = it->body.isEmpty() ? QString() : QString::fromStdString(Json::parse(it->body.toStdString()).dump());
            // Section -1 is the part after the last slash, so a path ending in /tier gives "tier"
            // and the store id stays out of the comparison.
            return it->method + QLatin1Char(' ') + it->path.section(QLatin1Char('/'), -1) + QLatin1Char(' ') + body;
        }
        return {};
    }

    // Whether the task failed with the kind, and with the server's code when one is named.
    template <class Kind>
    static bool refused(QCoro::Task<AdminSubscriptionDetail> task, const char *code = nullptr) {
        // Handlers are tried in order, so the one for Kind stands first; otherwise a Kind derived
        // from AppException would be caught below and its code not looked at.
        try {
            await(std::move(task));
        } catch (const Kind &e) {
            return !code || e.code == QLatin1String(code);
        } catch (const AppException &) {
        }
        // Reached when the task succeeded or failed with another AppException. Any other exception
        // passes through and fails the test itself.
        return false;
    }
};

// The changes form one chain: each starts from the state the previous one left, so moving a step
// alters what the later ones must expect. Resume, for instance, needs the suspension before it.
TEST_F(PlanDetailApi, EachChangeSendsItsBodyAndAnswersTheWholeDetail) {
    const QString storeId = paidStore();
    const auto before = await(repository->getDetail(storeId));
    EXPECT_FALSE(before.store.name.isEmpty());
    EXPECT_FALSE(before.store.ownerName.isEmpty());
    EXPECT_EQ(before.plan.tier, QStringLiteral("pro"));
    EXPECT_EQ(before.usage.productLimit, 500);
    EXPECT_TRUE(before.plan.autoRenew);
    ASSERT_TRUE(before.plan.currentPeriodEnd);

    // Drops the requests made by the set-up and the first read, so that the count at the end
    // covers the changes alone.
    standin.clearRequests();
    auto detail = await(repository->setTier(storeId, QStringLiteral("premium"), QStringLiteral("year"), std::nullopt));
    EXPECT_EQ(lastChange(), R"(PUT tier {"tier":"premium","interval":"year"})");
    EXPECT_EQ(detail.plan.tier, QStringLiteral("premium"));
    EXPECT_EQ(detail.plan.tierName, QStringLiteral("Premium"));
    EXPECT_FALSE(detail.usage.productLimit) << "premium has no product limit";
    // Stops here if the invoice is missing, since first() on an empty list is invalid. Invoices
    // and timeline entries come newest first, so first() is the one just made.
    ASSERT_EQ(detail.invoices.size(), before.invoices.size() + 1);
    EXPECT_EQ(detail.invoices.first().status, QStringLiteral("paid"));
    EXPECT_DOUBLE_EQ(detail.invoices.first().amount, 20.0) << "Pro to Premium for the 30 days left of a month";
    EXPECT_EQ(detail.plan.currentPeriodEnd, before.plan.currentPeriodEnd) << "the paid time is kept";
    // The interval changes at once although the end date stays that of the month already paid.
    EXPECT_EQ(detail.plan.interval, QStringLiteral("year"));
    ASSERT_EQ(detail.timeline.size(), before.timeline.size() + 1);
    EXPECT_EQ(detail.timeline.first().action, QStringLiteral("set_tier"));
    EXPECT_EQ(detail.timeline.first().fromTier, QStringLiteral("pro"));
    EXPECT_EQ(detail.timeline.first().toTier, QStringLiteral("premium"));
    EXPECT_NE(detail.timeline.first().adminName, QStringLiteral("Admin")) << "the administrator is named";

    const QDateTime end = *detail.plan.currentPeriodEnd;
    // With no note given, the key is left out of the body altogether, unlike the empty suspend
    // reason further down, which is still sent.
    detail = await(repository->extend(storeId, 30, std::nullopt));
    EXPECT_EQ(lastChange(), R"(POST extend {"days":30})");
    EXPECT_EQ(*detail.plan.currentPeriodEnd, end.addDays(30));

    detail = await(repository->setTier(storeId, QStringLiteral("pro"), QStringLiteral("month"), QStringLiteral("Goodwill")));
    EXPECT_EQ(lastChange(), R"(PUT tier {"tier":"pro","interval":"month","note":"Goodwill"})");
    EXPECT_EQ(detail.timeline.first().note, QStringLiteral("Goodwill"));

    detail = await(repository->suspend(storeId, QString()));
    EXPECT_EQ(lastChange(), R"(POST suspend {"reason":""})");
    EXPECT_TRUE(detail.plan.suspended);
    EXPECT_EQ(detail.plan.status, QStringLiteral("suspended"));
    // The effective tier is a separate value: a suspended store falls to basic here while its plan
    // remains on record for the resume.
    EXPECT_EQ(detail.plan.effectiveTier, QStringLiteral("basic"));

    detail = await(repository->resume(storeId));
    EXPECT_EQ(lastChange(), R"(POST resume {})");
    EXPECT_FALSE(detail.plan.suspended);
    EXPECT_EQ(detail.plan.status, QStringLiteral("active"));

    detail = await(repository->cancelAutoRenew(storeId));
    EXPECT_EQ(lastChange(), QStringLiteral("POST cancel-renew "));
    EXPECT_FALSE(detail.plan.autoRenew);

    // Dropping to the free tier clears the period end, and the product limit falls to 50.
    detail = await(repository->setTier(storeId, QStringLiteral("basic"), QStringLiteral("month"), std::nullopt));
    EXPECT_EQ(detail.plan.tier, QStringLiteral("basic"));
    EXPECT_FALSE(detail.plan.currentPeriodEnd);
    EXPECT_EQ(detail.usage.productLimit, 50);

    QStringList actions;
    for (const auto &entry : detail.timeline) actions << entry.action;
    // Newest first, so the list reads backwards through the calls above. The cut to seven leaves
    // out entries that were there before the test.
    EXPECT_EQ(actions.mid(0, 7), (QStringList{"set_tier", "cancel_auto_renew", "resume", "suspend", "set_tier", "extend", "set_tier"}));
    // Seven changes, seven requests: no change read the detail a second time.
    EXPECT_EQ(standin.requests().size(), 7);
}

// A manual tier change keeps the paid time left and books only the difference for it; the quote
// the question is built from says exactly what the stand-in stores.
TEST_F(PlanDetailApi, ATierChangeBooksWhatItsQuoteSaid) {
    // The LL makes the products 64-bit; 20 days and 6 hours come to 1,749,600,000 ms.
    constexpr qint64 day = 24LL * 60 * 60 * 1000, hour = 60LL * 60 * 1000;
    const QString storeId = testing_support::demo::storePhnomPenhId();
    auto &documents = standin.server().backend().documents();
    // Reads the document afresh on each call, so it shows the state after the latest change.
    // front() requires that the store has a subscription.
    const auto subscription = [&] {
        return documents.findBy(standin::seed::kStoreSubscriptions, QStringLiteral("store_id"), storeId.toStdString()).front();
    };
    // Picks out the invoices booked by hand; one without a payment method counts as not manual.
    const auto manualInvoices = [&] {
        std::vector<Json> out;
        for (auto &invoice : documents.findBy(standin::seed::kStorePlanInvoices, QStringLiteral("store_id"), storeId.toStdString()))
            if (invoice.value("payment_method", std::string()) == "manual") out.push_back(std::move(invoice));
        return out;
    };
    // One starting plan, the change asked for and the expected result. No cents means that no
    // invoice may be booked.
    struct Case {
        const char *name;
        const char *fromTier;
        const char *fromInterval;
        std::optional<qint64> endIn;  // from now; none for no end
        const char *tier;
        const char *interval;
        TierChange::Kind kind;
        std::optional<qint64> cents;  // booked
        const char *storedEnd;        // "kept", "month", "year" from now, or "none"
    };
    // A begun day counts in full: 20 days and 6 hours are charged as 21 days, 2 hours as one. Pro
    // to Premium costs 20.00 for 30 days, so one day is 2000 / 30 = 66.67, booked as 67 cents. A
    // downgrade or a mere change of interval books nothing. A new period is charged at the full
    // price, both after an expired paid plan and from Basic, even where Basic has an end date five
    // days ahead.
    const Case cases[] = {
        {"Pro to Premium, 21 days of a year left", "pro", "year", 20 * day + 6 * hour, "premium", "year",
         TierChange::Kind::keepsPeriod, 1151, "kept"},
        {"Pro to Premium yearly, a begun day of a month left", "pro", "month", 2 * hour, "premium", "year",
         TierChange::Kind::keepsPeriod, 67, "kept"},
        {"Premium down to Pro", "premium", "month", 10 * day, "pro", "month", TierChange::Kind::keepsPeriod, std::nullopt, "kept"},
        {"Pro billed yearly from its end on", "pro", "month", 10 * day, "pro", "year", TierChange::Kind::keepsPeriod, std::nullopt,
         "kept"},
        {"Pro ended ten days ago, to Premium", "pro", "month", -10 * day, "premium", "month", TierChange::Kind::newPeriod, 2999,
         "month"},
        {"Basic to Pro yearly", "basic", "month", 5 * day, "pro", "year", TierChange::Kind::newPeriod, 9900, "year"},
        {"Pro running, dropped to Basic", "pro", "month", 10 * day, "basic", "month", TierChange::Kind::toFree, std::nullopt, "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Sets status and renewal again as well, because an earlier case may have changed them;
        // the cases therefore do not depend on their order.
        documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(subscription().at("_id").get<std::string>()),
                         {{"tier", c.fromTier}, {"interval", c.fromInterval}, {"status", "active"}, {"auto_renew", true},
                          {"current_period_end", c.endIn ? Json(standin::isoUtc(now + *c.endIn).toStdString()) : Json(nullptr)}});
        // Taken after the set-up, so that a kept end can be compared with the exact stored text.
        const Json stored = subscription();
        const auto before = await(repository->getDetail(storeId));
        EXPECT_EQ(before.plan.interval, QLatin1String(c.fromInterval));
        const auto quote = await(repository->quoteTier(storeId, QLatin1String(c.tier), QLatin1String(c.interval)));
        EXPECT_EQ(quote.kind, c.kind);
        // Amounts are doubles, and a value such as 11.51 has no exact binary form; rounding to
        // whole cents makes the comparison exact. A quote without an amount must match a case
        // without cents.
        EXPECT_EQ(quote.amount ? std::optional<qint64>(std::llround(*quote.amount * 100)) : std::nullopt, c.cents);
        const auto invoicesBefore = manualInvoices().size();

        // Hands the quote back with the change, then compares it with the details read before and
        // after.
        const auto after = await(repository->setTier(storeId, QLatin1String(c.tier), QLatin1String(c.interval), std::nullopt, quote));
        EXPECT_TRUE(bookedAsSaid(quote, before, after));
        const Json saved = subscription();
        EXPECT_EQ(saved.at("tier"), c.tier);
        EXPECT_EQ(saved.at("interval"), c.interval);
        const auto invoices = manualInvoices();
        // Stops the test if the count is wrong, because back() below needs the new invoice. In the
        // stored documents the newest stands last, the reverse of the detail.
        ASSERT_EQ(invoices.size(), invoicesBefore + (c.cents ? 1 : 0));
        if (c.cents) {
            EXPECT_EQ(std::llround(invoices.back().at("amount").get<double>() * 100), *c.cents);
            EXPECT_EQ(invoices.back().at("status"), "paid");
        }
        // A null end becomes an empty text and so an invalid date, which the "none" case does not
        // use as a date.
        const QString end = saved.at("current_period_end").is_null() ? QString() : QString::fromStdString(saved.at("current_period_end").get<std::string>());
        const QDateTime ends = QDateTime::fromString(end, Qt::ISODateWithMs);
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(now, Qt::UTC);
        if (QLatin1String(c.storedEnd) == QLatin1String("kept")) EXPECT_EQ(saved.at("current_period_end"), stored.at("current_period_end"));
        // Only the day is compared, as the server takes its own time slightly later than the test.
        // The period is a calendar month, not 30 days.
        if (QLatin1String(c.storedEnd) == QLatin1String("month")) EXPECT_EQ(ends.date(), start.addMonths(1).date());
        if (QLatin1String(c.storedEnd) == QLatin1String("year")) EXPECT_EQ(ends.date(), start.addYears(1).date());
        if (QLatin1String(c.storedEnd) == QLatin1String("none")) {
            EXPECT_TRUE(end.isEmpty());
            EXPECT_FALSE(saved.at("auto_renew").get<bool>());
        }
    }

    // The plan the store is on, while it runs or on the free tier, is refused: nothing would change.
    for (const auto &[tier, endIn] : {std::pair{"pro", std::optional<qint64>(10 * day)}, std::pair{"basic", std::optional<qint64>()}}) {
        SCOPED_TRACE(tier);
        // Tier and interval both match the request that follows. The table above shows that the
        // same tier with another interval is accepted.
        documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(subscription().at("_id").get<std::string>()),
                         {{"tier", tier}, {"interval", "month"}, {"status", "active"},
                          {"current_period_end", endIn ? Json(standin::isoUtc(QDateTime::currentMSecsSinceEpoch() + *endIn).toStdString()) : Json(nullptr)}});
        const auto invoicesBefore = manualInvoices().size();
        const auto timelineBefore = await(repository->getDetail(storeId)).timeline.size();
        // Besides the conflict, the invoice and timeline counts must stay as they were, so a
        // refusal leaves no trace.
        EXPECT_TRUE(refused<ServerException>(repository->setTier(storeId, QLatin1String(tier), QStringLiteral("month"), std::nullopt), "conflict"));
        EXPECT_EQ(manualInvoices().size(), invoicesBefore);
        EXPECT_EQ(await(repository->getDetail(storeId)).timeline.size(), timelineBefore);
    }
}

TEST_F(PlanDetailApi, TheServerRefusesBadValuesAndOthersThanAdministrators) {
    const QString storeId = paidStore();
    // An unknown tier, an unknown interval, an unsupported number of days and a negative one all
    // give the same kind of failure, whereas a change that clashes with the store's state gives a
    // conflict.
    EXPECT_TRUE(refused<ValidationException>(repository->setTier(storeId, QStringLiteral("gold"), QStringLiteral("month"), std::nullopt)));
    EXPECT_TRUE(refused<ValidationException>(repository->setTier(storeId, QStringLiteral("pro"), QStringLiteral("week"), std::nullopt)));
    EXPECT_TRUE(refused<ValidationException>(repository->extend(storeId, 31, std::nullopt)));
    EXPECT_TRUE(refused<ValidationException>(repository->extend(storeId, -7, std::nullopt)));
    EXPECT_TRUE(refused<ServerException>(repository->resume(storeId), "conflict")) << "the store is not suspended";
    // This id is well formed but belongs to no store, so the answer is "not found" rather than a
    // validation failure.
    EXPECT_TRUE(refused<NotFoundException>(repository->getDetail(QStringLiteral("66a0000000000000000000ff"))));
    EXPECT_EQ(await(repository->getDetail(storeId)).timeline.size(), 0) << "nothing refused was recorded";
    // An id that cannot be a path segment is refused before anything is sent.
    standin.clearRequests();
    EXPECT_THROW(await(repository->getDetail(QStringLiteral("../stats"))), ValidationException);
    EXPECT_TRUE(standin.requests().isEmpty());

    // From here on the same repository acts for a seller, so the administrator's checks have to
    // come before this. Most calls name the seller's own store: owning it gives no right to these
    // calls.
    signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    const QString own = testing_support::demo::storePhnomPenhId();
    EXPECT_TRUE(refused<UnauthorizedException>(repository->getDetail(own)));
    EXPECT_TRUE(refused<UnauthorizedException>(repository->setTier(own, QStringLiteral("premium"), QStringLiteral("year"), std::nullopt)));
    EXPECT_TRUE(refused<UnauthorizedException>(repository->extend(own, 365, std::nullopt)));
    EXPECT_TRUE(refused<UnauthorizedException>(repository->suspend(storeId, QStringLiteral("x"))));
    EXPECT_TRUE(refused<UnauthorizedException>(repository->resume(own)));
    EXPECT_TRUE(refused<UnauthorizedException>(repository->cancelAutoRenew(own)));
}

// Follows the cubit through a held request, repeated failures, a success and a failed reload, on
// one store whose state carries over.
TEST_F(PlanDetailApi, HolderRunsOneChangeAtATimeAndKeepsTheDetailOnFailure) {
    const QString storeId = paidStore();
    auto flaky = std::make_shared<FlakyPlanRepository>(repository);
    auto cubit = std::make_shared<AdminSubscriptionDetailCubit>(flaky, storeId);
    QList<AdminSubscriptionDetailState> seen;
    QObject context;
    // Collects every emitted state, so that the number and order of emissions can be checked and
    // not just the last state.
    cubit->listen(&context, [&seen](const auto &, const auto &now) { seen << now; });
    await(cubit->load());
    ASSERT_TRUE(cubit->state().detail);
    const auto shown = *cubit->state().detail;

    // A second change while one runs is refused at once and sends and emits nothing.
    standin.clearRequests();
    seen.clear();
    // Holding the answer keeps the first change unfinished for as long as the checks need. It is
    // set before the call, or the answer could slip through.
    standin.holdAnswers(QStringLiteral("/extend"));
    auto first = cubit->extend(30, std::nullopt);
    // The task is started but not awaited; waiting for the held answer proves that the request has
    // reached the server.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(cubit->state().isSubmitting);
    const auto emitted = seen.size();
    EXPECT_FALSE(await(cubit->extend(30, std::nullopt)));
    EXPECT_FALSE(await(cubit->cancelAutoRenew()));
    EXPECT_EQ(seen.size(), emitted);
    // Has to come before awaiting the first change, which could not finish while its answer is
    // held.
    standin.releaseHeldAnswers();
    EXPECT_TRUE(await(std::move(first)));
    // One write passed through the wrapper, and the end moves by 30 days, not 60.
    EXPECT_EQ(flaky->writes, 1);
    EXPECT_EQ(*cubit->state().detail->plan.currentPeriodEnd, shown.plan.currentPeriodEnd->addDays(30));

    // A refused change keeps the detail; the same failure again is announced again, each time
    // after the error was cleared.
    const auto afterExtend = *cubit->state().detail;
    seen.clear();
    EXPECT_FALSE(await(cubit->resume()));
    EXPECT_FALSE(await(cubit->resume()));
    // Each attempt emits two states, submitting with the error cleared and then the failure, so
    // two attempts give four. The check also guards the indexes below.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_FALSE(seen[0].error);
    EXPECT_TRUE(seen[0].isSubmitting);
    EXPECT_EQ(seen[1].error, QStringLiteral("The store is not suspended"));
    EXPECT_FALSE(seen[2].error);
    EXPECT_EQ(seen[3].error, seen[1].error);
    EXPECT_EQ(cubit->state().detail, afterExtend);
    EXPECT_FALSE(cubit->state().isSubmitting);

    // A success after the failure clears the old error first.
    seen.clear();
    EXPECT_TRUE(await(cubit->suspend(QStringLiteral("Unpaid fees"))));
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(seen[0].error);
    EXPECT_FALSE(seen[1].error);
    EXPECT_EQ(seen[1].detail->plan.suspendedReason, QStringLiteral("Unpaid fees"));

    // A failed reload keeps the detail too.
    flaky->failReads = true;
    await(cubit->load());
    EXPECT_TRUE(cubit->state().error);
    EXPECT_TRUE(cubit->state().detail->plan.suspended);
    cubit->close();
}

// With no earlier detail to keep, a failed load ends with an error, no detail and loading switched
// off.
TEST_F(PlanDetailApi, AFailedFirstLoadLeavesNoDetail) {
    auto unknown = std::make_shared<AdminSubscriptionDetailCubit>(repository, QStringLiteral("66a0000000000000000000ff"));
    await(unknown->load());
    EXPECT_FALSE(unknown->state().detail);
    EXPECT_FALSE(unknown->state().isLoading);
    EXPECT_EQ(unknown->state().error, QStringLiteral("Store not found"));
    unknown->close();

    // A failure that is no AppException shows the generic text.
    auto flaky = std::make_shared<FlakyPlanRepository>(repository);
    flaky->failPlain = true;
    // The store is looked up through the plain repository, so the failure set on the wrapper
    // affects the cubit's load alone.
    auto cubit = std::make_shared<AdminSubscriptionDetailCubit>(flaky, paidStore());
    await(cubit->load());
    EXPECT_EQ(cubit->state().error, AdminSubscriptionDetailCubit::genericFailure);
    cubit->close();
}

} // namespace plan_detail_standin_test
