#include "core/errors/app_exception.h"
#include "feature/pos/presentation/selling/customer_cubit.h"
#include "fake_pos_repository.h"
#include "pos_standin_session.h"

#include <gtest/gtest.h>

using namespace pos;
using namespace pos_testing;
using testing_support::await;

namespace {

QStringList namesOf(const QList<PosCustomerEntity> &customers) {
    QStringList names;
    for (const auto &c : customers) names << c.name;
    return names;
}

struct LookupOnStandin : PosStandinSession {
    std::shared_ptr<CustomerCubit> lookup;
    QList<CustomerStatus> seen;
    QObject context;

    // The base set-up comes first because it provides the repository the cubit is built on.
    // Listening starts before any lookup, so the status list is complete.
    void SetUp() override {
        PosStandinSession::SetUp();
        lookup = std::make_shared<CustomerCubit>(repo);
        lookup->listen(&context, [this](const auto &, const auto &now) { seen << now.status; });
    }
};

TEST_F(LookupOnStandin, FindsByPhoneOrNameAndKeepsTheLinkedCustomer) {
    // The name comes first and the phone second; the unused one is left empty.
    await(lookup->lookupCustomer(QString(), QStringLiteral("011 222 333")));
    EXPECT_EQ(seen, (QList<CustomerStatus>{CustomerStatus::searching, CustomerStatus::found}));
    EXPECT_EQ(namesOf(lookup->state().results), QStringList{QStringLiteral("Srey Pov")});
    EXPECT_EQ(lookup->state().results.at(0).loyaltyPoints, 1250);

    await(lookup->lookupCustomer(QStringLiteral("vichea"), QString()));
    EXPECT_EQ(namesOf(lookup->state().results), QStringList{QStringLiteral("Vichea Sok")});
    lookup->linkCustomer(lookup->state().results.at(0));
    EXPECT_EQ(lookup->state().status, CustomerStatus::linked);
    EXPECT_EQ(lookup->state().results.size(), 1);  // the results stay with the link

    // Nobody found is still an answer: found, with an empty list.
    await(lookup->lookupCustomer(QStringLiteral("Nobody Here"), QString()));
    EXPECT_EQ(lookup->state().status, CustomerStatus::found);
    EXPECT_TRUE(lookup->state().results.isEmpty());

    // Clears the search but not the link: the status returns to initial while the linked customer
    // stays with the sale.
    lookup->clearResults();
    EXPECT_EQ(lookup->state().status, CustomerStatus::initial);
    EXPECT_TRUE(lookup->state().results.isEmpty());
    ASSERT_TRUE(lookup->state().linkedCustomer);
    EXPECT_EQ(lookup->state().linkedCustomer->name, QStringLiteral("Vichea Sok"));
}

// With nothing to search for, the cubit must not even publish a searching state, and no request
// may leave.
TEST_F(LookupOnStandin, EmptyNameAndPhoneAskNothing) {
    await(lookup->lookupCustomer(QString(), QString()));
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(standin.requestCount(QStringLiteral("pos/customers/lookup")), 0);
}

TEST_F(LookupOnStandin, RefusedLookupIsAnErrorWithNoResults) {
    // Logging out makes the next lookup fail. The cubit reports this through its state, so
    // awaiting the lookup does not throw.
    await(session->logout());
    await(lookup->lookupCustomer(QStringLiteral("Srey"), QString()));
    EXPECT_EQ(lookup->state().status, CustomerStatus::error);
    EXPECT_TRUE(lookup->state().results.isEmpty());
    ASSERT_TRUE(lookup->state().errorMessage);
    EXPECT_FALSE(lookup->state().errorMessage->isEmpty());
}

// --- overlapping searches ---

struct LookupWithFake : ::testing::Test {
    std::shared_ptr<FakePosRepository> repo = std::make_shared<FakePosRepository>();
    std::shared_ptr<CustomerCubit> lookup = std::make_shared<CustomerCubit>(repo);

    void SetUp() override {
        // Echoes the searched name as the only result, so the list tells which search it came
        // from.
        repo->customers = [](QString name, QString) {
            PosCustomerEntity c;
            c.id = name;
            c.name = name;
            return QList<PosCustomerEntity>{c};
        };
        // Answers wait until release() is called with the number of the call, counted from 0.
        repo->hold = true;
    }
};

TEST_F(LookupWithFake, AnswerOfAReplacedSearchIsDropped) {
    auto older = lookup->lookupCustomer(QStringLiteral("So"), QString());
    auto newer = lookup->lookupCustomer(QStringLiteral("Sok"), QString());
    // The newer search is answered first and the older one after it. If the late answer were
    // applied, the list would show "So" under the text "Sok".
    repo->release(1);
    await(std::move(newer));
    repo->release(0);
    await(std::move(older));
    EXPECT_EQ(lookup->state().status, CustomerStatus::found);
    EXPECT_EQ(namesOf(lookup->state().results), QStringList{QStringLiteral("Sok")});
}

// The fake would still answer with one customer, so a late answer that got through would show as a
// list that is not empty.
TEST_F(LookupWithFake, AnswerAfterClearingIsDropped) {
    auto pending = lookup->lookupCustomer(QString(), QStringLiteral("012"));
    lookup->clearResults();
    repo->release(0);
    await(std::move(pending));
    EXPECT_EQ(lookup->state().status, CustomerStatus::initial);
    EXPECT_TRUE(lookup->state().results.isEmpty());
}

TEST_F(LookupWithFake, TextsReachTheRepositoryUnchanged) {
    repo->hold = false;
    await(lookup->lookupCustomer(QStringLiteral(" a "), QStringLiteral("1")));
    // The two spaces before p= are the trailing space of the name and the separator, so trimming
    // in the cubit would fail here.
    EXPECT_EQ(repo->calls, QStringList{QStringLiteral("customers n= a  p=1")});
}

} // namespace
