/*
 * Supplies the colours and small building blocks that give the roles and staff screens one look:
 * pills, action chips, buttons and the body of a dialog. Colours come from a single shared scheme
 * and pass through css() into style sheets set on each widget. The functions keep no other state,
 * and the caller connects the signals of the buttons it gets back.
 */
#include "shared/role_widgets.h"

#include "core/i18n/i18n.h"
#include "core/utils/permission_grouping.h"
#include "core/widgets/permission_guard.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace role_widgets {

// Built on the first call and kept for the life of the program, so callers may hold the reference.
// It is the light scheme in all cases.
const AppColorScheme &roleColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// Writes #AARRGGBB, so a translucent colour keeps its alpha in the style sheet; plain name() would
// drop it.
QString css(const QColor &color) { return color.name(QColor::HexArgb); }

QLabel *pill(const QString &text, const QColor &fill, const QColor &textColor, int fontPx, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    // The two colours go in through the arg() overload for several strings. The number needs a
    // call of its own, which fills %3, the lowest placeholder left.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 9px; padding: 2px 8px;"
                                        " font-size: %3px; font-weight: 600; }")
                             .arg(css(fill), css(textColor))
                             .arg(fontPx));
    // Keeps the pill at the size of its text when a layout has room to spare.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// The rank from permissionOrder() picks the colour pair; a rank outside 0 to 3 gets the neutral
// surface pair.
QPair<QColor, QColor> actionColors(const QString &action) {
    const auto &c = roleColors();
    switch (permission_grouping::permissionOrder(action)) {
    case 0: return {c.tertiaryContainer, c.onTertiaryContainer};
    case 1: return {c.primaryContainer, c.onPrimaryContainer};
    case 2: return {c.secondaryContainer, c.onSecondaryContainer};
    case 3: return {c.errorContainer, c.onErrorContainer};
    default: return {c.surfaceContainerHighest, c.onSurfaceVariant};
    }
}

QLabel *actionChip(const QString &action, int fontPx, QWidget *parent) {
    const auto [fill, text] = actionColors(action);
    auto *chip = pill(action, fill, text, fontPx, parent);
    chip->setObjectName(QStringLiteral("actionChip"));
    return chip;
}

// The result has no parent, so the caller has to give it one. It takes over the body and the
// buttons, which appear from left to right in list order.
QWidget *dialogContent(const QString &objectName, const QString &title, QWidget *body, const QList<QWidget *> &buttons) {
    auto *content = new QWidget;
    content->setObjectName(objectName);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    auto *heading = new QLabel(title, content);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("QLabel { font-size: 18px; font-weight: 700; }"));
    column->addWidget(heading);
    // A null body leaves just the title and the buttons.
    if (body) {
        body->setParent(content);
        column->addWidget(body);
    }
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *button : buttons) {
        button->setParent(content);
        row->addWidget(button);
    }
    column->addLayout(row);
    return content;
}

QPushButton *textButton(const QString &text, const QString &objectName, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    return button;
}

QPushButton *filledButton(const QString &text, const QString &objectName, const QColor &fill, const QColor &onFill,
                          QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(38);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px; padding: 6px 16px;"
                                         " font-weight: 600; } QPushButton:disabled { background: #DDD; color: #888; }")
                              .arg(css(fill), css(onFill)));
    return button;
}

// The guard goes into the row in place of the button, so hiding it hides the action. The button
// itself is returned for the caller to connect.
QPushButton *addGuardedAction(QVBoxLayout *column, const QString &text, const QString &objectName,
                              const QString &resource, const QString &action, QWidget *parent) {
    const auto &c = roleColors();
    auto *button = filledButton(text, objectName, c.primaryContainer, c.onPrimaryContainer);
    auto *guard = new PermissionGuard(button, resource, action, PermissionGuardMode::hide, parent);
    guard->setObjectName(objectName + QStringLiteral("Guard"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 8, 16, 16);
    row->addStretch();
    row->addWidget(guard);
    column->addLayout(row);
    return button;
}

// The rest keeps its case: "auditLog" becomes "AuditLog".
QString capitalize(const QString &text) { return text.isEmpty() ? text : text.left(1).toUpper() + text.mid(1); }

} // namespace role_widgets
