/*
 * Adapts the rlottie library to the animation interfaces: loading gives an object that owns the
 * parsed animation, and rendering draws one frame into the caller's image. One loader object
 * serves all callers and is registered during static initialisation.
 */
#include "core/widgets/animation_files.h"

#include <rlottie.h>

namespace {

class RlottieAnimationFile final : public AnimationFile {
public:
    explicit RlottieAnimationFile(std::unique_ptr<rlottie::Animation> animation) : animation_(std::move(animation)) {}
    double frameRate() const override { return animation_->frameRate(); }
    int totalFrames() const override { return int(animation_->totalFrame()); }
    void render(int frame, QImage &target) const override {
        // The surface wraps the image's own pixels, so nothing is copied afterwards; it writes
        // 32-bit values, and the image needs a format of that size.
        rlottie::Surface surface(reinterpret_cast<uint32_t *>(target.bits()), size_t(target.width()),
                                 size_t(target.height()), size_t(target.bytesPerLine()));
        animation_->renderSync(size_t(frame), surface);
    }

private:
    std::unique_ptr<rlottie::Animation> animation_;
};

class RlottieAnimationFiles final : public AnimationFiles {
public:
    std::unique_ptr<AnimationFile> load(const QString &path) const override {
        // Passing `false` turns off rlottie's model cache for this load.
        auto animation = rlottie::Animation::loadFromFile(path.toStdString(), false);
        if (!animation) return nullptr;
        return std::make_unique<RlottieAnimationFile>(std::move(animation));
    }
};

RlottieAnimationFiles rlottieFiles;

} // namespace

AnimationFiles *orvaneAnimationModule() { return &rlottieFiles; }

// Built into libapp.so the module is there from the start.
[[maybe_unused]] static const bool rlottieRegistered =
    (provideLibraryModule(LibraryModule::animation, orvaneAnimationModule()), true);
