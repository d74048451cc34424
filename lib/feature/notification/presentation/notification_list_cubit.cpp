/*
 * Holds the paged inbox list and keeps local read marks consistent with list answers that were
 * asked for before the server knew of them. Loads take a step number from `sequence_`, send a
 * request through `pageRequest`, and pass the answer to `takeAnswer`, which filters it for the tab
 * and lays the pending marks over it. The mark methods draw their confirmation steps from the same
 * counter, so comparing two numbers tells whether a page can already contain a mark. State reaches
 * listeners through `emit`, and after a suspension the coroutines check `isClosed()` before
 * touching it.
 */
#include "feature/notification/presentation/notification_list_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/state/await_page.h"
#include "feature/notification/presentation/notification_badge_cubit.h"

#include <QDateTime>

#include <algorithm>

namespace notification {

using data::NotificationListResult;

NotificationListCubit::NotificationListCubit(std::shared_ptr<NotificationRepository> repository,
                                             std::shared_ptr<NotificationBadgeCubit> badge,
                                             NotificationListState initial)
    : Cubit(std::move(initial)), repository_(std::move(repository)), badge_(std::move(badge)) {}

// Only the unread tab is narrowed by the request. The order and system tabs ask for unfiltered
// pages and are narrowed afterwards in `keepForTab`.
std::optional<bool> NotificationListCubit::readFilterOf(NotificationTab tab) {
    if (tab == NotificationTab::unread) return false;
    return std::nullopt;
}

// Runs on one page at a time, so a tab can show fewer entries than the page held: 20 entries with
// 3 orders among them give the order tab 3. `page` and `totalPages` still count the unfiltered
// pages.
QList<NotificationItem> NotificationListCubit::keepForTab(NotificationTab tab, const QList<NotificationItem> &items) {
    QList<NotificationItem> kept;
    for (const auto &item : items) {
        const auto category = item.category();
        switch (tab) {
        case NotificationTab::all:
        case NotificationTab::unread: kept.append(item); break;
        case NotificationTab::order:
            if (category == NotificationCategory::order) kept.append(item);
            break;
        case NotificationTab::system:
            // Promo entries belong to neither narrowed tab; they show up under all and unread
            // only.
            if (category != NotificationCategory::order && category != NotificationCategory::promo) kept.append(item);
            break;
        }
    }
    return kept;
}

int NotificationListCubit::applyLocalMarks(QList<NotificationItem> &items, quint64 askedAt, NotificationTab tab) const {
    int turned = 0;
    for (const LocalMark &mark : marks_) {
        // Skips a mark the server had confirmed before this page was asked for. With a mark
        // confirmed at step 7, a page asked for at step 5 still needs it, while one asked for at
        // step 8 does not. An unconfirmed mark applies whatever the step.
        if (mark.confirmedAt && *mark.confirmedAt < askedAt) continue;
        for (qsizetype i = 0; i < items.size();) {
            auto &entry = items[i];
            // An entry already read is not covered, so two marks on the same entry count it once.
            // For a mark-all, an entry without a creation time counts as old enough, and one
            // created after `at` stays unread.
            const bool covered = !entry.read && (mark.id.isEmpty() ? (!entry.createdAt || *entry.createdAt <= mark.at)
                                                                   : entry.id == mark.id);
            if (!covered) {
                ++i;
                continue;
            }
            ++turned;
            // The unread tab lists nothing a mark-all has read; a single mark stays in its place.
            if (mark.id.isEmpty() && tab == NotificationTab::unread) {
                // The next entry slides into position `i`, so the index must not advance here.
                items.removeAt(i);
                continue;
            }
            entry = entry.copyWith(true, mark.at);
            ++i;
        }
    }
    return turned;
}

// Marks still waiting for the server have no `confirmedAt` and are kept whatever their age.
void NotificationListCubit::forgetMarksBefore(quint64 askedAt) {
    marks_.removeIf([askedAt](const LocalMark &mark) { return mark.confirmedAt && *mark.confirmedAt < askedAt; });
}

QCoro::Task<> NotificationListCubit::load(bool refresh) {
    auto self = keepAlive();
    // Taken before the request leaves: a mark confirmed while the request is under way gets a
    // higher number and is still laid over the answer.
    const quint64 askedAt = ++sequence_;
    const auto step = pages_.first();
    if (auto spinning = withFirstPageSpinner(state(), refresh)) emit(std::move(*spinning));
    // The tab is fixed here so that the request and the filtering of its answer agree, even if the
    // state has moved on by then.
    const NotificationTab tab = state().tab;
    auto paging = awaitPage(step, pageRequest(1, tab));
    auto answer = co_await std::move(paging);
    // A stale answer leaves the state alone, since the newer first-page load ends the spinners
    // itself.
    if (isClosed() || !answer.current) co_return;
    const bool came = answer.value.has_value();
    takeAnswer(std::move(answer), askedAt, tab, false);
    // Only after `takeAnswer` has used the marks, and only when a page came. Answers to older
    // requests are stale by now, so none of them needs the dropped marks.
    if (came) forgetMarksBefore(askedAt);
}

QCoro::Task<> NotificationListCubit::loadMore() {
    auto self = keepAlive();
    // Before a first page has come, `page` is 1 and `totalPages` 0, so 1 < 0 is false and nothing
    // is requested. The same test stops at the last page, and `loadingMore` keeps a second request
    // from starting.
    const auto step = pages_.more(!state().loadingMore && state().page < state().totalPages);
    if (!step) co_return;
    const NotificationTab tab = state().tab;
    const int nextPage = state().page + 1;
    const quint64 askedAt = ++sequence_;
    emit(with(state(), [](auto &s) { s.loadingMore = true; }));
    auto paging = awaitPage(*step, pageRequest(nextPage, tab));
    auto answer = co_await std::move(paging);
    if (isClosed()) co_return;
    if (!answer.current) {
        // The list was reloaded meanwhile: this page belongs to the old one.
        emit(with(state(), [](auto &s) { s.loadingMore = false; }));
        co_return;
    }
    takeAnswer(std::move(answer), askedAt, tab, true);
}

// The request holds its own share of the repository and copies of its arguments, so it does not
// depend on this object.
std::function<QCoro::Task<NotificationListResult>()> NotificationListCubit::pageRequest(int page, NotificationTab tab) const {
    return [repository = repository_, page, tab] {
        return repository->list(page, NotificationListResult::kPageSize, readFilterOf(tab));
    };
}

namespace {

// A further page ends only its own spinner; a first page ends the others.
void settle(NotificationListState &s, bool append) {
    if (append) {
        s.loadingMore = false;
    } else {
        s.initialLoading = false;
        s.refreshing = false;
    }
}

} // namespace

void NotificationListCubit::takeAnswer(PageAnswer<NotificationListResult> answer, quint64 askedAt, NotificationTab tab,
                                       bool append) {
    // A failure changes only the spinners and the error. Entries and page numbers stay, so a
    // repeated load-more asks for the same page again.
    if (!answer.value) {
        const QString failure = errorMessage(answer.failure);
        emit(with(state(), [&](auto &s) {
            settle(s, append);
            s.error = failure;
        }));
        return;
    }
    const auto &page = *answer.value;
    QList<NotificationItem> items = keepForTab(tab, page.items);
    const int turned = applyLocalMarks(items, askedAt, tab);
    emit(with(state(), [&](auto &s) {
        settle(s, append);
        if (append) s.items.append(items);
        else s.items = std::move(items);
        s.page = page.page;
        s.totalPages = page.totalPages;
        s.total = page.total;
        // The server's count still includes the entries that the marks just turned: 5 unread with
        // 2 turned gives 3. The floor of 0 covers a server count lower than that.
        s.unreadCount = std::max(0, page.unreadCount - turned);
        s.error.reset();
    }));
}

QCoro::Task<> NotificationListCubit::setTab(NotificationTab tab) {
    auto self = keepAlive();
    if (tab == state().tab) co_return;
    // Resetting to page 1 of 0 blocks `loadMore` until the new tab's first page arrives, and
    // clearing the entries keeps the old tab's from showing under the new one.
    emit(with(state(), [tab](auto &s) {
        s.tab = tab;
        s.items.clear();
        s.page = 1;
        s.totalPages = 0;
    }));
    auto loading = load();
    co_await std::move(loading);
}

// Shows the entry as read before the server answers and takes that back on failure. The item is
// taken by value because the coroutine can outlast the caller's entry.
QCoro::Task<> NotificationListCubit::markAsRead(NotificationItem item) {
    auto self = keepAlive();
    if (item.read) co_return;
    const QString id = item.id;
    const QDateTime now = QDateTime::currentDateTime();
    emit(with(state(), [&](auto &s) {
        for (auto &entry : s.items)
            if (entry.id == id) entry = entry.copyWith(true, now);
        s.unreadCount = std::max(0, s.unreadCount - 1);
    }));
    // Recorded before the call goes out, without a confirmation step, so that a page arriving
    // meanwhile does not show the entry unread again.
    marks_.append(LocalMark{id, now, std::nullopt});
    if (badge_) badge_->onMarkRead(item.category());

    // C++ does not allow `co_await` inside a catch handler, and the rollback awaits the badge, so
    // the handler only sets a flag.
    bool failed = false;
    try {
        auto call = repository_->markAsRead(id);
        co_await std::move(call);
    } catch (const std::exception &) {
        failed = true;
    }
    if (isClosed()) co_return;
    // Looked up again after the wait, because `marks_` may have changed meanwhile. Confirmed marks
    // with the same id are passed over.
    const auto mine = std::find_if(marks_.begin(), marks_.end(),
                                   [&](const LocalMark &mark) { return mark.id == id && !mark.confirmedAt; });
    if (!failed) {
        // The mark stays after success: a page asked for at step 4 may still be on its way when
        // this becomes step 5. A later first page removes it.
        if (mine != marks_.end()) mine->confirmedAt = ++sequence_;
        co_return;
    }
    // Without this the mark would go on turning the entry read in later pages although the server
    // refused it.
    if (mine != marks_.end()) marks_.erase(mine);
    emit(with(state(), [&](auto &s) {
        bool restored = false;
        for (auto &entry : s.items) {
            if (entry.id != id || !entry.read) continue;
            entry = entry.copyWith(false);
            restored = true;
        }
        // The entry is unread again, and so counts again.
        if (restored) ++s.unreadCount;
    }));
    if (badge_) {
        auto refreshing = badge_->refresh();
        co_await std::move(refreshing);
    }
}

// Unlike a single mark, nothing changes on screen until the server has agreed, so a failure needs
// no rollback and only sets the error.
QCoro::Task<> NotificationListCubit::markAllAsRead() {
    auto self = keepAlive();
    // A clock time, not a `sequence_` step. It bounds the mark, so a notification created while
    // the call runs stays unread in later pages.
    const QDateTime askedAt = QDateTime::currentDateTime();
    std::optional<QString> failure;
    try {
        auto call = repository_->markAllAsRead();
        co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(with(state(), [&](auto &s) { s.error = failure; }));
        co_return;
    }
    // The empty id makes this a mark-all. It is confirmed already, and covers pages asked for
    // before this step whose answers are still to come.
    marks_.append(LocalMark{QString(), askedAt, ++sequence_});
    const QDateTime now = QDateTime::currentDateTime();
    emit(with(state(), [&](auto &s) {
        if (s.tab == NotificationTab::unread) {
            // Every entry of this tab is read now: none is left to list or to page through.
            s.items.clear();
            s.page = 1;
            s.totalPages = 0;
            s.total = 0;
        }
        for (auto &entry : s.items) entry = entry.copyWith(true, now);
        s.unreadCount = 0;
    }));
    if (badge_) badge_->onMarkAllRead();
}

} // namespace notification
