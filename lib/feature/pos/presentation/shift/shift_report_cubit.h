#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/pos/presentation/shift/shift_report_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace pos {

class PosRepository;

// The summary of one cashier shift for the shift close screen; the newest request wins.
class ShiftReportCubit final : public Cubit<ShiftReportState> {
public:
    explicit ShiftReportCubit(std::shared_ptr<PosRepository> repository);

    // The previous report stays while loading and after a failure.
    QCoro::Task<> loadShiftSummary(QString shiftId);

private:
    std::shared_ptr<PosRepository> repository_;
    RequestGeneration loads_;
};

} // namespace pos
