#pragma once

#include "backend.h"
#include "marketplace_server.h"
#include "seed/permission_catalog.h"
#include "store/document_store.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QStringList>

#include <nlohmann/json.hpp>

namespace testing_support {

// A staff account of `store` whose one role grants `grants` ("resource.action"), for a test that
// needs a mix of rights no demo account has. Signs in with its user name and "staff-pass-1".
inline demo::Account addStaff(StandinServer &standin, const QString &store, const QString &userName, const QStringList &grants) {
    auto &backend = standin.server().backend();
    const auto role = backend.accounts().createRole(store, userName, userName, QString(), standin::seed::permissionKeys(grants));
    const QString email = userName + QStringLiteral("@example.com");
    // The address is marked verified because sign-in for an unverified one answers verify_required
    // instead of letting the account in.
    const auto user = backend.documents().create(QStringLiteral("users"), {{"user_name", userName.toStdString()},
                                                                          {"first_name", "Added"},
                                                                          {"last_name", "Staff"},
                                                                          {"email", email.toStdString()},
                                                                          {"user_type", "store"},
                                                                          {"store_id", store.toStdString()},
                                                                          {"email_verified", true}});
    const QString userId = QString::fromStdString(user.at("_id").get<std::string>());
    const QString password = QStringLiteral("staff-pass-1");
    // The password is set through the accounts service, as the user document above holds none.
    backend.accounts().setPassword(userId, password);
    // The grant names the same store the role was created in.
    backend.accounts().grantRole(userId, store, QString::fromStdString(role.at("_id").get<std::string>()));
    // The order follows Account's fields, so the e-mail address becomes the identifier.
    return {email, password, userName, userId};
}

} // namespace testing_support
