#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class QVariantAnimation;

namespace notification {

class NotificationBadgeCubit;
struct UnreadCount;

// Puts the unread total of the badge holder on an icon button: a small pill over the button's
// top right corner, "99+" above 99, growing in when it appears. Without a holder, or with a
// total below 1, the button shows alone.
class NotificationBadge final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kInset = 4;          // from the child's right edge, and above its top edge
    static constexpr int kGrowMs = 220;

    // `child` is taken over. `cubit` null: the holder in scope, looked up once the badge has parents.
    explicit NotificationBadge(QWidget *child, QWidget *parent = nullptr,
                               std::shared_ptr<NotificationBadgeCubit> cubit = nullptr);
    ~NotificationBadge() override;

    QWidget *child() const { return child_; }
    bool isPillShown() const;
    QString pillText() const;
    // The pill's geometry in this widget's coordinates (empty when hidden).
    QRect pillGeometry() const;
    qreal pillScale() const;

    static QString textFor(int total);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Pill;

    void attach(std::shared_ptr<NotificationBadgeCubit> cubit);
    void render(const UnreadCount &count);
    void placePill();

    QWidget *child_ = nullptr;
    Pill *pill_ = nullptr;
    std::shared_ptr<NotificationBadgeCubit> cubit_;
    bool explicitCubit_ = false;
};

} // namespace notification
