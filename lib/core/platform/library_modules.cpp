#include "core/platform/library_modules.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

// Constant-initialised, so a module built into libapp.so can register before anything else runs.
std::array<std::atomic<void *>, kLibraryModuleCount> moduleObjects{};
std::mutex moduleLoading;  // guards the two below
LibraryModuleLoader moduleLoader;
std::array<bool, kLibraryModuleCount> moduleAsked{};

} // namespace

void setLibraryModuleLoader(LibraryModuleLoader loader) {
    const std::lock_guard lock(moduleLoading);
    moduleLoader = std::move(loader);
}

void provideLibraryModule(LibraryModule module, void *object) { moduleObjects[std::size_t(module)].store(object); }

void *libraryModule(LibraryModule module) {
    const auto index = std::size_t(module);
    if (void *object = moduleObjects[index].load()) return object;
    // PDFs are written on worker threads: one load per module, whichever thread asks first.
    const std::lock_guard lock(moduleLoading);
    if (void *object = moduleObjects[index].load()) return object;
    if (moduleAsked[index] || !moduleLoader) return nullptr;
    moduleAsked[index] = true;
    // Loading runs the module's registration, which takes no lock.
    void *object = moduleLoader(module);
    if (object) moduleObjects[index].store(object);
    return object;
}
