#pragma once

// The store's own categories behind "/categories": search, filter and sort, paged as a grid or a
// list, and the way into the store category form.

#include "feature/category/domain/category_model.h"
#include "feature/category/domain/category_requests.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppSearchTextField;
class EasyRefreshController;
class EasyRefresher;
class EmptyView;
class PermissionGuard;
class PrimaryElevatedButton;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class RefreshClock;

namespace category {

class CategoryBloc;
class CategoryCard;
struct CategoryState;

class CategoryListView final : public QWidget {
    Q_OBJECT
public:
    // `clock` drives the paged frame; the event loop's when none.
    explicit CategoryListView(std::shared_ptr<CategoryBloc> bloc, QWidget *parent = nullptr,
                              std::shared_ptr<RefreshClock> clock = {});
    ~CategoryListView() override;

    const CategoryListQuery &query() const { return query_; }
    // What the body shows: "loading", "error", "empty", "grid" or "list".
    QString bodyMode() const { return bodyMode_; }
    int gridColumns() const { return columns_; }
    int sidePadding() const { return padding_; }
    bool isRefreshing() const { return refreshing_; }
    bool isLoadingMore() const { return loadingMore_; }

    AppSearchTextField *searchField() const { return search_; }
    QToolButton *filterButton() const { return filter_; }
    PermissionGuard *addButtonGuard() const { return addGuard_; }
    QPushButton *addButton() const { return add_; }
    PrimaryElevatedButton *retryButton() const { return retry_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *controller() const { return controller_; }
    QList<CategoryCard *> cards() const;

    // The screen's actions, as its controls run them.
    QCoro::Task<> openFilterSheet();
    // The store category form for a new category (none) or for `category`; a save reloads the
    // list with the default query.
    void openForm(std::optional<CategoryModel> category);
    void onRefresh();
    void onLoading();
    void onRetry();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fetch();
    void search(const QString &text);
    void reloadAfterSave();
    void showDefaultQuery();
    // A search or filter narrows the list.
    bool isNarrowed() const;
    bool mayManage() const;
    void onState(const CategoryState &state);
    void renderBody(const CategoryState &state, bool force);
    void buildCards(const QList<CategoryModel> &categories);
    void sizeCards();
    void applyWidth(bool force);
    void placeAddButton();

    std::shared_ptr<CategoryBloc> bloc_;
    CategoryListQuery query_;
    bool refreshing_ = false;
    bool loadingMore_ = false;
    QString bodyMode_;
    int columns_ = 0;
    int padding_ = 0;
    QList<CategoryModel> shown_;

    AppSearchTextField *search_ = nullptr;
    QToolButton *filter_ = nullptr;
    PermissionGuard *addGuard_ = nullptr;
    QPushButton *add_ = nullptr;
    PrimaryElevatedButton *retry_ = nullptr;
    QWidget *stage_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QWidget *empty_ = nullptr;
    EmptyView *emptyView_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *grid_ = nullptr;
    QGridLayout *gridLayout_ = nullptr;
    QList<QPointer<CategoryCard>> cards_;
};

// The page of "/categories": its own list holder over a repository on the locator's API client,
// asked for the first page at once and closed with the page.
class CategoryListPage final : public QWidget {
    Q_OBJECT
public:
    explicit CategoryListPage(QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = {});
    ~CategoryListPage() override;

    const std::shared_ptr<CategoryBloc> &bloc() const { return bloc_; }
    CategoryListView *view() const { return view_; }

private:
    std::shared_ptr<CategoryBloc> bloc_;
    CategoryListView *view_ = nullptr;
};

} // namespace category
