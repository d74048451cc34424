#pragma once
// The flows the report tabs share: export, refresh, load-more and what a tab says of an outcome.
// Included by the tabs' sources only: it brings QCoro in.
#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/state/detached.h"
#include "core/widgets/easy_refresh_controller.h"
#include "core/widgets/easy_refresher.h"
#include "feature/reports/domain/entities/report_entities.h"
#include "feature/reports/presentation/export_options_dialog.h"
#include "feature/reports/presentation/report_list_tab.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

namespace reports {

// Writes the export on the holder alone: the dialog may call it after the tab has gone.
template <class Cubit>
QCoro::Task<> runReportExport(std::shared_ptr<Cubit> cubit, QString path, ExportFormat format) {
    co_await cubit->exportData(std::move(path), nameOf(format));
}

// The export dialog for files named after `baseName`; its callbacks hold the holder, not the tab.
// A holder that can stop its export lets the dialog's Cancel stop it, as the footer's does.
template <class Cubit>
void openReportExport(QWidget *tab, const QString &baseName, std::shared_ptr<Cubit> cubit) {
    ExportOptionsDialog::OnCancel onCancel;
    if constexpr (requires { cubit->cancelExport(); }) onCancel = [cubit] { cubit->cancelExport(); };
    ExportOptionsDialog::show(
        tab, baseName, [cubit](QString path, ExportFormat format) { return runReportExport(cubit, std::move(path), format); },
        std::move(onCancel));
}

// The next page of a list tab; tells the list frame how it went while the tab is there.
template <class Tab, class Cubit>
QCoro::Task<> runReportLoadMore(QPointer<Tab> tab, std::shared_ptr<Cubit> cubit, QPointer<EasyRefreshController> controller) {
    if (cubit->state().status == ReportStatus::loadingMore) co_return;
    if (cubit->state().currentPage >= cubit->state().totalPages) {
        if (controller) controller->loadNoData();
        co_return;
    }
    bool failed = false;
    try {
        co_await cubit->loadMore();
    } catch (...) {
        failed = true;
    }
    if (!tab || !controller) co_return;
    const auto &state = cubit->state();
    if (failed || state.status == ReportStatus::error) controller->loadFailed();
    else if (state.currentPage < state.totalPages) controller->loadComplete();
    else controller->loadNoData();
}

// A pull to refresh loading `filter`; tells the list frame how it went while the tab is there.
template <class Tab, class Cubit, class Filter>
QCoro::Task<> runReportRefresh(QPointer<Tab> tab, std::shared_ptr<Cubit> cubit, QPointer<EasyRefreshController> controller,
                               Filter filter) {
    bool failed = false;
    try {
        co_await cubit->load(std::move(filter));
    } catch (...) {
        failed = true;
    }
    if (!tab || !controller) co_return;
    if (failed || cubit->state().status == ReportStatus::error) controller->refreshFailed();
    else controller->refreshCompleted(true);
}

// What a tab says when its holder reports an outcome: where an export was written, or the error
// (the general one when the holder gave none).
template <class State>
void announceReportOutcome(QWidget *tab, const State &state) {
    using Status = decltype(state.status);
    if (state.status == Status::exported && state.exportedFilePath) {
        AppMessage::success(tab, i18n(QStringLiteral("reports.common.exported_to"), {{QStringLiteral("path"), *state.exportedFilePath}}));
    } else if (state.status == Status::error) {
        AppMessage::error(tab, state.errorMessage.value_or(i18n(QStringLiteral("common.error_occurred"))));
    }
}

// The pull-to-refresh and load-more frame around a paged list: it refreshes and loads the next
// page through the tab while the tab is there.
template <class Tab>
EasyRefresher *makeReportListRefresher(Tab *tab, EasyRefreshController *controller, QAbstractScrollArea *list,
                                       QWidget *parent, const char *refreshName, const char *loadName) {
    EasyRefresher::Options options;
    options.enableRefresh = true;
    options.headerExtent = 72;
    options.triggerDistance = 68;
    options.loadMoreOffset = 160;
    auto *refresher = new EasyRefresher(controller, list, options, parent);
    refresher->setOnRefresh([self = QPointer<Tab>(tab), refreshName] {
        if (self) detached(self->refresh(), refreshName);
    });
    refresher->setOnLoad([self = QPointer<Tab>(tab), loadName] {
        if (self) detached(self->loadMore(), loadName);
    });
    return refresher;
}

// What a list tab does with its paged report holder: further pages, reloads, the export to files
// named after `exportName`, a retry logged under `log`. Called by the tab while it is there.
template <class Cubit>
ReportListTab::Holder reportListHolder(ReportListTab *tab, std::shared_ptr<Cubit> cubit, QString exportName, const char *log) {
    const QPointer<ReportListTab> self(tab);
    return {[self, cubit] { return runReportLoadMore(self, cubit, QPointer<EasyRefreshController>(self->refreshController())); },
            [self, cubit] {
                return runReportRefresh(self, cubit, QPointer<EasyRefreshController>(self->refreshController()),
                                        cubit->state().filter.copyWith(1));
            },
            [cubit, log] { detached(cubit->load(cubit->state().filter), log); },
            [self, cubit, exportName] {
                if (self) openReportExport(self.data(), exportName, cubit);
            },
            [cubit] { cubit->cancelExport(); }};
}

} // namespace reports
