#pragma once

#include <QString>

#include <exception>

namespace store_analytics {

// An application failure's own message; any other failure's text without a leading
// "Exception: ", trimmed.
QString analyticsFailureText(const std::exception_ptr &failure);

// What a panel shows of a failed load. A refusal (no right to the figures, or no store chosen)
// is said in the user's words and is not worth a retry: asking again gets the same answer.
struct AnalyticsFailure {
    QString message;
    bool retryable = true;
};
AnalyticsFailure analyticsFailure(const std::exception_ptr &failure);

} // namespace store_analytics
