#pragma once

#include "feature/pos/printing/printer_profile_entity.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

// The stored printer profiles of both kinds, one default per kind.
class PrinterProfileRepository {
public:
    virtual ~PrinterProfileRepository() = default;

    // Oldest createdAt first.
    virtual QCoro::Task<QList<PrinterProfileEntity>> getAllProfiles() = 0;
    // When several of the kind are marked default, the oldest counts.
    virtual QCoro::Task<std::optional<PrinterProfileEntity>> getDefaultProfile(PrinterProfile kind) = 0;
    // The default of the config's kind, promoting the oldest of the kind or creating one from config and name.
    virtual QCoro::Task<PrinterProfileEntity> ensureDefaultProfileExists(PrinterConfig config, QString name) = 0;
    // Makes the profile the only default of its kind; an unknown id changes nothing.
    virtual QCoro::Task<> setDefaultProfile(QString id) = 0;
    // Insert or replace by id, with updatedAt now.
    virtual QCoro::Task<> saveProfile(PrinterProfileEntity profile) = 0;
    virtual QCoro::Task<> deleteProfile(QString id) = 0;
};

} // namespace pos
