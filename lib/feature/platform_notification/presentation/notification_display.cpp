/*
 * Builds the small labels, pills and badges that show a broadcast's category and status, formats
 * its dates, and supplies the link menu and two frames. Colours, labels and icons come from the
 * category and status helpers of the domain; tintCss() turns a colour into the pale background
 * behind them. Each sheet selects by object name, so it styles its own label and nothing nested or
 * around it. Status colours are chosen by a property instead, which lets one sheet serve a single
 * badge or a whole list.
 */
#include "feature/platform_notification/presentation/notification_display.h"

#include "core/widgets/menu_placement.h"
#include "core/widgets/icon_font.h"

#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace platform_notification {

QString tintCss(const QColor &color, double opacity) {
    // Alpha is written on a scale of 0 to 255, and adding 0.5 rounds it to the nearest step: 0.12
    // gives 31 and 0.14 gives 36.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(int(opacity * 255 + 0.5));
}

QLabel *categoryPill(PlatformNotificationCategory category, QWidget *parent) {
    const QColor color = PlatformNotificationCategoryX::color(category);
    auto *pill = new QLabel(PlatformNotificationCategoryX::label(category), parent);
    pill->setObjectName(QStringLiteral("categoryPill"));
    pill->setStyleSheet(QStringLiteral("QLabel#categoryPill{color:%1;background:%2;font-size:10.5px;font-weight:700;"
                                       "border-radius:9px;padding:2px 8px;}")
                            .arg(color.name(), tintCss(color, 0.12)));
    // Maximum keeps the pill at the width of its text, where a layout would otherwise stretch the
    // tint across the free space.
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

QLabel *categoryBox(PlatformNotificationCategory category, int size, int radius, QWidget *parent) {
    const QColor color = PlatformNotificationCategoryX::color(category);
    auto *box = new QLabel(parent);
    box->setObjectName(QStringLiteral("categoryBox"));
    box->setFixedSize(size, size);
    box->setAlignment(Qt::AlignCenter);
    // A box of 56 gets a glyph of 26, one of 40 a glyph of 20.
    const int glyph = size >= 48 ? 26 : 20;
    box->setPixmap(materialGlyphIcon(PlatformNotificationCategoryX::icon(category), color, glyph).pixmap(glyph, glyph));
    box->setStyleSheet(QStringLiteral("QLabel#categoryBox{background:%1;border-radius:%2px;}").arg(tintCss(color, 0.12)).arg(radius));
    return box;
}

QLabel *statusLabel(PlatformNotificationStatus status, QWidget *parent) {
    auto *badge = new QLabel(PlatformNotificationStatusX::label(status), parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    // Style sheets test properties when the widget is polished, so this is set while the label is
    // being made. Changing it on a label already shown needs a new polish before the colours
    // follow.
    badge->setProperty("status", wireValue(status));
    badge->setAlignment(Qt::AlignCenter);
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

QString statusBadgeRules(double fontSize, int radius) {
    QString rules = QStringLiteral("QLabel#statusBadge{font-size:%1px;font-weight:800;border-radius:%2px;padding:3px 10px;}")
                        .arg(fontSize)
                        .arg(radius);
    // One rule per status, keyed on the same wireValue() that statusLabel() stores; if the two
    // differed, the badge would keep its shape but lose its colours.
    for (const PlatformNotificationStatus status : values<PlatformNotificationStatus>()) {
        const QColor color = PlatformNotificationStatusX::color(status);
        rules += QStringLiteral("QLabel#statusBadge[status=\"%1\"]{color:%2;background:%3;}")
                     .arg(wireValue(status), color.name(), tintCss(color, 0.14));
    }
    return rules;
}

QLabel *statusBadge(PlatformNotificationStatus status, double fontSize, int radius, QWidget *parent) {
    auto *badge = statusLabel(status, parent);
    badge->setStyleSheet(statusBadgeRules(fontSize, radius));
    return badge;
}

QLabel *colorPill(const QString &text, const QColor &color, QWidget *parent) {
    auto *pill = new QLabel(text, parent);
    pill->setObjectName(QStringLiteral("colorPill"));
    pill->setAlignment(Qt::AlignCenter);
    pill->setStyleSheet(QStringLiteral("QLabel#colorPill{color:%1;background:%2;font-size:11px;font-weight:700;"
                                       "border-radius:10px;padding:3px 10px;}")
                            .arg(color.name(), tintCss(color, 0.12)));
    pill->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return pill;
}

QString shortDateTime(const QDateTime &when) {
    // The English locale keeps month names and AM/PM the same whatever language the system uses.
    return QLocale(QLocale::English).toString(when.toLocalTime(), QStringLiteral("MMM d, h:mm AP"));
}

QString longDateTime(const QDateTime &when) {
    return QLocale(QLocale::English).toString(when.toLocalTime(), QStringLiteral("MMM d, yyyy · h:mm AP"));
}

} // namespace platform_notification

namespace platform_notification {

QStringList deepLinkDestinations() {
    // Entries ending in "?id=" stop where the id has to be typed in; the others are complete as
    // they stand.
    return {QStringLiteral("home"),   QStringLiteral("flash_sale?id="), QStringLiteral("product?id="),
            QStringLiteral("order_detail?id="), QStringLiteral("wallet"), QStringLiteral("coupons"),
            QStringLiteral("store?id=")};
}

void attachDeepLinkMenu(QToolButton *button, std::function<void(const QString &)> chosen) {
    button->setIcon(materialGlyphIcon(QChar(0xE157), QColor(0x616161), 20));  // link
    button->setToolTip(QStringLiteral("Insert destination"));
    button->setAutoRaise(true);
    // The button has no action of its own, so a press opens the menu directly.
    button->setPopupMode(QToolButton::InstantPopup);
    // setMenu() does not take ownership, so the button is made the parent and the menu goes away
    // with it.
    auto *menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("deepLinkMenu"));
    // The destination is stored as data too, so the handler gets the raw text however the menu
    // shows its label.
    for (const QString &destination : deepLinkDestinations()) menu->addAction(destination)->setData(destination);
    QObject::connect(menu, &QMenu::triggered, button, [chosen = std::move(chosen)](QAction *action) {
        if (chosen) chosen(action->data().toString());
    });
    button->setMenu(menu);
    keepMenuInWindow(menu, button);
}

} // namespace platform_notification

namespace platform_notification {

TapFrame::TapFrame(std::function<void()> onTap, QWidget *parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    // Lets a plain widget subclass paint the background and border its style sheet asks for.
    setAttribute(Qt::WA_StyledBackground);
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event) {
    // The release has to fall inside the frame, so pressing and then dragging off cancels the tap
    // as it does on a button. Labels ignore mouse events, which is how clicks on them arrive here.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

HalfHeightFrame::HalfHeightFrame(QWidget *parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts that the height depends on the width, in line with the class's overrides: 320
    // wide asks for 160 high.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

} // namespace platform_notification
