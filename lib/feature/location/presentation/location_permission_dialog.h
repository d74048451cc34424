#pragma once

#include <QString>

class QWidget;

namespace location {

// The location-permission dialog of the picker and the form: a title, a message and a button
// that closes it; the permanent form also offers `openSettingsKey`, which closes it and opens
// the system's location settings.
struct LocationPermissionTexts {
    QString titleKey;
    QString messageKey;
    QString closeKey;
};
void showLocationPermissionDialog(QWidget *context, const LocationPermissionTexts &texts, bool permanent);

} // namespace location
