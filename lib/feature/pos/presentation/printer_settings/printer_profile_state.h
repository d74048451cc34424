#pragma once

#include "feature/pos/printing/print_enum_names.h"
#include "feature/pos/printing/printer_profile_entity.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

enum class PrinterProfileStatus { idle, loading, loaded, saving, deleting, error };

template <>
struct PrintEnumNames<PrinterProfileStatus> {
    static constexpr const char *type = "PrinterProfileStatus";
    static constexpr std::array<const char *, 6> names{"idle", "loading", "loaded", "saving", "deleting", "error"};
};

// What the printer settings show: every stored profile (oldest first) and the one in detail.
struct PrinterProfileState {
    PrinterProfileStatus status = PrinterProfileStatus::idle;
    QList<PrinterProfileEntity> profiles;
    std::optional<PrinterProfileEntity> selectedProfile;
    std::optional<QString> errorMessage;

    bool operator==(const PrinterProfileState &) const = default;
};

} // namespace pos
