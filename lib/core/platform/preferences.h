#pragma once

#include <QString>

#include <optional>

// The preference store shared by every window of the installation (small text values).
class Preferences {
public:
    virtual ~Preferences() = default;
    virtual std::optional<QString> getString(const QString &key) const = 0;
    // False when the value could not be written.
    virtual bool setString(const QString &key, const QString &value) = 0;
    virtual bool remove(const QString &key) = 0;
    virtual bool contains(const QString &key) const = 0;
};
