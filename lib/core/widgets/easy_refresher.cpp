/*
 * Wraps a scroll area in a frame that turns its scrolling, mouse drags and wheel turns into
 * refresh and next-page requests. Scroll bar signals, the event filter and handleWheel build
 * ScrollNotice values; handleScroll moves header_ and footer_ on from them, and commitRefresh and
 * triggerLoadMore call the screen's actions. The screen answers through the controller, whose
 * changed signal runs followController, which starts the timed collapse back to idle.
 * syncIndicators derives what is visible from the two phases, so it has to run after they change.
 * A phase the frame passes to the controller is stored in the frame first.
 */
#include "core/widgets/easy_refresher.h"

#include "core/widgets/easy_refresher_indicators.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace refresher_detail;

namespace {
// Movement before a press counts as a pull rather than a tap.
constexpr int kPullSlop = 8;
// One wheel notch pulls this far.
constexpr double kWheelNotch = 20;
} // namespace

// The indicators are created before attach, syncIndicators and layoutIndicators run, since the
// code reached from there uses their pointers without a null check. With a null child the frame
// still has its indicators and refresh(), but nothing reports scrolling.
EasyRefresher::EasyRefresher(EasyRefreshController *controller, QAbstractScrollArea *child, Options options,
                             QWidget *parent, std::shared_ptr<RefreshClock> clock)
    : QWidget(parent), controller_(controller), child_(child), options_(options),
      clock_(clock ? std::move(clock) : RefreshClock::system()) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);

    overlayAnimation_ = new QVariantAnimation(this);
    overlayAnimation_->setStartValue(0.0);
    overlayAnimation_->setEndValue(1.0);
    overlayAnimation_->setDuration(overlayAnimationMs);
    // The animation only drives the opacity. The phase change at its end comes from the clock, see
    // playOverlay.
    connect(overlayAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { statusHeader_->setOpacity(v.toDouble()); });
    footerAnimation_ = new QVariantAnimation(this);
    footerAnimation_->setStartValue(0.0);
    footerAnimation_->setEndValue(1.0);
    footerAnimation_->setDuration(footerAnimationMs);
    connect(footerAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { footerPill_->setProgress(v.toDouble()); });

    pullHeader_ = new PullHeader(this);
    statusHeader_ = new StatusHeader(this);
    chip_ = new RefreshChip([this] { refresh(); }, this);
    footerPill_ = new LoadFooter([this] { retryLoad(); }, this);
    // The pull header gets each new distance directly from this signal, so a pull that stays in
    // the same phase needs no syncIndicators call.
    connect(this, &EasyRefresher::pullDistanceChanged, pullHeader_,
            [this](double d) { pullHeader_->setPull(d, options_.triggerDistance, options_.headerExtent); });

    if (child_) {
        // The three scroll bar signals map to update, metrics and end notices. Range changes
        // matter because a list that gains or loses rows may not move its offset at all.
        QScrollBar *bar = child_->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, [this] { handleScroll(currentNotice(ScrollNotice::Kind::update)); });
        connect(bar, &QScrollBar::rangeChanged, this, [this] { handleScroll(currentNotice(ScrollNotice::Kind::metrics)); });
        connect(bar, &QScrollBar::sliderReleased, this, [this] { handleScroll(currentNotice(ScrollNotice::Kind::end)); });
        watch(child_->viewport());
    }
    attach();
    syncIndicators();
    layoutIndicators();
}

// The overlay and footer end timers capture a plain this, and the clock is shared and may outlive
// the frame, so they must be cancelled here. The short content check has no stored id; its
// QPointer turns it into a no-op once the frame is gone.
EasyRefresher::~EasyRefresher() {
    cancel(headerTimer_);
    cancel(footerTimer_);
    cancel(overlayEnd_);
    cancel(footerEnd_);
    cancel(wheelSettle_);
    detach();
}

// --- controller ------------------------------------------------------------------------------

void EasyRefresher::attach() {
    if (!controller_) return;
    // The action captures this, so detach has to take it back before the frame goes away.
    controller_->attach(this, [this] { refresh(); });
    connect(controller_, &EasyRefreshController::changed, this, &EasyRefresher::followController);
}

void EasyRefresher::detach() {
    if (!controller_) return;
    controller_->detach(this);
    disconnect(controller_, nullptr, this, nullptr);
}

void EasyRefresher::setController(EasyRefreshController *controller) {
    // Setting the same controller again must not drop and rebuild the connection. For a new one,
    // detach runs first because it works on the old controller_.
    if (controller == controller_) return;
    detach();
    controller_ = controller;
    attach();
}

void EasyRefresher::followController() {
    if (!controller_) return;
    // Compares the controller's phases with the frame's own copies. When the frame itself set the
    // phase, its copy is already equal, so the echo of its own change starts no collapse and no
    // animation.
    const HPhase header = controller_->headerPhase();
    if (header != header_) {
        header_ = header;
        if (header == HPhase::completed || header == HPhase::failed) collapseHeader();
    }
    const FPhase footer = controller_->footerPhase();
    if (footer != footer_) {
        const FPhase previous = footer_;
        footer_ = footer;
        // The footer vanishes at once; the animation is only rewound for its next showing.
        if (footer == FPhase::idle && previous == FPhase::loading) {
            playFooter(false);
            // The page arrived while the footer was busy, so its rows' resize asked for nothing:
            // a list that is still short asks for the next one now.
            if (options_.hasMore) scheduleShortContentCheck();
        }
        if (footer == FPhase::noMore || footer == FPhase::failed) collapseFooter();
    }
    syncIndicators();
}

void EasyRefresher::collapseHeader() {
    // The result stays readable for 700 ms, then fades out for 260 ms, so the header is idle again
    // 960 ms after completed or failed. Until then refresh() and pulls are ignored.
    cancel(headerTimer_);
    headerTimer_ = clock_->schedule(headerCollapseMs, [self = QPointer(this)] {
        if (!self) return;
        self->headerTimer_ = 0;
        self->playOverlay(false, [self] {
            if (!self) return;
            // The frame's copy goes idle before the controller's, so the changed signal this
            // causes finds nothing to do in followController.
            self->header_ = HPhase::idle;
            self->setPull(0);
            if (self->controller_) self->controller_->setHeaderPhase(HPhase::idle);
            self->syncIndicators();
        });
    });
}

void EasyRefresher::collapseFooter() {
    // The flag lets triggerLoadMore and retryLoad call off the collapse without touching the
    // timer: the timer still fires but finds the flag cleared. Undisturbed, the footer is idle
    // after 1400 + 320 = 1720 ms.
    footerCollapsePending_ = true;
    cancel(footerTimer_);
    footerTimer_ = clock_->schedule(footerCollapseMs, [self = QPointer(this)] {
        if (!self) return;
        self->footerTimer_ = 0;
        if (!self->footerCollapsePending_) return;
        self->footerCollapsePending_ = false;
        // The phase may have moved on while the timer ran; only an end or a failure still on show
        // is collapsed.
        if (self->footer_ != FPhase::noMore && self->footer_ != FPhase::failed) return;
        // Remembered now because footer_ is already idle by the time the end action needs to know
        // which of the two it was.
        const bool wasNoMore = self->footer_ == FPhase::noMore;
        self->playFooter(false, [self, wasNoMore] {
            if (!self) return;
            self->footer_ = FPhase::idle;
            if (self->controller_) self->controller_->setFooterPhase(FPhase::idle);
            self->syncIndicators();
            // The list started over while the end was still on show: a short one asks again.
            // (A failed page waits for its retry.)
            if (wasNoMore && self->options_.hasMore) self->scheduleShortContentCheck();
        });
    });
}

// --- animations ------------------------------------------------------------------------------

// Starting an animation drops the end action of the one it interrupts.
void EasyRefresher::playOverlay(bool forward, std::function<void()> onEnd) {
    // Without this, the end action of an interrupted fade-out would still run and set the phase to
    // idle in the middle of the new showing.
    cancel(overlayEnd_);
    overlayAnimation_->stop();
    if (forward) {
        overlayAnimation_->setEasingCurve(QEasingCurve::OutCubic);
        overlayAnimation_->setDirection(QAbstractAnimation::Forward);
        overlayAnimation_->setCurrentTime(0);
    } else {
        overlayAnimation_->setEasingCurve(QEasingCurve::InCubic);
        // A stopped animation that is started backward begins at its end, so the opacity runs from
        // 1 to 0 without setting the time here.
        overlayAnimation_->setDirection(QAbstractAnimation::Backward);
    }
    overlayAnimation_->start();
    // The end action runs on clock_ instead of the animation's finished signal, so a clock passed
    // to the constructor decides when phases change.
    if (onEnd)
        overlayEnd_ = clock_->schedule(overlayAnimationMs, [this, fn = std::move(onEnd)] {
            // Cleared before fn runs: if fn starts another animation, the id stored by that call
            // must not be wiped afterwards.
            overlayEnd_ = 0;
            fn();
        });
}

void EasyRefresher::playFooter(bool forward, std::function<void()> onEnd) {
    // Same scheme as playOverlay, with its own timer id, so header and footer animations never
    // cancel each other. A load that starts during the fade-out drops the action that would have
    // set the footer idle.
    cancel(footerEnd_);
    footerAnimation_->stop();
    if (forward) {
        footerAnimation_->setEasingCurve(QEasingCurve::OutCubic);
        footerAnimation_->setDirection(QAbstractAnimation::Forward);
        footerAnimation_->setCurrentTime(0);
    } else {
        footerAnimation_->setEasingCurve(QEasingCurve::InCubic);
        footerAnimation_->setDirection(QAbstractAnimation::Backward);
    }
    footerAnimation_->start();
    if (onEnd)
        footerEnd_ = clock_->schedule(footerAnimationMs, [this, fn = std::move(onEnd)] {
            footerEnd_ = 0;
            fn();
        });
}

void EasyRefresher::cancel(int &timerId) {
    // An id of 0 means that no timer is pending. Resetting it here makes a second cancel harmless.
    if (timerId) clock_->cancel(timerId);
    timerId = 0;
}

// --- scrolling -------------------------------------------------------------------------------

void EasyRefresher::handleScroll(const ScrollNotice &notice) {
    if (notice.axis != Qt::Vertical) return;
    using Kind = ScrollNotice::Kind;

    // Loading is looked at before the header checks below, so the next page can be requested while
    // a refresh is running or with pull-to-refresh turned off.
    if (options_.hasMore && (notice.kind == Kind::update || notice.kind == Kind::end)) nearEndCheck(notice);
    // A maximum of 0 means the rows fit into the viewport, so the user can never scroll to the end
    // and the frame has to ask by itself. A viewport height of 0 is not laid out yet and proves
    // nothing.
    if (notice.kind == Kind::metrics && options_.hasMore && footer_ == FPhase::idle && notice.maxExtent == 0 &&
        notice.viewportExtent > 0)
        scheduleShortContentCheck();

    if (!options_.enableRefresh) return;
    // From refreshing until the collapse has finished, scrolling must not change the header phase.
    if (header_ != HPhase::idle && header_ != HPhase::dragging && header_ != HPhase::armed) return;

    double d = 0;
    if (notice.kind == Kind::overscroll)
        d = notice.overscroll < 0 ? -notice.overscroll : 0;
    else
        d = std::max(0.0, notice.minExtent - notice.pixels);

    // With the default options the pull is capped at 1.6 * 72 = 115.2. A distance of 67 is
    // dragging, 68 is armed, and pulling back below 68 returns to dragging.
    if (d > 0) {
        d = std::min(d, 1.6 * options_.headerExtent);
        setPull(d);
        const HPhase next = d >= options_.triggerDistance ? HPhase::armed : HPhase::dragging;
        if (next != header_) {
            header_ = next;
            syncIndicators();
        }
        // Let go while the list settles back.
        if (header_ == HPhase::armed && notice.kind == Kind::update && !notice.dragging) commitRefresh();
        return;
    }
    // While the button is held, a metrics or update notice without any pull must not end the
    // gesture; only an end notice may.
    if (pointerDown_) {
        if (notice.kind == Kind::end) releasePull();
        return;
    }
    releasePull();
}

void EasyRefresher::releasePull() {
    // An armed pull becomes a refresh, a shorter one springs back to idle. In the other phases
    // nothing happens, so repeated calls are harmless.
    if (header_ == HPhase::armed) {
        commitRefresh();
    } else if (header_ == HPhase::dragging) {
        header_ = HPhase::idle;
        setPull(0);
        syncIndicators();
    }
}

void EasyRefresher::commitRefresh() {
    // The action comes last because the screen may report its result at once, and by then both
    // phases must already say refreshing, or the result would be overwritten.
    setPull(options_.triggerDistance);
    header_ = HPhase::refreshing;
    if (controller_) controller_->setHeaderPhase(HPhase::refreshing);
    playOverlay(true);
    syncIndicators();
    if (onRefresh_) onRefresh_();
}

void EasyRefresher::refresh() {
    // Ignores a second request while a pull, a refresh or its collapse is in progress. The
    // enableRefresh option is not consulted here; it hides the chip and stops pulls.
    if (header_ != HPhase::idle) return;
    commitRefresh();
}

void EasyRefresher::nearEndCheck(const ScrollNotice &notice) {
    if (footer_ != FPhase::idle) return;
    // With the default offset of 160 and a maximum of 1000, an offset of 841 leaves 159 and asks
    // for a page, while 840 leaves 160 and does not. At the very top nothing is asked unless the
    // maximum is 0, so opening a slightly longer list loads no second page.
    const double remaining = std::max(0.0, notice.maxExtent - notice.pixels);
    if (remaining < options_.loadMoreOffset && (notice.pixels > notice.minExtent || notice.maxExtent == 0)) {
        // Reached within the spacing after the last load: a wheel at the end moves nothing more,
        // so the end is looked at again once the spacing has passed instead of being dropped.
        if (lastLoadTrigger_ && clock_->nowMs() - *lastLoadTrigger_ < loadMoreSpacingMs) {
            scheduleShortContentCheck();
            return;
        }
        triggerLoadMore();
    }
}

void EasyRefresher::scheduleShortContentCheck() {
    // After the frame in which the size changed, never during layout.
    // It asks only if the content is still short once laid out: on a busy machine the check can
    // come before the rows just added have their height.
    // A check right after a load waits out the spacing between two loads rather than being dropped.
    const qint64 sinceLoad = lastLoadTrigger_ ? clock_->nowMs() - *lastLoadTrigger_ : qint64(loadMoreSpacingMs);
    // A load started 300 ms ago gives a wait of 500 ms. With no load yet, sinceLoad equals the
    // spacing and the wait is 0. Several checks may be queued; once one has started a load, the
    // others stop at the footer phase.
    const int wait = int(std::max<qint64>(0, loadMoreSpacingMs - sinceLoad));
    clock_->schedule(wait, [self = QPointer(this)] {
        if (!self || !self->child_) return;
        // Delivers pending layout requests now, so the scroll range read below includes rows just
        // added. That can run other widgets' code, hence the second check that the frame still
        // exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!self) return;
        // Still short, or still at its end, once laid out.
        const ScrollNotice now = self->currentNotice(ScrollNotice::Kind::metrics);
        // The same distance rule as in nearEndCheck, read afresh because the list may have moved
        // or grown since the check was scheduled.
        const bool atEnd = now.pixels > now.minExtent && now.maxExtent - now.pixels < self->options_.loadMoreOffset;
        if (now.maxExtent > 0 && !atEnd) return;
        if (self->footer_ != FPhase::idle || !self->options_.hasMore) return;
        // A timer may fire a little early; within the spacing the check waits again.
        if (self->lastLoadTrigger_ && self->clock_->nowMs() - *self->lastLoadTrigger_ < loadMoreSpacingMs) {
            self->scheduleShortContentCheck();
            return;
        }
        self->triggerLoadMore();
    });
}

void EasyRefresher::triggerLoadMore() {
    const qint64 now = clock_->nowMs();
    // The spacing counts from the start of the previous load, not from its result. If a page
    // arrives after 200 ms, the next request is possible 600 ms later.
    if (lastLoadTrigger_ && now - *lastLoadTrigger_ < loadMoreSpacingMs) return;
    lastLoadTrigger_ = now;
    // Calls off a collapse still waiting from an earlier result, and playFooter drops a fade-out
    // under way; either would set the footer idle during this load.
    footerCollapsePending_ = false;
    playFooter(true);
    footer_ = FPhase::loading;
    if (controller_) controller_->setFooterPhase(FPhase::loading);
    syncIndicators();
    // Called last, so a screen that answers immediately finds the loading phase already set.
    if (onLoad_) onLoad_();
}

void EasyRefresher::retryLoad() {
    // A custom retry takes over completely: the phase, the spacing and the pending collapse are
    // left as they are.
    if (onLoadRetry_) {
        onLoadRetry_();
        return;
    }
    if (footer_ != FPhase::failed) return;
    footerCollapsePending_ = false;
    footer_ = FPhase::idle;
    if (controller_) controller_->setFooterPhase(FPhase::idle);
    // Without the reset, a load that failed within 800 ms would make triggerLoadMore return early
    // and the tap would do nothing.
    lastLoadTrigger_.reset();
    triggerLoadMore();
}

void EasyRefresher::setPull(double distance) {
    // Listeners are told about real changes only; a pull held at its cap repeats the same value.
    if (distance == pull_) return;
    pull_ = distance;
    Q_EMIT pullDistanceChanged(pull_);
}

void EasyRefresher::setPointerDown(bool down) { pointerDown_ = down; }

ScrollNotice EasyRefresher::currentNotice(ScrollNotice::Kind kind) const {
    ScrollNotice notice;
    notice.kind = kind;
    // Without a child the extents stay 0, and the viewport height of 0 keeps handleScroll from
    // scheduling a load.
    if (!child_) return notice;
    const QScrollBar *bar = child_->verticalScrollBar();
    notice.pixels = bar->value();
    notice.minExtent = bar->minimum();
    notice.maxExtent = bar->maximum();
    notice.viewportExtent = child_->viewport()->height();
    return notice;
}

// --- options ---------------------------------------------------------------------------------

void EasyRefresher::setEnableRefresh(bool enable) {
    if (enable == options_.enableRefresh) return;
    options_.enableRefresh = enable;
    syncIndicators();
}

void EasyRefresher::setHasMore(bool hasMore) {
    if (hasMore == options_.hasMore) return;
    options_.hasMore = hasMore;
    syncIndicators();
    // A list that is already short sends no new scroll report, so its missing rows have to be
    // looked for here.
    if (hasMore && child_) handleScroll(currentNotice(ScrollNotice::Kind::metrics));
}

// --- pointer and wheel on the content --------------------------------------------------------

void EasyRefresher::watch(QObject *object) {
    // Mouse events go to the innermost widget, so the filter sits on the whole subtree. Widgets
    // added later arrive through ChildAdded; installing the filter again on the same object does
    // not double it.
    object->installEventFilter(this);
    for (QWidget *w : object->findChildren<QWidget *>()) w->installEventFilter(this);
}

bool EasyRefresher::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *child = static_cast<QChildEvent *>(event)->child(); child && child->isWidgetType()) watch(child);
        break;
    case QEvent::Resize:
        // The viewport or the content resized: the scroll metrics changed.
        if (child_ && (watched == child_->viewport() || watched->parent() == child_->viewport()))
            handleScroll(currentNotice(ScrollNotice::Kind::metrics));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // The result is false, so the content still receives its own presses, moves and releases.
        return handlePointer(watched, event);
    case QEvent::Wheel:
        // A wheel event travels up from the widget under the cursor; act once, at the viewport.
        if (child_ && watched == child_->viewport()) return handleWheel(event);
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

bool EasyRefresher::handlePointer(QObject *, QEvent *event) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    // Global coordinates, because events can come from different widgets inside the content and
    // must be comparable with the press.
    const QPoint global = mouse->globalPosition().toPoint();
    const QScrollBar *bar = child_ ? child_->verticalScrollBar() : nullptr;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // An unhandled press travels up through the parents and passes this filter again;
        // pointerDown_ lets only the first one set the start point.
        if (mouse->button() != Qt::LeftButton || pointerDown_) break;
        setPointerDown(true);
        pressGlobal_ = global;
        pressAtTop_ = bar && bar->value() == bar->minimum();
        mousePulling_ = false;
        break;
    case QEvent::MouseMove: {
        if (!pointerDown_ || !(mouse->buttons() & Qt::LeftButton)) break;
        const QPoint delta = global - pressGlobal_;
        if (!mousePulling_) {
            const bool canPull = options_.enableRefresh && pressAtTop_ &&
                                 (header_ == HPhase::idle || header_ == HPhase::dragging || header_ == HPhase::armed);
            // A drag of 8 pixels is still a tap and 9 is a pull, provided it goes down more than
            // sideways. Once mousePulling_ is set, the direction no longer matters.
            if (!canPull || delta.y() <= kPullSlop || std::abs(delta.y()) <= std::abs(delta.x())) break;
            mousePulling_ = true;
        }
        ScrollNotice notice = currentNotice(ScrollNotice::Kind::overscroll);
        // The whole way from the press counts, including the slop. Negative values point past the
        // top, so 70 pixels down become -70, which arms the default trigger.
        notice.overscroll = -std::max(0, delta.y());
        notice.dragging = true;
        handleScroll(notice);
        break;
    }
    case QEvent::MouseButtonRelease:
        if (mouse->button() != Qt::LeftButton || !pointerDown_) break;
        // Cleared before the end notice, so handleScroll already treats the pointer as released.
        setPointerDown(false);
        if (mousePulling_) {
            mousePulling_ = false;
            handleScroll(currentNotice(ScrollNotice::Kind::end));
        }
        break;
    default: break;
    }
    return false;
}

bool EasyRefresher::handleWheel(QEvent *event) {
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!options_.enableRefresh || !child_) return false;
    // Returning false leaves the event to the list, which scrolls as usual while a refresh is on
    // show.
    if (header_ != HPhase::idle && header_ != HPhase::dragging && header_ != HPhase::armed) return false;
    const QScrollBar *bar = child_->verticalScrollBar();
    // Touchpads may report pixels, which are used directly. A wheel notch has an angle of 120 and
    // counts as 20, so three notches give 60 and a fourth gives 80, past the default trigger of
    // 68.
    const double delta = !wheel->pixelDelta().isNull() ? wheel->pixelDelta().y()
                                                       : wheel->angleDelta().y() / 120.0 * kWheelNotch;
    // A pull starts only with an upward turn at the top. Once started, downward turns shorten it
    // instead of scrolling the list, until it reaches 0.
    if (wheelPull_ <= 0) {
        if (delta <= 0 || bar->value() != bar->minimum()) return false;
    }
    wheelPull_ = std::max(0.0, wheelPull_ + delta);
    ScrollNotice notice = currentNotice(ScrollNotice::Kind::overscroll);
    notice.overscroll = -wheelPull_;
    notice.dragging = true;
    handleScroll(notice);

    // A wheel has no release, so the pull counts as let go when no further event comes for 180 ms.
    // Each event restarts that wait; the end of a scroll gesture or a pull back to 0 settles at
    // once.
    cancel(wheelSettle_);
    const auto settle = [self = QPointer(this)] {
        if (!self) return;
        self->wheelSettle_ = 0;
        self->wheelPull_ = 0;
        self->handleScroll(self->currentNotice(ScrollNotice::Kind::end));
    };
    if (wheel->phase() == Qt::ScrollEnd || wheelPull_ <= 0)
        settle();
    else
        wheelSettle_ = clock_->schedule(wheelSettleMs, settle);
    return true;
}

// --- indicators ------------------------------------------------------------------------------

void EasyRefresher::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layoutIndicators();
}

void EasyRefresher::layoutIndicators() {
    // Both headers cover the same band at the top and only one of them shows at a time. The footer
    // gets the full size because it computes its own position.
    const int band = int(std::round(options_.headerExtent));
    pullHeader_->setGeometry(0, 0, width(), band);
    statusHeader_->setGeometry(0, 0, width(), band);
    const QSize chip = chip_->sizeHint();
    chip_->setGeometry(width() - 14 - chip.width(), 10, chip.width(), chip.height());
    footerPill_->place(size());
}

void EasyRefresher::syncIndicators() {
    // With refresh enabled, each header phase shows exactly one of the pull header, the status
    // header and the chip. Disabling it hides all three without changing the phase.
    const bool pulling = options_.enableRefresh && (header_ == HPhase::dragging || header_ == HPhase::armed);
    const bool status = options_.enableRefresh &&
                        (header_ == HPhase::refreshing || header_ == HPhase::completed || header_ == HPhase::failed);
    pullHeader_->setVisible(pulling);
    if (pulling) pullHeader_->setPull(pull_, options_.triggerDistance, options_.headerExtent);
    if (status)
        statusHeader_->setStatus(header_ == HPhase::refreshing  ? StatusHeader::Status::refreshing
                                 : header_ == HPhase::completed ? StatusHeader::Status::updated
                                                                : StatusHeader::Status::failed);
    statusHeader_->setVisible(status);
    chip_->setVisible(options_.enableRefresh && header_ == HPhase::idle);

    // Without further pages the footer stays hidden, whatever its phase.
    const bool footer = options_.hasMore && footer_ != FPhase::idle;
    if (footer)
        footerPill_->setStatus(footer_ == FPhase::loading  ? LoadFooter::Status::loading
                               : footer_ == FPhase::noMore ? LoadFooter::Status::noMore
                                                           : LoadFooter::Status::failed);
    footerPill_->setVisible(footer);
    // The indicators are siblings of the content, so they are raised to be drawn above it.
    for (QWidget *layer : {static_cast<QWidget *>(pullHeader_), static_cast<QWidget *>(statusHeader_),
                           static_cast<QWidget *>(chip_), static_cast<QWidget *>(footerPill_)})
        if (layer->isVisible()) layer->raise();
}

QString EasyRefresher::headerText() const {
    // isVisibleTo ignores whether the frame itself is on screen, so the text can be read from a
    // frame that was never shown.
    if (pullHeader_->isVisibleTo(this)) return pullHeader_->text();
    if (statusHeader_->isVisibleTo(this)) return statusHeader_->text();
    return {};
}

QString EasyRefresher::footerText() const { return footerPill_->isVisibleTo(this) ? footerPill_->text() : QString(); }

bool EasyRefresher::isChipVisible() const { return chip_->isVisibleTo(this); }

QWidget *EasyRefresher::refreshChip() const { return chip_; }

QWidget *EasyRefresher::footerWidget() const { return footerPill_; }

#include "moc_easy_refresher.cpp"
