#pragma once

// The section pages of this feature: the plans dashboard, the store plan detail and the seller's
// plan page have all landed; the shell and the store settings reach them through this header as
// before.

#include "core/i18n/i18n.h"
#include "feature/subscription/presentation/admin_subscription_dashboard_page.h"
#include "feature/subscription/presentation/admin_subscription_detail_page.h"
#include "feature/subscription/presentation/subscription_page.h"
