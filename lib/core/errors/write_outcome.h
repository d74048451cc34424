#pragma once

#include <exception>

// Whether the server refused a write that failed with `failure`: a 4xx other than 408 and 429
// made nothing. After anything else (no answer, a server failure, a busy server) it may hold
// what was sent.
bool writeRefused(const std::exception_ptr &failure);
