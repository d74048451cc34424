#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace standin {
class Backend;
class Router;

// KHQR payments of the signed-in store: "bakong/generate" and "bakong/check/<md5>".
void addBakongRoutes(Router &router, Backend &backend);

// Riel to the US dollar in the store's currency settings ("currency_settings" {"usd_to_khr_rate"}
// on the store), kDefaultRielPerDollar when it keeps none. A riel code is made at this rate,
// never at one the caller names.
inline constexpr double kDefaultRielPerDollar = 4100.0;
double storeRielRate(Backend &backend, const QString &storeId);

// A "qr" sale at the counter settles one KHQR payment: the store's own, paid, for the sale's
// total in its currency (a riel code for the total at the store's rate it was made at, to the
// riel) and settling no other sale; 409 or 422 in words otherwise. Gives the payment.
nlohmann::ordered_json khqrPaymentForSale(Backend &backend, const QString &md5, const QString &storeId, double total);
// Marks the payment as used by the sale, so no second sale settles with it.
void settleKhqrPayment(Backend &backend, const QString &paymentId, const QString &saleId);

// Test hook (scripted test routes only): POST "test/bakong/<md5>/status" sets a payment's
// status ("pending", "paid", "expired", "cancelled", "failed") and, with "delay_ms", holds back
// the answers of its later status checks. A paid or expired code keeps its status.
void addBakongTestRoutes(Router &router, Backend &backend);
} // namespace standin
