#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedWidget;
class QTabBar;
class QHBoxLayout;

namespace inventory {

class HistoryTab;
class InventoryCubit;
class InventoryRepository;
class StockContent;
class TransactionHistoryCubit;

// The stock screen: the Stock view (the stock rows, paged and refreshable) and the History view,
// as two tabs below the desktop width and side by side from it on.
class InventoryDashboardPage final : public QWidget {
    Q_OBJECT
public:
    // No warehouse means all warehouses; tab 0 is stock, 1 is history (others are clamped).
    // Without a repository the page takes the one registered in the locator; with none there it
    // only says stock levels are not available.
    explicit InventoryDashboardPage(std::optional<QString> warehouseId = std::nullopt, int initialTab = 0,
                                    QWidget *parent = nullptr, std::shared_ptr<InventoryRepository> repository = {});
    ~InventoryDashboardPage() override;

    const std::optional<QString> &warehouseId() const { return warehouseId_; }
    int initialTab() const { return initialTab_; }

    bool isSideBySide() const { return sideBySide_; }
    // -1 on a page without its repository.
    int currentTab() const;
    // The stock list's holder, once the Stock view was first shown.
    std::shared_ptr<InventoryCubit> inventoryCubit() const { return cubit_; }
    // The movement history's holder, once the History view was first shown.
    std::shared_ptr<TransactionHistoryCubit> historyCubit() const { return historyCubit_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLayout();
    void showTab(int index);
    QWidget *stockView();
    QWidget *historyView();
    QWidget *column(QChar glyph, const QString &titleKey, QWidget *view);

    std::optional<QString> warehouseId_;
    int initialTab_ = 0;
    std::shared_ptr<InventoryRepository> repository_;
    std::shared_ptr<InventoryCubit> cubit_;
    std::shared_ptr<TransactionHistoryCubit> historyCubit_;
    bool laidOut_ = false;
    bool sideBySide_ = false;
    QWidget *tabStrip_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QStackedWidget *modes_ = nullptr;
    QStackedWidget *tabbed_ = nullptr;
    QWidget *side_ = nullptr;
    QHBoxLayout *sideLayout_ = nullptr;
    StockContent *stock_ = nullptr;
    HistoryTab *history_ = nullptr;
};

} // namespace inventory
