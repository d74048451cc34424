/*
 * Opens an address with the desktop's handler, but only after finding signs that one exists, so
 * that the caller gets false instead of a launch that silently leads nowhere. openUrl rejects
 * addresses without a scheme, then asks hasSchemeHandler, which tries the cheap checks before
 * starting a process.
 */
#include "desktop_url_launcher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace {

// What xdg-open falls back to for a web address when the desktop names no handler: $BROWSER, else
// the usual browsers. Without any of them it ends with "no method available", after it started.
bool hasBrowser() {
    // A value of "firefox %s:lynx" gives two entries, and the first is cut at the space so that
    // only "firefox" is looked up.
    for (const QString &entry : qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!QStandardPaths::findExecutable(entry.section(QLatin1Char(' '), 0, 0)).isEmpty()) return true;
    static const char *const browsers[] = {"x-www-browser", "www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
                                           "google-chrome", "epiphany", "konqueror", "links2", "elinks", "links", "lynx", "w3m"};
    for (const char *browser : browsers)
        if (!QStandardPaths::findExecutable(QString::fromLatin1(browser)).isEmpty()) return true;
    return false;
}

} // namespace

bool DesktopUrlLauncher::hasSchemeHandler(const QString &scheme) {
    static const QStringList known{QStringLiteral("file"), QStringLiteral("mailto")};
    if (known.contains(scheme)) return true;
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // Finding no browser is not final: a web scheme then goes through the same xdg-mime query as
    // other schemes.
    if (web && hasBrowser()) return true;
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    // Blocks the calling thread for up to 3 seconds; a query that is still running then is killed
    // and counts as no handler.
    if (!query.waitForFinished(3000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return false;
    }
    // xdg-mime can succeed and print nothing when no default is set, so the output decides, not
    // the exit code alone.
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopUrlLauncher::openUrl(const QUrl &url) {
    if (!url.isValid() || url.scheme().isEmpty()) return false;
    if (!hasSchemeHandler(url.scheme().toLower())) return false;
    return QDesktopServices::openUrl(url);
}
