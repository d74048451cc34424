/*
 * Builds the orders section from one StoreOrdersLoaded: a card with order counts by status as
 * total, bar and badges, and below it a capped list of recent orders. Free functions turn an order
 * or a status into text and colours, and the two build methods feed the results to widgets. On the
 * way they record what they show in totalText_, segments_, badges_, rows_ and emptyList_, so the
 * panel can report its content without reading labels back. The constructor runs both methods
 * once; since they append to those lists, a second run would duplicate entries.
 */
#include "feature/store_analytics/presentation/pages/orders_panel.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_network_image.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"
#include "feature/store_analytics/presentation/pages/summary_texts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace orders_panel_detail {

// One light scheme, created on first use and shared by reference, so these colours stay the same
// under a dark theme.
const AppColorScheme &colors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

// The alpha of the colour itself is ignored in favour of the given opacity. The product is cut,
// not rounded: 0.12 * 255 is 30.6 and becomes 30.
QString rgba(const QColor &colour, double opacity) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(int(opacity * 255));
}


// The status bar: one segment per non-zero count, as wide as its share, with rounded ends.
class StatusBar final : public QWidget {
public:
    StatusBar(QList<QPair<QColor, int>> segments, QWidget *parent) : QWidget(parent), segments_(std::move(segments)) {
        setFixedHeight(10);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const int sum = std::accumulate(segments_.begin(), segments_.end(), 0,
                                        [](int total, const auto &segment) { return total + segment.second; });
        // With no weight there is nothing to draw, and the sum is the divisor for the widths
        // below.
        if (sum <= 0) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        // The segments are plain rectangles; this clip alone gives the bar its round ends. It also
        // works when a single segment fills the whole width.
        clip.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.setClipPath(clip);
        p.setPen(Qt::NoPen);
        double x = 0;
        for (const auto &[colour, weight] : segments_) {
            // The weight is made a double before dividing, so shares keep their fraction. Counts
            // of 3 and 1 in a bar of 200 pixels give widths of 150 and 50.
            const double w = width() * double(weight) / sum;
            p.setBrush(colour);
            // The extra half pixel runs under the next segment and hides the faint seam that
            // antialiasing leaves at fractional edges. It is not added to x, so positions do not
            // drift, and the last segment's surplus is cut by the clip.
            p.drawRect(QRectF(x, 0, w + 0.5, height()));
            x += w;
        }
    }

private:
    QList<QPair<QColor, int>> segments_;
};

// An opaque background is written as a plain colour name. A translucent one has to go through
// rgba(), since the name would lose its alpha and the tint would appear at full strength.
QLabel *pill(const QString &text, const QColor &colour, const QColor &background, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 2px 8px; "
                                        "font-size: 11px; font-weight: 600;")
                             .arg(background.alpha() == 255 ? background.name() : rgba(background, background.alphaF()),
                                  colour.name()));
    return label;
}

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(opacity);
    return colour;
}

// A text shorter than count comes back whole, so short ids need no check by the callers.
QString firstCharacters(const QString &text, int count) { return text.left(count); }

// The out-parameter is written just when initials are drawn. With a picture it keeps the caller's
// value, which is how a row's view ends up with empty initials.
QWidget *avatar(const store_analytics::RecentOrderItem &item, const QColor &textColour, QString *initialsShown,
                QWidget *parent) {
    auto *circle = new QWidget(parent);
    circle->setFixedSize(36, 36);
    circle->setObjectName(QStringLiteral("recentOrderAvatar"));
    // The object name selector limits the style to the circle. Without it the child label would
    // inherit the background and the rounded corners.
    circle->setStyleSheet(QStringLiteral("#recentOrderAvatar { background: %1; border-radius: 18px; }")
                              .arg(rgba(colors().primary, 0.12)));
    auto *layout = new QVBoxLayout(circle);
    layout->setContentsMargins(0, 0, 0, 0);
    // A missing picture and one made of blanks are treated alike, and both lead to the initials.
    const QString picture = item.profilePicture.value_or(QString()).trimmed();
    if (!picture.isEmpty()) {
        AppNetworkImage::Options options;
        options.width = 36;
        options.height = 36;
        options.fit = ImageFit::cover;
        auto *image = new AppNetworkImage(picture, options, circle);
        image->setFixedSize(36, 36);
        // The round background of the circle does not clip its children, so the square image is
        // masked to the same 36 pixel circle.
        image->setMask(QRegion(0, 0, 36, 36, QRegion::Ellipse));
        layout->addWidget(image);
        return circle;
    }
    *initialsShown = store_analytics::overview_detail::recentOrderCustomerInitials(item);
    auto *initials = new QLabel(*initialsShown, circle);
    initials->setAlignment(Qt::AlignCenter);
    initials->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 13px;").arg(textColour.name()));
    layout->addWidget(initials);
    return circle;
}

} // namespace orders_panel_detail

namespace store_analytics::overview_detail {

// The order of this list is the order of the bar's segments and of the badges. Entries with a
// count of zero are kept, because the badges show them too. The "Delivered" entry takes its number
// from stats.completed.
QList<OrderStatusEntry> orderStatusEntries(const OrderStatusStats &stats) {
    const AppColorScheme &scheme = orders_panel_detail::colors();
    const QColor confirmedBackground = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    return {
        {QStringLiteral("Pending"), stats.pending, QColor(0xE6, 0x51, 0x00), QColor(0xFF, 0xF3, 0xE0)},
        {QStringLiteral("Confirmed"), stats.confirmed, scheme.primary, confirmedBackground},
        {QStringLiteral("Shipped"), stats.shipped, QColor(0x15, 0x65, 0xC0), QColor(0xE3, 0xF2, 0xFD)},
        {QStringLiteral("Delivered"), stats.completed, QColor(0x2E, 0x7D, 0x32), QColor(0xE8, 0xF5, 0xE9)},
        {QStringLiteral("Cancelled"), stats.cancelled, QColor(0xC6, 0x28, 0x28), QColor(0xFF, 0xEB, 0xEE)},
    };
}

// Maps pairs of status words to one look, ignoring case, so "draft" looks like "pending" and
// "posted" like "shipped". Unknown words get grey. This is a separate palette from
// orderStatusEntries: shipped is purple in a row but blue in the status card, so a change to one
// does not reach the other.
OrderStatusColors recentOrderStatusColors(const QString &status) {
    const QString s = status.toLower();
    if (s == QLatin1String("pending") || s == QLatin1String("draft")) return {QColor(0xE6, 0x51, 0x00), QColor(0xFF, 0xF3, 0xE0)};
    if (s == QLatin1String("confirmed") || s == QLatin1String("approved"))
        return {QColor(0x15, 0x65, 0xC0), QColor(0xE3, 0xF2, 0xFD)};
    if (s == QLatin1String("shipped") || s == QLatin1String("posted")) return {QColor(0x6A, 0x1B, 0x9A), QColor(0xF3, 0xE5, 0xF5)};
    if (s == QLatin1String("completed") || s == QLatin1String("delivered"))
        return {QColor(0x2E, 0x7D, 0x32), QColor(0xE8, 0xF5, 0xE9)};
    if (s == QLatin1String("cancelled")) return {QColor(0xC6, 0x28, 0x28), QColor(0xFF, 0xEB, 0xEE)};
    return {QColor(0x66, 0x70, 0x85), QColor(0xF5, 0xF5, 0xF5)};
}

// The order number is used exactly as received. Without one, the id "9f8e7d6c5b" is shown as
// "#9f8e7d6c".
QString recentOrderTitle(const RecentOrderItem &item) {
    if (!item.orderNumber.isEmpty()) return item.orderNumber;
    return u'#' + orders_panel_detail::firstCharacters(item.id, 8);
}

// The first field with visible text wins, in the order name, phone, e-mail. A guest with the id
// "c0ffee42" gets the guest text and " #c0ffee", which tells several guests apart in one list.
QString recentOrderCustomerDisplayName(const RecentOrderItem &item) {
    for (const QString *text : {&item.customerName, &item.customerPhone, &item.customerEmail}) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    const QString guest = i18n(QStringLiteral("seller.overview.recent_orders_guest"));
    if (item.customerId.isEmpty()) return guest;
    return guest + QStringLiteral(" #") + orders_panel_detail::firstCharacters(item.customerId, 6);
}

// Two or more words give the first letters of the first two, so "Omar Said Ali" becomes "OS"; a
// single word such as "omar" gives "OM". The question mark keeps the circle from being blank when
// there is no text at all.
QString recentOrderCustomerInitials(const RecentOrderItem &item) {
    // E-mail before phone here, unlike the display name.
    QString source = item.customerName.trimmed();
    if (source.isEmpty()) source = item.customerEmail.trimmed();
    if (source.isEmpty()) source = item.customerPhone.trimmed();
    if (source.isEmpty()) return QStringLiteral("?");
    const QStringList parts = source.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.size() >= 2) return (parts[0].left(1) + parts[1].left(1)).toUpper();
    return source.left(2).toUpper();
}

// The date comes first, then at most one contact, then the payment status as received. Blank parts
// are left out before joining, so no doubled bullets appear: an order with a name, a phone and no
// payment status gives "Mar 5, 14:07 • 0100".
QString recentOrderSubtitle(const RecentOrderItem &item, const QString &formattedDate) {
    QStringList parts{formattedDate};
    // Without a name the contact is already the display name.
    if (!item.customerName.trimmed().isEmpty()) {
        const QString phone = item.customerPhone.trimmed();
        const QString email = item.customerEmail.trimmed();
        if (!phone.isEmpty()) parts << phone;
        else if (!email.isEmpty()) parts << email;
    }
    const QString payment = item.paymentStatus.trimmed();
    if (!payment.isEmpty()) parts << payment;
    return parts.join(QStringLiteral(" \u2022 "));
}

// The time is moved to the machine's time zone first, which can change the day: 22:30 UTC on March
// 5 reads "Mar 6, 00:30" two hours east of it. The year is not shown.
QString recentOrderDateText(const QDateTime &createdAt) {
    // Month names in English like the summary's range, whatever the machine's locale.
    return QLocale(QLocale::English).toString(createdAt.toLocalTime(), QStringLiteral("MMM d, HH:mm"));
}

// No value means no badge at all, which differs from a badge with empty text. Channels other than
// these two end there.
std::optional<QString> recentOrderChannelLabel(const QString &channel) {
    const QString c = channel.toLower();
    if (c == QLatin1String("online")) return i18n(QStringLiteral("seller.overview.query_type.online"));
    if (c == QLatin1String("pos")) return i18n(QStringLiteral("seller.overview.query_type.pos"));
    return std::nullopt;
}

// Lowers the rest as well as raising the first letter, so "PENDING" becomes "Pending". Other
// characters stay, so "in_transit" becomes "In_transit".
QString capitalizeStatus(const QString &status) {
    if (status.isEmpty()) return status;
    return status.left(1).toUpper() + status.mid(1).toLower();
}

// Everything is created here, from top to bottom, and the state is not kept.
OrdersPanel::OrdersPanel(const StoreOrdersLoaded &state, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ordersPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildStatusCard(state.stats));
    column->addSpacing(16);
    column->addWidget(sectionHeader(i18n(QStringLiteral("seller.overview.recent_orders_title")), this));
    column->addSpacing(10);
    column->addWidget(buildRecentList(state.recentOrders));
}

QString OrdersPanel::totalText() const { return totalText_; }

QWidget *OrdersPanel::buildStatusCard(const OrderStatusStats &stats) {
    auto *card = new CardContainer(this);
    card->setObjectName(QStringLiteral("orderStatusCard"));
    const QList<OrderStatusEntry> entries = orderStatusEntries(stats);
    int sum = 0;
    // The total is the sum of the five counts rather than a figure of its own, so it agrees with
    // the badges and with the bar's segments.
    for (const auto &entry : entries) sum += entry.count;

    auto *header = new QHBoxLayout();
    auto *title = new QLabel(i18n(QStringLiteral("seller.overview.order_stats_title")), card);
    title->setStyleSheet(QStringLiteral("color: #1D2939; font-size: 13px; font-weight: 600;"));
    totalText_ = QStringLiteral("Total: ") + QString::number(sum);
    auto *total = new QLabel(totalText_, card);
    total->setObjectName(QStringLiteral("orderStatusTotal"));
    total->setStyleSheet(QStringLiteral("color: #667085; font-size: 12px; font-weight: 600;"));
    header->addWidget(title, 1);
    header->addWidget(total);
    card->body()->addLayout(header);

    // When all counts are zero the bar is left out and segments_ stays empty, while the badges
    // below still appear with their zeros.
    if (sum > 0) {
        for (const auto &entry : entries)
            if (entry.count > 0) segments_.append({entry.main, entry.count});
        card->body()->addSpacing(12);
        card->body()->addWidget(new orders_panel_detail::StatusBar(segments_, card));
    }

    // A wrapping row: badges flow onto a second line in a narrow card.
    auto *badges = new QWidget(card);
    auto *grid = new QGridLayout(badges);
    grid->setContentsMargins(0, 12, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    // The grid has three columns at any width: the five entries fill one row of three and one of
    // two, so index 4 lands in row 1, column 1. badges_ keeps the text without the leading dot.
    for (int i = 0; i < entries.size(); ++i) {
        const auto &entry = entries[i];
        const QString text = entry.label + u' ' + QString::number(entry.count);
        badges_ << text;
        auto *badge = orders_panel_detail::pill(QStringLiteral("\u25CF ") + text, entry.main, entry.background, badges);
        badge->setObjectName(QStringLiteral("orderStatusBadge"));
        grid->addWidget(badge, i / 3, i % 3, Qt::AlignLeft);
    }
    // Column 3 holds no badge. Giving it the stretch lets it soak up the spare width, so the
    // badges stay packed to the left.
    grid->setColumnStretch(3, 1);
    card->body()->addWidget(badges);
    return card;
}

QWidget *OrdersPanel::buildRecentList(const QList<RecentOrderItem> &orders) {
    if (orders.isEmpty()) {
        // The flag is set on this path alone; rows_ stays empty here, and the card holds just the
        // message.
        emptyList_ = true;
        auto *card = new CardContainer(this);
        card->setObjectName(QStringLiteral("recentOrdersEmpty"));
        auto *text = new QLabel(i18n(QStringLiteral("seller.overview.recent_orders_empty")), card);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: #667085; font-size: 12px;"));
        card->body()->addWidget(text);
        return card;
    }
    auto *box = new CardContainer(this);
    box->setObjectName(QStringLiteral("recentOrdersList"));
    // Rows and dividers set their own side insets, so the card adds none.
    box->body()->setContentsMargins(0, 4, 0, 4);
    box->body()->setSpacing(0);
    // Takes the first orders in the sequence received, without sorting, and drops what lies beyond
    // kMaxRows.
    const int shown = std::min<int>(int(orders.size()), kMaxRows);
    for (int i = 0; i < shown; ++i) {
        const RecentOrderItem &item = orders[i];
        if (i) {
            auto *divider = new QWidget(box);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: #EEF0F3;"));
            auto *inset = new QHBoxLayout();
            inset->setContentsMargins(16, 0, 16, 0);
            inset->addWidget(divider);
            box->body()->addLayout(inset);
        }
        const OrderStatusColors statusColors = recentOrderStatusColors(item.status);
        // The row's texts are gathered first and most of the widgets below read from this record,
        // which keeps rows_ in step with the screen. The initials start empty because avatar()
        // decides whether there are any.
        RecentOrderRowView view{recentOrderTitle(item),
                                recentOrderChannelLabel(item.channel),
                                recentOrderCustomerDisplayName(item),
                                recentOrderSubtitle(item, recentOrderDateText(item.createdAt)),
                                summaryMoneyText(item.total),
                                capitalizeStatus(item.status),
                                statusColors.main,
                                {}};

        auto *row = new QWidget(box);
        row->setObjectName(QStringLiteral("recentOrderRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(12);
        // Has to run before the view is appended to rows_, because it may still write the initials
        // and the list stores a copy. The initials are drawn in the order's status colour.
        line->addWidget(orders_panel_detail::avatar(item, statusColors.main, &view.initials, row), 0, Qt::AlignVCenter);

        auto *middle = new QVBoxLayout();
        middle->setSpacing(2);
        auto *titleRow = new QHBoxLayout();
        titleRow->setSpacing(6);
        titleRow->addWidget(new overview_detail::ElidedText(view.title, QColor(0x10, 0x18, 0x28), 13, true, row));
        if (view.channelLabel) {
            // A label exists for just two channels, so inside this block anything that is not
            // "pos" is "online". The same test in lower case keeps label and colour in agreement.
            const QColor badgeColour = item.channel.toLower() == QLatin1String("pos") ? QColor(0x2E, 0x7D, 0x32)
                                                                                       : QColor(0x15, 0x65, 0xC0);
            auto *badge = orders_panel_detail::pill(*view.channelLabel, badgeColour,
                                                    orders_panel_detail::withOpacity(badgeColour, 0.12), row);
            badge->setObjectName(QStringLiteral("recentOrderChannel"));
            titleRow->addWidget(badge);
        }
        titleRow->addStretch(1);
        middle->addLayout(titleRow);
        middle->addWidget(new overview_detail::ElidedText(view.customer, QColor(0x34, 0x40, 0x54), 12, false, row));
        middle->addWidget(new overview_detail::ElidedText(view.subtitle, QColor(0x98, 0xA2, 0xB3), 11, false, row));
        // The middle column takes the leftover width, so long titles and contacts are squeezed
        // while the amount and status on the right keep their size.
        line->addLayout(middle, 1);

        auto *right = new QVBoxLayout();
        right->setSpacing(4);
        auto *total = new QLabel(view.total, row);
        total->setAlignment(Qt::AlignRight);
        total->setStyleSheet(QStringLiteral("color: #101828; font-weight: bold; font-size: 13px;"));
        right->addWidget(total, 0, Qt::AlignRight);
        auto *chip = orders_panel_detail::pill(view.statusText, statusColors.main, statusColors.background, row);
        chip->setObjectName(QStringLiteral("recentOrderStatus"));
        right->addWidget(chip, 0, Qt::AlignRight);
        line->addLayout(right);

        box->body()->addWidget(row);
        // Appended once the row is complete, so rows_ has one entry per visible row, in the same
        // order.
        rows_.append(view);
    }
    return box;
}

} // namespace store_analytics::overview_detail

#include "moc_orders_panel.cpp"
