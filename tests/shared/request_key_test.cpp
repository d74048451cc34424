#include "shared/request_key.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace request_key_test {

RequestArgs body(int quantity) { return {.data = JsonValue(Json{{"quantity", quantity}})}; }

QString headerOf(const KeyedWrite &write) {
    for (const auto &[name, value] : write.args.options.headers)
        if (name == QLatin1String("Idempotency-Key")) return value;
    return {};
}

// A retry of the same request keeps its key until one of them settled; a changed request, another
// path or a request after a success gets a new one.
TEST(RequestKeys, TheSameRequestKeepsItsKeyUntilItSettled) {
    RequestKeys keys;
    const QString path = QStringLiteral("inventory/stock-in");
    const KeyedWrite first = keys.keyed(QStringLiteral("POST"), path, body(3));
    EXPECT_EQ(headerOf(first), first.key);
    EXPECT_EQ(first.key.size(), 36);
    EXPECT_EQ(keys.keyed(QStringLiteral("POST"), path, body(3)).key, first.key) << "a retry";

    const KeyedWrite changed = keys.keyed(QStringLiteral("POST"), path, body(4));
    EXPECT_NE(changed.key, first.key);
    EXPECT_NE(keys.keyed(QStringLiteral("POST"), QStringLiteral("inventory/stock-out"), body(4)).key, changed.key);
    const KeyedWrite back = keys.keyed(QStringLiteral("POST"), path, body(3));
    EXPECT_NE(back.key, first.key) << "the request changed in between";
    EXPECT_NE(back.key, changed.key);

    keys.settle(changed);  // an older request settling leaves the newer one's key
    EXPECT_EQ(keys.keyed(QStringLiteral("POST"), path, body(3)).key, back.key);
    keys.settle(back);
    EXPECT_NE(keys.keyed(QStringLiteral("POST"), path, body(3)).key, back.key) << "a new movement after a success";
}

// A form is told apart by what it holds: the same fields and file keep the key, another file's
// bytes make another request.
TEST(RequestKeys, AFormIsKeyedByItsFieldsAndFiles) {
    RequestKeys keys;
    const QString path = QStringLiteral("banners");
    const auto form = [](const QByteArray &picture) {
        MultipartForm out;
        out.fields.append({QStringLiteral("title"), QStringLiteral("Rainy season")});
        out.files.append({QStringLiteral("image"), QStringLiteral("a.png"), QStringLiteral("image/png"), picture});
        return RequestArgs{.data = out};
    };
    const KeyedWrite first = keys.keyed(QStringLiteral("POST"), path, form("one"));
    EXPECT_EQ(headerOf(first), first.key);
    EXPECT_FALSE(first.key.isEmpty());
    EXPECT_EQ(keys.keyed(QStringLiteral("POST"), path, form("one")).key, first.key) << "a retry";
    EXPECT_NE(keys.keyed(QStringLiteral("POST"), path, form("two")).key, first.key);
}

} // namespace request_key_test
