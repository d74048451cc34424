#pragma once

#include "store/json_text.h"
#include "store/token_store.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <optional>

namespace standin {

// One request as the handlers see it.
struct Request {
    QString method;                  // "GET", "POST", ...
    QString path;                    // below "/api/v1/", segments decoded, no surrounding slashes
    QHash<QString, QString> params;  // ":name" segments of the route pattern
    QUrlQuery query;
    QMap<QString, QString> headers;  // lower-case names
    QByteArray body;

    bool signedIn = false;   // a valid session access token came with it
    TokenGrant session;      // its user and bound store when signedIn

    // Decoded as servers decode a query: "+" is a blank, "%2B" a plus.
    QString queryValue(const QString &name) const {
        QString raw = query.queryItemValue(name, QUrl::FullyEncoded);
        raw.replace(u'+', QStringLiteral("%20"));
        return QUrl::fromPercentEncoding(raw.toUtf8());
    }
    // The body as a JSON object; 400 when it is missing, malformed or not an object.
    Json jsonBody() const;
};

// Body field checks with answers that name the field: 422 when a required text is missing, null
// or blank, or when a field has the wrong JSON type.
QString requireText(const Json &body, const char *field);
std::optional<QString> optionalText(const Json &body, const char *field);

} // namespace standin
