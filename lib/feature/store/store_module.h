#pragma once

#include "core/di/service_locator.h"

namespace store {

// Registers the store repositories and the Bakong accounts state holder.
void registerStore(Locator &locator);

} // namespace store
