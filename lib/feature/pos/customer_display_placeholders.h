#pragma once

// The customer display now has its real controller and window service.

#include "feature/pos/data/customer_display_window_service.h"
#include "feature/pos/presentation/customer_display_controller.h"
