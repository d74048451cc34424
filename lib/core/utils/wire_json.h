#pragma once

// Strict readers of the server's records: an absent key or null gives the default, a present value
// of the wrong kind throws JsonReadError naming the key. Numbers sent as text are never parsed.

#include "core/utils/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace wire_json {

[[noreturn]] void wrongKind(const char *key, const char *expected);
// The value itself when it is an object; `what` names it in the failure.
const Json &objectOf(const Json &json, const char *what);
// The value under `key`, or null when absent or JSON null.
const Json *present(const Json &object, const char *key);

double decimal(const Json &object, const char *key);
std::optional<double> optDecimal(const Json &object, const char *key);
// Any number; a fraction is cut toward zero.
int whole(const Json &object, const char *key);
bool flag(const Json &object, const char *key);
QString text(const Json &object, const char *key, const QString &fallback = {});
std::optional<QString> optText(const Json &object, const char *key);
// A nested object, or null when absent.
const Json *nested(const Json &object, const char *key);
// The elements of the list under `key`, each checked to be an object; empty when absent.
QList<const Json *> objectsOf(const Json &object, const char *key);

// Items read by Model and kept as Item (the model itself, or its entity).
template <class Model, class Item = Model>
QList<Item> listOf(const Json &object, const char *key) {
    QList<Item> out;
    for (const Json *item : objectsOf(object, key)) out.append(Model::fromJson(*item));
    return out;
}

} // namespace wire_json
