/*
 * Answers for the signed-in user: roles and permissions in the bound store, and completing the
 * profile. Both handlers take the user id from the session and not from the request, so a caller
 * reaches only their own record. The profile handler checks the whole body before its single
 * update, then signs the user in again from the updated record. The application configuration
 * routes are added from here too.
 */
#include "routes/user_routes.h"

#include "backend.h"
#include "routes/app_config_routes.h"
#include "routes/product_records.h"
#include "routes/router.h"
#include "store/upload_store.h"

namespace standin {

void addUserRoutes(Router &router, Backend &backend) {
    // Copied into the handlers, so the backend must outlive the routes.
    auto *b = &backend;

    // Only the caller's own roles for the store the session is bound to: never another user's.
    router.add(QStringLiteral("GET"), QStringLiteral("users/meta"), Access::of(Caller::session), [b](const Request &request) {
        Json roles = Json::array();
        for (auto &role : b->accounts().rolesOf(request.session.userId, request.session.storeId))
            roles.push_back(std::move(role));
        Json permissions = Json::array();
        for (auto &permission : b->accounts().effectivePermissions(request.session.userId, request.session.storeId))
            permissions.push_back(std::move(permission));
        return envelope({{"roles", std::move(roles)}, {"permissions", std::move(permissions)}});
    });

    // Completes a registration; the answer replaces the client's session, so it carries fresh tokens.
    router.add(QStringLiteral("PATCH"), QStringLiteral("my/profile"), Access::of(Caller::session), [b](const Request &request) {
        const auto body = request.jsonBody();
        const auto firstName = requireText(body, "first_name");
        const auto lastName = requireText(body, "last_name");
        const auto gender = optionalText(body, "gender");
        // Gender may be left out, but a given one must match exactly: "Male" is refused.
        if (gender && *gender != QLatin1String("male") && *gender != QLatin1String("female") &&
            *gender != QLatin1String("other"))
            throw HttpError(422, QStringLiteral("gender must be male, female or other"), QStringLiteral("validation_error"));
        const auto photo = optionalText(body, "profile_photo");
        if (photo) {
            const auto current = b->documents().get(QStringLiteral("users"), request.session.userId);
            // The photo address the user already has is passed along with the new one. When there
            // is none the list stays empty, so that an empty text is not taken for an address.
            const QString held = current ? textOf(*current, "profile_photo") : QString();
            uploads::requireOwnAddress(*b, uploads::uploaderOf(request), product_records::baseOf(request),
                                       QStringLiteral("profile_photo"), photo->trimmed(),
                                       held.isEmpty() ? QStringList() : QStringList{held});
        }
        // The update writes all four fields each time. A body without gender or profile_photo
        // stores null for it, so a client must resend the values it wants to keep.
        const auto user = b->documents().update(QStringLiteral("users"), request.session.userId,
                                                {{"first_name", str(firstName)},
                                                 {"last_name", str(lastName)},
                                                 {"gender", gender ? Json(str(*gender)) : Json(nullptr)},
                                                 {"profile_photo", photo ? Json(str(*photo)) : Json(nullptr)}});
        // The session can name a user whose record no longer exists; the update then returns
        // nothing.
        if (!user) throw HttpError(404, QStringLiteral("No such user"), QStringLiteral("not_found"));
        // Must follow the update, since it works from the record just written and stays bound to
        // the same store.
        return envelope(b->signIn(*user, request.session.storeId), QStringLiteral("Profile updated"));
    });

    addAppConfigRoutes(router, backend);
}

} // namespace standin
