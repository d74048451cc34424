#pragma once

// The notification feature's real classes, for users of the former placeholder header.

#include "feature/notification/data/notification_repository_impl.h"
#include "feature/notification/domain/notification_repository.h"
#include "feature/notification/presentation/notification_badge_cubit.h"
