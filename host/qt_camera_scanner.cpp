/*
 * Turns the frames of one system camera into barcode texts. createSession() lists the cameras and
 * builds a session, which owns the capture session, the preview widget and one QCamera at a time.
 * Each frame reaching the preview's sink goes to onFrame(), which drops those that come too soon,
 * decodes the rest and hands non-empty results to the callback. Frames flow only after start(),
 * and are ignored while no barcode callback is set. useDevice() is the one place that replaces the
 * camera, so index_ and the capture session change together.
 */
#include "qt_camera_scanner.h"

#include "core/services/barcode_frame_decoder.h"
#include "shared/symbol_codec.h"

#include <QCamera>
#include <QCameraDevice>
#include <QDebug>
#include <QElapsedTimer>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Frames arrive at camera rate; reading every few of them keeps the UI thread free.
constexpr qint64 kDecodeSpacingMs = 150;

class QtCameraScanSession final : public CameraScanSession {
public:
    // The list must not be empty: useDevice() indexes it without a check, and createSession()
    // throws before it would pass an empty one.
    explicit QtCameraScanSession(QList<QCameraDevice> devices) : devices_(std::move(devices)) {
        // Back camera first where the system tells.
        for (int i = 0; i < devices_.size(); ++i)
            if (devices_[i].position() == QCameraDevice::BackFace) {
                // With a front camera at 0 and a back camera at 1 this picks 1; when no device
                // reports a back position, index_ stays 0.
                index_ = i;
                break;
            }
        video_ = new QVideoWidget();
        video_->setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        capture_.setVideoOutput(video_);
        // The session is no QObject, so context_ stands in as the receiver and the connections end
        // with it.
        QObject::connect(video_->videoSink(), &QVideoSink::videoFrameChanged, &context_,
                         [this](const QVideoFrame &frame) { onFrame(frame); });
        useDevice(index_);
    }

    ~QtCameraScanSession() override {
        // Camera and preview are detached before they are deleted, since capture_ itself is
        // destroyed only after this body. Both are QPointers: a preview already deleted by its
        // parent widget reads as null here, and deleting null does nothing.
        if (camera_) camera_->stop();
        capture_.setCamera(nullptr);
        capture_.setVideoOutput(nullptr);
        delete camera_.data();
        delete video_.data();
    }

    QWidget *preview() override { return video_; }

    QCoro::Task<> start() override {
        stopped_ = false;
        // switchCamera() can delete the camera during the wait below; this pointer then turns null
        // instead of dangling.
        QPointer<QCamera> camera = camera_;
        if (!camera) throw CameraScanError(CameraErrorKind::other, QStringLiteral("no camera"));
        camera->start();
        // A camera that is active at once, or has already failed, is not waited for: its
        // activeChanged may never come again. Otherwise the wait ends after 5 seconds at the
        // latest, and the checks below sort out why it ended.
        if (!camera->isActive() && camera->error() == QCamera::NoError) {
            auto wait = qCoro(camera.data(), &QCamera::activeChanged, 5s);
            co_await std::move(wait);
        }
        if (!camera) throw CameraScanError(CameraErrorKind::other, QStringLiteral("camera went away"));
        if (camera->error() != QCamera::NoError)
            throw CameraScanError(CameraErrorKind::other, camera->errorString());
        if (!camera->isActive()) throw CameraScanError(CameraErrorKind::other, QStringLiteral("camera did not start"));
        notifyState();
    }

    QCoro::Task<> stop() override {
        // Set before the camera stops, so that a frame still delivered afterwards is not decoded.
        stopped_ = true;
        if (camera_) camera_->stop();
        co_return;
    }

    void toggleTorch() override {
        if (!camera_ || !camera_->isTorchModeSupported(QCamera::TorchOn)) return;
        camera_->setTorchMode(camera_->torchMode() == QCamera::TorchOn ? QCamera::TorchOff : QCamera::TorchOn);
        notifyState();
    }

    void switchCamera() override {
        if (devices_.size() < 2) return;
        // Read before useDevice(), which replaces the camera with a new one that is not started.
        const bool running = camera_ && camera_->isActive();
        // Wraps round: with three cameras, index 2 leads to (2 + 1) % 3 = 0.
        useDevice((index_ + 1) % int(devices_.size()));
        if (running && camera_) camera_->start();
        notifyState();
    }

    TorchState torchState() const override {
        if (!camera_ || !camera_->isTorchModeSupported(QCamera::TorchOn)) return TorchState::unavailable;
        return camera_->torchMode() == QCamera::TorchOn ? TorchState::on : TorchState::off;
    }

    int cameraCount() const override { return int(devices_.size()); }

    void setOnBarcodes(std::function<void(QStringList)> callback) override { onBarcodes_ = std::move(callback); }
    void setOnStateChanged(std::function<void()> callback) override { onState_ = std::move(callback); }

private:
    void useDevice(int index) {
        index_ = index;
        // The old camera is taken out of the capture session before it is deleted. Its signal
        // connections go with it, so the new camera is connected afresh below.
        if (camera_) {
            camera_->stop();
            capture_.setCamera(nullptr);
            delete camera_.data();
        }
        camera_ = new QCamera(devices_[index_]);
        QObject::connect(camera_.data(), &QCamera::errorOccurred, &context_,
                         [](QCamera::Error, const QString &text) { qWarning().noquote() << "[QtCameraScanner]" << text; });
        QObject::connect(camera_.data(), &QCamera::torchModeChanged, &context_, [this] { notifyState(); });
        capture_.setCamera(camera_);
    }

    void onFrame(const QVideoFrame &frame) {
        if (stopped_ || !onBarcodes_ || !frame.isValid()) return;
        // The timer is invalid until the first decode, so the first frame is read at once. After
        // that a frame 100 ms later is skipped and one 160 ms later is read.
        if (sinceDecode_.isValid() && sinceDecode_.elapsed() < kDecodeSpacingMs) return;
        // Restarted before decoding, so the time the decode takes counts towards the spacing.
        sinceDecode_.start();
        const QStringList texts = decoder_.decode(frame.toImage());
        if (!texts.isEmpty()) onBarcodes_(texts);
    }

    void notifyState() {
        if (onState_) onState_();
    }

    QList<QCameraDevice> devices_;
    int index_ = 0;
    QObject context_;
    QMediaCaptureSession capture_;
    QPointer<QCamera> camera_;
    QPointer<QVideoWidget> video_;
    BarcodeFrameDecoder decoder_;
    QElapsedTimer sinceDecode_;
    bool stopped_ = false;
    std::function<void(QStringList)> onBarcodes_;
    std::function<void()> onState_;
};

} // namespace

// The session keeps the list made here; a camera plugged in later appears only in a new session.
std::unique_ptr<CameraScanSession> QtCameraScanner::createSession() {
    const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
    if (devices.isEmpty()) throw PlatformUnavailable(QStringLiteral("platform_unavailable.camera"));
    // Checked here: a frame's decode runs in a slot, where a throw would end the program.
    if (!symbolCodecAvailable()) throw PlatformUnavailable(QStringLiteral("platform_unavailable.reading_barcodes"));
    return std::make_unique<QtCameraScanSession>(devices);
}
