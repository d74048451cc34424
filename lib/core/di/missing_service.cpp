/*
 * Fills a page with a centred note, and logs a warning, when the service it depends on is not
 * registered.
 */
#include "core/di/missing_service.h"

#include <QDebug>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// Expects a plural: "Reports" gives "Reports are not available".
QString missingServiceMessage(const QString &what) { return QStringLiteral("%1 are not available").arg(what); }

void showMissingService(QWidget *page, const QString &what, const char *logTag) {
    qWarning().noquote() << logTag << "no" << what.toLower() << "service registered";
    // The page must not have a layout yet, as Qt refuses a second one.
    auto *layout = new QVBoxLayout(page);
    auto *note = new QLabel(missingServiceMessage(what), page);
    note->setObjectName(QStringLiteral("missingService"));
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    layout->addWidget(note);
}
