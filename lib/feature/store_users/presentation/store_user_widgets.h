#pragma once

#include "feature/store_users/domain/store_user.h"

#include <QLabel>
#include <QWidget>

#include <functional>

namespace store_users {

// The status pill of a staff member.
class UserStatusBadge final : public QLabel {
    Q_OBJECT
public:
    explicit UserStatusBadge(StoreUserStatus status, QWidget *parent = nullptr);
    // Fill, text colour and label key of a status.
    struct Tokens {
        QColor fill;
        QColor text;
        QString labelKey;
    };
    static Tokens tokens(StoreUserStatus status);
};

// A round avatar: the picture when there is one, else the initials.
QLabel *userAvatar(const StoreUser &user, int radius, const QColor &fill, const QColor &text, QWidget *parent = nullptr);

// One staff entry: avatar, name with status, user name, e-mail, role chip and a chevron.
class StoreUserTile final : public QWidget {
    Q_OBJECT
public:
    StoreUserTile(StoreUser user, int avatarRadius, bool outlined, std::function<void()> onTap, QWidget *parent = nullptr);
    const StoreUser &user() const { return user_; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    StoreUser user_;
    std::function<void()> onTap_;
};

} // namespace store_users
