#pragma once

// The store's warehouses behind "/warehouse": cards with search, status filter, pull to refresh and
// paging, and the ways into the detail and the form.

#include "core/enums/shared_enums.h"
#include "core/widgets/refresh_bloc.h"
#include "feature/warehouse/domain/entities/warehouse.h"
#include "shared/card_list_frame.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class RefreshClock;

namespace warehouse {

class WarehouseCard;
class WarehouseListBloc;
struct WarehouseListState;

// What the list frame is told between two list states: a first page ending is the header's, a
// later page ending the footer's; nothing while a load starts or runs.
QList<RefreshEvent> warehouseRefreshEvents(const WarehouseListState &previous, const WarehouseListState &current);

class WarehouseListView final : public CardListFrame {
    Q_OBJECT
public:
    WarehouseListView(std::shared_ptr<WarehouseListBloc> bloc, std::shared_ptr<RefreshBloc> refresh,
                      QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = {});
    ~WarehouseListView() override;

    int outerSpacing() const { return sidePadding(); }
    const std::optional<Status> &statusFilter() const { return filter_; }
    // The filter menu's entries: all, active, inactive.
    QList<QAction *> filterActions() const { return filterActions_; }
    QList<WarehouseCard *> cards() const;

    // Page `page` of the query the screen shows.
    void load(int page);
    void onRefresh();
    void onLoadMore();
    void chooseFilter(std::optional<Status> status);
    void openDetail(const Warehouse &warehouse);
    void openForm(std::optional<Warehouse> warehouse);
    void openCardMenu(const Warehouse &warehouse);
    void confirmDelete(const Warehouse &warehouse);

protected:
    void searchChanged(const QString &) override { load(1); }
    void refreshPulled() override { onRefresh(); }
    void loadMoreAsked() override { onLoadMore(); }
    void addClicked() override { openForm(std::nullopt); }
    void relayout() override;
    double cellAspect(int) const override { return 2.0; }

private:
    void onState(const WarehouseListState &previous, const WarehouseListState &state);
    void renderBody(const WarehouseListState &state, bool force);
    void buildCards(const QList<Warehouse> &warehouses);
    void syncFilterTicks();

    std::shared_ptr<WarehouseListBloc> bloc_;
    std::shared_ptr<RefreshBloc> refresh_;
    std::optional<Status> filter_;
    QList<Warehouse> shown_;
    bool moreWanted_ = false;  // the frame asked for more before the first page landed
    QList<QAction *> filterActions_;
};

// The page of "/warehouse": its own list holder and frame holder, page 1 asked for at once, both
// closed with the page. Without a warehouse repository in the locator it only says the list
// cannot be loaded (and has neither holder nor view).
class WarehouseListPage final : public QWidget {
    Q_OBJECT
public:
    explicit WarehouseListPage(QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = {});
    ~WarehouseListPage() override;

    const std::shared_ptr<WarehouseListBloc> &bloc() const { return bloc_; }
    const std::shared_ptr<RefreshBloc> &refreshBloc() const { return refresh_; }
    WarehouseListView *view() const { return view_; }

private:
    std::shared_ptr<WarehouseListBloc> bloc_;
    std::shared_ptr<RefreshBloc> refresh_;
    WarehouseListView *view_ = nullptr;
};

} // namespace warehouse
