/*
 * Draws one inbox entry and turns pointer input into a tap or a mark-as-read swipe. Layout has a
 * single source: metricsFor turns a width into rectangles and message lines, and both the size
 * hints and paintEvent use it, so the reported height agrees with what is painted. Three
 * animations write blend_, offset_ and ripple_ and ask for a repaint, while painting only reads
 * them. A press opens a gesture, the moves classify it, and the release runs the matching
 * callback. New data arrives through setItem, which keeps the widget and animates the box between
 * its unread and read look.
 */
#include "feature/notification/presentation/widgets/notification_tile.h"

#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace notification {

namespace {

// These sizes give a tile its least height: 4 + 12 + 40 + 12 + 4 = 72, as the content is never
// counted lower than the icon box.
constexpr int kOuterV = 4;      // above and below the box
constexpr int kPadding = 12;    // inside the box
constexpr int kRadius = 14;
constexpr int kIconBox = 40;
constexpr int kTileIconGap = 12;
constexpr int kDot = 8;
constexpr int kDotGap = 8;
constexpr double kTitlePx = 13.5;
constexpr double kTimePx = 11;
constexpr double kMessagePx = 12.5;
constexpr double kMessageLineHeight = 1.35;
constexpr int kMessageLines = 3;
constexpr int kSlop = 8;        // movement before a press counts as a drag

// One clock is shared by all tiles. The slot is returned by reference so that setClockForTesting
// can assign to it, and being a function-local static it is created on first use.
std::function<QDateTime()> &clockSlot() {
    static std::function<QDateTime()> clock;
    return clock;
}

QDateTime nowForTiles() {
    const auto &clock = clockSlot();
    // An empty function means the system clock, so setting an empty clock brings the real time
    // back.
    return clock ? clock() : QDateTime::currentDateTime();
}

QColor tileWithAlpha(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

QColor mix(const QColor &a, const QColor &b, double t) {
    // t = 1 gives a, t = 0 gives b.
    const auto lerp = [t](float x, float y) { return y + (x - y) * float(t); };
    QColor out;
    out.setRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                lerp(a.alphaF(), b.alphaF()));
    return out;
}

// Maps a CSS weight to the nearest named Qt weight, with the limits halfway between the hundreds:
// 800 is at least 750 and gives ExtraBold, 600 gives DemiBold. Anything under 350 ends as Light.
QFont::Weight weightOf(int css) {
    if (css >= 850) return QFont::Black;
    if (css >= 750) return QFont::ExtraBold;
    if (css >= 650) return QFont::Bold;
    if (css >= 550) return QFont::DemiBold;
    if (css >= 450) return QFont::Medium;
    if (css >= 350) return QFont::Normal;
    return QFont::Light;
}

// Newlines become spaces so that text meant for a single line cannot break inside its rectangle
// when it is elided and drawn.
QString oneLine(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

// The colours are written as alpha, red, green, blue, so the leading FF is what makes them opaque.
// The switch has no default, which lets a compiler point out a category added without a look.
CategoryLook categoryLook(NotificationCategory category) {
    switch (category) {
    case NotificationCategory::order: return {QChar(0xF1CC), QColor::fromRgba(0xFFFFF3E0), QColor::fromRgba(0xFFE65100)};
    case NotificationCategory::promo: return {QChar(0xE54E), QColor::fromRgba(0xFFFCE4EC), QColor::fromRgba(0xFFD81B60)};
    case NotificationCategory::system: return {QChar(0xE88E), QColor::fromRgba(0xFFECEFF1), QColor::fromRgba(0xFF455A64)};
    case NotificationCategory::review: return {QChar(0xE560), QColor::fromRgba(0xFFFFF8E1), QColor::fromRgba(0xFFF57F17)};
    case NotificationCategory::account: return {QChar(0xE8E8), QColor::fromRgba(0xFFE3F2FD), QColor::fromRgba(0xFF1565C0)};
    case NotificationCategory::payment: return {QChar(0xEF63), QColor::fromRgba(0xFFE8F5E9), QColor::fromRgba(0xFF2E7D32)};
    case NotificationCategory::wallet: return {QChar(0xE850), QColor::fromRgba(0xFFE0F2F1), QColor::fromRgba(0xFF00695C)};
    case NotificationCategory::product: return {QChar(0xE1A1), QColor::fromRgba(0xFFE8EAF6), QColor::fromRgba(0xFF3949AB)};
    }
    // Reached only by a value outside the listed cases; it gets the same look as the system
    // category.
    return {QChar(0xE88E), QColor::fromRgba(0xFFECEFF1), QColor::fromRgba(0xFF455A64)};
}

QString timeAgo(const std::optional<QDateTime> &createdAt, const QDateTime &now) {
    if (!createdAt || !createdAt->isValid()) return {};
    const qint64 ms = createdAt->msecsTo(now);
    // Each unit is an integer division of the one before, so remainders are dropped: 119 minutes
    // become 1 hour and are shown as "1h".
    const qint64 minutes = ms / 60000;
    if (ms < 0 || minutes < 1) return QStringLiteral("just now");
    if (minutes < 60) return QString::number(minutes) + QLatin1Char('m');
    const qint64 hours = minutes / 60;
    if (hours < 24) return QString::number(hours) + QLatin1Char('h');
    const qint64 days = hours / 24;
    if (days < 30) return QString::number(days) + QLatin1Char('d');
    // Years are tested before months because the division by 30 would otherwise go on counting
    // past twelve. 45 days give "1mo", 364 days give "12mo" and 365 days give "1y".
    if (days >= 365) return QString::number(days / 365) + QLatin1Char('y');
    return QString::number(days / 30) + QStringLiteral("mo");
}

QFont materialGlyphFont(int pixelSize) {
    const QString family = materialIconFontFamily();
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont inboxFont(const QFont &base, double pixelSize, int weight) {
    QFont font = base;
    // Fractional sizes (13.5, 12.5) keep their size: points at the logical 96 dpi.
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setWeight(weightOf(weight));
    return font;
}

// --- NotificationTile ---

struct NotificationTile::Metrics {
    QRectF box;          // the tinted box, in widget coordinates (before the swipe offset)
    QRectF iconBox;
    QRectF titleRect;    // the title line (title and time)
    double timeWidth = 0;
    QRectF messageRect;
    QRectF dot;
    QStringList messageLines;
    double messageLineHeight = 0;
    int height = 0;
};

// The two callbacks may be empty; the release handler tests them before calling. The three
// animations are children of the tile and are deleted with it.
NotificationTile::NotificationTile(NotificationItem item, std::function<void()> onTap,
                                   std::function<void()> onMarkRead, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), onTap_(std::move(onTap)), onMarkRead_(std::move(onMarkRead)) {
    setObjectName(QStringLiteral("notif-") + item_.id);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The message wraps, so the height depends on the width. The policy flag tells a parent layout
    // to ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Set directly, so a new tile appears in its final colours; only later changes of the read
    // flag animate.
    blend_ = item_.read ? 0.0 : 1.0;

    blendAnimation_ = new QVariantAnimation(this);
    blendAnimation_->setDuration(kBoxAnimationMs);
    blendAnimation_->setEasingCurve(QEasingCurve::InOutCubic);
    connect(blendAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        blend_ = v.toDouble();
        update();
    });

    spring_ = new QVariantAnimation(this);
    spring_->setDuration(kSpringBackMs);
    spring_->setEasingCurve(QEasingCurve::OutCubic);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        offset_ = v.toDouble();
        update();
    });

    rippleAnimation_ = new QVariantAnimation(this);
    rippleAnimation_->setDuration(320);
    // Starts just above zero because paintEvent takes 0 as "no ripple"; the finished handler below
    // puts it back to 0, which ends the drawing.
    rippleAnimation_->setStartValue(0.01);
    rippleAnimation_->setEndValue(1.0);
    rippleAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(rippleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        ripple_ = v.toDouble();
        update();
    });
    connect(rippleAnimation_, &QVariantAnimation::finished, this, [this] {
        ripple_ = 0;
        update();
    });
    refreshAccessibleText();
}

NotificationTile::~NotificationTile() = default;

void NotificationTile::setClockForTesting(std::function<QDateTime()> clock) { clockSlot() = std::move(clock); }

void NotificationTile::setItem(NotificationItem item) {
    const bool wasRead = item_.read;
    // The read flag counts as a size change too: an unread tile uses heavier fonts and gives up 16
    // pixels of text width to the dot, so the message may wrap differently.
    const bool sizeChanges = item.title != item_.title || item.message != item_.message || item.read != item_.read;
    item_ = std::move(item);
    if (wasRead != item_.read) {
        blendAnimation_->stop();
        // Starting from the colour mix now on screen, not from 0 or 1, avoids a jump when the flag
        // flips again during a running animation.
        blendAnimation_->setStartValue(blend_);
        blendAnimation_->setEndValue(item_.read ? 0.0 : 1.0);
        blendAnimation_->start();
        // A read entry cannot be swiped: an open swipe goes back.
        if (item_.read && offset_ != 0 && gesture_ != Gesture::swipe) springBack();
    }
    // Must come after item_ has been replaced, since both accessible texts are read from it.
    refreshAccessibleText();
    if (sizeChanges) updateGeometry();
    update();
}

void NotificationTile::setActions(std::function<void()> onTap, std::function<void()> onMarkRead) {
    onTap_ = std::move(onTap);
    onMarkRead_ = std::move(onMarkRead);
}

QString NotificationTile::titleText() const {
    return item_.title.isEmpty() ? QStringLiteral("(no title)") : item_.title;
}

// Worked out anew on each call and not stored, so a repaint shows the age as of that moment.
QString NotificationTile::timeText() const { return timeAgo(item_.createdAt, nowForTiles()); }

QRectF NotificationTile::timeRect() const { return timeText().isEmpty() ? QRectF() : timeRectOf(metricsFor(width())); }

// One pixel wider than the measured text on both sides, so rounding does not cut the glyphs. With
// the title line ending at 388 and a text 20 wide, the rectangle runs from 367 to 389.
QRectF NotificationTile::timeRectOf(const Metrics &m) {
    return QRectF(m.titleRect.right() - m.timeWidth - 1, m.titleRect.top(), m.timeWidth + 2, m.titleRect.height());
}

void NotificationTile::refreshAccessibleText() {
    setAccessibleName(titleText());
    setAccessibleDescription(item_.message);
}

// Computes the whole layout for a width without touching the widget, so it can answer
// heightForWidth for widths the tile does not have. The fonts and weights here must stay the same
// as those in paintEvent, or the text will no longer fit its measured space.
NotificationTile::Metrics NotificationTile::metricsFor(int width) const {
    Metrics m;
    const bool unread = !item_.read;
    const QFont titleFont = inboxFont(font(), kTitlePx, unread ? 800 : 600);
    const QFont timeFont = inboxFont(font(), kTimePx, 500);
    const QFont messageFont = inboxFont(font(), kMessagePx, unread ? 500 : 400);
    const QFontMetricsF titleFm(titleFont);
    const QFontMetricsF timeFm(timeFont);

    const double left = kPadding;
    const double columnLeft = left + kIconBox + kTileIconGap;
    // An unread tile 400 wide has its text from 12 + 40 + 12 = 64 to 400 - 12 - 16 = 372, a column
    // of 308; once read, it reaches 388 and is 324 wide.
    const double columnRight = width - kPadding - (unread ? kDotGap + kDot : 0);
    // A very narrow tile would give a negative width; it is held at 0.
    const double columnWidth = std::max(0.0, columnRight - columnLeft);
    const double top = kOuterV + kPadding;

    const double titleHeight = std::max(titleFm.height(), timeFm.height());
    m.timeWidth = timeFm.horizontalAdvance(timeText());
    m.titleRect = QRectF(columnLeft, top, columnWidth, titleHeight);

    // The message: at most three lines, the last one cut with an ellipsis.
    m.messageLineHeight = kMessagePx * kMessageLineHeight;
    QTextLayout layout(item_.message, messageFont);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width has to be set before textStart and textLength are read, as it decides where
        // the line breaks.
        line.setLineWidth(columnWidth);
        ++lines;
        const QString text = item_.message.mid(line.textStart(), line.textLength());
        if (lines == kMessageLines) {
            // The third line takes all the text that is left, not just its own wrapped part, so
            // that eliding can tell whether something is cut. If the rest fits, it is shown
            // without an ellipsis.
            const QString rest = oneLine(item_.message.mid(line.textStart()));
            m.messageLines.append(QFontMetricsF(messageFont).elidedText(rest, Qt::ElideRight, columnWidth));
            break;
        }
        m.messageLines.append(text.trimmed());
    }
    layout.endLayout();
    // At least one entry is kept, so a tile with an empty message still reserves one line.
    if (m.messageLines.isEmpty()) m.messageLines.append(QString());
    const double messageHeight = m.messageLines.size() * m.messageLineHeight;
    m.messageRect = QRectF(columnLeft, m.titleRect.bottom() + 4, columnWidth, messageHeight);

    const double content = std::max<double>(kIconBox, titleHeight + 4 + messageHeight);
    m.iconBox = QRectF(left, top, kIconBox, kIconBox);
    m.dot = QRectF(width - kPadding - kDot, top + 4, kDot, kDot);
    // Rounded up so the last line is not clipped. With a title line of 18 and three message lines
    // the content is 18 + 4 + 50.625 = 72.625, and adding 32 for padding and margins gives
    // 104.625, so 105.
    m.height = int(std::ceil(kOuterV + kPadding + content + kPadding + kOuterV));
    m.box = QRectF(0, kOuterV, width, m.height - 2 * kOuterV);
    return m;
}

int NotificationTile::heightForWidth(int width) const { return metricsFor(width).height; }

QSize NotificationTile::sizeHint() const {
    // Before the tile has a width of its own, 400 stands in so that the height can be estimated.
    const int w = width() > 0 ? width() : 400;
    return {w, heightForWidth(w)};
}

// The text column may shrink to 40, making the least width 24 + 40 + 12 + 40 = 116. The height is
// the one for a width of 400, not for that least width.
QSize NotificationTile::minimumSizeHint() const { return {kPadding * 2 + kIconBox + kTileIconGap + 40, heightForWidth(400)}; }

void NotificationTile::paintEvent(QPaintEvent *) {
    const AppColorScheme c = AppColorScheme::light();
    const Metrics m = metricsFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Behind the tile while it is swiped: the mark-as-read panel.
    if (offset_ < 0) {
        // Half a pixel in on each side centres a one-pixel outline on whole pixels; the panel uses
        // the same inset so its edges line up with the box.
        const QRectF back = m.box.adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush(tileWithAlpha(QColor::fromRgba(0xFF2E7D32), 0.92));
        p.drawRoundedRect(back, kRadius, kRadius);
        const QFont label = inboxFont(font(), 13, 700);
        const QString text = QStringLiteral("Mark as read");
        const double textWidth = QFontMetricsF(label).horizontalAdvance(text);
        const double iconSize = 24;
        // Laid out from the right edge inwards: a margin of 24, the label, a gap of 6, then the
        // icon.
        const double right = back.right() - 24;
        const double textLeft = right - textWidth;
        const double iconLeft = textLeft - 6 - iconSize;
        p.setPen(Qt::white);
        p.setFont(materialGlyphFont(int(iconSize)));
        p.drawText(QRectF(iconLeft, back.center().y() - iconSize / 2, iconSize, iconSize), Qt::AlignCenter,
                   QString(QChar(0xF18C)));
        p.setFont(label);
        p.drawText(QRectF(textLeft, back.top(), textWidth + 1, back.height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

    // Everything drawn from here on moves with the swipe. The panel above was drawn first and so
    // stays in place.
    p.translate(offset_, 0);
    const QRectF box = m.box.adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor unreadFill = tileWithAlpha(c.primaryContainer.isValid() ? c.primaryContainer : c.primary, 0.18);
    const QColor readFill = c.surface;
    const QColor unreadBorder = tileWithAlpha(c.primary, 0.18);
    const QColor readBorder = tileWithAlpha(c.outlineVariant, 0.5);
    // While swiped the box is opaque, so the panel behind shows only where the box has moved away.
    QColor fill = mix(unreadFill, readFill, blend_);
    if (offset_ < 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.surface);
        p.drawRoundedRect(box, kRadius, kRadius);
    }
    p.setPen(QPen(mix(unreadBorder, readBorder, blend_), 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, kRadius, kRadius);

    if (ripple_ > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, kRadius, kRadius);
        p.save();
        p.setClipPath(clip);
        // The diagonal is the longest distance within the box, so the full circle covers it from
        // wherever the tap landed. The tint fades meanwhile from 0.10 to 0.10 * 0.4 = 0.04.
        const double reach = std::hypot(box.width(), box.height());
        p.setPen(Qt::NoPen);
        p.setBrush(tileWithAlpha(c.onSurface, 0.10 * (1.0 - ripple_ * 0.6)));
        p.drawEllipse(rippleCentre_, reach * ripple_, reach * ripple_);
        p.restore();
    } else if (underMouse() && gesture_ == Gesture::none) {
        QPainterPath clip;
        clip.addRoundedRect(box, kRadius, kRadius);
        p.fillPath(clip, tileWithAlpha(c.onSurface, 0.03));
    }

    // The category's icon box.
    const CategoryLook look = categoryLook(item_.category());
    p.setPen(Qt::NoPen);
    p.setBrush(look.tile);
    p.drawRoundedRect(m.iconBox, 12, 12);
    p.setPen(look.iconColor);
    p.setFont(materialGlyphFont(20));
    p.drawText(m.iconBox, Qt::AlignCenter, QString(look.icon));

    // Title and relative time on one line.
    const bool unread = !item_.read;
    const QFont titleFont = inboxFont(font(), kTitlePx, unread ? 800 : 600);
    const QFont timeFont = inboxFont(font(), kTimePx, 500);
    const QString time = timeText();
    // The title yields to the time, plus a gap of 6: in a column of 324 with a time 20 wide it is
    // elided at 298. Without a time it has the full width.
    const double timeSpace = time.isEmpty() ? 0 : m.timeWidth + 6;
    const double titleWidth = std::max(0.0, m.titleRect.width() - timeSpace);
    p.setPen(c.onSurface);
    p.setFont(titleFont);
    p.drawText(QRectF(m.titleRect.left(), m.titleRect.top(), titleWidth, m.titleRect.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(titleFont).elidedText(oneLine(titleText()), Qt::ElideRight, titleWidth));
    const QColor secondary = c.onSurfaceVariant.isValid() ? c.onSurfaceVariant : c.onSurface;
    if (!time.isEmpty()) {
        p.setPen(secondary);
        p.setFont(timeFont);
        p.drawText(timeRectOf(m), Qt::AlignRight | Qt::AlignVCenter, time);
    }

    // The message.
    p.setPen(secondary);
    p.setFont(inboxFont(font(), kMessagePx, unread ? 500 : 400));
    double y = m.messageRect.top();
    for (const QString &line : m.messageLines) {
        p.drawText(QRectF(m.messageRect.left(), y, m.messageRect.width() + 1, m.messageLineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += m.messageLineHeight;
    }

    if (unread) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawEllipse(m.dot);
    }
}

void NotificationTile::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    spring_->stop();
    // The press commits to nothing yet. Its position is the origin that later moves measure from.
    gesture_ = Gesture::undecided;
    pressPos_ = event->position().toPoint();
    event->accept();
}

void NotificationTile::mouseMoveEvent(QMouseEvent *event) {
    if (gesture_ == Gesture::none || gesture_ == Gesture::ignored || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint delta = event->position().toPoint() - pressPos_;
    if (gesture_ == Gesture::undecided) {
        // Small jitter keeps the press a tap: a move of (8, 8) is still undecided, while (9, 0)
        // gets classified. The choice is made once and holds until the next press.
        if (std::abs(delta.x()) <= kSlop && std::abs(delta.y()) <= kSlop) return;
        // Only towards the leading edge, only on unread entries, and only mostly sideways;
        // anything else belongs to the list (scrolling, pull-down refresh).
        const bool sideways = std::abs(delta.x()) > std::abs(delta.y());
        const bool towardsLeading = layoutDirection() == Qt::RightToLeft ? delta.x() > 0 : delta.x() < 0;
        gesture_ = sideways && towardsLeading && isUnread() ? Gesture::swipe : Gesture::ignored;
        if (gesture_ == Gesture::ignored) return;
    }
    // Dragging back past the starting point gives 0, so the tile cannot be pulled the other way.
    const double dx = layoutDirection() == Qt::RightToLeft ? std::max(0, delta.x()) : std::min(0, delta.x());
    offset_ = std::clamp(dx, -double(width()), double(width()));
    update();
}

void NotificationTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || gesture_ == Gesture::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The state is cleared before any callback runs, because a callback may delete the tile; no
    // member is touched after it returns.
    const Gesture gesture = gesture_;
    gesture_ = Gesture::none;
    if (gesture == Gesture::undecided) {
        // A press that ends outside the tile counts as cancelled and runs nothing.
        if (rect().contains(event->position().toPoint())) {
            startRipple(event->position());
            if (onTap_) {
                // The action may remove this tile (navigation, a new list): call a copy.
                const auto tap = onTap_;
                tap();
            }
        }
        return;
    }
    if (gesture == Gesture::swipe) {
        // Measured before springBack starts to change the offset. A tile 400 wide needs a swipe of
        // at least 0.4 * 400 = 160; a shorter one only springs back.
        const bool completed = std::abs(offset_) >= kSwipeThreshold * width();
        springBack();
        if (completed && onMarkRead_) {
            const auto markRead = onMarkRead_;
            markRead();
        }
    }
}

void NotificationTile::springBack() {
    spring_->stop();
    if (offset_ == 0) return;
    spring_->setStartValue(offset_);
    spring_->setEndValue(0.0);
    spring_->start();
}

void NotificationTile::startRipple(QPointF at) {
    rippleCentre_ = at;
    // start() does nothing on a running animation, so a second tap needs the stop to begin its
    // ripple from the new point.
    rippleAnimation_->stop();
    rippleAnimation_->start();
}

void NotificationTile::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The line heights and the wrapping depend on the font, so the layout must ask for the height
    // again.
    if (event->type() == QEvent::FontChange) updateGeometry();
}

} // namespace notification

#include "moc_notification_tile.cpp"
