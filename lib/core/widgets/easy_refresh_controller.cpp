/*
 * Holds the phases of a refresh header and a paging footer and announces each change through
 * changed(). A frame attaches itself with the action to run; requestRefresh() starts that action,
 * and refreshEnded() or loadEnded() turns the outcome into phases. dispose() is final: afterwards
 * no call changes a phase or attaches a frame.
 */
#include "core/widgets/easy_refresh_controller.h"

EasyRefreshController::EasyRefreshController(QObject *parent) : QObject(parent) {}

void EasyRefreshController::setHeaderPhase(HPhase phase) {
    if (disposed_ || phase == header_) return;
    header_ = phase;
    Q_EMIT changed();
}

void EasyRefreshController::setFooterPhase(FPhase phase) {
    if (disposed_ || phase == footer_) return;
    footer_ = phase;
    Q_EMIT changed();
}

void EasyRefreshController::requestRefresh() {
    if (disposed_ || !refresh_) return;
    // A copy: the action may detach the frame while it runs.
    const auto action = refresh_;
    action();
}

void EasyRefreshController::refreshCompleted(bool resetFooterState) {
    setHeaderPhase(HPhase::completed);
    if (resetFooterState) setFooterPhase(FPhase::idle);
}

void EasyRefreshController::refreshFailed() { setHeaderPhase(HPhase::failed); }

void EasyRefreshController::loadComplete() { setFooterPhase(FPhase::idle); }

void EasyRefreshController::loadNoData() { setFooterPhase(FPhase::noMore); }

void EasyRefreshController::loadFailed() { setFooterPhase(FPhase::failed); }

// A failed refresh leaves the footer as it was. A successful one resets it to idle and, with no
// more pages, then sets noMore.
void EasyRefreshController::refreshEnded(bool failed, bool morePages) {
    if (failed) {
        refreshFailed();
        return;
    }
    refreshCompleted(true);
    if (!morePages) loadNoData();
}

void EasyRefreshController::loadEnded(bool failed, bool morePages) {
    if (failed)
        loadFailed();
    else if (morePages)
        loadComplete();
    else
        loadNoData();
}

void EasyRefreshController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    frame_ = nullptr;
    refresh_ = nullptr;
    disconnect(this, &EasyRefreshController::changed, nullptr, nullptr);
}

void EasyRefreshController::attach(const QObject *frame, std::function<void()> refresh) {
    if (disposed_) return;
    frame_ = frame;
    refresh_ = std::move(refresh);
}

// If a new frame attached before the old one detaches, the late call does not match and the new
// action stays.
void EasyRefreshController::detach(const QObject *frame) {
    if (frame_ != frame) return;
    frame_ = nullptr;
    refresh_ = nullptr;
}

#include "moc_easy_refresh_controller.cpp"
