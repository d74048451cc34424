/*
 * Shows one sale order as a card of three rows: number with status and quick actions, customer
 * with dates, and payment with total. The constructor builds every widget once from the card's own
 * copy of the order, with sizes chosen by the compact option and the window's width. Small helpers
 * turn a status into a glyph, a colour and a translated label, joined as rich text. Actions run as
 * coroutines started through detached(); the card leaves its order unchanged and reports a
 * successful status move through onChanged, so the owner has to refresh it.
 */
#include "feature/order/presentation/order_card.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/date_helpers.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/menu_placement.h"
#include "core/widgets/permission_checker.h"
#include "feature/order/presentation/order_invoice_actions.h"
#include "feature/order/presentation/order_status_actions.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace order {

namespace {

// A glyph of the Material Icons font followed by the text, in one rich-text label.
QString iconText(QChar glyph, const QString &text, double size, const QColor &color, bool bold = true) {
    // Each arg() fills the lowest marker left, so the colour reaches both spans at once. The text
    // goes in last: a customer name containing "%1" is then not taken for a marker. It is escaped
    // because the label reads it as HTML.
    return QStringLiteral("<span style=\"font-family:'%1';font-size:%2px;color:%3\">%4</span>"
                          "<span style=\"font-size:%5px;color:%3;font-weight:%6;letter-spacing:0.1px\">&nbsp;%7</span>")
        .arg(materialIconFontFamily())
        .arg(size + 1)
        .arg(color.name())
        .arg(glyph)
        .arg(size)
        .arg(bold ? 700 : 400)
        .arg(text.toHtmlEscaped());
}

// Fill and edge are the text colour at 10 and 25 percent opacity. They are written as HexArgb
// because the default name() drops the alpha and would paint the chip solid.
void styleChip(QLabel *chip, const QColor &color, bool border) {
    QColor fill = color;
    fill.setAlphaF(0.10);
    QColor edge = color;
    edge.setAlphaF(0.25);
    chip->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:8px;padding:2px 8px;%2}")
                            .arg(fill.name(QColor::HexArgb),
                                 border ? QStringLiteral("border:1px solid %1;").arg(edge.name(QColor::HexArgb)) : QString()));
    chip->setTextFormat(Qt::RichText);
}

// There is no default case, so compilers that check switches can point out a missing status. The
// empty character after the switch is for values outside the enum.
QChar statusGlyph(SaleOrderStatus status) {
    switch (status) {
    case SaleOrderStatus::draft: return QChar(0xE745);
    case SaleOrderStatus::approved: return QChar(0xE86C);
    case SaleOrderStatus::posted: return QChar(0xE558);
    case SaleOrderStatus::partiallyShipped: return QChar(0xE1A1);
    case SaleOrderStatus::completed: return QChar(0xE8F9);
    case SaleOrderStatus::cancelled: return QChar(0xE5C9);
    }
    return {};
}

QChar paymentGlyph(PaymentStatus status) {
    switch (status) {
    case PaymentStatus::pending: return QChar(0xE88B);
    case PaymentStatus::paid: return QChar(0xE263);
    case PaymentStatus::failed: return QChar(0xF05E);
    case PaymentStatus::refunded: return QChar(0xEAF6);
    }
    return {};
}

// The last arm of each choice stands for fulfilled, so a new fulfilment status would show as
// fulfilled until all three choices are extended.
QLabel *fulfillmentChip(FulfillmentStatus status, double size, QWidget *parent) {
    static const QColor muted(0x757575);
    QColor color = status == FulfillmentStatus::unfulfilled ? muted
                   : status == FulfillmentStatus::partial   ? QColor(0xE65100)
                                                            : QColor(0x2E7D32);
    const QChar glyph = status == FulfillmentStatus::unfulfilled ? QChar(0xE156)
                        : status == FulfillmentStatus::partial   ? QChar(0xE1A1)
                                                                 : QChar(0xE558);
    const QString key = status == FulfillmentStatus::unfulfilled ? QStringLiteral("order.fulfillment.unfulfilled")
                        : status == FulfillmentStatus::partial   ? QStringLiteral("order.fulfillment.partial")
                                                                 : QStringLiteral("order.fulfillment.fulfilled");
    auto *chip = new QLabel(parent);
    chip->setObjectName(QStringLiteral("order_fulfillment_chip"));
    styleChip(chip, color, false);
    chip->setText(iconText(glyph, i18n(key), size, color));
    return chip;
}

// A maxWidth of 0 means no limit. Otherwise the text is shortened to 20 pixels less than the
// limit, which leaves room for the glyph and its space: 160 gives the text 140. Shortening comes
// before iconText() escapes the text, so an HTML entity is never cut in half. The tooltip keeps
// the full text.
QLabel *metaItem(QChar glyph, const QString &text, int maxWidth, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    QString shown = text;
    if (maxWidth > 0) shown = label->fontMetrics().elidedText(text, Qt::ElideRight, maxWidth - 20);
    label->setText(iconText(glyph, shown, 12, QColor(0x757575), false));
    label->setToolTip(text);
    if (maxWidth > 0) label->setMaximumWidth(maxWidth);
    return label;
}

// The glyph is set as ordinary button text and drawn by the icon font named in the style sheet;
// without that font family the character would not appear as an icon.
QToolButton *iconButton(QChar glyph, const QString &tooltip, const QColor &color, int size, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setText(glyph);
    button->setStyleSheet(QStringLiteral("QToolButton{font-family:'%1';font-size:%2px;color:%3;border:none;padding:2px;}")
                              .arg(materialIconFontFamily())
                              .arg(size)
                              .arg(color.name()));
    return button;
}

} // namespace

// The one source of a status's colour for its chip: text, fill and edge all derive from it. QColor
// built from a plain number ignores the alpha byte, so these colours are opaque.
QColor orderStatusColor(SaleOrderStatus status) {
    switch (status) {
    case SaleOrderStatus::draft: return QColor(0x78909C);
    case SaleOrderStatus::approved: return QColor(0x1E88E5);
    case SaleOrderStatus::posted: return QColor(0xF57C00);
    case SaleOrderStatus::partiallyShipped: return QColor(0xE65100);
    case SaleOrderStatus::completed: return QColor(0x2E7D32);
    case SaleOrderStatus::cancelled: return QColor(0xC62828);
    }
    return {};
}

QColor paymentStatusColor(PaymentStatus status) {
    switch (status) {
    case PaymentStatus::pending: return QColor(0xFF8F00);
    case PaymentStatus::paid: return QColor(0x2E7D32);
    case PaymentStatus::failed: return QColor(0xC62828);
    case PaymentStatus::refunded: return QColor(0x6A1B9A);
    }
    return {};
}

// Translation keys follow the wire text, for example "order.status.partially_shipped". Changing a
// wire text in the status table therefore also changes the key looked up here.
QString OrderStatusChip::labelKey(SaleOrderStatus status) { return QStringLiteral("order.status.") + wireText(status); }

OrderStatusChip::OrderStatusChip(SaleOrderStatus status, double textSize, QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("order_status_chip"));
    styleChip(this, orderStatusColor(status), true);
    setText(iconText(statusGlyph(status), i18n(labelKey(status)), textSize, orderStatusColor(status)));
    // Mouse events pass to the widget beneath: the menu button when the chip sits in one, so that
    // a click opens the menu, else the card, where it counts as a tap.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// These keys are spelled out by hand, so a new payment status needs its own case here; a value
// without one yields an empty key.
QString PaymentStatusChip::labelKey(PaymentStatus status) {
    switch (status) {
    case PaymentStatus::pending: return QStringLiteral("order.payment_status.pending");
    case PaymentStatus::paid: return QStringLiteral("order.payment_status.paid");
    case PaymentStatus::failed: return QStringLiteral("order.payment_status.failed");
    case PaymentStatus::refunded: return QStringLiteral("order.payment_status.refunded");
    }
    return {};
}

PaymentStatusChip::PaymentStatusChip(PaymentStatus status, double textSize, QWidget *parent) : QLabel(parent) {
    setObjectName(QStringLiteral("payment_status_chip"));
    styleChip(this, paymentStatusColor(status), false);
    setText(iconText(paymentGlyph(status), i18n(labelKey(status)), textSize, paymentStatusColor(status)));
}

// The parameters are moved into the members first, so the body must read order_ and options_,
// never order or options, which are left moved-from.
OrderCard::OrderCard(SaleOrderEntity order, Options options, QWidget *parent)
    : QFrame(parent), order_(std::move(order)), options_(std::move(options)) {
    setObjectName(QStringLiteral("OrderCard"));
    setCursor(Qt::PointingHandCursor);
    // The selector matches the object name set above and keeps the white rounded background off
    // the child widgets; the two names must change together.
    setStyleSheet(QStringLiteral("#OrderCard{background:white;border-radius:12px;}"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 28));
    setGraphicsEffect(shadow);

    const bool compact = options_.compact;
    // The width is read once, while the card is being built, so the parent should already sit in
    // its window. Without a parent 1280 is assumed.
    const int windowWidth = parent ? parent->window()->width() : 1280;
    const WindowClass screen = windowClassFor(windowWidth);
    // Desktop is false whenever compact is set, so compact wins in the size choices below
    // whichever of the two they test first.
    const bool desktop = !compact && screen == WindowClass::desktop;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(compact ? 12 : 16, compact ? 10 : 14, compact ? 12 : 16, compact ? 10 : 14);
    column->setSpacing(0);

    // Title row: dot, number, status menu, quick print, quick save.
    auto *title = new QHBoxLayout;
    title->setSpacing(6);
    auto *dot = new QLabel(this);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background:#1565C0;border-radius:4px;"));
    title->addWidget(dot);
    auto *number = new QLabel(this);
    number->setObjectName(QStringLiteral("order_number"));
    number->setStyleSheet(QStringLiteral("font-weight:700;font-size:%1px;").arg(compact ? 13 : 15));
    number->setText(order_.orderNumber);
    number->setMinimumWidth(40);
    // With the Ignored policy a long order number does not widen the card. The label takes the
    // space left over through its stretch of 1, pushing the chip and buttons to the right, and can
    // shrink to 40 pixels.
    number->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->addWidget(number, 1);

    const double chipSize = compact ? 10.5 : desktop ? 12.5 : 11.5;
    auto permissions = HolderScope::find<PermissionChecker>(parent ? parent : this);
    // Permissions and the current status together decide the moves offered. With no target the
    // chip stands alone; otherwise it becomes the face of a menu button.
    targets_ = OrderStatusActions::allowedTargets(permissions.get(), order_.status);
    auto *chip = new OrderStatusChip(order_.status, chipSize, this);
    if (targets_.isEmpty()) {
        title->addWidget(chip);
    } else {
        menuButton_ = new QToolButton(this);
        menuButton_->setObjectName(QStringLiteral("order_status_menu"));
        menuButton_->setToolTip(i18n(QStringLiteral("order.action.change_status")));
        menuButton_->setAutoRaise(true);
        menuButton_->setPopupMode(QToolButton::InstantPopup);
        auto *inner = new QHBoxLayout(menuButton_);
        inner->setContentsMargins(0, 0, 14, 0);
        chip->setParent(menuButton_);
        inner->addWidget(chip);
        // The button has no text or icon of its own and its size hint does not count the layout
        // inside it, so the minimum comes from the chip: a 90 x 22 chip makes it at least 106 x
        // 26.
        menuButton_->setMinimumSize(chip->sizeHint() + QSize(16, 4));
        auto *menu = new QMenu(menuButton_);
        for (auto target : targets_) {
            const auto look = OrderStatusActions::presentationFor(target);
            auto *action = menu->addAction(i18n(look.labelKey));
            action->setData(static_cast<int>(target));
            // The target is captured by value because the loop variable is gone when the action
            // fires. Naming the card as context ends the connection with the card.
            connect(action, &QAction::triggered, this, [this, target] { chooseTarget(target); });
        }
        menuButton_->setMenu(menu);
        keepMenuInWindow(menu, menuButton_);
        title->addWidget(menuButton_);
    }
    const int iconSize = compact ? 18 : 20;
    const QChar printGlyph(0xE8AD);
    // Green marks an order that has been printed, grey one that has not.
    print_ = iconButton(printGlyph, i18n(QStringLiteral("order.action.print_invoice")),
                        order_.printedAt ? QColor(0x2E7D32) : QColor(0x9E9E9E), iconSize, this);
    // The font has no outlined printer: an order not yet printed shows the filled glyph's contour.
    if (!order_.printedAt) {
        // The glyph text is cleared only once an outline icon exists; if none could be made, the
        // filled grey glyph stays as the fallback.
        if (const QIcon outlined = materialGlyphOutlineIcon(printGlyph, QColor(0x9E9E9E), iconSize); !outlined.isNull()) {
            print_->setText({});
            print_->setIcon(outlined);
            print_->setIconSize(QSize(iconSize, iconSize));
        }
    }
    print_->setObjectName(QStringLiteral("order_quick_print"));
    save_ = iconButton(QChar(0xE415), i18n(QStringLiteral("order.action.save_pdf")), QColor(0x9E9E9E), iconSize, this);
    save_->setObjectName(QStringLiteral("order_quick_save"));
    title->addWidget(print_);
    title->addWidget(save_);
    column->addLayout(title);

    column->addSpacing(compact ? 6 : 10);
    auto *divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:#EEEEEE;"));
    column->addWidget(divider);
    column->addSpacing(compact ? 6 : 10);

    // Meta row: customer, phone, date, printed badge.
    auto *meta = new QHBoxLayout;
    meta->setSpacing(12);
    const QString name = order_.customerName.value_or(QString()).trimmed();
    // Width limit by layout: 160 when compact, else 320 on desktop, 260 on tablet and 200 on
    // anything narrower.
    const int customerMax = compact ? 160 : desktop ? 320 : screen == WindowClass::tablet ? 260 : 200;
    customer_ = metaItem(QChar(0xE7FD), name.isEmpty() ? i18n(QStringLiteral("order.list.unknown_customer")) : name,
                         customerMax, this);
    customer_->setObjectName(QStringLiteral("order_customer"));
    meta->addWidget(customer_);
    const QString phone = order_.customerPhone.value_or(QString()).trimmed();
    if (!phone.isEmpty()) meta->addWidget(metaItem(QChar(0xE0CD), *order_.customerPhone, compact ? 120 : 0, this));
    // A fixed English locale keeps the month names in English whatever language the app or the
    // system uses.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (order_.createdAt)
        meta->addWidget(metaItem(QChar(0xE192), english.toString(*order_.createdAt, QStringLiteral("MMM dd, yyyy")),
                                 compact ? 110 : 0, this));
    if (order_.printedAt) {
        // The compact card has room for month and day only; the wider one shows the date and time.
        const QString when = compact ? english.toString(*order_.printedAt, QStringLiteral("MMM dd"))
                                     : toStandardDateTime(*order_.printedAt);
        printed_ = new QLabel(this);
        printed_->setObjectName(QStringLiteral("order_printed_badge"));
        styleChip(printed_, QColor(0x2E7D32), false);
        printed_->setText(iconText(QChar(0xE8AD), i18n(QStringLiteral("order.print.printed_on"), {{QStringLiteral("0"), when}}),
                                   compact ? 10 : 11, QColor(0x2E7D32)));
        meta->addWidget(printed_);
    }
    meta->addStretch();
    column->addLayout(meta);
    // When a compact card is given more height than it needs, the spare space goes here and the
    // status row stays at the bottom edge.
    if (compact) column->addStretch(1);
    column->addSpacing(compact ? 8 : 12);

    // Status row: payment chip, fulfilment chip, total.
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    const double small = desktop ? 11.5 : compact ? 10 : 10.5;
    status->addWidget(new PaymentStatusChip(order_.paymentStatus, small, this));
    // An order without a fulfilment status gets no chip at all, rather than one saying
    // unfulfilled.
    if (order_.fulfillmentStatus) status->addWidget(fulfillmentChip(*order_.fulfillmentStatus, small, this));
    status->addStretch();
    // The total is the order's own totalAmount, not a sum over its lines, which may be missing.
    amount_ = new QLabel(MoneyFormatter::formatUsd(order_.totalAmount), this);
    amount_->setObjectName(QStringLiteral("order_total"));
    amount_->setStyleSheet(QStringLiteral("color:#1565C0;font-weight:800;font-size:%1px;").arg(desktop ? 16 : compact ? 13 : 14));
    status->addWidget(amount_);
    column->addLayout(status);

    // Printing receives onChanged so that the owner can be told; saving a PDF gets no callback.
    // Neither slot awaits its task, so the click handler does not wait for the dialog.
    connect(print_, &QToolButton::clicked, this, [this] {
        detached(OrderInvoiceActions::printInvoice(this, order_, options_.onChanged), "[OrderCard]");
    });
    connect(save_, &QToolButton::clicked, this, [this] { detached(OrderInvoiceActions::savePdf(this, order_), "[OrderCard]"); });
}

// The card may be deleted while the status change is waiting, for instance when its list reloads.
// The coroutine therefore works on copies of the order and the callback, and holds the card only
// through a QPointer, which turns null when the card goes.
void OrderCard::chooseTarget(SaleOrderStatus target) {
    QPointer<OrderCard> self = this;
    auto onChanged = options_.onChanged;
    // The lambda captures nothing and takes everything as parameters: parameters are copied into
    // the coroutine's frame, while captures would live in the temporary lambda object and be gone
    // after the first suspension.
    detached([](QPointer<OrderCard> card, SaleOrderEntity order, SaleOrderStatus target,
                std::function<void()> onChanged) -> QCoro::Task<> {
        auto moving = OrderStatusActions::changeStatus(card, std::move(order), target);
        const bool moved = co_await std::move(moving);
        // Runs only after a move that succeeded, and even if the card no longer exists, since the
        // callback is a copy.
        if (moved && onChanged) onChanged();
    }(self, order_, target, onChanged),
             "[OrderCard]");
}

void OrderCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // A tap counts when the left button is released inside the card; dragging out before release
    // cancels it. The print, save and menu buttons handle their own clicks, so these do not arrive
    // here. onTap is tested because calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && options_.onTap)
        options_.onTap();
}

} // namespace order

#include "moc_order_card.cpp"
