/*
 * Draws map tiles in memory and answers them as PNG files, so a map client gets a picture without
 * a tile server. answerTile checks the path and range, then tilePng paints a canvas with the
 * tile's own coordinates on it and encodes it chunk by chunk. A tile depends on nothing but z, x
 * and y, so the same path gives the same picture.
 */
#include "routes/tile_routes.h"

#include "routes/reply.h"
#include "routes/request.h"

#include <QRegularExpression>
#include <QtEndian>

#include <array>

namespace standin {

namespace tile_routes_detail {

const QString kTilePrefix = QStringLiteral("/tiles/");
constexpr int kTileSize = 256;
constexpr int kMaxTileZoom = 19;

// 3 by 5 glyphs of the digits and "/", one row a byte, three low bits from the left.
constexpr std::array<std::array<quint8, 5>, 11> kGlyphs{{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
    {1, 1, 2, 4, 4},
}};

// The standard CRC-32 that PNG requires, computed bytewise with a table built on first use. The
// register starts inverted and is inverted again at the end; the text "123456789" gives
// 0xCBF43926.
quint32 crc32Of(const QByteArray &bytes) {
    static const auto table = [] {
        std::array<quint32, 256> out{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            out[n] = c;
        }
        return out;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// PNG stores its integers with the high byte first, whatever the machine's order: 256 becomes 00
// 00 01 00.
void appendBigEndian(QByteArray &out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Writes length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data; mixing these up makes readers reject the file. `type` must have four
// characters.
void appendChunk(QByteArray &png, const char *type, const QByteArray &data) {
    appendBigEndian(png, quint32(data.size()));
    QByteArray typed(type, 4);
    typed.append(data);
    png.append(typed);
    appendBigEndian(png, crc32Of(typed));
}

struct TileCanvas {
    QByteArray rgb = QByteArray(kTileSize * kTileSize * 3, char(0));
    // Clips the rectangle to the canvas, so callers may pass one that overhangs an edge without
    // writing outside the buffer. Right and bottom edges are exclusive.
    void fill(int x0, int y0, int w, int h, quint8 r, quint8 g, quint8 b) {
        for (int y = std::max(0, y0); y < std::min(kTileSize, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(kTileSize, x0 + w); ++x) {
                char *p = rgb.data() + (y * kTileSize + x) * 3;
                p[0] = char(r), p[1] = char(g), p[2] = char(b);
            }
    }
    void text(const QString &label, int x0, int y0, int scale) {
        for (const QChar c : label) {
            const int glyph = c == QLatin1Char('/') ? 10 : c.digitValue();
            if (glyph < 0) continue;
            // `4 >> col` tests the bits 4, 2 and 1, from left to right. The row value 5 thus
            // paints columns 0 and 2.
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (kGlyphs[size_t(glyph)][size_t(row)] & (4 >> col))
                        fill(x0 + col * scale, y0 + row * scale, scale, scale, 60, 72, 90);
            // Three columns and one blank: at scale 4 the next character starts 16 pixels further
            // on. A character without a glyph is skipped above and takes no room.
            x0 += 4 * scale;
        }
    }
};

} // namespace tile_routes_detail

QByteArray tilePng(int z, int x, int y) {
    using namespace tile_routes_detail;
    TileCanvas canvas;
    // A checker of two land tints, so neighbouring tiles are told apart, and a border.
    const bool odd = (x + y) % 2 != 0;
    canvas.fill(0, 0, kTileSize, kTileSize, odd ? 226 : 236, odd ? 236 : 242, odd ? 220 : 228);
    // Only the top and left edges are drawn; the neighbouring tiles supply the other two, which
    // keeps grid lines one pixel wide.
    canvas.fill(0, 0, kTileSize, 1, 180, 190, 200);
    canvas.fill(0, 0, 1, kTileSize, 180, 190, 200);
    canvas.text(QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y), 12, 12, 4);

    QByteArray raw;
    // Each row is one filter byte and 768 colour bytes, so 256 rows need 196,864 bytes.
    raw.reserve(kTileSize * (kTileSize * 3 + 1));
    for (int row = 0; row < kTileSize; ++row) {
        raw.append(char(0));  // no filter
        raw.append(canvas.rgb.constData() + row * kTileSize * 3, kTileSize * 3);
    }
    QByteArray header;
    appendBigEndian(header, kTileSize);
    appendBigEndian(header, kTileSize);
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));  // 8-bit RGB

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", qCompress(raw, 6).mid(4));  // qCompress puts the length before the zlib stream
    appendChunk(png, "IEND", {});
    return png;
}

bool isTilePath(const QString &rawPath) { return rawPath.startsWith(tile_routes_detail::kTilePrefix); }

Reply answerTile(Request &request, const QString &rawPath) {
    using namespace tile_routes_detail;
    // Set before the first return, so refused requests carry the path as well.
    request.path = rawPath.mid(1);
    // The digit limits keep toInt from overflowing: seven digits reach at most 9,999,999.
    static const QRegularExpression pattern(QStringLiteral("^/tiles/(\\d{1,2})/(\\d{1,7})/(\\d{1,7})\\.png$"));
    const auto match = pattern.match(rawPath);
    if (!match.hasMatch()) return Reply::json(404, {{"error", "Unknown tile"}});
    if (request.method != QLatin1String("GET")) return Reply::json(405, {{"error", "Only GET is supported"}});
    const int z = match.captured(1).toInt();
    const int x = match.captured(2).toInt();
    const int y = match.captured(3).toInt();
    // The zoom is tested first, so the shifts never exceed 19 places. At zoom 2 there are 1 << 2 =
    // 4 tiles a side, so x and y run from 0 to 3.
    if (z > kMaxTileZoom || x >= (1 << z) || y >= (1 << z)) return Reply::json(404, {{"error", "No such tile"}});
    Reply reply = Reply::raw(200, tilePng(z, x, y), "image/png");
    reply.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("public, max-age=86400")));
    return reply;
}

} // namespace standin
