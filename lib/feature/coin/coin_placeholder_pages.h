#pragma once

// The section pages of this feature, as the shell's rail and home tiles open them.

#include "feature/coin/presentation/admin_coin_page.h"
#include "feature/coin/presentation/seller_coin_page.h"
