#pragma once

#include "feature/product/domain/analysis_progress.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace product {

// Cuts a server-sent event stream into frames. The bytes are decoded as one continuous UTF-8
// text, so a character whose bytes arrive in two chunks comes out whole; text after the last
// blank line waits for the next chunk.
class SseFrameReader {
public:
    // The frames completed by `chunk`, in order.
    QStringList feed(const QByteArray &chunk);

private:
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString buffer_;
};

// The job state carried by the data lines of one frame; none for a frame of comments only,
// without data, or whose data is not a JSON object.
std::optional<AnalysisProgress> parseSseFrame(const QString &frame);

} // namespace product
