// Every place that shows, prints or mirrors a riel figure decides by the same rule: riel on and a
// usable rate. A rate of 0 must not give "៛0" on one screen and nothing on the paper.

#include "feature/pos/presentation/selling/cart_item_row.h"
#include "feature/pos/presentation/selling/currency_amount_field.h"
#include "feature/pos/presentation/customer_display/customer_display_cart_view.h"
#include "feature/pos/presentation/customer_display/customer_display_format.h"
#include "feature/pos/presentation/customer_display/customer_display_widgets.h"
#include "feature/pos/presentation/customer_display/customer_display_controller.h"
#include "feature/pos/presentation/selling/order_summary.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/selling/sale_receipt_mapper.h"

#include <QLabel>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <limits>

using namespace pos;

namespace {

struct RielRuleCase {
    const char *name;
    bool khrEnabled;
    double rate;
    const char *riel;  // the figure of $12.34 at step 100, empty when none is shown
};

CurrencySettingsEntity rielSettings(const RielRuleCase &c) {
    CurrencySettingsEntity s;
    s.khrEnabled = c.khrEnabled;
    s.usdToKhrRate = c.rate;
    s.showDualCurrency = true;
    return s;
}

PosCartItemEntity rielLine() {
    PosCartItemEntity line;
    line.productId = QStringLiteral("p1");
    line.name = QStringLiteral("Tea");
    line.qty = 1;
    line.unitPrice = 12.34;
    line.lineTotal = 12.34;
    return line;
}

TEST(RielFigures, OneRuleDecidesEveryRielFigure) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const RielRuleCase cases[] = {
        {"usable", true, 4100, "៛50,600"}, {"zero", true, 0, ""},      {"negative", true, -4100, ""},
        {"nan", true, nan, ""},            {"infinite", true, inf, ""}, {"off", false, 4100, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto settings = rielSettings(c);
        const QString riel = QString::fromUtf8(c.riel);
        const QString approx = riel.isEmpty() ? QString() : QStringLiteral("≈ ") + riel;
        EXPECT_EQ(settings.showsRiel(), !riel.isEmpty());

        // The selling screen: order summary, cart line, money field.
        EXPECT_EQ(OrderSummary::rielLine(12.34, settings), approx);
        pos::CartItemRow row(rielLine(), 0, settings, {});
        EXPECT_EQ(row.rielLabel()->text(), riel);
        EXPECT_EQ(row.rielLabel()->isVisibleTo(&row), !riel.isEmpty());
        EXPECT_EQ(currency_amount::conversionLine(12.34, SupportedCurrency::usd, settings), approx);

        // The paper: a receipt after the sale and a reprint.
        CartState cart;
        cart.items = {rielLine()};
        cart.subtotal = cart.total = 12.34;
        PaymentState paid;
        paid.completedSale = PosSaleEntity{};
        const auto receipt = PrinterCubit::receiptFromPayment(cart, std::nullopt, settings, paid);
        ASSERT_TRUE(receipt);
        EXPECT_EQ(receipt->khrTotal.has_value(), !riel.isEmpty());
        const auto reprint = receiptFromSalePayload(Json{{"total", 12.34}}, PosSaleEntity{}, settings);
        EXPECT_EQ(reprint.khrTotal.has_value(), !riel.isEmpty());
        if (reprint.khrTotal) EXPECT_EQ(settings.formatAmount(*reprint.khrTotal), riel);

        // The customer display: line, total and a dollar payment.
        customer_display::DisplayItemRow shownLine(rielLine(), settings);
        EXPECT_EQ(shownLine.rielText(), riel);
        CustomerDisplayController display;
        display.updateCurrencySettings(settings);
        display.updateFromCart(cart);
        customer_display::TotalsPanel totals;
        totals.setData(display);
        EXPECT_EQ(totals.dualTotalBox()->isVisibleTo(&totals), !riel.isEmpty());
        if (!riel.isEmpty()) EXPECT_EQ(totals.rielTotal()->text(), riel);
        CustomerDisplayPaymentData payment;
        payment.currency = QStringLiteral("USD");
        EXPECT_EQ(customer_display::rielAppliesTo(payment, settings), !riel.isEmpty());
    }
}

} // namespace
