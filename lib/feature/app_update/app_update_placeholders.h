#pragma once

// The app_update feature's real classes, for users of the former placeholder header.

#include "feature/app_update/data/app_update_service.h"
#include "feature/app_update/domain/update_check_result.h"
