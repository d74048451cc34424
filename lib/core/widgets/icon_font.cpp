/*
 * Loads two icon fonts from fixed system paths and draws single glyphs of the Material one into
 * icons, either filled or as a stroked contour. The family lookups run once and are remembered,
 * and both drawing functions start from them, returning an empty icon before any painting when no
 * family was found.
 */
#include "core/widgets/icon_font.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>

namespace {

// A path that is absent, fails to load (negative id) or yields no family just moves on to the
// next; the warning comes only after the last.
QString loadFamily(const QStringList &candidates, const char *what) {
    for (const QString &path : candidates) {
        if (!QFile::exists(path)) continue;
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) return families.first();
    }
    qWarning().noquote() << "[IconFont] no" << what << "font found; drawing plain marks";
    return {};
}

} // namespace

QString iconFontFamily() {
    // The static also keeps an empty result, so a missing font is warned about once and not
    // searched for again.
    static const QString family = loadFamily(
        {QStringLiteral("/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf")}, "FA");
    return family;
}

QString materialIconFontFamily() {
    static const QString family = loadFamily(
        {QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf")},
        "Material Icons");
    return family;
}

namespace {

// A `size` px square at twice the density, for one glyph.
QPixmap glyphCanvas(int size) {
    // A size of 20 gives 40 x 40 device pixels, while painters still work in 0 to 20 coordinates.
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it must be cleared before a glyph is drawn over it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QIcon materialGlyphIcon(QChar glyph, const QColor &color, int size) {
    const QString family = materialIconFontFamily();
    if (family.isEmpty() || glyph.isNull()) return {};
    QPixmap pixmap = glyphCanvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, QString(glyph));
    painter.end();
    return QIcon(pixmap);
}

QIcon materialGlyphOutlineIcon(QChar glyph, const QColor &color, int size) {
    const QString family = materialIconFontFamily();
    if (family.isEmpty() || glyph.isNull()) return {};
    QFont font(family);
    font.setPixelSize(size);
    // Where a centred drawText would put the glyph, so both forms line up.
    const QFontMetricsF metrics(font);
    QPainterPath outline;
    // addText takes the baseline, not the top, hence the added ascent: with size 20, height 24 and
    // ascent 18, y is (20 - 24) / 2 + 18 = 16.
    outline.addText((size - metrics.horizontalAdvance(glyph)) / 2, (size - metrics.height()) / 2 + metrics.ascent(),
                    font, QString(glyph));
    QPixmap pixmap = glyphCanvas(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke scales with the icon: about 1.4 px at size 20.
    painter.setPen(QPen(color, size / 14.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.end();
    return QIcon(pixmap);
}
