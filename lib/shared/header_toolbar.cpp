/*
 * Lays a back button, a stretch and then the page's own controls in a row of fixed height. The
 * stretch goes in once, in the constructor, so widgets appended later line up at the far end. A
 * menu button is made in the bar's colour but not placed: the caller passes it to `addTrailing`.
 */
#include "shared/header_toolbar.h"

#include "core/routing/navigator.h"
#include "core/widgets/menu_placement.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace {

QString toolStyle(const QColor &color) {
    return QStringLiteral("QToolButton { color: %1; font-size: 20px; border: none; }").arg(color.name(QColor::HexArgb));
}

} // namespace

HeaderToolbar::HeaderToolbar(QWidget *page, const QColor &onColor, int height, const QMargins &margins, QWidget *parent)
    : QWidget(parent), onColor_(onColor), row_(new QHBoxLayout(this)), back_(new QToolButton(this)) {
    setFixedHeight(height);
    row_->setContentsMargins(margins);
    back_->setObjectName(QStringLiteral("back"));
    back_->setText(QStringLiteral("←"));
    back_->setStyleSheet(toolStyle(onColor_));
    // The page owns the connection, so the back control never reaches a page that is gone.
    connect(back_, &QToolButton::clicked, page, [page] {
        if (auto *navigator = Navigator::of(page)) navigator->removePage(page);
    });
    row_->addWidget(back_);
    row_->addStretch();
}

void HeaderToolbar::addTrailing(QWidget *widget) { row_->addWidget(widget); }

QToolButton *HeaderToolbar::makeMenuButton(const QString &objectName) {
    auto *button = new QToolButton(this);
    button->setObjectName(objectName);
    button->setText(QStringLiteral("⋮"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(toolStyle(onColor_));
    // `setMenu` does not take ownership, so the button is made the menu's parent and they are
    // destroyed together.
    auto *menu = new QMenu(button);
    button->setMenu(menu);
    keepMenuInWindow(menu, button);
    return button;
}

#include "moc_header_toolbar.cpp"
