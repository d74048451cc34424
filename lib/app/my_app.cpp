/*
 * Assembles the window's root widget: it takes the two holders from the service locator, which
 * must be filled by then, provides them from this widget, and wraps the navigator in the loader's
 * layer.
 */
#include "app/my_app.h"

#include "core/di/service_locator.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/widgets/custom_loader.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/permission/presentation/permission_cubit.h"

#include <QVBoxLayout>

namespace app {

MyApp::MyApp(QWidget *parent)
    : QWidget(parent), authBloc_(sl.get<auth::AuthBloc>()), permissionCubit_(sl.get<permission::PermissionCubit>()) {
    setObjectName(QStringLiteral("MyApp"));
    HolderScope::provide<auth::AuthBloc>(this, authBloc_);
    HolderScope::provide<permission::PermissionCubit>(this, permissionCubit_);

    navigator_ = new Navigator();
    navigator_->setObjectName(QStringLiteral("RootNavigator"));
    navigator_->setRouteGenerator(&AppRouter::onGenerateRoute);
    host_ = CustomLoader::init(navigator_);
    host_->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(host_);
    navigatorKey.attach(navigator_);
    // Pushed last: the first page needs the route generator, and it may look for the holders and
    // navigatorKey set up above.
    navigator_->pushNamed(QStringLiteral("/"));
}

MyApp::~MyApp() {
    // Closed explicitly, because the getters share these pointers and others may still hold them.
    authBloc_->close();
    permissionCubit_->close();
}

} // namespace app

#include "moc_my_app.cpp"
