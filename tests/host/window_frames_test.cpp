#include "window_frames.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using window_frames::Decoder;
using window_frames::FrameError;

TEST(WindowFrames, MessagesSurviveArrivingInPiecesAndTogether) {
    const Json first{{"id", 1}, {"method", "updateCart"}, {"args", "{\"total\":12.5,\"name\":\"កាហ្វេ\"}"}};
    const Json second{{"id", 1}, {"result", nullptr}};
    const QByteArray stream = window_frames::encode(first) + window_frames::encode(second);

    Decoder byteByByte;
    QList<Json> received;
    for (char byte : stream) {
        byteByByte.append(QByteArray(1, byte));
        while (auto message = byteByByte.next()) received.append(*message);
    }
    EXPECT_EQ(received, (QList<Json>{first, second}));

    Decoder together;
    together.append(stream);
    EXPECT_EQ(together.next(), first);
    EXPECT_EQ(together.next(), second);
    EXPECT_EQ(together.next(), std::nullopt);
}

QByteArray rawFrame(quint32 length, const QByteArray &body) {
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(length, frame.data());
    return frame + body;
}

TEST(WindowFrames, MalformedStreamsAreRefused) {
    const QList<QByteArray> streams{
        rawFrame(window_frames::kMaxFrameBytes + 1, {}),  // refused before the body is waited for
        rawFrame(7, "[1,2,3]"),
        rawFrame(4, "nope"),
        rawFrame(0, {}),
    };
    for (const auto &stream : streams) {
        Decoder decoder;
        decoder.append(stream);
        EXPECT_THROW(decoder.next(), FrameError) << stream.toHex().toStdString();
    }
}

} // namespace
