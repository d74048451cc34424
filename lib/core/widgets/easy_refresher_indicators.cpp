/*
 * Draws the small pills and the refresh chip that the paged list frame lays over its content.
 * PillLayer measures and paints a PillContent and runs the spinner; the pull header, status header
 * and load footer fill that content from a pull distance or a status and choose position and
 * opacity. The chip is a widget of its own that widens under the cursor. Taps on the chip and on a
 * failed footer go out through callbacks given to the constructors. Measuring and painting share
 * the same fonts and spacings, so a change to one has to be made in the other.
 */
#include "core/widgets/easy_refresher_indicators.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"

#include <QEnterEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace refresher_detail {

namespace {

// An upper limit, since paintPill never rounds by more than half the height: a pill 31 high gets a
// radius of 15.5.
constexpr double kRadius = 22;
constexpr double kPadX = 14;
constexpr double kPadY = 8;
constexpr int kTextPx = 12;
constexpr double kMark = 14;
constexpr double kGap = 8;

// Private-use code points that mean something only in the Material icon font. drawGlyph compares
// against them to choose a drawn substitute.
constexpr QChar kArrowDown{0xE5DB};
constexpr QChar kCheck{0xE5CA};
constexpr QChar kCloudOff{0xE2C1};
constexpr QChar kRefresh{0xE5D5};

const AppColorScheme &schemeOf(const QWidget *widget) {
    // Each scheme is built once and lives until the program ends, so the returned reference stays
    // valid. The choice is made on every call from the widget's window colour: a lightness below
    // 0.5 means dark.
    static const AppColorScheme light = AppColorScheme::light();
    static const AppColorScheme dark = AppColorScheme::dark();
    return widget->palette().color(QPalette::Window).lightnessF() < 0.5 ? dark : light;
}

QColor alpha(QColor color, double opacity) {
    // Scales the opacity the colour already has: 0.5 with a factor of 0.7 gives 0.35.
    color.setAlphaF(float(std::clamp(color.alphaF() * opacity, 0.0, 1.0)));
    return color;
}

QColor blend(const QColor &a, const QColor &b, double t) {
    // Linear mix of each channel, where 0 gives a and 1 gives b. A channel going from 0.2 to 0.6
    // is 0.4 halfway.
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QFont textFont(const QWidget *widget, bool bold = false) {
    QFont font = widget->font();
    // Used both for measuring and for painting; a different size or weight in one place would make
    // the text miss its pill.
    font.setPixelSize(kTextPx);
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    return font;
}

// A Material glyph centred in `box`, or a plain drawn mark when the font is missing.
void drawGlyph(QPainter &p, const QRectF &box, QChar glyph, const QColor &color) {
    const QString family = materialIconFontFamily();
    p.setPen(color);
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(int(box.height()));
        p.setFont(font);
        p.drawText(box, Qt::AlignCenter, QString(glyph));
        return;
    }
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    // Leaves 2 pixels around the strokes: a box of 14 gives 5, the chip's box of 16 gives 6.
    const double r = box.width() / 2 - 2;
    if (glyph == kArrowDown) {
        p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        p.drawLine(QPointF(c.x() - r * 0.6, c.y() + r * 0.4), QPointF(c.x(), c.y() + r));
        p.drawLine(QPointF(c.x() + r * 0.6, c.y() + r * 0.4), QPointF(c.x(), c.y() + r));
    } else if (glyph == kCheck) {
        p.drawPolyline(QList<QPointF>{{c.x() - r, c.y()}, {c.x() - r * 0.3, c.y() + r * 0.7}, {c.x() + r, c.y() - r * 0.6}});
    } else if (glyph == kRefresh) {
        // Arc angles are in sixteenths of a degree: it starts at 60 degrees and covers 300,
        // leaving a gap of 60 in the ring.
        p.drawArc(box.adjusted(2, 2, -2, -2), 60 * 16, 300 * 16);
    } else {
        // Any other glyph, which here means kCloudOff, becomes an ellipse with a stroke across it.
        p.drawEllipse(box.adjusted(2, 3, -2, -3));
        p.drawLine(box.topLeft() + QPointF(2, 2), box.bottomRight() - QPointF(2, 2));
    }
}

} // namespace

QString refresherText(const char *key, const char *fallback) {
    const QString k = QString::fromLatin1(key);
    // The fallback is read as UTF-8 because some of the texts contain an ellipsis character.
    return hasTranslation(k) ? i18n(k) : QString::fromUtf8(fallback);
}

// ---------------------------------------------------------------------------------------------

PillLayer::PillLayer(QWidget *parent) : QWidget(parent) {
    // Clicks pass through to the list below. LoadFooter changes this for its failed state.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    spinner_ = new QVariantAnimation(this);
    spinner_->setStartValue(0.0);
    spinner_->setEndValue(360.0);
    spinner_->setDuration(900);
    // Repeats until stopped. One turn takes 900 ms, so after 225 ms the angle is 90 degrees.
    spinner_->setLoopCount(-1);
    connect(spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        spinAngle_ = v.toDouble();
        update();
    });
}

void PillLayer::setSpinning(bool spinning) {
    // The wish is stored apart from the running state. A hidden pill does not animate; showEvent
    // picks the wish up later and hideEvent stops the timer without forgetting it.
    spinning_ = spinning;
    if (spinning_ && isVisible() && spinner_->state() != QAbstractAnimation::Running) spinner_->start();
    if (!spinning_) spinner_->stop();
}

void PillLayer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (spinning_ && spinner_->state() != QAbstractAnimation::Running) spinner_->start();
}

void PillLayer::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    spinner_->stop();
}

QSize PillLayer::pillSize(const PillContent &content) const {
    const QFontMetricsF label(textFont(this));
    // A text 60 wide with a mark needs 28 + 60 + 22 = 110, and a trailing text 30 wide adds 38 for
    // 148. The height for a label 15 high is 16 + 15 = 31. Rounding up keeps the last fraction of
    // a pixel inside.
    double width = kPadX * 2 + label.horizontalAdvance(content.text);
    if (content.mark != Mark::none) width += kMark + kGap;
    if (!content.trailing.isEmpty())
        width += kGap + QFontMetricsF(textFont(this, true)).horizontalAdvance(content.trailing);
    const double height = kPadY * 2 + std::max(kMark, label.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void PillLayer::paintPill(QPainter &p, QPointF topLeft, const PillContent &content, double opacity) const {
    // Nearly invisible pills are skipped, which spares the work at the start and end of a fade.
    if (opacity <= 0.001) return;
    const AppColorScheme &c = schemeOf(this);
    const QSizeF size = pillSize(content);
    const QRectF rect(topLeft, size);
    const double radius = std::min(kRadius, size.height() / 2);

    p.save();
    p.setOpacity(opacity);
    p.setRenderHint(QPainter::Antialiasing);
    // Soft shadow: a few widening, fading outlines below the pill.
    p.setPen(Qt::NoPen);
    // The widest outline comes first and is the faintest: factors 0.035, 0.07 and 0.105 from
    // outside to inside. Shifted down by 2, the shadow reaches 5 pixels below the pill and 3 to
    // each side, so a widget needs that much room around it.
    for (int i = 3; i >= 1; --i) {
        p.setBrush(alpha(c.shadow, 0.035 * (4 - i)));
        p.drawRoundedRect(rect.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
    // Falls back to the plain surface colour when the scheme leaves the lighter one unset.
    p.setBrush(c.surfaceContainerLowest.isValid() ? c.surfaceContainerLowest : c.surface);
    p.setPen(QPen(alpha(c.outlineVariant, 0.7), 1));
    // Half a pixel inwards, so the 1 pixel outline lies on whole pixels and inside the measured
    // size.
    p.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    double x = rect.left() + kPadX;
    const double midY = rect.center().y();
    if (content.mark != Mark::none) {
        const QRectF box(x, midY - kMark / 2, kMark, kMark);
        switch (content.mark) {
        case Mark::arrow:
            // Moves the origin to the middle of the box and back, so the arrow turns in place. The
            // inner save keeps the rotation away from the text drawn afterwards.
            p.save();
            p.translate(box.center());
            p.rotate(content.arrowTurn);
            p.translate(-box.center());
            drawGlyph(p, box, kArrowDown, content.markColor);
            p.restore();
            break;
        case Mark::spinner:
            p.setPen(QPen(content.markColor, 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // Positive angles run counterclockwise in QPainter, so the minus sign makes the
            // spinner turn clockwise. The arc covers three quarters of the circle.
            p.drawArc(box.adjusted(1.5, 1.5, -1.5, -1.5), int(-spinAngle_ * 16), 270 * 16);
            break;
        case Mark::check: drawGlyph(p, box, kCheck, content.markColor); break;
        case Mark::cloudOff: drawGlyph(p, box, kCloudOff, content.markColor); break;
        case Mark::none: break;
        }
        x += kMark + kGap;
    }
    p.setFont(textFont(this));
    p.setPen(content.textColor);
    const QFontMetricsF label(textFont(this));
    const double textWidth = label.horizontalAdvance(content.text);
    // The extra pixel leaves slack for rounding of the measured width.
    p.drawText(QRectF(x, rect.top(), textWidth + 1, rect.height()), Qt::AlignVCenter | Qt::AlignLeft, content.text);
    if (!content.trailing.isEmpty()) {
        // Repeats the steps of pillSize: the label's width, one gap, then the bold text up to the
        // right edge.
        x += textWidth + kGap;
        p.setFont(textFont(this, true));
        p.setPen(content.trailingColor);
        p.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   content.trailing);
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------

PullHeader::PullHeader(QWidget *parent) : PillLayer(parent) {
    fade_ = new QVariantAnimation(this);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setDuration(160);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        fadeValue_ = v.toDouble();
        update();
    });
    // Gives the first paint, and the first crossfade, a valid content before any pull was
    // reported.
    current_ = contentFor(false, 0);
}

PillContent PullHeader::contentFor(bool armed, double progress) const {
    const AppColorScheme &c = schemeOf(this);
    // Colour and arrow follow the distance continuously, while the text changes only with armed.
    // Half the trigger distance gives a half mixed colour and an arrow turned by 90 degrees.
    const QColor colour = blend(c.onSurfaceVariant, c.primary, progress);
    PillContent content;
    content.mark = Mark::arrow;
    content.markColor = colour;
    content.textColor = colour;
    content.arrowTurn = progress * 180.0;
    content.text = armed ? refresherText("refresher.release_to_refresh", "Release to refresh")
                         : refresherText("refresher.pull_to_refresh", "Pull to refresh");
    return content;
}

void PullHeader::setPull(double distance, double triggerDistance, double headerExtent) {
    distance_ = distance;
    trigger_ = triggerDistance;
    extent_ = headerExtent;
    // A trigger of 0 or less counts as fully pulled, which also avoids dividing by zero. A
    // distance of 34 with a trigger of 68 gives 0.5.
    const double progress = trigger_ > 0 ? std::clamp(distance_ / trigger_, 0.0, 1.0) : 1.0;
    const bool armed = distance_ >= trigger_;
    if (armed != armed_) {
        armed_ = armed;
        // Kept before current_ is rebuilt below, because the crossfade needs the old text. Moves
        // that stay on the same side of the trigger change the pill without a fade.
        previous_ = current_;
        fade_->stop();
        fadeValue_ = 0;
        fade_->start();
    }
    current_ = contentFor(armed_, progress);
    update();
}

void PullHeader::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QSize size = pillSize(current_);
    // The pill slides in with the pull: at 40 of 72 it sits 32 above its resting place, and from
    // 72 on the shift stays 0 however far the pull goes.
    const double shift = std::clamp(distance_ - extent_, -extent_, 0.0);
    const double top = height() - 10 - size.height() + shift;
    if (fadeValue_ < 1) {
        // Both texts are centred by their own width, as they differ in length, and their opacities
        // add up to 1.
        const QSize old = pillSize(previous_);
        paintPill(p, QPointF((width() - old.width()) / 2.0, top), previous_, 1 - fadeValue_);
    }
    paintPill(p, QPointF((width() - size.width()) / 2.0, top), current_, fadeValue_);
}

// ---------------------------------------------------------------------------------------------

StatusHeader::StatusHeader(QWidget *parent) : PillLayer(parent) { setStatus(Status::refreshing); }

void StatusHeader::setStatus(Status status) {
    status_ = status;
    const AppColorScheme &c = schemeOf(this);
    // Starts from an empty content, so nothing of the previous status, such as its mark, is left
    // behind.
    content_ = {};
    switch (status) {
    case Status::refreshing:
        content_.mark = Mark::spinner;
        content_.markColor = c.primary;
        content_.text = refresherText("refresher.refreshing", "Refreshing…");
        content_.textColor = c.onSurface;
        break;
    case Status::updated:
        content_.mark = Mark::check;
        content_.markColor = c.primary;
        content_.text = refresherText("refresher.updated", "Updated");
        content_.textColor = c.onSurface;
        break;
    case Status::failed:
        content_.mark = Mark::cloudOff;
        content_.markColor = c.error;
        content_.text = refresherText("refresher.refresh_failed", "Refresh failed");
        content_.textColor = c.error;
        break;
    }
    // The spinner runs for a refresh in progress only; a result stands still.
    setSpinning(status == Status::refreshing);
    update();
}

void StatusHeader::setOpacity(double opacity) {
    // Receives each step of the frame's overlay animation, from 0 to 1 when a refresh starts and
    // back to 0 when the result leaves.
    opacity_ = opacity;
    setSpinning(status_ == Status::refreshing);
    update();
}

void StatusHeader::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QSize size = pillSize(content_);
    // Centred, with 10 pixels to the bottom of the band, the same place where a fully pulled
    // header rests.
    paintPill(p, QPointF((width() - size.width()) / 2.0, height() - 10 - size.height()), content_, opacity_);
}

// ---------------------------------------------------------------------------------------------

namespace {
constexpr int kChipHeight = 30;
constexpr int kChipCollapsed = 32;
} // namespace

RefreshChip::RefreshChip(std::function<void()> onTap, QWidget *parent) : QWidget(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(refresherText("refresher.refresh", "Refresh"));
    expand_ = new QVariantAnimation(this);
    expand_->setDuration(190);
    expand_->setEasingCurve(QEasingCurve::OutCubic);
    connect(expand_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        expansion_ = v.toDouble();
        // The right edge is taken before resizing and kept, so the chip grows to the left. With
        // the edge at 386, a width of 32 puts it at 354 and a width of 90 at 296. sizeHint reads
        // expansion_, which therefore has to be set first.
        const int right = x() + width();
        const QSize hint = sizeHint();
        setGeometry(right - hint.width(), y(), hint.width(), hint.height());
        update();
    });
    resize(sizeHint());
}

QSize RefreshChip::sizeHint() const {
    const QFontMetricsF label(textFont(this, true));
    // The full width adds the label and 10 pixels to the collapsed 32. A label 48 wide gives 90,
    // and at half expansion the chip is 32 + 58 * 0.5 = 61 wide.
    const double full = kChipCollapsed + label.horizontalAdvance(refresherText("refresher.refresh", "Refresh")) + 10;
    return QSize(int(std::ceil(kChipCollapsed + (full - kChipCollapsed) * expansion_)), kChipHeight);
}

void RefreshChip::animateTo(double target) {
    expand_->stop();
    // Starts from the present width, so a cursor that leaves halfway through the widening causes
    // no jump.
    expand_->setStartValue(expansion_);
    expand_->setEndValue(target);
    expand_->start();
}

void RefreshChip::enterEvent(QEnterEvent *) {
    hovered_ = true;
    animateTo(1);
    update();
}

void RefreshChip::leaveEvent(QEvent *) {
    hovered_ = false;
    // Forgets a press as well, so a later release without a new press is no tap.
    pressed_ = false;
    animateTo(0);
    update();
}

void RefreshChip::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) pressed_ = true;
    // Accepted for any button, so the press does not travel on to the frame.
    event->accept();
}

void RefreshChip::mouseReleaseEvent(QMouseEvent *event) {
    // A tap needs a left press that began on the chip and a release inside it; dragging off the
    // chip before letting go cancels it.
    const bool tap = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    // Called last, when the chip's own state is settled, because the action can hide the chip.
    if (tap && onTap_) onTap_();
}

void RefreshChip::paintEvent(QPaintEvent *) {
    const AppColorScheme &c = schemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = hovered_ ? c.primaryContainer : c.surfaceContainerLowest;
    const QColor ink = hovered_ ? c.onPrimaryContainer : c.onSurfaceVariant;
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(alpha(c.outlineVariant, 0.7), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // The icon keeps its place while the chip widens. It covers 9 to 25, and the label starts 5
    // pixels further at 30.
    const QRectF mark(9, (height() - 16) / 2.0, 16, 16);
    drawGlyph(p, mark, kRefresh, ink);
    // The label fades in with the widening and is left out while the chip is almost closed.
    if (expansion_ > 0.05) {
        p.setOpacity(expansion_);
        p.setFont(textFont(this, true));
        p.setPen(ink);
        p.drawText(QRectF(mark.right() + 5, 0, width() - mark.right() - 5, height()), Qt::AlignVCenter | Qt::AlignLeft,
                   refresherText("refresher.refresh", "Refresh"));
    }
}

// ---------------------------------------------------------------------------------------------

LoadFooter::LoadFooter(std::function<void()> onRetry, QWidget *parent) : PillLayer(parent), onRetry_(std::move(onRetry)) {
    // Fills the content first, so the pill has a size by the time the frame places it.
    setStatus(Status::loading);
}

void LoadFooter::setStatus(Status status) {
    status_ = status;
    const AppColorScheme &c = schemeOf(this);
    content_ = {};
    switch (status) {
    case Status::loading:
        content_.mark = Mark::spinner;
        content_.markColor = c.primary;
        content_.text = refresherText("refresher.loading", "Loading…");
        content_.textColor = c.onSurface;
        break;
    case Status::noMore:
        content_.mark = Mark::check;
        content_.markColor = c.onSurfaceVariant;
        content_.text = refresherText("refresher.all_caught_up", "All caught up");
        content_.textColor = c.onSurfaceVariant;
        break;
    case Status::failed:
        content_.mark = Mark::cloudOff;
        content_.markColor = c.error;
        content_.text = refresherText("refresher.load_failed", "Load failed");
        content_.textColor = c.error;
        content_.trailing = refresherText("common.retry", "Retry");
        content_.trailingColor = c.primary;
        break;
    }
    // Only a failure takes clicks (its Retry); otherwise the list below gets them.
    setAttribute(Qt::WA_TransparentForMouseEvents, status != Status::failed);
    // The hand cursor goes with the click handling above: it shows only while the pill offers a
    // retry.
    setCursor(status == Status::failed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setSpinning(status == Status::loading);
    // The texts differ in width, so the pill is measured and centred again, after content_ is
    // complete.
    place(area_);
    update();
}

QString LoadFooter::text() const {
    // Joins both parts as they are read on screen, for example "Load failed Retry" when no
    // translation applies.
    return content_.trailing.isEmpty() ? content_.text : content_.text + QLatin1Char(' ') + content_.trailing;
}

void LoadFooter::setProgress(double progress) {
    // One value drives both the slide in place and the opacity in paintEvent.
    progress_ = std::clamp(progress, 0.0, 1.0);
    place(area_);
    update();
}

void LoadFooter::place(QSize area) {
    // Remembered so that setStatus and setProgress can place the pill again without asking the
    // frame for its size.
    area_ = area;
    const QSize pill = pillSize(content_);
    const QSize outer = pill + QSize(2 * shadowMargin, 2 * shadowMargin);
    // Hidden, the pill sits half its height lower. For one 31 high in an area of 600, the top
    // moves from 567 up to 551, and the bottom comes to rest at 582, 18 above the edge.
    const int slide = int(std::round((1 - progress_) * pill.height() / 2.0));
    setGeometry((area.width() - outer.width()) / 2, area.height() - 18 - pill.height() - shadowMargin + slide,
                outer.width(), outer.height());
}

void LoadFooter::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The pill starts inside the margin that place added around it, which leaves room for the
    // shadow.
    paintPill(p, QPointF(shadowMargin, shadowMargin), content_, progress_);
}

void LoadFooter::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    // The whole pill acts as the retry button, not just the word at its end. The status is checked
    // again here, so a release in any other state does nothing.
    if (status_ == Status::failed && event->button() == Qt::LeftButton && onRetry_) onRetry_();
}

} // namespace refresher_detail
