#include "routes/request.h"

#include <gtest/gtest.h>

namespace {

// Query values decode as a real server decodes a form query: "+" is a blank, "%2B" a plus.
TEST(RequestQueryValueTest, PlusIsABlankAndAnEncodedPlusIsAPlus) {
    struct Case {
        const char *query;
        const char *value;
    };
    const Case cases[] = {
        {"tz=%2B07:00", "+07:00"},
        {"tz=+07:00", " 07:00"},
        {"tz=-05:30", "-05:30"},
        {"tz=a+b%20c", "a b c"},
        {"tz=%E1%9E%80", "\xe1\x9e\x80"},
    };
    for (const auto &c : cases) {
        standin::Request request;
        request.query = QUrlQuery(QString::fromLatin1(c.query));
        EXPECT_EQ(request.queryValue(QStringLiteral("tz")), QString::fromUtf8(c.value)) << c.query;
    }
}

} // namespace
