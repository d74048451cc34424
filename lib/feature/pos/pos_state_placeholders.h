#pragma once

// The POS state holders, gathered for the composition root.

#include "core/services/box_store.h"
#include "feature/pos/customer_display_placeholders.h"
#include "feature/pos/data/currency_repository_impl.h"
#include "feature/pos/pos_repository_placeholder.h"
#include "feature/pos/presentation/bakong_cubit.h"
#include "feature/pos/presentation/currency_cubit.h"
#include "feature/pos/presentation/customer_cubit.h"
#include "feature/pos/presentation/payment_cubit.h"
#include "feature/pos/presentation/pos_product_cubit.h"
#include "feature/pos/presentation/sale_history_cubit.h"
#include "feature/pos/presentation/shift_report_cubit.h"
#include <memory>
#include <utility>

class ApiClient;
