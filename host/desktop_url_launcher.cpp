#include "desktop_url_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

bool DesktopUrlLauncher::hasSchemeHandler(const QString &scheme) {
    static const QStringList known{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file"), QStringLiteral("mailto")};
    if (known.contains(scheme)) return true;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return false;
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopUrlLauncher::openUrl(const QUrl &url) {
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    if (!hasSchemeHandler(url.scheme().toLower())) return false;
    return QDesktopServices::openUrl(url);
}
