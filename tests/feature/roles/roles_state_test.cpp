/*
 * Drives the role list, role detail, permission and staff cubits through their public calls and
 * checks the state or the requests each call leaves behind. The role tests use an in-memory
 * repository that records list calls and can hold each answer back, so answers can arrive out of
 * order. The staff tests run real repositories from StandinSession and read back the requests it
 * recorded, clearing that record first wherever a later count matters. Typing pauses run on a
 * manual clock, so a search is sent only when a test advances the time far enough.
 */
#include "core/state/await_signal.h"
#include "feature/roles/presentation/role_detail_cubit.h"
#include "feature/roles/presentation/roles_cubit.h"
#include "feature/store_users/presentation/create_store_user_cubit.h"
#include "feature/store_users/presentation/store_user_detail_cubit.h"
#include "feature/store_users/presentation/store_users_cubit.h"
#include "roles_fixture.h"
#include "shared/permission_catalog_cubit.h"
#include "support/async.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>

using namespace roles;
using testing_support::await;
using testing_support::waitUntil;

namespace {

// Answers held until the test releases them, one by one, in any order.
struct Gates {
    // Gates stay in the deque after release, so an index keeps meaning the same held call: with
    // gating on from the start, index 2 is the third listRoles call.
    std::deque<std::shared_ptr<QTimer>> open;
    // The timer is handed out unstarted, so it cannot fire before release() starts it.
    std::shared_ptr<QTimer> next() {
        auto gate = std::make_shared<QTimer>();
        gate->setSingleShot(true);
        open.push_back(gate);
        return gate;
    }
    // A zero timeout fires on a later pass of the event loop, not inside this call, so the test
    // must still await or spin the loop. at() throws if that call has not been made yet.
    void release(size_t index) { open.at(index)->start(0); }
};

// Taken by value so that the coroutine frame shares ownership of the timer for as long as it is
// suspended.
QCoro::Task<> passGate(std::shared_ptr<QTimer> gate) {
    co_await awaitSignal(gate.get(), &QTimer::timeout, std::chrono::milliseconds(-1));
}

// The same n gives the same role, with "r7" used for both the first and the third field when n is
// 7.
Role roleNamed(int n) { return {QStringLiteral("r%1").arg(n), QStringLiteral("Role %1").arg(n), QStringLiteral("r%1").arg(n), {}, RoleStatus::active, {}}; }

// Only listRoles can be held back; the other methods answer at once and ignore the id they are
// given.
class GatedRoles final : public RolesRepository {
public:
    struct Call {
        int limit, page;
        std::optional<QString> search, status;
    };
    std::vector<Call> calls;
    Gates gates;
    bool gated = true;
    int pageSize = 20;   // roles in every answer
    int total = 0;       // reported total; 0 reports none
    int emptyFrom = 0;   // pages from here on are empty (0: never)

    QCoro::Task<RoleListResult> listRoles(int limit, int page, std::optional<QString> search,
                                          std::optional<QString> status) override {
        // Recorded before the gate, so a test can inspect a request while its answer is still
        // held.
        calls.push_back({limit, page, search, status});
        if (gated) co_await passGate(gates.next());
        // Built after the gate opens: changes a test makes to pageSize, total or emptyFrom while a
        // call waits do affect that call's answer.
        RoleListResult result{{}, limit, page, total};
        const int count = emptyFrom && page >= emptyFrom ? 0 : pageSize;
        // Numbering follows the requested limit, not pageSize, so pages do not overlap while
        // pageSize is at most limit: page 2 with limit 20 starts at r20.
        for (int i = 0; i < count; ++i) result.data << roleNamed((page - 1) * limit + i);
        // With no total configured, the answer reports just its own page: 20 roles give a total of
        // 20, even on page 2.
        if (result.total == 0) result.total = int(result.data.size());
        co_return result;
    }
    QCoro::Task<Role> getRole(QString) override { co_return roleNamed(1); }
    QCoro::Task<Role> createRole(QString, std::optional<QString>, QString, QString) override { co_return roleNamed(1); }
    QCoro::Task<Role> updateRole(QString, std::optional<QString>, std::optional<QString>, std::optional<QString>,
                                 std::optional<QString>) override {
        // Differs from the role getRole returns, so an update result can be told from a loaded
        // one.
        co_return roleNamed(2);
    }
    QCoro::Task<> deleteRole(QString) override { co_return; }
    QCoro::Task<QList<Permission>> getRolePermissions(QString) override { co_return {}; }
    QCoro::Task<QList<Permission>> assignRolePermissions(QString, QStringList ids) override {
        assigned = ids;
        co_return {};
    }
    QStringList assigned;
};

TEST(RolesListState, TypingWaitsForAPauseAndOnlyTheNewestAnswerCounts) {
    auto repo = std::make_shared<GatedRoles>();
    auto clock = std::make_shared<roles_testing::ManualRolesClock>();
    auto cubit = std::make_shared<RolesCubit>(repo, clock);
    // A QCoro task runs eagerly up to its first suspension, so the request is recorded and gate 0
    // exists before it is released below.
    auto loading = cubit->load();
    repo->gates.release(0);
    await(std::move(loading));
    ASSERT_TRUE(std::holds_alternative<RolesLoaded>(cubit->state()));
    // The fake reports a total of 20 here, equal to what is shown, so hasMore follows from the
    // page being full and not from the total.
    EXPECT_TRUE(std::get<RolesLoaded>(cubit->state()).hasMore);  // a full page of 20

    await(cubit->search(QStringLiteral("adm")));
    clock->advance(200);
    // The second keystroke restarts the pause. At 200 + 349 = 549 ms the first one's 350 ms are
    // long past, yet nothing has been sent; one more millisecond sends only "admin".
    await(cubit->search(QStringLiteral("admin")));
    clock->advance(349);
    EXPECT_EQ(repo->calls.size(), 1u);
    clock->advance(1);
    ASSERT_EQ(repo->calls.size(), 2u);
    EXPECT_EQ(repo->calls.back().search, QStringLiteral("admin"));

    // A filter change while the search still waits: both answers arrive, the older one last.
    auto filtering = cubit->filterByStatus(QStringLiteral("inactive"));
    ASSERT_EQ(repo->calls.size(), 3u);
    EXPECT_EQ(repo->calls.back().search, std::nullopt);  // the search never loaded, so it is not kept
    // Both held answers read this after their gates open, so each brings 19 roles. The status
    // check is therefore what shows that the late search answer did not replace the filtered list.
    repo->pageSize = 19;
    repo->gates.release(2);
    await(std::move(filtering));
    repo->gates.release(1);
    // A single-shot timer turns inactive when it fires; the extra event pass after this gives work
    // queued by the stale answer a chance to run before the state is read.
    ASSERT_TRUE(waitUntil([&] { return repo->gates.open.at(1)->isActive() == false; }));
    QCoreApplication::processEvents();
    const auto &shown = std::get<RolesLoaded>(cubit->state());
    EXPECT_EQ(shown.status, QStringLiteral("inactive"));
    EXPECT_EQ(shown.roles.size(), 19);
    EXPECT_FALSE(shown.hasMore);

    // An unchanged search sends nothing; closing drops what is on its way and cancels the timer.
    await(cubit->search(QStringLiteral("  ")));
    // Blank text counts as no search, and the list already has none because "admin" was never
    // kept, so no timer is armed.
    EXPECT_EQ(clock->pending(), 0);
    await(cubit->search(QStringLiteral("x")));
    EXPECT_EQ(clock->pending(), 1);
    cubit->close();
    EXPECT_EQ(clock->pending(), 0);
}

TEST(RolesListState, AFailedOrEmptyNextPage) {
    auto repo = std::make_shared<GatedRoles>();
    repo->gated = false;
    repo->emptyFrom = 2;
    auto cubit = std::make_shared<RolesCubit>(repo, std::make_shared<roles_testing::ManualRolesClock>());
    await(cubit->load());
    await(cubit->loadMore());
    const auto &loaded = std::get<RolesLoaded>(cubit->state());
    EXPECT_EQ(loaded.roles.size(), 20);
    // The empty page still counts as fetched: the page number moves to 2 while the 20 roles from
    // page 1 stay.
    EXPECT_EQ(loaded.page, 2);
    EXPECT_FALSE(loaded.hasMore);
    await(cubit->loadMore());
    // Once hasMore is false, loadMore returns without asking the repository, so the count stays at
    // the two earlier calls.
    EXPECT_EQ(repo->calls.size(), 2u);
}

TEST(RoleGathering, StopsAtTheTotalAnEmptyPageOrPageFifty) {
    struct Case {
        int pageSize, total, emptyFrom;
        size_t pages;
    };
    // Total 450 needs three pages, since 400 is short of it and 600 is not. Total 0 makes the fake
    // report 200, met by page one. Total 1000 is cut off at 400 by the empty third page. One role
    // per page never nears 100000, so the limit of 50 pages ends it; that case also shows that a
    // short page alone does not stop the gathering.
    const Case cases[] = {{200, 450, 0, 3}, {200, 0, 0, 1}, {200, 1000, 3, 3}, {1, 100000, 0, 50}};
    for (const auto &c : cases) {
        auto repo = std::make_shared<GatedRoles>();
        repo->gated = false;
        repo->pageSize = c.pageSize;
        repo->total = c.total;
        repo->emptyFrom = c.emptyFrom;
        const auto roles = await(store_users::loadAllRolesForDropdown(repo));
        EXPECT_EQ(repo->calls.size(), c.pages) << c.total;
        for (const auto &call : repo->calls) EXPECT_EQ(call.limit, 200);
        // The result is not trimmed to the reported total: every role received is kept.
        if (c.total == 450) EXPECT_EQ(roles.size(), 600);  // three full fake pages
    }
}

class CatalogueRepo final : public PermissionCatalogRepository {
public:
    QList<PermissionGroup> groups;
    bool fail = false;
    QCoro::Task<QList<PermissionGroup>> getPermissionCatalog() override {
        // Thrown inside a coroutine, the exception is stored in the task and surfaces when the
        // caller awaits it.
        if (fail) throw NetworkException();
        co_return groups;
    }
};

// Pads to 24 hexadecimal digits, the shape of an assignable id: hexId(10) is 23 zeros followed by
// "a".
QString hexId(int n) { return QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0')); }

TEST(PermissionSelection, GroupTicksSkipKeysAndSelectAllReplaces) {
    auto repo = std::make_shared<CatalogueRepo>();
    PermissionGroup group;
    for (int i = 1; i <= 3; ++i) group.permissions << Permission{hexId(i), QStringLiteral("p%1").arg(i), {}, QStringLiteral("user"), QStringLiteral("view"), {}};
    // A fourth permission whose id is a dotted key, so it is listed in the group but cannot be
    // selected.
    group.permissions << Permission{QStringLiteral("staff.user.export"), QStringLiteral("staff.user.export"), {}, QStringLiteral("user"), QStringLiteral("export"), {}};
    repo->groups = {group};
    auto cubit = std::make_shared<PermissionCatalogCubit>(repo);
    await(cubit->load());
    const auto resourceGroup = std::get<PermissionCatalogLoaded>(cubit->state()).resourceGroups.at(0);
    cubit->selectAllInResourceGroup(resourceGroup);
    EXPECT_EQ(std::get<PermissionCatalogLoaded>(cubit->state()).selectedIds.size(), 3);
    cubit->togglePermission(QStringLiteral("staff.user.export"));  // not assignable: ignored
    EXPECT_EQ(std::get<PermissionCatalogLoaded>(cubit->state()).selectedIds.size(), 3);
    // Initial ids are taken as given, even when the catalogue lacks them, so an existing choice is
    // not lost merely by opening the selection.
    cubit->setInitialSelected({QStringLiteral("not-in-catalogue"), hexId(1)});
    EXPECT_TRUE(std::get<PermissionCatalogLoaded>(cubit->state()).selectedIds.contains(QStringLiteral("not-in-catalogue")));
    cubit->selectAll();
    // selectAll builds the selection afresh from the catalogue: the unknown id is gone and the
    // dotted key is left out.
    EXPECT_EQ(std::get<PermissionCatalogLoaded>(cubit->state()).selectedIds.ids(), (QStringList{hexId(1), hexId(2), hexId(3)}));
    // A tick shares the grouped lists: they are built once per load.
    const auto before = std::get<PermissionCatalogLoaded>(cubit->state()).resourceGroups.constBegin();
    cubit->togglePermission(hexId(2));
    // Comparing iterators checks for the same storage, so a rebuilt list with equal contents would
    // fail.
    EXPECT_EQ(std::get<PermissionCatalogLoaded>(cubit->state()).resourceGroups.constBegin(), before);
    cubit->clearAll();
    EXPECT_TRUE(std::get<PermissionCatalogLoaded>(cubit->state()).selectedIds.isEmpty());

    repo->fail = true;
    await(cubit->load());
    EXPECT_TRUE(std::holds_alternative<PermissionCatalogError>(cubit->state()));
    // Without a loaded catalogue there is nothing to tick, and the call must leave the error state
    // in place.
    cubit->togglePermission(hexId(1));
    EXPECT_TRUE(std::holds_alternative<PermissionCatalogError>(cubit->state()));
}

TEST(RoleDetailState, WholeSetSendsTrimmedObjectIdsOnly) {
    auto repo = std::make_shared<GatedRoles>();
    repo->gated = false;
    auto cubit = std::make_shared<RoleDetailCubit>(repo);
    await(cubit->assignPermissions(QStringLiteral("r1"), {hexId(1)}));
    EXPECT_TRUE(std::holds_alternative<RoleDetailInitial>(cubit->state()));  // nothing loaded: nothing sent
    await(cubit->load(QStringLiteral("r1")));
    // The padded id is trimmed and sent, while "sale.view" is dropped because it is not an object
    // id.
    await(cubit->assignPermissions(QStringLiteral("r1"), {QStringLiteral(" ") + hexId(1) + QStringLiteral(" "), QStringLiteral("sale.view")}));
    EXPECT_EQ(repo->assigned, QStringList{hexId(1)});
    const auto *success = std::get_if<RoleDetailActionSuccess>(&cubit->state());
    ASSERT_TRUE(success);
    EXPECT_EQ(success->messageKey, QStringLiteral("roles.detail.success.permissions_assigned"));
}

// Both deletions end in the same success content. If the cubit suppressed the repeat, the listener
// would count 1.
TEST(RoleDetailState, TheSameOutcomeTwiceIsAnnouncedTwice) {
    auto repo = std::make_shared<GatedRoles>();
    repo->gated = false;
    auto cubit = std::make_shared<RoleDetailCubit>(repo);
    await(cubit->load(QStringLiteral("r1")));
    QObject context;
    int successes = 0;
    cubit->listen(&context, [&successes](const auto &, const auto &now) {
        if (std::holds_alternative<RoleDetailActionSuccess>(now)) ++successes;
    });
    await(cubit->deleteRole(QStringLiteral("r1")));
    await(cubit->deleteRole(QStringLiteral("r1")));
    EXPECT_EQ(successes, 2);
}

// ---- Staff detail state against the stand-in -----------------------------------------------

class StaffDetailState : public ::testing::Test, public roles_testing::StandinSession {
protected:
    // Order matters: signing in comes before the requests, and the first role must exist before
    // the member who is created with it. The second role stays ungranted so that tests have
    // something to add.
    void SetUp() override {
        signInOwner();
        first = await(roles->createRole(QString(), QString(), QStringLiteral("Packer"), QStringLiteral("active")));
        second = await(roles->createRole(QString(), QString(), QStringLiteral("Driver"), QStringLiteral("active")));
        member = await(users->createStoreUser({QStringLiteral("dara.p@example.com"), QStringLiteral("Dara"), QStringLiteral("Pen"),
                                               true, QStringLiteral("firstpass1"), std::nullopt, first.id,
                                               QStringLiteral("active"), QStringLiteral("darap")}));
        cubit = std::make_shared<store_users::StoreUserDetailCubit>(users, roles);
        await(cubit->load(member.id));
    }
    // Requires a state that carries detail data, as the result is dereferenced unchecked. The
    // reference belongs to the current state, so call this again after any cubit action.
    const store_users::StoreUserDetailData &data() const { return *store_users::detailDataOf(cubit->state()); }

    Role first, second;
    store_users::StoreUser member;
    std::shared_ptr<store_users::StoreUserDetailCubit> cubit;
};

TEST_F(StaffDetailState, RoleChangesSendOnlyWhatChangesAndKeepTheOverrides) {
    ASSERT_TRUE(std::holds_alternative<store_users::StoreUserDetailLoaded>(cubit->state()));
    EXPECT_EQ(data().roles.size(), 1);
    // The two roles made in SetUp plus at least one that the session already offers.
    EXPECT_GE(data().availableRoles.size(), 3);
    standin.clearRequests();
    await(cubit->grantRoles(member.id, {QStringLiteral("  "), first.id}));  // all blank or granted already
    EXPECT_TRUE(standin.requests().isEmpty());

    const QString spaced = QStringLiteral(" ") + second.id + QStringLiteral(" ");
    // Left unawaited to catch the state in between. The padded id and its plain twin collapse into
    // one, and the empty id is dropped.
    auto granting = cubit->grantRoles(member.id, {spaced, second.id, QString()});
    const auto *updating = std::get_if<store_users::StoreUserDetailRolesUpdating>(&cubit->state());
    ASSERT_TRUE(updating);
    EXPECT_EQ(updating->updatingRoleIds, QStringList{second.id});
    await(cubit->revokeRoles(member.id, {first.id}));  // ignored while the roles change runs
    await(std::move(granting));
    EXPECT_EQ(Json::parse(requestsTo(QStringLiteral("POST"), QStringLiteral("/grant")).last().body.toStdString()),
              Json({{"role_ids", {second.id.toStdString()}}}));
    EXPECT_TRUE(requestsTo(QStringLiteral("POST"), QStringLiteral("/revoke")).isEmpty());
    // The first role survives because the revoke was ignored, not queued for later.
    EXPECT_EQ(data().roles.size(), 2);

    await(cubit->revokeAllRoles(member.id));
    EXPECT_TRUE(data().roles.isEmpty());
    standin.clearRequests();
    // With no roles left to revoke, no request goes out.
    await(cubit->revokeAllRoles(member.id));
    EXPECT_TRUE(standin.requests().isEmpty());
}

// The effective rights are what the member's roles and grants add up to on the server: a granted
// or revoked role moves them at once, without leaving the page.
TEST_F(StaffDetailState, EffectiveRightsFollowARoleGrantAtOnce) {
    const auto &offered = data().availableRoles;
    const auto cashier = std::find_if(offered.begin(), offered.end(), [](const auto &r) { return r.name == QLatin1String("Cashier"); });
    ASSERT_NE(cashier, offered.end());
    // Copied out because offered and cashier refer into the current state, which the grant below
    // replaces.
    const QString cashierId = cashier->id;
    const auto before = data().detail.permissions;
    await(cubit->grantRoles(member.id, {cashierId}));
    ASSERT_TRUE(std::holds_alternative<store_users::StoreUserDetailActionSuccess>(cubit->state()));
    const auto granted = await(users->getStoreUserDetail(member.id)).permissions;
    // Ensures Cashier really adds rights; otherwise the comparison after it could pass with a list
    // that never changed.
    EXPECT_GT(granted.size(), before.size());
    EXPECT_EQ(data().detail.permissions, granted);

    await(cubit->revokeRoles(member.id, {cashierId}));
    EXPECT_EQ(data().detail.permissions, before);
    await(cubit->grantRoles(member.id, {cashierId}));
    await(cubit->revokeAllRoles(member.id));
    EXPECT_EQ(data().detail.permissions, await(users->getStoreUserDetail(member.id)).permissions);
}

TEST_F(StaffDetailState, PermissionChangesReadTheOverridesBackAndGroupThem) {
    // The local variable hides the fixture member of the same name, even within its own
    // initialiser, hence this->.
    const auto catalog = await(this->catalog->getPermissionCatalog());
    QStringList reportIds;
    for (const auto &group : catalog)
        for (const auto &p : group.permissions)
            if (p.resource == QLatin1String("report") && PermissionCatalogCubit::isAssignableId(p.id)) reportIds << p.id;
    ASSERT_FALSE(reportIds.isEmpty());
    await(cubit->grantPermissions(member.id, reportIds));
    const auto *success = std::get_if<store_users::StoreUserDetailActionSuccess>(&cubit->state());
    ASSERT_TRUE(success);
    EXPECT_EQ(success->message, QStringLiteral("Permission granted."));
    // The member started without direct permissions, so granting only report ones yields a single
    // group.
    ASSERT_EQ(data().permissionGroups.size(), 1);
    EXPECT_EQ(data().permissionGroups.at(0).resource, QStringLiteral("report"));

    standin.clearRequests();
    // The dotted key is not assignable and is filtered out, but the request is still sent: an
    // empty list here replaces the whole set and so clears the overrides granted above.
    await(cubit->assignPermissions(member.id, {QStringLiteral("reports.report.schedule")}));
    EXPECT_EQ(Json::parse(requestsTo(QStringLiteral("PUT"), QStringLiteral("/permissions")).last().body.toStdString()),
              Json::parse(R"({"permission_ids":[]})"));
    EXPECT_TRUE(data().directPermissions.isEmpty());

    await(cubit->deleteUser(member.id));
    EXPECT_TRUE(std::get<store_users::StoreUserDetailActionSuccess>(cubit->state()).message.contains(QLatin1String("deleted")));
}

TEST(StaffListState, SearchKeyPausesAndTheCatalogueIsReadOnce) {
    roles_testing::StandinSession s;
    s.signInOwner();
    auto clock = std::make_shared<roles_testing::ManualRolesClock>();
    auto cubit = std::make_shared<store_users::StoreUsersCubit>(s.users, clock);
    await(cubit->load());
    ASSERT_TRUE(std::holds_alternative<store_users::StoreUsersLoaded>(cubit->state()));
    EXPECT_FALSE(cubit->roleCatalog().isEmpty());
    // Drops the requests of the first load, so the counts below cover only the search and the
    // filter.
    s.standin.clearRequests();
    await(cubit->search(QStringLiteral(" sok ")));
    clock->advance(349);
    EXPECT_TRUE(s.requestsTo(QStringLiteral("GET"), QStringLiteral("/users")).isEmpty());
    clock->advance(1);
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<store_users::StoreUsersLoaded>(cubit->state()); }));
    const auto sent = s.requestsTo(QStringLiteral("GET"), QStringLiteral("/users"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).query.queryItemValue(QStringLiteral("search")), QStringLiteral("sok"));
    // This time the search has loaded, so the filter change keeps it, in its trimmed form.
    await(cubit->filterByStatus(QStringLiteral("suspended")));
    EXPECT_EQ(std::get<store_users::StoreUsersLoaded>(cubit->state()).searchQuery, QStringLiteral("sok"));
    // Neither the search nor the filter asked for the metadata again; the role catalogue from the
    // first load is reused.
    EXPECT_EQ(s.requestsTo(QStringLiteral("GET"), QStringLiteral("users/meta")).size(), 0);
}

} // namespace
