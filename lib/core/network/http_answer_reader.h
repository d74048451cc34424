#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Reads one HTTP/1.1 answer as its bytes come off the wire: the head (after any interim 1xx
// answers), then the body by Content-Length, in chunks, or up to the close. Every size the server
// announces is checked against the body limit before it is used in any arithmetic, so a body
// longer than the limit is refused as soon as that shows: by its announced length, by a chunk's
// size, or by the bytes counted so far.
class HttpAnswerReader {
public:
    enum class State {
        reading,     // more bytes are needed
        done,        // the whole answer is read
        broken,      // not an answer that can be read: status line, header, length or chunk framing
        tooLarge,    // the body is longer than the limit
        cutShort,    // the connection closed inside the answer
        unanswered,  // the connection closed before the answer's first byte
    };

    // The head, and the trailers of a chunked body, are refused beyond this size.
    static constexpr qsizetype kHeadLimit = 64 * 1024;

    // `headRequest`: the answer to a HEAD request, which has no body whatever its head says.
    explicit HttpAnswerReader(qint64 bodyLimit, bool headRequest = false);

    State feed(QByteArrayView bytes);
    // The peer closed the connection: a body read up to the close ends there, any other answer
    // not yet whole was cut short.
    State closed();

    State state() const { return state_; }
    // Some byte of an answer arrived.
    bool received() const { return received_; }
    // The status of the final answer, once its head is read.
    std::optional<int> status() const { return status_; }
    // The answer is whole and the connection may carry the next request.
    bool keepAlive() const { return state_ == State::done && keepAlive_; }
    QByteArray takeBody() { return std::move(body_); }

private:
    enum class Part { head, sized, chunkSize, chunkData, chunkEnd, trailers, untilClose, finished };

    bool step();
    bool readHead();
    bool readSized();
    bool readChunkSize();
    bool readChunkData();
    bool readChunkEnd();
    bool readTrailers();
    // Moves what has come of the sized body or the current chunk into the body.
    void moveRemaining();
    bool fail(State state);
    bool finish();
    qsizetype available() const { return buffer_.size() - pos_; }

    qint64 limit_;
    bool headRequest_;
    State state_ = State::reading;
    Part part_ = Part::head;
    QByteArray buffer_;
    qsizetype pos_ = 0;        // bytes of buffer_ already read
    qsizetype headScan_ = 0;   // bytes after pos_ already searched for the head's end
    qint64 remaining_ = 0;  // of the sized body or the current chunk
    std::optional<int> status_;
    bool keepAlive_ = true;
    bool received_ = false;
    QByteArray body_;
};
