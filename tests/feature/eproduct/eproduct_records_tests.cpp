// The queue row and store row readers, and the stand-in's review routes as a real server would
// answer them.

#include "core/errors/app_exception.h"
#include "feature/product/eproduct/data/eproduct_item_json.h"
#include "feature/store_management/data/store_admin_json.h"
#include "feature/store_management/data/store_management_repository_impl.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include "eproduct_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <set>

namespace {

using product::EProductItem;

// One line of the table below. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits.
struct RowCase {
    const char *name;
    const char *json;
    std::function<void(const EProductItem &)> check;  // null: the read must fail
};

class EProductRowReading : public ::testing::TestWithParam<RowCase> {};

TEST_P(EProductRowReading, ReadsOrRefusesTheRow) {
    const RowCase &c = GetParam();
    // Parsed outside the expected throw, so a typing error in the table's JSON fails the test and
    // isn't mistaken for a refused row.
    const Json json = Json::parse(c.json);
    if (!c.check) {
        EXPECT_THROW(product::eProductItemFromJson(json), JsonReadError);
        return;
    }
    c.check(product::eProductItemFromJson(json));
}

// Both time cases below meet at this instant: 19:30 at +07:00 is 12:30 UTC, and 12:30 without a
// zone is read as UTC.
const QDateTime kNoonUtc(QDate(2026, 3, 4), QTime(12, 30), Qt::UTC);

// The reader is strict about types and lenient about values. A number as id, time or reason is
// refused, and so is a missing id or name, while an unknown listing state or a date that can't be
// parsed gets a fallback. The store id is the exception: a number there is turned into text.
INSTANTIATE_TEST_SUITE_P(
    Rows, EProductRowReading,
    ::testing::Values(
        RowCase{"Minimal", R"({"_id": "p1", "name": "Tea"})",
                [](const EProductItem &row) {
                    EXPECT_EQ(row.id, "p1");
                    // A missing store id gives an empty text, while a missing store name stays
                    // without a value, so callers test the two in different ways.
                    EXPECT_EQ(row.storeId, "");
                    EXPECT_FALSE(row.storeName.has_value());
                    // A row without a listing state is treated as a new request, the same fallback
                    // as for an unknown state.
                    EXPECT_EQ(row.ecommerceStatus, EcommerceStatus::requested);
                    EXPECT_EQ(row.status, "active");
                    EXPECT_FALSE(row.ecommerceSubmissionAt.has_value());
                }},
        RowCase{"IdFallsBackToId", R"({"id": "p2", "name": "Tea"})", [](const EProductItem &row) { EXPECT_EQ(row.id, "p2"); }},
        RowCase{"NumericIdFails", R"({"id": 7, "name": "Tea"})", nullptr},
        RowCase{"NoIdFails", R"({"name": "Tea"})", nullptr},
        RowCase{"NoNameFails", R"({"_id": "p1"})", nullptr},
        RowCase{"NumericStoreIdIsText", R"({"_id": "p1", "name": "Tea", "store_id": 42})",
                [](const EProductItem &row) { EXPECT_EQ(row.storeId, "42"); }},
        RowCase{"StoreObject", R"({"_id": "p1", "name": "Tea", "store": {"name": "Kep", "logo": "l.png", "code": "KP01"}})",
                [](const EProductItem &row) {
                    EXPECT_EQ(row.storeName, "Kep");
                    EXPECT_EQ(row.storeLogo, "l.png");
                    EXPECT_EQ(row.storeCode, "KP01");
                }},
        RowCase{"StoreNotAnObjectFails", R"({"_id": "p1", "name": "Tea", "store": "Kep"})", nullptr},
        RowCase{"KnownListingStates",
                R"({"_id": "p1", "name": "Tea", "ecommerce_status": "suspended"})",
                [](const EProductItem &row) { EXPECT_EQ(row.ecommerceStatus, EcommerceStatus::suspended); }},
        RowCase{"PendingStaysPending", R"({"_id": "p1", "name": "Tea", "ecommerce_status": "pending"})",
                [](const EProductItem &row) { EXPECT_EQ(row.ecommerceStatus, EcommerceStatus::pending); }},
        RowCase{"UnknownListingStateIsRequested", R"({"_id": "p1", "name": "Tea", "ecommerce_status": "approved"})",
                [](const EProductItem &row) { EXPECT_EQ(row.ecommerceStatus, EcommerceStatus::requested); }},
        RowCase{"ZonedTime", R"({"_id": "p1", "name": "Tea", "ecommerce_submission_at": "2026-03-04T19:30:00+07:00"})",
                [](const EProductItem &row) { EXPECT_EQ(row.ecommerceSubmissionAt, kNoonUtc); }},
        RowCase{"ZonelessTimeIsUtc", R"({"_id": "p1", "name": "Tea", "ecommerce_approved_at": "2026-03-04 12:30:00"})",
                [](const EProductItem &row) { EXPECT_EQ(row.ecommerceApprovedAt, kNoonUtc); }},
        RowCase{"UnparsableTimeIsNone", R"({"_id": "p1", "name": "Tea", "created_at": "yesterday"})",
                [](const EProductItem &row) { EXPECT_FALSE(row.createdAt.has_value()); }},
        RowCase{"NumericTimeFails", R"({"_id": "p1", "name": "Tea", "created_at": 1700000000000})", nullptr},
        RowCase{"NumericReasonFails", R"({"_id": "p1", "name": "Tea", "ecommerce_rejection_reason": 3})", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EProductItemCopy, KeepsTimesUnlessGivenAndClearsTheReasonOnlyWhenAsked) {
    EProductItem row{.id = QStringLiteral("p"), .name = QStringLiteral("Tea")};
    row.ecommerceRejectedAt = kNoonUtc;
    row.ecommerceRejectionReason = QStringLiteral("blurry");
    const QDateTime later = kNoonUtc.addDays(1);

    // The arguments after the state are the approval time, the rejection time, the reason and the
    // flag that clears it. The missing rejection time keeps the old one, and the flag wins over
    // the reason given with it, so "ignored" is never stored.
    const EProductItem approved = row.copyWith(EcommerceStatus::public_, later, std::nullopt, QStringLiteral("ignored"), true);
    EXPECT_EQ(approved.ecommerceStatus, EcommerceStatus::public_);
    EXPECT_EQ(approved.ecommerceApprovedAt, later);
    EXPECT_EQ(approved.ecommerceRejectedAt, kNoonUtc);
    EXPECT_FALSE(approved.ecommerceRejectionReason.has_value());

    // With only a state given, the times and the reason stay as they were. A rejection reason
    // therefore outlives a change of state unless the caller asks for it to be cleared.
    const EProductItem suspended = row.copyWith(EcommerceStatus::suspended);
    EXPECT_EQ(suspended.ecommerceRejectionReason, "blurry");
    EXPECT_EQ(suspended.ecommerceRejectedAt, kNoonUtc);
}

TEST(AdminStoreReading, TakesEveryValueAsTextWithItsFallbacks) {
    // Looser than the product reader, which refuses a number as id: here 12 becomes "12". The bad
    // date becomes no date.
    const auto store = store_management::adminStoreFromJson(
        Json::parse(R"({"_id": 12, "name": "Kep", "email": "k@x.kh", "created_at": "not a date"})"));
    EXPECT_EQ(store.id, "12");
    EXPECT_EQ(store.code, "");
    EXPECT_EQ(store.status, "active");
    EXPECT_EQ(store.contactEmail, "k@x.kh");
    EXPECT_FALSE(store.createdAt.has_value());
    // The contact address wins when both are there, and the plain one is used only in its absence.
    // This object has no id or name either, and the reader must still accept it.
    EXPECT_EQ(store_management::adminStoreFromJson(Json::parse(R"({"contact_email": "a@x", "email": "b@x"})")).contactEmail, "a@x");
}

// --- the stand-in ---

using EProductRoutes = eproduct_testing::EProductScreens;

TEST_F(EProductRoutes, TheSeedHoldsListingRequestsOfThreeStoresInEveryState) {
    const auto all = testing_support::await(queue()->listProducts({.page = 1, .limit = 100}));
    EXPECT_GE(all.items.size(), 40);
    QSet<QString> stores;
    std::set<int> states;
    for (const auto &row : all.items) {
        stores.insert(row.storeId);
        states.insert(int(row.ecommerceStatus));
        EXPECT_TRUE(row.storeName.has_value()) << row.id.toStdString();
    }
    EXPECT_EQ(stores.size(), 3);
    // The five are requested, public, suspended, rejected and pending, so a seed that loses one of
    // them fails here before the page tests miss it.
    EXPECT_EQ(states.size(), 5);
}

TEST_F(EProductRoutes, OnlyPlatformAdministratorsReachTheQueue) {
    // SetUp has signed in the administrator, so the account is changed here before any call is
    // made.
    signInAs(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    // The calls return different types, so each is wrapped in a function without a result to fit
    // into one list.
    for (auto call : {std::function<void()>([&] { testing_support::await(queue()->listProducts({})); }),
                      std::function<void()>([&] { testing_support::await(queue()->approveProduct(QStringLiteral("x"))); }),
                      std::function<void()>([&] {
                          testing_support::await(sl.get<store_management::StoreManagementRepository>()->getStores(1, 20, {}, {}));
                      })}) {
        try {
            call();
            // Reached only when the call didn't throw. Any exception of another type leaves the
            // loop and fails the test.
            ADD_FAILURE() << "a store owner reached an administration route";
        } catch (const UnauthorizedException &e) {
            EXPECT_EQ(e.code, "forbidden");
        }
    }
}

TEST_F(EProductRoutes, RefusesMovesTheListingDoesNotOfferAndBlankReasons) {
    // A requested listing is the starting point for the moves below, as it may only be approved or
    // rejected.
    const auto requested = testing_support::await(queue()->listProducts({.limit = 1, .ecommerceStatus = QStringLiteral("requested")}));
    ASSERT_EQ(requested.items.size(), 1);
    const QString id = requested.items.first().id;
    struct Refused {
        const char *name;
        // Held as a function, so that each request starts inside the loop's try block and not
        // while the table is being built.
        std::function<QCoro::Task<>()> call;
    };
    // A local copy that the functions in the table refer to, so it has to live until the loop is
    // done.
    auto repo = queue();
    const Refused refused[] = {
        {"suspend a request", [&] { return repo->suspendProduct(id, QStringLiteral("why")); }},
        {"reactivate a request", [&] { return repo->reactivateProduct(id); }},
        {"inactivate a request", [&] { return repo->inactivateProduct(id); }},
        {"reject without a reason", [&] { return repo->rejectProduct(id, QStringLiteral("   ")); }},
    };
    for (const auto &c : refused) {
        try {
            testing_support::await(c.call());
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const ValidationException &e) {
            EXPECT_EQ(e.code, "validation_error") << c.name;
        }
    }
    // None of the four refusals may have changed the row on the way.
    EXPECT_EQ(storedRow(id)->ecommerceStatus, EcommerceStatus::requested);
    // As a filter, an unknown state is an error, whereas the row reader quietly takes the same
    // word as requested.
    EXPECT_THROW(testing_support::await(repo->listProducts({.ecommerceStatus = QStringLiteral("approved")})), ValidationException);
}

TEST_F(EProductRoutes, TheStoreListSearchesAndCounts) {
    auto stores = sl.get<store_management::StoreManagementRepository>();
    // Two stores are asked for, but the total is at least five: it counts all matches and not just
    // those on the page.
    const auto all = testing_support::await(stores->getStores(1, 2, std::nullopt, std::nullopt));
    EXPECT_EQ(all.stores.size(), 2);
    EXPECT_GE(all.total, 5);
    const auto found = testing_support::await(stores->getStores(1, 20, QStringLiteral("kep"), std::nullopt));
    ASSERT_EQ(found.stores.size(), 1);
    EXPECT_EQ(found.stores.first().code, "KP01");
    // The total follows the search, so it drops to the single match.
    EXPECT_EQ(found.total, 1);
    EXPECT_EQ(testing_support::queryValue(storeCalls().last(), QStringLiteral("search")), "kep");
    // The first call had no search text, and then the parameter is left out altogether rather than
    // sent empty.
    EXPECT_FALSE(storeCalls().first().query.hasQueryItem(QStringLiteral("search")));
}

} // namespace
