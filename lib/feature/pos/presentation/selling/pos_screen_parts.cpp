/*
 * Builds the small label, dialog text and button pieces that the selling screen's code reuses,
 * with dialog wording set once on creation and set again on each language change.
 */
#include "feature/pos/presentation/selling/pos_screen_parts.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"

#include <QLabel>
#include <QPushButton>

namespace pos::screen_parts {

QLabel *badgeLabel(QWidget *parent, const char *name) {
    auto *badge = new QLabel(parent);
    badge->setObjectName(QString::fromLatin1(name));
    badge->setAlignment(Qt::AlignCenter);
    // 18 is twice the 9px corner radius, so a badge at its minimum size is a circle, and a longer
    // count widens it into a pill.
    badge->setMinimumSize(18, 18);
    badge->setStyleSheet(QStringLiteral("QLabel{background:#D32F2F;color:white;border-radius:9px;font-size:10px;"
                                        "font-weight:bold;padding:0 4px;}"));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

std::shared_ptr<CustomerDisplayController> displayController() {
    return sl.get<CustomerDisplayController>();
}

std::function<QLabel *(QWidget *)> dialogText(QString key, QVariantMap args) {
    // The returned builder holds its own key and arguments, so it can run after this function has
    // returned.
    return [key = std::move(key), args = std::move(args)](QWidget *parent) {
        auto *label = new QLabel(parent);
        label->setWordWrap(true);
        auto words = [label, key, args] { label->setText(i18n(key, args)); };
        words();
        onLanguageChange(label, words);
        return label;
    };
}

void translateButtons(ModalSheet *dialog, std::initializer_list<std::pair<const char *, const char *>> buttons) {
    // A name that matches no button in the dialog is skipped without an error.
    for (const auto &[name, key] : buttons)
        if (auto *button = dialog->findChild<QPushButton *>(QLatin1String(name))) setTranslatedText(button, QLatin1String(key));
}

} // namespace pos::screen_parts
