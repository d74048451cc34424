/*
 * Shows where a product stands on the marketplace and offers a switch that asks for a listing. The
 * constructor and each setState() store the product and rebuild the whole card through render(),
 * so widgets from an earlier render must not be kept. Turning the switch on emits
 * listingRequested() and changes nothing here; the owner is expected to answer with setState().
 * That call also compares the previous status with the new one, and a fresh request is announced
 * once, on a later turn of the event loop.
 */
#include "feature/product/presentation/detail/product_listing_section.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_message.h"
#include "core/widgets/switch_toggle.h"
#include "feature/product/presentation/detail/product_detail_format.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace product {

namespace {

// A small turning ring, 22 wide with a stroke of 2.
class ListingProgressRing final : public QWidget {
public:
    // The animation counts from 0 to 360 once a second and, with a loop count of -1, runs until
    // the ring is destroyed, which owns it as its parent.
    explicit ListingProgressRing(QWidget *parent) : QWidget(parent) {
        setFixedSize(22, 22);
        auto *turn = new QVariantAnimation(this);
        turn->setStartValue(0);
        turn->setEndValue(360);
        turn->setDuration(1000);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            angle_ = v.toInt();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(primaryColor(), 2, Qt::SolidLine, Qt::RoundCap));
        // Angles for drawArc are sixteenths of a degree and grow counterclockwise, so the minus
        // sign makes the ring turn clockwise: at angle_ 90 the arc starts at -1440. The span of
        // 270 degrees leaves a quarter open, which makes the turning visible. The inset of 1 is
        // half the pen width and keeps the stroke inside the widget.
        painter.drawArc(QRectF(rect()).adjusted(1, 1, -1, -1), -angle_ * 16, 270 * 16);
    }

private:
    int angle_ = 0;
};

} // namespace

// lastStatus_ starts with the status given here, so a product that is already pending when the
// card opens is not taken for a change. allowed_ is fixed from here on; setState() does not alter
// it.
ProductListingSection::ProductListingSection(const Product &product, bool saving, QWidget *parent, bool allowed)
    : ProductDetailCard(i18n(QStringLiteral("product.marketplace.title")), detail_icon::shop, parent),
      product_(product), saving_(saving), allowed_(allowed), lastStatus_(product.ecommerceStatus) {
    setObjectName(QStringLiteral("ProductListingSection"));
    render();
}

void ProductListingSection::setState(const Product &product, bool saving) {
    // Has to be worked out before lastStatus_ is overwritten on the next line, or the old and new
    // status would be the same.
    const bool announce = announcesListingRequest(lastStatus_, product.ecommerceStatus);
    lastStatus_ = product.ecommerceStatus;
    product_ = product;
    saving_ = saving;
    render();
    if (!announce) return;
    // After the frame with the new status, and only while the section is still on screen.
    QTimer::singleShot(0, this, [self = QPointer<ProductListingSection>(this)] {
        // If the section is hidden by now, the announcement is dropped and not made up for later,
        // since lastStatus_ has already moved on. requestAnnounced() is emitted only after the
        // message was shown.
        if (!self || !self->isVisible()) return;
        AppMessage::success(self, i18n(QStringLiteral("product.marketplace.submit_success")));
        Q_EMIT self->requestAnnounced();
    });
}

void ProductListingSection::render() {
    // Dropped before the old rows are cleared, so listingSwitch() cannot hand out the previous
    // switch. Callers have to fetch the switch again after setState().
    switch_ = nullptr;
    clearContent();
    auto *rows = content();
    const bool on = marketplaceListingOn(product_);
    const QString muted = mutedTextColor().name();

    auto *head = new QHBoxLayout;
    auto *subtitle = new QLabel(i18n(marketplaceSubtitleKey(product_)), this);
    subtitle->setObjectName(QStringLiteral("listingSubtitle"));
    subtitle->setProperty("key", marketplaceSubtitleKey(product_));
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("font-size:13px;color:%1;").arg(muted));
    head->addWidget(subtitle, 1);
    if (product_.ecommerceStatus) head->addWidget(ecommerceStatusBadge(*product_.ecommerceStatus, this), 0, Qt::AlignTop);
    rows->addLayout(head);

    // Depends on the text alone: a non-empty reason is shown whatever the status is.
    if (product_.ecommerceRejectionReason && !product_.ecommerceRejectionReason->isEmpty()) {
        auto *reason = new QLabel(*product_.ecommerceRejectionReason, this);
        reason->setObjectName(QStringLiteral("listingRejectionReason"));
        reason->setWordWrap(true);
        reason->setStyleSheet(QStringLiteral("background:#FFEBEE;color:#B71C1C;border-radius:8px;padding:10px;"));
        rows->addWidget(reason);
    }

    auto *switchRow = new QHBoxLayout;
    switchRow->setSpacing(10);
    // The ring takes the place of the globe while saving, so the row keeps one 22 wide mark at its
    // left.
    if (saving_) {
        auto *ring = new ListingProgressRing(this);
        ring->setObjectName(QStringLiteral("listingProgress"));
        switchRow->addWidget(ring, 0, Qt::AlignTop);
    } else {
        auto *globe = iconLabel(detail_icon::globe, 22, on ? primaryColor() : mutedTextColor(), this);
        globe->setObjectName(QStringLiteral("listingGlobe"));
        switchRow->addWidget(globe, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(i18n(QStringLiteral("product.marketplace.list_on_mall")), this);
    title->setStyleSheet(QStringLiteral("font-size:14px;font-weight:600;"));
    texts->addWidget(title);
    auto *helper = new QLabel(i18n(marketplaceSwitchHelperKey(product_)), this);
    helper->setObjectName(QStringLiteral("listingHelper"));
    helper->setProperty("key", marketplaceSwitchHelperKey(product_));
    helper->setWordWrap(true);
    helper->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(muted));
    texts->addWidget(helper);
    switchRow->addLayout(texts, 1);
    auto *toggle = new SwitchToggle(this);
    toggle->setAccent(primaryColor());
    switch_ = toggle;
    switch_->setObjectName(QStringLiteral("listingSwitch"));
    // Set before toggled is connected. The other way round, drawing a product that is already
    // listed would emit listingRequested().
    switch_->setChecked(on);
    switch_->setEnabled(allowed_ && product_.canRequestMarketplaceListing() && !saving_);
    // Only turning on is reported; turning off emits nothing.
    connect(switch_, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked) Q_EMIT listingRequested();
    });
    switchRow->addWidget(switch_, 0, Qt::AlignVCenter);
    rows->addLayout(switchRow);

    // The missing right is mentioned only when it is what stands in the way, that is, when the
    // product itself could be listed. The same text becomes the tooltip of the disabled switch.
    if (!allowed_ && product_.canRequestMarketplaceListing()) {
        auto *noRight = new QLabel(i18n(QStringLiteral("product.marketplace.no_permission")), this);
        noRight->setObjectName(QStringLiteral("listingNoPermission"));
        noRight->setWordWrap(true);
        noRight->setStyleSheet(QStringLiteral("font-size:12px;color:%1;").arg(muted));
        rows->addWidget(noRight);
        switch_->setToolTip(noRight->text());
    }

    if (product_.status != ProductStatus::active) {
        auto *requiresActive = new QLabel(i18n(QStringLiteral("product.marketplace.requires_active")), this);
        requiresActive->setObjectName(QStringLiteral("listingRequiresActive"));
        requiresActive->setWordWrap(true);
        requiresActive->setStyleSheet(QStringLiteral("font-size:12px;color:#C62828;"));
        rows->addWidget(requiresActive);
    }
}

} // namespace product

#include "moc_product_listing_section.cpp"
