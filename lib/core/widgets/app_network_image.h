#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QStackedLayout;
class QVariantAnimation;

// How a picture fills its box.
enum class ImageFit { fill, contain, cover, fitWidth, fitHeight, none, scaleDown };

struct AppNetworkImageOptions {
    std::optional<double> width;
    std::optional<double> height;
    ImageFit fit = ImageFit::cover;
    QWidget *placeholder = nullptr;  // taken over
    QWidget *errorWidget = nullptr;  // taken over
};

// A remote picture: a shimmering placeholder while it loads, a short fade-in once it arrives
// (none when it comes from the cache), decoded at the size it is shown at, and the error
// widget (or the no-image mark) for an empty url or a failed load.
class AppNetworkImage final : public QWidget {
    Q_OBJECT
public:
    using Options = AppNetworkImageOptions;

    enum class Phase { loading, loaded, failed };

    explicit AppNetworkImage(QString url, Options options = {}, QWidget *parent = nullptr);
    ~AppNetworkImage() override;

    Phase phase() const { return phase_; }
    // The decode size in device pixels; an axis of 0 is left to the picture's proportions.
    QSize decodeSize() const { return decodeSize_; }
    const QImage &image() const { return image_; }
    bool isFading() const;
    // The picture's opacity: 0 → 1 during the fade.
    double opacity() const { return opacity_; }
    QWidget *placeholderWidget() const { return placeholder_; }
    QWidget *errorWidget() const { return error_; }

    // One axis of the decode size: the logical extent times the pixel ratio, rounded, when it is
    // a finite number above 0; else none.
    static std::optional<int> decodeExtent(std::optional<double> logical, double devicePixelRatio);

    static constexpr int kFadeMs = 220;

Q_SIGNALS:
    void phaseChanged(AppNetworkImage::Phase phase);

private:
    QCoro::Task<> fetch();
    void setPhase(Phase phase);
    void showImage(QImage image, bool fade);

    QString url_;
    Options options_;
    Phase phase_ = Phase::loading;
    QSize decodeSize_;
    QImage image_;
    double opacity_ = 1.0;
    QStackedLayout *stack_ = nullptr;
    QWidget *placeholder_ = nullptr;
    QWidget *error_ = nullptr;
    QWidget *errorPage_ = nullptr;  // error_ or its centring box
    QWidget *picture_ = nullptr;
    QVariantAnimation *fade_ = nullptr;
};
