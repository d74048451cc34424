#include "feature/settings/presentation/language_settings_page.h"

#include "core/i18n/i18n.h"

namespace settings {

LanguageSettingsPage::LanguageSettingsPage(QWidget *parent)
    : PlaceholderPage(QStringLiteral("LanguageSettingsPage"), i18n(QStringLiteral("placeholder.language")), parent) {}

} // namespace settings
