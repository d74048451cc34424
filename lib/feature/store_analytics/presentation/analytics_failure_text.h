#pragma once

#include <QString>

#include <exception>

namespace store_analytics {

// An application failure's own message; any other failure's text without a leading
// "Exception: ", trimmed.
QString analyticsFailureText(const std::exception_ptr &failure);

} // namespace store_analytics
