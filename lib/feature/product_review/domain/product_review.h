#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace product_review {

// The customer who wrote a review.
struct ReviewUser {
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> avatar;

    // First and last name joined by one blank; "Anonymous" when both are blank.
    QString displayName() const;
    bool operator==(const ReviewUser &) const = default;
};

// The reviewed product.
struct ReviewProduct {
    QString id;
    QString name;
    std::optional<QString> slug;
    std::optional<QString> thumbnailUrl;

    bool operator==(const ReviewProduct &) const = default;
};

// One customer review and the store's public reply to it.
struct ProductReview {
    QString id;
    int rating = 0;
    std::optional<QString> title;
    std::optional<QString> comment;
    QStringList images;
    std::optional<QString> reply;
    std::optional<QDateTime> repliedAt;
    std::optional<QDateTime> createdAt;
    std::optional<ReviewProduct> product;
    std::optional<ReviewUser> user;
    int likeCount = 0;
    int reportCount = 0;
    QString status = QStringLiteral("approved");

    // A reply of blanks counts as none.
    bool hasReply() const { return reply && !reply->trimmed().isEmpty(); }
    bool operator==(const ProductReview &) const = default;
};

// The store's review figures; the default value is the empty summary.
struct ProductReviewSummary {
    int total = 0;
    int replied = 0;
    int unreplied = 0;
    double average = 0.0;
    QMap<int, int> breakdown;  // star 1..5 -> reviews with that rating; a star may be absent

    bool operator==(const ProductReviewSummary &) const = default;
};

enum class ReviewFilterStatus { all, replied, unreplied };

// What the inbox asks for. Filters have no value equality: the inbox tells a change by the
// object, so a filter is shared as `std::shared_ptr<const ProductReviewFilter>`.
class ProductReviewFilter {
public:
    std::optional<int> rating;
    ReviewFilterStatus status = ReviewFilterStatus::all;
    bool hasImagesOnly = false;
    QString query;

    // The one shared default filter object.
    static std::shared_ptr<const ProductReviewFilter> defaultFilter();

    // A new filter; what is not given keeps its value. `rating` given as an empty optional clears it.
    std::shared_ptr<const ProductReviewFilter> copyWith(std::optional<std::optional<int>> rating = std::nullopt,
                                                        std::optional<ReviewFilterStatus> status = std::nullopt,
                                                        std::optional<bool> hasImagesOnly = std::nullopt,
                                                        std::optional<QString> query = std::nullopt) const;

    bool hasActiveFilters() const { return activeCount() > 0; }
    // Rating, status, photos and a search text each count once.
    int activeCount() const;

    bool operator==(const ProductReviewFilter &) const = delete;
};

using FilterPtr = std::shared_ptr<const ProductReviewFilter>;

// One page of reviews.
struct ProductReviewListResult {
    QList<ProductReview> items;
    int total = 0;
    int page = 1;
    int totalPages = 0;

    bool operator==(const ProductReviewListResult &) const = default;
};

} // namespace product_review
