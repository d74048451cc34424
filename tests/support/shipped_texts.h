#pragma once

#include "core/i18n/i18n.h"
#include "core/utils/json.h"

#include <QFile>
#include <QString>

#include <map>

#include <gtest/gtest.h>

namespace testing_support {

// The translation file the application ships for `code`, or an empty object when it is missing.
// Read once per process: screen fixtures ask for it in every set-up, and parsing it in unoptimised
// test code took a tenth of a screen shard's run.
inline const Json &readShippedTexts(const QString &code) {
    static std::map<QString, Json> read;
    const auto found = read.find(code);
    if (found != read.end()) return found->second;
    QFile file(assetsDirectory() + QStringLiteral("/translations/") + code + QStringLiteral(".json"));
    Json texts = file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString()) : Json::object();
    return read.emplace(code, std::move(texts)).first->second;
}

// The shipped English wording while a test lives; the other tests run without texts.
struct ShippedEnglishTest : ::testing::Test {
    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }
};

// The shipped English and Khmer wording while it lives, in English; English again after it and
// no texts, as the other tests run.
struct ShippedTextsScope {
    ShippedTextsScope() {
        for (const char *code : {"en", "km"})
            Localization::instance().setTexts(QString::fromLatin1(code), readShippedTexts(QString::fromLatin1(code)));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    ~ShippedTextsScope() {
        Localization::instance().setLanguage(QStringLiteral("en"));
        for (const char *code : {"en", "km"}) Localization::instance().setTexts(QString::fromLatin1(code), Json::object());
    }
    ShippedTextsScope(const ShippedTextsScope &) = delete;
    ShippedTextsScope &operator=(const ShippedTextsScope &) = delete;
};

} // namespace testing_support
