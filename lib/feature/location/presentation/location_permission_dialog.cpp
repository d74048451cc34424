/*
 * Builds a modal dialog from the translation keys the caller supplies and hands it to the shared
 * modal sheet. The buttons find that sheet through the content widget when they are clicked, so
 * nothing here holds on to it. In the permanent case a second button closes the sheet and then
 * asks the platform's URL launcher to open the configured settings page. If that does not work,
 * the attempt ends in a log warning and goes no further.
 */
#include "feature/location/presentation/location_permission_dialog.h"

#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/url_launcher.h"
#include "core/utils/app_config.h"
#include "core/widgets/modal_sheet.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace location {

namespace permission_dialog_detail {

// Returns nothing to the caller: a launcher that throws a standard exception is treated like one
// that reports false.
void openLocationSettings() {
    const QUrl settings = AppConfig::load().locationSettingsUrl;
    const auto launcher = PluginRegistry::instance().find<UrlLauncher>();
    bool opened = false;
    try {
        // The tests run left to right, so a missing launcher or an empty settings URL gives false
        // before openUrl is reached.
        opened = launcher && !settings.isEmpty() && launcher->openUrl(settings);
    } catch (const std::exception &) {
        opened = false;
    }
    if (!opened) qWarning().noquote() << "[LocationPermissionDialog] the location settings could not be opened";
}

} // namespace permission_dialog_detail

void showLocationPermissionDialog(QWidget *context, const LocationPermissionTexts &texts, bool permanent) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("locationPermissionDialog"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);
    auto *title = new QLabel(i18n(texts.titleKey), content);
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 17px;"));
    auto *message = new QLabel(i18n(texts.messageKey), content);
    message->setObjectName(QStringLiteral("locationPermissionMessage"));
    message->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(message);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(i18n(texts.closeKey), content);
    close->setObjectName(QStringLiteral("locationPermissionClose"));
    close->setFlat(true);
    buttons->addWidget(close);
    QPointer<QWidget> guard(content);
    // The sheet is looked up on the click because the content is handed to one only at the end of
    // this function.
    QObject::connect(close, &QPushButton::clicked, content, [guard] {
        if (auto *sheet = guard ? ModalSheet::of(guard) : nullptr) sheet->closeWith();
    });
    if (permanent) {
        auto *open = new QPushButton(i18n(QStringLiteral("common.open_settings")), content);
        open->setObjectName(QStringLiteral("locationPermissionOpenSettings"));
        open->setStyleSheet(QStringLiteral("QPushButton { background: #1E6FD9; color: white; border: none; border-radius: 10px;"
                                           " padding: 8px 16px; font-weight: 600; }"));
        buttons->addWidget(open);
        // openLocationSettings takes nothing from the dialog, so it can run after the sheet has
        // been told to close.
        QObject::connect(open, &QPushButton::clicked, content, [guard] {
            if (auto *sheet = guard ? ModalSheet::of(guard) : nullptr) sheet->closeWith();
            permission_dialog_detail::openLocationSettings();
        });
    }
    layout->addLayout(buttons);
    ModalSheet::show(context, content, ModalSheet::Options{.kind = ModalSheet::Kind::dialog});
}

} // namespace location
