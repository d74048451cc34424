/*
 * Shows a remote picture on a stack of pages: an error page, a loading placeholder and the picture
 * itself. The constructor picks the path: an empty url stays on the error page, a cache hit shows
 * at once without a fade, and anything else shows the placeholder while a coroutine loads. That
 * coroutine ends either on the error page or in showImage(), which starts the fade. The picture
 * layer holds no image; it reads image and opacity back from its owner at each paint, so a change
 * to either needs an update() of the layer.
 */
#include "core/widgets/app_network_image.h"

#include "core/services/image_loader.h"
#include "core/state/detached.h"
#include "core/widgets/no_image.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QStackedLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Time for one sweep in one direction; a full loop there and back takes twice this, 2200 ms.
constexpr int kShimmerMs = 1100;

// The default loading placeholder: a light band sweeping across and back.
class ShimmerBox final : public QWidget {
public:
    ShimmerBox(std::optional<double> width, std::optional<double> height, QWidget *parent)
        : QWidget(parent), animation_(new QVariantAnimation(this)) {
        setObjectName(QStringLiteral("ShimmerBox"));
        if (width) setFixedWidth(int(std::lround(*width)));
        if (height) setFixedHeight(int(std::lround(*height)));
        // 0 → 1 → 0: forward and back, for as long as it is shown.
        animation_->setStartValue(0.0);
        animation_->setEndValue(2.0);
        animation_->setDuration(2 * kShimmerMs);
        animation_->setLoopCount(-1);
        connect(animation_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Folds the running value 0..2 into 0..1..0, so one looping animation gives both directions:
    // 0.5 stays 0.5, while 1.5 becomes 0.5 on the way back.
    double t() const {
        const double v = animation_->currentValue().toDouble();
        return v <= 1.0 ? v : 2.0 - v;
    }

protected:
    // The animation runs only while the box is visible, so a placeholder behind another page of
    // the stack causes no repaints.
    void showEvent(QShowEvent *) override { animation_->start(); }
    void hideEvent(QHideEvent *) override { animation_->stop(); }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const double t = this->t();
        // Maps an alignment of -1..1 to 0..width. At t = 0 the band spans -0.25 to 0.25 of the
        // width, with its light middle on the left edge; at t = 1 it spans 1.25 to 1.75, fully
        // past the right edge. Outside the band the gradient continues in its end colour.
        const auto x = [this](double alignment) { return (alignment + 1.0) / 2.0 * width(); };
        QLinearGradient gradient(x(3 * t - 1.5), 0, x(3 * t - 0.5), 0);
        gradient.setColorAt(0.0, QColor(0xE8, 0xE8, 0xE8));
        gradient.setColorAt(0.5, QColor(0xF5, 0xF5, 0xF5));
        gradient.setColorAt(1.0, QColor(0xE8, 0xE8, 0xE8));
        p.fillRect(rect(), gradient);
    }

private:
    QVariantAnimation *animation_;
};

// The picture on a widget of its own, so its fade repaints nothing around it.
class PictureLayer final : public QWidget {
public:
    PictureLayer(const AppNetworkImage *owner, ImageFit fit, QWidget *parent)
        : QWidget(parent), owner_(owner), fit_(fit) {
        setObjectName(QStringLiteral("AppNetworkImagePicture"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const QImage &image = owner_->image();
        if (image.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setOpacity(owner_->opacity());
        p.setClipRect(rect());
        // Logical size, not pixels: showImage() has set the image's pixel ratio, so this compares
        // directly with the widget's size.
        const QSizeF natural = image.deviceIndependentSize();
        const QSizeF box = size();
        QSizeF drawn = natural;
        // For a 200x100 picture in a 100x100 box, contain draws 100x50 and cover draws 200x100.
        // scaleDown acts like contain when the picture is too large on either axis and otherwise
        // keeps its natural size.
        switch (fit_) {
        case ImageFit::fill: drawn = box; break;
        case ImageFit::contain: drawn = natural.scaled(box, Qt::KeepAspectRatio); break;
        case ImageFit::cover: drawn = natural.scaled(box, Qt::KeepAspectRatioByExpanding); break;
        case ImageFit::fitWidth: drawn = natural * (box.width() / std::max(1.0, natural.width())); break;
        case ImageFit::fitHeight: drawn = natural * (box.height() / std::max(1.0, natural.height())); break;
        case ImageFit::none: break;
        case ImageFit::scaleDown:
            if (natural.width() > box.width() || natural.height() > box.height())
                drawn = natural.scaled(box, Qt::KeepAspectRatio);
            break;
        }
        // Centres the result on both axes. A picture larger than the box gets a negative origin
        // (cover above starts at x = -50), and the clip cuts off what sticks out.
        const QRectF target((box.width() - drawn.width()) / 2, (box.height() - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        p.drawImage(target, image);
    }

private:
    const AppNetworkImage *owner_;
    ImageFit fit_;
};

// Wraps the child in a box that can fill the page while the child keeps its own size in the
// middle; the layout makes the box the child's parent.
QWidget *centred(QWidget *child, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child, 0, 0, Qt::AlignCenter);
    return box;
}

} // namespace

// An extent of 120 at a ratio of 1.5 gives 180. Infinity has to be refused before rounding, as it
// has no integer value.
std::optional<int> AppNetworkImage::decodeExtent(std::optional<double> logical, double devicePixelRatio) {
    if (!logical || !std::isfinite(*logical) || *logical <= 0) return std::nullopt;
    return int(std::lround(*logical * devicePixelRatio));
}

AppNetworkImage::AppNetworkImage(QString url, Options options, QWidget *parent)
    : QWidget(parent), url_(std::move(url)), options_(options) {
    setObjectName(QStringLiteral("AppNetworkImage"));
    // An infinite or unset extent fixes nothing and leaves that axis to the surrounding layout.
    if (options_.width && std::isfinite(*options_.width) && *options_.width >= 0)
        setFixedWidth(int(std::lround(*options_.width)));
    if (options_.height && std::isfinite(*options_.height) && *options_.height >= 0)
        setFixedHeight(int(std::lround(*options_.height)));

    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);

    // The error page is built first because the empty url path needs it and returns before the
    // other pages exist. A caller's widget becomes the whole page, while the default mark is
    // centred.
    QWidget *errorPart = options_.errorWidget ? options_.errorWidget : new NoImage(80, 24);
    error_ = errorPart;
    errorPage_ = options_.errorWidget ? errorPart : centred(errorPart, this);
    stack_->addWidget(errorPage_);

    if (url_.isEmpty()) {
        // No picture, no request.
        phase_ = Phase::failed;
        stack_->setCurrentIndex(0);
        return;
    }

    placeholder_ = options_.placeholder ? options_.placeholder : new ShimmerBox(options_.width, options_.height, this);
    stack_->addWidget(placeholder_);
    picture_ = new PictureLayer(this, options_.fit, this);
    stack_->addWidget(picture_);

    // The ratio is read once, here. A width of 80 with no height at a ratio of 2 asks for 160x0.
    const double ratio = devicePixelRatioF();
    decodeSize_ = QSize(decodeExtent(options_.width, ratio).value_or(0), decodeExtent(options_.height, ratio).value_or(0));

    // On a hit phaseChanged is emitted inside the constructor, before a caller can connect, so
    // callers should also read phase().
    if (auto hit = ImageLoader::instance().cached(QUrl(url_), decodeSize_)) {
        showImage(std::move(*hit), false);
        return;
    }
    // The placeholder must be current before fetch() starts, since the task runs at once up to its
    // first suspension and may already change the page.
    stack_->setCurrentWidget(placeholder_);
    detached(fetch(), "[AppNetworkImage]");
}

AppNetworkImage::~AppNetworkImage() = default;

bool AppNetworkImage::isFading() const { return fade_ && fade_->state() == QAbstractAnimation::Running; }

QCoro::Task<> AppNetworkImage::fetch() {
    // The widget can be deleted while the load is suspended; the guard lets the coroutine notice
    // this after it resumes.
    QPointer<AppNetworkImage> self(this);
    QImage image;
    bool failed = false;
    try {
        auto loading = ImageLoader::instance().load(QUrl(url_), decodeSize_);
        image = co_await std::move(loading);
    } catch (...) {
        failed = true;  // shown as the error fallback, reported nowhere else
    }
    // Checked before either outcome, because both touch members.
    if (!self) co_return;
    if (failed) {
        stack_->setCurrentWidget(errorPage_);
        setPhase(Phase::failed);
        co_return;
    }
    showImage(std::move(image), true);
}

void AppNetworkImage::showImage(QImage image, bool fade) {
    // The decode size is in device pixels, so the ratio is set here: 160 pixels at a ratio of 2
    // then count as 80 logical ones.
    image.setDevicePixelRatio(devicePixelRatioF());
    image_ = std::move(image);
    stack_->setCurrentWidget(picture_);
    if (fade) {
        opacity_ = 0.0;
        fade_ = new QVariantAnimation(this);
        fade_->setStartValue(0.0);
        fade_->setEndValue(1.0);
        fade_->setDuration(kFadeMs);
        QEasingCurve easeIn(QEasingCurve::BezierSpline);
        // Slow start, then faster: an opacity of 0.5 is reached only after about 145 of the 220
        // ms.
        easeIn.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(1.0, 1.0), QPointF(1.0, 1.0));
        fade_->setEasingCurve(easeIn);
        connect(fade_, &QVariantAnimation::valueChanged, picture_, [this](const QVariant &value) {
            opacity_ = value.toDouble();
            picture_->update();
        });
        fade_->start();
    } else {
        opacity_ = 1.0;
    }
    picture_->update();
    // Announced last, so a slot already finds the image, the page and the opacity in place.
    setPhase(Phase::loaded);
}

void AppNetworkImage::setPhase(Phase phase) {
    phase_ = phase;
    Q_EMIT phaseChanged(phase);
}

#include "moc_app_network_image.cpp"
