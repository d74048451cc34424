/*
 * Builds the widgets of the seller's plan page out of plain status, plan, usage and invoice
 * values. The cards read their data once, in the constructor, and offer no setter, so a change of
 * state is shown by building a new card. Small helpers supply the translated text, glyph labels
 * and framed panels, while the tier functions keep colour and icon the same wherever a tier
 * appears. What the user asks for leaves through a callback given to the constructor or, for the
 * unpaid invoice, through a signal; the cards themselves change no subscription.
 */
#include "feature/subscription/presentation/seller_plan_cards.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/icon_font.h"
#include "feature/subscription/presentation/plan_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace subscription {

namespace seller_plan_cards_detail {

// Looks the text up under the "subscription." prefix, so st("past_due") asks for
// "subscription.past_due". The key goes through QLatin1String and so has to be Latin-1.
QString st(const char *key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("subscription.") + QLatin1String(key), args);
}

// The glyph is drawn to a pixmap at `size` and the label is fixed to the same square, so a layout
// with spare room cannot stretch it or shift the text beside it.
QLabel *glyphLabel(QChar glyph, const QColor &color, int size, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setPixmap(materialGlyphIcon(glyph, color, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

// Wrapping lets a long translation grow downwards instead of forcing the card wider.
QLabel *wrapped(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// `name` becomes the object name, by which the badge can be found among the card's other labels.
QLabel *pillBadge(const QString &name, const QString &text, const QColor &color, QWidget *parent) {
    auto *badge = new QLabel(text, parent);
    badge->setObjectName(name);
    badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; border-radius: 10px; padding: 2px 10px;"
                                        " font-size: 11px; font-weight: 700; }")
                             .arg(color.name()));
    // Maximum caps the width at the size hint. Without it the pill would stretch across its
    // column, as under the plan name in SellerPlanCard.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return badge;
}

// `name` serves both as object name and as the "#name" selector. That ties the border and
// background to the frame itself; a rule without a selector would also reach the labels inside it.
// Two frames may share a name, since each carries its own style sheet.
void panelStyle(QFrame *frame, const QString &name, const QString &background, const QString &border, int width = 1) {
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    // The two-string arg() fills %1 and %2 in one pass, then the width takes %3 and the border
    // colour %4, so the order of the calls matters. The defaults of a white card give "border: 1px
    // solid #E0E0E0".
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 14px; }")
                             .arg(name, background)
                             .arg(width)
                             .arg(border));
}

// Spelled out as rgba() because QColor::name() gives #RRGGBB and would lose the alpha. `alpha`
// runs from 0 to 255: the fallback tier colour with 28 becomes "rgba(96, 125, 139, 28)", about 11
// % opaque.
QString tint(const QColor &color, int alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

} // namespace seller_plan_cards_detail

// The comparison is exact and case-sensitive. "basic", an empty string and any tier not listed
// here fall through to the grey-blue, so an unfamiliar tier still gets a usable card.
// sellerTierGlyph falls back the same way, and a new tier needs a branch in both.
QColor sellerTierColor(const QString &tier) {
    if (tier == QLatin1String("premium")) return QColor(0x7B, 0x1F, 0xA2);
    if (tier == QLatin1String("pro")) return QColor(0x15, 0x65, 0xC0);
    return QColor(0x60, 0x7D, 0x8B);
}

QChar sellerTierGlyph(const QString &tier) {
    if (tier == QLatin1String("premium")) return QChar(0xE7AF);  // workspace_premium
    if (tier == QLatin1String("pro")) return QChar(0xEB9B);      // rocket_launch
    return QChar(0xEA12);                                        // storefront
}

// The conversion to local time comes before formatting, so the day shown can differ from the UTC
// day: 23:30 UTC on the 4th reads as the 5th two hours east.
QString sellerPlanDate(const QDateTime &when, const QString &pattern) {
    return QLocale(Localization::instance().languageCode()).toString(when.toLocalTime(), pattern);
}

// Reads the light scheme directly instead of asking which theme is active; the panels here have
// fixed light backgrounds as well.
QColor sellerPrimaryColor() { return AppColorScheme::light().primary; }

QString sellerPlanPrice(double usd) { return MoneyFormatter::formatUsd(usd); }

// Does not look at whether the store is actually overdue: whoever creates the banner decides that.
// The status supplies just the optional end of the grace period.
SellerPastDueBanner::SellerPastDueBanner(const StoreSubscriptionStatus &status, QWidget *parent) : QFrame(parent) {
    namespace d = seller_plan_cards_detail;
    d::panelStyle(this, QStringLiteral("SellerPastDueBanner"), QStringLiteral("#FFF3E0"), QStringLiteral("#FFB74D"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->addWidget(d::glyphLabel(QChar(0xE002), QColor(0xEF, 0x6C, 0x00), 22, this), 0, Qt::AlignTop);
    // With a grace date the text names the day, without the year; with none a general wording is
    // used, so the empty optional is not dereferenced.
    const QString text = status.graceUntil
                             ? d::st("past_due_until", {{QStringLiteral("date"), sellerPlanDate(*status.graceUntil, QStringLiteral("dd MMM"))}})
                             : d::st("past_due");
    auto *label = d::wrapped(text, QStringLiteral("color: #E65100; font-weight: 600;"), this);
    label->setObjectName(QStringLiteral("pastDueText"));
    layout->addWidget(label, 1);
}

SellerCurrentPlanCard::SellerCurrentPlanCard(const StoreSubscriptionStatus &status, const QList<StorePlanDef> &plans,
                                             std::function<void()> onCancelRenewal, QWidget *parent)
    : QFrame(parent) {
    namespace d = seller_plan_cards_detail;
    const QColor color = sellerTierColor(status.tier);
    d::panelStyle(this, QStringLiteral("SellerCurrentPlanCard"), d::tint(color, 28), d::tint(color, 90));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(d::glyphLabel(sellerTierGlyph(status.tier), color, 32, this));
    QString name = status.tier.toUpper();
    for (const auto &plan : plans)
        if (plan.tier == status.tier) {
            name = plan.name;
            break;
        }
    auto *title = new QLabel(name, this);
    title->setObjectName(QStringLiteral("currentPlanName"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; color: %1;").arg(color.name()));
    // The stretch gives the title all the spare width and so pushes the badge to the right edge.
    top->addWidget(title, 1);
    top->addWidget(d::pillBadge(QStringLiteral("currentPlanBadge"), d::st("current_plan"), color, this), 0, Qt::AlignVCenter);
    layout->addLayout(top);
    // Taken from the reported status, whereas `ended` below compares the period's end with the
    // clock. The two are independent, so the date line and the "plan ended" note can appear
    // together or one without the other.
    const bool expired = status.status == QLatin1String("expired");
    if (status.currentPeriodEnd) {
        // A date gone by is said as such: the period neither renews nor ends on it any more.
        const bool ended = *status.currentPeriodEnd <= QDateTime::currentDateTimeUtc();
        const QVariantMap args{{QStringLiteral("date"), sellerPlanDate(*status.currentPeriodEnd)}};
        // A past date wins over autoRenew: "renews_on" needs an end still ahead and renewal
        // switched on, and "expires_on" is left for an end ahead without renewal. Both instants
        // compare correctly whatever time zone the end carries.
        auto *period = d::wrapped(d::st(ended ? "ended_on" : status.autoRenew ? "renews_on" : "expires_on", args),
                                  QStringLiteral("color: %1;").arg(ended ? QStringLiteral("#C62828") : QStringLiteral("#424242")), this);
        period->setObjectName(QStringLiteral("periodText"));
        layout->addWidget(period);
    }
    if (expired) {
        auto *note = d::wrapped(d::st("plan_ended"), QStringLiteral("color: #C62828; font-weight: 600;"), this);
        note->setObjectName(QStringLiteral("planEndedText"));
        layout->addWidget(note);
    }
    // For the basic tier, or once renewal is off, no button is made and cancel_ stays null, which
    // is what cancelRenewalButton() reports.
    if (status.tier != QLatin1String("basic") && status.autoRenew) {
        cancel_ = new QPushButton(d::st("cancel_renewal"), this);
        cancel_->setObjectName(QStringLiteral("cancelRenewalButton"));
        cancel_->setFlat(true);
        cancel_->setCursor(Qt::PointingHandCursor);
        cancel_->setStyleSheet(QStringLiteral("QPushButton { color: #C62828; font-weight: 600; border: none; padding: 4px 0; text-align: left; }"));
        // The lambda holds its own copy of the callback, as the constructor's parameter is gone by
        // the time of a click. The test matters because calling an empty std::function throws.
        connect(cancel_, &QPushButton::clicked, this, [onCancelRenewal] {
            if (onCancelRenewal) onCancelRenewal();
        });
        layout->addWidget(cancel_, 0, Qt::AlignLeft);
    }
}

// The caller passes `ratio` next to `used` and `limit`, and the meter does not check that they
// agree: the ratio drives bar and colour, while the other two drive the text.
SellerUsageMeter::SellerUsageMeter(QChar glyph, const QString &label, int used, std::optional<int> limit,
                                   std::optional<double> ratio, QWidget *parent)
    : QWidget(parent) {
    namespace d = seller_plan_cards_detail;
    // The bound is inclusive: 0.8 already counts as high, 0.79 does not.
    const bool high = ratio && *ratio >= 0.8;
    // Three cases: a known ratio is used as it is; a limit without a ratio leaves the bar empty;
    // no limit at all fills 12 % of the track, so that an unlimited quota does not look like an
    // unused one.
    fill_ = ratio ? *ratio : (limit ? 0.0 : 0.12);
    // Green stands for "no ratio", orange for a high one and the primary colour for the rest. The
    // figure's text turns orange on the same `high` flag, so the bar and the number change
    // together.
    barColor_ = !ratio ? QColor(0x4C, 0xAF, 0x50) : (high ? QColor(0xFF, 0x98, 0x00) : sellerPrimaryColor());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 14);  // room for the bar
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(d::glyphLabel(glyph, QColor(0x61, 0x61, 0x61), 18, this));
    auto *caption = new QLabel(label, this);
    caption->setWordWrap(true);
    row->addWidget(caption, 1);
    figure_ = new QLabel(QString::number(used) + QStringLiteral(" / ") +
                             (limit ? QString::number(*limit) : d::st("unlimited")),
                         this);
    figure_->setObjectName(QStringLiteral("usageFigure"));
    figure_->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(high ? QStringLiteral("#EF6C00") : QStringLiteral("#212121")));
    row->addWidget(figure_);
    layout->addLayout(row);
    // Strictly more than the limit: 50 of 50 adds nothing, while 52 of 50 reports a limit of 50
    // and an excess of 2. Otherwise over_ stays null.
    if (limit && used > *limit) {
        over_ = d::wrapped(d::st("usage_over", {{QStringLiteral("limit"), QString::number(*limit)},
                                                 {QStringLiteral("over"), QString::number(used - *limit)}}),
                           QStringLiteral("color: #C62828; font-size: 12px;"), this);
        over_->setObjectName(QStringLiteral("usageOverText"));
        layout->addWidget(over_);
    }
}

// A bar 6 pixels thick and 2 above the edge takes 8 of the 14 pixels the layout keeps free at the
// bottom. A thicker or higher bar needs a larger margin there, or it runs into the text.
void SellerUsageMeter::paintEvent(QPaintEvent *) { paintMeterBar(this, 6, 2, fill_, barColor_); }

// Limits and ratios come straight from PlanUsage and may be empty, a case the meters handle. Both
// meters are of the same class, so their object names are what tells them apart.
SellerUsageCard::SellerUsageCard(const PlanUsage &usage, QWidget *parent) : QFrame(parent) {
    namespace d = seller_plan_cards_detail;
    d::panelStyle(this, QStringLiteral("SellerUsageCard"), QStringLiteral("white"), QStringLiteral("#E0E0E0"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(10);
    auto *title = new QLabel(d::st("usage_title"), this);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px;"));
    layout->addWidget(title);
    auto *products = new SellerUsageMeter(QChar(0xE1A1), d::st("usage_products"), usage.products, usage.productLimit,
                                          usage.productRatio(), this);
    products->setObjectName(QStringLiteral("productsMeter"));
    layout->addWidget(products);
    auto *notifications = new SellerUsageMeter(QChar(0xEF49), d::st("usage_notifications"), usage.followerNotifications,
                                               usage.followerNotificationLimit, usage.notificationRatio(), this);
    notifications->setObjectName(QStringLiteral("notificationsMeter"));
    layout->addWidget(notifications);
}

// The whole card is the click target, hence the hand cursor on the frame and the arrow glyph at
// the end instead of a button.
SellerPendingInvoiceCard::SellerPendingInvoiceCard(const PlanInvoice &invoice, QWidget *parent) : QFrame(parent) {
    namespace d = seller_plan_cards_detail;
    d::panelStyle(this, QStringLiteral("SellerPendingInvoiceCard"), QStringLiteral("#FFF8E1"), QStringLiteral("#FFCA28"));
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    layout->addWidget(d::glyphLabel(QChar(0xEF6E), QColor(0xFF, 0x8F, 0x00), 26, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = d::wrapped(d::st("pending_invoice", {{QStringLiteral("tier"), invoice.tier.toUpper()}}),
                             QStringLiteral("font-weight: 700; color: #5D4037;"), this);
    title->setObjectName(QStringLiteral("pendingInvoiceTitle"));
    texts->addWidget(title);
    texts->addWidget(d::wrapped(d::st("pending_invoice_hint"), QStringLiteral("color: #6D4C41;"), this));
    layout->addLayout(texts, 1);
    layout->addWidget(d::glyphLabel(QChar(0xE5CC), QColor(0x8D, 0x6E, 0x63), 22, this));
}

// Plain labels ignore mouse events and Qt hands those on to the parent, so a click on the text or
// an icon arrives here too. Qt also delivers the release to the widget that was pressed, even when
// the pointer has left it; the rect() test lets the user call off a click by dragging away.
void SellerPendingInvoiceCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

// The button depends on two questions asked in order: is this the store's tier, and does the plan
// cost anything. current_ is set in the initializer list because the frame's style already needs
// it.
SellerPlanCard::SellerPlanCard(const StorePlanDef &plan, const StoreSubscriptionStatus &status, bool isSubmitting,
                               std::function<void()> onUpgrade, QWidget *parent)
    : QFrame(parent), current_(plan.tier == status.tier) {
    namespace d = seller_plan_cards_detail;
    const QColor color = sellerTierColor(plan.tier);
    d::panelStyle(this, QStringLiteral("SellerPlanCard"), QStringLiteral("white"),
                  current_ ? color.name() : QStringLiteral("#E0E0E0"), current_ ? 2 : 1);
    // Makes the tier readable from outside, since all plan cards share one object name.
    setProperty("tier", plan.tier);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(d::glyphLabel(sellerTierGlyph(plan.tier), color, 26, this), 0, Qt::AlignTop);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    auto *name = new QLabel(plan.name, this);
    name->setObjectName(QStringLiteral("planName"));
    name->setWordWrap(true);
    name->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800; color: %1;").arg(color.name()));
    nameColumn->addWidget(name);
    // Tied to the tier key, not to anything in the catalogue entry.
    if (plan.tier == QLatin1String("pro"))
        nameColumn->addWidget(d::pillBadge(QStringLiteral("popularBadge"), d::st("popular"), QColor(0xFF, 0x8F, 0x00), this));
    header->addLayout(nameColumn, 1);
    auto *priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(0);
    // A price of exactly zero reads as "free", and the "per month" line below is left out by the
    // same test.
    auto *price = new QLabel(plan.monthlyPrice != 0.0 ? sellerPlanPrice(plan.monthlyPrice) : d::st("free"), this);
    price->setObjectName(QStringLiteral("planPrice"));
    price->setAlignment(Qt::AlignRight);
    price->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    priceColumn->addWidget(price);
    if (plan.monthlyPrice != 0.0) {
        auto *per = new QLabel(d::st("per_month"), this);
        per->setAlignment(Qt::AlignRight);
        per->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
        priceColumn->addWidget(per);
    }
    header->addLayout(priceColumn);
    layout->addLayout(header);

    for (const auto &highlight : plan.highlights) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(d::glyphLabel(QChar(0xE5CA), color, 18, this), 0, Qt::AlignTop);
        auto *text = new QLabel(highlight, this);
        text->setObjectName(QStringLiteral("planHighlight"));
        text->setWordWrap(true);
        line->addWidget(text, 1);
        layout->addLayout(line);
    }

    // Checked before the price, so the store's own paid plan shows a disabled label and no
    // upgrade. A free plan that is not current matches neither branch and gets no button.
    if (current_) {
        action_ = new QPushButton(d::st("current_plan"), this);
        action_->setEnabled(false);
        action_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #BDBDBD; border-radius: 8px; padding: 10px; color: #757575; background: transparent; }"));
    } else if (plan.monthlyPrice != 0.0) {
        // While submitting the caption is empty because the spinner takes its place in the middle
        // of the button.
        action_ = new QPushButton(isSubmitting ? QString() : d::st("upgrade_to", {{QStringLiteral("tier"), plan.name}}), this);
        action_->setEnabled(!isSubmitting);
        action_->setCursor(Qt::PointingHandCursor);
        // The disabled rule keeps the tier colour at alpha 140, about 55 %, so the white spinner
        // still stands out.
        action_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; padding: 10px;"
                                              " font-weight: 700; } QPushButton:disabled { background: %2; }")
                                   .arg(color.name(), d::tint(color, 140)));
        if (isSubmitting) {
            auto *spin = new QHBoxLayout(action_);
            spin->setContentsMargins(0, 0, 0, 0);
            spin->addWidget(new BusySpinner(18, Qt::white, action_), 0, Qt::AlignCenter);
        }
        // A disabled button does not emit clicked() for the user's clicks, so a card built with
        // isSubmitting cannot start a second upgrade.
        connect(action_, &QPushButton::clicked, this, [onUpgrade] {
            if (onUpgrade) onUpgrade();
        });
    }
    // action_ is still null for a free plan that is not current.
    if (action_) {
        action_->setObjectName(QStringLiteral("planAction"));
        action_->setMinimumHeight(42);
        layout->addWidget(action_);
    }
}

} // namespace subscription

#include "moc_seller_plan_cards.cpp"
