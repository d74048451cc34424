#pragma once

#include "feature/promotion/domain/entities/coupon.h"
#include "feature/promotion/presentation/coupon_card.h"
#include "feature/promotion/presentation/widgets/promotion_list_parts.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class EasyRefreshController;
class EasyRefresher;
class ModalSheet;
class QAbstractScrollArea;
class QProgressBar;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace promotion {

class CouponCard;
class CouponCubit;
struct CouponAnalytics;
struct CouponState;

using CouponCardList = PromotionCardList<CouponCard, Coupon>;

// The coupons of the status tabs as cards, one tab on show: a list below 600 wide, a grid from 600.
class CouponListView final : public CouponCardList {
    Q_OBJECT
public:
    // The list is a child of `parent`.
    CouponListView(std::shared_ptr<CouponCubit> cubit, QWidget *parent);
    ~CouponListView() override;

    // Columns of the grid for the width available to it: the wide layout (window at least 900
    // wide) takes cards of 520 and at most 3 columns, otherwise cards of 420 and at most 2.
    static int gridColumns(int availableWidth, bool wide);
    static double cellRatio(bool wide) { return wide ? 1.65 : 1.55; }

    // Draws the active and the inactive coupons; a card whose coupon is unchanged is kept.
    void setCoupons(const QList<Coupon> &active, const QList<Coupon> &inactive) { setGroups({active, inactive}); }

    QWidget *emptyLabel() const { return empty_; }

    // The confirmations of the card actions, shown on the window's sheet layer.
    ModalSheet *confirmPause(const Coupon &coupon);
    ModalSheet *confirmDelete(const Coupon &coupon);

protected:
    CouponCard *makeCard(const Coupon &coupon, int group, bool grid, QWidget *parent) override;

private:
    void openEditor(const Coupon &coupon);

    std::shared_ptr<CouponCubit> cubit_;
    QWidget *empty_ = nullptr;
};

// The coupons section: the Active and Inactive tabs over the loaded coupons, pull to refresh
// and the next page near the end, the card actions with their confirmations, the bulk and
// analytics sheets, and a message for each outcome of the holder.
class CouponTab final : public QWidget {
    Q_OBJECT
public:
    enum class Content { blank, spinner, error, tabs };

    CouponTab(std::shared_ptr<CouponCubit> cubit, QWidget *parent = nullptr);
    ~CouponTab() override;

    Content content() const { return content_; }
    bool isBusy() const;
    const QList<Coupon> &cachedCoupons() const { return cache_; }
    QTabBar *tabBar() const { return tabs_; }
    QToolButton *bulkButton() const { return bulk_; }
    CouponListView *listView() const { return list_; }
    EasyRefresher *refresher() const { return refresher_; }
    EasyRefreshController *refreshController() const { return controller_; }
    QWidget *errorView() const { return errorView_; }
    // The scroll area of the status tabs while they are shown, else null.
    QAbstractScrollArea *currentScrollArea() const;

    // The analytics dialog (desktop) or bottom sheet; the bulk generation sheet likewise.
    ModalSheet *showAnalytics(const CouponAnalytics &analytics);
    ModalSheet *showBulkGenerateSheet();

Q_SIGNALS:
    // currentScrollArea() may have changed: the content kind or the status tab changed.
    void currentScrollAreaChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void setContent(Content content);
    void render(const CouponState &state);
    void feedback(const CouponState &state);
    void buildTabView(const QList<Coupon> &coupons, bool hasMore, bool busy);
    void applyWidths();

    std::shared_ptr<CouponCubit> cubit_;
    QList<Coupon> cache_;
    Content content_ = Content::blank;
    QTabBar *tabs_ = nullptr;
    QToolButton *bulk_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QWidget *spinnerPage_ = nullptr;
    QWidget *errorPage_ = nullptr;
    QWidget *errorView_ = nullptr;
    QWidget *blankPage_ = nullptr;
    QWidget *tabsPage_ = nullptr;
    QProgressBar *busyBar_ = nullptr;
    CouponListView *list_ = nullptr;
    EasyRefreshController *controller_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QMetaObject::Connection subscription_;
};

} // namespace promotion
