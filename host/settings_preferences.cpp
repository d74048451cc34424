/*
 * Reads and writes string preferences in one INI file, through a new QSettings object for each
 * call. A read looks the key up after a sync; a write changes the value and hands the same object
 * to finishWrite, whose sync status becomes the returned bool.
 */
#include "settings_preferences.h"

#include <QDebug>

SettingsPreferences::SettingsPreferences() {
    // This object only works out the path for the organisation and application; the name is all
    // that is kept.
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvane"), QStringLiteral("orvane_inventory"));
    filePath_ = settings.fileName();
}

SettingsPreferences::SettingsPreferences(QString filePath) : filePath_(std::move(filePath)) {}

std::unique_ptr<QSettings> SettingsPreferences::open() const {
    auto settings = std::make_unique<QSettings>(filePath_, QSettings::IniFormat);
    settings->sync();  // picks up what another window wrote meanwhile
    return settings;
}

std::optional<QString> SettingsPreferences::getString(const QString &key) const {
    auto settings = open();
    const QVariant value = settings->value(key);
    // An invalid variant means the key is absent, so a stored empty string is still a value.
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

bool SettingsPreferences::contains(const QString &key) const { return open()->contains(key); }

bool SettingsPreferences::setString(const QString &key, const QString &value) {
    auto settings = open();
    settings->setValue(key, value);
    return finishWrite(*settings, key);
}

bool SettingsPreferences::remove(const QString &key) {
    auto settings = open();
    settings->remove(key);
    return finishWrite(*settings, key);
}

bool SettingsPreferences::finishWrite(QSettings &settings, const QString &key) const {
    // QSettings holds changes in memory, so status() can only report a failed write once sync()
    // has tried it.
    settings.sync();
    if (settings.status() == QSettings::NoError) return true;
    qWarning().noquote() << "[Preferences] could not write" << key << "to" << filePath_ << "- status" << settings.status();
    return false;
}
