/*
 * Draws the payment side of the customer display: a dimmed overlay holding a QR card or a
 * thank-you view, and an in-place cash panel. The constructors build the widgets once and
 * setPayment only refreshes them, so going from QR to paid takes a new overlay. Motion comes from
 * one-shot 0 to 1 animations, which the overlay and the thank-you view cut into overlapping
 * stages. While its card scales or fades, PaymentOverlay paints a picture of it, and the live card
 * is shown only at rest. The finish methods jump to that resting state.
 */
#include "feature/pos/presentation/customer_display/customer_display_payment_views.h"

#include "core/i18n/i18n.h"
#include "core/widgets/icon_font.h"
#include "feature/pos/presentation/customer_display/customer_display_format.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"
#include "feature/pos/presentation/customer_display/qr_symbol.h"
#include "shared/qr_code_label.h"

#include <QEasingCurve>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace pos::customer_display {

namespace {

// Shared by the height calculation, the symbol's position and the painted frame, which must agree
// for the symbol to sit centred in its frame.
constexpr int kQrPadding = 14;  // between the frame and the symbol, each side
// Sets both the height of the header widget and the painted red area, so the white KHQR text stays
// on red.
constexpr int kBandHeight = 44;  // the KHQR card's red header

// Maps the part of an animation between `from` and `to` onto 0…1, holding 0 before it and 1 after
// it. With 0.45 to 1.0, progress 0.725 gives 0.275 / 0.55 = 0.5. `to` must be greater than `from`,
// since their difference is the divisor.
double paymentStage(double progress, double from, double to) { return std::clamp((progress - from) / (to - from), 0.0, 1.0); }

// Makes a stopped 0 to 1 animation owned by `parent`; the caller connects it and starts it. The
// curve stays linear where the receiver eases each stage by itself, because easing here as well
// would bend the stage limits.
QVariantAnimation *once(QObject *parent, int ms, QEasingCurve curve = QEasingCurve::Linear) {
    auto *animation = new QVariantAnimation(parent);
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(curve);
    return animation;
}

// A titled amount box: caption over a large amount, with an optional riel line under it.
struct AmountBox {
    QWidget *box;
    QLabel *amount;
    QLabel *riel;
};

// Takes a label made by the caller, so that a plain QLabel or a PopLabel can carry the amount, and
// moves it into the box, which then owns it. The riel line starts empty; the caller fills it and
// decides whether it shows.
AmountBox amountBox(const QString &caption, QLabel *amount, const QColor &fill, const QColor &ink, QWidget *parent) {
    auto *box = new Surface(fill, 14, parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(18, 12, 18, 12);
    column->setSpacing(2);
    // Caption and riel line are muted on neutral boxes, but take the amount's own colour when the
    // box has a coloured ink, as the green change box does.
    auto *label = makeText(caption, 15, 600, ink == tone::ink ? tone::muted : ink, box);
    column->addWidget(label);
    amount->setParent(box);
    styleText(amount, 32, 800, ink);
    column->addWidget(amount);
    auto *riel = makeText({}, 16, 500, ink == tone::ink ? tone::muted : ink, box);
    column->addWidget(riel);
    return {box, amount, riel};
}

// The Bakong logo from the assets, 24 units high; none when the file is missing or unreadable.
QLabel *bakongLogo(QWidget *parent) {
    const QString path = assetsDirectory() + QStringLiteral("/images/bakong_logo.png");
    QImage image;
    if (!QFile::exists(path) || !image.load(path) || image.isNull()) return nullptr;
    auto *logo = new QLabel(parent);
    logo->setObjectName(QStringLiteral("CustomerDisplayBakongLogo"));
    // Only the height is fixed; the width follows from the picture's proportions.
    logo->setPixmap(QPixmap::fromImage(image.scaledToHeight(24, Qt::SmoothTransformation)));
    return logo;
}

} // namespace

// ---------------------------------------------------------------------------------------------

DashedLine::DashedLine(QColor color, QWidget *parent) : QWidget(parent), color_(color) { setFixedHeight(1); }

void DashedLine::setColor(const QColor &color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void DashedLine::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // Dashes of 6 with gaps of 4. The last dash is cut at the edge: at width 104 the one starting
    // at x = 100 is 4 wide.
    for (int x = 0; x < width(); x += 10) p.fillRect(QRect(x, 0, std::min(6, width() - x), 1), color_);
}

QrPanel::QrPanel(QString qrString, const QString &amountLine, QWidget *parent)
    : QWidget(parent), qrString_(std::move(qrString)), code_(new QrCodeLabel(this)) {
    setObjectName(QStringLiteral("CustomerDisplayQrPanel"));
    setAccessibleName(QStringLiteral("Bakong QR code for ") + amountLine);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the size policy carries this flag; without it the
    // panel would be sized from sizeHint() and its height would not follow the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The red disc with a white QR glyph over the centre.
    code_->setDecoration([](QPainter &p, const QRectF &square) {
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = square.center();
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(tone::khqrRed);
        p.drawEllipse(centre, 22, 22);
        QFont font(materialIconFontFamily());
        font.setPixelSize(24);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(centre.x() - 22, centre.y() - 22, 44, 44), Qt::AlignCenter, QString(glyph::qrCode));
    });
    // The width is still provisional here. resizeEvent() places the symbol again once the layout
    // has given the panel its real size.
    placeSymbol();
}

// The accessible name is renewed before the early return because the amount line can change while
// the code stays the same. An unchanged code is not set again.
void QrPanel::setContent(const QString &qrString, const QString &amountLine) {
    setAccessibleName(QStringLiteral("Bakong QR code for ") + amountLine);
    if (qrString == qrString_) return;
    qrString_ = qrString;
    placeSymbol();
}

int QrPanel::symbolSide() const { return QrSymbol::sideFor(width()); }
// Symbol side plus the padding above and below: a side of 300 needs a height of 328. It must use
// the same sideFor() as symbolSide(), or the reserved height would not fit the painted frame.
int QrPanel::heightForWidth(int width) const { return QrSymbol::sideFor(width) + 2 * kQrPadding; }
QSize QrPanel::sizeHint() const { return {300 + 2 * kQrPadding, 300 + 2 * kQrPadding}; }
QSize QrPanel::minimumSizeHint() const { return {220 + 2 * kQrPadding, 220 + 2 * kQrPadding}; }
const QImage &QrPanel::symbol() const { return code_->symbol(); }

// Centred across the width, but fixed at the padding from the top. With a width of 328 and a side
// of 300 the symbol starts at (14, 14).
QRect QrPanel::symbolArea() const {
    const int side = symbolSide();
    return {(width() - side) / 2, kQrPadding, side, side};
}

// Geometry and code are set together from the same side, so a resize also gives the label the new
// side to draw for.
void QrPanel::placeSymbol() {
    code_->setGeometry(symbolArea());
    code_->setCode(qrString_, symbolSide());
}

void QrPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeSymbol();
}

void QrPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = symbolSide();
    // The frame surrounds symbolArea() with the padding on each side. At width 328 and side 300 it
    // starts at x = 0 and is 328 wide, which puts the symbol 14 inside it.
    const QRectF frame((width() - side - 2 * kQrPadding) / 2.0, 0, side + 2 * kQrPadding, side + 2 * kQrPadding);
    p.setPen(QPen(tone::line, 1));
    p.setBrush(Qt::white);
    // The half-unit inset puts the middle of the 1-wide outline on pixel centres, so the line is
    // not cut off at the widget's edge.
    p.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

KhqrCard::KhqrCard(const QString &amountLine, const QString &qrString, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CustomerDisplayKhqrCard"));
    auto *column = new QVBoxLayout(this);
    // No margin at the top or sides, because the band has to cover exactly the strip that
    // paintEvent() paints red; the other rows bring their own side margins.
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(10);

    // The band's red is painted by the card, inside its rounded outline.
    auto *band = new QWidget(this);
    band->setFixedHeight(kBandHeight);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(0, 0, 0, 0);
    auto *khqr = makeText(QStringLiteral("KHQR"), 20, 800, Qt::white, band);
    khqr->setAlignment(Qt::AlignCenter);
    bandLayout->addWidget(khqr);
    column->addWidget(band);

    amount_ = makeText({}, 30, 800, tone::ink, this);
    amount_->setObjectName(QStringLiteral("CustomerDisplayQrAmount"));
    amount_->setAlignment(Qt::AlignCenter);
    column->addWidget(amount_);

    auto *rule = new DashedLine(tone::line, this);
    auto *ruleRow = new QHBoxLayout;
    ruleRow->setContentsMargins(16, 0, 16, 0);
    ruleRow->addWidget(rule);
    column->addLayout(ruleRow);

    qr_ = new QrPanel(qrString, amountLine, this);
    auto *qrRow = new QHBoxLayout;
    qrRow->setContentsMargins(16, 0, 16, 0);
    qrRow->addWidget(qr_);
    column->addLayout(qrRow);
    column->addWidget(new PulsingWaitText(this), 0, Qt::AlignHCenter);
    // The amount label was created empty, so this call gives it its first text and accessible
    // name. It has to come after qr_ is created, since setContent() uses both.
    setContent(amountLine, qrString);
}

void KhqrCard::setContent(const QString &amountLine, const QString &qrString) {
    amount_->setText(amountLine);
    amount_->setAccessibleName(
        i18n(QStringLiteral("pos.customer_display.amount_semantics"), {{QStringLiteral("amount"), amountLine}}));
    qr_->setContent(qrString, amountLine);
}

QString KhqrCard::amountText() const { return amount_->text(); }

void KhqrCard::paintEvent(QPaintEvent *) {
    // White card with the red band's corners rounded by the clip.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(outline, Qt::white);
    p.save();
    p.setClipPath(outline);
    p.fillRect(QRect(0, 0, width(), kBandHeight), tone::khqrRed);
    // The clip is dropped before the outline is drawn, because it runs along the middle of that
    // line and would cut away its outer half.
    p.restore();
    p.setPen(QPen(tone::line, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);
}

// Title and caption are looked up once, here. setPayment() renews only the amount and the code, so
// a change of language shows in these texts only when the view is built again.
QrPaymentView::QrPaymentView(const CustomerDisplayPaymentData &payment, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CustomerDisplayQrView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addStretch(1);
    title->addWidget(makeIcon(glyph::qrCode, 26, tone::ink, this));
    title->addWidget(makeText(i18n(QStringLiteral("pos.customer_display.scan_to_pay")), 24, 700, tone::ink, this));
    title->addStretch(1);
    column->addLayout(title);

    card_ = new KhqrCard(formatCustomerAmountLine(payment), payment.qrString, this);
    column->addWidget(card_);

    auto *bakong = new QHBoxLayout;
    bakong->setSpacing(8);
    bakong->addStretch(1);
    // The logo is optional: without it the caption stands alone, still centred by the stretches on
    // both sides.
    if (QLabel *logo = bakongLogo(this)) bakong->addWidget(logo);
    bakong->addWidget(makeText(i18n(QStringLiteral("pos.customer_display.bakong_khqr")), 14, 500, tone::muted, this));
    bakong->addStretch(1);
    column->addLayout(bakong);
}

void QrPaymentView::setPayment(const CustomerDisplayPaymentData &payment) {
    card_->setContent(formatCustomerAmountLine(payment), payment.qrString);
}

// ---------------------------------------------------------------------------------------------

namespace {
// The green disc with a white check mark, springing in by `scale`.
class SuccessMark : public QWidget {
public:
    explicit SuccessMark(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("CustomerDisplaySuccessMark"));
        setFixedSize(112, 112);
    }
    void setScale(double scale) {
        scale_ = scale;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        // The origin moves to the centre before scaling, so the mark grows from its middle and the
        // shapes below can use coordinates around (0, 0).
        p.translate(centre);
        p.scale(scale_, scale_);
        p.setPen(Qt::NoPen);
        p.setBrush(tone::greenSoft);
        p.drawEllipse(QPointF(0, 0), 54, 54);
        p.setBrush(tone::green);
        p.drawEllipse(QPointF(0, 0), 42, 42);
        QPen pen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(-17, 1);
        tick.lineTo(-5, 13);
        tick.lineTo(18, -11);
        p.drawPath(tick);
    }

private:
    double scale_ = 1.0;
};
} // namespace

// Builds the thank-you view in its starting state. The closing apply(0.0) matters: without it, a
// first paint before the animation's first step would show the mark at full size. The pill takes
// no part in the motion.
PaymentSuccess::PaymentSuccess(const CustomerDisplayPaymentData &payment, QWidget *parent)
    : QWidget(parent), entrance_(once(this, 750)) {
    setObjectName(QStringLiteral("CustomerDisplaySuccessView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);
    mark_ = new SuccessMark(this);
    column->addWidget(mark_, 0, Qt::AlignHCenter);
    title_ = new PopLabel(250, this);
    title_->setText(i18n(QStringLiteral("pos.customer_display.payment_success_title")));
    styleText(title_, 28, 800, tone::ink);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    amount_ = new PopLabel(250, this);
    amount_->setObjectName(QStringLiteral("CustomerDisplaySuccessAmount"));
    styleText(amount_, 36, 800, tone::green);
    amount_->setAlignment(Qt::AlignCenter);
    column->addWidget(amount_);
    pill_ = new Surface(tone::greenSoft, 18, this);
    auto *pillLayout = new QHBoxLayout(pill_);
    pillLayout->setContentsMargins(18, 8, 18, 8);
    pillLayout->addWidget(
        makeText(i18n(QStringLiteral("pos.customer_display.payment_success_subtitle")), 16, 600, tone::green, pill_));
    column->addWidget(pill_, 0, Qt::AlignHCenter);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toDouble()); });
    setPayment(payment);
    apply(0.0);
}

void PaymentSuccess::setPayment(const CustomerDisplayPaymentData &payment) {
    amount_->setText(currencyText(payment.amount, payment.currency));
}

QString PaymentSuccess::amountText() const { return amount_->text(); }

// Two overlapping stages of the 750 ms entrance: the mark springs in from 0 to 450 ms, the texts
// follow from about 338 ms to the end.
void PaymentSuccess::apply(double progress) {
    // The cast is valid because the constructor makes mark_ as a SuccessMark and nothing here
    // replaces it.
    static_cast<SuccessMark *>(mark_)->setScale(
        QEasingCurve(QEasingCurve::OutElastic).valueForProgress(paymentStage(progress, 0.0, 0.6)));
    const double texts = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(paymentStage(progress, 0.45, 1.0));
    // The texts start a fifth of their height away from their place and settle at 0. At progress
    // 0.725 the stage is 0.5 and the eased value 0.875, so a label 40 high gets an offset of 0.125
    // * 0.2 * 40 = 1.
    title_->setMotion(texts, (1 - texts) * 0.2 * title_->height());
    amount_->setMotion(texts, (1 - texts) * 0.2 * amount_->height());
}

// Stopping the animation does not send a last value, so the end state is applied by hand. Setting
// started_ keeps a later show event from playing the entrance again.
void PaymentSuccess::finishEntrance() {
    started_ = true;
    entrance_->stop();
    apply(1.0);
}

void PaymentSuccess::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The entrance plays on the first show only; hiding the view and showing it again does not
    // repeat it.
    if (started_) return;
    started_ = true;
    entrance_->start();
}

// ---------------------------------------------------------------------------------------------

PaymentOverlay::PaymentOverlay(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings,
                               QWidget *parent)
    : QWidget(parent), payment_(payment), entrance_(once(this, 420)) {
    setObjectName(QStringLiteral("CustomerDisplayPaymentOverlay"));
    // Qt then fills no background of its own, so what lies beneath stays visible through the
    // dimming layer.
    setAttribute(Qt::WA_NoSystemBackground);
    card_ = new Surface(Qt::white, 24, this);
    card_->setObjectName(QStringLiteral("CustomerDisplayPaymentCard"));
    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(28, 24, 28, 24);
    // The status is read only here, and exactly one of success_ and qr_ is created. A later
    // setPayment() with another status updates the existing view without exchanging it.
    if (payment.status == CustomerDisplayPaymentStatus::paid) {
        success_ = new PaymentSuccess(payment, card_);
        column->addWidget(success_);
        card_->setAccessibleName(i18n(QStringLiteral("pos.customer_display.payment_success_title")));
    } else {
        qr_ = new QrPaymentView(payment, card_);
        column->addWidget(qr_);
        card_->setAccessibleName(i18n(QStringLiteral("pos.customer_display.scan_to_pay")));
    }
    connect(entrance_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { applyEntrance(v.toDouble()); });
    connect(entrance_, &QVariantAnimation::finished, this, [this] { applyEntrance(1.0); });
    setPayment(payment, settings);
    // Hides the live card from the start, so that the entrance begins with the picture and not
    // with a flash of the finished card.
    applyEntrance(0.0);
}

void PaymentOverlay::setPayment(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &) {
    payment_ = payment;
    if (qr_) qr_->setPayment(payment);
    if (success_) success_->setPayment(payment);
    // While a picture stands in for the card it has to be taken again, or the old amount would
    // stay on screen until the live card appears.
    if (!cardPicture_.isNull()) cardPicture_.take(card_);
}

void PaymentOverlay::setFade(double fade) {
    fade_ = std::clamp(fade, 0.0, 1.0);
    // The picture is taken while the card is still visible, before the next line hides it. Later
    // steps of the same fade find the card hidden and reuse that picture.
    if (fade_ < 1.0 && card_->isVisible()) cardPicture_.take(card_);  // fades out as a picture
    // The live card needs both conditions, entrance finished and no fade; applyEntrance() applies
    // the same rule from its side.
    card_->setVisible(progress_ >= 1.0 && fade_ >= 1.0);
    update();
}

bool PaymentOverlay::isEntering() const { return entrance_->state() == QAbstractAnimation::Running; }

// Centres the card, at most 480 wide, with at least 24 free at each side and 12 above and below.
// An overlay 1000 wide gives a card of 480 at x = 260; one 400 wide gives 352 at x = 24. The outer
// max() keeps the size from going negative in a tiny window.
void PaymentOverlay::placeCard() {
    const int width = std::min(480, std::max(0, this->width() - 48));
    // The layout reports -1 when its height does not depend on the width; the size hint is used
    // then.
    const int height = std::min(card_->layout()->heightForWidth(width) > 0 ? card_->layout()->heightForWidth(width)
                                                                          : card_->sizeHint().height(),
                                std::max(0, this->height() - 24));
    card_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void PaymentOverlay::applyEntrance(double progress) {
    progress_ = progress;
    // The real card shows once it stands still; while it scales in, its picture is drawn.
    const bool settled = progress >= 1.0;
    if (settled) cardPicture_.clear();
    card_->setVisible(settled && fade_ >= 1.0);
    update();
}

void PaymentOverlay::finishEntrance() {
    started_ = true;
    entrance_->stop();
    // This must come before applyEntrance(1.0), which can show the card and so send the success
    // view its show event. With its entrance already marked as started, that event leaves it at
    // rest.
    if (success_) success_->finishEntrance();
    applyEntrance(1.0);
}

void PaymentOverlay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeCard();
    // The picture is taken after the card has been placed, so that it has the new size; a visible
    // card needs none.
    if (!card_->isVisible()) cardPicture_.take(card_);
}

void PaymentOverlay::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    placeCard();
    // Comes before the started_ check so that a picture of the placed card is ready for the first
    // painted frame of the entrance.
    cardPicture_.take(card_);
    if (started_) return;
    started_ = true;
    entrance_->start();
}

void PaymentOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const double dim = paymentStage(progress_, 0.0, 0.5) * fade_;
    // The backdrop darkens during the first half of the entrance, up to 78 % black: 255 * 0.78 =
    // 198.9 gives alpha 199. A fade of 0.5 brings it down to 99.
    p.fillRect(rect(), QColor(0, 0, 0, int(std::lround(255 * 0.78 * dim))));
    if (card_->isVisible()) return;

    // Entrance (or a fade): the card's picture, scaled from 0.88 with an overshoot and faded in.
    if (cardPicture_.isNull()) return;
    const double grow = QEasingCurve(QEasingCurve::OutBack).valueForProgress(paymentStage(progress_, 0.1, 1.0));
    // The overshoot carries the scale slightly past 1 before it ends at exactly 1.0, where the
    // picture has the same size and place as the live card, so the exchange does not jump.
    const double scale = 0.88 + 0.12 * grow;
    // Full opacity comes earlier than full size: progress 0.4 gives 0.3 / 0.6 = 0.5, and from 0.7
    // on only the scale still moves.
    const double opacity = paymentStage(progress_, 0.1, 0.7) * fade_;
    const QPointF centre = QRectF(card_->geometry()).center();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(opacity);
    // Moving to the centre, scaling and moving back makes the picture grow around the middle of
    // the card, not around the overlay's corner.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    p.drawPixmap(card_->geometry().topLeft(), cardPicture_.pixmap());
}

// ---------------------------------------------------------------------------------------------

CashPaymentView::CashPaymentView(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings,
                                 QWidget *parent)
    : QWidget(parent), spring_(once(this, 400, QEasingCurve::OutBack)) {
    setObjectName(QStringLiteral("CustomerDisplayCashView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(14);
    auto *iconDisc = new Surface(tone::greenSoft, 26, this);
    iconDisc->setFixedSize(52, 52);
    auto *iconLayout = new QVBoxLayout(iconDisc);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(makeIcon(glyph::cash, 30, tone::green, iconDisc), 0, Qt::AlignCenter);
    heading->addWidget(iconDisc, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeText(i18n(QStringLiteral("pos.customer_display.cash_payment_title")), 24, 700, tone::ink, this));
    auto *subtitle =
        makeText(i18n(QStringLiteral("pos.customer_display.cash_payment_subtitle")), 15, 400, tone::muted, this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    heading->addLayout(titles, 1);
    column->addLayout(heading);

    const AmountBox due = amountBox(i18n(QStringLiteral("pos.customer_display.amount_due")), new QLabel, tone::page,
                                    tone::ink, this);
    due_ = due.amount;
    due_->setObjectName(QStringLiteral("CustomerDisplayAmountDue"));
    dueRiel_ = due.riel;
    column->addWidget(due.box);

    // Cash received and change, shown once cash is entered.
    given_ = new QWidget(this);
    auto *givenColumn = new QVBoxLayout(given_);
    givenColumn->setContentsMargins(0, 0, 0, 0);
    givenColumn->setSpacing(14);
    // Made without a parent, because amountBox() moves it into the box it creates.
    received_ = new PopLabel(200);
    received_->setObjectName(QStringLiteral("CustomerDisplayCashReceived"));
    const AmountBox received =
        amountBox(i18n(QStringLiteral("pos.payment.cash_received")), received_, tone::page, tone::ink, given_);
    receivedRiel_ = received.riel;
    givenColumn->addWidget(received.box);
    auto *changeAmount = new QLabel;
    const AmountBox change =
        amountBox(i18n(QStringLiteral("pos.payment.change_due")), changeAmount, tone::greenSoft, tone::green, given_);
    changeBox_ = change.box;
    changeBox_->setObjectName(QStringLiteral("CustomerDisplayChangeBox"));
    change_ = change.amount;
    change_->setObjectName(QStringLiteral("CustomerDisplayChange"));
    changeRiel_ = change.riel;
    givenColumn->addWidget(changeBox_);
    column->addWidget(given_);

    waiting_ = new PulsingWaitText(this);
    column->addWidget(waiting_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setChangeScale(v.toDouble()); });

    // A view that arrives with change to give shows the box at full size at once.
    changeGrown_ = payment.change() > 0;
    // changeGrown_ has to be set before this call, or setPayment() would take the change as new
    // and start the spring. The box height is set last, to full size or to 0.
    setPayment(payment, settings);
    setChangeScale(changeGrown_ ? 1.0 : 0.0);
}

// Sets the change box's height as a share of its natural height: a natural height of 100 at scale
// 0.5 gives 50. At rest with full scale the fixed height is lifted, so the layout sizes the box
// again.
void CashPaymentView::setChangeScale(double scale) {
    changeScale_ = scale;
    // The spring passes 1 before it settles, so a scale of 1 or more means rest only when the
    // animation is not running; otherwise the overshoot would be lost.
    if (scale >= 1.0 && spring_->state() != QAbstractAnimation::Running) {
        changeBox_->setMinimumHeight(0);
        changeBox_->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const int natural = changeBox_->layout()->sizeHint().height();
    changeBox_->setFixedHeight(std::max(0, int(std::lround(natural * scale))));
}

// Refreshes every amount and chooses between the waiting line and the cash section. With 7.50 due,
// 10 received shows 2.50 change; 5 received shows the section with no change, and the change box
// stays flat if it has not grown before.
void CashPaymentView::setPayment(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings) {
    const bool riel = rielAppliesTo(payment, settings);
    const QString due = currencyText(payment.amount, payment.currency);
    due_->setText(due);
    due_->setAccessibleName(
        i18n(QStringLiteral("pos.customer_display.amount_due_semantics"), {{QStringLiteral("amount"), due}}));
    dueRiel_->setText(riel ? rielText(payment.amount, settings) : QString());
    dueRiel_->setVisible(riel);

    const double given = payment.cashGiven.value_or(0.0);
    // No entry and an entry of 0 are treated alike: both keep the waiting line.
    const bool hasCash = given > 0;
    given_->setVisible(hasCash);
    waiting_->setVisible(!hasCash);
    received_->setPoppingText(currencyText(given, payment.currency));
    receivedRiel_->setText(riel ? rielText(given, settings) : QString());
    receivedRiel_->setVisible(riel);
    const QString change = currencyText(payment.change(), payment.currency);
    change_->setText(change);
    change_->setAccessibleName(
        i18n(QStringLiteral("pos.customer_display.change_semantics"), {{QStringLiteral("amount"), change}}));
    changeRiel_->setText(riel ? rielText(payment.change(), settings) : QString());
    changeRiel_->setVisible(riel);

    // The change box springs in the first time there is change to give; then it keeps its size.
    if (!changeGrown_ && payment.change() > 0) {
        changeGrown_ = true;
        spring_->start();
    }
}

QString CashPaymentView::amountDueText() const { return due_->text(); }
// isVisibleTo(this) asks whether the line would show if this view did, so these getters also
// answer correctly while the view itself is not on screen.
QString CashPaymentView::amountDueRielText() const { return dueRiel_->isVisibleTo(this) ? dueRiel_->text() : QString(); }
bool CashPaymentView::showsCashReceived() const { return given_->isVisibleTo(this); }
bool CashPaymentView::showsWaitingLine() const { return waiting_->isVisibleTo(this); }
QString CashPaymentView::cashReceivedText() const { return showsCashReceived() ? received_->text() : QString(); }
// Follows the cash section and not the change box, so it returns the zero amount while cash is
// received but the box is still flat.
QString CashPaymentView::changeText() const { return showsCashReceived() ? change_->text() : QString(); }
bool CashPaymentView::isChangeBoxGrowing() const { return spring_->state() == QAbstractAnimation::Running; }

void CashPaymentView::finishAnimations() {
    // Without a running spring nothing is done, so a box that is flat because there is no change
    // is not forced open.
    if (spring_->state() == QAbstractAnimation::Running) {
        // The order matters: setChangeScale() lifts the fixed height only when the spring has
        // stopped.
        spring_->stop();
        setChangeScale(1.0);
    }
}

CashInlinePanel::CashInlinePanel(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings,
                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("CustomerDisplayCashPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Stretches the content to fill the viewport, which gives the centring stretches room to work;
    // when the card is taller than the pane, the area scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *centring = new QVBoxLayout(content);
    centring->setContentsMargins(32, 32, 32, 32);
    centring->addStretch(1);
    auto *card = new Surface(tone::card, 24, content, tone::line);
    card->setObjectName(QStringLiteral("CustomerDisplayCashCard"));
    card->setMaximumWidth(520);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(28, 28, 28, 28);
    view_ = new CashPaymentView(payment, settings, card);
    cardLayout->addWidget(view_);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The large stretch factor gives the card nearly all the width until it reaches its maximum of
    // 520; what is left is then shared by the two sides.
    row->addWidget(card, 100);
    row->addStretch(1);
    centring->addLayout(row);
    centring->addStretch(1);
    scroll->setWidget(content);
    // The pane's wash shows through the scrolling area.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // This has to follow setWidget(), which turns the background filling of its widget on.
    content->setAutoFillBackground(false);
    outer->addWidget(scroll);
}

void CashInlinePanel::setPayment(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings) {
    view_->setPayment(payment, settings);
}

void CashInlinePanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The gradient is built at each paint because its end point depends on the current height.
    QLinearGradient wash(0, 0, 0, height());
    wash.setColorAt(0.0, QColor(0xF0, 0xFD, 0xF4));
    wash.setColorAt(1.0, tone::page);
    p.fillRect(rect(), wash);
}

} // namespace pos::customer_display

#include "moc_customer_display_payment_views.cpp"
