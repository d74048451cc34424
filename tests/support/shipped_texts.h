#pragma once

#include "core/i18n/i18n.h"
#include "core/utils/json.h"

#include <QFile>
#include <QString>

namespace testing_support {

// The translation file the application ships for `code`, or an empty object when it is missing.
inline Json readShippedTexts(const QString &code) {
    QFile file(assetsDirectory() + QStringLiteral("/translations/") + code + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    return Json::parse(file.readAll().toStdString());
}

} // namespace testing_support
