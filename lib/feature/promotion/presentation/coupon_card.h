#pragma once

#include "feature/promotion/domain/entities/coupon.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace promotion {

// One coupon in the coupon tab's list or grid: value and status, name and minimum order, the
// code with a copy pill, validity, usage against the limit, and the edit, pause or resume and
// delete buttons. It holds no state: apart from copying the code every action is a callback,
// and an absent callback leaves its button disabled (an absent onTap: the card is not tappable).
class CouponCard final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        std::function<void()> onEdit;
        std::function<void()> onPause;
        std::function<void()> onResume;
        std::function<void()> onDelete;
        std::function<void()> onTap;
        QMargins margin;
    };

    CouponCard(Coupon coupon, Options options, QWidget *parent = nullptr);
    ~CouponCard() override;

    const Coupon &coupon() const { return coupon_; }
    const Options &options() const { return options_; }

    // The derived values the card draws with.
    static bool isPercent(const Coupon &coupon);
    static QColor accentColor(const Coupon &coupon);
    static bool isUnlimited(const Coupon &coupon);
    static double usageShare(const Coupon &coupon);
    static QColor usageColor(const Coupon &coupon);
    // "12% OFF", "$5.00 OFF"
    static QString valueText(const Coupon &coupon);
    // The validity line, dates as the coupon's local days.
    static QString formatValidity(const Coupon &coupon);

    QToolButton *editButton() const { return edit_; }
    QToolButton *pauseButton() const { return pause_; }    // null for an inactive coupon
    QToolButton *resumeButton() const { return resume_; }  // null for an active coupon
    QToolButton *deleteButton() const { return delete_; }
    QWidget *copyPill() const { return copy_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void build();

    Coupon coupon_;
    Options options_;
    QWidget *surface_ = nullptr;
    QToolButton *edit_ = nullptr;
    QToolButton *pause_ = nullptr;
    QToolButton *resume_ = nullptr;
    QToolButton *delete_ = nullptr;
    QWidget *copy_ = nullptr;
    bool pressed_ = false;
};

} // namespace promotion
