/*
 * Fetches one sale as JSON and draws it as a scrolling column of cards. reload() puts up the
 * loading panel and starts load() under a new generation number. load() awaits the repository,
 * gives the answer to saleDetailBody() and hands the result, or an error panel with a retry, to
 * showContent(), which swaps it in for the previous content. The free functions turn JSON members
 * into text and widgets: a missing member falls back to a default or drops its row, while money()
 * and numberOf() throw on a wrong type, which ends the drawing.
 */
#include "feature/pos/presentation/history/pos_sale_detail_page.h"

#include "core/di/service_locator.h"
#include "core/state/detached.h"
#include "core/utils/date_helpers.h"
#include "core/utils/json.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/no_image.h"
#include "core/errors/app_exception.h"
#include "feature/pos/domain/pos_repository.h"

#include <nlohmann/json.hpp>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <memory>

namespace pos {

namespace {

// The drawing below reads the detail map strictly: a member of an unexpected JSON type throws
// JsonReadError, and the page shows its error panel instead of a half-drawn sale.

QString money(const Json &value) {
    // A missing member arrives here as null through saleMember() and counts as zero. A number sent
    // as text, such as "12.50" in quotes, is not converted but throws.
    if (value.is_null()) return MoneyFormatter::formatUsd(0.0);
    if (!value.is_number()) throw JsonReadError(QStringLiteral("amount"));
    return QLatin1Char('$') + MoneyFormatter::formatNumber(value.get<double>(), 2);
}

// Looks a key up without ever inserting it. The result is a reference into `map`, or to one shared
// null when the key is missing or `map` is no object, so `map` must outlive it: don't pass a
// temporary and keep the reference.
const Json &saleMember(const Json &map, const char *key) {
    static const Json none;
    if (!map.is_object()) return none;
    const auto it = map.find(key);
    return it == map.end() ? none : *it;
}

// Returns a copy, with an empty object for anything that is not an object. Callers can then test
// empty() to leave a row out, and look up members without checking the type again.
Json mapOf(const Json &value) { return value.is_object() ? value : Json::object(); }

// A value that scalarText() gives no text for becomes an empty string, so callers test isEmpty()
// rather than an optional.
QString textOf(const Json &value) { return json::scalarText(value).value_or(QString()); }

// Follows the same rule as money(): null counts as 0, which makes the `> 0` tests below drop the
// row, and another non-number type throws.
double numberOf(const Json &value) {
    if (value.is_null()) return 0.0;
    if (!value.is_number()) throw JsonReadError(QStringLiteral("number"));
    return value.get<double>();
}

// Joins the names that are strings, then falls back to the user name, the phone number and finally
// a dash. Trimming matters when one part is empty: "" and "Sok" join to " Sok" and are shown as
// "Sok".
QString personName(const Json &person) {
    QStringList parts;
    for (const char *key : {"first_name", "last_name"})
        if (saleMember(person, key).is_string()) parts << textOf(saleMember(person, key));
    const QString name = parts.join(QLatin1Char(' ')).trimmed();
    if (!name.isEmpty()) return name;
    for (const char *key : {"user_name", "phone_number"})
        if (const QString text = textOf(saleMember(person, key)); !text.isEmpty()) return text;
    return QStringLiteral("—");
}

// Builds text such as "OPEN · opened Mar 4, 08:30" from a status of "open" and an opening time. A
// part that is missing, or a time that does not parse, is left out.
QString shiftLabel(const Json &shift) {
    QStringList parts;
    if (const QString status = textOf(saleMember(shift, "status")); !status.isEmpty()) parts << status.toUpper();
    if (saleMember(shift, "opened_at").is_string())
        if (const auto opened = parseApiDateTime(saleMember(shift, "opened_at")))
            parts << QStringLiteral("· opened ") + opened->toString(QStringLiteral("MMM d, HH:mm"));
    return parts.join(QLatin1Char(' '));
}

// A payment without a method counts as cash. A method not listed here is shown as the server sent
// it, so a new one still appears, only without a friendly name.
QString paymentMethodLabel(const Json &payment) {
    const Json &method = saleMember(payment, "method");
    const QString text = method.is_null() ? QStringLiteral("cash") : textOf(method);
    if (text == QLatin1String("cash")) return QStringLiteral("Cash");
    if (text == QLatin1String("card")) return QStringLiteral("Card");
    if (text == QLatin1String("qr")) return QStringLiteral("KHQR / Bakong");
    if (text == QLatin1String("split")) return QStringLiteral("Split payment");
    return text;
}

// Wraps by default so long values don't widen the page; a caller that needs a single line turns
// wrapping off afterwards, as headerCard() does for its badge. The parent owns the label.
QLabel *label(const QString &text, const QString &style, QWidget *parent, const char *name = nullptr) {
    auto *l = new QLabel(text, parent);
    if (!style.isEmpty()) l->setStyleSheet(style);
    if (name) l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

QFrame *card(QWidget *parent, const QString &background = QStringLiteral("white")) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("saleDetailCard"));
    // The selector ties the style to the object name set above. Without it the border and
    // background would also reach the labels inside, because Qt style sheets cascade to child
    // widgets.
    frame->setStyleSheet(QStringLiteral("#saleDetailCard{background:%1;border:1px solid #E0E0E0;border-radius:14px;}").arg(background));
    return frame;
}

struct InfoRow {
    QString label;
    QString value;
};

// A titled card of rows; nothing when it has no rows.
QWidget *sectionCard(const QString &title, const QList<QWidget *> &rows, QWidget *parent) {
    // With no rows there is nothing to free, and the `add` helper in saleDetailBody() skips the
    // null.
    if (rows.isEmpty()) return nullptr;
    auto *frame = card(parent);
    frame->setProperty("sectionTitle", title);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(label(title, QStringLiteral("font-weight:600;font-size:15px;"), frame, "saleDetailSectionTitle"));
    for (QWidget *row : rows) {
        // Rows are built as children of the body widget; here the card takes them over and they
        // are deleted with it.
        row->setParent(frame);
        column->addWidget(row);
    }
    return frame;
}

// Puts the label on the left and the value against the right edge. Both texts are also kept as
// properties on the row, so they can be read without searching its labels.
QWidget *infoRow(const InfoRow &row, QWidget *parent) {
    auto *widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("saleDetailRow"));
    widget->setProperty("rowLabel", row.label);
    widget->setProperty("rowValue", row.value);
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label(row.label, QStringLiteral("color:#616161;"), widget));
    layout->addStretch(1);
    auto *value = label(row.value, QString(), widget);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return widget;
}

QWidget *totalRow(const QString &name, const QString &value, bool emphasised, QWidget *parent) {
    auto *row = infoRow({name, value}, parent);
    // Restyles both labels of the row, replacing the grey that infoRow() gave the name.
    if (emphasised)
        for (auto *l : row->findChildren<QLabel *>()) l->setStyleSheet(QStringLiteral("font-weight:bold;font-size:18px;"));
    return row;
}

// Draws one sold line: picture, name, SKU, quantity with unit price, refunded count and line
// total. Amounts are read from the line itself, not from the product.
QWidget *lineTile(const Json &line, QWidget *parent) {
    // When the server sends a plain id instead of an object, mapOf() gives an empty map, and the
    // tile falls back to the name "Product", no SKU and the placeholder picture.
    const Json product = mapOf(saleMember(line, "product_id"));
    const Json variant = mapOf(saleMember(line, "variant_id"));
    auto *tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("saleDetailLine"));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    const auto thumbnail = json::optString(product, "thumbnail_url");
    if (thumbnail && !thumbnail->isEmpty()) {
        auto *picture = new AppNetworkImage(*thumbnail, {.width = 48, .height = 48, .fit = ImageFit::cover}, tile);
        picture->setFixedSize(48, 48);
        row->addWidget(picture);
    } else {
        row->addWidget(new NoImage(48, 20, tile));
    }
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *name = label(json::optString(product, "name").value_or(QStringLiteral("Product")), QStringLiteral("font-weight:600;"), tile,
                       "saleDetailLineName");
    // Caps the wrapped name at two lines of text: with a line spacing of 17 pixels the limit is 17
    // * 2 + 2 = 36.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
    text->addWidget(name);
    // The variant's SKU wins; the product's is used only when the variant has none or an empty
    // one.
    QString sku = json::optString(variant, "sku").value_or(QString());
    if (sku.isEmpty()) sku = json::optString(product, "sku").value_or(QString());
    if (!sku.isEmpty()) text->addWidget(label(QStringLiteral("SKU: ") + sku, QStringLiteral("color:#757575;font-size:12px;"), tile));
    const Json &quantity = saleMember(line, "quantity");
    // A missing quantity means one piece, unlike the zero numberOf() would give. Fractions are
    // cut, not rounded, so 2.9 shows as 2.
    const qint64 count = quantity.is_null() ? 1 : static_cast<qint64>(std::trunc(numberOf(quantity)));
    QString amounts = QString::number(count) + QStringLiteral(" × ") + money(saleMember(line, "unit_price"));
    // Two pieces at 4.50 with a 10 percent discount read "2 × $4.50  ·  -10%". A discount of zero
    // adds nothing.
    if (const double pct = numberOf(saleMember(line, "item_discount_pct")); pct > 0)
        amounts += QStringLiteral("  ·  -") + MoneyFormatter::formatNumber(pct, 0) + QLatin1Char('%');
    text->addWidget(label(amounts, QStringLiteral("color:#616161;"), tile, "saleDetailLineQuantity"));
    if (const double refunded = numberOf(saleMember(line, "refunded_quantity")); refunded > 0)
        text->addWidget(label(QStringLiteral("Refunded: ") + QString::number(static_cast<qint64>(std::trunc(refunded))),
                              QStringLiteral("color:#EF6C00;"), tile, "saleDetailLineRefunded"));
    row->addLayout(text, 1);
    // The total is shown as received and not worked out from quantity, price and discount, so it
    // agrees with the server's own rounding.
    row->addWidget(label(money(saleMember(line, "line_total")), QStringLiteral("font-weight:bold;"), tile, "saleDetailLineTotal"));
    return tile;
}

// Draws the tinted card at the top: status badge, receipt number, total and time.
QWidget *headerCard(const Json &sale, QWidget *parent) {
    auto *frame = card(parent, QStringLiteral("#E3F2FD"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(6);
    // A sale without a status counts as completed; "voided" and "refunded" are the values that
    // change the badge below.
    const QString status = saleMember(sale, "status").is_null() ? QStringLiteral("completed") : textOf(saleMember(sale, "status"));
    QString badge = QStringLiteral("COMPLETED"), colour = QStringLiteral("#2E7D32");
    if (status == QLatin1String("voided")) badge = QStringLiteral("VOIDED"), colour = QStringLiteral("#C62828");
    else if (status == QLatin1String("refunded")) badge = QStringLiteral("REFUNDED"), colour = QStringLiteral("#EF6C00");
    auto *statusLabel = label(badge, QStringLiteral("color:white;background:%1;border-radius:10px;padding:2px 10px;font-weight:600;").arg(colour),
                              frame, "saleDetailStatus");
    statusLabel->setProperty("badgeColour", colour);
    statusLabel->setWordWrap(false);
    column->addWidget(statusLabel, 0, Qt::AlignLeft);
    const QString number = textOf(saleMember(sale, "receipt_number"));
    column->addWidget(label(number.isEmpty() ? QStringLiteral("POS Sale") : QStringLiteral("#") + number,
                            QStringLiteral("font-size:16px;font-weight:600;"), frame, "saleDetailTitle"));
    column->addWidget(label(money(saleMember(sale, "total")), QStringLiteral("font-size:28px;font-weight:bold;"), frame, "saleDetailTotal"));
    // The time is optional: a value that is not a string, or does not parse, leaves the label out
    // instead of failing the page.
    if (saleMember(sale, "created_at").is_string())
        if (const auto at = parseApiDateTime(saleMember(sale, "created_at")))
            column->addWidget(label(at->toString(QStringLiteral("ddd, MMM d, yyyy · HH:mm")), QStringLiteral("color:#455A64;"), frame,
                                    "saleDetailTime"));
    return frame;
}

// Builds the whole body in reading order: header, sale info, items, payment, summary. It returns a
// widget without a parent, which the caller must adopt, and it can throw while drawing.
QWidget *saleDetailBody(const Json &detail) {
    const Json sale = mapOf(saleMember(detail, "sale"));
    const Json cashier = mapOf(saleMember(detail, "cashier"));
    const Json terminal = mapOf(saleMember(detail, "terminal"));
    const Json shift = mapOf(saleMember(detail, "shift"));
    const Json customer = mapOf(saleMember(detail, "customer"));
    const Json payment = mapOf(saleMember(detail, "payment"));
    const Json &linesValue = saleMember(detail, "lines");
    const Json lines = linesValue.is_array() ? linesValue : Json::array();

    // Owned here until the whole body is drawn: a throw on the way frees it.
    auto scroll = std::make_unique<QScrollArea>();
    scroll->setObjectName(QStringLiteral("saleDetailBody"));
    // Lets the inner widget follow the width of the view, so that the labels wrap instead of
    // scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll.get());
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(12);
    scroll->setWidget(inner);
    // Sections may be null: a sale with no cashier, terminal, shift or customer gets no "Sale
    // Info" card.
    auto add = [column](QWidget *section) {
        if (section) column->addWidget(section);
    };
    add(headerCard(sale, inner));

    QList<QWidget *> info;
    // A missing or null person has become an empty map above, so its row is skipped rather than
    // filled with a dash.
    if (!cashier.empty()) info << infoRow({QStringLiteral("Cashier"), personName(cashier)}, inner);
    if (!terminal.empty()) {
        QStringList parts;
        if (const QString name = textOf(saleMember(terminal, "name")); !name.isEmpty()) parts << name;
        // A terminal named "Front" with code "T1" reads "Front (T1)".
        if (!saleMember(terminal, "code").is_null()) parts << QLatin1Char('(') + textOf(saleMember(terminal, "code")) + QLatin1Char(')');
        info << infoRow({QStringLiteral("Terminal"), parts.join(QLatin1Char(' '))}, inner);
    }
    if (!shift.empty()) info << infoRow({QStringLiteral("Shift"), shiftLabel(shift)}, inner);
    if (!customer.empty()) info << infoRow({QStringLiteral("Customer"), personName(customer)}, inner);
    add(sectionCard(QStringLiteral("Sale Info"), info, inner));

    QList<QWidget *> tiles;
    // An entry that is not an object still gets a tile with default texts, so the count in the
    // title matches the tiles shown.
    for (const auto &line : lines) tiles << lineTile(line.is_object() ? line : Json::object(), inner);
    add(sectionCard(QStringLiteral("Items (%1)").arg(lines.size()), tiles, inner));

    // The method row is always there, so this card is drawn even when the sale has no payment
    // data.
    QList<QWidget *> paid{infoRow({QStringLiteral("Method"), paymentMethodLabel(payment)}, inner)};
    // Presence decides here, not the amount: a received value of 0 still gets its row, while
    // discount and tax in the summary need to be above zero.
    if (!saleMember(payment, "cash_received").is_null())
        paid << infoRow({QStringLiteral("Cash received"), money(saleMember(payment, "cash_received"))}, inner);
    if (!saleMember(payment, "change_given").is_null())
        paid << infoRow({QStringLiteral("Change given"), money(saleMember(payment, "change_given"))}, inner);
    if (!saleMember(payment, "card_last4").is_null())
        paid << infoRow({QStringLiteral("Card"), QStringLiteral("•••• ") + textOf(saleMember(payment, "card_last4"))}, inner);
    if (!saleMember(payment, "payment_status").is_null())
        paid << infoRow({QStringLiteral("Status"), textOf(saleMember(payment, "payment_status"))}, inner);
    add(sectionCard(QStringLiteral("Payment"), paid, inner));

    QList<QWidget *> summary{infoRow({QStringLiteral("Subtotal"), money(saleMember(sale, "subtotal"))}, inner)};
    // The type is tested first, so a discount that is not a number is left out. The tax below goes
    // through numberOf() and throws instead.
    if (const Json &discount = saleMember(sale, "discount_total"); discount.is_number() && discount.get<double>() > 0)
        summary << infoRow({QStringLiteral("Discount"), QLatin1Char('-') + money(discount)}, inner);
    if (numberOf(saleMember(sale, "tax_total")) > 0) summary << infoRow({QStringLiteral("Tax"), money(saleMember(sale, "tax_total"))}, inner);
    if (!saleMember(sale, "coupon_code").is_null()) summary << infoRow({QStringLiteral("Coupon"), textOf(saleMember(sale, "coupon_code"))}, inner);
    auto *divider = new QFrame(inner);
    divider->setFrameShape(QFrame::HLine);
    summary << divider << totalRow(QStringLiteral("Total"), money(saleMember(sale, "total")), true, inner);
    if (const Json &coins = saleMember(sale, "coins_earned"); coins.is_number() && coins.get<double>() > 0)
        summary << infoRow({QStringLiteral("Coins earned"), textOf(coins)}, inner);
    add(sectionCard(QStringLiteral("Summary"), summary, inner));
    column->addStretch(1);
    // Nothing after this point can throw, so ownership passes to the caller.
    return scroll.release();
}

} // namespace

PosSaleDetailPage::PosSaleDetailPage(QString saleId, std::optional<QString> receiptNumber, QWidget *parent)
    : QWidget(parent), saleId_(std::move(saleId)), receiptNumber_(std::move(receiptNumber)) {
    setObjectName(QStringLiteral("PosSaleDetailPage"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // Reads the member because the parameter has been moved from.
    appBar_ = new CustomAppBar(receiptNumber_ ? QStringLiteral("Receipt #") + *receiptNumber_ : QStringLiteral("Sale Detail"),
                               {}, nullptr, this);
    layout_->addWidget(appBar_);
    // Comes last: showContent() adds to layout_, which must exist by then.
    reload();
}

void PosSaleDetailPage::reload() {
    // The panel goes up before the request starts, because load() runs at once up to its first
    // suspension; a result drawn without waiting would otherwise be replaced by the loading panel.
    showContent(new LoadingWidget(QStringLiteral("Loading sale…"), 80));
    detached(load(++generation_), "[PosSaleDetailPage]");
}

// Replaces the area under the app bar and takes ownership of `content`.
void PosSaleDetailPage::showContent(QWidget *content) {
    if (content_) {
        content_->hide();
        // Deletion waits for the event loop because the old content may be the error panel whose
        // retry is still running: it calls reload(), which ends up here. Hiding it first keeps it
        // from showing until then.
        content_->deleteLater();
    }
    content_ = content;
    content_->setParent(this);
    layout_->addWidget(content_, 1);
    // setParent() hides a widget, so it has to be shown again.
    content_->show();
}

QCoro::Task<> PosSaleDetailPage::load(int generation) {
    QPointer<PosSaleDetailPage> self(this);
    // Stays empty when the request fails, which leads to the error panel below.
    std::optional<Json> detail;
    try {
        auto repository = sl.get<PosRepository>();
        auto request = repository->getSaleDetail(saleId_);
        detail = co_await std::move(request);
    } catch (const std::exception &e) {
        qWarning().noquote() << QStringLiteral("[PosSaleDetailPage] Loading sale %1 failed: %2").arg(saleId_, QString::fromUtf8(e.what()));
    }
    // `self` is tested first because generation_ belongs to the page. If reload() ran twice, the
    // answer for generation 1 finds generation_ at 2 and is dropped, without drawing or emitting
    // settled().
    if (!self || generation != generation_) co_return;
    QWidget *body = nullptr;
    if (detail) {
        try {
            body = saleDetailBody(detail->is_object() ? *detail : Json::object());
        } catch (const std::exception &e) {
            qWarning().noquote() << QStringLiteral("[PosSaleDetailPage] Sale %1 cannot be shown: %2").arg(saleId_, QString::fromUtf8(e.what()));
        }
    }
    // A failed request and a failed drawing both leave `body` null and end here. The retry may
    // capture `this` because the panel becomes a child of the page.
    if (!body) body = new ErrorView(QStringLiteral("Could not load this sale. Please try again."), [this] { reload(); });
    showContent(body);
    // Emitted after the swap, so listeners find the new content in place.
    Q_EMIT settled();
}

} // namespace pos

#include "moc_pos_sale_detail_page.cpp"
