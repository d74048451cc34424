#pragma once

#include "core/platform/preferences.h"

#include <QMap>
#include <QString>

namespace testing_support {

// Preferences kept in a map; `failWrites` makes every write and removal report failure
// and change nothing.
class InMemoryPreferences : public Preferences {
public:
    QMap<QString, QString> values;
    bool failWrites = false;

    std::optional<QString> getString(const QString &key) const override {
        auto it = values.constFind(key);
        if (it == values.constEnd()) return std::nullopt;
        return *it;
    }
    bool setString(const QString &key, const QString &value) override {
        if (failWrites) return false;
        values.insert(key, value);
        return true;
    }
    bool remove(const QString &key) override {
        if (failWrites) return false;
        values.remove(key);
        return true;
    }
    bool contains(const QString &key) const override { return values.contains(key); }
};

} // namespace testing_support
