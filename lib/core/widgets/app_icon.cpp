#include "core/widgets/app_icon.h"

#include "core/i18n/i18n.h"

#include <QFile>

const QList<int> &applicationIconSizes() {
    static const QList<int> sizes{16, 32, 48, 64, 128, 256, 512};
    return sizes;
}

QString applicationIconFile(int size) {
    return assetsDirectory() + QStringLiteral("/images/orvane-inventory-%1.png").arg(size);
}

QIcon applicationIcon() {
    QIcon icon;
    for (int size : applicationIconSizes()) {
        const QString file = applicationIconFile(size);
        if (QFile::exists(file)) icon.addFile(file, QSize(size, size));
    }
    return icon;
}
