#pragma once

// Parked sales have landed; kept so existing includes stay valid.

#include "feature/pos/data/pos_draft_sale_service.h"
#include "feature/pos/presentation/draft_sale_cubit.h"
