#pragma once

#include "feature/platform_notification/domain/platform_notification_records.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

class BusySpinner;
class QLabel;
class QPushButton;

namespace platform_notification {

class HistoryCubit;
class NotificationPreviewCard;

// One broadcast of the history as the list held it: its look on the phone, status, audience,
// times, delivery per app and error; a scheduled one can be cancelled here. A cancel that went
// through closes the page; one that failed shows why and leaves the page open.
class HistoryDetailPage final : public QWidget {
    Q_OBJECT
public:
    HistoryDetailPage(PlatformNotification notification, std::shared_ptr<HistoryCubit> cubit, QWidget *parent = nullptr);

    const PlatformNotification &notification() const { return notification_; }
    NotificationPreviewCard *preview() const { return preview_; }
    // The texts of the badge row, in order.
    QStringList badgeTexts() const;
    // The key-value rows, in order.
    QList<std::pair<QString, QString>> rows() const;
    // Each delivery card's title and subtitle.
    QList<std::pair<QString, QString>> resultTexts() const;
    // The broadcast's own error box; null without an error.
    QLabel *errorBox() const { return errorBox_; }
    // Null unless the broadcast is scheduled.
    QPushButton *cancelButton() const { return cancel_; }
    bool cancelBusy() const;
    // Why the last cancel failed; hidden while there is none.
    QLabel *cancelError() const { return cancelError_; }

    QCoro::Task<> cancel();

private:
    void render();

    PlatformNotification notification_;
    std::shared_ptr<HistoryCubit> cubit_;
    NotificationPreviewCard *preview_ = nullptr;
    QWidget *badges_ = nullptr;
    QList<std::pair<QString, QString>> rows_;
    QList<std::pair<QString, QString>> results_;
    QLabel *errorBox_ = nullptr;
    QPushButton *cancel_ = nullptr;
    BusySpinner *spinner_ = nullptr;
    QLabel *cancelError_ = nullptr;
    bool cancelling_ = false;
    bool reloadSeen_ = false;
};

} // namespace platform_notification
