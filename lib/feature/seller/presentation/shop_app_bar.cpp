#include "feature/seller/presentation/shop_app_bar.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/permission_guard.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
#include "feature/notification/presentation/widgets/notification_badge.h"
#include "feature/seller/presentation/seller_key_label.h"

#include <QEvent>
#include <QPainter>
#include <QToolButton>

namespace seller {

namespace {

QToolButton *iconButton(QChar glyph, const QString &fallback, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    const AppColorScheme c = AppColorScheme::light();
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 22px; }"
                                         "QToolButton:hover { background-color: rgba(255,255,255,40); }")
                              .arg(c.onPrimary.name()));
    const QString family = materialIconFontFamily();
    if (!family.isEmpty()) {
        QFont font(family);
        font.setPixelSize(24);
        button->setFont(font);
        button->setText(QString(glyph));
    } else {
        button->setText(fallback);
    }
    return button;
}

} // namespace

ShopAppBar::ShopAppBar(std::function<void()> onLanguage, std::function<void()> onBell,
                       std::shared_ptr<notification::NotificationBadgeCubit> badge, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ShopAppBar"));
    setFixedHeight(kExpandedHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    title_ = new KeyLabel(QStringLiteral("seller.title"), this);
    title_->setObjectName(QStringLiteral("seller_app_bar_title"));
    title_->setAlignment(Qt::AlignCenter);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(20);
    titleFont.setWeight(QFont::Bold);
    title_->setFont(titleFont);
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(AppColorScheme::light().onPrimary.name()));
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);

    language_ = iconButton(QChar(0xE894), QStringLiteral("Aa"), this);
    language_->setObjectName(QStringLiteral("seller_language_button"));
    connect(language_, &QToolButton::clicked, this, [onLanguage = std::move(onLanguage)] {
        if (onLanguage) onLanguage();
    });

    bell_ = iconButton(QChar(0xE7F4), QStringLiteral("!"), nullptr);
    bell_->setObjectName(QStringLiteral("seller_notification_button"));
    connect(bell_, &QToolButton::clicked, this, [onBell = std::move(onBell)] {
        if (onBell) onBell();
    });
    bellHolder_ = new notification::NotificationBadge(bell_, nullptr, std::move(badge));
    bellGuard_ = new PermissionGuard(bellHolder_, QStringLiteral("notification"), QStringLiteral("view"),
                                     PermissionGuardMode::hide, this);
    retranslate();
    place();
}

void ShopAppBar::setScrollOffset(int offset) {
    const int height = std::clamp(kExpandedHeight - std::max(0, offset), kToolbarHeight, kExpandedHeight);
    if (height != this->height()) setFixedHeight(height);
}

void ShopAppBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), AppColorScheme::light().primary);
}

void ShopAppBar::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ShopAppBar::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void ShopAppBar::retranslate() {
    language_->setToolTip(i18n(QStringLiteral("language.title")));
    bell_->setToolTip(i18n(QStringLiteral("notification")));
}

void ShopAppBar::place() {
    // The toolbar keeps its 56 at the bottom of the bar; the expanded part sits above it.
    const int top = height() - kToolbarHeight;
    const int y = top + (kToolbarHeight - 44) / 2;
    language_->move(8, y);
    const QSize bell = bellGuard_->sizeHint().expandedTo(QSize(44, 44));
    bellGuard_->setGeometry(width() - 8 - bell.width(), y - (bell.height() - 44) / 2, bell.width(), bell.height());
    title_->setGeometry(64, top, std::max(0, width() - 128), kToolbarHeight);
}

} // namespace seller

#include "moc_shop_app_bar.cpp"
