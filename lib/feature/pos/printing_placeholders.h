#pragma once

// Placeholders for the printing state holders that have not landed yet.

#include "core/services/box_store.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "feature/pos/presentation/printer_cubit.h"
#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>
#include <memory>
#include <utility>

namespace pos {

class PrinterProfileCubit {
public:
    explicit PrinterProfileCubit(std::shared_ptr<PrinterProfileRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<PrinterProfileRepository> repository;
};

} // namespace pos
