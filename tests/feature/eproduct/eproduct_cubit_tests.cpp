// The review queue's holder against the stand-in: the requests it sends, paging, filters, the
// answers it drops and the moderation actions with their row changes.

#include "feature/product/eproduct/presentation/eproduct_cubit.h"

#include "eproduct_fixture.h"
#include "seed/pos_seed.h"

#include <gtest/gtest.h>

namespace {

using namespace product;
using testing_support::await;
using testing_support::queryKeys;
using testing_support::queryValue;

// Checks the review queue's holder from two sides: the state it shows and the requests the server
// received. Loading, filtering and searching all send the same kind of list request, so the query
// of the last call tells which filters are in force. An action instead changes one row in the
// state and the matching row on the server. The cubit is built after the base fixture's SetUp,
// which queue() comes from, and closed before its TearDown.
struct EProductCubitTest : eproduct_testing::EProductScreens {
    std::shared_ptr<EProductCubit> cubit;

    void SetUp() override {
        EProductScreens::SetUp();
        cubit = std::make_shared<EProductCubit>(queue());
    }
    void TearDown() override {
        cubit->close();
        EProductScreens::TearDown();
    }

    // The first row of page 1 under `status`, after loading it.
    EProductItem firstRowIn(const QString &status) {
        await(cubit->setFilter(status));
        EXPECT_FALSE(cubit->state().items.isEmpty()) << status.toStdString();
        // value(0) returns a default item when the list is empty. That matters because the EXPECT
        // above does not stop the function, and gtest's ASSERT cannot be used in a function that
        // returns a value.
        return cubit->state().items.value(0);
    }
    // Looks only at the rows loaded so far and gives -1 for an id that is not among them.
    qsizetype indexOf(const QString &id) const {
        const auto &items = cubit->state().items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items.at(i).id == id) return i;
        return -1;
    }
};

TEST_F(EProductCubitTest, TheFirstLoadAsksForPageOneOfTwentyAndNothingElse) {
    await(cubit->loadProducts());
    ASSERT_EQ(listCalls().size(), 1);
    // Comparing the whole list of keys also catches an unset filter that is sent as an empty
    // parameter.
    EXPECT_EQ(queryKeys(listCalls().first()), (QStringList{"limit", "page"}));
    EXPECT_EQ(queryValue(listCalls().first(), "page"), "1");
    EXPECT_EQ(queryValue(listCalls().first(), "limit"), "20");
    const auto &s = cubit->state();
    EXPECT_FALSE(s.isLoading);
    EXPECT_EQ(s.items.size(), 20);
    EXPECT_EQ(s.page, 1);
    // With three pages or more, page 2 is a full one. The next test relies on that when it expects
    // 40 rows.
    EXPECT_GE(s.totalPages, 3);
}

TEST_F(EProductCubitTest, PageTwoIsAppendedAndAFailedLoadKeepsTheRows) {
    await(cubit->loadProducts());
    // A copy, taken before page 2 arrives, to show that appending leaves the first 20 rows as they
    // were.
    const auto first = cubit->state().items;
    await(cubit->loadProducts(2));
    EXPECT_EQ(queryValue(listCalls().last(), "page"), "2");
    ASSERT_EQ(cubit->state().items.size(), 40);
    EXPECT_EQ(cubit->state().items.mid(0, 20), first);
    EXPECT_EQ(cubit->state().page, 2);

    // A status the server refuses: the error is set, rows and paging stay.
    await(cubit->setFilter(QStringLiteral("approved")));
    EXPECT_TRUE(cubit->state().error.has_value());
    // A new filter starts again at page 1, but the old rows and page number stay until a load
    // succeeds.
    EXPECT_EQ(cubit->state().items.size(), 40);
    EXPECT_EQ(cubit->state().page, 2);
    await(cubit->setFilter(std::nullopt));
    EXPECT_FALSE(cubit->state().error.has_value());
}

TEST_F(EProductCubitTest, SearchAndBarcodeExcludeEachOtherAndAreTrimmed) {
    await(cubit->loadProducts());
    const EProductItem row = cubit->state().items.first();
    // The first word of the name has no spaces in it, so the only ones to trim are those added
    // around it below.
    const QString word = row.name.section(QLatin1Char(' '), 0, 0);
    await(cubit->setSearch(QStringLiteral("  ") + word + QStringLiteral(" ")));
    EXPECT_EQ(queryValue(listCalls().last(), "q"), word);
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("barcode"));

    // A seeded barcode finds its one product.
    const QString code = standin::seed::posSeedBarcode(1, 3);
    await(cubit->setBarcode(QStringLiteral(" ") + code + QStringLiteral(" ")));
    EXPECT_EQ(queryValue(listCalls().last(), "barcode"), code);
    ASSERT_EQ(cubit->state().items.size(), 1);
    EXPECT_EQ(cubit->state().items.first().id, standin::seed::posSeedId(1, standin::seed::kPosProductKind, 3));
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("q"));
    EXPECT_FALSE(cubit->searchText().has_value());

    // Spaces alone trim to nothing and count as no search. The barcode set before is dropped as
    // well, which leaves only paging in the request.
    await(cubit->setSearch(QStringLiteral("   ")));
    EXPECT_EQ(queryKeys(listCalls().last()), (QStringList{"limit", "page"}));
}

TEST_F(EProductCubitTest, TheSameFilterReloadsAndTheSameStoreDoesNothing) {
    await(cubit->setFilter(QStringLiteral("rejected")));
    await(cubit->setFilter(QStringLiteral("rejected")));
    // No load was made before, so the two calls are exactly the two setFilter calls: the same
    // status again still sends a request.
    ASSERT_EQ(listCalls().size(), 2);
    EXPECT_EQ(queryValue(listCalls().last(), "ecommerce_status"), "rejected");
    for (const auto &row : cubit->state().items) EXPECT_EQ(row.ecommerceStatus, EcommerceStatus::rejected);

    const QString store = cubit->state().items.first().storeId;
    await(cubit->setStore(store, QStringLiteral("Shop"), QStringLiteral("http://x/logo.png")));
    EXPECT_EQ(queryValue(listCalls().last(), "store_id"), store);
    EXPECT_EQ(cubit->state().storeLogo, "http://x/logo.png");
    // Counted after the store was set, so the total at the end covers only the four setStore calls
    // that follow.
    const auto before = listCalls().size();
    await(cubit->setStore(store));
    EXPECT_EQ(listCalls().size(), before);
    // No logo is given here, so the old one must go; otherwise the first shop's logo would stand
    // beside the second shop's name.
    await(cubit->setStore(QStringLiteral("other-store"), QStringLiteral("Other")));
    EXPECT_FALSE(cubit->state().storeLogo.has_value());
    // Clearing the store clears its name and logo too, whatever name is passed along.
    await(cubit->setStore(std::nullopt, QStringLiteral("ignored")));
    EXPECT_FALSE(cubit->state().storeId || cubit->state().storeName || cubit->state().storeLogo);
    EXPECT_FALSE(listCalls().last().query.hasQueryItem("store_id"));
    await(cubit->setStore(std::nullopt));
    // Two of the four calls sent a request: the change to "other-store" and the first clearing.
    // Repeating the current store, or clearing when none is set, sends nothing.
    EXPECT_EQ(listCalls().size(), before + 2);
}

// A late page 2 of the old filter and a late answer of an older filter are dropped.
TEST_F(EProductCubitTest, AnswersForAnOlderFilterAreDropped) {
    await(cubit->loadProducts());
    standin.holdAnswers(QStringLiteral("super-admin/products"));
    // The three tasks are started without being awaited, so that their requests are under way
    // together.
    auto olderPage = cubit->loadProducts(2);
    auto olderFilter = cubit->setFilter(QStringLiteral("rejected"));
    auto newest = cubit->setFilter(QStringLiteral("suspended"));
    // All three must have reached the server before the release; otherwise the older two might not
    // be late at all.
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 3; }));
    standin.releaseHeldAnswers();
    // The outdated tasks are also run to their end, so that a wrongly accepted answer would show
    // in the checks below.
    await(std::move(olderPage));
    await(std::move(olderFilter));
    await(std::move(newest));
    const auto &items = cubit->state().items;
    ASSERT_FALSE(items.isEmpty());
    // The suspended rows alone do not fill a page. Had the late page 2 been appended to them,
    // there would be 20 or more.
    EXPECT_LT(items.size(), 20);
    for (const auto &row : items) EXPECT_EQ(row.ecommerceStatus, EcommerceStatus::suspended);
    EXPECT_EQ(cubit->state().page, 1);
}

// One moderation action: `from` is the status filter whose first row is used, `act` the call, and
// `after` the status expected in the state and on the server. `check` compares the row before and
// after and may be null.
struct ActionCase {
    const char *name;
    const char *from;
    std::function<QCoro::Task<bool>(EProductCubit &, QString)> act;
    EcommerceStatus after;
    std::function<void(const EProductItem &before, const EProductItem &row)> check;
};

TEST_F(EProductCubitTest, EachActionChangesItsRowInPlaceAndTheStoredRow) {
    // Set one second back so that a time cut to whole seconds still counts as later: with a start
    // at 05.900 the limit is 04.900, and a stamp of 05.000 passes.
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    const ActionCase cases[] = {
        {"approve a request", "requested", [](EProductCubit &c, QString id) { return c.approve(id); }, EcommerceStatus::public_,
         [&](const EProductItem &, const EProductItem &row) {
             EXPECT_GE(row.ecommerceApprovedAt, started);
             EXPECT_FALSE(row.ecommerceRejectionReason.has_value());
         }},
        {"approve a rejection", "rejected", [](EProductCubit &c, QString id) { return c.approve(id); }, EcommerceStatus::public_,
         [&](const EProductItem &before, const EProductItem &row) {
             EXPECT_FALSE(row.ecommerceRejectionReason.has_value());
             // Approval removes the rejection's reason but keeps its date.
             EXPECT_EQ(row.ecommerceRejectedAt, before.ecommerceRejectedAt);
         }},
        {"reject a public listing", "public",
         [](EProductCubit &c, QString id) { return c.reject(id, QStringLiteral("Counterfeit logo")); }, EcommerceStatus::rejected,
         [&](const EProductItem &, const EProductItem &row) {
             EXPECT_EQ(row.ecommerceRejectionReason, "Counterfeit logo");
             EXPECT_GE(row.ecommerceRejectedAt, started);
         }},
        {"suspend a public listing", "public",
         [](EProductCubit &c, QString id) { return c.suspend(id, QStringLiteral("Reported")); }, EcommerceStatus::suspended,
         [](const EProductItem &before, const EProductItem &row) {
             // The reason given for a suspension does not go into the row's rejection reason,
             // which stays as it was.
             EXPECT_EQ(row.ecommerceRejectionReason, before.ecommerceRejectionReason);
         }},
        {"inactivate a public listing", "public", [](EProductCubit &c, QString id) { return c.inactivate(id); },
         EcommerceStatus::suspended, nullptr},
        {"reactivate a suspension", "suspended", [](EProductCubit &c, QString id) { return c.reactivate(id); },
         EcommerceStatus::public_, [&](const EProductItem &, const EProductItem &row) { EXPECT_GE(row.ecommerceApprovedAt, started); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server and change its rows as they go, so each reloads under its own
        // status to find a row that is in it now. The result is a copy and keeps the values from
        // before the action.
        const EProductItem before = firstRowIn(QLatin1String(c.from));
        const auto at = indexOf(before.id);
        EXPECT_TRUE(await(c.act(*cubit, before.id)));
        const auto &s = cubit->state();
        EXPECT_FALSE(s.isActing);
        EXPECT_FALSE(s.actionError.has_value());
        // Still in place, although it no longer matches the filter.
        ASSERT_EQ(indexOf(before.id), at);
        const EProductItem &row = s.items.at(at);
        EXPECT_EQ(row.ecommerceStatus, c.after);
        EXPECT_EQ(row.name, before.name);
        // The inactivate case has no check, and calling an empty std::function would throw.
        if (c.check) c.check(before, row);
        // Reads the row from the server's side, so a change made only in the holder's state would
        // not be enough.
        EXPECT_EQ(storedRow(before.id)->ecommerceStatus, c.after);
    }
    const auto moves = testing_support::requestsTo(standin, QStringLiteral("POST"), QStringLiteral("/reject"));
    // Of all the cases only one rejects, so there is exactly one such request. Its body is
    // compared as text and may hold nothing but the reason.
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().body, R"({"reason":"Counterfeit logo"})");
}

TEST_F(EProductCubitTest, AFailedActionLeavesTheRowsAndSetsItsError) {
    const EProductItem row = firstRowIn(QStringLiteral("requested"));
    const auto rows = cubit->state().items;
    int actingSeen = 0;
    cubit->listen(host, [&](const EProductState &, const EProductState &now) { actingSeen += now.isActing ? 1 : 0; });
    // The server refuses to suspend a listing that is still only requested. The same row can be
    // suspended at the end of the test, after it has been approved.
    EXPECT_FALSE(await(cubit->suspend(row.id, QStringLiteral("why"))));
    // The listener stays attached, so the count is read here, before the approval below adds to
    // it.
    EXPECT_EQ(actingSeen, 1);
    EXPECT_FALSE(cubit->state().isActing);
    EXPECT_TRUE(cubit->state().actionError.has_value());
    EXPECT_EQ(cubit->state().items, rows);
    // Loads keep it; the next action empties it.
    await(cubit->loadProducts());
    // A load's error and an action's error are separate fields, and a successful load does not
    // touch the second.
    EXPECT_TRUE(cubit->state().actionError.has_value());
    EXPECT_TRUE(await(cubit->approve(row.id)));
    EXPECT_FALSE(cubit->state().actionError.has_value());
    // A row that a reload has removed meanwhile: no row changes, the server still took it.
    await(cubit->setFilter(QStringLiteral("rejected")));
    // The row was approved above and is now public, so the list of rejected ones does not contain
    // it.
    const auto shown = cubit->state().items;
    EXPECT_TRUE(await(cubit->suspend(row.id, QStringLiteral("Reported"))));
    EXPECT_EQ(cubit->state().items, shown);
}

} // namespace
