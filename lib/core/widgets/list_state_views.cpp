/*
 * Builds the error, empty and loading views as one centred column: a picture on top, then a
 * message, and for errors an optional retry button. The picture is a Lottie animation when its
 * asset loads, otherwise a mark painted here. Layout and labels come from shared helpers, so the
 * constructors differ mainly in asset, colours and which parts they add. Retry captions, and error
 * messages given as a function, are set again on a language change.
 */
#include "core/widgets/list_state_views.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/lottie_view.h"
#include "core/widgets/retranslate.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QColor kDarkGrey(0x61, 0x61, 0x61);
const QColor kMidGrey(0x75, 0x75, 0x75);
const QColor kStateGrey(0x9E, 0x9E, 0x9E);
const QColor kLightRed(0xE5, 0x73, 0x73);

// Shared controls show the key's translation when the localisation layer has one, else English.
QString stateViewText(const char *key, const char *fallback) {
    const QString k = QString::fromLatin1(key);
    return hasTranslation(k) ? i18n(k) : QString::fromUtf8(fallback);
}

// Reads the Active group whatever the window's state, so the colour is the same in an unfocused
// window. Callers take it once, while constructing.
QColor stateViewPrimary(const QWidget *widget) { return widget->palette().color(QPalette::Active, QPalette::Highlight); }

// Stands in for an animation whose file is missing.
class StateMark final : public QWidget {
public:
    enum class Kind { errorOutline, inbox, spinner };

    StateMark(Kind kind, int size, QColor color, QWidget *parent) : QWidget(parent), kind_(kind), color_(color) {
        setObjectName(QStringLiteral("fallbackMark"));
        setFixedSize(size, size);
        // Only the spinner needs a timer; the other marks are still. The timer is a child of the
        // mark and ends with it.
        if (kind_ == Kind::spinner) {
            auto *timer = new QTimer(this);
            timer->setInterval(16);
            connect(timer, &QTimer::timeout, this, [this] {
                // Six degrees every 16 ms makes a full turn in 60 ticks, about 0.96 s. The fmod
                // keeps the angle below 360, so it doesn't grow without bound.
                angle_ = std::fmod(angle_ + 6.0, 360.0);
                update();
            });
            timer->start();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = width();
        switch (kind_) {
        case Kind::spinner:
            paintSpinnerArc(p, QRectF(0, 0, s, s), color_, s / 10.0, angle_);
            break;
        case Kind::errorOutline: {
            // A ring with an exclamation mark, on the 24-unit grid of the usual icon.
            const double u = s / 24.0;
            // One unit is a 24th of the width, so at 40 px it is about 1.67 px and the ring's
            // stroke about 3.3 px.
            p.setPen(QPen(color_, 2 * u));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3 * u, 3 * u, 18 * u, 18 * u));
            p.setPen(Qt::NoPen);
            p.setBrush(color_);
            p.drawRect(QRectF(11 * u, 7 * u, 2 * u, 6 * u));
            p.drawRect(QRectF(11 * u, 15 * u, 2 * u, 2 * u));
            break;
        }
        case Kind::inbox: {
            // A tray with a notch in its front edge.
            const double u = s / 24.0;
            QPainterPath tray;
            tray.addRoundedRect(QRectF(3 * u, 3 * u, 18 * u, 18 * u), 2 * u, 2 * u);
            QPainterPath notch;
            notch.moveTo(5 * u, 15 * u);
            notch.lineTo(9 * u, 15 * u);
            // Qt measures angles counter-clockwise, so 180 plus 180 runs from the left end (9, 15)
            // down through (12, 18) to the right end (15, 15). Subtracting this shape leaves a
            // frame 2 units thick at the top and sides, with a solid base that dips in the middle.
            notch.arcTo(QRectF(9 * u, 12 * u, 6 * u, 6 * u), 180, 180);
            notch.lineTo(19 * u, 15 * u);
            notch.lineTo(19 * u, 5 * u);
            notch.lineTo(5 * u, 5 * u);
            notch.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(color_);
            p.drawPath(tray.subtracted(notch));
            break;
        }
        }
    }

private:
    Kind kind_;
    QColor color_;
    double angle_ = 0.0;
};

// Whether the asset is usable is known only after a view has tried to load it, so one is built
// first. A failed view is deleted at once, or it would stay behind as an empty child of the
// parent. The mark has its own size and colour: the error view asks for an 80 px animation but a
// 40 px mark.
QWidget *animationOrMark(QWidget *parent, const char *asset, int size, bool loop, std::optional<QColor> tint,
                         StateMark::Kind fallback, int markSize, const QColor &markColor) {
    auto *view = new LottieView(QString::fromLatin1(asset), QSize(size, size), loop, tint, parent);
    if (view->isLoaded()) return view;
    delete view;
    return new StateMark(fallback, markSize, markColor, parent);
}

QLabel *makeMessage(QWidget *parent, const QString &text, TextRole role, const QColor &color) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", AppTheme::textRoleName(role));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Adds only the upper stretch. The caller must add an equal one after its last widget, or the
// content sinks to the bottom instead of sitting in the middle.
QVBoxLayout *centredColumn(QWidget *owner) {
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);
    return column;
}

} // namespace

ErrorView::ErrorView(QString message, std::function<void()> onRetry, QWidget *parent) : QWidget(parent) {
    auto *column = centredColumn(this);
    column->addWidget(animationOrMark(this, "assets/lottie/error.json", 80, false, std::nullopt,
                                      StateMark::Kind::errorOutline, 40, kLightRed),
                      0, Qt::AlignHCenter);
    column->addSpacing(16);
    message_ = makeMessage(this, message, TextRole::titleMedium, kDarkGrey);
    column->addWidget(message_);
    // Without a callback neither the button nor its spacing is added.
    if (onRetry) {
        column->addSpacing(24);
        retry_ = CustomButtons::primaryElevatedButton(stateViewText("common.retry", "Retry"), std::move(onRetry), false,
                                                      150, this);
        // The lambda holds the button pointer itself, not the view, and looks the caption up
        // afresh on each call.
        onLanguageChange(retry_, [retry = retry_] { retry->setLabel(stateViewText("common.retry", "Retry")); });
        column->addWidget(retry_, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

// The delegated constructor builds everything with the wording's present text, so message_ is
// already set when the body runs. An empty function gives an empty message here, since calling it
// would throw.
ErrorView::ErrorView(std::function<QString()> wording, std::function<void()> onRetry, QWidget *parent)
    : ErrorView(wording ? wording() : QString(), std::move(onRetry), parent) {
    if (!wording) return;
    // The function is moved only now, after its first call above; from here the callback owns it
    // and asks it for new text each time.
    onLanguageChange(message_, [label = message_, wording = std::move(wording)] { label->setText(wording()); });
}

EmptyView::EmptyView(std::optional<QString> message, int animationSize, QWidget *parent) : QWidget(parent) {
    auto *column = centredColumn(this);
    column->addWidget(animationOrMark(this, "assets/lottie/not_found.json", animationSize, false, stateViewPrimary(this),
                                      StateMark::Kind::inbox, 60, kStateGrey),
                      0, Qt::AlignHCenter);
    column->addSpacing(16);
    // Only an absent message gets the default text; an empty string passed in is shown as it is.
    const QString text = message ? *message : stateViewText("common.no_data_available", "No data available");
    message_ = makeMessage(this, text, TextRole::bodyLarge, kMidGrey);
    column->addWidget(message_);
    column->addStretch(1);
}

LoadingWidget::LoadingWidget(std::optional<QString> message, int animationSize, QWidget *parent) : QWidget(parent) {
    auto *column = centredColumn(this);
    column->addWidget(animationOrMark(this, "assets/lottie/loading.json", animationSize, true, stateViewPrimary(this),
                                      StateMark::Kind::spinner, 40, stateViewPrimary(this)),
                      0, Qt::AlignHCenter);
    // Unlike the empty view, there is no default text: without a message the column holds just the
    // animation or spinner, and message_ is not assigned here.
    if (message) {
        column->addSpacing(16);
        message_ = makeMessage(this, *message, TextRole::bodyLarge, kMidGrey);
        column->addWidget(message_);
    }
    column->addStretch(1);
}

#include "moc_list_state_views.cpp"
