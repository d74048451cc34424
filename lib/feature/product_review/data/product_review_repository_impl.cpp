/*
 * Maps each repository call to one HTTP request under "store/reviews" and hands the answer to the
 * JSON readers. Nothing is caught or cached here, so a failed request or an unusable reply answer
 * surfaces as an exception where the caller awaits the task. Creating, changing and deleting a
 * reply share one path and differ by HTTP method.
 */
#include "feature/product_review/data/product_review_repository_impl.h"

#include "core/network/api_client.h"
#include "feature/product_review/data/product_review_json.h"

#include <nlohmann/json.hpp>

namespace product_review {

namespace {

QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString replyPath(const QString &reviewId) {
    // Refuses an empty or path-like id before anything is sent.
    return QStringLiteral("store/reviews/") + ApiClient::pathSegment(reviewId) + QStringLiteral("/reply");
}

// nlohmann reads the inner braces as a key and value pair, so the text "Thanks" becomes {"reply":
// "Thanks"}. The text is sent untrimmed.
JsonValue replyBody(const QString &text) { return JsonValue(Json{{"reply", json::str(text)}}); }

} // namespace

QCoro::Task<ProductReviewListResult> ProductReviewRepositoryImpl::listReviews(int page, int limit,
                                                                              std::optional<int> rating,
                                                                              std::optional<bool> replied,
                                                                              std::optional<bool> hasImages,
                                                                              QString query) {
    // Page and limit are always sent; a filter is added only when it has a value. Page 2, limit
    // 20, replied false and query " red " give page=2, limit=20, replied=false and q=red.
    QueryParams params{{QStringLiteral("page"), QString::number(page)},
                       {QStringLiteral("limit"), QString::number(limit)}};
    if (rating) params.append({QStringLiteral("rating"), QString::number(*rating)});
    // An empty optional and false differ: empty leaves the parameter out, while false is sent as
    // "false".
    if (replied) params.append({QStringLiteral("replied"), flag(*replied)});
    if (hasImages) params.append({QStringLiteral("has_images"), flag(*hasImages)});
    const QString q = query.trimmed();
    if (!q.isEmpty()) params.append({QStringLiteral("q"), q});
    auto call = api_->get(QStringLiteral("store/reviews"), RequestArgs{.query = std::move(params), .data = {}, .options = {}});
    const auto response = co_await std::move(call);
    // The requested page and limit go along because the reader needs them when the answer carries
    // no page count of its own.
    co_return productReviewListFromResponse(response, page, limit);
}

QCoro::Task<ProductReviewSummary> ProductReviewRepositoryImpl::getSummary() {
    auto call = api_->get(QStringLiteral("store/reviews/summary"));
    const auto response = co_await std::move(call);
    co_return productReviewSummaryFromData(response.data);
}

QCoro::Task<ProductReview> ProductReviewRepositoryImpl::reply(QString reviewId, QString reply) {
    auto call = api_->post(replyPath(reviewId), RequestArgs{.query = {}, .data = replyBody(reply), .options = {}});
    const auto response = co_await std::move(call);
    co_return productReviewFromReplyData(response.data);
}

// Same path and body as `reply`, but sent as PUT; the answer is read the same way, so the caller
// gets the changed review back.
QCoro::Task<ProductReview> ProductReviewRepositoryImpl::updateReply(QString reviewId, QString reply) {
    auto call = api_->put(replyPath(reviewId), RequestArgs{.query = {}, .data = replyBody(reply), .options = {}});
    const auto response = co_await std::move(call);
    co_return productReviewFromReplyData(response.data);
}

QCoro::Task<> ProductReviewRepositoryImpl::deleteReply(QString reviewId) {
    auto call = api_->del(replyPath(reviewId));
    // The answer's body is ignored; awaiting still matters, as it is how a failure reaches the
    // caller.
    co_await std::move(call);
}

} // namespace product_review
