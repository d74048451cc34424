/*
 * Hands the caller a new QtVideoPlayer through its interface pointer.
 */
#include "plugin_entries.h"
#include "qt_video_player.h"

void orvaneCreateVideoPlayer(std::shared_ptr<VideoPlayer> *out) { *out = std::make_shared<QtVideoPlayer>(); }
