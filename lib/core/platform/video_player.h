#pragma once

#include "core/platform/platform_unavailable.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSize>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QWidget;

// One loaded video, owned by the tile that shows it.
class VideoPlayback {
public:
    virtual ~VideoPlayback() = default;
    // Loads the source; throws with the failure's text.
    virtual QCoro::Task<> initialize() = 0;
    virtual QWidget *view() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    virtual QSize videoSize() const = 0;
    virtual std::optional<std::chrono::milliseconds> duration() const = 0;
};

class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    // A local file or a network address; `headers` go with network requests only.
    virtual std::unique_ptr<VideoPlayback> open(QUrl source, QList<QPair<QByteArray, QByteArray>> headers) = 0;
};

class UnavailableVideoPlayer final : public VideoPlayer {
public:
    std::unique_ptr<VideoPlayback> open(QUrl, QList<QPair<QByteArray, QByteArray>>) override {
        throw PlatformUnavailable(QStringLiteral("platform_unavailable.video_playback"));
    }
};
