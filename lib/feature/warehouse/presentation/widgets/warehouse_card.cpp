/*
 * Draws one warehouse as a card and turns mouse input on it into a tap or a long press. The
 * constructor lays out name, code, type, status and, when a capacity is known, a CapacityBar whose
 * figures capacityLook works out once, before painting. A press starts the hold_ timer; either the
 * timer runs out and long-presses, or the release comes first and taps. The flags pressed_ and
 * held_ carry that decision between the handlers, and the caller's two callbacks do the actual
 * work.
 */
#include "feature/warehouse/presentation/widgets/warehouse_card.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/icon_font.h"
#include "feature/warehouse/presentation/widgets/warehouse_badges.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace warehouse {

namespace warehouse_card_detail {
constexpr QChar kChevronGlyph{0xE5CC};
constexpr int kHoldMs = 500;
} // namespace warehouse_card_detail

// The tone limits are exclusive: 45 of 50 is a ratio of 0.9 and still orange, 46 of 50 is 0.92 and
// red. Overfilling is clamped in the ratio but not in the text, so 120 of 100 shows 120 as used,
// with a full red bar and 100 percent.
CapacityLook capacityLook(double used, double capacity, const QString &unit) {
    CapacityLook look;
    // A capacity of zero or less gives ratio 0 and so green, which also avoids dividing by zero.
    look.ratio = capacity > 0 ? std::clamp(used / capacity, 0.0, 1.0) : 0.0;
    look.tone = look.ratio > 0.9 ? CapacityTone::red : look.ratio > 0.7 ? CapacityTone::orange : CapacityTone::green;
    // Passing the four strings to a single arg() fills the markers in one pass, so a "%1" inside
    // unit would stay plain text. The last percent sign is literal.
    look.text = QStringLiteral("%1 / %2 %3 (%4%)")
                    .arg(MoneyFormatter::formatNumber(used, 1), MoneyFormatter::formatNumber(capacity, 1), unit,
                         MoneyFormatter::formatNumber(look.ratio * 100, 0));
    return look;
}

QColor capacityColor(CapacityTone tone) {
    switch (tone) {
    case CapacityTone::red: return QColor(0xD3, 0x2F, 0x2F);
    case CapacityTone::orange: return QColor(0xEF, 0x6C, 0x00);
    case CapacityTone::green: break;
    }
    return QColor(0x2E, 0x7D, 0x32);
}

QString capacityUnitText(const Warehouse &warehouse) {
    return warehouse.capacityUnit ? codeName(*warehouse.capacityUnit) : QStringLiteral("m³");
}

CapacityBar::CapacityBar(QString label, double used, double capacity, QString unit, QWidget *parent)
    : QWidget(parent), label_(std::move(label)), look_(capacityLook(used, capacity, unit)) {
    setObjectName(QStringLiteral("CapacityBar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The vertical policy is Fixed, so this height is the one used: the text line, a 6 pixel gap, the
// 6 pixel track and 2 pixels to spare. Changing the track in paintEvent means changing the 14 as
// well.
QSize CapacityBar::sizeHint() const { return {200, fontMetrics().height() + 14}; }

void CapacityBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = capacityColor(look_.tone);
    const int textHeight = fontMetrics().height();
    painter.setPen(QColor(0x5B, 0x62, 0x70));
    painter.drawText(QRect(0, 0, width() / 2, textHeight), Qt::AlignLeft | Qt::AlignVCenter, label_);
    // The figures may use the right two thirds, which overlap the label's left half: at width 300
    // the label has 0 to 150 and the figures 100 to 300. Eliding on the left keeps the percentage
    // at the end visible.
    painter.drawText(QRect(width() / 3, 0, width() - width() / 3, textHeight), Qt::AlignRight | Qt::AlignVCenter,
                     fontMetrics().elidedText(look_.text, Qt::ElideLeft, width() - width() / 3));
    const QRectF track(0, textHeight + 6, width(), 6);
    QColor faint = colour;
    faint.setAlphaF(0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(faint);
    painter.drawRoundedRect(track, 3, 3);
    painter.setBrush(colour);
    // Painted over the faint track, so the part not in use stays visible behind it; a ratio of
    // 0.25 on a 200 pixel track fills 50 pixels.
    painter.drawRoundedRect(QRectF(track.x(), track.y(), track.width() * look_.ratio, track.height()), 3, 3);
}

WarehouseCard::WarehouseCard(Warehouse warehouse, std::function<void()> onTap, std::function<void()> onLongPress,
                             QWidget *parent)
    : QFrame(parent), warehouse_(std::move(warehouse)), onTap_(std::move(onTap)), onLongPress_(std::move(onLongPress)) {
    using namespace warehouse_card_detail;
    setObjectName(QStringLiteral("WarehouseCard"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("#WarehouseCard { background: white; border: 1px solid #E6E8EC; border-radius: 12px; }"));
    hold_ = new QTimer(this);
    hold_->setSingleShot(true);
    hold_->setInterval(kHoldMs);
    connect(hold_, &QTimer::timeout, this, [this] {
        // Set before the callback runs, so that the release ending this hold is not taken for a
        // click as well, even if it arrives while the callback is still busy.
        held_ = true;
        longPress();
    });

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 10, 12);
    row->setSpacing(8);
    auto *column = new QVBoxLayout;
    column->setSpacing(8);
    column->addStretch(1);

    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("warehouseName"));
    name_->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    // Ignored keeps a long name from widening the card; the label takes what room is left and
    // resizeEvent shortens the text to fit.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_->setText(warehouse_.name);
    first->addWidget(name_, 1);
    first->addWidget(tintedChip(warehouse_.code, QColor(0x45, 0x4B, 0x57), QStringLiteral("warehouseCodeBadge"), this));
    column->addLayout(first);

    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    second->addWidget(typeChip(warehouse_.type, this));
    const bool active = warehouse_.status == Status::active;
    auto *dot = new QLabel(this);
    dot->setObjectName(QStringLiteral("warehouseStatusDot"));
    dot->setProperty("dotColor", active ? QStringLiteral("green") : QStringLiteral("grey"));
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(active ? QStringLiteral("#2E7D32") : QStringLiteral("#9E9E9E")));
    second->addWidget(dot);
    auto *status = new QLabel(warehouseStatusText(warehouse_.status), this);
    status->setObjectName(QStringLiteral("warehouseStatus"));
    status->setStyleSheet(QStringLiteral("color: #5B6270; font-size: 12px;"));
    second->addWidget(status);
    if (warehouse_.isDefault) second->addWidget(defaultBadge(this));
    second->addStretch(1);
    column->addLayout(second);

    // Without a positive capacity there is nothing to measure against, so bar_ stays null and
    // capacityBar() returns null. A missing used amount counts as 0.
    if (warehouse_.capacity && *warehouse_.capacity > 0) {
        bar_ = new CapacityBar(i18n(QStringLiteral("warehouse.labels.capacity")), warehouse_.capacityUsed.value_or(0.0),
                               *warehouse_.capacity, capacityUnitText(warehouse_), this);
        column->addWidget(bar_);
    }
    column->addStretch(1);
    row->addLayout(column, 1);
    auto *chevron = new QLabel(this);
    chevron->setPixmap(materialGlyphIcon(kChevronGlyph, QColor(0x9A, 0xA0, 0xA6), 22).pixmap(22, 22));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // Has to come after the labels are created, since it reaches just those that exist by now.
    // Presses on them then go to the card's own handlers.
    for (auto *label : findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WarehouseCard::tap() {
    if (onTap_) onTap_();
}

void WarehouseCard::longPress() {
    if (onLongPress_) onLongPress_();
}

void WarehouseCard::mousePressEvent(QMouseEvent *event) {
    // Another button leaves pressed_ false, so its release cannot tap.
    pressed_ = event->button() == Qt::LeftButton;
    held_ = false;
    if (pressed_) hold_->start();
    QFrame::mousePressEvent(event);
}

void WarehouseCard::mouseReleaseEvent(QMouseEvent *event) {
    hold_->stop();
    // A click needs a left press and release, no hold in between, and the pointer still on the
    // card: letting go after 200 ms taps, after 600 ms the timer has already set held_. Dragging
    // off the card before releasing cancels.
    const bool click = pressed_ && !held_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QFrame::mouseReleaseEvent(event);
    // The callback comes last, so no member is read in this handler once the caller's code has
    // run.
    if (click) tap();
}

void WarehouseCard::contextMenuEvent(QContextMenuEvent *event) {
    // Accepting stops the event from travelling on to the parent widget, which could otherwise
    // react to it too.
    event->accept();
    longPress();
}

void WarehouseCard::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    // Starts from the full name in warehouse_, not from the label's current text, so a card that
    // grows again gets back the letters it had lost.
    name_->setText(name_->fontMetrics().elidedText(warehouse_.name, Qt::ElideRight, std::max(1, name_->width())));
}

} // namespace warehouse

#include "moc_warehouse_card.cpp"
