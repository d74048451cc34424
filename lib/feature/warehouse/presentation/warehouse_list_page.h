#pragma once

// The store's warehouses behind "/warehouse": cards with search, status filter, pull to refresh and
// paging, and the ways into the detail and the form.

#include "core/enums/shared_enums.h"
#include "core/widgets/refresh_bloc.h"
#include "feature/warehouse/domain/entities/warehouse.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AppSearchTextField;
class EasyRefresher;
class PermissionGuard;
class QAction;
class QGridLayout;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class RefreshClock;

namespace warehouse {

class WarehouseCard;
class WarehouseListBloc;
struct WarehouseListState;

// What the list frame is told between two list states: a first page ending is the header's, a
// later page ending the footer's; nothing while a load starts or runs.
QList<RefreshEvent> warehouseRefreshEvents(const WarehouseListState &previous, const WarehouseListState &current);

class WarehouseListView final : public QWidget {
    Q_OBJECT
public:
    WarehouseListView(std::shared_ptr<WarehouseListBloc> bloc, std::shared_ptr<RefreshBloc> refresh,
                      QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = {});
    ~WarehouseListView() override;

    // "loading", "error", "empty", "grid" or "list".
    QString bodyMode() const { return bodyMode_; }
    int gridColumns() const { return columns_; }
    int outerSpacing() const { return padding_; }
    const std::optional<Status> &statusFilter() const { return filter_; }

    AppSearchTextField *searchField() const { return search_; }
    QToolButton *filterButton() const { return filterButton_; }
    // The filter menu's entries: all, active, inactive.
    QList<QAction *> filterActions() const { return filterActions_; }
    PermissionGuard *addButtonGuard() const { return addGuard_; }
    QToolButton *addButton() const { return add_; }
    EasyRefresher *refresher() const { return refresher_; }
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
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool mayManage() const;
    void onState(const WarehouseListState &previous, const WarehouseListState &state);
    void renderBody(const WarehouseListState &state, bool force);
    void buildCards(const QList<Warehouse> &warehouses);
    void sizeCards();
    void applyWidth(bool force);
    void syncFilterTicks();

    std::shared_ptr<WarehouseListBloc> bloc_;
    std::shared_ptr<RefreshBloc> refresh_;
    std::optional<Status> filter_;
    QString bodyMode_;
    int columns_ = 0;
    int padding_ = 0;
    QList<Warehouse> shown_;
    bool moreWanted_ = false;  // the frame asked for more before the first page landed

    AppSearchTextField *search_ = nullptr;
    QToolButton *filterButton_ = nullptr;
    QList<QAction *> filterActions_;
    PermissionGuard *addGuard_ = nullptr;
    QToolButton *add_ = nullptr;
    QWidget *stage_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QWidget *empty_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *grid_ = nullptr;
    QGridLayout *gridLayout_ = nullptr;
    QList<QPointer<WarehouseCard>> cards_;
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
