/*
 * Describes the state of a shift's closing summary and derives the next state as a new value,
 * leaving the current one untouched. The status is given anew with each copy, while Changes
 * carries what happens to the report and the message.
 */
#pragma once

#include "feature/pos/domain/entities/pos_sale_records.h"
#include "feature/pos/presentation/cart_state.h"

#include <QString>

#include <optional>

namespace pos {

enum class ShiftReportStatus { initial, loading, loaded, error };

// The closing summary of one cashier shift (the reports section has its own state of this name).
struct ShiftReportState {
    ShiftReportStatus status = ShiftReportStatus::initial;
    std::optional<PosZReportEntity> report;
    std::optional<QString> errorMessage;

    struct Changes {
        Nullable<PosZReportEntity> report{};
        Nullable<QString> errorMessage{};
    };
    ShiftReportState copyWith(ShiftReportStatus nextStatus) const { return copyWith(nextStatus, Changes()); }
    // Starts from a default state, so a field added to the struct must also be carried over here
    // or it is reset by each copy.
    ShiftReportState copyWith(ShiftReportStatus nextStatus, Changes changes) const {
        ShiftReportState next;
        next.status = nextStatus;
        next.report = changes.report.apply(report);
        next.errorMessage = changes.errorMessage.apply(errorMessage);
        return next;
    }

    bool operator==(const ShiftReportState &) const = default;
};

} // namespace pos
