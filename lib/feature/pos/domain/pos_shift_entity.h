#pragma once

// The shift is held by the session service in core.
#include "core/services/pos_shift_entity.h"
