#pragma once

// Definitions of the shared holder templates; included only by the holders' sources.

#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "feature/reports/presentation/report_cubit_base.h"

#include <qcoro/qcorotimer.h>

#include <optional>

namespace reports {

template <class S>
QCoro::Task<> ReportCubitBase<S>::finishExport(QString filePath, std::optional<QString> failure) {
    auto self = this->keepAlive();
    if (this->isClosed()) co_return;
    if (failure) {
        this->emit(with(this->state(), [&](S &s) {
            s.status = Status::error;
            s.errorMessage = failure;
        }));
        co_return;
    }
    this->emit(with(this->state(), [&](S &s) {
        s.status = Status::exported;
        s.exportedFilePath = filePath;
    }));
    // The export is done once the file is written; the return to loaded follows on its own.
    detached(returnAfterHold(settle_.next()), "[ReportCubit]");
}

template <class S>
QCoro::Task<> ReportCubitBase<S>::returnAfterHold(RequestGeneration::Ticket ticket) {
    auto self = this->keepAlive();
    co_await QCoro::sleepFor(hold_);
    // Only the exported state this export showed returns, never a load or export begun since.
    if (this->isClosed() || !settle_.isCurrent(ticket) || loadPending_ || this->state().status != Status::exported)
        co_return;
    this->emit(with(this->state(), [](S &s) {
        s.status = Status::loaded;
        s.exportedFilePath.reset();
    }));
}

} // namespace reports
