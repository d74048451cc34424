/*
 * Builds one brand as a frame that behaves like a button. The child widgets let the mouse through,
 * so clicks arrive at the card itself, and both the mouse and the key handlers end in tap(), which
 * runs the callback if there is one. The shape given at construction decides the layout once and
 * for all, and a grid cell also cuts its name anew on each resize, starting from the full name
 * kept in the brand.
 */
#include "feature/brand/presentation/widgets/brand_card.h"

#include "core/i18n/i18n.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/no_image.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace brand {

namespace {

const QColor kActiveGreen(0x2E, 0x7D, 0x32);
const QColor kInactiveRed(0xC6, 0x28, 0x28);

} // namespace

QString BrandCard::statusKey(Status status) { return QStringLiteral("common.status.") + wireValue(status); }

QLabel *BrandCard::statusTagFor(Status status, QWidget *parent) {
    const bool active = status == Status::active;
    const QColor colour = active ? kActiveGreen : kInactiveRed;
    auto *tag = new QLabel(i18n(statusKey(status)), parent);
    tag->setObjectName(QStringLiteral("brandStatus"));
    tag->setProperty("statusColor", active ? QStringLiteral("green") : QStringLiteral("red"));
    // Fixed in both directions, so the tag keeps the size of its text instead of stretching with
    // the layout.
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The background is the text colour at a tenth of its strength: active gives #2e7d32 on
    // rgba(46,125,50,0.1).
    tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.1); border-radius: 6px; padding: 2px 8px; }")
                           .arg(colour.name())
                           .arg(colour.red())
                           .arg(colour.green())
                           .arg(colour.blue()));
    QFont font = tag->font();
    font.setPointSize(10);
    font.setBold(true);
    tag->setFont(font);
    tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    return tag;
}

BrandCard::BrandCard(Brand brand, Shape shape, std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), brand_(std::move(brand)), shape_(shape), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("BrandCard"));
    // With a callback the card can be reached by Tab and by click; without one it stays out of the
    // focus chain.
    setFocusPolicy(onTap_ ? Qt::StrongFocus : Qt::NoFocus);
    if (onTap_) setCursor(Qt::PointingHandCursor);
    // The selector matches the object name set above, which keeps the border and the background
    // off the child labels. Renaming the object would drop the style.
    setStyleSheet(QStringLiteral("#BrandCard { background: white; border: 1px solid #E6E8EC; border-radius: 12px; }"
                                 "#BrandCard:focus { border-color: #9AA4B2; }"));

    name_ = new QLabel(brand_.name, this);
    name_->setObjectName(QStringLiteral("brandName"));
    status_ = statusTagFor(brand_.status, this);

    if (shape_ == Shape::gridCell) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 14, 12, 14);
        column->setSpacing(8);
        column->addStretch(1);
        column->addWidget(picture(56, 56), 0, Qt::AlignHCenter);
        QFont font = name_->font();
        font.setPointSize(13);
        font.setWeight(QFont::DemiBold);
        name_->setFont(font);
        name_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        name_->setWordWrap(true);
        // Room for two lines and two spare pixels; resizeEvent() shortens the text to suit.
        name_->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2 + 2);
        column->addWidget(name_);
        column->addWidget(status_, 0, Qt::AlignHCenter);
        column->addStretch(1);
    } else {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(16);
        row->addWidget(picture(40, 50), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        QFont font = name_->font();
        font.setPixelSize(15);
        name_->setFont(font);
        texts->addWidget(name_);
        texts->addWidget(status_, 0, Qt::AlignLeft);
        row->addLayout(texts, 1);
    }
    // Has to come after the layouts are filled, since it reaches only labels that exist by now.
    for (auto *label : findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QWidget *BrandCard::picture(int side, int placeholderSide) {
    // An empty address counts as none, and logo_ then stays null.
    if (brand_.logoUrl && !brand_.logoUrl->isEmpty()) {
        AppNetworkImage::Options options;
        options.width = side;
        options.height = side;
        options.fit = ImageFit::contain;
        options.errorWidget = new NoImage(side, 24);
        logo_ = new AppNetworkImage(*brand_.logoUrl, options, this);
        logo_->setObjectName(QStringLiteral("brandLogo"));
        logo_->setFixedSize(side, side);
        logo_->setAttribute(Qt::WA_TransparentForMouseEvents);
        return logo_;
    }
    auto *none = new NoImage(placeholderSide, 24, this);
    none->setObjectName(QStringLiteral("brandNoLogo"));
    none->setFixedSize(placeholderSide, placeholderSide);
    none->setAttribute(Qt::WA_TransparentForMouseEvents);
    return none;
}

void BrandCard::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    if (shape_ != Shape::gridCell) return;
    // Two lines at the most, the rest cut with an ellipsis; a line break loses a little of each line.
    const QFontMetrics metrics(name_->font());
    // The width of two lines less four average characters: a label 100 wide with 7 pixel
    // characters leaves 200 - 28 = 172. Cutting brand_.name and not the label's current text lets
    // a wider cell show the lost letters again.
    const int room = std::max(1, name_->width()) * 2 - metrics.averageCharWidth() * 4;
    name_->setText(metrics.elidedText(brand_.name, Qt::ElideRight, room));
}

void BrandCard::tap() {
    if (onTap_) onTap_();
}

void BrandCard::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    QFrame::mousePressEvent(event);
}

void BrandCard::mouseReleaseEvent(QMouseEvent *event) {
    // A click needs a left press and a left release, with the release still inside the card, so
    // dragging off the card cancels it.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QFrame::mouseReleaseEvent(event);
    // The callback runs last, after the pressed flag is cleared and the base class has had the
    // event, so no member is touched once it returns.
    if (click) tap();
}

void BrandCard::keyPressEvent(QKeyEvent *event) {
    // Without a callback these keys take the base class's path, which leaves them to the parent
    // widget.
    if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace brand

#include "moc_brand_card.cpp"
