#include "store_admin_fixture.h"

#include "core/errors/app_exception.h"
#include "feature/store_management/presentation/store_management_cubit.h"

using namespace store_management;
using testing_support::await;

namespace store_management_cubit_tests {

// The real repository, with one further page made to fail when asked.
class FailingPageRepository final : public StoreManagementRepository {
public:
    explicit FailingPageRepository(std::shared_ptr<StoreManagementRepository> real) : real_(std::move(real)) {}
    // The page number that throws. With 0 nothing fails here, because the tests get their lists
    // from pages counted from 1.
    int failPage = 0;

    QCoro::Task<AdminStoreList> getStores(int page, int limit, std::optional<QString> search,
                                          std::optional<QString> status) override {
        // There is no co_await or co_return in this body, so it is a plain function: the exception
        // leaves at the call itself, before a task exists, and the real repository is not asked
        // for that page.
        if (page == failPage) throw NetworkException();
        return real_->getStores(page, limit, std::move(search), std::move(status));
    }
    QCoro::Task<> updateStoreStatus(QString id, StoreStatus status) override { return real_->updateStoreStatus(id, status); }
    QCoro::Task<AdminStoreUserList> getStoreUsers(QString s) override { return real_->getStoreUsers(s); }
    QCoro::Task<> assignUser(QString s, QString u, QString l, std::optional<QString> r) override { return real_->assignUser(s, u, l, r); }
    QCoro::Task<> updateUserAssignment(QString a, QString l, std::optional<QString> r, QString s) override {
        return real_->updateUserAssignment(a, l, r, s);
    }
    QCoro::Task<> removeUserStore(QString a) override { return real_->removeUserStore(a); }
    QCoro::Task<AdminPlatformUserList> searchUsers(std::optional<QString> s) override { return real_->searchUsers(s); }
    QCoro::Task<StoreStaffUserList> getStoreStaffUsers(QString s) override { return real_->getStoreStaffUsers(s); }
    QCoro::Task<StoreStaffUser> createStoreStaffUser(QString s, QString e, QString f, QString l, QString p,
                                                     std::optional<QString> ph, QString r, QString u) override {
        return real_->createStoreStaffUser(s, e, f, l, p, ph, r, u);
    }
    QCoro::Task<> changeStaffUserRole(QString s, QString u, QString r) override { return real_->changeStaffUserRole(s, u, r); }
    QCoro::Task<AdminStoreRoleList> getStoreRoles(QString s) override { return real_->getStoreRoles(s); }
    QCoro::Task<AdminStoreRole> createStoreRole(QString s, QString n) override { return real_->createStoreRole(s, n); }
    QCoro::Task<AdminStoreRole> getStoreRole(QString s, QString r) override { return real_->getStoreRole(s, r); }
    QCoro::Task<AdminStoreRole> updateStoreRole(QString s, QString r, std::optional<QString> c, std::optional<QString> d,
                                                QString n, QString st) override {
        return real_->updateStoreRole(s, r, c, d, n, st);
    }
    QCoro::Task<> deleteStoreRole(QString s, QString r) override { return real_->deleteStoreRole(s, r); }
    QCoro::Task<QList<StorePermissionItem>> getStoreRolePermissions(QString s, QString r) override {
        return real_->getStoreRolePermissions(s, r);
    }
    QCoro::Task<> setRolePermissions(QString s, QString r, QStringList ids) override { return real_->setRolePermissions(s, r, ids); }
    QCoro::Task<StoreAccessMeta> getStoreAccessMeta(QString s) override { return real_->getStoreAccessMeta(s); }
    QCoro::Task<QList<StorePermissionItem>> getPermissionCatalog() override { return real_->getPermissionCatalog(); }

private:
    std::shared_ptr<StoreManagementRepository> real_;
};

struct StoreListHolder : store_admin_testing::StoreAdminScreens {
    std::shared_ptr<FailingPageRepository> failing;
    std::shared_ptr<StoreManagementCubit> cubit;

    void SetUp() override {
        // The base goes first because the wrapper copies the repo pointer as it stands at this
        // moment; one set later would not reach it.
        StoreAdminScreens::SetUp();
        failing = std::make_shared<FailingPageRepository>(repo);
        cubit = std::make_shared<StoreManagementCubit>(failing);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, so the cubit is closed while the fixture under
        // it still stands.
        cubit->close();
        StoreAdminScreens::TearDown();
    }
};

} // namespace store_management_cubit_tests

using namespace store_management_cubit_tests;

TEST_F(StoreListHolder, PagesUntilAnEmptyPageAndRetriesAFailedOne) {
    await(cubit->search(QStringLiteral("Shop")));  // the forty list stores
    EXPECT_EQ(cubit->state().stores.size(), 20);
    EXPECT_EQ(cubit->state().total, 40);
    EXPECT_TRUE(cubit->state().hasMore);

    failing->failPage = 2;
    await(cubit->load());
    EXPECT_EQ(cubit->state().status, StoreManagementStatus::error);
    EXPECT_EQ(cubit->state().stores.size(), 20);
    // The state's page is the next one to ask for. It became 2 after the first page and stays 2
    // after the failure, so the next load repeats the same page instead of skipping twenty stores.
    EXPECT_EQ(cubit->state().page, 2);
    EXPECT_TRUE(cubit->state().hasMore);

    failing->failPage = 0;
    await(cubit->load());
    await(cubit->load());  // exactly twenty on the second page, so a third is asked for
    EXPECT_EQ(cubit->state().status, StoreManagementStatus::loaded);
    EXPECT_EQ(cubit->state().stores.size(), 40);
    EXPECT_FALSE(cubit->state().hasMore);
    // The retry brings stores 21 to 40 and moves the page from 2 to 3; the empty third page moves
    // it to 4 and is what turns hasMore off.
    EXPECT_EQ(cubit->state().page, 4);

    await(cubit->search(QString()));
    // An empty text is kept as no search at all, not as a search for nothing, so the total rises
    // from 40 to the full 45.
    EXPECT_FALSE(cubit->state().search);
    EXPECT_EQ(cubit->state().total, 45);
}

TEST_F(StoreListHolder, AnOlderSearchAnswerIsDropped) {
    QStringList seen;
    auto watcher = std::make_unique<QObject>();
    // Names are gathered from each state the listener is given, so an old answer that showed only
    // briefly would be caught too, not just one left in the final state.
    cubit->listen(watcher.get(), [&seen](const auto &, const StoreManagementState &now) {
        for (const auto &store : now.stores) seen << store.name;
    });
    standin.holdAnswers(QStringLiteral("super-admin/stores"));
    // A QCoro task starts running when it is called, so both searches are under way before either
    // is awaited.
    auto older = cubit->search(QStringLiteral("Takeo"));
    auto newer = cubit->search(QStringLiteral("Kratie"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    await(std::move(older));
    await(std::move(newer));
    EXPECT_EQ(cubit->state().search, "Kratie");
    // Without this check the next one would pass for an empty list as well.
    ASSERT_FALSE(cubit->state().stores.isEmpty());
    EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](const QString &name) { return name.contains("Takeo"); }));
}

TEST_F(StoreListHolder, AStatusChangeStaysInPlaceUnderTheFilter) {
    await(cubit->filterByStatus(QStringLiteral("inactive")));
    // This is a copy, so it keeps the old list for comparison while the cubit's own state moves
    // on.
    const auto before = cubit->state();
    ASSERT_FALSE(before.stores.isEmpty());
    const auto target = before.stores.first();
    EXPECT_TRUE(await(cubit->updateStatus(target.id, StoreStatus::active)));
    const auto after = cubit->state();
    EXPECT_FALSE(after.actionLoading);
    // The changed store no longer matches the inactive filter, yet it keeps its row and the total
    // stays: the list is patched, not filtered again.
    EXPECT_EQ(after.stores.size(), before.stores.size());
    EXPECT_EQ(after.stores.first().status, "active");
    EXPECT_EQ(after.stores.first().name, target.name);
    EXPECT_EQ(after.total, before.total);

    // An update that fails answers false and sets the error, and the list stays equal to the one
    // left by the good change.
    EXPECT_FALSE(await(cubit->updateStatus(QStringLiteral("../x"), StoreStatus::suspended)));
    EXPECT_TRUE(cubit->state().error);
    EXPECT_EQ(cubit->state().stores, after.stores);
}
