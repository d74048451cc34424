#pragma once

#include "core/platform/bluetooth_le.h"
#include "core/platform/camera_scanner.h"
#include "core/platform/geolocation.h"
#include "core/platform/library_modules.h"
#include "core/platform/print_dialog.h"
#include "core/platform/video_player.h"

#include <QString>

#include <memory>

class FileDialogs;

// The library of each plug-in below (lib<library>.so beside the program) and its entry.
struct PluginLibraryName {
    const char *library;
    const char *entry;
};
inline constexpr PluginLibraryName kCameraScannerLibrary{"orvane_camera_scanner", "orvaneCreateCameraScanner"};
inline constexpr PluginLibraryName kVideoPlayerLibrary{"orvane_video_player", "orvaneCreateVideoPlayer"};
inline constexpr PluginLibraryName kBluetoothLeLibrary{"orvane_bluetooth_le", "orvaneCreateBluetoothLe"};
inline constexpr PluginLibraryName kPrintDialogLibrary{"orvane_print_dialog", "orvaneCreatePrintDialog"};
inline constexpr PluginLibraryName kGeolocationLibrary{"orvane_geolocation", "orvaneCreateGeolocation"};
// The application's own modules (core/platform/library_modules.h).
inline constexpr PluginLibraryName kCodesLibrary{"orvane_codes", "orvaneCodesModule"};
inline constexpr PluginLibraryName kAnimationLibrary{"orvane_animation", "orvaneAnimationModule"};
inline constexpr PluginLibraryName kDocumentsLibrary{"orvane_documents", "orvaneDocumentsModule"};
inline constexpr PluginLibraryName kNetworkLibrary{"orvane_network", "orvaneNetworkModule"};
inline constexpr PluginLibraryName kPluginLibraries[] = {kCameraScannerLibrary, kVideoPlayerLibrary,
                                                         kBluetoothLeLibrary, kPrintDialogLibrary,
                                                         kGeolocationLibrary, kCodesLibrary,
                                                         kAnimationLibrary, kDocumentsLibrary,
                                                         kNetworkLibrary};

// The build's check (ORVANE_CHECK_PLUGIN_LIBRARIES=1): loads every plug-in library from `folder`
// into this program with all its symbols bound, as a first use would, and resolves its entry.
// False, with a warning for each, when a library does not load, lacks its entry or brings a
// second copy of the application code.
bool checkPluginLibraries(const QString &folder);

// The object of the application's module `module` from its library in `folder`; null, with a
// warning, when the library cannot give one.
void *loadLibraryModule(const QString &folder, LibraryModule module);
// Lets the application load its modules from `folder` the first time each is used.
void installLibraryModuleLoader(const QString &folder);

// The plug-ins that need Qt Multimedia, Qt Bluetooth, Qt PrintSupport or Qt Positioning live in
// libraries of their own (host/plugins/), so a start that never scans, plays, prints, pairs or
// locates does not load those modules. Each class here stands in for one of them and loads it from `folder` on first
// use; when its library cannot be loaded, the "not available" plug-in answers instead.

class LazyCameraScanner final : public CameraScanner {
public:
    explicit LazyCameraScanner(QString folder) : folder_(std::move(folder)) {}
    std::unique_ptr<CameraScanSession> createSession() override;

private:
    CameraScanner &plugin();
    QString folder_;
    std::shared_ptr<CameraScanner> plugin_;
};

class LazyVideoPlayer final : public VideoPlayer {
public:
    explicit LazyVideoPlayer(QString folder) : folder_(std::move(folder)) {}
    std::unique_ptr<VideoPlayback> open(QUrl source, QList<QPair<QByteArray, QByteArray>> headers) override;

private:
    VideoPlayer &plugin();
    QString folder_;
    std::shared_ptr<VideoPlayer> plugin_;
};

class LazyBluetoothLe final : public BluetoothLe {
public:
    explicit LazyBluetoothLe(QString folder) : folder_(std::move(folder)) {}
    QCoro::Task<bool> isAdapterOn() override;
    void startScan() override;
    void stopScan() override;
    void setDiscoveryListener(DiscoveryListener listener) override;
    QCoro::Task<> connect(QString deviceId) override;
    QCoro::Task<> disconnect(QString deviceId) override;
    QCoro::Task<> write(QString deviceId, QByteArray bytes, bool longData) override;

private:
    // The loaded plug-in keeps itself alive through its own operations; this one only owns it.
    BluetoothLe &plugin();
    QString folder_;
    std::shared_ptr<BluetoothLe> plugin_;
};

class LazyPrintDialog final : public PrintDialog {
public:
    LazyPrintDialog(QString folder, std::shared_ptr<FileDialogs> files)
        : folder_(std::move(folder)), files_(std::move(files)) {}
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;
    QCoro::Task<bool> sharePdf(QByteArray pdf, QString fileName) override;

private:
    PrintDialog &plugin();
    QString folder_;
    std::shared_ptr<FileDialogs> files_;
    std::shared_ptr<PrintDialog> plugin_;
};

class LazyGeolocation final : public Geolocation {
public:
    explicit LazyGeolocation(QString folder) : folder_(std::move(folder)) {}
    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<LocationPermission> checkPermission() override;
    QCoro::Task<LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<GeoPosition>> currentPosition(int timeoutMs) override;

private:
    Geolocation &plugin();
    QString folder_;
    std::shared_ptr<Geolocation> plugin_;
};
