/*
 * Builds the card of one store in the constructor, from the copy of the store it keeps. Nothing in
 * the class updates the widgets later, so a changed store or a change in progress needs a new
 * card. User actions leave through the two callbacks, one for managing the store and one carrying
 * the status picked from the menu; the card itself never alters the store.
 */
#include "feature/store_management/presentation/store_card.h"

#include "core/widgets/menu_placement.h"
#include "core/i18n/i18n.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace store_management {

namespace store_card_detail {

// Green for active, red for suspended and grey for the rest, including words not known here. The
// match is exact, so "Active" would be grey.
QColor statusColour(const QString &status) {
    if (status == QLatin1String("active")) return QColor(0x2e, 0x7d, 0x32);
    if (status == QLatin1String("suspended")) return QColor(0xc6, 0x28, 0x28);
    return QColor(0x75, 0x75, 0x75);
}

} // namespace store_card_detail

namespace {

// A server word in the current language under `group`; one without a translation as it came.
QString wordOf(const QString &group, const QString &word) {
    // The two parts are simply joined, so the group has to end in a dot: "store_management.chips."
    // and "active" give "store_management.chips.active".
    const QString key = group + word;
    return Localization::instance().hasTranslation(key) ? i18n(key) : word;
}

} // namespace

// The badge says a status in the words its filter chip uses.
QString StoreCard::statusText(const QString &status) { return wordOf(QStringLiteral("store_management.chips."), status); }

QString StoreCard::kycText(const QString &status) { return wordOf(QStringLiteral("store_management.kyc_statuses."), status); }

namespace store_card_detail {

QLabel *smallLine(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #616161; font-size: 12px;"));
    // Lets the user select and copy a code, an e-mail address or a phone number from the card.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace store_card_detail

using namespace store_card_detail;

StoreCard::StoreCard(AdminStore store, bool actionLoading, std::function<void(StoreStatus)> onStatusChange,
                     std::function<void()> onManage, QWidget *parent)
    : QWidget(parent), store_(std::move(store)) {
    setObjectName(QStringLiteral("storeCard"));
    // A QWidget subclass does not paint a style sheet background without this attribute. The rule
    // below names the card's object name, so the border and background do not spread to the child
    // widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#storeCard { background: white; border: 1px solid #e0e0e0; border-radius: 12px; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    auto *icon = new QLabel(this);
    icon->setPixmap(materialGlyphIcon(QChar(0xe8d1), QColor(0x42, 0x42, 0x42), 28).pixmap(28, 28));
    // A radius of 20 on a box of 40 by 40 makes a circle, with the 28 pixel glyph centred in it.
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: #f1f1f1; border-radius: 20px;"));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *top = new QHBoxLayout;
    auto *name = new QLabel(store_.name, this);
    name->setObjectName(QStringLiteral("storeName"));
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    name->setWordWrap(true);
    top->addWidget(name, 1);
    const QColor colour = statusColour(store_.status);
    auto *badge = new QLabel(statusText(store_.status), this);
    badge->setObjectName(QStringLiteral("storeStatus"));
    // The text has the full status colour and the background the same colour at alpha 30 of 255.
    // HexArgb is needed to keep that alpha: for the active green it gives #1e2e7d32, where the
    // default format would drop it and hide the text in its own colour.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px; font-size: 12px;")
                             .arg(colour.name(), QColor(colour.red(), colour.green(), colour.blue(), 30).name(QColor::HexArgb)));
    top->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(top);
    auto *code = smallLine(store_.code, this);
    code->setObjectName(QStringLiteral("storeCode"));
    column->addWidget(code);
    // Contacts and KYC are optional; a missing one adds no line, so cards differ in height.
    if (store_.contactEmail) column->addWidget(smallLine(*store_.contactEmail, this));
    if (store_.phone) column->addWidget(smallLine(*store_.phone, this));
    if (store_.kycStatus)
        column->addWidget(smallLine(i18n(QStringLiteral("store_management.kyc"), {{QStringLiteral("status"), kycText(*store_.kycStatus)}}), this));

    auto *actions = new QHBoxLayout;
    actions->addStretch();
    manage_ = new QPushButton(i18n(QStringLiteral("store_management.manage")), this);
    manage_->setObjectName(QStringLiteral("manageStore"));
    manage_->setCursor(Qt::PointingHandCursor);
    connect(manage_, &QPushButton::clicked, this, [onManage] {
        // An empty std::function throws when called, so a card without a handler ignores the
        // click.
        if (onManage) onManage();
    });
    actions->addWidget(manage_);
    status_ = new QToolButton(this);
    status_->setObjectName(QStringLiteral("storeStatusMenu"));
    status_->setPopupMode(QToolButton::InstantPopup);
    status_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    status_->setText(i18n(QStringLiteral("store_management.status_menu")));
    status_->setMinimumHeight(30);
    // Fixed at construction: the button stays disabled for the life of this card, and the card
    // built after the change enables it again.
    status_->setEnabled(!actionLoading);
    if (actionLoading) {
        // The small progress indicator stands beside the disabled button.
        auto *spinner = new BusySpinner(16, colour, this);
        spinner->setObjectName(QStringLiteral("storeStatusBusy"));
        actions->addWidget(spinner);
    }
    // QToolButton::setMenu does not take ownership, so the button is made the parent and deletes
    // the menu with itself.
    auto *menu = new QMenu(status_);
    for (const StoreStatus next : menuStatuses()) {
        auto *action = menu->addAction(
            i18n(QStringLiteral("store_management.set_status"), {{QStringLiteral("status"), statusText(storeStatusName(next))}}));
        // The callback uses the captured status; the data holds the same value as an int for code
        // that looks at the action from outside.
        action->setData(int(next));
        connect(action, &QAction::triggered, this, [onStatusChange, next] {
            if (onStatusChange) onStatusChange(next);
        });
    }
    status_->setMenu(menu);
    keepMenuInWindow(menu, status_);
    actions->addWidget(status_);
    column->addLayout(actions);
    row->addLayout(column, 1);
}

// Goes through the three statuses in a fixed order and leaves out the current one: a suspended
// store is offered active, then inactive. The current status is parsed from the server's text
// first, so the comparison is between enum values.
QList<StoreStatus> StoreCard::menuStatuses() const {
    const StoreStatus current = storeStatusFromText(store_.status);
    QList<StoreStatus> others;
    for (const StoreStatus s : {StoreStatus::active, StoreStatus::inactive, StoreStatus::suspended})
        if (s != current) others << s;
    return others;
}

} // namespace store_management

#include "moc_store_card.cpp"
