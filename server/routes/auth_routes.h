#pragma once

#include <QString>

namespace standin {
class Backend;
class DocumentStore;
class Router;
struct Request;

// The sign-in calls under "auth/": login, store lookup and choice, registration, one-time codes,
// second factor, password reset, password check and token refresh.
void addAuthRoutes(Router &router, Backend &backend);

// Every password change goes through here. A new password ends every other session of the
// account and voids the reset codes it was sent: whoever knew the old one, or asked for a code
// before, is out. A caller changing its own password keeps the session it does it with.
void changePassword(Backend &backend, const Request &request, const QString &userId, const QString &password);

// A passed "auth/verify-password" opens a window for the user's sensitive changes, kept here.
inline const QString kPasswordChecks = QStringLiteral("password_checks");
void recordPasswordCheck(DocumentStore &documents, const QString &userId, qint64 untilMs);
// True while the user's last passed check has not run out.
bool passwordCheckOpen(const DocumentStore &documents, const QString &userId);
} // namespace standin
