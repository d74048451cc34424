#pragma once

#include "core/network/api_response.h"
#include "core/utils/json.h"
#include "feature/product_review/domain/product_review.h"

#include <QString>
#include <QStringList>

namespace product_review {

// Tolerant readers of the review answers: wrong types give defaults, never a failure.
ProductReview productReviewFromJson(const Json &json);
ProductReviewSummary productReviewSummaryFromJson(const Json &json);

// One list answer: reviews from a bare list or from an object's "data", paging from the
// envelope's block and then from the object's "meta"; the page count worked out from the total
// (pages of `pageSize`) when neither gives one.
ProductReviewListResult productReviewListFromResponse(const ApiResponse<Json> &response, int requestedPage,
                                                      int pageSize);
// The summary answer: the inner "data" object when there is one; the empty summary when the data
// is no object.
ProductReviewSummary productReviewSummaryFromData(const std::optional<Json> &data);
// The review of a reply answer; throws std::logic_error "Unexpected review response shape" when
// the data holds no review object.
ProductReview productReviewFromReplyData(const std::optional<Json> &data);

namespace review_json {
// The single-value converters every field above goes through.
int asInt(const Json &value);
double asDouble(const Json &value);
QString asId(const Json &value);
QStringList asStringList(const Json &value);
} // namespace review_json

} // namespace product_review
