#pragma once

namespace standin {

class Backend;
class Router;

// The store wallet: "my/wallet/store" (balances and the ledger) and "my/wallet/withdrawals" (a
// store's own requests, a new request, its cancel) for sellers with "wallet" rights; the queue
// "admin/store-withdrawals" with approve, reject and paid for platform administrators. Amounts
// are whole cents inside. A request reserves its amount; cancel and reject release it; paid
// debits it. pending → approved, rejected or cancelled, approved → paid; any other move is 409
// and changes nothing. Each move writes its ledger entry in the status change's transaction.
void addWalletRoutes(Router &router, Backend &backend);

} // namespace standin
