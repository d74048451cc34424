/*
 * Shows how many orders wait for the seller and opens the order list from there.
 * PendingActionsPanel turns each state of the orders cubit into a count and passes it to
 * present(), which creates, updates or removes the one PendingActionsCard. The card keeps its
 * count so that it can rebuild its subtitle when the language changes. A click looks up the
 * navigator and the registered list page at that moment, so neither has to exist when the card is
 * built.
 */
#include "feature/store_analytics/presentation/pages/pending_actions_panel.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/widgets/retranslate.h"
#include "core/routing/navigator.h"
#include "core/services/notification_pages.h"
#include "feature/store_analytics/presentation/store_orders_cubit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <variant>

namespace store_analytics::overview_detail {

PendingActionsCard::PendingActionsCard(int count, QWidget *parent)
    : QWidget(parent), subtitle_(new QLabel(this)), button_(new QPushButton(i18n(QStringLiteral("seller.overview.view_all")), this)) {
    setObjectName(QStringLiteral("pendingActionsCard"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(QStringLiteral("\u26A0"), this);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: rgba(255,179,0,51); color: #E65100; border-radius: 10px; font-size: 20px;"));
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *title = new QLabel(i18n(QStringLiteral("seller.overview.pending_action_title")), this);
    title->setStyleSheet(QStringLiteral("color: #1D2939; font-size: 13px; font-weight: bold;"));
    title->setWordWrap(true);
    subtitle_->setStyleSheet(QStringLiteral("color: #667085; font-size: 12px;"));
    subtitle_->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(subtitle_);
    button_->setObjectName(QStringLiteral("pendingViewAll"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setStyleSheet(QStringLiteral("QPushButton { background: #E65100; color: white; border: none; border-radius: 10px; "
                                          "padding: 8px 14px; font-weight: 600; }"));
    // The click runs at once, inside the card: nothing to outlive.
    connect(button_, &QPushButton::clicked, this, [this] { openOrderList(); });
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    // Fills the subtitle, which has no text until now.
    setCount(count);
    setTranslatedText(button_, QStringLiteral("seller.overview.view_all"));
    setTranslatedText(title, QStringLiteral("seller.overview.pending_action_title"));
    // The subtitle contains a number, so its text is put together again from the stored count,
    // while the fixed texts are tied to their keys above.
    onLanguageChange(this, [this] { setCount(count_); });
}

void PendingActionsCard::setCount(int count) {
    count_ = count;
    subtitle_->setText(i18n(QStringLiteral("seller.overview.pending_action_subtitle"), {{QStringLiteral("count"), count}}));
}

QString PendingActionsCard::subtitleText() const { return subtitle_->text(); }

void PendingActionsCard::openOrderList() {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    // The orders feature says how its list is built, as it does for the inbox.
    const auto pages = sl.isRegistered<NotificationPages>() ? sl.get<NotificationPages>() : nullptr;
    // Two things can be absent: the registration itself, or the list builder inside it. Either way
    // the click leaves the page as it is and logs a warning.
    if (!pages || !pages->orderList) {
        qWarning() << "[PendingActionsCard] no order list registered";
        return;
    }
    navigator->push(PageRoute{RouteSettings{QStringLiteral("OrderListPage"), {}}, pages->orderList});
}

void PendingActionsCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFF, 0xB3, 0x00), 1));
    painter.setBrush(QColor(0xFF, 0xF8, 0xE1));
    // A pen 1 pixel wide is centred on its path. Moving the outline in by half a pixel keeps the
    // whole border inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

// The holder must not be null, as its state is read at once. The panel does not store it; it only
// listens, with itself as the listener's owner.
PendingActionsPanel::PendingActionsPanel(const std::shared_ptr<StoreOrdersCubit> &holder, QWidget *parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("pendingActionsStrip"));
    layout_->setContentsMargins(0, 0, 0, 0);
    const auto countOf = [](const StoreOrdersState &state) {
        const auto *loaded = std::get_if<StoreOrdersLoaded>(&state);
        // A state other than loaded counts as zero, so the card also goes away when the orders
        // leave the loaded state.
        return loaded ? int(loaded->pendingOrders.size()) : 0;
    };
    // Shows the state already held, before listening for the ones that follow. A repeated count is
    // harmless, since present() then only writes the same subtitle again.
    present(countOf(holder->state()));
    holder->listen(this, [this, countOf](const auto &, const StoreOrdersState &now) { present(countOf(now)); });
}

// Moves between two situations, no card with no margin and one card with the gap above it. The
// margin is changed together with the card, so the two cannot disagree.
void PendingActionsPanel::present(int count) {
    if (count <= 0) {
        if (card_) {
            layout_->removeWidget(card_);
            card_->hide();
            card_->deleteLater();
            // The QPointer would clear itself only when the deferred deletion runs. Without this
            // line a new count arriving before that would update the card being removed instead of
            // creating another.
            card_ = nullptr;
        }
        layout_->setContentsMargins(0, 0, 0, 0);
        return;
    }
    if (card_) {
        // A silent refresh keeps the card and replaces its figure.
        card_->setCount(count);
        return;
    }
    card_ = new PendingActionsCard(count, this);
    layout_->setContentsMargins(0, kGapAbove, 0, 0);
    layout_->addWidget(card_);
    // Makes the card visible at once when the strip is already on screen.
    card_->show();
}

} // namespace store_analytics::overview_detail

#include "moc_pending_actions_panel.cpp"
