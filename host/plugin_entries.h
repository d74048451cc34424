#pragma once

#include "core/platform/library_modules.h"  // the entries of the application's own modules

#include <QtGlobal>

#include <memory>

class BluetoothLe;
class CameraScanner;
class FileDialogs;
class Geolocation;
class PrintDialog;
class VideoPlayer;

// The one entry of each plug-in library (host/plugins/): fills `out` with the library's plug-in.
// Declared here, once, so the host resolves each entry with the type its library defines it with.
extern "C" {
Q_DECL_EXPORT void orvaneCreateCameraScanner(std::shared_ptr<CameraScanner> *out);
Q_DECL_EXPORT void orvaneCreateVideoPlayer(std::shared_ptr<VideoPlayer> *out);
Q_DECL_EXPORT void orvaneCreateBluetoothLe(std::shared_ptr<BluetoothLe> *out);
Q_DECL_EXPORT void orvaneCreateGeolocation(std::shared_ptr<Geolocation> *out);
Q_DECL_EXPORT void orvaneCreatePrintDialog(std::shared_ptr<PrintDialog> *out, std::shared_ptr<FileDialogs> files);
}
