/*
 * Splits incoming bytes into event frames at two newlines in a row, keeping an unfinished frame in
 * buffer_ between calls, and reads a frame's data lines as one job state.
 */
#include "feature/product/data/sse_frame_reader.h"

#include "core/utils/json.h"
#include "feature/product/data/product_analysis_models.h"

#include <nlohmann/json.hpp>

namespace product {

QStringList SseFrameReader::feed(const QByteArray &chunk) {
    buffer_ += QString(decoder_.decode(chunk));
    QStringList frames;
    qsizetype end = 0;
    while ((end = buffer_.indexOf(QStringLiteral("\n\n"))) >= 0) {
        frames << buffer_.left(end);
        // The separator goes too: after "data: {}\n\nda" only "da" stays.
        buffer_.remove(0, end + 2);
    }
    return frames;
}

std::optional<AnalysisProgress> parseSseFrame(const QString &frame) {
    QStringList data;
    for (QString line : frame.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.startsWith(QLatin1Char(':')) || !line.startsWith(QLatin1String("data:"))) continue;
        qsizetype start = 5;
        while (start < line.size() && line.at(start).isSpace()) ++start;
        data << line.mid(start);
    }
    if (data.isEmpty()) return std::nullopt;
    // Several data lines form one JSON text, joined by newlines.
    const auto parsed = json::tryParse(data.join(QLatin1Char('\n')).toUtf8());
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parseJobState(*parsed);
}

} // namespace product
