#pragma once

#include "core/platform/video_player.h"

// Video playback on Qt Multimedia: QMediaPlayer drawing into a QVideoSink that a plain widget
// paints, so the tile's own controls can lie above the picture. A network source that needs
// headers (the API's token) is fetched to a temporary file first, since the player cannot send
// headers itself; a redirect of that fetch is followed only on the same origin.
class QtVideoPlayer final : public VideoPlayer {
public:
    std::unique_ptr<VideoPlayback> open(QUrl source, QList<QPair<QByteArray, QByteArray>> headers) override;

    static constexpr int kLoadTimeoutMs = 30000;
};
