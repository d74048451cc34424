#include "routes/platform_admin.h"

#include "backend.h"

namespace standin {

void requirePlatformAdmin(Backend &backend, const Request &request) {
    const auto user = request.signedIn ? backend.accounts().user(request.session.userId) : std::nullopt;
    if (!user || textOf(*user, "user_type") != QLatin1String("admin"))
        throw HttpError(403, QStringLiteral("Platform administrators only"), QStringLiteral("forbidden"));
}

Handler adminOnly(Backend &backend, Handler handler) {
    return [b = &backend, handler = std::move(handler)](const Request &request) {
        requirePlatformAdmin(*b, request);
        return handler(request);
    };
}

} // namespace standin
