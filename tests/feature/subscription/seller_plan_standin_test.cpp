#include "core/i18n/i18n.h"
#include "feature/product/signed_in_standin.h"
#include "feature/subscription/data/repositories/admin_subscription_repository_impl.h"
#include "feature/subscription/data/repositories/subscription_repository_impl.h"
#include "feature/subscription/presentation/subscription_cubit.h"
#include "marketplace_server.h"
#include "routes/reply.h"
#include "routes/router.h"
#include "seed/store_plan_seed.h"
#include "store/document_store.h"
#include "backend.h"

#include <nlohmann/json.hpp>

namespace seller_plan_standin_test {

using namespace subscription;
using testing_support::await;
namespace demo = testing_support::demo;

// What a failed call was: the failure's kind and the server's code ("UnauthorizedException forbidden").
template <class F>
QString sellerPlanFailure(F &&call) {
    // AppException is caught first so that its kind and code survive. Anything else derived from
    // std::exception shrinks to "other", which the tests use for answers that could not be read
    // rather than were refused.
    try {
        call();
    } catch (const AppException &e) {
        // Without a code the text still ends in the space, so such a failure cannot match an
        // expectation that names a code.
        return e.kindName() + QLatin1Char(' ') + e.code.value_or(QString());
    } catch (const std::exception &) {
        return QStringLiteral("other");
    }
    // Reached only when the call returned normally. A call that should have been refused but went
    // through therefore shows up as "none" in the failed comparison.
    return QStringLiteral("none");
}

// Starts with the session that SignedInStandin opens, which the tests treat as the seller of the
// Phnom Penh store until they call signInAs.
struct SellerPlanApi : product_testing::SignedInStandin {
    // Made anew for each test over the fixture's client, so it acts under whatever identity the
    // session holds when a call is made.
    std::shared_ptr<SubscriptionRepositoryImpl> repository;

    void SetUp() override {
        // The base has to run first, because the client handed to the repository below comes from
        // it.
        SignedInStandin::SetUp();
        repository = std::make_shared<SubscriptionRepositoryImpl>(api);
    }

    // Logs in through the auth repository and puts the result into the shared session, so objects
    // built earlier act as the new account from their next call. A store id binds the session to
    // that store, std::nullopt signs in without one. All recordings are dropped at the end, the
    // login's own request included, so sellerCalls sees only what follows.
    void signInAs(const demo::Account &account, std::optional<QString> storeId) {
        auth::AuthRepositoryImpl authRepo(api);
        await(session->setAuth(await(authRepo.login({account.identifier, account.password, std::move(storeId)}))));
        standin.clearRequests();
    }

    // Compares the method exactly but only the end of the path, which keeps the server's address
    // and base path out of the tests. Matches stay in recorded order, so first() is the earliest
    // since the last clear.
    QList<standin::RecordedRequest> sellerCalls(const QString &method, const QString &pathEnd) const {
        QList<standin::RecordedRequest> found;
        for (const auto &request : standin.requests())
            if (request.method == method && request.path.endsWith(pathEnd)) found << request;
        return found;
    }

    // A paid tier other than the store's own.
    StorePlanDef otherPaidPlan(const StoreSubscriptionStatus &status) {
        // Takes the first match in the order the server lists the plans. The price condition
        // leaves out the free plan, which the server refuses to sell, as RefusalsAndRights shows
        // for "basic".
        for (const auto &plan : await(repository->getPlans()))
            if (plan.tier != status.tier && plan.monthlyPrice > 0) return plan;
        // ADD_FAILURE marks the test as failed and goes on. The ASSERT macros return without a
        // value, so they cannot be used in a function that returns one.
        ADD_FAILURE() << "no other paid plan";
        return {};
    }
};

// Follows one upgrade through both sides: the seller's cubit requests it and receives a pending
// invoice, the administrator finds and confirms that invoice, and the seller's next load shows the
// new tier. Until the confirmation the old tier must stay.
TEST_F(SellerPlanApi, UpgradeIsListedConfirmedByTheAdministratorAndShowsAsTheNewTier) {
    auto cubit = std::make_shared<SubscriptionCubit>(repository);
    await(cubit->load());
    ASSERT_TRUE(cubit->state().status);
    // A copy, because the upgrade changes the cubit's state and the old tier is still compared
    // afterwards.
    const auto before = *cubit->state().status;
    EXPECT_EQ(cubit->state().plans.size(), 4);
    EXPECT_EQ(cubit->state().plans.front().tier, QStringLiteral("basic"));
    // Usage counts the store's products.
    const auto products = standin.server().backend().documents().findBy(QStringLiteral("pos_products"), QStringLiteral("store_id"),
                                                                       demo::storePhnomPenhId().toStdString());
    // The expected number comes from the server's own records, so the check holds when the seeded
    // products change.
    EXPECT_EQ(before.usage.products, int(products.size()));
    EXPECT_EQ(before.usage.productLimit, before.limits.productLimit);

    const auto target = otherPaidPlan(before);
    await(cubit->requestUpgrade(target.tier, QStringLiteral("year")));
    const auto &afterUpgrade = cubit->state();
    EXPECT_FALSE(afterUpgrade.isSubmitting);
    EXPECT_FALSE(afterUpgrade.error);
    ASSERT_TRUE(afterUpgrade.justCreatedInvoice);
    // Copied because consumeInvoiceEvent empties the state's field further down, while the
    // administrator's part still needs the reference.
    const PlanInvoice invoice = *afterUpgrade.justCreatedInvoice;
    EXPECT_EQ(invoice.tier, target.tier);
    // A request for a year is billed at the plan's yearly price and not at twelve times the
    // monthly one.
    EXPECT_DOUBLE_EQ(invoice.amount, target.yearlyPrice);
    EXPECT_FALSE(invoice.reference.isEmpty());
    EXPECT_EQ(invoice.status, QStringLiteral("pending"));
    // The reload after it shows the invoice as the unpaid one; the tier waits for the payment.
    ASSERT_TRUE(afterUpgrade.status && afterUpgrade.status->pendingInvoice);
    EXPECT_EQ(afterUpgrade.status->pendingInvoice->reference, invoice.reference);
    EXPECT_EQ(afterUpgrade.status->tier, before.tier);
    ASSERT_EQ(sellerCalls(QStringLiteral("POST"), QStringLiteral("seller/subscription/upgrade")).size(), 1);
    // Parsing and dumping the sent body removes differences in white space. The body holds just
    // the tier and the interval, so it names neither a store nor a price.
    EXPECT_EQ(Json::parse(sellerCalls(QStringLiteral("POST"), QStringLiteral("seller/subscription/upgrade")).first().body.toStdString()).dump(),
              Json({{"tier", target.tier.toStdString()}, {"interval", "year"}}).dump());
    // The created invoice and the status's pending invoice are separate fields. Consuming empties
    // the first one.
    cubit->consumeInvoiceEvent();
    EXPECT_FALSE(cubit->state().justCreatedInvoice);

    signInAs(demo::admin(), std::nullopt);
    AdminSubscriptionRepositoryImpl admin(api);
    const auto pending = await(admin.listPendingInvoices());
    // The reference is what the seller's invoice and the administrator's list have in common. The
    // id that confirmInvoice needs is then read from the listed entry.
    const auto listed = std::find_if(pending.begin(), pending.end(), [&](const auto &p) { return p.reference == invoice.reference; });
    ASSERT_NE(listed, pending.end());
    EXPECT_EQ(listed->storeId, demo::storePhnomPenhId());
    EXPECT_EQ(listed->interval, QStringLiteral("year"));
    await(admin.confirmInvoice(listed->id));

    // The session still belongs to the administrator, who has no bound store and would be refused
    // the status, so the seller signs in again before the load.
    signInAs(demo::seller(), demo::storePhnomPenhId());
    await(cubit->load());
    ASSERT_TRUE(cubit->state().status);
    EXPECT_EQ(cubit->state().status->tier, target.tier);
    EXPECT_EQ(cubit->state().status->status, QStringLiteral("active"));
    EXPECT_EQ(cubit->state().status->paidTier, target.tier);
    EXPECT_FALSE(cubit->state().status->pendingInvoice);
    // The limits are those of the bought plan, so the confirmation changes what the store may use
    // and not only the tier's name.
    EXPECT_EQ(cubit->state().status->limits, target.limits);
}

// Covers two rules of the seller's side: one store has one open invoice at a time, and renewal can
// be stopped only on a paid tier.
TEST_F(SellerPlanApi, ANewRequestReplacesTheUnpaidOneAndRenewalStops) {
    const auto status = await(repository->getStatus());
    const auto target = otherPaidPlan(status);
    const auto first = await(repository->requestUpgrade(target.tier, QStringLiteral("month")));
    // Asking again for the same tier is accepted because the first invoice is unpaid and the store
    // is not on that tier yet. Only the interval differs.
    const auto second = await(repository->requestUpgrade(target.tier, QStringLiteral("year")));
    EXPECT_NE(first.reference, second.reference);
    const auto now = await(repository->getStatus());
    ASSERT_TRUE(now.pendingInvoice);
    EXPECT_EQ(now.pendingInvoice->reference, second.reference);
    // The status shows the one pending invoice, so the replaced one is looked up in the server's
    // records. It is kept there as cancelled, not deleted.
    const auto invoices = standin.server().backend().documents().findBy(standin::seed::kStorePlanInvoices, QStringLiteral("reference"),
                                                                       first.reference.toStdString());
    ASSERT_EQ(invoices.size(), 1u);
    EXPECT_EQ(invoices.front().value("status", std::string()), "cancelled");

    // Stopping renewal: a paid tier that renews.
    auto &documents = standin.server().backend().documents();
    // Relies on the seed holding a subscription for this store, since front() needs a result that
    // is not empty.
    const auto subscription = documents.findBy(standin::seed::kStoreSubscriptions, QStringLiteral("store_id"),
                                               demo::storePhnomPenhId().toStdString()).front();
    const QString id = QString::fromStdString(subscription.at("_id").get<std::string>());
    // Writes the paid tier straight into the record, with no invoice or administrator involved, so
    // that the cancel call has a renewal to stop.
    documents.update(standin::seed::kStoreSubscriptions, id, {{"tier", "pro"}, {"auto_renew", true}});
    standin.clearRequests();
    const auto stopped = await(repository->cancelAutoRenew());
    EXPECT_FALSE(stopped.autoRenew);
    // Stopping renewal leaves the tier alone: the store stays on pro.
    EXPECT_EQ(stopped.tier, QStringLiteral("pro"));
    const auto cancels = sellerCalls(QStringLiteral("POST"), QStringLiteral("seller/subscription/cancel"));
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_TRUE(cancels.first().body.isEmpty());
    // The free plan has no renewal to stop.
    documents.update(standin::seed::kStoreSubscriptions, id, {{"tier", "basic"}});
    EXPECT_EQ(sellerPlanFailure([&] { await(repository->cancelAutoRenew()); }), QStringLiteral("ValidationException validation_error"));
}

// Separates two kinds of refusal: values the server does not accept give validation_error, a
// caller without the right gives forbidden.
TEST_F(SellerPlanApi, RefusalsAndRights) {
    const auto status = await(repository->getStatus());
    const QString validation = QStringLiteral("ValidationException validation_error");
    struct Case {
        const char *tier;
        const char *interval;
    };
    // Gold with a valid month fails on the tier, and pro with week fails on the interval. Basic
    // with month fails although both words are known, because the free plan cannot be bought.
    const Case refused[] = {{"gold", "month"}, {"pro", "week"}, {"premium", ""}, {"basic", "month"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.tier);
        EXPECT_EQ(sellerPlanFailure([&] { await(repository->requestUpgrade(QString::fromLatin1(c.tier), QString::fromLatin1(c.interval))); }),
                  validation);
    }
    // The tier the store is already on, while it is active.
    auto &documents = standin.server().backend().documents();
    const auto subscription = documents.findBy(standin::seed::kStoreSubscriptions, QStringLiteral("store_id"),
                                               demo::storePhnomPenhId().toStdString()).front();
    // Tier, status and period end are set together so that the store counts as being on pro now.
    // The distant end date keeps that true on whatever day the test runs.
    documents.update(standin::seed::kStoreSubscriptions, QString::fromStdString(subscription.at("_id").get<std::string>()),
                     {{"tier", "pro"}, {"status", "active"}, {"current_period_end", "2099-01-01T00:00:00.000Z"}});
    EXPECT_EQ(sellerPlanFailure([&] { await(repository->requestUpgrade(QStringLiteral("pro"), QStringLiteral("month"))); }), validation);
    // Compares presence only: if no invoice was pending at the start, none of the refused requests
    // may have left one behind.
    EXPECT_TRUE(await(repository->getStatus()).pendingInvoice.has_value() == status.pendingInvoice.has_value());

    const QString forbidden = QStringLiteral("UnauthorizedException forbidden");
    // A cashier neither reads the plan, which the store settings show, nor buys one.
    signInAs(demo::seller(), demo::storeSiemReapId());
    // It is the same seller account as before, bound to another store. The rights follow the store
    // chosen at sign-in, not the account alone.
    EXPECT_EQ(sellerPlanFailure([&] { await(repository->getStatus()); }), forbidden);
    EXPECT_EQ(sellerPlanFailure([&] { await(repository->requestUpgrade(QStringLiteral("premium"), QStringLiteral("month"))); }), forbidden);
    EXPECT_EQ(sellerPlanFailure([&] { await(repository->cancelAutoRenew()); }), forbidden);
    // Without a bound store there is no plan to answer for.
    signInAs(demo::admin(), std::nullopt);
    EXPECT_EQ(sellerPlanFailure([&] { await(repository->getStatus()); }), forbidden);
    // The plan list belongs to no particular store, yet it too is refused when the session has
    // none.
    EXPECT_EQ(sellerPlanFailure([&] { await(repository->getPlans()); }), forbidden);
    // The seller reaches none of the administrators' plan paths.
    signInAs(demo::seller(), demo::storePhnomPenhId());
    // Building the administrator's repository under a seller's session is possible. The refusal
    // arrives as the server's answer to the call.
    AdminSubscriptionRepositoryImpl admin(api);
    EXPECT_EQ(sellerPlanFailure([&] { await(admin.listSubscriptions(1, std::nullopt, std::nullopt, QString())); }), forbidden);
    EXPECT_EQ(sellerPlanFailure([&] { await(admin.listPendingInvoices()); }), forbidden);
}

TEST_F(SellerPlanApi, ATierSetByHandShowsToTheSellerWhoCannotReachTheDetail) {
    // Serves both identities in this test: it shares the client, so signInAs changes what the same
    // object may do.
    AdminSubscriptionRepositoryImpl admin(api);
    const QString store = demo::storePhnomPenhId();
    const QString forbidden = QStringLiteral("UnauthorizedException forbidden");
    EXPECT_EQ(sellerPlanFailure([&] { await(admin.getDetail(store)); }), forbidden);
    EXPECT_EQ(sellerPlanFailure([&] { await(admin.setTier(store, QStringLiteral("premium"), QStringLiteral("month"), std::nullopt)); }),
              forbidden);
    EXPECT_EQ(sellerPlanFailure([&] { await(admin.extend(store, 30, std::nullopt)); }), forbidden);
    EXPECT_EQ(sellerPlanFailure([&] { await(admin.cancelAutoRenew(store)); }), forbidden);

    signInAs(demo::admin(), std::nullopt);
    // Unlike an upgrade, this path has no invoice to confirm. The store is active on premium as
    // soon as the call returns.
    const auto detail = await(admin.setTier(store, QStringLiteral("premium"), QStringLiteral("month"), QStringLiteral("Launch offer")));
    EXPECT_EQ(detail.plan.tier, QStringLiteral("premium"));

    signInAs(demo::seller(), store);
    auto cubit = std::make_shared<SubscriptionCubit>(repository);
    await(cubit->load());
    ASSERT_TRUE(cubit->state().status);
    EXPECT_EQ(cubit->state().status->tier, QStringLiteral("premium"));
    EXPECT_EQ(cubit->state().status->status, QStringLiteral("active"));
    ASSERT_TRUE(cubit->state().status->currentPeriodEnd);
    // A month has 28 to 31 days, so a period that has just begun ends more than 27 days from now
    // in any month.
    EXPECT_GT(*cubit->state().status->currentPeriodEnd, QDateTime::currentDateTimeUtc().addDays(27));
    // Premium has no product limit.
    EXPECT_FALSE(cubit->state().status->usage.productLimit);

    // Dropped to the free tier by hand: nothing left to renew.
    signInAs(demo::admin(), std::nullopt);
    // The administrator may set the free tier, which a seller's upgrade request cannot ask for.
    await(admin.setTier(store, QStringLiteral("basic"), QStringLiteral("month"), std::nullopt));
    signInAs(demo::seller(), store);
    const auto basic = await(repository->getStatus());
    EXPECT_EQ(basic.tier, QStringLiteral("basic"));
    EXPECT_FALSE(basic.paidTier);
    EXPECT_FALSE(basic.autoRenew);
}

// Pins down how the client reads answers of an unexpected shape. Three prefixes hold the variants:
// "odd" for wrong types, "none" for null data and "text" for an object where the plan list
// belongs.
TEST_F(SellerPlanApi, OddAnswerShapes) {
    auto &router = standin.server().router();
    // Adds a route under its own prefix, so the regular subscription paths keep their answers. The
    // data is captured by value, because the handler runs after mount has returned.
    const auto mount = [&router](const char *prefix, const char *method, const char *path, Json data) {
        router.add(QString::fromLatin1(method), QString::fromLatin1(prefix) + QStringLiteral("/seller/subscription/") + QLatin1String(path),
                   standin::Access::of(standin::Caller::session), [data](const standin::Request &) { return standin::envelope(data); });
    };
    mount("odd", "GET", "plans", Json::parse(R"([5, {"tier": "pro", "name": "Pro", "monthly_price": 9.9}])"));
    mount("odd", "GET", "status", Json::array({1, 2}));
    mount("odd", "POST", "upgrade", "ORV-1");
    mount("none", "GET", "plans", Json());
    mount("none", "GET", "status", Json());
    mount("none", "POST", "upgrade", Json());
    mount("none", "POST", "cancel", Json());
    mount("text", "GET", "plans", Json::parse(R"({"items": []})"));
    // Builds a repository whose client shares the session but points at one prefix. The closing
    // slash matters when a relative path is resolved: "odd/" with "plans" gives "odd/plans", while
    // "odd" would lose that part and give "plans".
    const auto at = [this](const char *prefix) {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl().resolved(QUrl(QString::fromLatin1(prefix) + u'/'));
        config.appToken = standin.appToken();
        return SubscriptionRepositoryImpl(std::make_shared<ApiClient>(session, config));
    };
    auto odd = at("odd");
    const auto plans = await(odd.getPlans());
    ASSERT_EQ(plans.size(), 2);
    // The number 5 in the list is not skipped. It becomes an empty plan, which keeps the second
    // entry at index 1.
    EXPECT_EQ(plans[0], StorePlanDef{});
    EXPECT_EQ(plans[1].tier, QStringLiteral("pro"));
    EXPECT_DOUBLE_EQ(plans[1].monthlyPrice, 9.9);
    // The mounted plan has no yearly price, and a missing price reads as zero.
    EXPECT_DOUBLE_EQ(plans[1].yearlyPrice, 0.0);
    // Data of another shape reads as an empty object.
    EXPECT_EQ(await(odd.getStatus()), StoreSubscriptionStatus{});
    EXPECT_EQ(await(odd.requestUpgrade(QStringLiteral("pro"), QStringLiteral("month"))), PlanInvoice{});

    auto none = at("none");
    // For a list, null data simply means no entries. For a single record, as below, it is an
    // error.
    EXPECT_TRUE(await(none.getPlans()).isEmpty());
    // No data where a record belongs is not the server's refusal: the holder shows its generic text.
    EXPECT_EQ(sellerPlanFailure([&] { await(none.getStatus()); }), QStringLiteral("other"));
    EXPECT_EQ(sellerPlanFailure([&] { await(none.requestUpgrade(QStringLiteral("pro"), QStringLiteral("month"))); }), QStringLiteral("other"));
    EXPECT_EQ(sellerPlanFailure([&] { await(none.cancelAutoRenew()); }), QStringLiteral("other"));
    // The cubit gets its own copy of the repository, which still points at the "none" prefix.
    auto cubit = std::make_shared<SubscriptionCubit>(std::make_shared<SubscriptionRepositoryImpl>(none));
    await(cubit->load());
    EXPECT_EQ(cubit->state().error, i18n(QStringLiteral("error.generic")));

    auto text = at("text");
    // The object even holds an "items" list, but it is neither unwrapped nor read as empty: the
    // call throws.
    EXPECT_THROW(await(text.getPlans()), UnknownException);
}

} // namespace seller_plan_standin_test
