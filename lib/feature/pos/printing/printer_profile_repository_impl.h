/*
 * Declares a printer profile store that callers use through the PrinterProfileRepository
 * interface. Its public operations are coroutines, while the private helpers return plain values,
 * so they cannot await anything and finish within one call.
 */
#pragma once

#include "core/services/box_store.h"
#include "core/state/shared_task.h"
#include "feature/pos/printing/printer_profile_repository.h"
#include "feature/pos/printing/stored_printer_profile.h"

#include <memory>

namespace pos {

// The only reader and writer of the "pos_printer_profiles_v1" box (records keyed by profile id).
class PrinterProfileRepositoryImpl final : public PrinterProfileRepository {
public:
    explicit PrinterProfileRepositoryImpl(std::shared_ptr<RecordBox> box);

    QCoro::Task<QList<PrinterProfileEntity>> getAllProfiles() override;
    QCoro::Task<std::optional<PrinterProfileEntity>> getDefaultProfile(PrinterProfile kind) override;
    // Arguments come by value because a coroutine keeps them in its frame; a reference could
    // dangle once the task suspends.
    QCoro::Task<PrinterProfileEntity> ensureDefaultProfileExists(PrinterConfig config, QString name) override;
    QCoro::Task<> setDefaultProfile(QString id) override;
    QCoro::Task<> saveProfile(PrinterProfileEntity profile) override;
    QCoro::Task<> deleteProfile(QString id) override;

private:
    QList<PrinterProfileEntity> readAll() const;
    std::optional<PrinterProfileEntity> readDefault(PrinterProfile kind) const;
    void changeDefault(const QString &id);

    // Shared ownership keeps the box alive as long as this repository exists.
    std::shared_ptr<RecordBox> box_;
    SharedTask<void> defaultChange_;
};

} // namespace pos
