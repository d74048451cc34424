#pragma once

// The shell's way in to the selling screen and the shift set-up sheet, in one include.

#include "core/i18n/i18n.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/pos_screen.h"
#include "feature/pos/presentation/pos_terminals_page.h"
#include "feature/pos/presentation/shift_setup_sheet.h"
#include "shared/placeholder_page.h"
