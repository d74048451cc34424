/*
 * Builds the list of widgets that make up the seller home, from the overview card down to the
 * closing gap, and animates the card's entrance. The card sits in a permission guard, and the
 * guard sits in an entrance wrapper that places it by hand instead of through a layout. The
 * wrapper therefore passes on the guard's size hints, visibility and layout requests itself, while
 * the shell's animation drives its opacity and offset. The administrators' grid is added only when
 * the session belongs to one.
 */
#include "feature/seller/presentation/home/seller_home_content.h"

#include "core/widgets/permission_guard.h"
#include "feature/seller/presentation/home/feature_grids.h"
#include "feature/seller/presentation/home/operations_overview_card.h"
#include "feature/seller/presentation/seller_sections.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>

namespace seller {

namespace {

// Fades the overview card in and slides it up from 0.15 of its height below, following the
// shell's entrance animation. Takes no space while the card's guard hides it.
class CardEntrance final : public QWidget {
public:
    CardEntrance(QWidget *content, QVariantAnimation *animation, QWidget *parent)
        : QWidget(parent), content_(content), animation_(animation) {
        setObjectName(QStringLiteral("OverviewCardEntrance"));
        content->setParent(this);
        content->installEventFilter(this);
        opacity_ = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(opacity_);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        if (animation) connect(animation, &QVariantAnimation::valueChanged, this, [this] { follow(); });
        follow();
        // Copies the content's present state, because a hide that came before the event filter was
        // installed sent no event here.
        setVisible(!content->isHidden());
    }

    qreal progress() const {
        if (!animation_) return 1.0;
        const QVariant value = animation_->currentValue();
        // An animation that has no value yet counts as 0, so the card starts transparent; without
        // an animation the entrance counts as finished.
        return value.isValid() ? value.toReal() : 0.0;
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (!content_) return 0;
        return content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    }
    QSize sizeHint() const override { return content_ ? content_->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == content_) {
            // These two events tell of the content's own hide and show, even while the home screen
            // itself is not visible.
            if (event->type() == QEvent::HideToParent) hide();
            else if (event->type() == QEvent::ShowToParent) show();
            else if (event->type() == QEvent::LayoutRequest) updateGeometry();
        }
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        place();
    }

private:
    void follow() {
        // Clamped because an easing curve may overshoot the range from 0 to 1.
        const qreal t = std::clamp<qreal>(progress(), 0.0, 1.0);
        opacity_->setOpacity(t);
        // A finished entrance needs no off-screen pass.
        opacity_->setEnabled(t < 1.0);
        place();
    }
    void place() {
        if (!content_) return;
        const qreal t = std::clamp<qreal>(progress(), 0.0, 1.0);
        // With a height of 200 the content starts at y 30, is at 15 halfway and ends at 0; it
        // keeps its full size, so its lower edge is clipped meanwhile.
        content_->setGeometry(0, int((1.0 - t) * 0.15 * height()), width(), height());
    }

    QPointer<QWidget> content_;
    QPointer<QVariantAnimation> animation_;
    QGraphicsOpacityEffect *opacity_ = nullptr;
};

QWidget *gap(int height, QWidget *parent) {
    auto *spacer = new QWidget(parent);
    spacer->setObjectName(QStringLiteral("homeGap"));
    spacer->setFixedHeight(height);
    return spacer;
}

} // namespace

QList<QWidget *> buildSellerHomeItems(QWidget *context, int mainColumns, int secondaryColumns,
                                      const SellerHomeHooks &hooks) {
    QList<QWidget *> items;
    auto *card = new OperationsOverviewCard(context, hooks);
    auto *guard = new PermissionGuard(card, QStringLiteral("analytics"), QStringLiteral("view"),
                                      PermissionGuardMode::hide, context);
    guard->setObjectName(QStringLiteral("OverviewCardGuard"));
    // The wrapper gets the guard rather than the card, since it is the guard's hiding that must
    // collapse the item.
    items.append(new CardEntrance(guard, hooks.cardAnimation, context));
    items.append(gap(20, context));
    items.append(new SectionLabel(QStringLiteral("seller.sections.store_management"), context));
    items.append(new MainFeatureGrid(mainColumns, context, hooks));
    items.append(gap(20, context));
    items.append(new SectionLabel(QStringLiteral("seller.sections.more_tools"), context));
    items.append(new SecondaryFeatureGrid(secondaryColumns, context, hooks));
    // Asked anew at every build: the signed-in user may have changed.
    if (signedInAsAdmin(hooks.session)) {
        items.append(gap(20, context));
        items.append(new AdminSectionLabel(context));
        items.append(new AdminFeatureGrid(secondaryColumns, context));
    }
    items.append(gap(32, context));
    return items;
}

} // namespace seller
