#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrlQuery>

namespace standin {

// The application token the stand-in accepts when none is configured. A local stand-in value,
// not a secret.
inline constexpr const char *kStandinAppToken = "orvane-local-standin";

// ORVANE_APP_TOKEN when set and not empty, else kStandinAppToken.
QString defaultAppToken();

struct ServerOptions {
    QString databasePath;
    quint16 port = 0;              // 0: any free port
    QString appToken;              // empty: defaultAppToken()
    int accessTtlSeconds = 900;
    bool testRoutes = false;       // ANY test/status/<code>, POST test/notify
    bool logCodes = false;         // print one-time codes (demo convenience)
    int posProductCount = 0;       // above 0: a new database seeds PP01 with this many generated products
    bool recordRequests = false;   // keep every request for requests() (tests); off, nothing is kept
};

// A file part of an upload as it arrived, without its bytes.
struct RecordedFile {
    QString part;         // the part's name
    qint64 size = 0;
    QByteArray sha256;    // of its bytes
};

// One request as received, for tests.
struct RecordedRequest {
    QString method;
    QString path;                     // without the query
    QMap<QString, QString> headers;   // lower-case names
    // A multipart body is kept with the bytes of its file parts left out (their parts stay, empty):
    // `files` tells what each held.
    QByteArray body;
    QList<RecordedFile> files;
    // The query as it arrived, percent-encoded: query(QUrl::FullyEncoded) gives the text after
    // "?", queryItems(QUrl::FullyDecoded) and queryItemValue(name, QUrl::FullyDecoded) the values.
    QUrlQuery query;
    // The status of the answer, once worked out (an answer held back has one too); 0 before.
    int status = 0;
};

} // namespace standin
