/*
 * Draws the frame around the edit steps: the app bar with its save button and saving indicator,
 * the side rail, the progress bar and the bottom navigation. The app bar and the navigation bar
 * are redrawn from EditFrameFlags through render(), while the rail and the progress bar take just
 * a step number through setCurrentStep(). Taps leave through the callbacks given at construction
 * and change nothing here, so the owner has to pass the new step or flags back in. Step titles and
 * icons come from two lists in step order, and the position of a step relative to the current one
 * decides its look.
 */
#include "feature/product/presentation/edit/edit_wizard_bars.h"

#include "core/i18n/i18n.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/one_line_label.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/create/create_wizard_bars.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace product {

namespace edit_bars_detail {

namespace look = create_look;
using look::colors;
using look::css;

namespace mark {
inline constexpr QChar check{0xE5CA};
inline constexpr QChar close{0xE5CD};
inline constexpr QChar back{0xE5C4};
inline constexpr QChar forward{0xE5C8};
inline constexpr QChar save{0xE161};
} // namespace mark

enum class StepLook { done, current, later };

// With step 3 current, index 1 is done, index 3 is current and index 5 is later. The look follows
// from position alone, so stepping back turns steps that were done into later ones.
StepLook lookOf(int index, int current) {
    return index < current ? StepLook::done : index == current ? StepLook::current : StepLook::later;
}

// Plain values rather than a look, so that a badge caught halfway through a fade can keep its
// mixed colours as the start of the next one.
struct BadgeInk {
    QColor fill, ring, ink;
    qreal ringWidth = 0;
};

// The colours are read from the scheme at each call, so a repaint of a settled badge picks up
// whatever colors() then returns.
BadgeInk inkOf(StepLook lookNow) {
    const AppColorScheme &c = colors();
    switch (lookNow) {
    case StepLook::done: return {c.primary, c.primary, c.onPrimary, 0};
    case StepLook::current: return {c.surface, c.primary, c.primary, 2};
    // The later look leaves the switch and is returned below it, which gives the function a result
    // on every path.
    case StepLook::later: break;
    }
    return {c.surfaceContainerHighest, c.outlineVariant, c.onSurfaceVariant, 1};
}

// Mixes each channel linearly, alpha included: from 0.2 to 0.6 at t = 0.25 gives 0.3. A t of 0
// yields the first colour and 1 the second.
QColor blend(const QColor &from, const QColor &to, double t) {
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    return QColor::fromRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
                            float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
}

// A round step badge: a check mark once done, else the step's icon; a new look fades in.
class EditStepBadge final : public QWidget {
public:
    EditStepBadge(int size, QChar icon, int fadeMs, QWidget *parent)
        : QWidget(parent), icon_(icon), fade_(new QVariantAnimation(this)) {
        setFixedSize(size, size);
        // Lets a click on the badge through to the row or step around it, which is the widget that
        // handles taps.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        fade_->setDuration(fadeMs);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        // The animation only moves shown_ from 0 to 1. The colours are worked out from it in
        // current() when the badge is painted.
        connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            shown_ = value.toDouble();
            update();
        });
    }

    void setLook(StepLook next, bool animate) {
        // A repeated look is ignored, so a running fade is not restarted by it. The first call
        // passes even for the default look, because started_ is still false.
        if (next == look_ && started_) return;
        // Must be read before look_ and shown_ change, since current() depends on both. A badge
        // interrupted mid-fade thus goes on from the colours it shows now instead of jumping. The
        // first look has nothing before it and starts from its own ink.
        from_ = started_ ? current() : inkOf(next);
        look_ = next;
        started_ = true;
        // start() does nothing on an animation that is already running, so the old fade has to be
        // stopped for the new one to begin at 0.
        fade_->stop();
        shown_ = animate ? 0.0 : 1.0;
        if (animate) fade_->start();
        update();
    }
    StepLook look() const { return look_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const BadgeInk ink = current();
        // The pen is centred on the outline, so half its width would fall outside the widget. A
        // ring 2 wide moves the circle in by 1, and a badge without a ring still keeps 0.5 free
        // for the smoothed edge.
        const qreal inset = std::max<qreal>(ink.ringWidth, 1.0) / 2;
        // A QPen of width 0 still draws a hairline, so a look without a ring needs NoPen.
        painter.setPen(ink.ringWidth > 0 ? QPen(ink.ring, ink.ringWidth) : QPen(Qt::NoPen));
        painter.setBrush(ink.fill);
        painter.drawEllipse(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
        // Without the icon font the code point would come out as a stray character, so the circle
        // is left empty.
        if (materialIconFontFamily().isEmpty()) return;
        painter.setFont(look::glyphFont(int(width() * 0.52)));
        // Text is drawn with the pen, which at this point still holds the ring's colour or NoPen.
        painter.setPen(ink.ink);
        // The glyph depends on look_ alone: it switches at once while the colours around it fade.
        painter.drawText(rect(), Qt::AlignCenter, QString(look_ == StepLook::done ? mark::check : icon_));
    }

private:
    // The ink to paint now, between from_ and the ink of look_. Halfway from a ring of 1 to a ring
    // of 2, the width is 1.5.
    BadgeInk current() const {
        const BadgeInk to = inkOf(look_);
        // from_ is not read once the fade is over, nor before the first setLook(), as shown_
        // starts at 1.
        if (shown_ >= 1.0) return to;
        return {blend(from_.fill, to.fill, shown_), blend(from_.ring, to.ring, shown_), blend(from_.ink, to.ink, shown_),
                from_.ringWidth + (to.ringWidth - from_.ringWidth) * shown_};
    }

    QChar icon_;
    QVariantAnimation *fade_;
    StepLook look_ = StepLook::later;
    BadgeInk from_;
    double shown_ = 1.0;
    // False until the first setLook(), which has no earlier look to fade from.
    bool started_ = false;
};

// Takes a left click released over itself, wherever in it the press began.
class TapTarget : public QWidget {
public:
    TapTarget(int index, std::function<void(int)> onTap, QWidget *parent)
        : QWidget(parent), index_(index), onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        // Accepting the press makes this widget the one that receives the release. QWidget's own
        // handler ignores the event, which would pass it on to the parent and the release with it.
        if (event->button() == Qt::LeftButton) event->accept();
        else QWidget::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // Dragging off the widget before letting go cancels the tap. The position is in the
        // widget's own coordinates, as rect() is.
        if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
            QWidget::mouseReleaseEvent(event);
            return;
        }
        event->accept();
        if (onTap_) onTap_(index_);
    }

    int index_;

private:
    std::function<void(int)> onTap_;
};

// One row of the rail; the current row's background comes in over a short animation.
class EditRailRow final : public TapTarget {
public:
    EditRailRow(int index, std::function<void(int)> onTap, QWidget *parent)
        : TapTarget(index, std::move(onTap), parent), highlight_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("edit_rail_row_%1").arg(index));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        // value() returns a null character for an index outside the icon list instead of failing.
        badge_ = new EditStepBadge(DesktopStepRail::kBadge, editStepIcons().value(index), DesktopStepRail::kHighlightMs, this);
        row->addWidget(badge_);
        // The title stays empty until setLook() fills it. Like the number and the badge it lets
        // the mouse through, so the whole row acts as one tap target.
        title_ = new OneLineLabel(QString(), this);
        title_->setObjectName(QStringLiteral("edit_rail_title"));
        title_->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(title_, 1);
        // Steps count from 0 inside and from 1 on screen: index 2 shows a 3 before the slash.
        auto *number = new QLabel(QStringLiteral("%1/%2").arg(index + 1).arg(kEditStepCount), this);
        number->setObjectName(QStringLiteral("edit_rail_number"));
        number->setAttribute(Qt::WA_TransparentForMouseEvents);
        number->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                                  .arg(css(colors().onSurfaceVariant)));
        row->addWidget(number);
        highlight_->setDuration(DesktopStepRail::kHighlightMs);
        connect(highlight_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            shown_ = value.toDouble();
            update();
        });
    }

    // The title is fetched again on each call, which is how a change of language reaches the row.
    // The badge skips a look it already has, so calling this again with the same look refreshes
    // the text without a new fade.
    void setLook(StepLook next, bool animate) {
        const bool current = next == StepLook::current;
        title_->setText(editStepTitle(index_));
        title_->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: %1; color: %2; background: transparent;")
                                  .arg(current ? 700 : 400)
                                  .arg(css(colors().onSurface)));
        badge_->setLook(next, animate);
        const double target = current ? 1.0 : 0.0;
        // Stopped in both cases: a running animation would otherwise go on writing to shown_ after
        // the direct jump below, and would not restart with the new range.
        highlight_->stop();
        if (!animate) {
            shown_ = target;
            update();
            return;
        }
        // Starts from the strength on screen. A row left while its highlight was at 0.4 fades from
        // 0.4 to 0 rather than flashing up to full first.
        highlight_->setStartValue(shown_);
        highlight_->setEndValue(target);
        highlight_->start();
    }
    QString title() const { return title_->text(); }
    StepLook look() const { return badge_->look(); }

protected:
    void paintEvent(QPaintEvent *) override {
        // A row without highlight paints nothing, so the rail's own background shows through.
        if (shown_ <= 0.0) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(look::tint(colors().primaryContainer, shown_));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }

private:
    EditStepBadge *badge_ = nullptr;
    OneLineLabel *title_ = nullptr;
    QVariantAnimation *highlight_;
    double shown_ = 0.0;
};

// One step of the progress bar: its badge over its title in small print.
class EditProgressItem final : public TapTarget {
public:
    // The badge and the title ignore the mouse, so a click on either ends at this item. The title
    // gets its text from setLook().
    EditProgressItem(int index, std::function<void(int)> onTap, QWidget *parent)
        : TapTarget(index, std::move(onTap), parent) {
        setObjectName(QStringLiteral("edit_progress_step_%1").arg(index));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(2, 4, 2, 4);
        column->setSpacing(4);
        badge_ = new EditStepBadge(StepProgressBar::kBadge, editStepIcons().value(index), StepProgressBar::kBadgeMs, this);
        column->addWidget(badge_, 0, Qt::AlignHCenter);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("edit_progress_title"));
        title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The steps share the bar's width equally, so a long title has to break into lines rather
        // than widen its step.
        title_->setWordWrap(true);
        title_->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(title_);
        setMinimumWidth(48);
    }

    // Weight and colour of the title change at once, and only the badge fades. Titles of later
    // steps are dimmed, unlike in the rail, where all titles have one colour.
    void setLook(StepLook next, bool animate) {
        title_->setText(editStepTitle(index_));
        title_->setStyleSheet(
            QStringLiteral("font-size: 11px; font-weight: %1; color: %2; background: transparent;")
                .arg(next == StepLook::current ? 700 : 400)
                .arg(css(next == StepLook::later ? colors().onSurfaceVariant : colors().onSurface)));
        badge_->setLook(next, animate);
    }
    StepLook look() const { return badge_->look(); }

private:
    EditStepBadge *badge_ = nullptr;
    QLabel *title_ = nullptr;
};

// The rounded line under the badges; its fill eases to a new fraction.
class EditProgressLine final : public QWidget {
public:
    explicit EditProgressLine(QWidget *parent) : QWidget(parent), fill_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("edit_progress_line"));
        setFixedHeight(StepProgressBar::kLineHeight);
        fill_->setDuration(StepProgressBar::kFillMs);
        fill_->setEasingCurve(QEasingCurve::InOutCubic);
        connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            shown_ = value.toDouble();
            update();
        });
    }

    // Sets where the fill should end. shown_ is what is painted and target_ where it is heading,
    // and the two differ while the animation runs.
    void moveTo(double fraction, bool animate) {
        // The same target again leaves a running fill alone. Exact comparison is enough, as one
        // step gives the same fraction each time.
        if (fraction == target_) return;
        target_ = fraction;
        fill_->stop();
        if (!animate) {
            shown_ = fraction;
            update();
            return;
        }
        // Begins at the painted value, so a step change in the middle of a fill continues smoothly
        // from there.
        fill_->setStartValue(shown_);
        fill_->setEndValue(fraction);
        fill_->start();
    }
    double target() const { return target_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const qreal radius = height() / 2.0;
        painter.setBrush(colors().surfaceContainerHighest);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.setBrush(colors().primary);
        painter.drawRoundedRect(QRectF(0, 0, width() * std::clamp(shown_, 0.0, 1.0), height()), radius, radius);
    }

private:
    QVariantAnimation *fill_;
    double shown_ = 0.0;
    // Lies outside the range of 0 to 1 that the progress bar sends, so the first moveTo() is not
    // taken for a repeat.
    double target_ = -1.0;
};

// The saving indicator's ring, filled clockwise from the top to the progress.
class EditProgressRing final : public QWidget {
public:
    explicit EditProgressRing(QWidget *parent) : QWidget(parent) { setFixedSize(16, 16); }
    void setFraction(double fraction) {
        // Clamping alone would let NaN through, since it compares false with both limits. Anything
        // not finite therefore counts as 0, infinity included.
        fraction_ = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen 2 wide reaches 1 beyond its path, so an inset of 1.5 keeps the ring within the 16
        // pixel square.
        const QRectF area = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        painter.setPen(QPen(look::tint(Qt::white, 0.3), 2.0));
        painter.drawEllipse(area);
        painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock. The
        // start of 90 degrees is the top and the minus sign turns it clockwise: a fraction of 0.25
        // spans -1440, a quarter turn.
        painter.drawArc(area, 90 * 16, -int(std::lround(fraction_ * 360 * 16)));
    }

private:
    double fraction_ = 0.0;
};

// Gives each of the rail's rows or the progress bar's steps its look for the current step.
template <class Item>
void lookAll(const QList<QWidget *> &items, int current, bool animate) {
    // The place in the list is the step index, so the lists must be filled in step order. The cast
    // is unchecked: Item has to be the type the list was filled with, EditRailRow for the rail and
    // EditProgressItem for the progress bar.
    for (int i = 0; i < items.size(); ++i) static_cast<Item *>(items[i])->setLook(lookOf(i, current), animate);
}

// A button that lays out a mark (or a spinner) and a label inside itself.
QPushButton *markedButton(const QString &name, bool filled, QLabel *&icon, QLabel *&label, QWidget *parent) {
    // Also hands back the icon and the label through the reference parameters, for the caller to
    // set text and colour later. Both are children of the button, which deletes them with itself.
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    const AppColorScheme &c = colors();
    // The rules select by object name, so they style this button and not the labels inside it. The
    // name must therefore be set and be usable as a selector.
    button->setStyleSheet(
        filled ? QStringLiteral("QPushButton#%1 { background: %2; border: none; border-radius: 12px; padding: 0px; }"
                                "QPushButton#%1:hover { background: %3; }"
                                "QPushButton#%1:disabled { background: %4; }")
                     .arg(name, css(c.primary), css(c.primary.darker(108)), css(c.surfaceContainerHighest))
               : QStringLiteral("QPushButton#%1 { background: transparent; border: 1px solid %2; border-radius: 12px;"
                                " padding: 0px; }"
                                "QPushButton#%1:hover { background: %3; }")
                     .arg(name, css(c.outline), css(look::tint(c.primary, 0.08))));
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(18, 12, 20, 12);
    row->setSpacing(8);
    // A filled button holds a stretch at 0, the icon at 1, the label at 2 and a stretch at 3.
    // EditNavBar inserts its spinner by these positions, so a change of order here has to be
    // followed there.
    if (filled) row->addStretch(1);
    // The mark is just a starting value; EditNavBar::render() sets the one that fits the step.
    icon = look::glyphLabel(mark::forward, 18, filled ? c.onPrimary : c.primary, button);
    label = new QLabel(button);
    label->setObjectName(name + QStringLiteral("_label"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(label);
    if (filled) row->addStretch(1);
    return button;
}

void inkLabel(QLabel *label, const QColor &color, bool glyph) {
    // The last colour is kept as a property on the label, so an unchanged one skips
    // setStyleSheet(), which makes Qt work out the style anew. A fresh label has no such property
    // and reads as an invalid colour, so its first colour gets through. Only the colour is
    // compared, so a label has to be passed with the same glyph value each time.
    if (label->property("ink").value<QColor>() == color) return;
    label->setProperty("ink", color);
    label->setStyleSheet(glyph ? QStringLiteral("color: %1; background: transparent;").arg(css(color))
                               : QStringLiteral("color: %1; background: transparent; font-weight: 600;").arg(css(color)));
}

} // namespace edit_bars_detail

namespace edit_bars = edit_bars_detail;

// The order is the step index and has to match editStepIcons(). Keys are stored rather than
// translated titles, so the static list stays valid when the language changes.
const QStringList &editStepTitleKeys() {
    static const QStringList keys{
        QStringLiteral("product.edit.steps.basic_info"), QStringLiteral("product.edit.steps.media"),
        QStringLiteral("product.edit.steps.pricing"),    QStringLiteral("product.edit.steps.inventory"),
        QStringLiteral("product.edit.steps.shipping"),   QStringLiteral("product.edit.steps.additional"),
        QStringLiteral("product.edit.steps.review")};
    return keys;
}

const QList<QChar> &editStepIcons() {
    // badge, photo library, payments, inventory, local shipping, label, check circle
    static const QList<QChar> icons{QChar(0xEA67), QChar(0xE413), QChar(0xEF63), QChar(0xE179),
                                    QChar(0xE558), QChar(0xE892), QChar(0xE86C)};
    return icons;
}

// Translates at each call. An index outside the list gives an empty title instead of an error.
QString editStepTitle(int index) {
    const QString key = editStepTitleKeys().value(index);
    return key.isEmpty() ? QString() : i18n(key);
}

// --- SavingIndicator ---

SavingIndicator::SavingIndicator(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("edit_saving_indicator"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(8);
    spinner_ = new BusySpinner(16, Qt::white, this);
    // The spinner and the ring sit side by side in the layout, and setProgress() hides one of
    // them, so the label keeps its place after whichever is shown.
    ring_ = new edit_bars::EditProgressRing(this);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("edit_saving_label"));
    label_->setStyleSheet(QStringLiteral("color: white; font-weight: 600; background: transparent;"));
    row->addWidget(spinner_);
    row->addWidget(ring_);
    row->addWidget(label_);
    // Starts in the state without a known progress, so that the ring is hidden and the label has
    // text before the first real value.
    setProgress(std::nullopt);
}

// Without a progress the text is the saving word alone; with one, a space, the upload percentage
// and a percent sign follow.
QString SavingIndicator::textFor(std::optional<double> progress) {
    const QString saving = i18n(QStringLiteral("product.edit.saving.saving"));
    if (!progress) return saving;
    return saving + QLatin1Char(' ') + CreateNavBar::uploadPercent(*progress) + QLatin1Char('%');
}

void SavingIndicator::setProgress(std::optional<double> progress) {
    spinner_->setVisible(!progress);
    ring_->setVisible(progress.has_value());
    // The cast holds because the constructor fills ring_ with an EditProgressRing. The fraction is
    // set only when there is one, and a hidden ring keeps its old value.
    if (progress) static_cast<edit_bars::EditProgressRing *>(ring_)->setFraction(*progress);
    label_->setText(textFor(progress));
}

QString SavingIndicator::text() const { return label_->text(); }

// Asks isHidden() rather than isVisible(): the latter is also false while a parent is not on
// screen, whereas this tells which of the two marks was chosen.
bool SavingIndicator::isDeterminate() const { return !ring_->isHidden(); }

// --- EditWizardAppBar ---

EditWizardAppBar::EditWizardAppBar(std::function<void()> onLeading, std::function<void()> onSave, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("edit_app_bar"));
    const AppColorScheme &c = edit_bars::colors();
    // Built without a parent, like the save button and the indicator below, which become its
    // children when they are added to its layout.
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 8, 0);
    actionRow->setSpacing(0);
    save_ = new QPushButton;
    save_->setObjectName(QStringLiteral("edit_app_bar_save"));
    save_->setCursor(Qt::PointingHandCursor);
    save_->setStyleSheet(QStringLiteral("QPushButton#edit_app_bar_save { background: transparent; border: none;"
                                        " border-radius: 8px; padding: 0px; min-height: 0px; }"
                                        "QPushButton#edit_app_bar_save:hover { background: %1; }")
                             .arg(edit_bars::css(edit_bars::look::tint(c.onPrimary, 0.12))));
    auto *saveRow = new QHBoxLayout(save_);
    saveRow->setContentsMargins(10, 8, 12, 8);
    saveRow->setSpacing(6);
    auto *saveIcon = edit_bars::look::glyphLabel(edit_bars::mark::save, 18, c.onPrimary, save_);
    saveIcon->setObjectName(QStringLiteral("edit_app_bar_save_icon"));
    auto *saveText = new QLabel(save_);
    saveText->setObjectName(QStringLiteral("edit_app_bar_save_label"));
    // The label covers part of the button and must let clicks through to it.
    saveText->setAttribute(Qt::WA_TransparentForMouseEvents);
    saveText->setStyleSheet(
        QStringLiteral("color: %1; background: transparent; font-weight: 700;").arg(edit_bars::css(c.onPrimary)));
    saveRow->addWidget(saveIcon);
    saveRow->addWidget(saveText);
    connect(save_, &QPushButton::clicked, this, [onSave = std::move(onSave)] {
        if (onSave) onSave();
    });
    indicator_ = new SavingIndicator;
    actionRow->addWidget(save_);
    actionRow->addWidget(indicator_);

    counter_ = new QLabel;
    counter_->setObjectName(QStringLiteral("edit_step_counter"));
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setContentsMargins(0, 0, 0, 8);
    counter_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px;")
                                .arg(edit_bars::css(edit_bars::look::tint(c.onPrimary, 0.85))));
    // The bar starts with an empty title. Title, counter, save label and leading mark are filled
    // by render(), so it has to run once before the bar is shown.
    bar_ = new CustomAppBar(QString(), {actions}, counter_, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The leading button is the wizard's own: it closes or steps back, never pops the page.
    QToolButton *leading = bar_->backButton();
    leading->setObjectName(QStringLiteral("edit_app_bar_leading"));
    // Removes every connection from this signal to bar_, whichever slot it leads to. Otherwise a
    // tap would run the bar's own handling as well as onLeading.
    disconnect(leading, &QToolButton::clicked, bar_, nullptr);
    connect(leading, &QToolButton::clicked, this, [onLeading = std::move(onLeading)] {
        if (onLeading) onLeading();
    });
    leading->setProperty("iconFamily", materialIconFontFamily());
}

QToolButton *EditWizardAppBar::leadingButton() const { return bar_->backButton(); }

// Brings all parts in line with the flags and may be called as often as they change. Setting the
// title comes last, because the bar places its actions at that point and needs the save button's
// final size and the visibility of both actions.
void EditWizardAppBar::render(const EditFrameFlags &flags) {
    QToolButton *leading = bar_->backButton();
    leadingCloses_ = flags.step == 0;
    // Drawn again only when its mark changes: every keystroke of a step passes through here.
    const QString mark = edit_bars::look::glyphText(leadingCloses_ ? edit_bars::mark::close : edit_bars::mark::back);
    if (leading->text() != mark) {
        leading->setText(mark);
        leading->update();
    }
    leading->setToolTip(i18n(leadingCloses_ ? QStringLiteral("common.close") : QStringLiteral("common.back")));

    // Looked up by the object name given in the constructor and used without a check, so the two
    // names must stay the same.
    save_->findChild<QLabel *>(QStringLiteral("edit_app_bar_save_label"))->setText(i18n(QStringLiteral("common.save")));
    edit_bars::look::fitToContent(save_);
    // The save button and the indicator take turns: while saving only the indicator can show, and
    // otherwise the button does if there are unsaved changes. During an upload the button stays in
    // view but cannot be pressed.
    save_->setVisible(flags.hasUnsavedChanges && !flags.saving);
    save_->setEnabled(!flags.uploading);
    indicator_->setVisible(flags.saving);
    // Updated only while saving, so a hidden indicator keeps its last text and progress until the
    // next save.
    if (flags.saving) indicator_->setProgress(flags.uploadProgress);

    // The step is counted from 0, so the first one is shown as 1.
    counter_->setText(i18n(QStringLiteral("product.edit.step_counter"),
                           {{QStringLiteral("current"), flags.step + 1}, {QStringLiteral("total"), flags.total}}));
    // The bar places its title and actions again only when its title is set.
    bar_->setTitle(i18n(QStringLiteral("product.edit.header"), {{QStringLiteral("step"), editStepTitle(flags.step)}}));
}

QString EditWizardAppBar::title() const { return bar_->titleLabel()->text(); }

QString EditWizardAppBar::counter() const { return counter_->text(); }

// --- DesktopStepRail ---

DesktopStepRail::DesktopStepRail(std::function<void(int)> onTap, QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("edit_step_rail"));
    setFixedWidth(kWidth);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#edit_step_rail { background: %1; border: 1px solid %2; border-radius: 16px; }")
                      .arg(edit_bars::css(edit_bars::colors().surface), edit_bars::css(edit_bars::colors().outlineVariant)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    for (int i = 0; i < kEditStepCount; ++i) {
        // A divider goes before each row except the first, so none stands at the top or bottom
        // edge. Dividers stay out of rows_, where the position has to equal the step index.
        if (i > 0) {
            auto *divider = new QFrame(this);
            divider->setObjectName(QStringLiteral("edit_rail_divider"));
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background: %1; border: none;").arg(edit_bars::css(edit_bars::colors().outlineVariant)));
            column->addWidget(divider);
        }
        // onTap is copied rather than moved, as each row keeps its own and the next pass needs it
        // again.
        auto *row = new edit_bars::EditRailRow(i, onTap, this);
        column->addWidget(row);
        rows_ << row;
    }
    // Maximum lets the rail shrink but not grow past its hint, so it ends below the last row
    // instead of filling the page's height.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    setCurrentStep(0);
}

void DesktopStepRail::setCurrentStep(int step) {
    if (step == current_) return;
    // A negative current_ means that no step has been shown yet, and the first looks then go in
    // without animation. Later changes are animated.
    const bool animate = current_ >= 0;
    current_ = step;
    edit_bars::lookAll<edit_bars::EditRailRow>(rows_, step, animate);
}

void DesktopStepRail::changeEvent(QEvent *event) {
    QFrame::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    // Goes straight to the rows, because setCurrentStep() would return early for an unchanged
    // step. The looks stay as they are and the titles are read in the new language.
    edit_bars::lookAll<edit_bars::EditRailRow>(rows_, current_, false);
}

// --- StepProgressBar ---

StepProgressBar::StepProgressBar(std::function<void(int)> onTap, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("edit_step_progress_bar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 10);
    column->setSpacing(8);
    auto *items = new QHBoxLayout;
    items->setSpacing(2);
    for (int i = 0; i < kEditStepCount; ++i) {
        auto *item = new edit_bars::EditProgressItem(i, onTap, this);
        // Equal stretch gives the steps equal widths, and top alignment keeps the badges on one
        // line when some titles wrap and others do not.
        items->addWidget(item, 1, Qt::AlignTop);
        items_ << item;
    }
    column->addLayout(items);
    line_ = new edit_bars::EditProgressLine(this);
    column->addWidget(line_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCurrentStep(0);
}

void StepProgressBar::setCurrentStep(int step) {
    if (step == current_) return;
    const bool animate = current_ >= 0;
    current_ = step;
    edit_bars::lookAll<edit_bars::EditProgressItem>(items_, step, animate);
    // The current step counts as filled: with seven steps, step 2 gives 3/7, about 0.43, and the
    // last one gives 1. Converting the count to double avoids integer division, which would give 0
    // for all but the last.
    static_cast<edit_bars::EditProgressLine *>(line_)->moveTo(std::clamp((step + 1) / double(kEditStepCount), 0.0, 1.0),
                                                              animate);
}

double StepProgressBar::targetFraction() const {
    // Returns where the fill is heading, so the result is right as soon as setCurrentStep()
    // returns, even while the line is still moving.
    return static_cast<const edit_bars::EditProgressLine *>(line_)->target();
}

void StepProgressBar::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    // Only the titles depend on the language, so the line is left alone.
    edit_bars::lookAll<edit_bars::EditProgressItem>(items_, current_, false);
}

// --- EditNavBar ---

EditNavBar::EditNavBar(std::function<void()> onLeft, std::function<void()> onRight, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("edit_nav_bar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Placed by hand: all the width up to its limit, centred (a layout gives an aligned widget only its hint).
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("edit_nav_content"));
    auto *row = new QHBoxLayout(content_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    left_ = edit_bars::markedButton(QStringLiteral("edit_nav_left"), false, leftIcon_, leftLabel_, content_);
    edit_bars::inkLabel(leftIcon_, edit_bars::colors().primary, true);
    edit_bars::inkLabel(leftLabel_, edit_bars::colors().primary, false);
    right_ = edit_bars::markedButton(QStringLiteral("edit_nav_right"), true, rightIcon_, rightLabel_, content_);
    spinner_ = new BusySpinner(18, Qt::white, right_);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Takes position 2 in the button's layout, between the icon at 1 and the label, which moves to
    // 3. It stays hidden until render() sees a save, and then stands in for the icon.
    spinner_->hide();
    // Beside the mark, between the stretches that centre the content.
    static_cast<QHBoxLayout *>(right_->layout())->insertWidget(2, spinner_);
    // The left button keeps to the width of its content, and the right one takes all that remains.
    row->addWidget(left_);
    row->addWidget(right_, 1);
    connect(left_, &QPushButton::clicked, this, [onLeft = std::move(onLeft)] {
        if (onLeft) onLeft();
    });
    connect(right_, &QPushButton::clicked, this, [onRight = std::move(onRight)] {
        if (onRight) onRight();
    });
    // Default flags give both buttons their texts and sizes at once, so the size hints are usable
    // before the first real state arrives.
    render(EditFrameFlags{});
}

QString EditNavBar::rightLabel(const EditFrameFlags &flags) {
    // Saving wins over the step: while it runs, the label shows the upload percentage if there is
    // one and the plain saving text if not, on the last step and on others alike.
    if (flags.saving) {
        if (flags.uploadProgress)
            return i18n(QStringLiteral("product.edit.saving.uploading"),
                        {{QStringLiteral("pct"), CreateNavBar::uploadPercent(*flags.uploadProgress)}});
        return i18n(QStringLiteral("product.edit.saving.saving"));
    }
    if (flags.lastStep) return i18n(QStringLiteral("product.edit.save_all"));
    // Names the step the button leads to: on step 2 it carries the title of step 3.
    return i18n(QStringLiteral("product.edit.next_step"), {{QStringLiteral("step"), editStepTitle(flags.step + 1)}});
}

void EditNavBar::render(const EditFrameFlags &flags) {
    const bool first = flags.step == 0;
    leftIcon_->setText(edit_bars::look::glyphText(first ? edit_bars::mark::close : edit_bars::mark::back));
    leftLabel_->setText(i18n(first ? QStringLiteral("product.edit.discard") : QStringLiteral("common.back")));

    rightLabel_->setText(rightLabel(flags));
    rightIcon_->setText(edit_bars::look::glyphText(flags.lastStep ? edit_bars::mark::save : edit_bars::mark::forward));
    rightIcon_->setVisible(!flags.saving);
    spinner_->setVisible(flags.saving);
    // Uploads block the button on the last step only, where it saves everything. On earlier steps
    // the user can move on while files are still being sent.
    const bool enabled = !flags.saving && !(flags.lastStep && flags.uploading);
    right_->setEnabled(enabled);
    // A disabled button has a different background, so the text and mark need another colour than
    // onPrimary. Saving keeps the stronger ink, as its label reports progress, and waiting for an
    // upload gets the dimmed one.
    const QColor ink = enabled ? edit_bars::colors().onPrimary
                       : flags.saving ? edit_bars::colors().onSurface
                                      : edit_bars::colors().onSurfaceVariant;
    edit_bars::inkLabel(rightLabel_, ink, false);
    edit_bars::inkLabel(rightIcon_, ink, true);
    // Measured after texts and visibility are settled, since the label and the swap between mark
    // and spinner both change the width.
    edit_bars::look::fitToContent(left_);
    edit_bars::look::fitToContent(right_);
    // content_ is in no layout of this bar, so a change of its size hint does not travel up by
    // itself. This makes the parent layout ask sizeHint() again.
    updateGeometry();
}

void EditNavBar::setWide(bool wide) {
    if (wide == wide_) return;
    wide_ = wide;
    // Changing the limit does not resize the bar, so no resize event would place the content anew.
    placeContent();
}

// Built from the content's hint plus the same margins that placeContent() leaves free. With the
// fixed vertical policy this sets the bar's height, so the two must agree.
QSize EditNavBar::sizeHint() const {
    const QSize inner = content_->sizeHint();
    return {inner.width() + 2 * kSideMargin, inner.height() + kTopMargin + kBottomMargin};
}

QSize EditNavBar::minimumSizeHint() const {
    const QSize inner = content_->minimumSizeHint();
    return {inner.width() + 2 * kSideMargin, inner.height() + kTopMargin + kBottomMargin};
}

void EditNavBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeContent();
}

void EditNavBar::placeContent() {
    // Never below 0, even when the bar is narrower than its two margins, so the content does not
    // get a negative width.
    const int room = std::max(0, width() - 2 * kSideMargin);
    const int contentWidth = wide_ ? std::min(room, kMaxContentWidth) : room;
    // Half of the unused room goes to the left: with 1000 of room and a limit of 800, the content
    // would start 100 past the side margin. When not wide, the two widths are equal and nothing is
    // added.
    content_->setGeometry(kSideMargin + (room - contentWidth) / 2, kTopMargin, contentWidth,
                          std::max(0, height() - kTopMargin - kBottomMargin));
}

QString EditNavBar::leftText() const { return leftLabel_->text(); }

QString EditNavBar::rightText() const { return rightLabel_->text(); }

// isHidden() reports the choice made in render(), whether or not the bar itself is on screen.
bool EditNavBar::rightShowsSpinner() const { return !spinner_->isHidden(); }

void EditNavBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The surface has to be painted before the shade, which covers only the top 8 pixels and would
    // be wiped out by a later fill.
    painter.fillRect(rect(), edit_bars::colors().surface);
    // A soft shadow falling down from the top edge, over the step it closes.
    QLinearGradient shade(0, 0, 0, 8);
    shade.setColorAt(0, edit_bars::look::tint(edit_bars::colors().shadow, 0.10));
    shade.setColorAt(1, edit_bars::look::tint(edit_bars::colors().shadow, 0.0));
    painter.fillRect(QRect(0, 0, width(), 8), shade);
}

} // namespace product

#include "moc_edit_wizard_bars.cpp"
