#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>

#include <optional>

namespace testing_support {

// What djpeg, an outside JPEG reader, makes of `bytes` (written into `folder` first): the PPM
// header's width and height, or none when it refuses them.
inline std::optional<QSize> decodedByDjpeg(const QByteArray &bytes, const QString &folder) {
    const QString path = folder + QStringLiteral("/stored.jpg");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return std::nullopt;
    file.close();
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path});
    if (!djpeg.waitForFinished(10000) || djpeg.exitStatus() != QProcess::NormalExit || djpeg.exitCode() != 0) return std::nullopt;
    const QList<QByteArray> header = djpeg.readAllStandardOutput().left(64).split('\n');
    if (header.size() < 2 || header.at(0) != "P6") return std::nullopt;
    const QList<QByteArray> dims = header.at(1).split(' ');
    if (dims.size() != 2) return std::nullopt;
    return QSize(dims.at(0).toInt(), dims.at(1).toInt());
}

} // namespace testing_support
