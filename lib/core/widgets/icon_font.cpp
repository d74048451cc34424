#include "core/widgets/icon_font.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPixmap>
#include <QStringList>

namespace {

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

QIcon materialGlyphIcon(QChar glyph, const QColor &color, int size) {
    const QString family = materialIconFontFamily();
    if (family.isEmpty() || glyph.isNull()) return {};
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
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
