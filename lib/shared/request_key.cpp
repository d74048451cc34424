#include "shared/request_key.h"

#include <QUuid>

#include <nlohmann/json.hpp>

const QString RequestKeys::kHeader = QStringLiteral("Idempotency-Key");

KeyedWrite RequestKeys::keyed(const QString &method, const QString &path, RequestArgs args) {
    // The whole request, as the server tells requests apart.
    Q_ASSERT(!std::holds_alternative<MultipartForm>(args.data));
    QByteArray request;
    for (const auto &[name, value] : args.query)
        request += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value) + '&';
    request += '\n';
    if (const auto *body = std::get_if<JsonValue>(&args.data)) request += QByteArray::fromStdString(body->get().dump());

    const QString target = method + QLatin1Char(' ') + path;
    auto it = unsettled_.find(target);
    if (it == unsettled_.end() || it->request != request)
        it = unsettled_.insert(target, {request, QUuid::createUuid().toString(QUuid::WithoutBraces)});
    args.options.headers.append({kHeader, it->key});
    return {std::move(args), target, it->key};
}

void RequestKeys::settle(const KeyedWrite &write) {
    // A newer request to the same target keeps its own key.
    const auto it = unsettled_.constFind(write.target);
    if (it != unsettled_.cend() && it->key == write.key) unsettled_.erase(it);
}
