#include "core/network/http_answer_reader.h"

#include <algorithm>

namespace {

// Far above any real body, and low enough that a size below it times 16 plus a digit never overflows.
constexpr qint64 kLimitCeiling = qint64(1) << 56;
// A chunk-size line, extensions included.
constexpr qsizetype kLineLimit = 8 * 1024;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Calls `each` with every comma-separated item of a field value, trimmed.
template <class Each>
void forEachItem(QByteArrayView value, Each each) {
    while (!value.isEmpty()) {
        const qsizetype comma = value.indexOf(',');
        each(value.first(comma < 0 ? value.size() : comma).trimmed());
        value = comma < 0 ? QByteArrayView() : value.sliced(comma + 1);
    }
}

// A Content-Length value: decimal digits only, clamped to just above `limit` so that a longer
// one compares as too large without overflowing.
std::optional<qint64> lengthValue(QByteArrayView text, qint64 limit) {
    if (text.isEmpty()) return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        if (value <= limit) value = value * 10 + (c - '0');
    }
    return std::min(value, limit + 1);
}

} // namespace

HttpAnswerReader::HttpAnswerReader(qint64 bodyLimit, bool headRequest)
    : limit_(std::clamp<qint64>(bodyLimit, 0, kLimitCeiling)), headRequest_(headRequest) {}

HttpAnswerReader::State HttpAnswerReader::feed(QByteArrayView bytes) {
    if (bytes.isEmpty()) return state_;
    received_ = true;
    if (state_ != State::reading) {
        // Bytes after a whole answer: nobody knows what the connection carries now.
        keepAlive_ = false;
        return state_;
    }
    buffer_.append(bytes);
    while (state_ == State::reading && step()) {}
    buffer_.remove(0, pos_);
    pos_ = 0;
    return state_;
}

HttpAnswerReader::State HttpAnswerReader::closed() {
    if (state_ != State::reading) return state_;
    if (part_ == Part::untilClose) {
        finish();
        return state_;
    }
    state_ = received_ ? State::cutShort : State::unanswered;
    return state_;
}

bool HttpAnswerReader::step() {
    switch (part_) {
    case Part::head: return readHead();
    case Part::sized: return readSized();
    case Part::chunkSize: return readChunkSize();
    case Part::chunkData: return readChunkData();
    case Part::chunkEnd: return readChunkEnd();
    case Part::trailers: return readTrailers();
    case Part::untilClose:
        if (body_.size() + available() > limit_) return fail(State::tooLarge);
        body_.append(buffer_.constData() + pos_, available());
        pos_ = buffer_.size();
        return false;
    case Part::finished: return false;
    }
    return false;
}

bool HttpAnswerReader::fail(State state) {
    state_ = state;
    return false;
}

bool HttpAnswerReader::finish() {
    state_ = State::done;
    part_ = Part::finished;
    keepAlive_ = keepAlive_ && available() == 0;
    return false;
}

bool HttpAnswerReader::readHead() {
    // A head that comes a byte at a time is searched once, not again from its start each time.
    const qsizetype end = buffer_.indexOf("\r\n\r\n", pos_ + std::max<qsizetype>(headScan_ - 3, 0));
    if (end < 0) {
        headScan_ = available();
        return available() > kHeadLimit + 3 ? fail(State::broken) : false;
    }
    if (end - pos_ > kHeadLimit) return fail(State::broken);
    const QByteArrayView head = QByteArrayView(buffer_).sliced(pos_, end - pos_);
    pos_ = end + 4;
    headScan_ = 0;

    // "HTTP/1.1 200 OK": the version, a space, three digits, then nothing or a space and a reason.
    qsizetype lineEnd = head.indexOf("\r\n");
    if (lineEnd < 0) lineEnd = head.size();
    const QByteArrayView statusLine = head.first(lineEnd);
    if (statusLine.size() < 12 || !statusLine.startsWith("HTTP/1.") || !isDigit(statusLine[7]) || statusLine[8] != ' ' ||
        !isDigit(statusLine[9]) || !isDigit(statusLine[10]) || !isDigit(statusLine[11]) ||
        (statusLine.size() > 12 && statusLine[12] != ' '))
        return fail(State::broken);
    const int code = (statusLine[9] - '0') * 100 + (statusLine[10] - '0') * 10 + (statusLine[11] - '0');
    // 101 would switch protocols, which no request here asks for.
    if (code < 100 || code > 599 || code == 101) return fail(State::broken);
    if (code < 200) return true;  // an interim answer (100 Continue): the final one follows

    status_ = code;
    keepAlive_ = statusLine[7] != '0';
    bool closeAfter = false;
    std::optional<qint64> length;
    bool hasCoding = false;
    bool broken = false;
    qsizetype at = lineEnd + 2;
    while (at < head.size() && !broken) {
        qsizetype next = head.indexOf("\r\n", at);
        if (next < 0) next = head.size();
        const QByteArrayView line = head.sliced(at, next - at);
        at = next + 2;
        const qsizetype colon = line.indexOf(':');
        // A folded line (leading blank) or a name with blanks is no field of HTTP/1.1.
        if (colon <= 0 || line.first(colon).contains(' ') || line.first(colon).contains('\t')) {
            broken = true;
            break;
        }
        const QByteArrayView name = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (sameName(name, "content-length")) {
            forEachItem(value, [&](QByteArrayView item) {
                const auto parsed = lengthValue(item, limit_);
                if (!parsed || (length && *length != *parsed)) broken = true;
                length = parsed;
            });
            if (value.isEmpty()) broken = true;
        } else if (sameName(name, "transfer-encoding")) {
            // Nothing here asks for a coding, so chunked is the only one an answer may use, once.
            if (hasCoding || !sameName(value, "chunked")) broken = true;
            hasCoding = true;
        } else if (sameName(name, "connection")) {
            forEachItem(value, [&](QByteArrayView item) {
                if (sameName(item, "close")) closeAfter = true;
                if (sameName(item, "keep-alive")) keepAlive_ = true;
            });
        }
    }
    if (closeAfter) keepAlive_ = false;
    // Both a length and chunks: the two framings disagree on where the answer ends.
    if (broken || (hasCoding && length)) return fail(State::broken);

    if (headRequest_ || code == 204 || code == 304) return finish();
    if (hasCoding) {
        part_ = Part::chunkSize;
    } else if (length) {
        if (*length > limit_) return fail(State::tooLarge);
        remaining_ = *length;
        part_ = Part::sized;
    } else {
        part_ = Part::untilClose;
        keepAlive_ = false;
    }
    return true;
}

void HttpAnswerReader::moveRemaining() {
    const qint64 take = std::min<qint64>(remaining_, available());
    body_.append(buffer_.constData() + pos_, take);
    pos_ += take;
    remaining_ -= take;
}

bool HttpAnswerReader::readSized() {
    moveRemaining();
    return remaining_ == 0 ? finish() : false;
}

bool HttpAnswerReader::readChunkSize() {
    const qsizetype lineEnd = buffer_.indexOf("\r\n", pos_);
    if (lineEnd < 0) return available() > kLineLimit ? fail(State::broken) : false;
    if (lineEnd - pos_ > kLineLimit) return fail(State::broken);
    const QByteArrayView line = QByteArrayView(buffer_).sliced(pos_, lineEnd - pos_);
    pos_ = lineEnd + 2;

    // The size is summed only while it stays within the limit: beyond it, nothing is added or read.
    qint64 size = 0;
    bool over = false;
    qsizetype digits = 0;
    for (; digits < line.size() && hexValue(line[digits]) >= 0; ++digits) {
        if (over) continue;
        size = size * 16 + hexValue(line[digits]);
        over = size > limit_;
    }
    const QByteArrayView rest = line.sliced(digits).trimmed();
    if (digits == 0 || (!rest.isEmpty() && !rest.startsWith(';'))) return fail(State::broken);
    if (over || size > limit_ - body_.size()) return fail(State::tooLarge);
    if (size == 0) {
        part_ = Part::trailers;
        remaining_ = 0;
    } else {
        part_ = Part::chunkData;
        remaining_ = size;
    }
    return true;
}

bool HttpAnswerReader::readChunkData() {
    moveRemaining();
    if (remaining_ > 0) return false;
    part_ = Part::chunkEnd;
    return true;
}

bool HttpAnswerReader::readChunkEnd() {
    if (available() < 2) return false;
    if (QByteArrayView(buffer_).sliced(pos_, 2) != "\r\n") return fail(State::broken);
    pos_ += 2;
    part_ = Part::chunkSize;
    return true;
}

bool HttpAnswerReader::readTrailers() {
    // remaining_ counts the trailer bytes read so far here.
    for (;;) {
        const qsizetype lineEnd = buffer_.indexOf("\r\n", pos_);
        if (lineEnd < 0) return remaining_ + available() > kHeadLimit ? fail(State::broken) : false;
        const QByteArrayView line = QByteArrayView(buffer_).sliced(pos_, lineEnd - pos_);
        remaining_ += line.size() + 2;
        if (remaining_ > kHeadLimit) return fail(State::broken);
        pos_ = lineEnd + 2;
        if (line.isEmpty()) return finish();
        if (line.indexOf(':') <= 0) return fail(State::broken);
    }
}
