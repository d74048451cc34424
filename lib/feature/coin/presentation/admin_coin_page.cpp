/*
 * Builds the administrators' coin page: a bar with six tabs above an area that holds one body at a
 * time, which is a spinner, a retry panel or the chosen tab. The cubit's state drives it: its
 * listener calls render, which picks the body and passes the state on to the tab already shown.
 * showTab swaps tabs, called by the tab bar and by render when the tabs take over from another
 * body. Replaced bodies are hidden at once and deleted later.
 */
#include "feature/coin/presentation/admin_coin_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/retranslate.h"
#include "feature/coin/domain/coin_repository.h"
#include "feature/coin/presentation/admin_coin_cubit.h"
#include "feature/coin/presentation/admin_coin_parts.h"
#include "feature/coin/presentation/admin_coin_tabs.h"
#include "feature/coin/presentation/coin_cashouts_tab.h"
#include "feature/coin/presentation/coin_fraud_tab.h"
#include "feature/coin/presentation/coin_sellers_tab.h"
#include "shared/coin_responsive.h"

#include <QHBoxLayout>
#include <QTabBar>
#include <QVBoxLayout>

namespace coin {

namespace admin_coin_page_detail {

// The order must match the switch in showTab: index 3 is the cash-outs in both. The constructor
// reads all tabCount entries.
const char *const kTabKeys[AdminCoinPage::tabCount] = {
    "coin.admin.tabs.economy", "coin.admin.tabs.fraud",  "coin.admin.tabs.sellers",
    "coin.admin.tabs.cashouts", "coin.admin.tabs.config", "coin.admin.tabs.mint_burn",
};

} // namespace admin_coin_page_detail

AdminCoinPage::AdminCoinPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AdminCoinPage"));
    // Without the repository, cubit_, tabs_ and area_ stay null, which is why the destructor and
    // resizeEvent test cubit_ first.
    if (!sl.isRegistered<CoinRepository>()) {
        showMissingService(this, QStringLiteral("Coins"), "[AdminCoinPage]");
        return;
    }
    cubit_ = std::make_shared<AdminCoinCubit>(sl.get<CoinRepository>());
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *strip = new QWidget;
    auto *stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabBar(strip);
    tabs_->setObjectName(QStringLiteral("coinAdminTabs"));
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
    for (const char *key : admin_coin_page_detail::kTabKeys) tabs_->addTab(i18nLabel(QString::fromLatin1(key)));
    stripLayout->addWidget(tabs_, 1);
    stripLayout->addStretch();
    auto *bar = new CustomAppBar(i18n(QStringLiteral("coin.admin.title")), {}, strip, this);
    onLanguageChange(this, [this, tabs = tabs_, bar] {
        for (int i = 0; i < tabCount; ++i) tabs->setTabText(i, i18nLabel(QString::fromLatin1(admin_coin_page_detail::kTabKeys[i])));
        bar->setTitle(i18n(QStringLiteral("coin.admin.title")));
        // The tab's cards and chips are drawn in words of the language they were drawn in.
        if (view_ && cubit_) view_->render(cubit_->state());
    });
    bar->setObjectName(QStringLiteral("coinAdminAppBar"));
    layout->addWidget(bar);
    auto *area = new QWidget(this);
    area_ = new QVBoxLayout(area);
    area_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area, 1);

    // The listener is attached before the load starts, so the load's first emit is not missed. The
    // render at the end draws the current state even if nothing has been emitted yet.
    cubit_->listen(this, [this](const AdminCoinState &, const AdminCoinState &now) { render(now); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { showTab(index); });
    detached(cubit_->loadAll(), "[AdminCoinPage]");
    render(cubit_->state());
}

AdminCoinTab *AdminCoinPage::currentTab() const {
    return view_;
}

AdminCoinPage::~AdminCoinPage() {
    // The body goes first, while this page's members still exist; left to QWidget's destructor, it
    // would outlive them. Deleting a null pointer does nothing.
    delete bodyWidget_;
    if (cubit_) cubit_->close();
}

// The economy decides the body. Without it, a running load shows the spinner and a failed one the
// retry panel; once it is there, the tabs stay even while a reload runs or fails.
void AdminCoinPage::render(const AdminCoinState &state) {
    Body next = Body::tabs;
    if (!state.economy && state.loading)
        next = Body::progress;
    else if (!state.economy && state.error)
        next = Body::retry;
    if (next == Body::tabs) {
        // Once the economy is in, later failures stay in the state and no tab shows them.
        if (body_ == Body::tabs && view_) {
            view_->render(state);
            return;
        }
        // Set before the call, because showTab returns at once unless body_ is Body::tabs.
        body_ = Body::tabs;
        showTab(tabs_->currentIndex());
        return;
    }
    // A spinner already on screen is kept, so further emits do not restart it. The retry panel is
    // rebuilt, as its error text may differ.
    if (next == body_ && bodyWidget_ && next == Body::progress) return;
    body_ = next;
    if (bodyWidget_) {
        bodyWidget_->hide();
        // Deletion is deferred because this can run inside the old body's own signal: a click on
        // retry starts loadAll, whose first emit replaces the very panel that was clicked.
        bodyWidget_->deleteLater();
    }
    // The old tab lives until the event loop deletes it, so the pointer is cleared by hand to keep
    // later renders away from it.
    view_ = nullptr;
    QWidget *area = area_->parentWidget();
    if (next == Body::progress) {
        auto *holder = new QWidget(area);
        holder->setObjectName(QStringLiteral("coinAdminProgress"));
        auto *box = new QVBoxLayout(holder);
        box->addStretch();
        box->addWidget(new BusySpinner(36, AppColorScheme::light().primary, holder), 0, Qt::AlignHCenter);
        box->addStretch();
        bodyWidget_ = holder;
    } else {
        // The callback holds the cubit rather than the page. The error can be dereferenced because
        // Body::retry is chosen when one is set.
        const auto cubit = cubit_;
        bodyWidget_ = new CoinRetry(*state.error, [cubit] { detached(cubit->loadAll(), "[AdminCoinPage]"); }, area);
    }
    area_->addWidget(bodyWidget_);
    bodyWidget_->show();
}

void AdminCoinPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Compares width classes instead of pixels, so dragging the window redraws the tab when a
    // class boundary is crossed. widthClass_ starts at -1, so the first resize counts as a change.
    const int cls = int(CoinResponsive::widthClass(CoinResponsive::windowWidth(this)));
    if (cls == widthClass_) return;
    widthClass_ = cls;
    // The tab follows the window's width class; the configuration keeps what was typed.
    if (view_ && cubit_) view_->render(cubit_->state());
}

void AdminCoinPage::showTab(int index) {
    // A click on the bar during the spinner or retry panel builds nothing, but the bar keeps its
    // index and render opens that tab later. An index of -1 means the bar has no current tab.
    if (body_ != Body::tabs || index < 0 || index >= tabCount) return;
    // A tab is never kept: the one shown before goes, and the new one starts from the state.
    if (bodyWidget_) {
        bodyWidget_->hide();
        bodyWidget_->deleteLater();
    }
    QWidget *area = area_->parentWidget();
    AdminCoinTab *tab = nullptr;
    const auto &state = cubit_->state();
    switch (index) {
    case 0: tab = new EconomyTab(cubit_, area); break;
    case 1: tab = new FraudTab(cubit_, state, area); break;
    case 2: tab = new SellersTab(sl.get<CoinRepository>(), area); break;
    case 3: tab = new CashoutsTab(cubit_, area); break;
    case 4: tab = new ConfigTab(cubit_, area); break;
    // Index 5, as the range check above leaves no other value.
    default: tab = new MintBurnTab(cubit_, area); break;
    }
    view_ = tab;
    bodyWidget_ = tab;
    area_->addWidget(tab);
    tab->show();
    tab->render(state);
}

} // namespace coin

#include "moc_admin_coin_page.cpp"
