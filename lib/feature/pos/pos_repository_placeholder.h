#pragma once

// Placeholder until the POS REST repository lands.

#include "core/di/placeholder_repository.h"

namespace pos {

ORVANE_PLACEHOLDER_REPOSITORY(PosRepository)

} // namespace pos
