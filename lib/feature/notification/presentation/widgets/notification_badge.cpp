#include "feature/notification/presentation/widgets/notification_badge.h"

#include "core/theme/app_theme.h"
#include "core/widgets/holder_scope.h"
#include "feature/notification/presentation/notification_badge_cubit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace notification {

// The pill draws itself scaled about its centre, so the grow-in needs no layout changes.
class NotificationBadge::Pill final : public QWidget {
public:
    explicit Pill(QWidget *parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = font();
        f.setPixelSize(10);
        f.setWeight(QFont::Bold);
        setFont(f);
        grow_ = new QVariantAnimation(this);
        grow_->setDuration(kGrowMs);
        grow_->setStartValue(0.0);
        grow_->setEndValue(1.0);
        grow_->setEasingCurve(QEasingCurve::OutBack);
        connect(grow_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            scale_ = v.toReal();
            update();
        });
    }

    void setText(const QString &text) {
        text_ = text;
        const int height = 16;
        // One digit: a circle; from two digits on the pill grows with its text.
        const int width = text.size() <= 1 ? height : QFontMetrics(font()).horizontalAdvance(text) + 10;
        setFixedSize(std::max(width, height), height);
        update();
    }
    const QString &text() const { return text_; }
    qreal scale() const { return scale_; }

    void growIn() {
        grow_->stop();
        scale_ = 0.0;
        grow_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        p.translate(centre);
        p.scale(scale_, scale_);
        p.translate(-centre);
        const auto colors = AppColorScheme::light();
        p.setPen(Qt::NoPen);
        p.setBrush(colors.error);
        const QRectF r = QRectF(rect());
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(colors.onError);
        p.drawText(r, Qt::AlignCenter, text_);
    }

private:
    QString text_;
    qreal scale_ = 1.0;
    QVariantAnimation *grow_ = nullptr;
};

NotificationBadge::NotificationBadge(QWidget *child, QWidget *parent, std::shared_ptr<NotificationBadgeCubit> cubit)
    : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("NotificationBadge"));
    auto *layout = new QGridLayout(this);
    // Room above the child for the pill's overhang.
    layout->setContentsMargins(0, kInset, 0, 0);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_, 0, 0);
    pill_ = new Pill(this);
    pill_->setObjectName(QStringLiteral("notificationBadgePill"));
    pill_->hide();
    explicitCubit_ = cubit != nullptr;
    attach(cubit ? std::move(cubit) : HolderScope::find<NotificationBadgeCubit>(this));
}

NotificationBadge::~NotificationBadge() = default;

QString NotificationBadge::textFor(int total) {
    return total > 99 ? QStringLiteral("99+") : QString::number(total);
}

bool NotificationBadge::isPillShown() const { return !pill_->isHidden(); }
QString NotificationBadge::pillText() const { return isPillShown() ? pill_->text() : QString(); }
QRect NotificationBadge::pillGeometry() const { return isPillShown() ? pill_->geometry() : QRect(); }
qreal NotificationBadge::pillScale() const { return pill_->scale(); }

void NotificationBadge::attach(std::shared_ptr<NotificationBadgeCubit> cubit) {
    if (!cubit || cubit == cubit_) return;
    cubit_ = std::move(cubit);
    cubit_->listen(this, [this](const UnreadCount &, const UnreadCount &now) { render(now); });
    render(cubit_->state());
}

bool NotificationBadge::event(QEvent *event) {
    // The holder in scope is only reachable once the badge sits in its page.
    if (!explicitCubit_ && !cubit_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show))
        attach(HolderScope::find<NotificationBadgeCubit>(this));
    return QWidget::event(event);
}

void NotificationBadge::render(const UnreadCount &count) {
    if (count.total < 1) {
        pill_->hide();
        return;
    }
    const bool appearing = pill_->isHidden();
    pill_->setText(textFor(count.total));
    placePill();
    pill_->show();
    pill_->raise();
    if (appearing) pill_->growIn();
}

void NotificationBadge::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placePill();
}

void NotificationBadge::placePill() {
    const QRect target = child_ ? child_->geometry() : rect();
    // 4 in from the child's right edge and 4 above its top edge (the margin above holds it).
    pill_->move(target.right() + 1 - kInset - pill_->width(), target.top() - kInset);
}

} // namespace notification

#include "moc_notification_badge.cpp"
