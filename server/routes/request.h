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
    QString peerAddress;             // the address the request came from

    bool signedIn = false;   // a valid session access token came with it
    TokenGrant session;      // its user and bound store when signedIn

    // Decoded as servers decode a query: "+" is a blank, "%2B" a plus.
    QString queryValue(const QString &name) const {
        QString raw = query.queryItemValue(name, QUrl::FullyEncoded);
        raw.replace(u'+', QStringLiteral("%20"));
        return QUrl::fromPercentEncoding(raw.toUtf8());
    }
    // The body as a JSON object; 400 when it is missing, malformed, nested deeper than
    // kMaxJsonDepth or not an object, 413 above kMaxJsonBodyBytes, 422 for a text above its length or
    // a number beyond kLargestNumber.
    Json jsonBody() const;
};

// One limit for every JSON body; upload routes read multipart bodies and keep their own.
inline constexpr qsizetype kMaxJsonBodyBytes = 1024 * 1024;
inline constexpr int kMaxJsonDepth = 64;
// Texts no user writes longer: names, codes and titles, and everything else (descriptions, notes).
inline constexpr qsizetype kShortTextLength = 200;
inline constexpr qsizetype kLongTextLength = 10000;

class HttpError;
// 413 for a body above kMaxJsonBodyBytes.
HttpError bodyTooLarge();
// 400 when JSON text `text` nests arrays and objects deeper than kMaxJsonDepth.
void checkJsonNesting(const QByteArray &text);

// The longest text a field named `key` may hold: kShortTextLength for names, codes and titles.
qsizetype textLengthLimit(const QString &key);
// No amount, count or time in milliseconds comes near this; beyond it a number loses its cents
// and no longer fits the whole numbers the routes read.
inline constexpr double kLargestNumber = 1e15;

// 422 naming the field when a text of `value` (at any depth, under the key `key`) is longer than
// its limit (a text in a list has the list's key), or a number lies beyond ±kLargestNumber.
void checkBodyValues(const Json &value, const QString &key = {});

// Body field checks with answers that name the field: 422 when a required text is missing, null
// or blank, or when a field has the wrong JSON type.
QString requireText(const Json &body, const char *field);
// The value under `field`; 422 "<field> is required" when it is missing.
const Json &requireField(const Json &body, const char *field);
std::optional<QString> optionalText(const Json &body, const char *field);

} // namespace standin
