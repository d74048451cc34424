#pragma once

namespace standin {
class Backend;
class Router;

// The coin platform over the ledger of coin_ledger.h. Every route answers 400 ("device_required")
// to a request without "X-Device-Id".
// Administrators only (else 403): GET/PUT "admin/coins/config" (a PUT replaces the sections it
// gives; known keys must be numbers of at least 0, "withdrawal_fee_pct" below 1), GET
// "admin/coins/economy" (figures and the last 30 days' flow from the ledger), POST
// "admin/coins/issue" and "admin/coins/burn" ({"user_id" of a user or customer, "coins" 1..1e9,
// "reason"}; a burn beyond the balance is refused), GET "admin/coins/fraud/dashboard", GET
// "admin/coins/fraud/events" ("band", "page", "limit"), POST ".../events/<id>/resolve" (an open
// event; "decision" "confirmed_fraud" or "cleared", "reverse" only with confirmed fraud: the
// event's coins leave the user's wallet, as far as it holds them), GET "admin/coins/cashouts"
// ("status"), POST ".../cashouts/<id>/process" ("approve" and "reject" a pending one, "paid" a
// pending or approved one: the reserved coins leave the wallet), GET/PUT
// "admin/coins/sellers/<store id>/policy" and GET ".../activity".
// The signed-in store ("coin"/"view" to read, "coin"/"manage" to write): GET
// "seller/coins/balance", GET/POST "seller/coins/promotions", PUT/DELETE ".../promotions/<id>",
// GET/POST "seller/coins/rewards" (an award counts against the store's daily and weekly
// allowance and answers what remains), GET "seller/coins/customers/<id>" (403 "FORBIDDEN" for a
// customer hidden from the store).
// A refused move writes nothing; an accepted one changes the balance and writes its ledger entry
// in one transaction.
void addCoinRoutes(Router &router, Backend &backend);
} // namespace standin
