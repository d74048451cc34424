#pragma once

// The store's review inbox: summary, search, status chips and filter sheet over the review cards,
// in one to three columns by window, with pull-down refresh, further pages and the reply actions.

#include "core/widgets/breakpoints.h"
#include "feature/product_review/domain/product_review.h"
#include "feature/product_review/presentation/product_review_cubit.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class EasyRefreshController;
class EasyRefresher;
class LazyCardList;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;
class RefreshClock;

namespace product_review {

class ReviewCard;
class ReviewSummaryCard;

// The screen's arrangement by the window's size.
using ReviewsLayout = WindowLayout;
ReviewsLayout reviewsLayoutFor(QSize windowSize);
int reviewColumnsOf(ReviewsLayout layout);

class ProductReviewsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchPauseMs = 350;
    static constexpr int kSkeletonCards = 5;
    // What a card not built yet counts for, and the gaps around the cards.
    static constexpr int kCardEstimate = 180;
    static constexpr int kCardSpacing = 8;
    static constexpr int kColumnGap = 14;
    static constexpr int kBlockSpacing = 12;

    // `clock` times the search pause; null: the event loop's.
    ProductReviewsView(std::shared_ptr<ProductReviewCubit> cubit, std::shared_ptr<RefreshClock> clock,
                       QWidget *parent = nullptr);
    ~ProductReviewsView() override;

    ReviewsLayout layoutKind() const { return layout_; }
    int columnCount() const { return columns_; }
    bool isHeaderSideBySide() const;
    EasyRefreshController *controller() const { return controller_; }
    EasyRefresher *refresher() const { return refresher_; }
    LazyCardList *list() const { return list_; }
    QLineEdit *searchField() const { return search_; }
    QToolButton *filterButton() const { return filterButton_; }
    // Empty when the badge is hidden.
    QString filterBadgeText() const;
    QPushButton *statusChip(ReviewFilterStatus status) const;
    QList<ReviewCard *> cards() const;
    ReviewSummaryCard *summaryCard() const;
    // What the body shows: "loading", "error", "empty" or "list".
    QString mode() const;
    QWidget *emptyView() const { return empty_; }
    QWidget *errorView() const;
    int skeletonCount() const;

    // The card actions, as the cards call them.
    void openReply(const ProductReview &review);
    QCoro::Task<> confirmDeleteReply(ProductReview review);
    void openImage(const QString &url);
    QCoro::Task<> openFilterSheet();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render(const ProductReviewState &previous, const ProductReviewState &state, bool first);
    void afterLoad(const ProductReviewState &previous, const ProductReviewState &state);
    void rebuildHeader(const ProductReviewState &state);
    void rebuildResults(const ProductReviewState &state);
    void syncControls(const ProductReviewState &state);
    void applyLayout(bool force);
    void onSearchChanged(const QString &text);
    QWidget *buildControls();
    QWidget *buildLoadingView();
    QWidget *buildErrorView();

    std::shared_ptr<ProductReviewCubit> cubit_;
    std::shared_ptr<RefreshClock> clock_;
    int searchTimer_ = 0;
    EasyRefreshController *controller_ = nullptr;
    ReviewsLayout layout_ = ReviewsLayout::desktop;
    int columns_ = 3;

    QStackedLayout *stack_ = nullptr;
    QWidget *loading_ = nullptr;
    QWidget *error_ = nullptr;
    QLabel *errorText_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    LazyCardList *list_ = nullptr;
    QVBoxLayout *listColumn_ = nullptr;
    QWidget *header_ = nullptr;
    QWidget *controls_ = nullptr;
    QLineEdit *search_ = nullptr;
    QToolButton *filterButton_ = nullptr;
    QLabel *badge_ = nullptr;
    QList<QPair<ReviewFilterStatus, QPushButton *>> chips_;
    QPointer<ReviewSummaryCard> summaryCard_;
    QWidget *results_ = nullptr;
    QWidget *empty_ = nullptr;
    QWidget *bottomSpace_ = nullptr;
    QList<ProductReview> shownItems_;
    std::optional<ProductReviewSummary> shownSummary_;
    bool headerBuilt_ = false;
    bool resultsBuilt_ = false;
    std::optional<bool> shownActiveFilters_;
};

// The page of the route "/product-reviews": its own holder over the locator's review
// repository, loaded at once and closed when the page goes.
class ProductReviewsPage final : public QWidget {
    Q_OBJECT
public:
    explicit ProductReviewsPage(QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = {});
    ~ProductReviewsPage() override;

    const std::shared_ptr<ProductReviewCubit> &cubit() const { return cubit_; }
    ProductReviewsView *view() const { return view_; }

private:
    std::shared_ptr<ProductReviewCubit> cubit_;
    ProductReviewsView *view_ = nullptr;
};

} // namespace product_review
