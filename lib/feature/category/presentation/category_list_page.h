#pragma once

// The store's own categories behind "/categories": search, filter and sort, paged as a grid or a
// list, and the way into the store category form.

#include "feature/category/domain/category_model.h"
#include "feature/category/domain/category_requests.h"
#include "shared/card_list_frame.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class EmptyView;
class PrimaryElevatedButton;
class RefreshClock;

namespace category {

class CategoryBloc;
class CategoryCard;
struct CategoryState;

class CategoryListView final : public CardListFrame {
    Q_OBJECT
public:
    // `clock` drives the paged frame; the event loop's when none.
    explicit CategoryListView(std::shared_ptr<CategoryBloc> bloc, QWidget *parent = nullptr,
                              std::shared_ptr<RefreshClock> clock = {});
    ~CategoryListView() override;

    const CategoryListQuery &query() const { return query_; }
    bool isRefreshing() const { return refreshing_; }
    bool isLoadingMore() const { return loadingMore_; }
    PrimaryElevatedButton *retryButton() const { return retry_; }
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
    void searchChanged(const QString &text) override;
    void refreshPulled() override { onRefresh(); }
    void loadMoreAsked() override { onLoading(); }
    void addClicked() override { openForm(std::nullopt); }
    void relayout() override;
    double cellAspect(int columns) const override;
    int cardsTop() const override;

private:
    void fetch();
    void reloadAfterSave();
    void showDefaultQuery();
    // A search or filter narrows the list.
    bool isNarrowed() const;
    void onState(const CategoryState &state);
    void renderBody(const CategoryState &state, bool force);
    void buildCards(const QList<CategoryModel> &categories);

    std::shared_ptr<CategoryBloc> bloc_;
    CategoryListQuery query_;
    bool refreshing_ = false;
    bool loadingMore_ = false;
    QList<CategoryModel> shown_;

    PrimaryElevatedButton *retry_ = nullptr;
    EmptyView *emptyView_ = nullptr;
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
