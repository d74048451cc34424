#pragma once

#include "core/i18n/i18n.h"
#include "core/utils/json.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace testing_support {

// The translation file the application ships for `code`, or an empty object when it is missing.
inline Json readShippedTexts(const QString &code) {
    QFile file(assetsDirectory() + QStringLiteral("/translations/") + code + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    return Json::parse(file.readAll().toStdString());
}

// The shipped English wording while a test lives; the other tests run without texts.
struct ShippedEnglishTest : ::testing::Test {
    void SetUp() override {
        Localization::instance().setTexts(QStringLiteral("en"), readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    void TearDown() override { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }
};

} // namespace testing_support
