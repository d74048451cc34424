// One tick in the permission assignment sheet with 2,000 permissions in 100 resource groups:
// the new selection state and the sheet bringing every box in line with it, against copying
// the 2,000-id selection once (the floor: each tick copies the set). A tick never regroups. The
// store administration's sheet runs the same over the platform catalogue of a store's roles.
#include "gui_benchmark_main.h"
#include "feature/store_management/domain/store_management_repository.h"
#include "feature/store_management/presentation/store_admin_permission_catalog.h"
#include "shared/assign_permissions_sheet.h"
#include "shared/permission_catalog_cubit.h"

#include <QApplication>
#include <QCheckBox>

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

namespace {

// Ids are the running number in hexadecimal, padded with zeros to 24 characters. Group 50, action
// 10 is number 1010, so its id ends in 3f2 and its name is module1.resource50.action10, as 50 % 7
// is 1.
QList<Permission> benchPermissions() {
    QList<Permission> permissions;
    for (int g = 0; g < 100; ++g)
        for (int i = 0; i < 20; ++i) {
            // The 20 permissions of a resource sit side by side in the list; getPermissionCatalog
            // below cuts its groups by position and relies on this order.
            const int n = g * 20 + i;
            permissions << Permission{QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0')),
                                      QStringLiteral("module%1.resource%2.action%3").arg(g % 7).arg(g).arg(i),
                                      QStringLiteral("module%1").arg(g % 7), QStringLiteral("resource%1").arg(g),
                                      QStringLiteral("action%1").arg(i), std::nullopt};
        }
    return permissions;
}

class BenchCatalogue final : public PermissionCatalogRepository {
public:
    // Group g is the slice of 20 from g * 20, so group 3 holds numbers 60 to 79. The count of 100
    // and the 20 here have to match the loops in benchPermissions.
    QCoro::Task<QList<PermissionGroup>> getPermissionCatalog() override {
        const QList<Permission> all = benchPermissions();
        QList<PermissionGroup> groups;
        for (int g = 0; g < 100; ++g) groups << PermissionGroup{all.mid(g * 20, 20)};
        co_return groups;
    }
};

// Only the catalogue is read by the sheet.
class BenchStoreAdmin final : public store_management::StoreManagementRepository {
public:
    using Status = store_management::StoreStatus;
    QCoro::Task<store_management::AdminStoreList> getStores(int, int, std::optional<QString>, std::optional<QString>) override {
        co_return store_management::AdminStoreList{};
    }
    QCoro::Task<> updateStoreStatus(QString, Status) override { co_return; }
    QCoro::Task<store_management::AdminStoreUserList> getStoreUsers(QString) override {
        co_return store_management::AdminStoreUserList{};
    }
    QCoro::Task<> assignUser(QString, QString, QString, std::optional<QString>) override { co_return; }
    QCoro::Task<> updateUserAssignment(QString, QString, std::optional<QString>, QString) override { co_return; }
    QCoro::Task<> removeUserStore(QString) override { co_return; }
    QCoro::Task<store_management::AdminPlatformUserList> searchUsers(std::optional<QString>) override {
        co_return store_management::AdminPlatformUserList{};
    }
    QCoro::Task<store_management::StoreStaffUserList> getStoreStaffUsers(QString) override {
        co_return store_management::StoreStaffUserList{};
    }
    QCoro::Task<store_management::StoreStaffUser> createStoreStaffUser(QString, QString, QString, QString, QString,
                                                                       std::optional<QString>, QString, QString) override {
        co_return store_management::StoreStaffUser{};
    }
    QCoro::Task<> changeStaffUserRole(QString, QString, QString) override { co_return; }
    QCoro::Task<store_management::AdminStoreRoleList> getStoreRoles(QString) override {
        co_return store_management::AdminStoreRoleList{};
    }
    QCoro::Task<store_management::AdminStoreRole> createStoreRole(QString, QString) override {
        co_return store_management::AdminStoreRole{};
    }
    QCoro::Task<store_management::AdminStoreRole> getStoreRole(QString, QString) override {
        co_return store_management::AdminStoreRole{};
    }
    QCoro::Task<store_management::AdminStoreRole> updateStoreRole(QString, QString, std::optional<QString>,
                                                                  std::optional<QString>, QString, QString) override {
        co_return store_management::AdminStoreRole{};
    }
    QCoro::Task<> deleteStoreRole(QString, QString) override { co_return; }
    QCoro::Task<QList<Permission>> getStoreRolePermissions(QString, QString) override { co_return QList<Permission>{}; }
    QCoro::Task<> setRolePermissions(QString, QString, QStringList) override { co_return; }
    QCoro::Task<store_management::StoreAccessMeta> getStoreAccessMeta(QString) override {
        co_return store_management::StoreAccessMeta{};
    }
    // Hands over the flat list, where BenchCatalogue gives ready groups. tickInSheet still reads
    // group 50, permission 10 from the resulting state, so the cubit behind this repository has to
    // end up with groups too.
    QCoro::Task<QList<Permission>> getPermissionCatalog() override { co_return benchPermissions(); }
};

// Mean time of one copy, left by BM_CopySelection for tickInSheet. Benchmarks run in the order
// they are registered, so the floor comes first; when a filter leaves it out, this stays 0 and no
// ratio is reported.
double g_floorSeconds = 0;

// Mean seconds per iteration, to be called once the loop has ended: 0.5 s over 1,000 iterations
// gives 0.0005.
double since(std::chrono::steady_clock::time_point started, benchmark::State &state) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / double(state.iterations());
}

void BM_CopySelection(benchmark::State &state) {
    // The same 2,000 ids as benchPermissions makes, so the floor copies a set of the size and id
    // length the sheet works with.
    QStringList ids;
    for (int n = 0; n < 2000; ++n) ids << QStringLiteral("%1").arg(n, 24, 16, QLatin1Char('0'));
    const SelectedIds selection(ids);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Taken anew on each pass so that it starts out shared with the selection. A copy kept
        // across passes would detach on the first insert only, and the rest would time a bare
        // insert. No id equals "x", so the insert really adds one.
        SelectedIds copy = selection;
        copy.insert(QStringLiteral("x"));  // detaches: the copy a tick makes
        benchmark::DoNotOptimize(copy);
    }
    g_floorSeconds = since(started, state);
}
BENCHMARK(BM_CopySelection)->Unit(benchmark::kMicrosecond);

// Shared by both sheet benchmarks, which differ only in the cubit they pass. Loading and selecting
// come before the clock starts, so the mean covers the ticks alone.
void tickInSheet(benchmark::State &state, std::shared_ptr<PermissionCatalogCubit> cubit) {
    AssignPermissionsSheet sheet(cubit, {});
    sheet.resize(800, 900);
    bool loaded = false;
    // The cubit and the flag are parameters, not captures: the closure is a temporary that dies
    // with this statement, while parameters live in the coroutine's frame until it ends. The flag
    // is taken by reference and outlives the coroutine because the loop below waits for it.
    auto loading = [](std::shared_ptr<PermissionCatalogCubit> c, bool &done) -> QCoro::Task<> {
        co_await c->load();
        done = true;
    }(cubit, loaded);
    while (!loaded) QCoreApplication::processEvents();
    // Starts from the full selection, so the set a tick copies is about as large as the floor's.
    cubit->selectAll();
    const auto &first = std::get<PermissionCatalogLoaded>(cubit->state());
    // Remembers where the list of groups lies in memory. It is compared after the loop and never
    // read through: a state that still shares the same list gives the same address, a rebuilt list
    // another one.
    const auto groups = first.resourceGroups.constBegin();
    // Copied out of the state, since the ticks replace that state while the loop still needs the
    // id.
    const QString id = first.resourceGroups.at(50).permissions.at(10).id;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // The same id goes out of the selection and back in by turns, so its size stays within one
        // of the full set however many iterations run.
        cubit->togglePermission(id);
        // Reads the box inside the timing, and DoNotOptimize keeps the compiler from dropping the
        // read. The id must have a row in the sheet, as the result of rowCheck is used unchecked.
        benchmark::DoNotOptimize(sheet.rowCheck(id)->isChecked());
    }
    const double seconds = since(started, state);
    // Checked after the time is taken, so the comparison adds nothing to the result.
    if (std::get<PermissionCatalogLoaded>(cubit->state()).resourceGroups.constBegin() != groups)
        throw std::logic_error("a tick regrouped the catalogue");
    state.counters["permissions"] = 2000;
    if (g_floorSeconds > 0) state.counters["ratio"] = seconds / g_floorSeconds;
}
void BM_TickInSheet(benchmark::State &state) {
    tickInSheet(state, std::make_shared<PermissionCatalogCubit>(std::make_shared<BenchCatalogue>()));
}
BENCHMARK(BM_TickInSheet)->Unit(benchmark::kMicrosecond);

void BM_TickInStoreAdminSheet(benchmark::State &state) {
    tickInSheet(state, store_management::makeStoreAdminPermissionCatalogCubit(std::make_shared<BenchStoreAdmin>()));
}
BENCHMARK(BM_TickInStoreAdminSheet)->Unit(benchmark::kMicrosecond);

} // namespace

// The sheet and its check boxes are widgets, which need a QApplication rather than a plainer
// application object.
int main(int argc, char **argv) { return runGuiBenchmarks<QApplication>(argc, argv); }
