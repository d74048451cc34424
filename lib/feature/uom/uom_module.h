#pragma once

#include "core/di/service_locator.h"

namespace uom {

// Registers the uom feature's repository.
void registerUom(Locator &locator);

} // namespace uom
