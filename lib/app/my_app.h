#pragma once

#include <QWidget>

#include <memory>

class Navigator;
class OverlayHost;
namespace auth { class AuthBloc; }
namespace permission { class PermissionCubit; }

namespace app {

// The back office's root: the sign-in and permission holders that live above every page, the
// window's navigator (home: the splash page; named routes through AppRouter) and, above it all,
// the blocking loader's layer.
class MyApp final : public QWidget {
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr);
    ~MyApp() override;

    Navigator *navigator() const { return navigator_; }
    std::shared_ptr<auth::AuthBloc> authBloc() const { return authBloc_; }
    std::shared_ptr<permission::PermissionCubit> permissions() const { return permissionCubit_; }

private:
    std::shared_ptr<auth::AuthBloc> authBloc_;
    std::shared_ptr<permission::PermissionCubit> permissionCubit_;
    Navigator *navigator_ = nullptr;
    OverlayHost *host_ = nullptr;
};

} // namespace app
