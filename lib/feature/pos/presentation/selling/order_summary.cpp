/*
 * Shows the amounts of the sale in labels that are built once and afterwards only refilled, shown
 * or hidden. A change of cart, payment, currency settings or language ends in rerender(), which
 * reads the current state of both cubits and passes them to render() together. Subtotal, discount,
 * tax and total are taken from the cart as they are; only the gap between cash and total and the
 * riel amounts are worked out here.
 */
#include "feature/pos/presentation/selling/order_summary.h"
#include "core/theme/app_theme.h"

#include "core/i18n/i18n.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pos {

namespace {

const QString kSummaryGreen = QStringLiteral("#2E7D32");

// Builds a row with a stretching label on the left and a value on the right, and hands the labels
// back through the pointers. labelOut may be null, valueOut may not, as it is written without a
// check. An empty labelKey leaves the label text to the caller. The value's object name is the
// row's plus "Value", as in "summaryTaxValue".
QWidget *summaryRow(const QString &labelKey, QLabel **labelOut, QLabel **valueOut, const char *name, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QString::fromLatin1(name));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *left = new QLabel(row);
    if (!labelKey.isEmpty()) setTranslatedText(left, labelKey);
    auto *right = new QLabel(row);
    right->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    right->setAlignment(Qt::AlignRight);
    line->addWidget(left, 1);
    line->addWidget(right);
    if (labelOut) *labelOut = left;
    *valueOut = right;
    return row;
}

} // namespace

// The empty result is also the signal to hide: render() shows a riel label only when its text is
// not empty.
QString OrderSummary::rielLine(double usd, const CurrencySettingsEntity &settings) {
    const auto riel = settings.khrTotalForUsd(usd);
    if (!riel) return {};
    return QStringLiteral("≈ ") + settings.formatAmount(*riel);
}

OrderSummary::OrderSummary(std::shared_ptr<CartCubit> cart, std::shared_ptr<PaymentCubit> payment,
                           CurrencySettingsEntity settings, QWidget *parent)
    : QWidget(parent), cart_(std::move(cart)), payment_(std::move(payment)), settings_(std::move(settings)) {
    setObjectName(QStringLiteral("OrderSummary"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(4);
    column->addWidget(summaryRow(QStringLiteral("pos.summary.subtotal"), nullptr, &subtotal_, "summarySubtotal", this));
    discountRow_ = summaryRow(QStringLiteral("pos.summary.discount"), nullptr, &discount_, "summaryDiscount", this);
    discount_->setStyleSheet(QStringLiteral("color:%1;").arg(kSummaryGreen));
    column->addWidget(discountRow_);
    taxRow_ = summaryRow(QStringLiteral("pos.summary.tax"), nullptr, &tax_, "summaryTax", this);
    column->addWidget(taxRow_);
    QLabel *pointsValue = nullptr;
    // No key is given because this label contains the number of points, so render() writes it; the
    // value beside it is a fixed text.
    pointsRow_ = summaryRow(QString(), &pointsLabel_, &pointsValue, "summaryPoints", this);
    setTranslatedText(pointsValue, QStringLiteral("pos.summary.applied"));
    pointsValue->setStyleSheet(QStringLiteral("color:%1;").arg(kSummaryGreen));
    column->addWidget(pointsRow_);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto *totalBox = new QFrame(this);
    totalBox->setObjectName(QStringLiteral("summaryTotalBox"));
    // The name selector keeps the background and the rounded corners on the box itself; without it
    // the style would reach the labels inside as well.
    totalBox->setStyleSheet(QStringLiteral("#summaryTotalBox{background:rgba(25,118,210,0.08);border-radius:10px;}"));
    auto *totalLine = new QHBoxLayout(totalBox);
    auto *totalLabel = new QLabel(totalBox);
    setTranslatedText(totalLabel, QStringLiteral("pos.cart.total"));
    totalLine->addWidget(totalLabel, 1);
    auto *figures = new QVBoxLayout;
    total_ = new QLabel(totalBox);
    total_->setObjectName(QStringLiteral("summaryTotal"));
    total_->setAlignment(Qt::AlignRight);
    QFont large = total_->font();
    large.setBold(true);
    large = scaledFont(large, 1.5);
    total_->setFont(large);
    figures->addWidget(total_);
    totalRiel_ = new QLabel(totalBox);
    totalRiel_->setObjectName(QStringLiteral("summaryTotalRiel"));
    totalRiel_->setAlignment(Qt::AlignRight);
    figures->addWidget(totalRiel_);
    totalLine->addLayout(figures);
    column->addWidget(totalBox);

    tenderBox_ = new QFrame(this);
    tenderBox_->setObjectName(QStringLiteral("summaryTenderBox"));
    auto *tenderLine = new QHBoxLayout(tenderBox_);
    tenderLabel_ = new QLabel(tenderBox_);
    tenderLabel_->setObjectName(QStringLiteral("summaryTenderLabel"));
    tenderLine->addWidget(tenderLabel_, 1);
    auto *tenderFigures = new QVBoxLayout;
    tenderAmount_ = new QLabel(tenderBox_);
    tenderAmount_->setObjectName(QStringLiteral("summaryTenderAmount"));
    tenderAmount_->setAlignment(Qt::AlignRight);
    tenderFigures->addWidget(tenderAmount_);
    tenderRiel_ = new QLabel(tenderBox_);
    tenderRiel_->setObjectName(QStringLiteral("summaryTenderRiel"));
    tenderRiel_->setAlignment(Qt::AlignRight);
    tenderFigures->addWidget(tenderRiel_);
    tenderLine->addLayout(tenderFigures);
    column->addWidget(tenderBox_);

    // Both listeners ignore the states they are given, since each brings only one half of what
    // render() needs. They are set up after the labels exist, because render() uses those without
    // a null check.
    cart_->listen(this, [this](const CartState &, const CartState &) { rerender(); });
    payment_->listen(this, [this](const PaymentState &, const PaymentState &) { rerender(); });
    rerender();
    // Needed for the texts that render() fetches with i18n(), such as the points and tender
    // labels, which would otherwise stay in the old language until the next change.
    onLanguageChange(this, [this] { rerender(); });
}

// The settings are stored before the redraw because render() reads them from the member. They
// affect the two riel lines only; the dollar figures stay the same.
void OrderSummary::setSettings(const CurrencySettingsEntity &settings) {
    settings_ = settings;
    rerender();
}

void OrderSummary::rerender() { render(cart_->state(), payment_->state()); }

void OrderSummary::render(const CartState &cart, const PaymentState &payment) {
    subtotal_->setText(MoneyFormatter::formatUsd(cart.subtotal));
    // The rows for discount, tax and points appear only above 0. Their texts are written even
    // while hidden, and the sign is put in front here, so the cart's discount is expected as a
    // positive amount.
    discountRow_->setVisible(cart.discountAmount > 0);
    discount_->setText(QStringLiteral("-") + MoneyFormatter::formatUsd(cart.discountAmount));
    taxRow_->setVisible(cart.taxAmount > 0);
    tax_->setText(QStringLiteral("+") + MoneyFormatter::formatUsd(cart.taxAmount));
    pointsRow_->setVisible(cart.loyaltyPointsUsed > 0);
    pointsLabel_->setText(i18n(QStringLiteral("pos.summary.loyalty_points"), {{QStringLiteral("count"), cart.loyaltyPointsUsed}}));
    total_->setText(MoneyFormatter::formatUsd(cart.total));
    const QString totalRiel = cart.total > 0 ? rielLine(cart.total, settings_) : QString();
    totalRiel_->setText(totalRiel);
    totalRiel_->setVisible(!totalRiel.isEmpty());

    tenderBox_->setVisible(payment.cashReceived > 0);
    // With no cash entered the box is hidden and keeps its old texts, which are written anew in
    // the same call that shows it again.
    if (payment.cashReceived > 0) {
        // Exact cash counts as enough and shows change of 0. The smaller amount is taken from the
        // larger, so the figure is not negative: for a total of 12.65, cash of 20 gives 7.35
        // change and cash of 10 gives 2.65 short. Rounding to cents comes before the riel
        // conversion, so both lines state the same amount.
        const bool enough = payment.cashReceived >= cart.total;
        const double shown = MoneyFormatter::roundToCents(enough ? payment.cashReceived - cart.total
                                                                 : cart.total - payment.cashReceived);
        tenderLabel_->setText(i18n(enough ? QStringLiteral("pos.payment.change_due") : QStringLiteral("pos.payment.short_by")));
        tenderAmount_->setText(MoneyFormatter::formatUsd(shown));
        const QString colour = enough ? kSummaryGreen : QStringLiteral("#D32F2F");
        tenderAmount_->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(colour));
        tenderBox_->setStyleSheet(enough ? QStringLiteral("#summaryTenderBox{background:rgba(46,125,50,0.10);border-radius:10px;}")
                                         : QStringLiteral("#summaryTenderBox{background:rgba(255,152,0,0.14);border-radius:10px;}"));
        const QString riel = rielLine(shown, settings_);
        tenderRiel_->setText(riel);
        tenderRiel_->setStyleSheet(QStringLiteral("color:%1;").arg(colour));
        tenderRiel_->setVisible(!riel.isEmpty());
    }
}

} // namespace pos

#include "moc_order_summary.cpp"
