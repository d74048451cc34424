#pragma once

#include <QWidget>

#include <memory>

class QLabel;
namespace auth { class AuthBloc; }
namespace permission { class PermissionCubit; }

namespace app {

// The root of the back office: holds the state holders that live above every page and shows
// the start page until the sign-in road and the seller shell land.
class BackOfficeRoot final : public QWidget {
    Q_OBJECT
public:
    explicit BackOfficeRoot(QWidget *parent = nullptr);
    ~BackOfficeRoot() override;

    permission::PermissionCubit &permissions() const { return *permissionCubit_; }

private:
    void renderSession();

    std::shared_ptr<auth::AuthBloc> authBloc_;
    std::shared_ptr<permission::PermissionCubit> permissionCubit_;
    QLabel *session_ = nullptr;
};

} // namespace app
