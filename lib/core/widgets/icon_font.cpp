#include "core/widgets/icon_font.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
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
