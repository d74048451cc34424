/*
 * Builds the language page as a title bar above a column of tiles; a click passes the tile's
 * language code to chooseLanguage and then closes the page. A LanguageChange event translates the
 * title again.
 */
#include "feature/settings/presentation/language_settings_page.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/widgets/custom_app_bar.h"
#include "shared/language_picker.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

namespace settings {

LanguageSettingsPage::LanguageSettingsPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LanguageSettingsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    appBar_ = new CustomAppBar(i18n(QStringLiteral("language.title")), {}, nullptr, this);
    layout->addWidget(appBar_);

    auto *list = new QVBoxLayout;
    list->setContentsMargins(8, 8, 8, 8);
    list->setSpacing(0);
    for (const auto &language : offeredLanguages()) {
        auto *tile = new LanguageTile(language, 18, 12, this);
        list->addWidget(tile);
        connect(tile, &QAbstractButton::clicked, this, [this, code = language.code] {
            // Turns null if the page is deleted while chooseLanguage runs; the check after it then
            // returns before `this` is used.
            QPointer<LanguageSettingsPage> self(this);
            chooseLanguage(code);
            if (!self) return;
            // Pops only while this page is the current one, so that another page is not closed in
            // its place.
            if (auto *navigator = Navigator::of(this); navigator && navigator->currentPage() == this) navigator->pop();
        });
    }
    layout->addLayout(list);
    layout->addStretch(1);
}

void LanguageSettingsPage::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) appBar_->setTitle(i18n(QStringLiteral("language.title")));
}

} // namespace settings

#include "moc_language_settings_page.cpp"
