/*
 * Turns one StoreCustomersLoaded into a finished widget column: key figures with retention bars,
 * then a ranked list whose bars compare a customer's spend with the largest one. Free functions
 * hold the text, share and colour rules and touch no widgets; the helpers in
 * customers_panel_detail build small pieces, and the tile and panel constructors put them
 * together. Data flows one way, from the state through those functions into labels and the fields
 * behind the accessors. Nothing here updates a built panel, so new figures need a new one. Qt
 * parents own the widgets; the stored pointers merely refer to them.
 */
#include "feature/store_analytics/presentation/pages/customers_panel.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "feature/store_analytics/presentation/pages/overview_sections.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace store_analytics {

namespace customers_panel_detail {

// Built on the first call and then shared by reference. It is the light scheme whatever theme the
// application runs in, so the panel's colours do not follow a theme change.
const AppColorScheme &panelColors() {
    static const AppColorScheme scheme = AppColorScheme::light();
    return scheme;
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

// Style sheets need this form for a translucent colour, because QColor::name() writes #rrggbb and
// drops the alpha. The alpha goes out as a whole number from 0 to 255.
QString rgba(const QColor &colour) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

// A rounded track with a rounded fill up to its share (0..1).
class ShareBar final : public QWidget {
public:
    // The share is clamped here, so callers may pass a raw ratio: 6 of 5 customers gives 1.2 and
    // draws a full bar instead of running past the track.
    ShareBar(double share, QColor fill, QColor track, int height, QWidget *parent)
        : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)), fill_(fill), track_(track) {
        setFixedHeight(height);
        setObjectName(QStringLiteral("shareBar"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const qreal radius = height() / 2.0;
        p.setBrush(track_);
        p.drawRoundedRect(QRectF(rect()), radius, radius);
        // Leaves just the track for a share of zero. Without this return the minimum width below
        // would still draw a dot of fill.
        if (share_ <= 0) return;
        p.setBrush(fill_);
        // The fill is at least as wide as it is high, so its round ends keep their shape. In a bar
        // 300 wide and 8 high, a share of 0.01 would be 3 pixels and is drawn as an 8 pixel
        // circle.
        p.drawRoundedRect(QRectF(0, 0, std::max(qreal(height()), width() * share_), height()), radius, radius);
    }

private:
    double share_;
    QColor fill_, track_;
};

// A cut name or subtitle shows whole on hover.
QWidget *elidedLabel(const QString &text, QColor colour, int pixelSize, bool bold, QWidget *parent) {
    auto *label = new overview_detail::ElidedText(text, colour, pixelSize, bold, parent);
    // An explicit minimum lets the layout squeeze the label to almost nothing; a long text then
    // gets cut instead of widening the whole row.
    label->setMinimumWidth(1);
    label->setToolTip(text);
    return label;
}

QLabel *styledLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

// One figure above its caption. The caption wraps, so a long translation grows downwards and does
// not push the neighbouring figures aside.
QWidget *kpi(const QString &label, const QString &value, const QColor &colour, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *valueLabel = styledLabel(value, QStringLiteral("color: %1; font-size: 20px; font-weight: bold;").arg(colour.name()), box);
    valueLabel->setObjectName(QStringLiteral("customerKpiValue"));
    valueLabel->setAlignment(Qt::AlignCenter);
    auto *caption = styledLabel(label, QStringLiteral("color: #667085; font-size: 11px;"), box);
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    column->addWidget(valueLabel);
    column->addWidget(caption);
    return box;
}

// The label takes the spare width, which holds the percentage at the right edge above the end of
// the bar. Text and bar share one colour, and the track is that colour at 12 percent.
QWidget *retentionBar(const overview_detail::RetentionLineView &line, const QColor &colour, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("retentionBar"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *row = new QHBoxLayout();
    row->addWidget(styledLabel(line.label, QStringLiteral("color: #344054; font-size: 12px;"), box), 1);
    row->addWidget(styledLabel(line.percentText,
                               QStringLiteral("color: %1; font-size: 12px; font-weight: bold;").arg(colour.name()), box));
    column->addLayout(row);
    column->addWidget(new ShareBar(line.share, colour, withAlpha(colour, 0.12), 8, box));
    return box;
}

// A circle of the primary colour's tint with the picture clipped to it, or the initials.
class TopCustomerAvatar final : public QWidget {
public:
    static constexpr int kSide = 36;

    // A blank picture address counts as none. The initials label is created in both cases: as the
    // content when there is no picture, or ahead of time as the error widget of the image.
    TopCustomerAvatar(const TopCustomer &customer, QWidget *parent) : QWidget(parent) {
        setFixedSize(kSide, kSide);
        setObjectName(QStringLiteral("topCustomerAvatar"));
        const QString picture = customer.profilePicture ? customer.profilePicture->trimmed() : QString();
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        if (picture.isEmpty()) {
            layout->addWidget(initialsLabel(customer, this));
            // Returning here leaves picture_ null, which is how the tile reports an avatar made of
            // initials.
            return;
        }
        // A picture that cannot be had shows the initials as well.
        picture_ = new AppNetworkImage(picture,
                                       {.width = kSide, .height = kSide, .fit = ImageFit::cover,
                                        .errorWidget = initialsLabel(customer, nullptr)},
                                       this);
        // The disc painted by this widget lies behind the image and cannot clip a child, so the
        // image needs its own round mask to lose its corners.
        picture_->setMask(QRegion(0, 0, kSide, kSide, QRegion::Ellipse));
        layout->addWidget(picture_);
    }
    AppNetworkImage *picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(panelColors().primary, 0.12));
        p.drawEllipse(QRectF(rect()));
    }

private:
    // Static and without side effects on the avatar, so it can be called with a null parent for a
    // label that is handed on. The transparent background lets the tinted disc show through.
    static QLabel *initialsLabel(const TopCustomer &customer, QWidget *parent) {
        auto *label = styledLabel(topCustomerInitials(customer),
                                  QStringLiteral("color: %1; font-weight: bold; font-size: 13px; background: transparent;")
                                      .arg(panelColors().primary.name()),
                                  parent);
        label->setObjectName(QStringLiteral("topCustomerInitials"));
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(kSide, kSide);
        return label;
    }

    AppNetworkImage *picture_ = nullptr;
};

// The line sits in a wrapper because the list's own side margins are set to zero. The 16 pixel
// inset matches the side margins of TopCustomerTile, so lines and rows align.
QWidget *insetDivider(QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(16, 0, 16, 0);
    auto *line = new QFrame(box);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #EEF0F3; border: none;"));
    layout->addWidget(line);
    return box;
}

} // namespace customers_panel_detail

// Takes the first field that is not blank after trimming, so a name of spaces falls through to the
// phone. With no contact at all, the id "a1b2c3d4" gives the guest text followed by " #a1b2c3"; a
// shorter id appears whole.
QString topCustomerDisplayName(const TopCustomer &customer) {
    for (const QString *text : {&customer.name, &customer.phone, &customer.email}) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    const QString guest = i18n(QStringLiteral("seller.overview.top_customers_guest"));
    if (customer.id.isEmpty()) return guest;
    return guest + QStringLiteral(" #") + customer.id.left(6);
}

// The first two words give one letter each and later words are ignored: "Mona Ali Hassan" becomes
// "MA". A single word gives its first two characters, so "mona" becomes "MO" and a phone "0123"
// becomes "01".
QString topCustomerInitials(const TopCustomer &customer) {
    // E-mail before phone here, unlike the display name.
    QString source = customer.name.trimmed();
    if (source.isEmpty()) source = customer.email.trimmed();
    if (source.isEmpty()) source = customer.phone.trimmed();
    if (source.isEmpty()) return QStringLiteral("?");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = source.split(blanks, Qt::SkipEmptyParts);
    if (parts.size() >= 2) return (parts[0].left(1) + parts[1].left(1)).toUpper();
    return source.left(2).toUpper();
}

// The contact follows the display name's order, phone before e-mail, and at most one of them is
// added. With neither, the text ends after the order count and has no trailing separator.
QString topCustomerSubtitle(const TopCustomer &customer) {
    QString text = i18n(QStringLiteral("seller.overview.top_customers_orders"), {{QStringLiteral("count"), customer.orderCount}});
    // Without a name the contact already stands as the display name.
    if (customer.name.trimmed().isEmpty()) return text;
    QString contact = customer.phone.trimmed();
    if (contact.isEmpty()) contact = customer.email.trimmed();
    if (!contact.isEmpty()) text += QStringLiteral(" \u00B7 ") + contact;
    return text;
}

// The comparison ignores case but not surrounding blanks. The empty result is a signal as well:
// the tile builds no badge for it.
QString topCustomerTierLabel(const QString &customerType) {
    const QString tier = customerType.toLower();
    if (tier == QLatin1String("gold")) return i18n(QStringLiteral("seller.overview.top_customers_tier_gold"));
    if (tier == QLatin1String("platinum")) return i18n(QStringLiteral("seller.overview.top_customers_tier_platinum"));
    return {};
}

// Everything but platinum gets the gold tier's colour, unknown types included. The tile asks for
// it after topCustomerTierLabel returned a text, so there the fallback stands for gold.
QColor topCustomerTierColor(const QString &customerType) {
    return customerType.toLower() == QLatin1String("platinum") ? QColor(0x5E, 0x35, 0xB1) : QColor(0xF5, 0x7F, 0x17);
}

QString customerTotalText(int total) { return MoneyFormatter::formatNumber(total, 0); }

QString customerChurnText(double percent) { return MoneyFormatter::formatNumber(percent, 1) + u'%'; }

QString customerLtvText(double usd) { return QStringLiteral("$") + MoneyFormatter::formatNumber(usd, 0); }

QString topCustomerSpendText(double usd) { return QStringLiteral("$") + MoneyFormatter::formatNumber(usd, 2); }

// The guard covers a negative total as well as zero, and so keeps the division away from both.
double retentionShare(int count, int total) { return total < 1 ? 0.0 : double(count) / double(total); }

// Works from the uncapped share: 1 of 4 reads 25%, and 6 of 5 would read 120% while its bar stops
// at full.
QString retentionPercentText(int count, int total) {
    return MoneyFormatter::formatNumber(retentionShare(count, total) * 100, 0) + u'%';
}

// The negated test also catches a NaN, which "largest <= 0" would let through to the division. A
// spend of 50 against a largest of 200 gives 0.25, and a negative spend gives 0.
double spendShare(double spend, double largest) {
    if (!(largest > 0)) return 0.0;
    return std::clamp(spend / largest, 0.0, 1.0);
}

// Ranks count from 1. The first three get medal colours with a white number; any other value, 0
// included, gets the grey pair.
RankColors rankColors(int rank) {
    switch (rank) {
    case 1: return {QColor(0xFF, 0xD7, 0x00), Qt::white};
    case 2: return {QColor(0xC0, 0xC0, 0xC0), Qt::white};
    case 3: return {QColor(0xCD, 0x7F, 0x32), Qt::white};
    default: return {QColor(0xEE, 0xEE, 0xEE), QColor(0x66, 0x70, 0x85)};
    }
}

namespace overview_detail {

// The shown texts and the share are worked out before any widget exists, and the widgets are then
// filled from them, so the accessors agree with the screen. The customer is not kept after
// construction.
TopCustomerTile::TopCustomerTile(int rank, const TopCustomer &customer, double largestSpend, QWidget *parent)
    : QWidget(parent), rank_(rank), name_(topCustomerDisplayName(customer)), subtitle_(topCustomerSubtitle(customer)),
      tier_(topCustomerTierLabel(customer.customerType)), initials_(topCustomerInitials(customer)),
      share_(spendShare(customer.totalSpend, largestSpend)) {
    namespace detail = customers_panel_detail;
    setObjectName(QStringLiteral("topCustomerTile"));
    const QColor primary = detail::panelColors().primary;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(8);
    auto *row = new QHBoxLayout();
    row->setSpacing(12);

    const RankColors colours = rankColors(rank);
    auto *disc = detail::styledLabel(QString::number(rank),
                                     QStringLiteral("background: %1; color: %2; border-radius: 16px; font-weight: bold;")
                                         .arg(colours.disc.name(), colours.number.name()),
                                     this);
    disc->setObjectName(QStringLiteral("topCustomerRank"));
    // The fixed 32 pixel side belongs to the 16 pixel border radius in the style: change one
    // without the other and the disc is no longer a circle.
    disc->setFixedSize(32, 32);
    disc->setAlignment(Qt::AlignCenter);
    row->addWidget(disc);

    auto *avatar = new detail::TopCustomerAvatar(customer, this);
    // The image belongs to the avatar, itself a child of this tile, so the pointer lives as long
    // as the tile's children do. It is null when initials are shown.
    picture_ = avatar->picture();
    row->addWidget(avatar);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout();
    nameRow->setSpacing(6);
    // The badge follows the name; a long name gives way first.
    nameRow->addWidget(detail::elidedLabel(name_, QColor(0x10, 0x18, 0x28), 13, true, this));
    if (!tier_.isEmpty()) {
        const QColor badge = topCustomerTierColor(customer.customerType);
        auto *pill = detail::styledLabel(tier_,
                                         QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 1px 7px; "
                                                        "font-size: 10px; font-weight: bold;")
                                             .arg(detail::rgba(detail::withAlpha(badge, 0.12)), badge.name()),
                                         this);
        pill->setObjectName(QStringLiteral("topCustomerTierBadge"));
        nameRow->addWidget(pill, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width behind the badge, so the badge stays next to a short name instead
    // of drifting to the right.
    nameRow->addStretch(1);
    texts->addLayout(nameRow);
    texts->addWidget(detail::elidedLabel(subtitle_, QColor(0x66, 0x70, 0x85), 11, false, this));
    // The text column gets the remaining width, while the disc, avatar and spend keep their
    // natural size. Long names therefore give way before the amount does.
    row->addLayout(texts, 1);

    spend_ = detail::styledLabel(topCustomerSpendText(customer.totalSpend),
                                 QStringLiteral("color: %1; font-weight: bold; font-size: 13px;").arg(primary.name()), this);
    spend_->setObjectName(QStringLiteral("topCustomerSpend"));
    row->addWidget(spend_);
    column->addLayout(row);
    column->addWidget(new detail::ShareBar(share_, detail::withAlpha(primary, 0.6), detail::withAlpha(primary, 0.1), 5, this));
}

// Reads the label itself rather than a stored copy, so it returns what is on screen.
QString TopCustomerTile::spendText() const { return spend_->text(); }

CustomersPanel::CustomersPanel(const StoreCustomersLoaded &state, QWidget *parent) : QWidget(parent) {
    namespace detail = customers_panel_detail;
    setObjectName(QStringLiteral("customersPanel"));
    const CustomerStats &stats = state.stats;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *card = new CardContainer(this);
    card->setObjectName(QStringLiteral("customerStatsCard"));
    // The order ties three lists together: kpis_, labels and colours are read with the same index
    // below, and kpiTexts() hands the same order to callers. A new figure needs an entry in each
    // list and a higher loop bound.
    kpis_ = {customerTotalText(stats.total), customerChurnText(stats.churnRate), customerLtvText(stats.avgLtv)};
    auto *figures = new QHBoxLayout();
    figures->setSpacing(12);
    const char *labels[] = {"seller.overview.total_customers", "seller.overview.churn_rate", "seller.overview.avg_ltv"};
    const QColor colours[] = {QColor(0x2E, 0x7D, 0x32), QColor(0xC6, 0x28, 0x28), QColor(0x6A, 0x1B, 0x9A)};
    for (int i = 0; i < 3; ++i) figures->addWidget(detail::kpi(i18n(QLatin1String(labels[i])), kpis_[i], colours[i], card), 1);
    card->body()->addLayout(figures);
    // With no customers there is no share to show, so the divider and both bars are left out and
    // retention_ stays empty.
    if (stats.total > 0) {
        card->body()->addSpacing(12);
        auto *divider = new QFrame(card);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: #EEF0F3; border: none;"));
        card->body()->addWidget(divider);
        card->body()->addSpacing(12);
        // Derives label, percentage and share from the same count and total, so they cannot
        // disagree. For 2 of 8 the label ends in " (2)", the text is 25% and the share 0.25. The
        // reference to stats is good for the constructor's run, which is as long as the lambda is
        // used.
        const auto line = [&stats](const char *key, int count) {
            return RetentionLineView{i18n(QLatin1String(key)) + QStringLiteral(" (") + QString::number(count) + u')',
                                     retentionPercentText(count, stats.total), retentionShare(count, stats.total)};
        };
        retention_ = {line("seller.overview.new_customers", stats.newCustomers),
                      line("seller.overview.returning_customers", stats.returningCustomers)};
        card->body()->addWidget(detail::retentionBar(retention_[0], detail::panelColors().primary, card));
        card->body()->addSpacing(10);
        card->body()->addWidget(detail::retentionBar(retention_[1], QColor(0x15, 0x65, 0xC0), card));
    }
    column->addWidget(card);
    column->addSpacing(20);
    column->addWidget(sectionHeader(i18n(QStringLiteral("seller.overview.top_customers_title")), this));
    column->addSpacing(10);

    auto *list = new CardContainer(this);
    list->setObjectName(QStringLiteral("topCustomersList"));
    const QList<TopCustomer> &customers = state.topCustomers;
    empty_ = customers.isEmpty();
    if (empty_) {
        auto *text = detail::styledLabel(i18n(QStringLiteral("seller.overview.top_customers_empty")),
                                         QStringLiteral("color: #667085; font-size: 12px;"), list);
        text->setObjectName(QStringLiteral("topCustomersEmpty"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        list->body()->addWidget(text);
    } else {
        // The tiles and dividers bring their own side margins, so the card's are removed to avoid
        // indenting them twice.
        list->body()->setContentsMargins(0, 6, 0, 6);
        list->body()->setSpacing(0);
        // Starting from the first entry is allowed because the list is not empty here. The scan
        // covers the whole list, so the bars do not depend on it being sorted by spend.
        double largest = customers.first().totalSpend;
        for (const auto &customer : customers) largest = std::max(largest, customer.totalSpend);
        for (int i = 0; i < customers.size(); ++i) {
            if (i) list->body()->addWidget(detail::insetDivider(list));
            // The rank is simply the position in the received list, counted from 1. Nothing is
            // sorted here, and customers with equal spend still get different ranks.
            auto *tile = new TopCustomerTile(i + 1, customers[i], largest, list);
            tiles_.append(tile);
            list->body()->addWidget(tile);
        }
    }
    column->addWidget(list);
}

} // namespace overview_detail
} // namespace store_analytics

#include "moc_customers_panel.cpp"
