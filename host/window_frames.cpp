/*
 * Puts a JSON message behind its length and cuts an incoming byte stream back into messages. A
 * body of 7 bytes becomes an 11-byte frame starting 00 00 00 07.
 */
#include "window_frames.h"

#include <nlohmann/json.hpp>

#include <QtEndian>

namespace window_frames {

QByteArray encode(const Json &message) {
    const QByteArray body = json::dump(message);
    if (quint64(body.size()) > kMaxFrameBytes) throw FrameError("window message too large");
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

std::optional<Json> Decoder::next() {
    if (buffer_.size() < 4) return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
    // Checked before waiting for the body, so that an excessive length fails at once instead of
    // letting the buffer grow; it also keeps 4u + length below from overflowing.
    if (length > kMaxFrameBytes) throw FrameError("window message over the size limit");
    if (quint64(buffer_.size()) < 4u + length) return std::nullopt;
    const QByteArray body = buffer_.mid(4, qsizetype(length));
    buffer_.remove(0, 4 + qsizetype(length));
    auto message = json::tryParse(body);
    if (!message || !message->is_object()) throw FrameError("window message is not a JSON object");
    return message;
}

} // namespace window_frames
