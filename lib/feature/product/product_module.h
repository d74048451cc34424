#pragma once

#include "core/di/service_locator.h"

namespace product {

// Registers the product repositories and the product-label state holder.
void registerProduct(Locator &locator);

} // namespace product
