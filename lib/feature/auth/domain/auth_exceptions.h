#pragma once

#include "core/errors/app_exception.h"
#include "feature/auth/domain/store_info.h"

#include <QList>

namespace auth {

// Sign-in refused until the e-mail address of `identifier` is verified.
class VerifyRequiredException : public AppException {
public:
    explicit VerifyRequiredException(QString identifier_)
        : AppException(QStringLiteral("Email verification required")), identifier(std::move(identifier_)) {}

    QString identifier;
    APP_EXCEPTION_KIND(VerifyRequiredException)
};

// The account may act for several stores: one must be chosen with `tempToken` (selectStore).
class StoreSelectRequiredException : public AppException {
public:
    StoreSelectRequiredException(QList<StoreInfo> stores_, QString tempToken_)
        : AppException(QString::fromUtf8("Multiple stores available \xE2\x80\x94 please select one")),
          stores(std::move(stores_)), tempToken(std::move(tempToken_)) {}

    QList<StoreInfo> stores;
    QString tempToken;
    APP_EXCEPTION_KIND(StoreSelectRequiredException)
};

} // namespace auth
