#pragma once

#include "core/platform/camera_scanner.h"

// Camera barcode scanning on Qt Multimedia: the system's cameras, frames read by ZXing.
class QtCameraScanner final : public CameraScanner {
public:
    // Throws PlatformUnavailable when the system has no camera.
    std::unique_ptr<CameraScanSession> createSession() override;
};
