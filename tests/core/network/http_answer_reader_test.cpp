/*
 * Feeds raw answer bytes to an HttpAnswerReader and checks what it makes of them: its state, the
 * status, whether the connection can be kept, and the body. One table drives a single test, which
 * runs each row twice on fresh readers, first in one piece and then byte by byte, because a socket
 * may split an answer anywhere. After the bytes, a row may report the peer's close, and only then
 * are the results compared. The rows cover framing by length, by chunks and by the close, as well
 * as size limits, interim answers and malformed heads.
 */
#include "core/network/http_answer_reader.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using ReaderState = HttpAnswerReader::State;

// Rows fill this struct by position, so the field order matters: a row that sets `limit` must
// first spell out `status`, `body` and `keepAlive`. The defaults suit a failing row, which expects
// no body and no reuse of the connection.
struct RawAnswer {
    const char *name;
    QByteArray bytes;
    bool closeAtEnd;  // the peer closes the connection after the bytes
    ReaderState state;
    // A status counts once the head is complete. headCutShort holds a full status line yet expects
    // none, while foldedField has a complete head with a bad field and expects 200 together with
    // `broken`.
    std::optional<int> status = std::nullopt;
    QByteArray body = {};
    bool keepAlive = false;
    // The largest body accepted, 1 MiB unless a row says otherwise. untilClosePastTheLimit sets 4,
    // so the 9 bytes of "all of it" are too many even before a close.
    qint64 limit = 1 << 20;
    // The answer to a HEAD request may announce a length, but no body follows. The reader can't
    // learn this from the bytes and has to be told.
    bool headRequest = false;
};

const QByteArray kOk = "HTTP/1.1 200 OK\r\n";
// Ends with the blank line, so a row's own text starts at the first chunk size. It is built from
// kOk, which must stay above it: objects in one file are initialised in the order they are
// defined.
const QByteArray kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

class HttpAnswerReaderTable : public ::testing::TestWithParam<RawAnswer> {
protected:
    static void expectRead(HttpAnswerReader &reader, const RawAnswer &c) {
        // The close comes before the checks because it can settle the state: untilClose becomes
        // `done` through it, and bodyCutShort becomes `cutShort`.
        if (c.closeAtEnd) reader.closed();
        EXPECT_EQ(reader.state(), c.state);
        EXPECT_EQ(reader.status(), c.status);
        EXPECT_EQ(reader.keepAlive(), c.keepAlive);
        // The body is compared in finished answers only, so a body written into a row with another
        // state would go unchecked.
        if (c.state == ReaderState::done) EXPECT_EQ(reader.takeBody(), c.body);
    }
};

// Fed at once and fed a byte at a time, an answer reads the same.
TEST_P(HttpAnswerReaderTable, ReadsTheSameWholeOrByteByByte) {
    const RawAnswer &c = GetParam();
    {
        SCOPED_TRACE("whole");
        HttpAnswerReader reader(c.limit, c.headRequest);
        reader.feed(c.bytes);
        expectRead(reader, c);
    }
    {
        SCOPED_TRACE("byte by byte");
        HttpAnswerReader reader(c.limit, c.headRequest);
        // Feeding goes on after the answer is complete. In bytesAfterTheAnswer the body ends at
        // "ok", and the "H" that follows must turn keepAlive off without changing the body.
        for (qsizetype i = 0; i < c.bytes.size(); ++i) reader.feed(c.bytes.mid(i, 1));
        expectRead(reader, c);
    }
}

// Chunk sizes are hexadecimal: "A" announces 10 bytes and "258" announces 600. In
// chunksAddUpPastTheLimit the first 600 fit the limit of 1000, and the second size line makes
// 1200, so the answer is refused before that chunk's data arrives. "7ffffffffffffff0" still fits a
// signed 64-bit number, 15 below its maximum, so adding to it could overflow; the 24 digits of the
// next row need 96 bits. Both must end as `tooLarge`, not wrap round to a small size. The lambda
// turns each row's name into part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Wire, HttpAnswerReaderTable,
    ::testing::Values(
        // Framed by its length.
        RawAnswer{"sized", kOk + "Content-Length: 5\r\n\r\nhello", false, ReaderState::done, 200, "hello", true},
        RawAnswer{"sizedEmpty", kOk + "Content-Length: 0\r\n\r\n", false, ReaderState::done, 200, "", true},
        RawAnswer{"lengthNameAnyCaseAndRepeated", kOk + "content-LENGTH: 2, 2\r\nContent-Length: 2\r\n\r\nok", false,
                  ReaderState::done, 200, "ok", true},
        RawAnswer{"bytesAfterTheAnswer", kOk + "Content-Length: 2\r\n\r\nokHTTP/1.1", false, ReaderState::done, 200, "ok", false},
        RawAnswer{"http10ClosesUnlessKeptAlive", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false, ReaderState::done, 200,
                  "ok", false},
        RawAnswer{"http10KeptAlive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nok", false,
                  ReaderState::done, 200, "ok", true},
        RawAnswer{"connectionClose", kOk + "Connection: upgrade, close\r\nContent-Length: 2\r\n\r\nok", false, ReaderState::done,
                  200, "ok", false},
        RawAnswer{"statusWithoutReason", "HTTP/1.1 404\r\nContent-Length: 2\r\n\r\n{}", false, ReaderState::done, 404, "{}", true},
        // In chunks.
        RawAnswer{"chunkedExtensionsAndTrailers",
                  kChunked + "4;name=\"v;1\"\r\nabcd\r\n3 ; x\r\nefg\r\nA\r\n0123456789\r\n0\r\nExpires: never\r\nX-Sum: 17\r\n\r\n",
                  false, ReaderState::done, 200, "abcdefg0123456789", true},
        RawAnswer{"chunkedLeadingZeros", kChunked + "0002\r\nhi\r\n000\r\n\r\n", false, ReaderState::done, 200, "hi", true},
        RawAnswer{"chunkWithoutItsLineEnd", kChunked + "4\r\nabcdXY0\r\n\r\n", false, ReaderState::broken, 200},
        RawAnswer{"chunkSizeNotHex", kChunked + "zz\r\nab\r\n", false, ReaderState::broken, 200},
        RawAnswer{"chunkSizeWithTrailingText", kChunked + "4x\r\nabcd\r\n", false, ReaderState::broken, 200},
        RawAnswer{"hugeChunkSize", kChunked + "7ffffffffffffff0\r\nabc", false, ReaderState::tooLarge, 200},
        RawAnswer{"chunkSizeBeyondSixtyFourBits", kChunked + "ffffffffffffffffffffffff\r\nabc", false, ReaderState::tooLarge, 200},
        RawAnswer{"chunksAddUpPastTheLimit", kChunked + "258\r\n" + QByteArray(600, 'a') + "\r\n258\r\n", false,
                  ReaderState::tooLarge, 200, {}, false, 1000},
        RawAnswer{"chunkSizeLineWithoutEnd", kChunked + QByteArray(9000, '0'), false, ReaderState::broken, 200},
        RawAnswer{"lengthAndChunks", kOk + "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n", false, ReaderState::broken, 200},
        RawAnswer{"codingOtherThanChunked", kOk + "Transfer-Encoding: gzip, chunked\r\n\r\n", false, ReaderState::broken, 200},
        // Interim answers, and answers without a body.
        RawAnswer{"continueFirst", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}", false,
                  ReaderState::done, 201, "{}", true},
        RawAnswer{"earlyHintsFirst", "HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n", false,
                  ReaderState::done, 204, "", true},
        RawAnswer{"switchingProtocols", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n\r\n", false, ReaderState::broken},
        RawAnswer{"headAnswerAnnouncesALength", kOk + "Content-Length: 1000\r\n\r\n", false, ReaderState::done, 200, "", true,
                  1 << 20, true},
        RawAnswer{"notModifiedAnnouncesALength", "HTTP/1.1 304 Not Modified\r\nContent-Length: 10\r\n\r\n", false,
                  ReaderState::done, 304, "", true},
        // Up to the close.
        RawAnswer{"untilClose", kOk + "\r\nall of it", true, ReaderState::done, 200, "all of it", false},
        RawAnswer{"untilClosePastTheLimit", kOk + "\r\nall of it", false, ReaderState::tooLarge, 200, {}, false, 4},
        // Longer than allowed, refused before the body.
        RawAnswer{"announcedTooLarge", kOk + "Content-Length: 209715200\r\n\r\n{\"data\":[", false, ReaderState::tooLarge, 200, {},
                  false, 8 << 20},
        RawAnswer{"lengthOfThirtyDigits", kOk + "Content-Length: 999999999999999999999999999999\r\n\r\n", false,
                  ReaderState::tooLarge, 200},
        // Cut short by the close.
        RawAnswer{"bodyCutShort", kOk + "Content-Length: 10\r\n\r\nabc", true, ReaderState::cutShort, 200},
        RawAnswer{"headCutShort", kOk + "Content-Le", true, ReaderState::cutShort},
        RawAnswer{"chunkCutShort", kChunked + "4\r\nab", true, ReaderState::cutShort, 200},
        RawAnswer{"trailersCutShort", kChunked + "0\r\nX-Sum: 1\r\n", true, ReaderState::cutShort, 200},
        RawAnswer{"nothingBeforeTheClose", "", true, ReaderState::unanswered},
        RawAnswer{"stillComing", kOk + "Content-Length: 10\r\n\r\nabc", false, ReaderState::reading, 200},
        // Not HTTP/1.x.
        RawAnswer{"notHttp", "SMTP ready\r\n\r\n", false, ReaderState::broken},
        RawAnswer{"twoDigitStatus", "HTTP/1.1 20 OK\r\n\r\n", false, ReaderState::broken},
        RawAnswer{"fourDigitStatus", "HTTP/1.1 2000 OK\r\n\r\n", false, ReaderState::broken},
        RawAnswer{"statusOutOfRange", "HTTP/1.1 600 Odd\r\nContent-Length: 0\r\n\r\n", false, ReaderState::broken},
        RawAnswer{"otherVersion", "HTTP/2 200\r\n\r\n", false, ReaderState::broken},
        RawAnswer{"negativeLength", kOk + "Content-Length: -5\r\n\r\n", false, ReaderState::broken, 200},
        RawAnswer{"lengthsDisagree", kOk + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", false, ReaderState::broken, 200},
        RawAnswer{"foldedField", kOk + "X-Note: one\r\n two\r\nContent-Length: 0\r\n\r\n", false, ReaderState::broken, 200},
        RawAnswer{"fieldWithoutColon", kOk + "Nonsense\r\nContent-Length: 0\r\n\r\n", false, ReaderState::broken, 200},
        RawAnswer{"headWithoutEnd", kOk + "X-Long: " + QByteArray(70 * 1024, 'a'), false, ReaderState::broken}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
