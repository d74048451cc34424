#pragma once

namespace standin {
class Backend;
class Router;

// The point-of-sale calls under "pos/" for the signed-in session's store: terminals, shifts and
// their summaries, the sellable catalogue with barcode lookup, active promotions, loyalty
// customers, sales with receipts and refunds. The store always comes from the session.
void addPosRoutes(Router &router, Backend &backend);
} // namespace standin
