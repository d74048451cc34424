/*
 * Loads an animation once, in the constructor, and plays it from a timer that runs only while the
 * widget is shown. Each tick moves to the next frame, renders it into image_ and asks for a
 * repaint, so painting just draws that stored image. When loading fails there is no timer and no
 * image, and the widget stays blank at its fixed size.
 */
#include "core/widgets/lottie_view.h"

#include "core/i18n/i18n.h"
#include "core/widgets/animation_files.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

QString LottieView::resolveAssetPath(const QString &assetPath) {
    const QString prefix = QStringLiteral("assets/");
    if (assetPath.startsWith(prefix)) return assetsDirectory() + QLatin1Char('/') + assetPath.mid(prefix.size());
    return assetPath;
}

LottieView::LottieView(QString assetPath, QSize size, bool loop, std::optional<QColor> tint, QWidget *parent)
    : QWidget(parent), size_(size), loop_(loop), tint_(std::move(tint)) {
    setFixedSize(size_);
    setAttribute(Qt::WA_TranslucentBackground);
    const QString path = resolveAssetPath(assetPath);
    if (QFileInfo::exists(path)) animation_ = animationFiles().load(path);
    if (!animation_) {
        qWarning().noquote() << "[LottieView] cannot load animation" << assetPath;
        return;
    }
    timer_ = new QTimer(this);
    const double rate = animation_->frameRate() > 0 ? animation_->frameRate() : 30.0;
    // At 60 frames a second, 1000 / 60 = 16.67 rounds to 17 ms. A rate above 2000 would round to
    // 0, which makes a QTimer fire on each pass of the event loop, hence the floor of 1.
    timer_->setInterval(std::max(1, int(std::lround(1000.0 / rate))));
    connect(timer_, &QTimer::timeout, this, &LottieView::advance);
    showFrame(0);
}

LottieView::~LottieView() = default;

int LottieView::totalFrames() const { return animation_ ? animation_->totalFrames() : 0; }

bool LottieView::isPlaying() const { return timer_ && timer_->isActive(); }

QImage LottieView::renderFrame(int frame) const { return renderAt(frame, 1.0); }

QImage LottieView::renderAt(int frame, double pixelRatio) const {
    if (!animation_ || size_.isEmpty()) return {};
    QImage image(size_ * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The inner max keeps the upper bound at 0 when the file reports no frames; std::clamp is
    // undefined when its upper bound is below its lower.
    animation_->render(std::clamp(frame, 0, std::max(0, totalFrames() - 1)), image);
    if (tint_) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), *tint_);
    }
    // At ratio 2 a 120 px view is rendered 240 px wide; the ratio set here makes it draw at 120
    // again.
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

void LottieView::showFrame(int frame) {
    frame_ = frame;
    image_ = renderAt(frame, std::max(1.0, devicePixelRatioF()));
    update();
}

void LottieView::advance() {
    const int last = totalFrames() - 1;
    // With 60 frames the last is 59. finished_ keeps showEvent from starting a once-only animation
    // again.
    if (frame_ >= last) {
        if (!loop_) {
            finished_ = true;
            timer_->stop();
            return;
        }
        showFrame(0);
        return;
    }
    showFrame(frame_ + 1);
}

void LottieView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (timer_ && !finished_) timer_->start();
}

void LottieView::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (timer_) timer_->stop();
}

void LottieView::paintEvent(QPaintEvent *) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image_);
}

#include "moc_lottie_view.cpp"
