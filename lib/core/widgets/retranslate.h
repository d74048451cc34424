#pragma once

#include <QString>

#include <functional>

class QWidget;

// Runs `apply` each time `widget` hears of a language change (Localization::setLanguage tells
// every window, and each widget passes it on to its children), for as long as `widget` lives.
void onLanguageChange(QWidget *widget, std::function<void()> apply);

// The text of a label or button, or the placeholder of a line edit: `prefix` and the text of
// `key`, now and after every language change.
void setTranslatedText(QWidget *widget, const QString &key, const QString &prefix = {});
