#pragma once

#include "feature/pos/data/display_clock.h"
#include "feature/pos/domain/entities/pos_records.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>

class ApiClient;
class QLineEdit;
class QStackedWidget;
class QTabBar;

namespace pos {

class BarcodeScanField;
class CartCubit;
class PosProductCubit;
class PosProductsTab;
class ProductGrid;
struct CartState;

// The left side of the selling screen: the search field, the category tabs made from the loaded
// products and one paged grid per tab.
class PosProductPanel final : public QWidget {
    Q_OBJECT
public:
    using ProductAction = std::function<void(const PosProductEntity &)>;
    using HolderFactory = std::function<std::shared_ptr<PosProductCubit>()>;

    PosProductPanel(std::shared_ptr<PosProductCubit> main, std::shared_ptr<CartCubit> cart,
                    std::shared_ptr<ApiClient> api, HolderFactory makeHolder, ProductAction onProductTap,
                    ProductAction onLongPress, std::shared_ptr<DisplayClock> clock = {}, QWidget *parent = nullptr);
    ~PosProductPanel() override;

    BarcodeScanField *scanField() const { return scan_; }
    QLineEdit *searchField() const { return search_; }
    QTabBar *tabBar() const { return tabs_; }
    const QList<QString> &tabCategories() const { return tabCategories_; }
    const QHash<QString, QString> &categoryNames() const { return categoryNames_; }
    bool isCategoryLoaded(const QString &id) const { return loadedCategories_.contains(id); }
    // The grid shown now (the search results or the selected tab's).
    ProductGrid *visibleGrid() const;
    void selectTab(int index);
    // The stock on every tab follows a sale or a refund: the category tabs load again.
    void reloadCategoryTabs();

    // Units per product id, all variants together.
    static QHash<QString, qint64> cartCounts(const QList<PosCartItemEntity> &lines);

private:
    void onMainState();
    void syncCategories(const QList<QString> &categories);
    void syncTabs(const QList<QString> &categories);
    QCoro::Task<> syncCategoryNames(QList<QString> categories);
    QString categoryTabText(const QString &id) const;
    void ensureCategoryTabLoaded(int index);
    void rebuildContent();
    void pushCartCounts();
    void refocusScanField();

    std::shared_ptr<PosProductCubit> main_;
    std::shared_ptr<CartCubit> cart_;
    std::shared_ptr<ApiClient> api_;
    HolderFactory makeHolder_;
    ProductAction onTap_;
    ProductAction onLongPress_;

    BarcodeScanField *scan_ = nullptr;
    std::function<void()> focusScanField_;
    QLineEdit *search_ = nullptr;
    QTabBar *tabs_ = nullptr;
    QStackedWidget *content_ = nullptr;
    ProductGrid *searchGrid_ = nullptr;
    QWidget *mainStatus_ = nullptr;
    QList<QString> tabCategories_;
    QHash<QString, QString> categoryNames_;
    int nameGeneration_ = 0;
    std::map<QString, std::shared_ptr<PosProductCubit>> categoryHolders_;
    QSet<QString> loadedCategories_;
    QList<PosProductsTab *> tabPages_;
    QHash<QString, qint64> counts_;
};

} // namespace pos
