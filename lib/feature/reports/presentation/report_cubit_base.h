#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "feature/reports/data/services/data_export_service.h"
#include "feature/reports/domain/repositories/reports_repository.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace reports {

// How long an exported state shows before the holder returns to loaded.
inline constexpr std::chrono::milliseconds kExportedHold{3000};

// "Export failed: " and the failure's own text (an AppException's message, else what()).
QString exportFailedMessage(const std::exception_ptr &failure);

// What every report holder shares: its sources, the order of its loads and the export road.
// Every state reaches the screen (states are compared by identity).
template <class S>
class ReportCubitBase : public Cubit<S> {
public:
    // The wait of the exported state before loaded comes back (tests shorten it).
    void setExportedHold(std::chrono::milliseconds hold) { hold_ = hold; }

protected:
    using Status = decltype(S::status);

    ReportCubitBase(S initial, std::shared_ptr<ReportsRepository> repository, std::shared_ptr<DataExportService> exporter)
        : Cubit<S>(std::move(initial), Cubit<S>::Delivery::everyEmit),
          repository_(std::move(repository)),
          exporter_(std::move(exporter)) {}

    // Starts a load: answers of earlier loads (and their further pages) become stale, and a
    // pending return from exported no longer applies.
    RequestGeneration::Ticket beginLoad() {
        settle_.invalidate();
        loadPending_ = true;
        return loads_.next();
    }
    // False when the holder closed or a newer load replaced this one; else the load is answered.
    bool answered(RequestGeneration::Ticket ticket) {
        if (this->isClosed() || !loads_.isCurrent(ticket)) return false;
        loadPending_ = false;
        return true;
    }

    void markExporting() {
        this->emit(with(this->state(), [](S &s) { s.status = Status::exporting; }));
    }
    // After the write: error with `failure`, or exported with the path (loaded follows after the
    // hold, while nothing else began).
    QCoro::Task<> finishExport(QString filePath, std::optional<QString> failure);

    std::shared_ptr<ReportsRepository> repository_;
    std::shared_ptr<DataExportService> exporter_;
    RequestGeneration loads_;
    bool loadPending_ = false;

private:
    QCoro::Task<> returnAfterHold(RequestGeneration::Ticket ticket);

    RequestGeneration settle_;
    std::chrono::milliseconds hold_ = kExportedHold;
};

} // namespace reports
