#include "feature/subscription/plan_admin_fixture.h"

#include "feature/subscription/presentation/admin_plan_editor_cubit.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_cubit.h"
#include "feature/subscription/presentation/plan_form_body.h"

#include <QSet>

#include <nlohmann/json.hpp>

namespace plan_admin_standin_test {

using namespace subscription;
using plan_admin_testing::FlakyPlanRepository;
using testing_support::await;

using PlanAdminApi = plan_admin_testing::PlanAdminStandin;

TEST_F(PlanAdminApi, ConfirmedInvoiceMovesTheStoreToItsTier) {
    const auto invoices = await(repository->listPendingInvoices());
    ASSERT_EQ(invoices.size(), 3);
    // The second invoice is confirmed here, which leaves the first one pending for the rejection
    // further down.
    const auto &invoice = invoices[1];
    ASSERT_TRUE(invoice.storeId);
    EXPECT_NE(invoice.storeName, QStringLiteral("—"));
    const auto before = await(repository->getStats());
    EXPECT_EQ(before.pendingInvoices, 3);

    await(repository->confirmInvoice(invoice.id));

    // The tier filter makes this a check of the move as well: the row is found only if the store
    // now sits on the invoice's tier.
    const auto page = await(repository->listSubscriptions(1, std::nullopt, invoice.tier, invoice.storeName));
    ASSERT_EQ(page.rows.size(), 1);
    EXPECT_EQ(page.rows[0].storeId, *invoice.storeId);
    EXPECT_EQ(page.rows[0].status, QStringLiteral("active"));
    const auto after = await(repository->getStats());
    EXPECT_EQ(after.pendingInvoices, 2);
    // The total equals this single amount, so nothing else may count as revenue before the
    // confirmation.
    EXPECT_DOUBLE_EQ(after.revenueTotal, invoice.amount);
    // Confirming twice is refused: the invoice is no longer pending.
    EXPECT_THROW(await(repository->confirmInvoice(invoice.id)), AppException);
    // A rejection needs a reason.
    EXPECT_THROW(await(repository->rejectInvoice(invoices[0].id, QStringLiteral("  "))), ValidationException);
    await(repository->rejectInvoice(invoices[0].id, QStringLiteral("No transfer found")));
    // Three pending, less one confirmed and one rejected; the refused calls in between must not
    // change the count.
    EXPECT_EQ(await(repository->listPendingInvoices()).size(), 1);
}

TEST_F(PlanAdminApi, SubscriptionPagesFollowTheFilters) {
    const auto first = await(repository->listSubscriptions(1, std::nullopt, std::nullopt, QString()));
    EXPECT_EQ(first.total, 45);
    EXPECT_EQ(first.rows.size(), 20);
    const auto request = calls(QStringLiteral("GET"), QStringLiteral("store-plans/subscriptions")).last();
    // Filters that are null and an empty search stay out of the query altogether instead of going
    // as empty values.
    EXPECT_EQ(request.query.query(), QStringLiteral("page=1&limit=20"));

    const auto pastDue = await(repository->listSubscriptions(1, QStringLiteral("past_due"), QStringLiteral("premium"), QStringLiteral(" ")));
    // Guards the loop below, which would pass on an empty page without checking a row.
    EXPECT_GT(pastDue.total, 0);
    for (const auto &row : pastDue.rows) {
        EXPECT_EQ(row.status, QStringLiteral("past_due"));
        EXPECT_EQ(row.tier, QStringLiteral("premium"));
    }
    // The search is sent untrimmed.
    EXPECT_EQ(calls(QStringLiteral("GET"), QStringLiteral("store-plans/subscriptions")).last().query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded),
              QStringLiteral(" "));
}

TEST_F(PlanAdminApi, DashboardPagesToTheTotal) {
    auto cubit = std::make_shared<AdminSubscriptionDashboardCubit>(repository);
    await(cubit->load());
    ASSERT_TRUE(cubit->state().stats);
    // Every subscription is counted under exactly one of the three tiers, so the counts add up to
    // the list's total.
    EXPECT_EQ(cubit->state().stats->basicCount + cubit->state().stats->proCount + cubit->state().stats->premiumCount, 45);
    EXPECT_EQ(cubit->state().pendingInvoices.size(), 3);
    EXPECT_EQ(cubit->state().rows.size(), 20);
    await(cubit->loadMore());
    await(cubit->loadMore());
    // Pages hold 20 rows, so two more loads give 20 + 20 + 5 = 45 and end on page 3.
    EXPECT_EQ(cubit->state().rows.size(), 45);
    EXPECT_EQ(cubit->state().page, 3);
    EXPECT_FALSE(cubit->state().hasMore());
    // Forgets the earlier requests, so that the next count shows whether loadMore stays silent
    // once hasMore() is false.
    standin.clearRequests();
    await(cubit->loadMore());
    EXPECT_EQ(standin.requests().size(), 0);
    QSet<QString> stores;
    for (const auto &row : cubit->state().rows) stores.insert(row.storeId);
    // Distinct store ids prove that no page was appended twice, which the row count alone would
    // not show.
    EXPECT_EQ(stores.size(), 45);

    // A chip chosen again reloads the list with the same filter.
    await(cubit->setTierFilter(QStringLiteral("pro")));
    await(cubit->setTierFilter(QStringLiteral("pro")));
    // Counted since clearRequests above, so these are the two filter choices and nothing else.
    EXPECT_EQ(calls(QStringLiteral("GET"), QStringLiteral("subscriptions")).size(), 2);
    EXPECT_EQ(cubit->state().rows.size(), cubit->state().total);
    cubit->close();
}

// The cubit has to count pages from its own requests. With dropPageNumbers set it must still walk
// 1, 2, 3; trusting the page number in an answer could fetch the same rows again, and the set of
// ids would then stay below 45.
TEST_F(PlanAdminApi, NextPageFollowsThePageAskedFor) {
    auto flaky = std::make_shared<FlakyPlanRepository>(repository);
    flaky->dropPageNumbers = true;
    auto cubit = std::make_shared<AdminSubscriptionDashboardCubit>(flaky);
    await(cubit->load());
    await(cubit->loadMore());
    await(cubit->loadMore());
    QSet<QString> stores;
    for (const auto &row : cubit->state().rows) stores.insert(row.storeId);
    EXPECT_EQ(stores.size(), 45);
    EXPECT_EQ(cubit->state().page, 3);
    cubit->close();
}

TEST_F(PlanAdminApi, TierEditorCreatesEditsAndDeletes) {
    auto cubit = std::make_shared<AdminPlanEditorCubit>(repository);
    await(cubit->load());
    const auto plans = cubit->state().plans;
    ASSERT_EQ(plans.size(), 4);
    EXPECT_TRUE(plans[0].isSystem);
    EXPECT_GT(plans[1].subscriberCount, 0);

    PlanFormInput input;
    input.tier = QStringLiteral("Gold");
    input.name = QStringLiteral("Gold");
    input.monthly = QStringLiteral("15");
    // Passing nullopt as the id creates a tier; passing an id, as further down, edits that one.
    EXPECT_TRUE(await(cubit->savePlan(planFormBody(input), std::nullopt)));
    ASSERT_EQ(cubit->state().plans.size(), 5);
    const auto gold = cubit->state().plans.last();
    // The slug was typed as "Gold" and comes back in lower case.
    EXPECT_EQ(gold.tier, QStringLiteral("gold"));
    // The form named no sort order, so the tier gets 99 and is found at the end of the list.
    EXPECT_EQ(gold.sortOrder, 99);
    // The same slug again is refused by the server, and the failure reaches the state.
    EXPECT_FALSE(await(cubit->savePlan(planFormBody(input), std::nullopt)));
    EXPECT_TRUE(cubit->state().error);

    // The edit starts from a form filled from the saved tier, so that fields left alone are sent
    // back with the values they had.
    PlanFormInput edit = planFormInput(gold);
    edit.tagline = QStringLiteral("Shiny");
    EXPECT_TRUE(await(cubit->savePlan(planFormBody(edit), gold.id)));
    EXPECT_EQ(cubit->state().plans.last().tagline, QStringLiteral("Shiny"));

    // A tier with subscribers is refused, and the list keeps it.
    const auto pro = plans[1];
    EXPECT_FALSE(await(cubit->deletePlan(pro.id)));
    ASSERT_TRUE(cubit->state().error);
    EXPECT_TRUE(cubit->state().error->contains(QStringLiteral("subscriber")));
    EXPECT_EQ(cubit->state().plans.size(), 5);

    EXPECT_TRUE(await(cubit->deletePlan(gold.id)));
    EXPECT_EQ(cubit->state().plans.size(), 4);
    cubit->close();
}

// The result of a write tells whether the write itself landed, not whether the list could be read
// again afterwards. Reporting false here would invite the administrator to repeat a change that is
// already stored.
TEST_F(PlanAdminApi, WritesThatLandedAreDoneWhenTheReloadFails) {
    auto flaky = std::make_shared<FlakyPlanRepository>(repository);
    auto editor = std::make_shared<AdminPlanEditorCubit>(flaky);
    await(editor->load());
    PlanFormInput input;
    input.tier = QStringLiteral("silver");
    input.name = QStringLiteral("Silver");
    flaky->failReads = true;
    EXPECT_TRUE(await(editor->savePlan(planFormBody(input), std::nullopt)));
    // The failed reload is still reported, through the state's error, while the call returns true.
    EXPECT_TRUE(editor->state().error);
    EXPECT_FALSE(editor->state().isSubmitting);
    flaky->failReads = false;
    await(editor->load());
    const auto silver = editor->state().plans.last();
    EXPECT_EQ(silver.tier, QStringLiteral("silver"));
    // One POST in all: the failed reload must not lead to the tier being sent a second time.
    EXPECT_EQ(calls(QStringLiteral("POST"), QStringLiteral("store-plans/plans")).size(), 1);

    flaky->failReads = true;
    EXPECT_TRUE(await(editor->deletePlan(silver.id)));
    // No fresh list can arrive here, so the cubit itself has to take the deleted tier out of its
    // state.
    for (const auto &plan : editor->state().plans) EXPECT_NE(plan.id, silver.id);

    flaky->failReads = false;
    auto dashboard = std::make_shared<AdminSubscriptionDashboardCubit>(flaky);
    await(dashboard->load());
    const QString invoiceId = dashboard->state().pendingInvoices.first().id;
    flaky->failReads = true;
    EXPECT_TRUE(await(dashboard->confirmInvoice(invoiceId)));
    // As with the deleted tier, the confirmed invoice leaves the state without a reload: three
    // become two.
    EXPECT_EQ(dashboard->state().pendingInvoices.size(), 2);
    EXPECT_TRUE(dashboard->state().error);
    editor->close();
    dashboard->close();
}

TEST_F(PlanAdminApi, SecondSaveWhileOneRunsSendsNothing) {
    auto cubit = std::make_shared<AdminPlanEditorCubit>(repository);
    PlanFormInput input;
    input.tier = QStringLiteral("bronze");
    input.name = QStringLiteral("Bronze");
    standin.holdAnswers(QStringLiteral("store-plans/plans"));
    // The task is kept and not awaited, so the first save is still running when the second one is
    // tried.
    auto first = cubit->savePlan(planFormBody(input), std::nullopt);
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_FALSE(await(cubit->savePlan(planFormBody(input), std::nullopt)));
    standin.releaseHeldAnswers();
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_EQ(calls(QStringLiteral("POST"), QStringLiteral("store-plans/plans")).size(), 1);
    cubit->close();
}

TEST_F(PlanAdminApi, BroadcastCountsTheSellersOfTheTier) {
    const auto plans = await(repository->listPlans());
    EXPECT_EQ(await(repository->broadcast(QStringLiteral("all"), QStringLiteral("Hello"), QStringLiteral("New prices soon"))), 45);
    // Index 1 is the pro tier in the seeded order.
    const int pro = plans[1].subscriberCount;
    EXPECT_EQ(await(repository->broadcast(QStringLiteral("pro"), QStringLiteral("Hi"), QStringLiteral("Thanks"))), pro);
    // No store is on enterprise: nobody to tell, so nothing is sent.
    EXPECT_THROW(await(repository->broadcast(QStringLiteral("enterprise"), QStringLiteral("Hi"), QStringLiteral("Nobody"))),
                 ValidationException);
    // A title of one character is refused, while the two of "Hi" above are enough.
    EXPECT_THROW(await(repository->broadcast(QStringLiteral("all"), QStringLiteral("H"), QStringLiteral("Thanks"))), ValidationException);
    // The first broadcast is the one to all sellers. Comparing the dumped text fixes the order of
    // the keys as well as their values.
    EXPECT_EQ(Json::parse(calls(QStringLiteral("POST"), QStringLiteral("broadcast")).first().body.toStdString()).dump(),
              R"({"tier":"all","title":"Hello","message":"New prices soon"})");
}

TEST_F(PlanAdminApi, SellersAreRefusedEveryPath) {
    signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    // True only for UnauthorizedException. Success and any other AppException, such as one for a
    // record not found, both count as not refused, so the role has to be what stops the call.
    const auto refused = [](auto task) {
        try {
            await(std::move(task));
        } catch (const UnauthorizedException &) {
            return true;
        } catch (const AppException &) {
        }
        return false;
    };
    EXPECT_TRUE(refused(repository->listPlans()));
    EXPECT_TRUE(refused(repository->createPlan(JsonValue(Json{{"tier", "zz"}, {"name", "Z"}}))));
    // An empty body is enough, because a seller has to be turned away whatever the request says.
    EXPECT_TRUE(refused(repository->updatePlan(QStringLiteral("66a000000000000000000001"), JsonValue(Json::object()))));
    EXPECT_TRUE(refused(repository->deletePlan(QStringLiteral("66a000000000000000000001"))));
    EXPECT_TRUE(refused(repository->listPendingInvoices()));
    EXPECT_TRUE(refused(repository->confirmInvoice(QStringLiteral("66a000000000000000000001"))));
    EXPECT_TRUE(refused(repository->rejectInvoice(QStringLiteral("66a000000000000000000001"), QStringLiteral("no"))));
    EXPECT_TRUE(refused(repository->listSubscriptions(1, std::nullopt, std::nullopt, QString())));
    EXPECT_TRUE(refused(repository->getStats()));
    EXPECT_TRUE(refused(repository->broadcast(QStringLiteral("all"), QStringLiteral("Hi"), QStringLiteral("there"))));
}

} // namespace plan_admin_standin_test
