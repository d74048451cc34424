#include "feature/seller/presentation/seller_shell_dialogs.h"

#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/auth/presentation/auth_bloc.h"
#include "feature/seller/presentation/seller_key_label.h"
#include "feature/seller/presentation/seller_pos_gate.h"
#include "shared/language_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace seller {

namespace {

QFont dialogSized(QFont font, int px, QFont::Weight weight) {
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

} // namespace

// --- LanguageSwitcherBottomSheet ---

ModalSheet *LanguageSwitcherBottomSheet::show(QWidget *context) {
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("LanguageSwitcherBottomSheet"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 20);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *title = new KeyLabel(QStringLiteral("language.title"), content);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(dialogSized(title->font(), 18, QFont::Bold));
    header->addWidget(title, 1);
    auto *close = new QToolButton(content);
    close->setObjectName(QStringLiteral("language_sheet_close"));
    close->setToolTip(i18n(QStringLiteral("common.close")));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    const QString material = materialIconFontFamily();
    if (!material.isEmpty()) {
        close->setFont(dialogSized(QFont(material), 22, QFont::Normal));
        close->setText(QString(QChar(0xE5CD)));
    } else {
        close->setText(QStringLiteral("×"));
    }
    header->addWidget(close);
    layout->addLayout(header);

    QList<LanguageTile *> tiles;
    for (const LanguageOption &language : offeredLanguages()) {
        auto *tile = LanguageTile::card(language, content);
        tile->setObjectName(QStringLiteral("language_tile_") + language.code);
        layout->addWidget(tile);
        tiles.append(tile);
    }

    ModalSheet::Options options;
    options.showDragHandle = true;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, options);
    QObject::connect(close, &QToolButton::clicked, content, [sheet] {
        if (sheet) sheet->closeWith();
    });
    for (LanguageTile *tile : tiles) {
        QObject::connect(tile, &QAbstractButton::clicked, tile, [tile, sheet] {
            const QString code = tile->language().code;
            if (!tile->isCurrent()) {
                // Switching redraws every window; the sheet may be gone once it returns.
                chooseLanguage(code);
            }
            if (sheet) sheet->closeWith(code);
        });
    }
    return sheet;
}

// --- confirmLogout ---

ModalSheet *confirmLogout(QWidget *footer) {
    const AppColorScheme colors = AppColorScheme::light();
    QPointer<ModalSheet> dialog = showConfirmDialog(
        footer, {.objectName = QStringLiteral("LogoutConfirmDialog"),
                 .title = [](QWidget *parent) { return new KeyLabel(QStringLiteral("common.logout"), parent); },
                 .message = [](QWidget *parent) { return new KeyLabel(QStringLiteral("common.logout_confirm"), parent); },
                 .cancelText = i18n(QStringLiteral("common.cancel")),
                 .confirmText = i18n(QStringLiteral("common.logout")),
                 .cancelName = QStringLiteral("logout_cancel"),
                 .confirmName = QStringLiteral("logout_confirm"),
                 .confirmColor = colors.error,
                 .onConfirmColor = colors.onError});
    if (!dialog) return nullptr;
    QPointer<QWidget> owner = footer;
    QObject::connect(dialog, &ModalSheet::closed, dialog, [owner](const QVariant &result) {
        // Any other way of closing counts as no; a footer gone meanwhile ends it too.
        if (!result.toBool() || !owner) return;
        if (auto bloc = HolderScope::find<auth::AuthBloc>(owner)) bloc->add(auth::LogoutRequested{});
        // Not waiting for the sign-out: its failure is the sign-in holder's to handle.
        if (Navigator *navigator = applicationNavigatorOf(owner))
            navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"));
    });
    return dialog;
}

} // namespace seller
