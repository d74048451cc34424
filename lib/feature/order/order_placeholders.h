#pragma once

// Parts of other features this page shows.

#include "feature/coin/presentation/customer_coins_card.h"

namespace order {

// The customer's coins; hidden when the order names no customer for coins.
using CustomerCoinsCard = coin::CustomerCoinsCard;

} // namespace order
