#pragma once

// The shell reaches this feature's section page through this header.

#include "feature/app_config/presentation/app_config_page.h"
