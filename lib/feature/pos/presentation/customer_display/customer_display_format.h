#pragma once

#include "feature/pos/domain/entities/currency_settings_entity.h"
#include "feature/pos/presentation/customer_display/customer_display_payment_data.h"

#include <QString>

namespace pos::customer_display {

// "$12.50": a dollar amount as the display shows it.
QString dollarText(double usd);
// The riel figure of a dollar amount at the settings' rate and step: "៛51,300".
QString rielText(double usd, const CurrencySettingsEntity &settings);
// The payment's currency code, a space and two decimals: "USD 12.50".
QString currencyText(double amount, const QString &currency);
// The KHQR amount line: "៛ 50,000" for riel, "12.50 USD" for dollars, "<CODE> 12.50" otherwise.
QString formatCustomerAmountLine(const CustomerDisplayPaymentData &payment);
// Riel figures go beside a payment only for dollar payments while riel is on.
bool rielAppliesTo(const CustomerDisplayPaymentData &payment, const CurrencySettingsEntity &settings);

} // namespace pos::customer_display
