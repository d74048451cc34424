#pragma once

#include "feature/pos/data/pos_repository_impl.h"
#include "feature/pos/domain/pos_repository.h"
