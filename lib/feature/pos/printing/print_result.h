#pragma once

#include <QString>

#include <optional>

namespace pos {

// The outcome of one print, drawer, test-page, label or share request.
struct PrintResult {
    bool success = false;
    std::optional<QString> errorMessage;
    int attempts = 0; // send attempts made: 0 when the job failed before any, 1 for document output

    bool operator==(const PrintResult &) const = default;
};

} // namespace pos
