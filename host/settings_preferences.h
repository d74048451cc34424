#pragma once

#include "core/platform/preferences.h"

#include <QSettings>

#include <memory>

// The preference store: an INI file in the user's config folder, shared by every window's
// process. Each call opens the file afresh so that another window's writes are seen.
class SettingsPreferences final : public Preferences {
public:
    // <config>/Orvane/orvane_inventory.ini
    SettingsPreferences();
    // A file of its own (tests).
    explicit SettingsPreferences(QString filePath);

    std::optional<QString> getString(const QString &key) const override;
    bool setString(const QString &key, const QString &value) override;
    bool remove(const QString &key) override;
    bool contains(const QString &key) const override;

private:
    std::unique_ptr<QSettings> open() const;
    bool finishWrite(QSettings &settings, const QString &key) const;

    QString filePath_;
};
