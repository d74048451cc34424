#pragma once

// Everything of the POS engine, the customer display and the printing pipeline that has not landed yet.

#include "feature/pos/customer_display_placeholders.h"
#include "feature/pos/parked_sales_placeholders.h"
#include "feature/pos/pos_repository_placeholder.h"
#include "feature/pos/pos_state_placeholders.h"
#include "feature/pos/printing_placeholders.h"
#include "feature/pos/stored_record_placeholders.h"
