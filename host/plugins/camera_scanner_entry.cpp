/*
 * Hands the caller a new QtCameraScanner through its interface pointer.
 */
#include "plugin_entries.h"
#include "qt_camera_scanner.h"

void orvaneCreateCameraScanner(std::shared_ptr<CameraScanner> *out) { *out = std::make_shared<QtCameraScanner>(); }
