/*
 * Fetches one shift's closing summary from the repository and publishes the progress as cubit
 * state: loading, then either the report or an error message. A ticket taken at the start of a
 * load ties the answer to its request.
 */
#include "feature/pos/presentation/shift/shift_report_cubit.h"

#include "core/errors/error_message.h"
#include "feature/pos/domain/pos_repository.h"

#include <exception>

namespace pos {

ShiftReportCubit::ShiftReportCubit(std::shared_ptr<PosRepository> repository)
    : Cubit<ShiftReportState>(ShiftReportState{}), repository_(std::move(repository)) {}

QCoro::Task<> ShiftReportCubit::loadShiftSummary(QString shiftId) {
    auto self = keepAlive();
    const auto ticket = loads_.next();
    emit(with(state(), [](auto &s) {
        s.status = ShiftReportStatus::loading;
        s.errorMessage.reset();
    }));

    std::exception_ptr failure;
    PosZReportEntity report;
    try {
        auto load = repository_->getShiftSummary(shiftId);
        report = co_await std::move(load);
    } catch (...) {
        failure = std::current_exception();
    }
    // When a second load starts before the first has answered, the first ticket is no longer
    // current, so its late report or failure is dropped instead of replacing the newer state.
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.status = ShiftReportStatus::error;
            s.errorMessage = errorMessage(failure);
        }));
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.status = ShiftReportStatus::loaded;
        s.report = report;
    }));
}

} // namespace pos
