#pragma once

#include "core/utils/json.h"

#include <QByteArray>

#include <optional>
#include <stdexcept>

// Frames between windows: a 4-byte big-endian length, then that many bytes of UTF-8 JSON (an object).
namespace window_frames {

inline constexpr quint32 kMaxFrameBytes = 16u * 1024u * 1024u;

class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

QByteArray encode(const Json &message);

// Collects bytes as they arrive and yields whole messages.
class Decoder {
public:
    void append(const QByteArray &bytes) { buffer_.append(bytes); }
    // The next whole message, nullopt while it is incomplete. Throws FrameError on a length over
    // the limit or a body that is not a JSON object; the stream cannot be resumed after that.
    std::optional<Json> next();

private:
    QByteArray buffer_;
};

} // namespace window_frames
