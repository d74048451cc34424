#pragma once

// The seller shell (route "/seller"): a navigation rail with a content area on wide windows, a
// scrolling home page with an app bar below a width of 950.

#include "core/routing/navigator.h"
#include "feature/seller/presentation/seller_layout.h"
#include "feature/seller/presentation/seller_nav_rail.h"
#include "feature/seller/presentation/shop_app_bar.h"

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <memory>

class QShortcut;
class QVariantAnimation;

namespace notification { class NotificationBadgeCubit; }
namespace store_analytics {
class AnalyticsAccessGate;
class StoreRevenueCubit;
class StoreSummaryCubit;
} // namespace store_analytics

namespace seller {

class SellerNavigationCubit;

// The shell's state: the layout in use, the overview's selected period, the home cards'
// entrance animation and the desktop content area.
class SellerPageContent final : public QWidget {
    Q_OBJECT
public:
    explicit SellerPageContent(QWidget *parent = nullptr);
    ~SellerPageContent() override;

    const SellerLayout &currentLayout() const { return layout_; }
    int selectedPeriod() const { return selectedPeriod_; }
    void setSelectedPeriod(int period) { selectedPeriod_ = period; }
    QVariantAnimation *cardAnimation() const { return cardAnimation_; }

    // Desktop layout only (null otherwise).
    Navigator *contentNavigator() const { return contentNavigator_; }
    DesktopNavRail *rail() const { return rail_; }
    QList<QShortcut *> shortcuts() const;
    // Tablet and mobile layouts only (null otherwise).
    ShopAppBar *appBar() const { return appBar_; }
    QScrollArea *homeScroll() const { return homeScroll_; }
    QWidget *homeColumn() const { return homeColumn_; }

    // Runs once per shell after its first frame: the notification permission prompt, then the update check.
    bool afterFirstFrameDone() const { return afterFirstFrameDone_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyLayout(const SellerLayout &layout);
    // The pages to carry into the new layout's stack: the content area's above the overview when
    // leaving the desktop; a section's page above the shell and those above it when reaching it.
    std::vector<Navigator::TakenPage> takeOpenPages(bool toDesktop);
    // The application's page that holds this shell.
    QWidget *shellPage() const;
    QWidget *buildDesktop();
    QWidget *buildHome(const SellerLayout &layout);
    void onSectionSelected(int index);
    void onSectionReselected(int index);
    void followContentArea();
    void followApplicationNavigator();
    void shortcut(int index);
    void openNotifications();
    void afterFirstFrame();

    std::shared_ptr<SellerNavigationCubit> navigation_;
    std::shared_ptr<notification::NotificationBadgeCubit> badge_;
    SellerLayout layout_;
    bool laidOut_ = false;
    int selectedPeriod_ = 0;
    QVariantAnimation *cardAnimation_ = nullptr;
    QPointer<QWidget> body_;
    QPointer<Navigator> application_;
    QPointer<Navigator> contentNavigator_;
    QPointer<DesktopNavRail> rail_;
    QPointer<ShopAppBar> appBar_;
    QPointer<QScrollArea> homeScroll_;
    QPointer<QWidget> homeColumn_;
    // Set while the shell moves the content area itself, and while it mirrors the content area
    // in the selection: each keeps the other from reacting.
    bool navigating_ = false;
    bool following_ = false;
    bool firstFrameScheduled_ = false;
    bool afterFirstFrameDone_ = false;
};

class SellerPage final : public QWidget {
    Q_OBJECT
public:
    explicit SellerPage(QWidget *parent = nullptr);
    ~SellerPage() override;

    SellerPageContent *content() const { return content_; }
    const std::shared_ptr<SellerNavigationCubit> &navigation() const { return navigation_; }

private:
    std::shared_ptr<store_analytics::StoreSummaryCubit> summary_;
    std::shared_ptr<store_analytics::StoreRevenueCubit> revenue_;
    std::shared_ptr<store_analytics::AnalyticsAccessGate> analyticsAccess_;
    std::shared_ptr<SellerNavigationCubit> navigation_;
    SellerPageContent *content_ = nullptr;
};

} // namespace seller
