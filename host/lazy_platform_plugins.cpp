#include "lazy_platform_plugins.h"

#include "plugin_entries.h"
#include "plugin_library.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/unavailable_geolocation.h"

// The calls hand back the plug-in's own tasks: the plug-in lives as long as this stand-in, which
// the window's registry keeps to the end.

std::unique_ptr<CameraScanSession> LazyCameraScanner::createSession() { return plugin().createSession(); }

CameraScanner &LazyCameraScanner::plugin() {
    if (!plugin_)
        plugin_ = loadPlugin<CameraScanner, UnavailableCameraScanner, decltype(&orvaneCreateCameraScanner)>(
            folder_, QLatin1String(kCameraScannerLibrary.library), kCameraScannerLibrary.entry);
    return *plugin_;
}

std::unique_ptr<VideoPlayback> LazyVideoPlayer::open(QUrl source, QList<QPair<QByteArray, QByteArray>> headers) {
    return plugin().open(std::move(source), std::move(headers));
}

VideoPlayer &LazyVideoPlayer::plugin() {
    if (!plugin_)
        plugin_ = loadPlugin<VideoPlayer, UnavailableVideoPlayer, decltype(&orvaneCreateVideoPlayer)>(
            folder_, QLatin1String(kVideoPlayerLibrary.library), kVideoPlayerLibrary.entry);
    return *plugin_;
}

QCoro::Task<bool> LazyBluetoothLe::isAdapterOn() { return plugin().isAdapterOn(); }
void LazyBluetoothLe::startScan() { plugin().startScan(); }
void LazyBluetoothLe::stopScan() { plugin().stopScan(); }
void LazyBluetoothLe::setDiscoveryListener(DiscoveryListener listener) { plugin().setDiscoveryListener(std::move(listener)); }
QCoro::Task<> LazyBluetoothLe::connect(QString deviceId) { return plugin().connect(std::move(deviceId)); }
QCoro::Task<> LazyBluetoothLe::disconnect(QString deviceId) { return plugin().disconnect(std::move(deviceId)); }
QCoro::Task<> LazyBluetoothLe::write(QString deviceId, QByteArray bytes, bool longData) {
    return plugin().write(std::move(deviceId), std::move(bytes), longData);
}

BluetoothLe &LazyBluetoothLe::plugin() {
    if (!plugin_)
        plugin_ = loadPlugin<BluetoothLe, UnavailableBluetoothLe, decltype(&orvaneCreateBluetoothLe)>(
            folder_, QLatin1String(kBluetoothLeLibrary.library), kBluetoothLeLibrary.entry);
    return *plugin_;
}

QCoro::Task<bool> LazyPrintDialog::printPdf(QByteArray pdf, QString jobName) {
    return plugin().printPdf(std::move(pdf), std::move(jobName));
}

QCoro::Task<bool> LazyPrintDialog::sharePdf(QByteArray pdf, QString fileName) {
    return plugin().sharePdf(std::move(pdf), std::move(fileName));
}

PrintDialog &LazyPrintDialog::plugin() {
    if (!plugin_)
        plugin_ = loadPlugin<PrintDialog, UnavailablePrintDialog, decltype(&orvaneCreatePrintDialog)>(
            folder_, QLatin1String(kPrintDialogLibrary.library), kPrintDialogLibrary.entry, files_);
    return *plugin_;
}

QCoro::Task<bool> LazyGeolocation::serviceEnabled() { return plugin().serviceEnabled(); }
QCoro::Task<LocationPermission> LazyGeolocation::checkPermission() { return plugin().checkPermission(); }
QCoro::Task<LocationPermission> LazyGeolocation::requestPermission() { return plugin().requestPermission(); }
QCoro::Task<std::optional<GeoPosition>> LazyGeolocation::currentPosition(int timeoutMs) {
    return plugin().currentPosition(timeoutMs);
}

Geolocation &LazyGeolocation::plugin() {
    if (!plugin_)
        plugin_ = loadPlugin<Geolocation, UnavailableGeolocation, decltype(&orvaneCreateGeolocation)>(
            folder_, QLatin1String(kGeolocationLibrary.library), kGeolocationLibrary.entry);
    return *plugin_;
}

namespace {

template <class Entry>
void *moduleFrom(const QString &folder, const PluginLibraryName &name) {
    const auto entry = reinterpret_cast<Entry>(resolvePluginEntry(folder, QLatin1String(name.library), name.entry));
    return entry ? static_cast<void *>(entry()) : nullptr;
}

} // namespace

void *loadLibraryModule(const QString &folder, LibraryModule module) {
    switch (module) {
    case LibraryModule::codes: return moduleFrom<decltype(&orvaneCodesModule)>(folder, kCodesLibrary);
    case LibraryModule::animation: return moduleFrom<decltype(&orvaneAnimationModule)>(folder, kAnimationLibrary);
    case LibraryModule::documents: return moduleFrom<decltype(&orvaneDocumentsModule)>(folder, kDocumentsLibrary);
    case LibraryModule::network: return moduleFrom<decltype(&orvaneNetworkModule)>(folder, kNetworkLibrary);
    }
    return nullptr;
}

void installLibraryModuleLoader(const QString &folder) {
    setLibraryModuleLoader([folder](LibraryModule module) { return loadLibraryModule(folder, module); });
}

bool checkPluginLibraries(const QString &folder) {
    bool ok = true;
    for (const PluginLibraryName &plugin : kPluginLibraries)
        ok = checkPluginLibrary(folder, QLatin1String(plugin.library), plugin.entry) && ok;
    return ok;
}
