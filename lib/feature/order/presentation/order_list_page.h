#pragma once

#include "core/state/off_window_thread.h"
#include "feature/order/domain/entities/sale_order_entity.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

class AppSearchTextField;
class CustomAppBar;
class EasyRefreshController;
class EasyRefresher;
class LazyCardList;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace order {

class OrderCard;
class OrderListCubit;
class OrderRepository;
struct OrderListState;

// One status tab: its holder's orders as cards in a list or a grid, in the paged list frame
// (pull down to reload the tab, the next page near the end).
class OrderTabPage final : public QWidget {
    Q_OBJECT
public:
    OrderTabPage(std::shared_ptr<OrderListCubit> cubit, QString emptyKey, QWidget *parent = nullptr);
    ~OrderTabPage() override;

    void setLayoutMode(int sideMargin, bool grid);
    // Columns and cell height the grid uses at `width`.
    static std::pair<int, int> gridShape(int width);
    int columnCount() const { return columns_; }
    int cellHeight() const { return cellHeight_; }
    QList<OrderCard *> cards() const;
    // "loading", "error", "empty" or "list".
    QString mode() const { return mode_; }
    LazyCardList *scrollArea() const { return scroll_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *controller() const { return controller_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *buildRow(int row, QWidget *parent);
    void openDetail(const QString &orderId);
    void reload();
    void afterLoad(const OrderListState &previous, const OrderListState &state);
    QCoro::Task<> onRefresh();
    QCoro::Task<> onLoad();

    std::shared_ptr<OrderListCubit> cubit_;
    QString emptyKey_;
    int sideMargin_ = 0;
    bool grid_ = false;
    int columns_ = 1;
    int cellHeight_ = 0;
    QString mode_;
    // The orders the rows show and the arrangement they were laid out in.
    QList<SaleOrderEntity> shown_;
    std::optional<std::tuple<bool, int, int, int>> shownShape_;
    LazyCardList *scroll_ = nullptr;
    QLabel *loadingMore_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QMetaObject::Connection subscription_;
};

// The store's marketplace orders: seven status tabs, each with its own search, a province
// filter shared by all tabs, list or grid, and printing every unprinted invoice at once.
class OrderListPage final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabCount = 7;
    static constexpr int kSearchPauseMs = 350;
    static constexpr int kBatchPageSize = 50;
    static constexpr int kBatchLimit = 200;
    // How often the loader's count follows the batch being laid out.
    static constexpr int kProgressTickMs = 50;

    explicit OrderListPage(QWidget *parent = nullptr);
    ~OrderListPage() override;

    static std::optional<QString> tabStatus(int index);
    static QString emptyKeyOf(int index);

    QTabBar *tabBar() const { return tabs_; }
    OrderTabPage *tabPage(int index) const { return pages_[index]; }
    const std::shared_ptr<OrderListCubit> &tabCubit(int index) const { return cubits_[index]; }
    AppSearchTextField *searchField() const { return search_; }
    QToolButton *provinceButton() const { return provinceButton_; }
    QToolButton *viewToggle() const { return viewToggle_; }
    QToolButton *printButton() const { return printButton_; }
    QWidget *provinceChip() const { return provinceChip_; }
    bool isGrid() const { return grid_; }
    bool isPrintingAll() const { return printingAll_; }
    const std::optional<QString> &province() const { return province_; }
    const std::set<int> &loadedTabs() const { return loaded_; }

    void applyProvince(std::optional<QString> province);
    QCoro::Task<> openProvinceFilter();
    QCoro::Task<> scanBarcodeForOrder();
    QCoro::Task<> printAllUnprinted();
    void setGrid(bool grid);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureLoaded(int index);
    void handleTabChanged(int index);
    void applyMargins();
    void refreshChrome();
    // Every text of the page in the language now chosen; the tabs rebuild their own.
    void retranslate();

    std::shared_ptr<OrderRepository> repository_;
    std::array<std::shared_ptr<OrderListCubit>, kTabCount> cubits_;
    std::array<OrderTabPage *, kTabCount> pages_{};
    std::set<int> loaded_;
    std::optional<QString> province_;
    bool grid_ = false;
    bool printingAll_ = false;
    CancelFlag batchCancel_;
    CustomAppBar *bar_ = nullptr;
    QToolButton *scanButton_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    AppSearchTextField *search_ = nullptr;
    QToolButton *provinceButton_ = nullptr;
    QToolButton *viewToggle_ = nullptr;
    QToolButton *printButton_ = nullptr;
    QWidget *provinceChip_ = nullptr;
    QLabel *provinceChipText_ = nullptr;
};

} // namespace order
