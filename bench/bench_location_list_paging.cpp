// A further page of 20 locations joining the store's address list that shows 200 and 2,000,
// laid out and drawn. The time per page stays flat when a page costs its own cards.
#include "feature/location/domain/location_repository.h"
#include "feature/location/presentation/location_list_bloc.h"
#include "feature/location/presentation/location_list_page.h"
#include "page_joining.h"

namespace {

using namespace location;

// The repository's answers, the limit asked for in join() and the row count given to
// timePageJoining all use this number. getLocations ignores query.limit, so a limit written
// separately would not change what arrives.
constexpr int kPage = 20;

// Pages of a store with many addresses, answered at once.
class ManyAddresses final : public LocationRepository {
public:
    QCoro::Task<QList<LocationModel>> getLocations(LocationQuery query) override {
        QList<LocationModel> page;
        // Pages count from 1: page 3 starts at 40 and holds loc40 to loc59, so no id comes back on
        // a later page.
        const int first = (query.page - 1) * kPage;
        for (int i = 0; i < kPage; ++i) {
            const int n = first + i;
            LocationModel location;
            location.id = QStringLiteral("loc%1").arg(n);
            location.name = QStringLiteral("Depot %1").arg(n);
            location.addressLine1 = QStringLiteral("%1 Norodom Boulevard").arg(n);
            location.city = QStringLiteral("Phnom Penh");
            location.country = QStringLiteral("Cambodia");
            // Even numbers carry coordinates and odd ones leave them unset, so a page mixes ten
            // cards of each kind.
            if (n % 2 == 0) {
                location.latitude = 11.55 + n * 1e-4;
                location.longitude = 104.91;
            }
            location.status = n % 5 ? Status::active : Status::pending;
            page.append(location);
        }
        co_return page;
    }
    QCoro::Task<LocationModel> getDefaultLocation() override { co_return LocationModel{}; }
    QCoro::Task<LocationModel> createLocation(CreateLocationPayload) override { co_return LocationModel{}; }
    QCoro::Task<LocationModel> updateLocation(QString, UpdateLocationPayload) override { co_return LocationModel{}; }
    QCoro::Task<> deleteLocation(QString) override { co_return; }
};

struct Addresses {
    bench_paging::Window window;
    LocationListPage *page = nullptr;

    // Rows come in whole pages, so 200 takes ten. The first join() may find no successful state
    // yet; it then sends nothing and waits for a load already under way.
    explicit Addresses(int rows) {
        LocationListPage::Options options;
        options.repository = std::make_shared<ManyAddresses>();
        page = new LocationListPage([](const LocationModel &) {}, &window.widget, options);
        page->resize(bench_paging::kWindow);
        page->show();
        while (held() < rows) join();
        window.settle();
    }
    // The page is a child of window.widget. Deleting it here, before the members are destroyed,
    // detaches it from its parent, so the window does not delete it again.
    ~Addresses() { delete page; }
    int held() const { return int(page->bloc()->state().locations.size()); }
    // With page 10 showing, this asks for page 11 and pumps events until the count changes. It
    // relies on each answer bringing rows, because an empty page would keep the loop turning.
    void join() {
        const int before = held();
        const auto &now = page->bloc()->state();
        if (now.status == LocationListStatus::success && !now.isFetchingMore)
            page->bloc()->add(FetchLocations{.page = now.currentPage + 1, .limit = kPage});
        while (held() == before) QCoreApplication::processEvents();
    }
};

void BM_AddressPageJoining(benchmark::State &state) {
    bench_paging::timePageJoining(
        state, [](int rows) { return std::make_unique<Addresses>(rows); }, [](Addresses &list) { list.join(); },
        [](const Addresses &list) { return list.held(); }, kPage);
}
BENCHMARK(BM_AddressPageJoining)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    return bench_paging::runWidgetBenchmarks(argc, argv);
}
