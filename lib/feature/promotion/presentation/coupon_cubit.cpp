/*
 * Runs the coupon requests against the repository and publishes their progress and results as
 * CouponState values. The accumulated list lives in coupons_, page_ and hasMore_, and successful
 * list loads emit a snapshot of it. Requests can overlap while a coroutine is suspended, so loads_
 * marks the newest full load and listVersion_ marks each change of the list; results that no
 * longer match are dropped. Changes to coupons go through runAction, which reloads the first page
 * after success.
 */
#include "feature/promotion/presentation/coupon_cubit.h"

#include "core/errors/error_message.h"
#include "feature/promotion/domain/repositories/promotion_repository.h"

#include <QStringList>

namespace promotion {

namespace coupon_cubit_detail {

QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// Lists only the ids, as in "[a1, b2]", which keeps the state's text short for long lists.
QString couponIds(const QList<Coupon> &coupons) {
    QStringList ids;
    for (const auto &coupon : coupons) ids << coupon.id;
    return QLatin1Char('[') + ids.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace coupon_cubit_detail

QString CouponState::toString() const {
    namespace d = coupon_cubit_detail;
    const auto plain = [](const char *name) { return QStringLiteral("CouponState.%1()").arg(QLatin1String(name)); };
    // The handlers name each state with a text of its own; the trailing fallback covers the
    // initial state, which has no handler here.
    return maybeWhen<QString>(
        {
            .loading = [&] { return plain("loading"); },
            .submitting = [&] { return plain("submitting"); },
            .success = [&] { return plain("success"); },
            .loaded =
                [](const QList<Coupon> &coupons, int page, bool hasMore, bool isLoadingMore) {
                    return QStringLiteral("CouponState.loaded(coupons: %1, page: %2, hasMore: %3, isLoadingMore: %4)")
                        .arg(d::couponIds(coupons))
                        .arg(page)
                        .arg(d::yesNo(hasMore), d::yesNo(isLoadingMore));
                },
            .analyticsLoaded =
                [](const CouponAnalytics &analytics) {
                    return QStringLiteral("CouponState.analyticsLoaded(analytics: CouponAnalytics(couponId: %1, "
                                          "totalOrders: %2))")
                        .arg(analytics.couponId)
                        .arg(analytics.totalOrders);
                },
            .paused = [&] { return plain("paused"); },
            .resumed = [&] { return plain("resumed"); },
            .bulkGenerated =
                [](const QStringList &codes) {
                    return QStringLiteral("CouponState.bulkGenerated(codes: [%1])").arg(codes.join(QStringLiteral(", ")));
                },
            .error = [](const QString &message) { return QStringLiteral("CouponState.error(message: %1)").arg(message); },
        },
        [&] { return plain("initial"); });
}

CouponCubit::CouponCubit(std::shared_ptr<PromotionRepository> repository)
    : Cubit(CouponState::initial()), repository_(std::move(repository)) {}

// Replaces the list with one fetched page. True means the list was loaded or a newer load has
// taken over; false means the request failed or the cubit was closed.
QCoro::Task<bool> CouponCubit::loadCoupons(bool refresh) {
    // Held in the coroutine frame until the end, because the code after co_await still uses
    // members.
    auto self = keepAlive();
    if (refresh) page_ = 1;
    // Taking a new ticket makes every earlier load and every pending loadMoreCoupons stale.
    const auto ticket = loads_.next();
    std::exception_ptr failure;
    try {
        // Shown only while there is nothing to display; a reload leaves the present list on screen
        // until the new one arrives.
        if (coupons_.isEmpty()) emit(CouponState::loading());
        auto call = repository_->getCoupons(page_, kPageSize);
        auto coupons = co_await std::move(call);
        if (isClosed()) co_return false;
        if (!loads_.isCurrent(ticket)) co_return true;  // a newer load decides the list
        // A full page is taken as a sign of more. If the last page happens to be exactly full, one
        // further request returns nothing and loadMoreCoupons then clears the flag.
        hasMore_ = coupons.size() >= kPageSize;
        coupons_ = std::move(coupons);
        listVersion_.next();
        emit(CouponState::loaded(coupons_, page_, hasMore_, false));
        co_return true;
    } catch (const std::exception &) {
        // Only records the exception, so that the closed and stale checks below apply to failures
        // as well.
        failure = std::current_exception();
    }
    if (isClosed()) co_return false;
    if (!loads_.isCurrent(ticket)) co_return true;
    emit(CouponState::error(errorMessage(failure), failure));
    co_return false;
}

// Appends the next page to the list. It returns true without a request when the state is not
// loaded, no more pages are expected or a page is already on its way.
QCoro::Task<bool> CouponCubit::loadMoreCoupons() {
    auto self = keepAlive();
    // Points into the current state, so it is read only before the next emit replaces that state.
    const auto *loaded = state().asLoaded();
    if (!loaded || !loaded->hasMore || loaded->isLoadingMore) co_return true;
    const auto ticket = loads_.current();
    const auto version = listVersion_.current();
    // Both checks are needed. The ticket catches a full load started after this call; the version
    // catches one that was already running, shares this ticket and replaced the list in the
    // meantime.
    const auto stale = [&] { return !loads_.isCurrent(ticket) || !listVersion_.isCurrent(version); };
    std::exception_ptr failure;
    try {
        emit(CouponState::loaded(coupons_, page_, hasMore_, true));
        auto call = repository_->getCoupons(page_ + 1, kPageSize);
        const auto more = co_await std::move(call);
        if (isClosed()) co_return false;
        if (stale()) co_return true;  // the list it was asked for is gone
        if (more.isEmpty()) {
            hasMore_ = false;
        } else {
            // Advanced only after a page has arrived: a failed request for page 2 leaves page_ at
            // 1, and the next attempt asks for page 2 again.
            ++page_;
            coupons_ = coupons_ + more;
            listVersion_.next();
            hasMore_ = more.size() >= kPageSize;
        }
        emit(CouponState::loaded(coupons_, page_, hasMore_, false));
        co_return true;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return false;
    if (stale()) co_return true;
    // Emitting the unchanged list first withdraws the isLoadingMore flag; the error that follows
    // carries no list.
    emit(CouponState::loaded(coupons_, page_, hasMore_, false));
    emit(CouponState::error(errorMessage(failure), failure));
    co_return false;
}

QCoro::Task<bool> CouponCubit::refreshCoupons() { return loadCoupons(true); }

QMap<CouponStatus, QList<Coupon>> CouponCubit::getCouponsByStatus(const QList<Coupon> &coupons) const {
    // Both keys are present from the start, so callers find an empty list rather than a missing
    // entry. The order within each group follows the input.
    QMap<CouponStatus, QList<Coupon>> split{{CouponStatus::active, {}}, {CouponStatus::inactive, {}}};
    for (const auto &coupon : coupons)
        split[coupon.status == CouponStatus::active ? CouponStatus::active : CouponStatus::inactive].append(coupon);
    return split;
}

// The shared path of all changes: announce, call the repository, emit the result, reload. Each
// action reads only its own argument; the wrappers below pass empty values for the rest.
QCoro::Task<> CouponCubit::runAction(Action action, Coupon coupon, QString couponId, JsonValue request) {
    auto self = keepAlive();
    std::exception_ptr failure;
    try {
        emit(action == Action::remove ? CouponState::loading() : CouponState::submitting());
        CouponState after = CouponState::success();
        switch (action) {
        case Action::create: {
            auto call = repository_->createCoupon(std::move(coupon));
            co_await std::move(call);
            break;
        }
        case Action::update: {
            auto call = repository_->updateCoupon(std::move(coupon));
            co_await std::move(call);
            break;
        }
        case Action::pause: {
            auto call = repository_->pauseCoupon(std::move(couponId));
            co_await std::move(call);
            after = CouponState::paused();
            break;
        }
        case Action::resume: {
            auto call = repository_->resumeCoupon(std::move(couponId));
            co_await std::move(call);
            after = CouponState::resumed();
            break;
        }
        case Action::remove: {
            auto call = repository_->deleteCoupon(std::move(couponId));
            co_await std::move(call);
            break;
        }
        case Action::bulk: {
            auto call = repository_->bulkGenerateCoupons(std::move(request));
            auto codes = co_await std::move(call);
            after = CouponState::bulkGenerated(std::move(codes));
            break;
        }
        }
        if (isClosed()) co_return;
        // Deletion has no result state of its own: listeners go from loading straight to the
        // reloaded list or an error.
        if (action != Action::remove) emit(std::move(after));
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    // A failed action ends here without a reload, leaving coupons_ as it was.
    if (failure) {
        emit(CouponState::error(errorMessage(failure), failure));
        co_return;
    }
    // Starts again at page 1, so pages added by loadMoreCoupons are dropped. The result state
    // emitted above is soon followed by the list, so listeners must take bulk codes from the state
    // as it passes.
    auto reload = refreshCoupons();
    co_await std::move(reload);  // reports its own failure
}

QCoro::Task<> CouponCubit::createCoupon(Coupon coupon) { return runAction(Action::create, std::move(coupon), {}, {}); }
QCoro::Task<> CouponCubit::updateCoupon(Coupon coupon) { return runAction(Action::update, std::move(coupon), {}, {}); }
QCoro::Task<> CouponCubit::pauseCoupon(QString couponId) { return runAction(Action::pause, {}, std::move(couponId), {}); }
QCoro::Task<> CouponCubit::resumeCoupon(QString couponId) { return runAction(Action::resume, {}, std::move(couponId), {}); }
QCoro::Task<> CouponCubit::deleteCoupon(QString couponId) { return runAction(Action::remove, {}, std::move(couponId), {}); }
QCoro::Task<> CouponCubit::bulkGenerate(JsonValue request) { return runAction(Action::bulk, {}, {}, std::move(request)); }

// Leaves coupons_ and page_ alone but replaces the loaded state, so loadMoreCoupons does nothing
// until a list is emitted again.
QCoro::Task<> CouponCubit::loadAnalytics(QString couponId) {
    auto self = keepAlive();
    std::exception_ptr failure;
    try {
        emit(CouponState::loading());
        auto call = repository_->getCouponAnalytics(std::move(couponId));
        auto analytics = co_await std::move(call);
        if (isClosed()) co_return;
        emit(CouponState::analyticsLoaded(std::move(analytics)));
        co_return;
    } catch (const std::exception &) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return;
    emit(CouponState::error(errorMessage(failure), failure));
}

} // namespace promotion
