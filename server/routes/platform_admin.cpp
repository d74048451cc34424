/*
 * Looks up the session's user in the store on each call and answers 403 unless the request is
 * signed in and that stored user is an admin.
 */
#include "routes/platform_admin.h"

#include "store/document_store.h"
#include "store/json_text.h"

namespace standin {

void requirePlatformAdmin(const DocumentStore &documents, const Request &request) {
    const auto user = request.signedIn ? documents.get(QStringLiteral("users"), request.session.userId) : std::nullopt;
    if (!user || textOf(*user, "user_type") != QLatin1String("admin"))
        throw HttpError(403, QStringLiteral("Platform administrators only"), QStringLiteral("forbidden"));
}

} // namespace standin
