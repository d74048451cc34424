#pragma once

// The marketplace's verified brands behind "/brands": name search, status filter, paged as a grid
// or a list, and the way into the brand form for those who may manage brands.

#include "feature/brand/domain/brand.h"
#include "feature/brand/domain/brand_requests.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppSearchTextField;
class EasyRefresher;
class PermissionGuard;
class QGridLayout;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class RefreshBloc;
class RefreshClock;

namespace brand {

class BrandBloc;
class BrandCard;
struct BrandState;

class BrandListView final : public QWidget {
    Q_OBJECT
public:
    // `clock` drives the paged frame; the event loop's when none.
    BrandListView(std::shared_ptr<BrandBloc> bloc, std::shared_ptr<RefreshBloc> refresh, QWidget *parent = nullptr,
                  std::shared_ptr<RefreshClock> clock = {});
    ~BrandListView() override;

    const BrandListQuery &query() const { return query_; }
    // What the body shows: "loading", "error", "empty", "grid" or "list".
    QString bodyMode() const { return bodyMode_; }
    int gridColumns() const { return columns_; }
    int sidePadding() const { return padding_; }

    AppSearchTextField *searchField() const { return search_; }
    QToolButton *filterButton() const { return filter_; }
    PermissionGuard *addButtonGuard() const { return addGuard_; }
    QPushButton *addButton() const { return add_; }
    // Null unless the error panel is shown.
    QPushButton *retryButton() const;
    EasyRefresher *refresher() const { return refresher_; }
    QList<BrandCard *> cards() const;

    // The screen's actions, as its controls run them.
    QCoro::Task<> openFilterSheet();
    // The brand form for a new brand (none) or for `brand`; a save restarts the list at page 1.
    void openForm(std::optional<Brand> brand);
    void onRefresh();
    void onLoadMore();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fetch();
    void restart();
    void search(const QString &text);
    bool mayManage() const;
    void onState(const BrandState &previous, const BrandState &state);
    void renderBody(const BrandState &state, bool force);
    void buildCards(const QList<Brand> &brands);
    void sizeCards();
    void applyWidth(bool force);
    void placeAddButton();

    std::shared_ptr<BrandBloc> bloc_;
    std::shared_ptr<RefreshBloc> refresh_;
    BrandListQuery query_;
    QString bodyMode_;
    int columns_ = 0;
    int padding_ = 0;
    QList<Brand> shown_;
    bool shownTappable_ = false;

    AppSearchTextField *search_ = nullptr;
    QToolButton *filter_ = nullptr;
    PermissionGuard *addGuard_ = nullptr;
    QPushButton *add_ = nullptr;
    QWidget *stage_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QWidget *empty_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *grid_ = nullptr;
    QGridLayout *gridLayout_ = nullptr;
    QList<QPointer<BrandCard>> cards_;
};

// The page of "/brands": a list holder and a frame holder from the locator, the first page of the
// default query asked for at once, both closed with the page.
class BrandListPage final : public QWidget {
    Q_OBJECT
public:
    explicit BrandListPage(QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = {});
    ~BrandListPage() override;

    const std::shared_ptr<BrandBloc> &bloc() const { return bloc_; }
    const std::shared_ptr<RefreshBloc> &refreshBloc() const { return refresh_; }
    BrandListView *view() const { return view_; }

private:
    std::shared_ptr<BrandBloc> bloc_;
    std::shared_ptr<RefreshBloc> refresh_;
    BrandListView *view_ = nullptr;
};

} // namespace brand
