#pragma once

#include "core/di/service_locator.h"

namespace brand {

// Registers the brand repository and its state holder.
void registerBrand(Locator &locator);

} // namespace brand
