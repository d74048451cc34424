#pragma once

#include <QString>

// Display form of Cambodian phone numbers: "+855 10 000 000" shows as "010 000 000".
class KhPhoneFormatter {
public:
    // One number, or several separated by "/" or "," (each formatted, joined with " / ").
    // A number without digits is shown as its trimmed text.
    static QString forDisplay(const QString &text);

private:
    static QString toLocalDigits(const QString &text);
    static QString group(const QString &local);
};
