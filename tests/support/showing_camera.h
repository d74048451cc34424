/*
 * Hands a test's barcodes straight to whoever opened a scan session, without a real device. A
 * session stores the callback it is given in the camera that created it, so calling that function
 * plays a scan. Starting and stopping finish at once, and state changes are never reported.
 */
#pragma once

#include "core/platform/camera_scanner.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace testing_support {

// A camera that reads what the test shows it: `onBarcodes` is the open scan page's, null when
// none is open.
class ShowingCamera final : public CameraScanner {
public:
    std::function<void(QStringList)> onBarcodes;

    std::unique_ptr<CameraScanSession> createSession() override { return std::make_unique<Session>(this); }

private:
    class Session final : public CameraScanSession {
    public:
        explicit Session(ShowingCamera *camera) : camera_(camera) {}
        // The callback goes first, so a test can't call into a closed page. The preview may
        // already have been deleted with a parent widget; the QPointer is then null and the delete
        // does nothing.
        ~Session() override {
            camera_->onBarcodes = nullptr;
            delete preview_.data();
        }
        QWidget *preview() override { return preview_; }
        QCoro::Task<> start() override { co_return; }
        QCoro::Task<> stop() override { co_return; }
        void toggleTorch() override {}
        void switchCamera() override {}
        TorchState torchState() const override { return TorchState::unavailable; }
        int cameraCount() const override { return 1; }
        void setOnBarcodes(std::function<void(QStringList)> callback) override { camera_->onBarcodes = std::move(callback); }
        void setOnStateChanged(std::function<void()>) override {}

    private:
        // Not owned: the camera must outlive its sessions, whose destructor writes to it.
        ShowingCamera *camera_;
        QPointer<QWidget> preview_ = new QWidget();
    };
};

} // namespace testing_support
