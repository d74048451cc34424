#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class AnimationFile;
class QTimer;

// Plays a Lottie animation file at its own frame rate, scaled into `size`. Once-only animations
// stop on their last frame. A tint recolours every drawn pixel while keeping its coverage.
// A path starting with "assets/" is looked up in the installed assets folder.
class LottieView final : public QWidget {
    Q_OBJECT
public:
    LottieView(QString assetPath, QSize size, bool loop, std::optional<QColor> tint = std::nullopt,
               QWidget *parent = nullptr);
    ~LottieView() override;

    bool isLoaded() const { return animation_ != nullptr; }
    int totalFrames() const;
    int currentFrame() const { return frame_; }
    bool isPlaying() const;
    // One frame at the view's size, tinted; a null image when nothing is loaded.
    QImage renderFrame(int frame) const;

    static QString resolveAssetPath(const QString &assetPath);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QImage renderAt(int frame, double pixelRatio) const;
    void advance();
    void showFrame(int frame);

    std::unique_ptr<AnimationFile> animation_;
    QSize size_;
    bool loop_ = false;
    std::optional<QColor> tint_;
    QTimer *timer_ = nullptr;
    int frame_ = 0;
    bool finished_ = false;
    QImage image_;
};
