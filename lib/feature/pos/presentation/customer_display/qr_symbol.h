#pragma once

#include "shared/qr_symbol.h"

namespace pos::customer_display {

using ::QrSymbol;

} // namespace pos::customer_display
