#include "feature/pos/presentation/selling/payment_method_selector.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/retranslate.h"
#include "feature/pos/presentation/selling/cart_cubit.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/settings/currency_cubit.h"
#include "feature/pos/presentation/selling/payment_cubit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace pos {

namespace {

QPushButton *tenderTab(const QString &text, const char *name, QWidget *parent) {
    auto *tab = new QPushButton(text, parent);
    tab->setObjectName(QString::fromLatin1(name));
    tab->setCheckable(true);
    tab->setMinimumHeight(40);
    // Dark ink on both faces: the application's buttons are white on amber, which cannot be read.
    const auto scheme = AppColorScheme::light();
    tab->setStyleSheet(QStringLiteral("QPushButton{border-radius:10px;padding:6px;background:%1;color:%2;}"
                                      "QPushButton:checked{background:%3;color:%4;}")
                           .arg(scheme.surfaceContainerHighest.name(), scheme.onSurface.name(),
                                scheme.primaryContainer.name(), scheme.onPrimaryContainer.name()));
    return tab;
}

} // namespace

PaymentMethodSelector::PaymentMethodSelector(std::shared_ptr<PaymentCubit> payment, std::shared_ptr<CartCubit> cart,
                                             std::shared_ptr<CurrencyCubit> currency, QWidget *parent)
    : QWidget(parent), payment_(std::move(payment)), cart_(std::move(cart)), currency_(std::move(currency)) {
    setObjectName(QStringLiteral("PaymentMethodSelector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(8);
    auto *tabs = new QHBoxLayout;
    cashTab_ = tenderTab(QStringLiteral("💵 ") + i18n(QStringLiteral("pos.payment.cash")), "tenderCash", this);
    qrTab_ = tenderTab(QStringLiteral("▦ ") + i18n(QStringLiteral("pos.payment.qr")), "tenderQr", this);
    tabs->addWidget(cashTab_, 1);
    tabs->addWidget(qrTab_, 1);
    column->addLayout(tabs);
    panel_ = new QVBoxLayout;
    column->addLayout(panel_);

    // A tap selects, also the tender that is already selected.
    connect(cashTab_, &QPushButton::clicked, this, [this] { payment_->selectMethod(PosPaymentMethod::cash); render(); });
    connect(qrTab_, &QPushButton::clicked, this, [this] { payment_->selectMethod(PosPaymentMethod::qr); render(); });
    payment_->listen(this, [this](const PaymentState &, const PaymentState &) { render(); });
    cart_->listen(this, [this](const CartState &before, const CartState &now) {
        // Cash typed for a cart goes with it, also text still being typed.
        if (!before.items.isEmpty() && now.items.isEmpty()) {
            if (cashField_) cashField_->clear();
            if (payment_->state().cashReceived != 0.0 || payment_->state().cashTyped) payment_->setCashReceived(0.0, false);
        }
        render();
    });
    currency_->listen(this, [this](const CurrencyState &, const CurrencyState &) { render(); });
    render();
    // The tabs in the new language; the cash field follows it by itself and keeps what was typed,
    // in the currency it was typed in.
    onLanguageChange(this, [this] {
        cashTab_->setText(QStringLiteral("💵 ") + i18n(QStringLiteral("pos.payment.cash")));
        qrTab_->setText(QStringLiteral("▦ ") + i18n(QStringLiteral("pos.payment.qr")));
    });
}

CurrencyAmountField *PaymentMethodSelector::cashField() const {
    return payment_->state().selectedMethod == PosPaymentMethod::cash ? cashField_.data() : nullptr;
}

void PaymentMethodSelector::render() {
    const PaymentState &state = payment_->state();
    const bool cash = state.selectedMethod == PosPaymentMethod::cash;
    cashTab_->setChecked(cash);
    qrTab_->setChecked(state.selectedMethod == PosPaymentMethod::qr);
    // Only hidden under another tender: back on cash, it shows what was typed, in the currency
    // it was typed in.
    if (!cash) {
        if (cashField_) cashField_->hide();
        return;
    }
    if (cashField_) cashField_->show();
    if (!cashField_) {
        // The field that reports is the one whose text counts, even while a newer one replaces it.
        auto reporter = std::make_shared<QPointer<CurrencyAmountField>>();
        cashField_ = new CurrencyAmountField(
            state.cashReceived, currency_->state().settings,
            [payment = payment_, reporter](double usd) {
                payment->setCashReceived(usd, *reporter && !(*reporter)->isBlank());
            },
            // Text that is no amount counts as no cash received: the sale cannot be charged.
            {.label = i18n(QStringLiteral("pos.payment.cash_received")),
             .labelKey = QStringLiteral("pos.payment.cash_received"),
             .onUnreadable = [payment = payment_] { payment->setCashReceived(0.0, true); }},
            this);
        *reporter = cashField_;
        panel_->addWidget(cashField_);
        return;
    }
    cashField_->update(state.cashReceived, currency_->state().settings);
}

} // namespace pos

#include "moc_payment_method_selector.cpp"
