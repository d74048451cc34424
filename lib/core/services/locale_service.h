#pragma once

#include <QLocale>
#include <QString>

// The current interface language for code without a screen (failure texts). It reports the
// language the localisation layer actually uses, so server texts and the interface agree.
class LocaleService {
public:
    static LocaleService &instance();

    void init(const QString &activeLanguageCode);
    void updateLocale(const QLocale &locale);
    void updateLanguageCode(const QString &code);

    QString languageCode() const { return languageCode_; }
    bool isKhmer() const { return languageCode_ == QLatin1String("km"); }

private:
    QString languageCode_ = QStringLiteral("km");
};
