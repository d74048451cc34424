#pragma once

#include "core/platform/library_modules.h"

#include <QDebug>
#include <QImage>
#include <QString>

#include <memory>

// One vector animation file, loaded: its frames drawn on demand.
class AnimationFile {
public:
    virtual ~AnimationFile() = default;
    virtual double frameRate() const = 0;
    virtual int totalFrames() const = 0;
    // Draws `frame` over the whole of `target` (ARGB32 premultiplied).
    virtual void render(int frame, QImage &target) const = 0;
};

// Reading Lottie files: the animation module (rlottie).
class AnimationFiles {
public:
    virtual ~AnimationFiles() = default;
    // None when the file cannot be read as an animation.
    virtual std::unique_ptr<AnimationFile> load(const QString &path) const = 0;
};

class UnavailableAnimationFiles final : public AnimationFiles {
public:
    std::unique_ptr<AnimationFile> load(const QString &) const override {
        qWarning().noquote() << "[Animation] animations are not available on this system";
        return nullptr;
    }
};

inline AnimationFiles &animationFiles() {
    return libraryModuleOr<AnimationFiles, UnavailableAnimationFiles>(LibraryModule::animation);
}
