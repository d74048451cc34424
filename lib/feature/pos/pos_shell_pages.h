#pragma once

// The shell's way in to the selling screen and the shift set-up sheet, in one include.

#include "core/i18n/i18n.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/selling/pos_screen.h"
#include "feature/pos/presentation/shift/pos_terminals_page.h"
#include "feature/pos/presentation/shift/shift_setup_sheet.h"
#include "shared/placeholder_page.h"
