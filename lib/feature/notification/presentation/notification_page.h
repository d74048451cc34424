#pragma once

// The seller's notification inbox: tab chips, a paged list with pull-down refresh, read marks and
// a tap that opens what an entry points to.

#include "core/widgets/breakpoints.h"
#include "feature/notification/domain/notification_item.h"
#include "feature/notification/presentation/notification_list_cubit.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class EasyRefreshController;
class EasyRefresher;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace notification {

class NotificationBadgeCubit;
class NotificationEmptyState;
class NotificationErrorState;
class NotificationSkeleton;
class NotificationTabsRow;
class NotificationTile;

// The screen types of the inbox, by the window's size (the seller shell's breakpoints).
using NotificationLayout = WindowLayout;
NotificationLayout notificationLayoutFor(QSize windowSize);
// The horizontal inset of the page: 12, 20, 28 and 36.
int pageInsetOf(NotificationLayout layout);

// The inbox view below the page: header bar, tabs row and the paged list frame. It owns the
// frame's controller and disposes it when it goes.
class NotificationView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSkeletonRows = 6;

    NotificationView(std::shared_ptr<NotificationListCubit> cubit, QWidget *parent = nullptr);
    ~NotificationView() override;

    EasyRefreshController *controller() const { return controller_; }
    EasyRefresher *refresher() const { return refresher_; }
    QScrollArea *list() const { return list_; }
    NotificationTabsRow *tabsRow() const { return tabs_; }
    QToolButton *markAllButton() const { return markAll_; }
    QToolButton *backButton() const { return back_; }
    QWidget *headerBar() const { return header_; }
    bool isHeaderElevated() const;
    QList<NotificationTile *> tiles() const;
    QList<NotificationSkeleton *> skeletons() const;
    NotificationEmptyState *emptyState() const;
    NotificationErrorState *errorState() const;
    NotificationLayout layoutKind() const { return layout_; }
    int pageInset() const { return pageInsetOf(layout_); }
    // Space above the first tile: room for the frame's refresh chip where it would cover a tile.
    int listTopMargin() const;

    // The header's action: asks first, then marks everything read and says so.
    QCoro::Task<> confirmMarkAllRead();
    // A tap on an entry: marks it read without waiting and opens what it points to.
    void handleTap(const NotificationItem &item);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    enum class Mode { none, skeleton, error, empty, list };

    static Mode modeFor(const NotificationListState &state);
    void render(const NotificationListState &previous, const NotificationListState &state, bool first);
    void afterLoad(const NotificationListState &previous, const NotificationListState &state);
    void showMode(Mode mode, const NotificationListState &state);
    void syncTiles(const QList<NotificationItem> &items);
    NotificationTile *makeTile(const NotificationItem &item);
    void navigate(const NotificationItem &item);
    void applyLayout();
    void updateBackButton();
    void updateElevation();

    std::shared_ptr<NotificationListCubit> cubit_;
    EasyRefreshController *controller_ = nullptr;
    NotificationLayout layout_ = NotificationLayout::desktop;

    QWidget *header_ = nullptr;
    QToolButton *back_ = nullptr;
    QToolButton *markAll_ = nullptr;
    QWidget *shadow_ = nullptr;
    NotificationTabsRow *tabs_ = nullptr;
    EasyRefresher *refresher_ = nullptr;
    QScrollArea *list_ = nullptr;
    QVBoxLayout *listColumn_ = nullptr;   // the scroll content's layout
    QPointer<QWidget> modeBody_;
    Mode mode_ = Mode::none;
    NotificationTab emptyTab_ = NotificationTab::all;
    QString errorText_;
    QVBoxLayout *tilesColumn_ = nullptr;  // in list mode
    QList<QPointer<NotificationTile>> tiles_;
};

// The inbox page (section "/notifications" of the seller shell, and the bell of its app bar).
// It builds its list holder from the locator's repository and the badge holder in scope, starts
// loading at once and closes the holder when it goes. The badge holder is not its own. Without
// a repository in the locator it only says so, and has no list holder and no view.
class NotificationPage final : public QWidget {
    Q_OBJECT
public:
    // `badge` null: the badge holder in scope above `parent`, or none.
    explicit NotificationPage(QWidget *parent = nullptr, std::shared_ptr<NotificationBadgeCubit> badge = nullptr);
    ~NotificationPage() override;

    const std::shared_ptr<NotificationListCubit> &cubit() const { return cubit_; }
    const std::shared_ptr<NotificationBadgeCubit> &badge() const { return badge_; }
    NotificationView *view() const { return view_; }

    static std::shared_ptr<NotificationBadgeCubit> tryReadBadgeCubit(const QWidget *from);

private:
    std::shared_ptr<NotificationBadgeCubit> badge_;
    std::shared_ptr<NotificationListCubit> cubit_;
    NotificationView *view_ = nullptr;
};

} // namespace notification
