#pragma once

#include "core/platform/platform_unavailable.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

enum class TorchState { off, on, unavailable };
enum class CameraErrorKind { permissionDenied, unsupported, other };

class CameraScanError : public std::runtime_error {
public:
    CameraScanError(CameraErrorKind kind, const QString &message)
        : std::runtime_error(message.toStdString()), kind_(kind) {}
    CameraErrorKind kind() const { return kind_; }

private:
    CameraErrorKind kind_;
};

// One running camera with barcode detection, owned by the page that shows it.
class CameraScanSession {
public:
    virtual ~CameraScanSession() = default;
    // The live picture; owned by the session.
    virtual QWidget *preview() = 0;
    // Throws CameraScanError.
    virtual QCoro::Task<> start() = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual void toggleTorch() = 0;
    virtual void switchCamera() = 0;
    virtual TorchState torchState() const = 0;
    virtual int cameraCount() const = 0;
    // Each batch of detected barcodes as their raw texts, in the order detected.
    virtual void setOnBarcodes(std::function<void(QStringList rawTexts)> callback) = 0;
    // Torch state or camera count changed.
    virtual void setOnStateChanged(std::function<void()> callback) = 0;
};

class CameraScanner {
public:
    virtual ~CameraScanner() = default;
    // Back camera, every barcode format; throws CameraScanError or PlatformUnavailable.
    virtual std::unique_ptr<CameraScanSession> createSession() = 0;
};

class UnavailableCameraScanner final : public CameraScanner {
public:
    std::unique_ptr<CameraScanSession> createSession() override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.camera_scanning"));
    }
};
