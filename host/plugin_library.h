#pragma once

#include <QFunctionPointer>
#include <QString>

#include <exception>
#include <memory>

// The folder of the plug-in libraries: the executable's own, where the build puts them.
QString pluginFolder();

// The address of `entry` in lib<library>.so of `folder`, loading the library the first time and
// leaving it loaded; nullptr, with a warning, when the library or the entry is missing.
QFunctionPointer resolvePluginEntry(const QString &folder, const QString &library, const char *entry);

void warnPluginFailed(const QString &library, const char *why);

// Loads lib<library>.so of `folder` with all its symbols bound and resolves `entry`, for the
// build's check; false, with a warning, when that fails or when the library brings a copy of the
// application code of its own.
bool checkPluginLibrary(const QString &folder, const QString &library, const char *entry);

// The plug-in that lib<library>.so's `entry` (of type Entry) makes; `Unavailable` in its place,
// with a warning, when the library cannot give one.
template <class Interface, class Unavailable, class Entry, class... Args>
std::shared_ptr<Interface> loadPlugin(const QString &folder, const QString &library, const char *entry, Args... args) {
    std::shared_ptr<Interface> plugin;
    if (auto create = reinterpret_cast<Entry>(resolvePluginEntry(folder, library, entry))) {
        try {
            create(&plugin, std::move(args)...);
        } catch (const std::exception &e) {
            warnPluginFailed(library, e.what());
        }
    }
    return plugin ? plugin : std::make_shared<Unavailable>();
}
