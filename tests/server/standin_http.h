#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <optional>

using Json = nlohmann::ordered_json;

class QHttpMultiPart;

// A small loopback HTTP client for the stand-in tests: sends one request and waits for it.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray retryAfter;
    Json json;  // discarded when the body is not JSON

    const Json &data() const { return json.at("data"); }
    QString message() const { return QString::fromStdString(json.value("message", std::string())); }
};

class StandinHttp {
public:
    explicit StandinHttp(QUrl baseUrl);

    HttpAnswer send(const QByteArray &method, const QString &path, const std::optional<Json> &body,
                    const QString &bearer, const QUrlQuery &query = {},
                    const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // The body as given, for malformed-body tests.
    HttpAnswer sendRaw(const QByteArray &method, const QString &path, const QByteArray &body, const QString &bearer,
                       const QUrlQuery &query = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {});

    // A multipart/form-data body; the parts are taken over.
    HttpAnswer sendForm(const QByteArray &method, const QString &path, const QString &bearer, QHttpMultiPart *parts);

    QNetworkRequest request(const QString &path, const QString &bearer, const QUrlQuery &query = {}) const;
    QNetworkAccessManager &manager() { return manager_; }

private:
    QUrl baseUrl_;
    QNetworkAccessManager manager_;
};

HttpAnswer readAnswer(QNetworkReply *reply);

struct FormFile {
    QString part;
    QString fileName;
    QString contentType;
    QByteArray bytes;
};
// A multipart/form-data body of text fields and, when given, one file, for sendForm.
QHttpMultiPart *formBody(const QList<QPair<QString, QString>> &fields, const std::optional<FormFile> &file = std::nullopt);

// A plain picture of one colour as JPEG bytes, for upload tests.
QByteArray jpegBytes(QSize size, Qt::GlobalColor colour);

namespace testing_support::demo {
struct Account;
}

struct SignedIn {
    QString accessToken;
    QString refreshToken;
    Json user;
};

// Signs in with the application token; fails the test (and throws) unless a session comes back.
SignedIn signIn(StandinHttp &http, const QString &appToken, const testing_support::demo::Account &account,
                const QString &storeId = {});

inline QString text(const Json &value, const char *key) {
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
