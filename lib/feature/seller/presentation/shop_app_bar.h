#pragma once

// The pinned bar of the tablet and mobile layouts: language button, centred title, inbox bell.

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class PermissionGuard;

namespace notification { class NotificationBadgeCubit; }

namespace seller {

class ShopAppBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kToolbarHeight = 56;
    static constexpr int kExpandedHeight = 80;

    ShopAppBar(std::function<void()> onLanguage, std::function<void()> onBell,
               std::shared_ptr<notification::NotificationBadgeCubit> badge, QWidget *parent = nullptr);

    // Shrinks from the expanded height to the toolbar's as the page below scrolls by `offset`.
    void setScrollOffset(int offset);

    QToolButton *languageButton() const { return language_; }
    QToolButton *bellButton() const { return bell_; }
    PermissionGuard *bellGuard() const { return bellGuard_; }
    QLabel *titleLabel() const { return title_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void place();
    void retranslate();

    QToolButton *language_ = nullptr;
    QToolButton *bell_ = nullptr;
    QWidget *bellHolder_ = nullptr;
    PermissionGuard *bellGuard_ = nullptr;
    QLabel *title_ = nullptr;
};

} // namespace seller
