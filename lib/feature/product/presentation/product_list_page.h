#pragma once

// The catalogue's list behind "/products": search by text, scanned barcode or photo, filters with
// their chips, list or grid, pull-down refresh and further pages, and the way into a product's
// detail and into adding one.

#include "core/widgets/source_picker_sheet.h"
#include "feature/product/presentation/product_list_layout.h"
#include "feature/product/presentation/product_list_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class EasyRefreshController;
class EasyRefresher;
class LazyCardList;
class PermissionGuard;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RefreshClock;

namespace category {
class CategoryBloc;
} // namespace category

namespace product {

class ActiveFilterChips;
class ProductListBloc;
class ProductCardBase;

// The screen proper, on the holders its page provides.
class ProductListView final : public QWidget {
    Q_OBJECT
public:
    ProductListView(std::shared_ptr<ProductListBloc> bloc, std::shared_ptr<category::CategoryBloc> categories,
                    QWidget *parent = nullptr);
    ~ProductListView() override;

    // What the body shows: "loading", "error", "empty", "list" or "grid".
    QString bodyMode() const { return bodyMode_; }
    QLineEdit *searchField() const { return search_; }
    QToolButton *clearButton() const { return clear_; }
    QToolButton *scanButton() const { return scan_; }
    QToolButton *photoButton() const { return photo_; }
    QToolButton *viewToggle() const { return toggle_; }
    QToolButton *filterButton() const { return filter_; }
    PermissionGuard *addButtonGuard() const { return addGuard_; }
    QWidget *addButton() const;
    QWidget *header() const { return header_; }
    QWidget *recentChipsRow() const { return recentRow_; }
    ActiveFilterChips *activeFilterChips() const { return chips_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *controller() const { return controller_; }
    LazyCardList *scrollArea() const { return scroll_; }
    QList<ProductCardBase *> cards() const;
    int gridColumns() const { return columns_; }
    int sidePadding() const { return padding_; }
    const RecentImageSearches &recentImageSearches() const { return recent_; }

    // The screen's actions, as its controls run them.
    QCoro::Task<> openFilterSheet();
    QCoro::Task<> scanBarcode();
    QCoro::Task<> openCameraSheet();
    QCoro::Task<> pickImage(PickerSource source);
    void selectRecentImageSearch(const ImageFile &file);
    void removeRecentImageSearch(const ImageFile &file);
    void removeSort();
    void clearAll();
    void clearSearch();
    QCoro::Task<> navigateToCreate();
    QCoro::Task<> openProduct(Product product);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void onState(const ProductListState &previous, const ProductListState &state);
    void syncFrame(const ProductListState &previous, const ProductListState &state);
    void renderBody(const ProductListState &state, bool force);
    void placeHeaderSpace(int rowSpacing);
    void rebuildHeader();
    void rebuildRecentChips();
    void placeOverlays();
    void onScrolled(int value);
    void applyWidth(bool force);
    void updateToggle(ProductListViewMode mode);
    QWidget *buildSearchRow();

    std::shared_ptr<ProductListBloc> bloc_;
    std::shared_ptr<category::CategoryBloc> categories_;
    RecentImageSearches recent_;
    PhotoSearchCopies photoCopies_;  // what a search by photo sends
    QString bodyMode_;
    int columns_ = 0;
    int padding_ = 0;
    int lastScroll_ = 0;
    int headerShift_ = 0;
    bool started_ = false;

    QWidget *stage_ = nullptr;
    QWidget *header_ = nullptr;
    QVBoxLayout *headerColumn_ = nullptr;
    QWidget *recentRow_ = nullptr;
    QWidget *chipsSlot_ = nullptr;
    ActiveFilterChips *chips_ = nullptr;
    QLineEdit *search_ = nullptr;
    QToolButton *clear_ = nullptr;
    QToolButton *scan_ = nullptr;
    QToolButton *photo_ = nullptr;
    QToolButton *toggle_ = nullptr;
    QToolButton *filter_ = nullptr;
    PermissionGuard *addGuard_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    LazyCardList *scroll_ = nullptr;
    QWidget *content_ = nullptr;
    QWidget *headerSpace_ = nullptr;
    QWidget *body_ = nullptr;
    PagedList<Product> shownProducts_;
};

// The page of "/products": its own list holder over the locator's product repository and its own
// category holder over the locator's API client, both closed with the page. Without those services
// it shows only a failure panel (and has no holders).
class ProductListPage final : public QWidget {
    Q_OBJECT
public:
    explicit ProductListPage(QWidget *parent = nullptr);
    ~ProductListPage() override;

    const std::shared_ptr<ProductListBloc> &bloc() const { return bloc_; }
    const std::shared_ptr<category::CategoryBloc> &categories() const { return categories_; }
    ProductListView *view() const { return view_; }

private:
    std::shared_ptr<ProductListBloc> bloc_;
    std::shared_ptr<category::CategoryBloc> categories_;
    ProductListView *view_ = nullptr;
};

} // namespace product
