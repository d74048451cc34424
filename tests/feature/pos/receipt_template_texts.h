#pragma once

#include "core/i18n/i18n.h"
#include "support/shipped_texts.h"

#include <nlohmann/json.hpp>

namespace pos_testing {

// The shipped English texts while it lives; none afterwards, as the other tests expect.
struct ShippedEnglishTexts {
    ShippedEnglishTexts() {
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
    }
    ~ShippedEnglishTexts() { Localization::instance().setTexts(QStringLiteral("en"), Json::object()); }
};

} // namespace pos_testing
