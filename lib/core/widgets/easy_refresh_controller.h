#pragma once

#include <QObject>

#include <functional>

// Phases of the paged list frame's pull header.
enum class HPhase { idle, dragging, armed, refreshing, completed, failed };

// Phases of the paged list frame's load-more footer.
enum class FPhase { idle, loading, noMore, failed };

// What a list screen tells its paged list frame about each load, and how it asks the frame for
// a refresh from code. The screen (or RefreshBloc) owns it; it outlives the frames that use it.
class EasyRefreshController final : public QObject {
    Q_OBJECT
public:
    explicit EasyRefreshController(QObject *parent = nullptr);

    HPhase headerPhase() const { return header_; }
    FPhase footerPhase() const { return footer_; }
    // Changing a phase notifies the listeners; setting the current value does nothing.
    void setHeaderPhase(HPhase phase);
    void setFooterPhase(FPhase phase);

    // Runs the attached frame's programmatic refresh; nothing without a frame.
    void requestRefresh();
    void refreshCompleted(bool resetFooterState = false);
    void refreshFailed();
    // A further page arrived and more may follow.
    void loadComplete();
    void loadNoData();
    void loadFailed();
    // How a refresh or a further page ended, in one call: failed, else whether more pages follow.
    void refreshEnded(bool failed, bool morePages);
    void loadEnded(bool failed, bool morePages);

    // Forgets the attached frame and stops notifying; every later call is ignored.
    void dispose();
    bool isDisposed() const { return disposed_; }

    // Used by the frame: its programmatic refresh, attached while it shows this controller.
    void attach(const QObject *frame, std::function<void()> refresh);
    // Clears the action only when `frame` is the one attached.
    void detach(const QObject *frame);
    bool hasAttachedFrame() const { return bool(refresh_); }

Q_SIGNALS:
    void changed();

private:
    HPhase header_ = HPhase::idle;
    FPhase footer_ = FPhase::idle;
    const QObject *frame_ = nullptr;
    std::function<void()> refresh_;
    bool disposed_ = false;
};
