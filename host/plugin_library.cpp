#include "plugin_library.h"

#include "core/di/service_locator.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>

QString pluginFolder() { return QCoreApplication::applicationDirPath(); }

QFunctionPointer resolvePluginEntry(const QString &folder, const QString &library, const char *entry) {
    // The object is only a handle: the library stays loaded after it is gone.
    QLibrary file(folder + QStringLiteral("/lib") + library + QStringLiteral(".so"));
    if (!file.load()) {
        qWarning().noquote() << "[PluginLibrary] cannot load" << library << ":" << file.errorString();
        return nullptr;
    }
    const QFunctionPointer address = file.resolve(entry);
    if (!address) qWarning().noquote() << "[PluginLibrary]" << library << "has no" << entry;
    return address;
}

void warnPluginFailed(const QString &library, const char *why) {
    qWarning().noquote() << "[PluginLibrary]" << library << "could not make its plug-in:" << why;
}

bool checkPluginLibrary(const QString &folder, const QString &library, const char *entry) {
    QLibrary file(folder + QStringLiteral("/lib") + library + QStringLiteral(".so"));
    file.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!file.load()) {
        qWarning().noquote() << "[PluginLibrary] cannot load" << library << ":" << file.errorString();
        return false;
    }
    bool ok = true;
    if (!file.resolve(entry)) {
        qWarning().noquote() << "[PluginLibrary]" << library << "has no" << entry;
        ok = false;
    }
    // The locator, looked up in the library and what it depends on: found there, it is another
    // copy of the application code than the program's.
    if (const auto locator = file.resolve("sl"); locator && reinterpret_cast<void *>(locator) != &sl) {
        qWarning().noquote() << "[PluginLibrary]" << library << "brings its own copy of the application code";
        ok = false;
    }
    if (ok) qInfo().noquote() << "[PluginLibrary]" << library << "loads";
    return ok;
}
