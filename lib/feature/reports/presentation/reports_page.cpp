/*
 * Builds the reports screen: a title bar with a tab strip above one body that holds the view of
 * the selected tab. Showing a tab goes through showTab(), which deletes the previous view, asks
 * figures() when the tab shows takings, and builds either the real view or a notice in its place.
 * Holders are fetched by holder() on first use and outlive the views, so returning to a tab finds
 * the same holder. A change of rights arrives through followFigures(), which rebuilds the current
 * tab only when it shows takings and the answer differs.
 */
#include "feature/reports/presentation/reports_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/permission_checker.h"
#include "core/widgets/retranslate.h"
#include "feature/reports/presentation/financial_report_cubit.h"
#include "feature/reports/presentation/financial_report_tab.h"
#include "feature/reports/presentation/inventory_report_cubit.h"
#include "feature/reports/presentation/inventory_report_tab.h"
#include "feature/reports/presentation/inventory_transactions_cubit.h"
#include "feature/reports/presentation/inventory_transactions_tab.h"
#include "feature/reports/presentation/sales_report_cubit.h"
#include "feature/reports/presentation/sales_report_tab.h"
#include "feature/reports/presentation/shift_report_cubit.h"
#include "feature/reports/presentation/shift_report_tab.h"
#include "feature/reports/presentation/terminal_report_cubit.h"
#include "feature/reports/presentation/terminal_report_tab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

#include <tuple>

namespace reports {

// One slot per tab, empty until holder() fills it. Slots are looked up by type, so each type may
// appear only once in the tuple. The tuple's order is also the order in which the destructor
// closes the holders.
struct ReportsPage::Holders {
    std::tuple<std::shared_ptr<FinancialReportCubit>, std::shared_ptr<SalesReportCubit>,
               std::shared_ptr<ShiftReportCubit>, std::shared_ptr<TerminalReportCubit>,
               std::shared_ptr<InventoryReportCubit>, std::shared_ptr<InventoryTransactionsCubit>>
        taken;
};

template <class H>
std::shared_ptr<H> ReportsPage::holder() {
    auto &slot = std::get<std::shared_ptr<H>>(holders_->taken);
    if (!slot) slot = sl.get<H>();
    return slot;
}

namespace reports_page_detail {

using MakeView = QWidget *(*)(ReportsPage &page, const QString &title, QWidget *parent);

// A tab's view: built over its holder, it starts its own first load.
template <class Tab, class H>
QWidget *reportView(ReportsPage &page, const QString &, QWidget *parent) {
    return new Tab(page.holder<H>(), parent);
}

// The plain function pointer gives tabs of different classes one signature. An entry's position is
// its tab index, both when tabs are added and in showTab(), so the order here is the order on
// screen.
struct TabEntry {
    const char *labelKey;
    MakeView make;
    bool takings;  // the store's takings, read with the overview's right
};

// In tab order.
const TabEntry kReportTabs[ReportsPage::tabCount] = {
    {"reports.tabs.financial", reportView<FinancialReportTab, FinancialReportCubit>, true},
    {"reports.tabs.sales", reportView<SalesReportTab, SalesReportCubit>, true},
    {"reports.tabs.shifts", reportView<ShiftReportTab, ShiftReportCubit>, false},
    {"reports.tabs.terminals", reportView<TerminalReportTab, TerminalReportCubit>, false},
    {"reports.tabs.inventory", reportView<InventoryReportTab, InventoryReportCubit>, false},
    {"reports.tabs.transactions", reportView<InventoryTransactionsTab, InventoryTransactionsCubit>, false},
};

// In place of a takings tab the user's rights do not open: nothing while they are still to come,
// else the overview's own words, so both pages give one answer for the same figures.
QWidget *withheldView(ReportsPage::Figures figures, QWidget *parent) {
    if (figures == ReportsPage::Figures::pending) {
        auto *waiting = new QWidget(parent);
        waiting->setObjectName(QStringLiteral("reportsFiguresPending"));
        return waiting;
    }
    auto *notice = new QLabel(parent);
    notice->setObjectName(QStringLiteral("reportsFiguresRefused"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    notice->setContentsMargins(24, 24, 24, 24);
    setTranslatedText(notice, QStringLiteral("seller.overview.no_permission"));
    return notice;
}

bool holdersRegistered() {
    return sl.isRegistered<FinancialReportCubit>() && sl.isRegistered<SalesReportCubit>() &&
           sl.isRegistered<ShiftReportCubit>() && sl.isRegistered<TerminalReportCubit>() &&
           sl.isRegistered<InventoryReportCubit>() && sl.isRegistered<InventoryTransactionsCubit>();
}

} // namespace reports_page_detail

ReportsPage::ReportsPage(QWidget *parent) : QWidget(parent), holders_(std::make_unique<Holders>()) {
    setObjectName(QStringLiteral("ReportsPage"));
    // A single missing registration is enough to show the notice instead. The early return leaves
    // tabs_ and viewArea_ null, which is why followFigures() and showEvent() test tabs_ before
    // doing anything.
    if (!reports_page_detail::holdersRegistered()) {
        showMissingService(this, QStringLiteral("Reports"), "[ReportsPage]");
        return;
    }
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("reportsTabStrip"));
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabBar(strip);
    tabs_->setObjectName(QStringLiteral("reportsTabs"));
    // Too narrow a window scrolls the tabs sideways rather than cutting their labels.
    tabs_->setExpanding(false);
    tabs_->setUsesScrollButtons(true);
    tabs_->setElideMode(Qt::ElideNone);
    tabs_->setDrawBase(false);
    const QString onBar = AppColorScheme::light().onPrimary.name();
    tabs_->setStyleSheet(QStringLiteral("QTabBar::tab { color: %1; background: transparent; padding: 10px 16px;"
                                        " border: none; border-bottom: 2px solid transparent; }"
                                        " QTabBar::tab:selected { border-bottom: 2px solid %1; font-weight: 600; }"
                                        " QTabBar QToolButton { color: %1; background: transparent; border: none; }")
                             .arg(onBar));
    for (const auto &entry : reports_page_detail::kReportTabs) tabs_->addTab(i18n(QString::fromLatin1(entry.labelKey)));
    stripLayout->addWidget(tabs_, 1);
    auto *bar = new CustomAppBar(i18n(QStringLiteral("reports.title")), {}, strip, this);
    bar->setObjectName(QStringLiteral("reportsAppBar"));
    layout->addWidget(bar);
    onLanguageChange(this, [bar, tabs = tabs_] {
        bar->setTitle(i18n(QStringLiteral("reports.title")));
        for (int i = 0; i < tabCount; ++i) tabs->setTabText(i, i18n(QString::fromLatin1(reports_page_detail::kReportTabs[i].labelKey)));
    });

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("reportsTabBody"));
    viewArea_ = new QVBoxLayout(body);
    viewArea_->setContentsMargins(0, 0, 0, 0);
    viewArea_->setSpacing(0);
    layout->addWidget(body, 1);

    // Connected only after the tabs are in: adding the first tab makes it current and emits
    // currentChanged, at a time when viewArea_ did not exist yet. That missed signal is why
    // showTab() is called by hand below.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
    // Comes before the first showTab(), so that a checker already in reach is asked before a
    // takings view is built and starts loading.
    followPermissions();
    showTab(tabs_->currentIndex());
}

void ReportsPage::followPermissions() {
    // When no checker is found, guarded_ stays false and showEvent() tries again the next time the
    // page is shown.
    auto checker = HolderScope::find<PermissionChecker>(this);
    if (!checker) return;
    // Held weakly, so the page does not keep the checker alive; figures() has to lock it at each
    // use.
    checker_ = checker;
    guarded_ = true;
    checker->listenToPermissions(this, [this] { followFigures(); });
}

void ReportsPage::followFigures() {
    const int index = tabs_ ? tabs_->currentIndex() : -1;
    // Comparing with shownFigures_ keeps a rights update that changes nothing from deleting the
    // view and loading its report again. Other tabs do not depend on the answer and are left
    // alone.
    if (index >= 0 && reports_page_detail::kReportTabs[index].takings && figures() != shownFigures_) showTab(index);
}

void ReportsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A page built before it was placed could not see the holders above it yet.
    if (tabs_ && !guarded_) {
        // Until now figures() answered open, so a takings tab may already be on show. Following
        // the checker first and comparing right after replaces that view if the answer has become
        // pending or refused.
        followPermissions();
        followFigures();
    }
}

// Three cases that must stay apart: a checker never found means nothing is guarded and the answer
// is open; a checker found but since destroyed means refused; a live checker without the right
// means pending until it has settled, then refused.
ReportsPage::Figures ReportsPage::figures() const {
    if (!guarded_) return Figures::open;
    const auto checker = checker_.lock();
    if (!checker) return Figures::refused;
    if (checker->hasPermission(QStringLiteral("view"), QStringLiteral("analytics"))) return Figures::open;
    return checker->isSettled() ? Figures::refused : Figures::pending;
}

ReportsPage::~ReportsPage() {
    // The view goes first: nothing it holds may outlive its holder's close.
    delete view_;
    // Empty slots belong to tabs that were never built with their holder, hence the null test. The
    // page's own shared pointers are released after this, when holders_ is destroyed.
    std::apply([](auto &...holder) { ((holder ? holder->close() : void()), ...); }, holders_->taken);
}

void ReportsPage::showTab(int index) {
    // QTabBar reports -1 when no tab is current, and that must not reach the table lookup.
    if (index < 0 || index >= tabCount) return;
    // A view is never kept: the one shown before goes, and the new one starts its own first load.
    delete view_;
    // Cleared before the new view is made, so currentView() and the destructor cannot meet the
    // deleted widget while the next one is under construction.
    view_ = nullptr;
    QWidget *parent = viewArea_->parentWidget();
    const auto &entry = reports_page_detail::kReportTabs[index];
    // Stored before the view is built, so followFigures() compares against the answer this view is
    // made for. Tabs without takings count as open and never ask the rights.
    shownFigures_ = entry.takings ? figures() : Figures::open;
    view_ = shownFigures_ == Figures::open ? entry.make(*this, tabs_->tabText(index), parent)
                                           : reports_page_detail::withheldView(shownFigures_, parent);
    viewArea_->addWidget(view_);
    view_->show();
}

} // namespace reports

#include "moc_reports_page.cpp"
