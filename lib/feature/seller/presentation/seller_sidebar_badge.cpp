#include "feature/seller/presentation/seller_sidebar_badge.h"

#include "core/theme/app_theme.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/notification/presentation/widgets/notification_badge.h"

#include <QPainter>
#include <QVariantAnimation>

namespace seller {

SidebarBadge::SidebarBadge(std::shared_ptr<notification::NotificationBadgeCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("seller_sidebar_badge"));
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    setFont(f);
    grow_ = new QVariantAnimation(this);
    grow_->setDuration(220);
    grow_->setStartValue(0.0);
    grow_->setEndValue(1.0);
    grow_->setEasingCurve(QEasingCurve::OutBack);
    connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        scale_ = v.toReal();
        update();
    });
    if (cubit_) {
        cubit_->listen(this, [this](const notification::UnreadCount &, const notification::UnreadCount &now) {
            render(now.total);
        });
        total_ = cubit_->state().total;
    }
    showAsCounted();
}

void SidebarBadge::showAsCounted() {
    // Without a parent yet it would flash up as a window of its own and take the focus from the
    // window; it shows with the rail item that takes it in.
    if (parentWidget() || !isShown()) setVisible(isShown());
}

QString SidebarBadge::text() const { return isShown() ? notification::NotificationBadge::textFor(total_) : QString(); }

QSize SidebarBadge::sizeHint() const {
    const int height = 20;
    return {std::max(height, QFontMetrics(font()).horizontalAdvance(text()) + 12), height};
}

void SidebarBadge::render(int total) {
    const bool wasShown = isShown();
    total_ = total;
    if (isShown() && !wasShown) {
        scale_ = 0.0;
        grow_->stop();
        grow_->start();
    }
    showAsCounted();
    updateGeometry();
    if (parentWidget()) parentWidget()->update();
    update();
}

void SidebarBadge::paintEvent(QPaintEvent *) {
    if (!isShown()) return;
    const AppColorScheme c = AppColorScheme::light();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(scale_, scale_);
    p.translate(-centre);
    p.setPen(Qt::NoPen);
    p.setBrush(c.error);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(c.onError);
    p.drawText(r, Qt::AlignCenter, text());
}

} // namespace seller

#include "moc_seller_sidebar_badge.cpp"
