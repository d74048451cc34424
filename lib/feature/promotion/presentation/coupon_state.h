/*
 * Holds what the coupons section shows at one moment as a single closed value instead of several
 * separate flags. Static factories build a value, and readers take it apart through is, asLoaded,
 * maybeWhen or std::get_if on kind. Equality compares the alternative first and then its fields,
 * except that errors compare by message alone. The alternatives without fields are equal whenever
 * their kinds match.
 */
#pragma once

#include "feature/promotion/domain/entities/coupon.h"
#include "feature/promotion/domain/entities/coupon_analytics.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <variant>

namespace promotion {

namespace coupon_state {
struct Initial {
    bool operator==(const Initial &) const = default;
};
struct Loading {
    bool operator==(const Loading &) const = default;
};
struct Loaded {
    // The tab replaces its whole cache with this list, so it has to carry every coupon to be
    // shown, not just the newest page.
    QList<Coupon> coupons;
    // The tab reads page 1 with isLoadingMore false as a list started afresh and may then reset a
    // footer that had reached its end.
    int page = 1;
    bool hasMore = true;
    bool isLoadingMore = false;
    bool operator==(const Loaded &) const = default;
};
struct Submitting {
    bool operator==(const Submitting &) const = default;
};
struct Success {
    bool operator==(const Success &) const = default;
};
struct AnalyticsLoaded {
    CouponAnalytics analytics;
    bool operator==(const AnalyticsLoaded &) const = default;
};
struct Paused {
    bool operator==(const Paused &) const = default;
};
struct Resumed {
    bool operator==(const Resumed &) const = default;
};
struct BulkGenerated {
    QStringList codes;
    bool operator==(const BulkGenerated &) const = default;
};
struct Error {
    QString message;
    std::exception_ptr cause;  // worded again in the language shown; none when only the text is known
    // The same words again are the same failure to the screen, whatever raised them.
    bool operator==(const Error &other) const { return message == other.message; }
};
} // namespace coupon_state

// The handlers of CouponState::maybeWhen; a kind without one goes to the fallback.
template <class R>
struct CouponStateHandlers {
    // An unset std::function tests false, which is how maybeWhen sees that a kind has no handler.
    // Initial has no slot here, so it goes to the fallback.
    std::function<R()> loading;
    std::function<R()> submitting;
    std::function<R()> success;
    std::function<R(const QList<Coupon> &coupons, int page, bool hasMore, bool isLoadingMore)> loaded;
    std::function<R(const CouponAnalytics &analytics)> analyticsLoaded;
    std::function<R()> paused;
    std::function<R()> resumed;
    std::function<R(const QStringList &codes)> bulkGenerated;
    std::function<R(const QString &message)> error;
};

// The coupons section's state: one of ten kinds, compared by kind and fields.
struct CouponState {
    using Kind = std::variant<coupon_state::Initial, coupon_state::Loading, coupon_state::Loaded,
                              coupon_state::Submitting, coupon_state::Success, coupon_state::AnalyticsLoaded,
                              coupon_state::Paused, coupon_state::Resumed, coupon_state::BulkGenerated,
                              coupon_state::Error>;
    // A default-constructed state holds Initial, because std::variant starts with its first
    // alternative.
    Kind kind;

    static CouponState initial() { return {coupon_state::Initial{}}; }
    static CouponState loading() { return {coupon_state::Loading{}}; }
    static CouponState loaded(QList<Coupon> coupons, int page, bool hasMore, bool isLoadingMore) {
        return {coupon_state::Loaded{std::move(coupons), page, hasMore, isLoadingMore}};
    }
    static CouponState submitting() { return {coupon_state::Submitting{}}; }
    static CouponState success() { return {coupon_state::Success{}}; }
    static CouponState analyticsLoaded(CouponAnalytics analytics) { return {coupon_state::AnalyticsLoaded{std::move(analytics)}}; }
    static CouponState paused() { return {coupon_state::Paused{}}; }
    static CouponState resumed() { return {coupon_state::Resumed{}}; }
    static CouponState bulkGenerated(QStringList codes) { return {coupon_state::BulkGenerated{std::move(codes)}}; }
    // The cause is optional. With one, the tab's error view words the failure from it again;
    // without one, the message is shown as given.
    static CouponState error(QString message, std::exception_ptr cause = {}) {
        return {coupon_state::Error{std::move(message), std::move(cause)}};
    }

    template <class T>
    bool is() const { return std::holds_alternative<T>(kind); }
    // The loaded kind's fields, or null for any other kind.
    const coupon_state::Loaded *asLoaded() const { return std::get_if<coupon_state::Loaded>(&kind); }

    // Each test asks for both the kind and a set handler, so a kind whose handler is missing fails
    // every test and ends in orElse. For example, an Error state with only loaded set runs orElse.
    // The order of the tests does not matter, since kind holds one alternative at a time. orElse
    // has to be callable, because invoking an empty std::function throws.
    template <class R>
    R maybeWhen(const CouponStateHandlers<R> &on, const std::function<R()> &orElse) const {
        using namespace coupon_state;
        if (const auto *s = std::get_if<Loaded>(&kind); s && on.loaded)
            return on.loaded(s->coupons, s->page, s->hasMore, s->isLoadingMore);
        if (const auto *s = std::get_if<AnalyticsLoaded>(&kind); s && on.analyticsLoaded) return on.analyticsLoaded(s->analytics);
        if (const auto *s = std::get_if<BulkGenerated>(&kind); s && on.bulkGenerated) return on.bulkGenerated(s->codes);
        if (const auto *s = std::get_if<Error>(&kind); s && on.error) return on.error(s->message);
        if (is<Loading>() && on.loading) return on.loading();
        if (is<Submitting>() && on.submitting) return on.submitting();
        if (is<Success>() && on.success) return on.success();
        if (is<Paused>() && on.paused) return on.paused();
        if (is<Resumed>() && on.resumed) return on.resumed();
        return orElse();
    }

    // "CouponState.initial()", "CouponState.error(message: ...)", ...
    QString toString() const;

    // Compares whole contents: two Loaded states are equal only if page, flags and every coupon in
    // order match.
    bool operator==(const CouponState &) const = default;
};

} // namespace promotion
