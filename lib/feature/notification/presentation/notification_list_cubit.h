#pragma once

#include "core/state/cubit.h"
#include "core/state/page_loads.h"
#include "feature/notification/domain/notification_enums.h"
#include "feature/notification/domain/notification_item.h"
#include "feature/notification/domain/notification_repository.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace notification {

class NotificationBadgeCubit;

struct NotificationListState {
    bool initialLoading = true;
    bool refreshing = false;
    bool loadingMore = false;
    std::optional<QString> error;
    QList<NotificationItem> items;
    int page = 1;
    int totalPages = 0;
    int total = 0;
    int unreadCount = 0;
    NotificationTab tab = NotificationTab::all;

    bool operator==(const NotificationListState &) const = default;
};

// The inbox screen's list: pages of 20 for the current tab, read marks, and the badge kept in step.
class NotificationListCubit final : public Cubit<NotificationListState> {
public:
    // `badge` null when no badge holder is in scope.
    explicit NotificationListCubit(std::shared_ptr<NotificationRepository> repository,
                                   std::shared_ptr<NotificationBadgeCubit> badge = nullptr,
                                   NotificationListState initial = {});

    // The first page of the current tab; `refresh` true for a pull-down refresh.
    QCoro::Task<> load(bool refresh = false);
    QCoro::Task<> loadMore();
    QCoro::Task<> setTab(NotificationTab tab);
    QCoro::Task<> markAsRead(NotificationItem item);
    QCoro::Task<> markAllAsRead();

    // The server's read filter of a tab, and the entries a tab keeps from each page.
    static std::optional<bool> readFilterOf(NotificationTab tab);
    static QList<NotificationItem> keepForTab(NotificationTab tab, const QList<NotificationItem> &items);

private:
    std::shared_ptr<NotificationRepository> repository_;
    std::shared_ptr<NotificationBadgeCubit> badge_;
    // A new first-page load (tab change, refresh) makes older answers stale, load-more ones included.
    PageLoads pages_;

    std::function<QCoro::Task<data::NotificationListResult>()> pageRequest(int page, NotificationTab tab) const;
    void takeAnswer(PageAnswer<data::NotificationListResult> answer, quint64 askedAt, NotificationTab tab, bool append);

    // A read mark the server may not have applied yet when a list request left. A page that
    // answers a request sent before the mark was confirmed still shows the entry unread, so the
    // mark is laid over it again.
    struct LocalMark {
        QString id;  // empty: every entry up to `at` (mark all)
        QDateTime at;
        std::optional<quint64> confirmedAt;  // in `sequence_` steps
    };
    QList<LocalMark> marks_;
    quint64 sequence_ = 0;

    // Lays the marks over a page of `tab` asked for at `askedAt`; returns how many unread entries
    // it turned read (or, on the unread tab, took out for a mark-all).
    int applyLocalMarks(QList<NotificationItem> &items, quint64 askedAt, NotificationTab tab) const;
    // Marks the server had confirmed before `askedAt` show in every later page by themselves.
    void forgetMarksBefore(quint64 askedAt);
};

} // namespace notification
