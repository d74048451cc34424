#pragma once

// The streak feature's section pages.

#include "feature/streak/presentation/streak_config_page.h"
