/*
 * Builds the widgets that frame a wizard step: tappable step badges over an animated line, an
 * error strip, and the Back / Next bar. They decide nothing about the wizard: the owner pushes in
 * a step index, a busy flag or a message, and presses leave through the callbacks given at
 * construction. One index set on the progress bar fans out to the look of its items and to the
 * fill of the line. The navigation bar derives its texts, marks and enabled state afresh on each
 * render, so it needs no knowledge of the previous step.
 */
#include "feature/product/presentation/create/create_wizard_bars.h"

#include "core/i18n/i18n.h"
#include "core/widgets/busy_spinner.h"
#include "feature/product/presentation/create/create_look.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace product {

namespace create_bars_detail {

using create_look::colors;
using create_look::css;
using create_look::glyphFont;
namespace glyph = create_look::glyph;

// Where a step stands relative to the current one. Besides the colours it decides about input:
// done and active items take presses, an upcoming one passes them on.
enum class StepLook { done, active, upcoming };

// One step of the bar: a round badge over the step's title.
class CreateStepItem final : public QWidget {
public:
    // Badge diameter in pixels. The constructor reserves this height in the layout and paintEvent
    // draws into the gap, so both have to use the same constant.
    static constexpr int kBadge = 36;

    CreateStepItem(int index, QChar icon, std::function<void(int)> onTap, QWidget *parent)
        : QWidget(parent), index_(index), icon_(icon), onTap_(std::move(onTap)) {
        setObjectName(QStringLiteral("create_step_item_%1").arg(index));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(4, 4, 4, 4);
        column->setSpacing(6);
        // The badge is painted and not a child widget; this gap keeps the title from being laid
        // out over it.
        column->addSpacing(kBadge);
        title_ = new QLabel(this);
        title_->setObjectName(QStringLiteral("create_step_title"));
        title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        title_->setWordWrap(true);
        // Without this the label would be the target of a press on the title, and not the item
        // whose handlers do the work.
        title_->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(title_);
        // Keeps many steps from being squeezed on a narrow window. Five items need at least 5 * 96
        // + 4 * 4 = 496 pixels; with less room the surrounding scroll area scrolls instead.
        setMinimumWidth(96);
    }

    void setLook(StepLook look, const QString &title) {
        look_ = look;
        title_->setText(title);
        const bool active = look == StepLook::active;
        title_->setStyleSheet(
            QStringLiteral("font-size: 12px; font-weight: %1; color: %2;")
                .arg(active ? 700 : 400)
                .arg(css(look == StepLook::upcoming ? colors().onSurfaceVariant : colors().onSurface)));
        setCursor(look == StepLook::upcoming ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // The label repaints itself, but the badge depends on look_ and needs its own request.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred across the item and level with the layout's top margin of 4: in an item 96 wide
        // the badge starts at x = (96 - 36) / 2 = 30.
        const QRectF badge((width() - kBadge) / 2.0, 4, kBadge, kBadge);
        const AppColorScheme &c = colors();
        QColor fill = c.surfaceContainerHighest, ring = c.outlineVariant, ink = c.onSurfaceVariant;
        qreal ringWidth = 1.0;
        QChar glyph = icon_;
        switch (look_) {
        case StepLook::done:
            fill = c.primary;
            ring = c.primary;
            ink = c.onPrimary;
            glyph = glyph::check;
            break;
        case StepLook::active:
            fill = c.primaryContainer;
            ring = c.primary;
            ink = c.onPrimaryContainer;
            ringWidth = 3.0;
            break;
        case StepLook::upcoming: break;
        }
        // A pen is centred on the outline, so half of it would fall outside the badge. For the
        // active ring of 3 the ellipse shrinks by 1.5 on each side to 33, and its outer edge lands
        // on 36 again.
        const qreal inset = ringWidth / 2;
        painter.setPen(QPen(ring, ringWidth));
        painter.setBrush(fill);
        painter.drawEllipse(badge.adjusted(inset, inset, -inset, -inset));
        // The marks are code points of the icon font; without that font the badge stays a plain
        // coloured circle.
        if (!materialIconFontFamily().isEmpty()) {
            painter.setFont(glyphFont(18));
            painter.setPen(ink);
            painter.drawText(badge, Qt::AlignCenter, QString(glyph));
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override {
        // A release outside the item does not count, so a press can be called off by moving away
        // before letting go.
        if (event->button() == Qt::LeftButton && look_ != StepLook::upcoming && rect().contains(event->pos())) {
            event->accept();
            if (onTap_) onTap_(index_);
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override {
        // Accepting the press is what brings the matching release to this item. QWidget's own
        // handler ignores it, which hands the press to the parent, as wanted for an upcoming step.
        if (event->button() == Qt::LeftButton && look_ != StepLook::upcoming) {
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    int index_;
    QChar icon_;
    std::function<void(int)> onTap_;
    QLabel *title_ = nullptr;
    // Until the first setLook the item counts as upcoming and takes no presses.
    StepLook look_ = StepLook::upcoming;
};

// The thin line under the badges; its fill moves to a new fraction over a short animation.
class CreateStepLine final : public QWidget {
public:
    explicit CreateStepLine(QWidget *parent) : QWidget(parent), animation_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("create_step_line"));
        setFixedHeight(4);
        animation_->setDuration(CreateStepProgressBar::kFillMs);
        animation_->setEasingCurve(QEasingCurve::OutCubic);
        // Every animation tick is kept in shown_, which is both what paintEvent draws and where
        // the next move starts.
        QObject::connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            shown_ = value.toDouble();
            update();
        });
    }

    void moveTo(double fraction) {
        // Setting the same fraction again must not restart the animation. The comparison can be
        // exact because the same step and count always compute the same double.
        if (fraction == target_) return;
        target_ = fraction;
        animation_->stop();
        // Starts from what is on screen and not from the old target. If a move from 0.2 to 0.4 is
        // turned back while 0.3 is shown, the fill runs from 0.3 to 0.2 without a jump.
        animation_->setStartValue(shown_);
        animation_->setEndValue(fraction);
        animation_->start();
    }
    double target() const { return target_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors().surfaceContainerHighest);
        painter.drawRoundedRect(rect(), 2, 2);
        painter.setBrush(colors().primary);
        // Drawn over the full-width track: 300 pixels at 0.4 give a fill of 120.
        painter.drawRoundedRect(QRectF(0, 0, width() * std::clamp(shown_, 0.0, 1.0), height()), 2, 2);
    }

private:
    QVariantAnimation *animation_;
    double shown_ = 0.0;
    // Lies outside the range of 0 to 1, so the first moveTo passes the equality check even for the
    // fraction 0.
    double target_ = -1.0;
};

// A button whose content is laid out inside it: a mark (or the spinner) and a label.
// Drawn here, not by the theme's button variants: the wizard's two buttons look the same on
// any window.
QPushButton *contentButton(const QString &name, bool filled, QLabel *&icon, QLabel *&label, QWidget *parent) {
    // `name` serves as the object name and as the selector in the style sheet, so the look stays
    // on this button and does not reach its child labels. The caller receives the two labels
    // through the reference parameters; they are children of the button and go with it.
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    const AppColorScheme &c = colors();
    const QString look =
        filled ? QStringLiteral("QPushButton#%1 { background: %2; border: none; border-radius: 10px; padding: 0px; }"
                                "QPushButton#%1:hover { background: %3; }"
                                "QPushButton#%1:disabled { background: %4; }")
                     .arg(name, css(c.primary), css(c.primary.darker(108)), css(c.surfaceContainerHighest))
               : QStringLiteral("QPushButton#%1 { background: transparent; border: 1px solid %2; border-radius: 10px;"
                                " padding: 0px; }"
                                "QPushButton#%1:hover { background: %3; }")
                     .arg(name, css(c.outline), css(create_look::tint(c.primary, 0.08)));
    button->setStyleSheet(look);
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(16, 11, 18, 11);
    row->setSpacing(8);
    icon = create_look::glyphLabel(glyph::forward, 18, colors().onPrimary, button);
    label = new QLabel(button);
    label->setObjectName(name + QStringLiteral("_label"));
    // The label lies on top of the button; letting the mouse through keeps clicks and hovering
    // with the button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    row->addWidget(label);
    return button;
}

void paintLabel(QLabel *label, const QColor &color) {
    // An unset property reads as an invalid colour, which differs from a real one, so the first
    // call sets the style. Later calls with an unchanged colour skip the costly style sheet, which
    // matters because CreateNavBar::render calls this for every upload progress it is given.
    if (label->property("ink").value<QColor>() == color) return;
    label->setProperty("ink", color);
    label->setStyleSheet(QStringLiteral("background: transparent; font-weight: 600; color: %1;").arg(css(color)));
}

} // namespace create_bars_detail

namespace create_bars = create_bars_detail;

// --- CreateStepProgressBar ---

CreateStepProgressBar::CreateStepProgressBar(QStringList titleKeys, QList<QChar> icons, std::function<void(int)> onTap,
                                             QWidget *parent)
    : QWidget(parent), titleKeys_(std::move(titleKeys)), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("create_step_progress_bar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(6);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("create_step_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the row grow with the viewport, so the items share the spare width; their minimum width
    // still makes the row scroll when the viewport is too narrow.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *row = new QWidget(scroll);
    row->setObjectName(QStringLiteral("create_step_row"));
    auto *items = new QHBoxLayout(row);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(4);
    QPointer<CreateStepProgressBar> self(this);
    for (int i = 0; i < titleKeys_.size(); ++i) {
        // The titles alone set the number of steps: if there are fewer icons, icons.value(i) gives
        // a null character instead of reading past the end.
        auto *item = new create_bars::CreateStepItem(
            i, icons.value(i),
            [self](int index) {
                if (self) self->tapped(index);
            },
            row);
        items->addWidget(item, 1);
        items_ << item;
    }
    scroll->setWidget(row);
    scroll->setFixedHeight(row->sizeHint().height() + 8);
    column->addWidget(scroll);

    auto *line = new create_bars::CreateStepLine(this);
    line_ = line;
    column->addWidget(line);
    // Comes last because it needs items_ and line_. current_ is still -1 here, so the call passes
    // the guard, gives the items their titles and sends the line to 1 / count.
    setCurrentStep(0);
}

void CreateStepProgressBar::setCurrentStep(int step) {
    // Also makes changeEvent reset current_ before it can draw the same step again.
    if (step == current_) return;
    current_ = step;
    for (int i = 0; i < items_.size(); ++i) {
        // For step 2 of 5, items 0 and 1 are done, 2 is active, 3 and 4 are upcoming, and the line
        // below goes to (2 + 1) / 5 = 0.6.
        const create_bars::StepLook look = i < step    ? create_bars::StepLook::done
                                           : i == step ? create_bars::StepLook::active
                                                       : create_bars::StepLook::upcoming;
        static_cast<create_bars::CreateStepItem *>(items_[i])->setLook(look, i18n(titleKeys_[i]));
    }
    // At least 1, so that an empty list of titles does not divide by zero.
    const double count = std::max<qsizetype>(1, titleKeys_.size());
    static_cast<create_bars::CreateStepLine *>(line_)->moveTo(std::clamp((step + 1) / count, 0.0, 1.0));
}

// Gives the end of the running animation, not the fraction painted at the moment, so it is right
// immediately after setCurrentStep.
double CreateStepProgressBar::targetFraction() const {
    return static_cast<const create_bars::CreateStepLine *>(line_)->target();
}

// A tap just reports the index. The bar itself moves when the owner answers with setCurrentStep,
// so the owner may also refuse the jump.
void CreateStepProgressBar::tapped(int index) {
    if (index <= current_ && onTap_) onTap_(index);
}

void CreateStepProgressBar::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange) return;
    const int step = current_;
    // Forgetting the step gets past the guard in setCurrentStep, which then looks all titles up in
    // the new language. The fraction is unchanged, so the line does not animate again.
    current_ = -1;
    setCurrentStep(step);
}

// --- StepErrorBanner ---

StepErrorBanner::StepErrorBanner(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("create_step_error"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#create_step_error { background: %1; border: none; }")
                      .arg(create_look::css(create_look::colors().errorContainer)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    auto *icon = create_look::glyphLabel(create_look::glyph::error, 20, create_look::colors().error, this);
    // Aligned to the top so that the mark stays beside the first line when a long message wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("create_step_error_text"));
    text_->setWordWrap(true);
    text_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-weight: 500;")
                             .arg(create_look::css(create_look::colors().onErrorContainer)));
    row->addWidget(text_, 1);
}

void StepErrorBanner::setMessage(const QString &message) { text_->setText(message); }

QString StepErrorBanner::message() const { return text_->text(); }

// --- CreateNavBar ---

CreateNavBar::CreateNavBar(QStringList titleKeys, std::function<void()> onBack, std::function<void()> onNext,
                           QWidget *parent)
    : QWidget(parent), titleKeys_(std::move(titleKeys)) {
    setObjectName(QStringLiteral("create_nav_bar"));
    // A QWidget subclass paints a style sheet background and border only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#create_nav_bar { background: %1; border-top: 1px solid %2; }")
                      .arg(create_look::css(create_look::colors().surface),
                           create_look::css(create_look::colors().outlineVariant)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    back_ = create_bars::contentButton(QStringLiteral("create_nav_back"), false, backIcon_, backLabel_, this);
    create_bars::paintLabel(backLabel_, create_look::colors().primary);
    create_bars::paintLabel(backIcon_, create_look::colors().primary);
    next_ = create_bars::contentButton(QStringLiteral("create_nav_next"), true, nextIcon_, nextLabel_, this);
    spinner_ = new BusySpinner(18, create_look::colors().onPrimary, next_);
    spinner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner_->hide();
    // Index 1 lies between the mark at 0 and the label. render shows either the mark or the
    // spinner, so the spinner appears to take the mark's place.
    static_cast<QHBoxLayout *>(next_->layout())->insertWidget(1, spinner_);
    row->addWidget(back_);
    row->addStretch(1);
    row->addWidget(next_);
    connect(back_, &QPushButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack) onBack();
    });
    connect(next_, &QPushButton::clicked, this, [onNext = std::move(onNext)] {
        if (onNext) onNext();
    });
    // Gives the buttons their texts, marks and sizes before the owner's first render.
    render(0, false, std::nullopt);
}

QString CreateNavBar::uploadPercent(double progress) {
    // Clamping does not remove NaN, and turning NaN into an integer is undefined, so a value that
    // is not finite counts as 0 first. 1.3 becomes 130 and is cut to 100.
    const double percent = std::clamp(std::isfinite(progress) ? progress * 100.0 : 0.0, 0.0, 100.0);
    return QString::number(qint64(std::round(percent)));
}

QString CreateNavBar::nextLabel(const QStringList &titleKeys, int step, bool busy,
                                std::optional<double> uploadProgress) {
    // Busy is checked first, so the progress text replaces the title at the last step too. Without
    // a progress value the plain creating text is used.
    if (busy) {
        if (uploadProgress)
            return i18n(QStringLiteral("product.edit.saving.uploading"),
                        {{QStringLiteral("pct"), uploadPercent(*uploadProgress)}});
        return i18n(QStringLiteral("product.create.creating"));
    }
    // With five titles step 4 is the last. With no titles the bound is -1, so step 0 already
    // counts as last and no next title is looked up.
    if (step >= titleKeys.size() - 1) return i18n(QStringLiteral("product.create.title"));
    return i18n(QStringLiteral("product.edit.next_step"), {{QStringLiteral("step"), i18n(titleKeys.value(step + 1))}});
}

void CreateNavBar::render(int step, bool busy, std::optional<double> uploadProgress) {
    const bool first = step == 0;
    backIcon_->setText(create_look::glyphText(first ? create_look::glyph::close : create_look::glyph::back));
    backLabel_->setText(i18n(first ? QStringLiteral("common.cancel") : QStringLiteral("common.back")));

    const bool last = step >= titleKeys_.size() - 1;
    nextLabel_->setText(nextLabel(titleKeys_, step, busy, uploadProgress));
    nextIcon_->setText(create_look::glyphText(last ? create_look::glyph::rocket : create_look::glyph::forward));
    // The mark and the spinner swap on the same flag, and the disabled button below keeps a second
    // press from calling onNext while work is running.
    nextIcon_->setVisible(!busy);
    spinner_->setVisible(busy);
    next_->setEnabled(!busy);
    // The disabled button has a pale fill, so its text and mark leave the colour meant for the
    // primary fill.
    const QColor ink = busy ? create_look::colors().onSurfaceVariant : create_look::colors().onPrimary;
    create_bars::paintLabel(nextLabel_, ink);
    create_bars::paintLabel(nextIcon_, ink);
    // QPushButton's own size hint ignores a layout placed inside it. The fitting therefore follows
    // the changes of text and of visible parts, which alter the width needed.
    create_look::fitToContent(back_);
    create_look::fitToContent(next_);
}

QString CreateNavBar::backText() const { return backLabel_->text(); }

QString CreateNavBar::nextText() const { return nextLabel_->text(); }

// Asks for the spinner's own flag: isVisible() would also be false whenever the bar or its window
// is not on screen.
bool CreateNavBar::nextShowsSpinner() const { return !spinner_->isHidden(); }

} // namespace product

#include "moc_create_wizard_bars.cpp"
