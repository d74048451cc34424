#pragma once

#include <QWidget>

#include <memory>

class QVariantAnimation;

namespace notification { class NotificationBadgeCubit; }

namespace seller {

// The unread total at the end of the rail's notification item: nothing below 1, "99+" above 99,
// growing in over 220 ms when it appears.
class SidebarBadge final : public QWidget {
    Q_OBJECT
public:
    explicit SidebarBadge(std::shared_ptr<notification::NotificationBadgeCubit> cubit, QWidget *parent = nullptr);

    bool isShown() const { return total_ >= 1; }
    QString text() const;
    qreal scale() const { return scale_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render(int total);
    void showAsCounted();

    std::shared_ptr<notification::NotificationBadgeCubit> cubit_;
    QVariantAnimation *grow_ = nullptr;
    int total_ = 0;
    qreal scale_ = 1.0;
};

} // namespace seller
