#pragma once

// The spin feature's section pages, as the shell includes them.

#include "feature/spin/presentation/spin_games_list_page.h"
