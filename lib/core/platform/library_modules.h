#pragma once

#include <QtGlobal>

#include <functional>

// Code that needs a large third-party library (ZXing, rlottie, pango/cairo with libzip, Qt Network
// with Qt WebSockets) lives in a module of its own: built into libapp.so, and for the program a library loaded the first time it
// is used, so starting the program loads none of those libraries.
enum class LibraryModule { codes, animation, documents, network };
inline constexpr int kLibraryModuleCount = 4;

// How a program without a module built in loads it: the module's object, or null when it cannot
// be loaded. Asked at most once per module.
using LibraryModuleLoader = std::function<void *(LibraryModule module)>;
void setLibraryModuleLoader(LibraryModuleLoader loader);

// Called by a module's own code as it is loaded (static initialisation), with its object.
void provideLibraryModule(LibraryModule module, void *object);

// The module's object, loading it on the first call; null when it is neither built in nor loadable.
void *libraryModule(LibraryModule module);

// The module's object as `Interface`, or one `Unavailable` that says the feature is missing.
template <class Interface, class Unavailable>
Interface &libraryModuleOr(LibraryModule module) {
    if (void *object = libraryModule(module)) return *static_cast<Interface *>(object);
    static Unavailable unavailable;
    return unavailable;
}

class AnimationFiles;
class DocumentEngine;
class NetworkEngine;
class SymbolCodec;

// The entry of each module's library, defined by the module's own code: its one object.
extern "C" {
Q_DECL_EXPORT SymbolCodec *orvaneCodesModule();
Q_DECL_EXPORT AnimationFiles *orvaneAnimationModule();
Q_DECL_EXPORT DocumentEngine *orvaneDocumentsModule();
Q_DECL_EXPORT NetworkEngine *orvaneNetworkModule();
}
