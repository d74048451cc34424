#pragma once

namespace seller {

// "/seller": the seller shell.
void registerSellerRoutes();

} // namespace seller
