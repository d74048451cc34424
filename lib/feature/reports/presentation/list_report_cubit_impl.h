#pragma once

// Definitions of ListReportCubit; included only by the list holders' sources.

#include "feature/reports/presentation/list_report_cubit.h"
#include "feature/reports/data/services/export_worker.h"
#include "feature/reports/presentation/report_cubit_base_impl.h"

namespace reports {

template <class S, class Record, class Filter>
QCoro::Task<> ListReportCubit<S, Record, Filter>::loadList(Filter filter) {
    auto self = this->keepAlive();
    const auto ticket = this->beginLoad();
    morePending_ = false;
    listIntact_ = false;
    this->emit(with(this->state(), [&](S &s) {
        s.status = ReportStatus::loading;
        s.filter = filter;
        s.records.clear();
        s.errorMessage.reset();
    }));
    std::optional<ReportPage<Record>> page;
    QString failure;
    try {
        page = co_await read(filter);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (!this->answered(ticket)) co_return;
    if (!page) {
        this->emit(with(this->state(), [&](S &s) {
            s.status = ReportStatus::error;
            s.errorMessage = failure;
        }));
        co_return;
    }
    listIntact_ = true;
    this->emit(with(this->state(), [&](S &s) {
        s.status = settledStatus();
        takePage(s, std::move(*page));
    }));
}

template <class S, class Record, class Filter>
QCoro::Task<> ListReportCubit<S, Record, Filter>::loadNextPage() {
    auto self = this->keepAlive();
    const S &now = this->state();
    // Only from an answered list with nothing of it in flight: a page read during a load or a
    // pending page would land on a list it was not asked for.
    if (this->isClosed() || !listIntact_ || morePending_ || this->loadPending_) co_return;
    if (now.status == ReportStatus::loading || now.status == ReportStatus::loadingMore ||
        now.status == ReportStatus::exporting)
        co_return;
    if (now.currentPage >= now.totalPages) co_return;
    const auto ticket = this->loads_.current();
    const Filter next = now.filter.copyWith(now.currentPage + 1);
    morePending_ = true;
    this->emit(with(this->state(), [](S &s) { s.status = ReportStatus::loadingMore; }));
    std::optional<ReportPage<Record>> page;
    QString failure;
    try {
        page = co_await read(next);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (this->isClosed() || !this->loads_.isCurrent(ticket)) co_return;
    morePending_ = false;
    if (!page) {
        this->emit(with(this->state(), [&](S &s) {
            s.status = ReportStatus::error;
            s.errorMessage = failure;
        }));
        co_return;
    }
    this->emit(with(this->state(), [&](S &s) {
        s.status = settledStatus();
        s.records.append(std::move(page->records));
        s.currentPage = page->page;
        s.totalPages = page->totalPages;
        s.total = page->total;
        s.summary = page->summary;
        s.filter = next;
    }));
}

template <class S, class Record, class Filter>
QCoro::Task<std::optional<QList<Record>>> ListReportCubit<S, Record, Filter>::readWhole(Filter filter) {
    auto self = this->keepAlive();
    QList<Record> rows;
    int page = 1;
    int pages = 1;
    do {
        filter.page = page;
        filter.limit = kExportPageLimit;
        auto answer = co_await read(filter);
        if (this->isClosed() || cancelRequested_) co_return std::nullopt;
        const bool emptyPage = answer.records.isEmpty();
        rows.append(std::move(answer.records));
        pages = answer.totalPages;
        const int total = answer.total;
        this->emit(with(this->state(), [&](S &s) { s.exportProgress = {int(rows.size()), total, false}; }));
        // A page without rows ends the read even when the counts promised more.
        if (emptyPage) break;
        ++page;
    } while (page <= pages);
    co_return rows;
}

template <class S, class Record, class Filter>
QCoro::Task<> ListReportCubit<S, Record, Filter>::exportData(QString filePath, QString format) {
    auto self = this->keepAlive();
    if (this->isClosed() || this->state().records.isEmpty() || exportRunning_) co_return;
    exportRunning_ = true;
    cancelRequested_ = false;
    cancelFlag_ = std::make_shared<std::atomic<bool>>(false);
    // Rows held while a page or a load is still on its way are not the whole report.
    const bool whole = this->state().holdsWhole() && !morePending_ && !this->loadPending_;
    // With the whole report held it goes straight to building the file.
    this->emit(with(this->state(), [whole](S &s) {
        s.status = ReportStatus::exporting;
        s.exportProgress = {int(s.records.size()), s.total, whole};
    }));
    std::optional<QList<Record>> rows;
    std::optional<QString> failure;
    bool cancelled = false;
    try {
        if (whole) rows = this->state().records;
        else rows = co_await readWhole(this->state().filter);
        if (rows && !this->isClosed()) {
            if (!whole) this->emit(with(this->state(), [](S &s) { s.exportProgress.building = true; }));
            DataExportService::prepare(format);
            // A cancel from now on reaches the building thread through the flag.
            co_await runOffWindowThread(write(format, filePath, std::move(*rows)), cancelFlag_);
        }
    } catch (const ExportCancelled &) {
        cancelled = true;
    } catch (...) {
        failure = exportFailedMessage(std::current_exception());
    }
    exportRunning_ = false;
    cancelRequested_ = false;
    if (cancelled || (!rows && !failure)) {
        // Cancelled: nothing was written; a load begun meanwhile keeps its status.
        if (!this->isClosed() && !this->loadPending_)
            this->emit(with(this->state(), [](S &s) { s.status = ReportStatus::loaded; }));
        co_return;
    }
    co_await this->finishExport(filePath, failure);
}

} // namespace reports
