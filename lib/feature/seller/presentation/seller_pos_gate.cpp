#include "feature/seller/presentation/seller_pos_gate.h"

#include "core/di/service_locator.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"
#include "feature/pos/pos_shell_pages.h"
#include "feature/seller/presentation/seller_navigation_cubit.h"
#include "feature/seller/presentation/seller_sections.h"

#include <QDebug>

namespace seller {

namespace {

bool isOpenShiftOf(const std::optional<pos::PosShiftEntity> &shift, const QString &cashierId) {
    return shift && shift->status == pos::PosShiftStatus::open && shift->cashierId == cashierId;
}

// The application page that holds `context`; `context` itself when it is on no page.
QWidget *pageHolding(QWidget *context) {
    if (Navigator *navigator = applicationNavigatorOf(context))
        for (QWidget *page : navigator->pages())
            if (page == context || page->isAncestorOf(context)) return page;
    return context;
}

} // namespace

int shellWidth(const QWidget *context) {
    if (!context) return 0;
    if (const OverlayHost *host = OverlayHost::of(context)) return host->width();
    return context->window()->width();
}

Navigator *applicationNavigatorOf(const QWidget *widget) {
    Navigator *navigator = Navigator::of(widget);
    while (navigator) {
        Navigator *outer = Navigator::of(navigator);
        if (!outer || outer == navigator) break;
        navigator = outer;
    }
    return navigator;
}

QCoro::Task<> handlePosNavigation(QPointer<QWidget> from) {
    if (!from || !sl.isRegistered<AuthService>()) co_return;
    // The rail and the home grid go with a change of the shell's layout; the sheet, and the
    // selling screen after it, belong to the page that holds them.
    const QPointer<QWidget> context = pageHolding(from.data());
    auto auth = sl.get<AuthService>();
    const auto user = auth->currentUser();
    if (!user) co_return;
    const QString cashierId = user->id;

    if (!isOpenShiftOf(auth->posShift(), cashierId)) {
        auto asking = pos::ShiftSetupSheet::show(context.data(), cashierId);
        const std::optional<pos::PosShiftEntity> result = co_await std::move(asking);
        if (!context) co_return;
        if (result && result->status == pos::PosShiftStatus::open) {
            auth->setPosShift(*result);
        } else if (!isOpenShiftOf(auth->posShift(), cashierId)) {
            // A shift stored meanwhile counts only when it is this cashier's own.
            co_return;
        }
    }
    openPosScreen(context.data());
}

void openPosScreen(QWidget *context) {
    if (!context) return;
    if (shellWidth(context) >= breakpoints::desktop) {
        if (auto navigation = HolderScope::find<SellerNavigationCubit>(context))
            navigation->select(section_index::pos);
        else
            qWarning() << "[SellerPage] no section state in scope for the selling screen";
        return;
    }
    Navigator *navigator = applicationNavigatorOf(context);
    if (!navigator) return;
    navigator->push(PageRoute{RouteSettings{QStringLiteral("/pos"), {}},
                              [](QWidget *parent) { return new pos::PosScreen(parent); }});
}

} // namespace seller
