#pragma once

#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/refresh_clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QVariantAnimation;

namespace refresher_detail {
class PullHeader;
class StatusHeader;
class RefreshChip;
class LoadFooter;
} // namespace refresher_detail

// One scroll report of the frame's content, in the frame's own terms.
struct ScrollNotice {
    enum class Kind {
        update,     // the offset moved
        overscroll, // pulled past an edge; `overscroll` < 0 points upwards (past the top)
        end,        // the scroll came to rest (pointer released, wheel settled)
        metrics,    // the content or the viewport changed size
    };
    Kind kind = Kind::update;
    double pixels = 0;      // current offset
    double minExtent = 0;
    double maxExtent = 0;
    double viewportExtent = 0;
    double overscroll = 0;
    bool dragging = false;  // the user is still moving it (pointer or wheel)
    Qt::Orientation axis = Qt::Vertical;
};

// The paged list frame: pull-to-refresh at the top, a refresh chip for mouse users and loading
// of the next page near the end, each with a small status pill over the content. It loads
// nothing itself: it calls onRefresh / onLoad and follows what the screen reports back through
// the controller.
class EasyRefresher final : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMoreSpacingMs = 800;
    static constexpr int headerCollapseMs = 700;
    static constexpr int footerCollapseMs = 1400;
    static constexpr int overlayAnimationMs = 260;
    static constexpr int footerAnimationMs = 320;
    static constexpr int wheelSettleMs = 180;

    struct Options {
        bool enableRefresh = true;
        bool hasMore = false;
        double headerExtent = 72;
        double triggerDistance = 68;
        double loadMoreOffset = 160;
    };

    // `child` is the scrollable content; the frame takes it over. A null clock means the event loop's.
    EasyRefresher(EasyRefreshController *controller, QAbstractScrollArea *child, Options options,
                  QWidget *parent = nullptr, std::shared_ptr<RefreshClock> clock = {});
    ~EasyRefresher() override;

    QAbstractScrollArea *content() const { return child_; }
    EasyRefreshController *controller() const { return controller_; }
    // Detaches from the old controller and attaches to the new one.
    void setController(EasyRefreshController *controller);

    void setOnRefresh(std::function<void()> action) { onRefresh_ = std::move(action); }
    void setOnLoad(std::function<void()> action) { onLoad_ = std::move(action); }
    // Replaces the footer's built-in retry.
    void setOnLoadRetry(std::function<void()> action) { onLoadRetry_ = std::move(action); }
    void setEnableRefresh(bool enable);
    void setHasMore(bool hasMore);
    bool hasMore() const { return options_.hasMore; }
    bool refreshEnabled() const { return options_.enableRefresh; }
    const Options &options() const { return options_; }

    HPhase headerPhase() const { return header_; }
    FPhase footerPhase() const { return footer_; }
    double pullDistance() const { return pull_; }
    bool isPointerDown() const { return pointerDown_; }
    bool footerCollapsePending() const { return footerCollapsePending_; }

    // The frame's reaction to one scroll report of its content (the content's own scroll bar,
    // mouse and wheel are turned into these).
    void handleScroll(const ScrollNotice &notice);
    void setPointerDown(bool down);
    // The refresh chip and requestRefresh: only from an idle header.
    void refresh();
    // The footer's Retry.
    void retryLoad();

    // What is on screen, for tests and accessibility: empty when the indicator is hidden.
    QString headerText() const;
    QString footerText() const;
    bool isChipVisible() const;
    QWidget *refreshChip() const;
    QWidget *footerWidget() const;

Q_SIGNALS:
    // The pull distance has its own notifier: only the pull header follows it.
    void pullDistanceChanged(double distance);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void attach();
    void detach();
    void followController();
    void collapseHeader();
    void collapseFooter();
    void commitRefresh();
    void releasePull();
    void nearEndCheck(const ScrollNotice &notice);
    void scheduleShortContentCheck();
    void triggerLoadMore();
    void setPull(double distance);
    void playOverlay(bool forward, std::function<void()> onEnd = {});
    void playFooter(bool forward, std::function<void()> onEnd = {});
    void cancel(int &timerId);
    ScrollNotice currentNotice(ScrollNotice::Kind kind) const;
    void watch(QObject *object);
    void layoutIndicators();
    void syncIndicators();
    bool handlePointer(QObject *watched, QEvent *event);
    bool handleWheel(QEvent *event);

    QPointer<EasyRefreshController> controller_;
    QAbstractScrollArea *child_ = nullptr;
    Options options_;
    std::shared_ptr<RefreshClock> clock_;
    std::function<void()> onRefresh_;
    std::function<void()> onLoad_;
    std::function<void()> onLoadRetry_;

    double pull_ = 0;
    bool pointerDown_ = false;
    HPhase header_ = HPhase::idle;
    FPhase footer_ = FPhase::idle;
    std::optional<qint64> lastLoadTrigger_;
    bool footerCollapsePending_ = false;
    int headerTimer_ = 0;
    int footerTimer_ = 0;
    int overlayEnd_ = 0;
    int footerEnd_ = 0;
    int wheelSettle_ = 0;

    // Pointer and wheel pulls on the content.
    QPoint pressGlobal_;
    bool pressAtTop_ = false;
    bool mousePulling_ = false;
    double wheelPull_ = 0;

    QVariantAnimation *overlayAnimation_ = nullptr;
    QVariantAnimation *footerAnimation_ = nullptr;
    refresher_detail::PullHeader *pullHeader_ = nullptr;
    refresher_detail::StatusHeader *statusHeader_ = nullptr;
    refresher_detail::RefreshChip *chip_ = nullptr;
    refresher_detail::LoadFooter *footerPill_ = nullptr;
};
