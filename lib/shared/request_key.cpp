/*
 * Gives writes idempotency keys that survive a retry. keyed() turns query and body into comparable
 * bytes and reuses the stored key while the same method and path carry the same bytes; settle()
 * drops the entry, so the next equal write gets a fresh key. One entry is held per target, so a
 * changed request replaces the one before it.
 */
#include "shared/request_key.h"

#include <QCryptographicHash>
#include <QUuid>

#include <nlohmann/json.hpp>

const QString RequestKeys::kHeader = QStringLiteral("Idempotency-Key");

namespace {

// A form's parts, its files by their digest.
QByteArray formDigest(const MultipartForm &form) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Encoding escapes '&' inside a value ("a&b" becomes "a%26b"), so the separator marks where
    // each part ends.
    const auto add = [&hash](const QString &text) { hash.addData(QUrl::toPercentEncoding(text) + '&'); };
    hash.addData(form.filesFirst ? "files first\n" : "fields first\n");
    for (const auto &[name, value] : form.fields) {
        add(name);
        add(value);
    }
    for (const auto &file : form.files) {
        add(file.field);
        add(file.fileName);
        add(file.contentType);
        hash.addData(QCryptographicHash::hash(file.bytes, QCryptographicHash::Sha256));
    }
    return hash.result().toHex();
}

} // namespace

KeyedWrite RequestKeys::keyed(const QString &method, const QString &path, RequestArgs args) {
    // The whole request, as the server tells requests apart.
    QByteArray request;
    // Parameters are taken in the order given, so the same ones reordered make another request.
    for (const auto &[name, value] : args.query)
        request += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value) + '&';
    request += '\n';
    if (const auto *body = std::get_if<JsonValue>(&args.data)) request += QByteArray::fromStdString(body->get().dump());
    if (const auto *form = std::get_if<MultipartForm>(&args.data)) request += formDigest(*form);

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
