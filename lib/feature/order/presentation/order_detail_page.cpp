/*
 * Shows one order as a page and turns presses into cubit calls. The constructor subscribes to the
 * cubit and starts the load; after that each state leads to render(), which throws away the old
 * parts and builds new ones from the state. Buttons and menu entries go to pressAction() and
 * chooseMenuAction(), which ask the user first where needed and then call the cubit, whose next
 * state redraws the page. The action bar and the updating veil lie outside the layout, so
 * placeOverlays() positions them after each render and resize. Window width picks between one and
 * two columns.
 */
#include "feature/order/presentation/order_detail_page.h"

#include "core/widgets/menu_placement.h"
#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/permission_checker.h"
#include "feature/order/domain/repositories/order_repository.h"
#include "feature/order/order_placeholders.h"
#include "feature/order/presentation/order_card.h"
#include "feature/order/presentation/order_detail_cards.h"
#include "feature/order/presentation/order_detail_cubit.h"
#include "feature/order/presentation/order_invoice_actions.h"
#include "feature/order/presentation/order_status_actions.h"
#include "feature/order/presentation/shipping_image_upload_sheet.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace order {

namespace {

const QString kResource = QStringLiteral("order");

// Formats with the default locale, so larger numbers get its group separators: 1234 reads "1,234"
// in English.
QString count(int value) { return QLocale().toString(value); }

// The style is bound to the object name so that the labels inside do not inherit it. Renaming the
// frame therefore drops the white background unless the style sheet is replaced too, as
// headerCard() does.
QFrame *card(QWidget *parent) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("OrderDetailCard"));
    frame->setStyleSheet(QStringLiteral("#OrderDetailCard{background:white;border-radius:12px;}"));
    auto *shadow = new QGraphicsDropShadowEffect(frame);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 24));
    frame->setGraphicsEffect(shadow);
    return frame;
}

QLabel *pill(const QString &text, const QString &color, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:9px;padding:2px 8px;font-size:11px;font-weight:700;")
                             .arg(color));
    return label;
}

QString fulfillmentKey(FulfillmentStatus status) {
    switch (status) {
    case FulfillmentStatus::unfulfilled: return QStringLiteral("order.fulfillment.unfulfilled");
    case FulfillmentStatus::partial: return QStringLiteral("order.fulfillment.partial");
    case FulfillmentStatus::fulfilled: return QStringLiteral("order.fulfillment.fulfilled");
    }
    return {};
}

QWidget *headerCard(const SaleOrderEntity &order, QWidget *parent) {
    auto *frame = card(parent);
    frame->setObjectName(QStringLiteral("OrderHeaderCard"));
    frame->setStyleSheet(QStringLiteral("#OrderHeaderCard{background:white;border-radius:12px;}"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    auto *number = new QLabel(i18n(QStringLiteral("order.detail.order_number")) + order.orderNumber, frame);
    number->setObjectName(QStringLiteral("order_detail_number"));
    number->setStyleSheet(QStringLiteral("font-size:18px;font-weight:800;"));
    top->addWidget(number, 1);
    top->addWidget(new OrderStatusChip(order.status, 12, frame));
    column->addLayout(top);
    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    second->addWidget(new PaymentStatusChip(order.paymentStatus, 11, frame));
    // The fulfilment badge is optional: an order without that status shows the payment chip alone.
    if (order.fulfillmentStatus) {
        auto *badge = pill(i18n(fulfillmentKey(*order.fulfillmentStatus)), QStringLiteral("#1E88E5"), frame);
        badge->setObjectName(QStringLiteral("order_fulfillment_badge"));
        second->addWidget(badge);
    }
    second->addStretch();
    column->addLayout(second);
    return frame;
}

// Heading and line rows both go through here, so that each column keeps one alignment from top to
// bottom.
void addColumns(QGridLayout *grid, int row, QWidget *item, QWidget *price, QWidget *qty, QWidget *total) {
    grid->addWidget(item, row, 0, Qt::AlignTop);
    grid->addWidget(price, row, 1, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(qty, row, 2, Qt::AlignTop | Qt::AlignHCenter);
    grid->addWidget(total, row, 3, Qt::AlignTop | Qt::AlignRight);
}

QLabel *small(const QString &text, QWidget *parent, const QString &style = QStringLiteral("color:#757575;font-size:12px;")) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QWidget *lineItemsSection(const SaleOrderEntity &order, QWidget *parent) {
    // An order without a line list is treated like one with an empty list: heading, empty text, no
    // count badge and no table.
    const QList<OrderLineItem> lines = order.lines.value_or(QList<OrderLineItem>{});
    auto *frame = card(parent);
    frame->setProperty("section", QStringLiteral("items"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    auto *title = new QHBoxLayout;
    auto *heading = new QLabel(i18n(QStringLiteral("order.detail.items")), frame);
    heading->setStyleSheet(QStringLiteral("font-size:14px;font-weight:700;"));
    title->addWidget(heading, 1);
    if (!lines.isEmpty()) {
        auto *badge = pill(count(lines.size()), QStringLiteral("#1565C0"), frame);
        badge->setObjectName(QStringLiteral("order_items_count"));
        title->addWidget(badge);
    }
    column->addLayout(title);
    if (lines.isEmpty()) {
        column->addSpacing(12);
        auto *empty = small(i18n(QStringLiteral("order.list.empty")), frame);
        empty->setObjectName(QStringLiteral("order_items_empty"));
        column->addWidget(empty);
        return frame;
    }
    column->addSpacing(14);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    // The item column takes all spare width, while the three number columns only have a minimum.
    // Long product names wrap instead of pushing the numbers out.
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 78);
    grid->setColumnMinimumWidth(2, 52);
    grid->setColumnMinimumWidth(3, 88);
    const QString headStyle = QStringLiteral("color:#757575;font-size:11px;font-weight:700;");
    addColumns(grid, 0, small(i18n(QStringLiteral("order.detail.col_item")), frame, headStyle),
               small(i18n(QStringLiteral("order.detail.col_price")), frame, headStyle),
               small(i18n(QStringLiteral("order.detail.col_qty")), frame, headStyle),
               small(i18n(QStringLiteral("order.detail.col_total")), frame, headStyle));
    // Units add up the quantities, whereas the badge and the item count use the number of lines:
    // two lines of 3 and 4 pieces give 2 items and 7 units.
    int units = 0;
    // Row 0 holds the column headings.
    int row = 1;
    for (const auto &line : lines) {
        units += line.quantity;
        auto *item = new QWidget(frame);
        item->setObjectName(QStringLiteral("order_line_row"));
        auto *stack = new QVBoxLayout(item);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        auto *name = new QLabel(line.productName, item);
        name->setWordWrap(true);
        name->setStyleSheet(QStringLiteral("font-weight:600;"));
        stack->addWidget(name);
        if (line.variantLabel && !line.variantLabel->trimmed().isEmpty()) stack->addWidget(small(*line.variantLabel, item));
        // The SKU comes first, and the HS code only stands in when the SKU is missing or empty.
        // With neither, the line shows no code label.
        const QString code = line.sku && !line.sku->isEmpty() ? *line.sku : line.hsCode.value_or(QString());
        if (!code.isEmpty()) {
            auto *codeLabel = small(code, item);
            codeLabel->setObjectName(QStringLiteral("order_line_code"));
            stack->addWidget(codeLabel);
        }
        auto *qty = new QWidget(frame);
        auto *qtyStack = new QVBoxLayout(qty);
        qtyStack->setContentsMargins(0, 0, 0, 0);
        qtyStack->addWidget(new QLabel(QStringLiteral("\u00D7") + count(line.quantity), qty), 0, Qt::AlignHCenter);
        // Only a partial shipment gets the badge: 3 of 5 shows it, while 0 of 5 and 5 of 5 do not.
        if (line.quantityShipped > 0 && line.quantityShipped < line.quantity) {
            auto *shipped = pill(i18n(QStringLiteral("order.detail.shipped_ratio"),
                                      {{QStringLiteral("shipped"), count(line.quantityShipped)},
                                       {QStringLiteral("qty"), count(line.quantity)}}),
                                 QStringLiteral("#FFB300"), qty);
            shipped->setObjectName(QStringLiteral("order_line_shipped"));
            qtyStack->addWidget(shipped);
        }
        addColumns(grid, row++, item, small(MoneyFormatter::formatUsd(line.unitPrice), frame), qty,
                   small(MoneyFormatter::formatUsd(line.lineTotal), frame, QStringLiteral("font-weight:700;")));
    }
    column->addLayout(grid);
    column->addSpacing(10);
    auto *summary = small(i18n(QStringLiteral("order.detail.items_summary"),
                               {{QStringLiteral("items"), count(lines.size())}, {QStringLiteral("units"), count(units)}}),
                          frame);
    summary->setObjectName(QStringLiteral("order_items_summary"));
    column->addWidget(summary);
    return frame;
}

QWidget *totalsCard(const SaleOrderEntity &order, QWidget *parent) {
    auto *frame = card(parent);
    frame->setProperty("section", QStringLiteral("totals"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    // The rows come from the static helper with their translation keys, and the key decides the
    // styling here. Changing a key there would silently lose the divider, the size or the colour.
    const auto rows = OrderDetailPage::totalsRows(order);
    for (const auto &[key, value] : rows) {
        const bool total = key == QLatin1String("order.total");
        if (total) {
            auto *line = new QFrame(frame);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background:#EEEEEE;"));
            column->addWidget(line);
        }
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(i18n(key), frame);
        label->setStyleSheet(total ? QStringLiteral("font-weight:700;") : QString());
        auto *text = new QLabel(value, frame);
        text->setObjectName(QStringLiteral("total_value"));
        const QString color = total ? QStringLiteral("#1565C0")
                              : key == QLatin1String("order.discount") ? QStringLiteral("#1B5E20")
                                                                       : QStringLiteral("#1A1A1A");
        text->setStyleSheet(QStringLiteral("font-weight:%1;color:%2;%3")
                                .arg(total ? 800 : 600)
                                .arg(color, total ? QStringLiteral("font-size:16px;") : QString()));
        row->addWidget(label);
        row->addStretch();
        row->addWidget(text);
        column->addLayout(row);
    }
    return frame;
}

} // namespace

// Works from status and permissions alone, without a widget, and the order of the list is the
// order of the buttons. An approved order with all permissions gives markPosted, markCompleted and
// cancel; a draft with `process` and `cancel` gives confirm and cancel. Completed and cancelled
// orders give nothing.
QList<DetailAction> OrderDetailPage::actionBarButtons(SaleOrderStatus status, bool process, bool manage, bool cancel) {
    using S = SaleOrderStatus;
    QList<DetailAction> out;
    if (status == S::draft && process) out << DetailAction::confirm;
    if (status == S::approved && (process || manage)) out << DetailAction::markPosted;
    if (status == S::posted && (process || manage)) out << DetailAction::markPartiallyShipped;
    // Completing needs `manage`; unlike the two moves above, `process` is not enough. A partially
    // shipped order therefore offers nothing to a user who has only `process`.
    if ((status == S::approved || status == S::posted || status == S::partiallyShipped) && manage)
        out << DetailAction::markCompleted;
    if (status != S::completed && status != S::cancelled && cancel) out << DetailAction::cancel;
    return out;
}

// The subtotal appears whenever it is set, even at zero, while tax, delivery fee and discount must
// be above zero. The total is always there and always last. With subtotal 20, tax 0, fee 2,
// discount 1.5 and total 20.5 the result has four rows, without tax. The total is taken from the
// order and not added up here.
QList<QPair<QString, QString>> OrderDetailPage::totalsRows(const SaleOrderEntity &order) {
    QList<QPair<QString, QString>> rows;
    if (order.subtotal) rows.append({QStringLiteral("order.detail.subtotal"), MoneyFormatter::formatUsd(*order.subtotal)});
    if (order.tax.value_or(0) > 0) rows.append({QStringLiteral("order.tax"), MoneyFormatter::formatUsd(*order.tax)});
    if (order.deliveryFee.value_or(0) > 0)
        rows.append({QStringLiteral("order.shipping"), MoneyFormatter::formatUsd(*order.deliveryFee)});
    if (order.discount.value_or(0) > 0)
        rows.append({QStringLiteral("order.discount"), QStringLiteral("-") + MoneyFormatter::formatUsd(*order.discount)});
    rows.append({QStringLiteral("order.total"), MoneyFormatter::formatUsd(order.totalAmount)});
    return rows;
}

OrderDetailPage::OrderDetailPage(QString orderId, QWidget *parent) : QWidget(parent), orderId_(std::move(orderId)) {
    setObjectName(QStringLiteral("OrderDetailPage"));
    auto repository = sl.maybeGet<OrderRepository>();
    // Without a repository the page shows the missing-service view and `cubit_` stays null. That
    // is why the destructor and resizeEvent() test it before use.
    if (!repository) {
        showMissingService(this, QStringLiteral("Orders"), "[OrderDetailPage]");
        return;
    }
    cubit_ = std::make_shared<OrderDetailCubit>(std::move(repository));
    setStyleSheet(QStringLiteral("#OrderDetailPage{background:#F5F6FA;}"));
    // A plain QWidget subclass does not paint its style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    frame_ = new QVBoxLayout(this);
    frame_->setContentsMargins(0, 0, 0, 0);
    frame_->setSpacing(0);
    // Subscribed before the load starts, so that the loading state is not missed. An action's
    // message is shown once, when its state arrives, and not from render(), which also runs on
    // resizing and would repeat it.
    subscription_ = cubit_->listen(this, [this](const OrderDetailState &, const OrderDetailState &state) {
        if (const auto *loaded = std::get_if<OrderDetailLoaded>(&state)) {
            if (loaded->errorMessage) AppMessage::error(this, *loaded->errorMessage);
            if (loaded->successMessage) AppMessage::success(this, i18n(*loaded->successMessage));
        }
        render();
    });
    render();
    detached(cubit_->loadOrder(orderId_), "[OrderDetailPage]");
}

OrderDetailPage::~OrderDetailPage() {
    // Disconnects first, so that nothing the cubit does from here on can reach a page that is
    // being destroyed. Closing then makes a running load or action drop its result. Coroutines
    // started by the page may hold the cubit for longer.
    QObject::disconnect(subscription_);
    if (cubit_) cubit_->close();
}

// The list is rebuilt by each render(), so the pointers are good only until the next state; it is
// empty while no order is shown.
QList<QPushButton *> OrderDetailPage::actionButtons() const {
    QList<QPushButton *> out;
    for (const auto &[action, button] : buttons_) out << button;
    return out;
}

QList<QPair<DetailMenuAction, bool>> OrderDetailPage::menuEntries() const { return menuEntries_; }

// Rebuilds the page from the current state alone. It may run inside a click that came from the old
// parts, for example when the retry callback makes the cubit emit, so those are hidden and
// detached now but deleted later; deleting them at once could destroy the sender during its own
// signal.
void OrderDetailPage::render() {
    const auto &state = cubit_->state();
    const auto *loaded = std::get_if<OrderDetailLoaded>(&state);
    // Taken out at once: the old parts must not share the frame with the new ones until deleted.
    for (QWidget *old : {appBar_, body_, actionBar_, veil_}) {
        if (!old) continue;
        old->hide();
        frame_->removeWidget(old);
        old->deleteLater();
    }
    // Only a loaded order sets these again, so they are cleared here. The app bar and the body
    // need no reset, because every path below assigns new ones.
    actionBar_ = nullptr;
    veil_ = nullptr;
    menuButton_ = nullptr;
    menuEntries_.clear();
    buttons_.clear();

    QList<QWidget *> actions;
    if (loaded) {
        auto permissions = HolderScope::find<PermissionChecker>(this);
        // Without a permission checker in scope the user counts as not permitted.
        const bool process = permissions && permissions->hasPermission(QStringLiteral("process"), kResource);
        menuButton_ = new QToolButton(this);
        menuButton_->setObjectName(QStringLiteral("order_detail_menu"));
        menuButton_->setToolTip(i18n(QStringLiteral("order.action.more")));
        menuButton_->setAutoRaise(true);
        menuButton_->setText(QChar(0xE5D4));
        menuButton_->setStyleSheet(QStringLiteral("QToolButton{font-family:'%1';font-size:22px;border:none;}")
                                       .arg(materialIconFontFamily()));
        menuButton_->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(menuButton_);
        menuEntries_ = {{DetailMenuAction::print, true}, {DetailMenuAction::savePdf, true}};
        // Users without `process` do not see this entry at all. Others see it greyed out once the
        // order has a print date.
        if (process) menuEntries_.append({DetailMenuAction::markPrinted, !loaded->order.printedAt.has_value()});
        for (const auto &[entry, enabled] : menuEntries_) {
            const QString key = entry == DetailMenuAction::print     ? QStringLiteral("order.action.print_invoice")
                                : entry == DetailMenuAction::savePdf ? QStringLiteral("order.action.save_pdf")
                                                                     : QStringLiteral("order.action.mark_printed");
            auto *action = menu->addAction(i18n(key));
            action->setEnabled(enabled);
            const DetailMenuAction chosen = entry;
            connect(action, &QAction::triggered, this, [this, chosen] { chooseMenuAction(chosen); });
        }
        menuButton_->setMenu(menu);
        keepMenuInWindow(menu, menuButton_);
        actions << menuButton_;
    }
    appBar_ = new CustomAppBar(i18n(QStringLiteral("order.detail.title")), actions, nullptr, this);
    frame_->addWidget(appBar_);

    if (std::holds_alternative<OrderDetailLoading>(state)) {
        body_ = new LoadingWidget(std::nullopt, 80, this);
    } else if (const auto *error = std::get_if<OrderDetailError>(&state)) {
        body_ = new ErrorView(error->message, [this] { detached(cubit_->retry(), "[OrderDetailPage]"); }, this);
    } else if (loaded) {
        body_ = buildContent(*loaded);
        // Must follow buildContent(), which sets `wide_`; the bar's width and direction depend on
        // it. The result is null when no action is open to the user.
        actionBar_ = buildActionBar(*loaded);
        // The veil covers the whole page during an action, so mouse clicks do not reach the menu
        // or the cards below it.
        if (loaded->isUpdating) {
            veil_ = new QLabel(QStringLiteral("\u231B"), this);
            veil_->setObjectName(QStringLiteral("order_detail_veil"));
            veil_->setStyleSheet(QStringLiteral("background:rgba(0,0,0,0.35);color:white;font-size:28px;"));
            static_cast<QLabel *>(veil_)->setAlignment(Qt::AlignCenter);
        }
    } else {
        // The state before the first load gets an empty body, so the frame always has something to
        // stretch.
        body_ = new QWidget(this);
    }
    frame_->addWidget(body_, 1);
    placeOverlays();
}

QWidget *OrderDetailPage::buildContent(const OrderDetailLoaded &loaded) {
    const auto &order = loaded.order;
    // Measures the window rather than the page, with the page's own width as a fallback while the
    // window has none. The result is kept in `wide_`, which resizeEvent() compares with the new
    // width.
    const int width = window()->width() > 0 ? window()->width() : this->width();
    wide_ = width >= kWideFrom;
    const int margin = width >= breakpoints::desktop ? 32 : width >= breakpoints::tablet ? 24 : 16;
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("order_detail_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("order_detail_content"));
    auto *outer = new QHBoxLayout(content);
    // The action bar floats over the content, so the large bottom margin leaves room to scroll the
    // last card out from under it.
    outer->setContentsMargins(margin, 12, margin, 90);
    auto *inner = new QWidget(content);
    if (wide_) inner->setMaximumWidth(1100);
    outer->addStretch();
    // The content takes the width first. Once it reaches its limit in the wide layout, the
    // stretches on both sides share the rest and centre it.
    outer->addWidget(inner, 100);
    outer->addStretch();
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(headerCard(order, inner));
    // Built ahead of the branch because both layouts use it in different places: last in the left
    // column when wide, right after the customer card when narrow.
    auto *coins = new CustomerCoinsCard(order.coinCustomerId(), order.customerName.value_or(QString()), inner);
    if (wide_) {
        auto *columns = new QHBoxLayout;
        columns->setSpacing(12);
        auto *left = new QVBoxLayout;
        left->setSpacing(12);
        auto *right = new QVBoxLayout;
        right->setSpacing(12);
        left->addWidget(new OrderDetailCustomerCard(order, inner));
        left->addWidget(new OrderDetailAddressCard(order, inner));
        left->addWidget(new OrderDetailShippingImagesCard(order, inner));
        left->addWidget(coins);
        // Takes up the height left under the shorter column, so that its cards stay at the top and
        // are not pulled apart.
        left->addStretch();
        right->addWidget(new OrderDetailPaymentCard(order, inner));
        right->addWidget(lineItemsSection(order, inner));
        right->addWidget(totalsCard(order, inner));
        right->addStretch();
        // Splits the width 7 to 5: at 1100 pixels, less the 12 between them, that is about 635 and
        // 453.
        columns->addLayout(left, 7);
        columns->addLayout(right, 5);
        column->addLayout(columns);
    } else {
        column->addWidget(new OrderDetailCustomerCard(order, inner));
        column->addWidget(coins);
        column->addWidget(new OrderDetailPaymentCard(order, inner));
        column->addWidget(new OrderDetailAddressCard(order, inner));
        column->addWidget(new OrderDetailShippingImagesCard(order, inner));
        column->addWidget(lineItemsSection(order, inner));
        column->addWidget(totalsCard(order, inner));
    }
    column->addStretch();
    scroll->setWidget(content);
    return scroll;
}

QWidget *OrderDetailPage::buildActionBar(const OrderDetailLoaded &loaded) {
    auto permissions = HolderScope::find<PermissionChecker>(this);
    auto has = [&](const char *action) {
        return permissions && permissions->hasPermission(QString::fromLatin1(action), kResource);
    };
    const auto shown = actionBarButtons(loaded.order.status, has("process"), has("manage"), has("cancel"));
    // No bar at all rather than an empty strip; the callers of this pointer test for null.
    if (shown.isEmpty()) return nullptr;
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("order_action_bar"));
    bar->setStyleSheet(QStringLiteral("#order_action_bar{background:white;border-top:1px solid #E0E0E0;}"));
    // The same width rule stands in placeOverlays() and resizeEvent(). If they drift apart,
    // resizing compares against the wrong value and rebuilds the page needlessly or not at all.
    const int width = wide_ ? std::min(this->width(), 1100) : this->width();
    barIsRow_ = width >= kRowBarFrom;
    // Side by side when the bar is wide enough, otherwise stacked. Both layouts are box layouts,
    // so the rest of the code need not know which one it has.
    QBoxLayout *box = barIsRow_ ? static_cast<QBoxLayout *>(new QHBoxLayout(bar)) : new QVBoxLayout(bar);
    box->setContentsMargins(12, 10, 12, 10);
    box->setSpacing(8);
    for (auto action : shown) {
        QString key;
        QString style = QStringLiteral("QPushButton{background:#1565C0;color:white;border:none;border-radius:8px;padding:10px;font-weight:600;}"
                                       "QPushButton:disabled{background:#BDBDBD;}");
        switch (action) {
        case DetailAction::confirm: key = QStringLiteral("order.action.confirm"); break;
        case DetailAction::markPosted: key = QStringLiteral("order.action.mark_posted"); break;
        case DetailAction::markPartiallyShipped: key = QStringLiteral("order.action.mark_partially_shipped"); break;
        case DetailAction::markCompleted:
            key = QStringLiteral("order.action.mark_completed");
            // Turns the shared blue style green by swapping the colour and so keeps its rule for
            // disabled buttons.
            style.replace(QStringLiteral("#1565C0"), QStringLiteral("#2E7D32"));
            break;
        case DetailAction::cancel:
            key = QStringLiteral("order.action.cancel");
            style = QStringLiteral("QPushButton{background:white;color:#C62828;border:1px solid #C62828;border-radius:8px;padding:10px;font-weight:600;}");
            break;
        }
        auto *button = new QPushButton(i18n(key), bar);
        // The name ends in the number of the enum value, so reordering DetailAction changes the
        // names by which these buttons are found.
        button->setObjectName(QStringLiteral("order_action_") + QString::number(static_cast<int>(action)));
        button->setStyleSheet(style);
        // Blocks a second press while the action is running; the state that ends it brings new,
        // enabled buttons.
        button->setEnabled(!loaded.isUpdating);
        connect(button, &QPushButton::clicked, this, [this, action] { pressAction(action); });
        box->addWidget(button, 1);
        buttons_.append({action, button});
    }
    return bar;
}

void OrderDetailPage::placeOverlays() {
    if (actionBar_) {
        // In the wide layout the bar is capped like the content and centred: on a page 1400 wide
        // it is 1100 wide and starts at 150.
        const int barWidth = wide_ ? std::min(width(), 1100) : width();
        const int height = actionBar_->sizeHint().height();
        actionBar_->setGeometry((width() - barWidth) / 2, this->height() - height, barWidth, height);
        // Children created after their parent became visible stay hidden until they are shown
        // explicitly.
        actionBar_->show();
        actionBar_->raise();
    }
    // Comes after the bar, so that raising the veil puts it above the buttons too.
    if (veil_) {
        veil_->setGeometry(rect());
        veil_->show();
        veil_->raise();
    }
}

void OrderDetailPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!cubit_) return;
    const bool wide = window()->width() >= kWideFrom;
    const bool row = (wide ? std::min(width(), 1100) : width()) >= kRowBarFrom;
    // A rebuild is needed only when the column layout or the bar's direction changes. `barIsRow_`
    // is compared only while a bar exists, since without one it may hold a value from an earlier
    // state. In all other cases moving the overlays is enough.
    if (std::holds_alternative<OrderDetailLoaded>(cubit_->state()) && (wide != wide_ || (actionBar_ && row != barIsRow_)))
        render();
    else placeOverlays();
}

// The dialogs outlive this call, so their coroutines take page, cubit and id as parameters.
// Parameters are copied into the coroutine frame, while captures would live in the temporary
// lambda, which is gone after the statement. The QPointer turns null if the page is deleted while
// a dialog is open, and the action is then dropped.
void OrderDetailPage::pressAction(DetailAction action) {
    const QString id = orderId_;
    auto cubit = cubit_;
    QPointer<OrderDetailPage> self = this;
    switch (action) {
    case DetailAction::confirm: detached(cubit->confirmOrder(id), "[OrderDetailPage]"); break;
    case DetailAction::markPosted: detached(cubit->updateStatus(id, SaleOrderStatus::posted), "[OrderDetailPage]"); break;
    case DetailAction::markPartiallyShipped:
        detached([](QPointer<OrderDetailPage> page, std::shared_ptr<OrderDetailCubit> cubit, QString id) -> QCoro::Task<> {
            auto asking = ShippingImageUploadSheet::show(page);
            const std::optional<QStringList> images = co_await std::move(asking);
            // Only a missing result stops the move. An empty list is still a result and goes on to
            // the status update without pictures.
            if (!images || !page) co_return;
            co_await cubit->updateStatus(id, SaleOrderStatus::partiallyShipped, *images);
        }(self, cubit, id),
                 "[OrderDetailPage]");
        break;
    case DetailAction::markCompleted:
        detached([](QPointer<OrderDetailPage> page, std::shared_ptr<OrderDetailCubit> cubit, QString id) -> QCoro::Task<> {
            auto asking = OrderStatusActions::confirmComplete(page);
            const bool confirmed = co_await std::move(asking);
            // Completing changes the order only after the user has agreed, and its state carries
            // no success message.
            if (!confirmed || !page) co_return;
            co_await cubit->updateStatus(id, SaleOrderStatus::completed);
        }(self, cubit, id),
                 "[OrderDetailPage]");
        break;
    case DetailAction::cancel:
        detached([](QPointer<OrderDetailPage> page, std::shared_ptr<OrderDetailCubit> cubit, QString id) -> QCoro::Task<> {
            auto asking = OrderStatusActions::askCancelReason(page);
            const std::optional<QString> reason = co_await std::move(asking);
            // No reason means that the user backed out, so the order is left as it is.
            if (!reason || !page) co_return;
            co_await cubit->cancelOrder(id, *reason);
        }(self, cubit, id),
                 "[OrderDetailPage]");
        break;
    }
}

void OrderDetailPage::chooseMenuAction(DetailMenuAction action) {
    const auto *loaded = std::get_if<OrderDetailLoaded>(&cubit_->state());
    if (!loaded) return;
    // A copy, because printing and saving go on after this call while a new state may replace the
    // one that `loaded` points into.
    const SaleOrderEntity order = loaded->order;
    QPointer<OrderDetailPage> self = this;
    auto cubit = cubit_;
    const QString id = orderId_;
    switch (action) {
    case DetailMenuAction::print:
        detached(OrderInvoiceActions::printInvoice(this, order,
                                                   [self, cubit, id] {
                                                       // Reloads the order after the print callback, so
                                                       // that a new print date reaches the menu. The page
                                                       // is tested first, as the callback may come after it
                                                       // is gone.
                                                       if (self) detached(cubit->loadOrder(id), "[OrderDetailPage]");
                                                   }),
                 "[OrderDetailPage]");
        break;
    case DetailMenuAction::savePdf: detached(OrderInvoiceActions::savePdf(this, order), "[OrderDetailPage]"); break;
    case DetailMenuAction::markPrinted: {
        // Tests the state again although the menu entry is disabled for printed orders, since this
        // method can also be called directly.
        if (order.printedAt) return;
        const QString message = i18n(QStringLiteral("order.print.mark_printed_confirm_message"),
                                     {{QStringLiteral("0"), order.orderNumber}});
        // The dialog takes functions that build its labels under a parent of its own. The inner
        // lambda copies the text, because the outer parameter is gone by the time it runs.
        auto label = [](QString text) {
            return [text](QWidget *parent) {
                auto *l = new QLabel(text, parent);
                l->setWordWrap(true);
                return l;
            };
        };
        QPointer<ModalSheet> sheet = showConfirmDialog(
            this, {.objectName = QStringLiteral("OrderMarkPrintedDialog"),
                   .title = label(i18n(QStringLiteral("order.print.mark_printed_confirm_title"))),
                   .message = label(message),
                   .cancelText = i18n(QStringLiteral("common.cancel")),
                   .confirmText = i18n(QStringLiteral("order.action.mark_printed")),
                   .cancelName = QStringLiteral("order_mark_printed_cancel"),
                   .confirmName = QStringLiteral("order_mark_printed_confirm"),
                   .confirmColor = QColor(0x1565C0),
                   .onConfirmColor = Qt::white});
        // Without a sheet there is no answer to wait for.
        if (!sheet) return;
        detached([](QPointer<ModalSheet> sheet, QPointer<OrderDetailPage> page, std::shared_ptr<OrderDetailCubit> cubit,
                    QString id) -> QCoro::Task<> {
            auto waiting = sheet->result();
            const QVariant answer = co_await std::move(waiting);
            // Only a true boolean counts as consent. A sheet closed without a choice may give an
            // empty QVariant, and the type test treats that like a refusal.
            if (answer.typeId() != QMetaType::Bool || !answer.toBool() || !page) co_return;
            co_await cubit->markPrinted(id);
        }(sheet, self, cubit, id),
                 "[OrderDetailPage]");
        break;
    }
    }
}

} // namespace order

#include "moc_order_detail_page.cpp"
