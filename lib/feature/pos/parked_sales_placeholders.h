#pragma once

// Placeholder until parked sales land.

#include "core/services/box_store.h"
#include <memory>
#include <utility>

namespace pos {

class PosDraftSaleService {
public:
    explicit PosDraftSaleService(std::shared_ptr<TextBox> box) : box(std::move(box)) {}
    std::shared_ptr<TextBox> box;
};

class DraftSaleCubit {
public:
    explicit DraftSaleCubit(std::shared_ptr<PosDraftSaleService> drafts) : drafts(std::move(drafts)) {}
    std::shared_ptr<PosDraftSaleService> drafts;
};

} // namespace pos
