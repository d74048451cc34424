#pragma once

// Inside the network module only: what an API answer says, read from its envelope.

#include "core/network/api_client.h"
#include "core/network/api_error_interceptor.h"

#include <optional>

namespace api_transport {

// The server's words for a failure: "message", else the error object's "message", else "detail".
std::optional<QString> bodyMessageText(const Json &body);

// A 2xx answer: its envelope's data, or the AppException its envelope names when it says it failed.
ApiResponse<Json> readSuccess(const QByteArray &body, std::optional<int> status);

// A failed exchange: the envelope a 422 carries in "found", else its AppException raised.
ApiResponse<Json> readFailure(const TransportFailure &failure);

} // namespace api_transport
