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

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace seller {

namespace {

QFont sized(QFont font, int px, QFont::Weight weight) {
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

void paintCheckMark(QPainter &p, const QRectF &box, const QColor &color) {
    QPainterPath tick;
    tick.moveTo(box.left() + box.width() * 0.18, box.top() + box.height() * 0.52);
    tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.76);
    tick.lineTo(box.left() + box.width() * 0.84, box.top() + box.height() * 0.28);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.restore();
}

} // namespace

// --- ShellLanguageTile ---

ShellLanguageTile::ShellLanguageTile(QString code, QString mark, QString titleKey, QWidget *parent)
    : QAbstractButton(parent), code_(std::move(code)), mark_(std::move(mark)), titleKey_(std::move(titleKey)) {
    setObjectName(QStringLiteral("language_tile_") + code_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setText(i18n(titleKey_));
    setAccessibleName(text());
}

bool ShellLanguageTile::isCurrent() const {
    return canonicalLanguageCode(code_) == currentLanguageCode();
}

QSize ShellLanguageTile::sizeHint() const {
    const QFontMetrics fm(sized(font(), 16, QFont::Medium));
    return {16 + 40 + 14 + fm.horizontalAdvance(text()) + 14 + 22 + 16, 60};
}

void ShellLanguageTile::paintEvent(QPaintEvent *) {
    const AppColorScheme colors = AppColorScheme::light();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool current = isCurrent();
    QColor fill = current ? colors.primaryContainer : colors.surfaceContainerLow;
    if (!current && (underMouse() || hasFocus())) fill = colors.surfaceContainerHigh;
    if (isDown()) fill = fill.darker(104);
    p.setBrush(fill);
    p.setPen(QPen(current ? colors.primary : colors.outlineVariant, current ? 1.5 : 1));
    p.drawRoundedRect(r, 14, 14);

    const QRectF markBox(16, (height() - 32) / 2.0, 40, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(current ? colors.primary : colors.surfaceContainerHighest);
    p.drawRoundedRect(markBox, 8, 8);
    p.setPen(current ? colors.onPrimary : colors.onSurfaceVariant);
    p.setFont(sized(font(), 13, QFont::Bold));
    p.drawText(markBox, Qt::AlignCenter, mark_);

    const double checkSize = 22;
    const QRectF check(width() - 16 - checkSize, (height() - checkSize) / 2.0, checkSize, checkSize);
    p.setPen(colors.onSurface);
    p.setFont(sized(font(), 16, current ? QFont::DemiBold : QFont::Medium));
    const QRectF textRect(markBox.right() + 14, 0, check.left() - 14 - markBox.right() - 14, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
    if (current) paintCheckMark(p, check, colors.primary);
}

void ShellLanguageTile::changeEvent(QEvent *event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setText(i18n(titleKey_));
        setAccessibleName(text());
        updateGeometry();
        update();
    }
}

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
    title->setFont(sized(title->font(), 18, QFont::Bold));
    header->addWidget(title, 1);
    auto *close = new QToolButton(content);
    close->setObjectName(QStringLiteral("language_sheet_close"));
    close->setToolTip(i18n(QStringLiteral("common.close")));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    const QString material = materialIconFontFamily();
    if (!material.isEmpty()) {
        close->setFont(sized(QFont(material), 22, QFont::Normal));
        close->setText(QString(QChar(0xE5CD)));
    } else {
        close->setText(QStringLiteral("×"));
    }
    header->addWidget(close);
    layout->addLayout(header);

    struct Row {
        const char *code, *mark, *titleKey;
    };
    QList<ShellLanguageTile *> tiles;
    for (const Row &row : {Row{"en", "EN", "language.english"}, Row{"km", "KM", "language.khmer"}}) {
        auto *tile = new ShellLanguageTile(QString::fromLatin1(row.code), QString::fromLatin1(row.mark),
                                           QString::fromLatin1(row.titleKey), content);
        layout->addWidget(tile);
        tiles.append(tile);
    }

    ModalSheet::Options options;
    options.showDragHandle = true;
    QPointer<ModalSheet> sheet = ModalSheet::show(context, content, options);
    QObject::connect(close, &QToolButton::clicked, content, [sheet] {
        if (sheet) sheet->closeWith();
    });
    for (ShellLanguageTile *tile : tiles) {
        QObject::connect(tile, &QAbstractButton::clicked, tile, [tile, sheet] {
            const QString code = tile->code();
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

#include "moc_seller_shell_dialogs.cpp"
