#pragma once

// Placeholder until the product feature lands.

#include "core/di/placeholder_repository.h"
#include "feature/pos/printing/thermal_printer_service.h"

#include <memory>
#include <utility>

namespace product {

ORVANE_PLACEHOLDER_REPOSITORY(EProductRepository)

class ProductLabelCubit {
public:
    explicit ProductLabelCubit(std::shared_ptr<pos::ThermalPrinterService> labelPrinter)
        : labelPrinter(std::move(labelPrinter)) {}
    std::shared_ptr<pos::ThermalPrinterService> labelPrinter;
};

} // namespace product
