#pragma once

#include "feature/pos/domain/entities/pos_sale_records.h"

#include <QString>

#include <optional>

namespace pos {

enum class ShiftReportStatus { initial, loading, loaded, error };

// The closing summary of one cashier shift (the reports section has its own state of this name).
struct ShiftReportState {
    ShiftReportStatus status = ShiftReportStatus::initial;
    std::optional<PosZReportEntity> report;
    std::optional<QString> errorMessage;

    bool operator==(const ShiftReportState &) const = default;
};

} // namespace pos
