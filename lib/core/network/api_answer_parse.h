#pragma once

// Inside the network module only: a 2xx answer parsed where it does not hold the window.

#include "core/network/api_transport.h"

namespace api_transport {

// Reads a 2xx answer as readSuccess does: small ones in place, large ones on a worker thread.
QCoro::Task<ApiResponse<Json>> readAnswer(Exchange ex);

} // namespace api_transport
