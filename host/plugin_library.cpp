#include "plugin_library.h"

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
