#pragma once

#include <QString>

namespace standin {
class Backend;
class DocumentStore;
class Router;

// The sign-in calls under "auth/": login, store lookup and choice, registration, one-time codes,
// second factor, password reset, password check and token refresh.
void addAuthRoutes(Router &router, Backend &backend);

// A passed "auth/verify-password" opens a window for the user's sensitive changes, kept here.
inline const QString kPasswordChecks = QStringLiteral("password_checks");
void recordPasswordCheck(DocumentStore &documents, const QString &userId, qint64 untilMs);
// True while the user's last passed check has not run out.
bool passwordCheckOpen(const DocumentStore &documents, const QString &userId);
} // namespace standin
