/*
 * Builds the amount texts of the customer display without keeping state, taking number layouts
 * from MoneyFormatter and the riel conversion from the currency settings.
 */
#include "feature/pos/presentation/customer_display/customer_display_format.h"

#include "core/utils/money_formatter.h"

namespace pos::customer_display {

QString dollarText(double usd) { return MoneyFormatter::formatUsd(usd); }

QString rielText(double usd, const CurrencySettingsEntity &settings) {
    return settings.formatAmount(settings.rielForUsd(usd));
}

// The code is printed exactly as passed in, without the trimming and upper-casing of
// formatCustomerAmountLine.
QString currencyText(double amount, const QString &currency) {
    return currency + QLatin1Char(' ') + MoneyFormatter::formatNumber(amount, 2);
}

QString formatCustomerAmountLine(const CustomerDisplayPaymentData &payment) {
    // Normalised first, so " khr " takes the riel branch, which shows no decimals.
    const QString code = payment.currency.trimmed().toUpper();
    if (code == QLatin1String("KHR")) return QStringLiteral("៛ ") + MoneyFormatter::formatNumber(payment.amount, 0);
    if (code == QLatin1String("USD")) return MoneyFormatter::formatNumber(payment.amount, 2) + QStringLiteral(" USD");
    return code + QLatin1Char(' ') + MoneyFormatter::formatNumber(payment.amount, 2);
}

bool rielAppliesTo(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings) {
    return settings.showsRiel() && payment.currency.compare(QLatin1String("USD"), Qt::CaseInsensitive) == 0;
}

} // namespace pos::customer_display
