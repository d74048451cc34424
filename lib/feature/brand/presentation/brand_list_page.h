#pragma once

// The marketplace's verified brands behind "/brands": name search, status filter, paged as a grid
// or a list, and the way into the brand form for those who may manage brands.

#include "feature/brand/domain/brand.h"
#include "feature/brand/domain/brand_requests.h"
#include "shared/card_list_frame.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class RefreshBloc;
class RefreshClock;

namespace brand {

class BrandBloc;
class BrandCard;
struct BrandState;

class BrandListView final : public CardListFrame {
    Q_OBJECT
public:
    // `clock` drives the paged frame; the event loop's when none.
    BrandListView(std::shared_ptr<BrandBloc> bloc, std::shared_ptr<RefreshBloc> refresh, QWidget *parent = nullptr,
                  std::shared_ptr<RefreshClock> clock = {});
    ~BrandListView() override;

    const BrandListQuery &query() const { return query_; }
    // Null unless the error panel is shown.
    QPushButton *retryButton() const;
    QList<BrandCard *> cards() const;

    // The screen's actions, as its controls run them.
    QCoro::Task<> openFilterSheet();
    // The brand form for a new brand (none) or for `brand`; a save restarts the list at page 1.
    void openForm(std::optional<Brand> brand);
    void onRefresh();
    void onLoadMore();

protected:
    void searchChanged(const QString &text) override;
    void refreshPulled() override { onRefresh(); }
    void loadMoreAsked() override { onLoadMore(); }
    void addClicked() override { openForm(std::nullopt); }
    void relayout() override;
    double cellAspect(int columns) const override;

private:
    void fetch();
    void restart();
    void onState(const BrandState &previous, const BrandState &state);
    // `grownFrom`: the list `state` added a further page to.
    void renderBody(const BrandState &state, bool force, const QList<Brand> *grownFrom = nullptr);
    void buildCards(const QList<Brand> &brands);

    std::shared_ptr<BrandBloc> bloc_;
    std::shared_ptr<RefreshBloc> refresh_;
    BrandListQuery query_;
    QList<Brand> shown_;
    bool shownTappable_ = false;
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
