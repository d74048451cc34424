/*
 * Test holders reach the profile box through a wrapper that can throw, while put() writes straight
 * to the box and stored() reads through the real repository, so arranging and checking a test
 * trips no switch and leaves the save count alone. A test fills the box with put(), makes a holder
 * and a printer, then sets switches on `repository` and compares the screen with stored(). The
 * temporary folders stand in the process-wide registry for as long as the fixture lives.
 */
#pragma once

// The printer settings over a real profile box in a private folder, with switches that make
// the box's calls fail the way a broken disk would.

#include "core/errors/app_exception.h"
#include "core/platform/plugin_registry.h"
#include "core/services/box_store.h"
#include "feature/onboarding/data/onboarding_service.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/printing/printer_profile_repository_impl.h"
#include "feature/pos/printing/stored_printer_profile.h"
#include "feature/pos/printing/thermal_printer_service.h"
#include "support/async.h"
#include "support/in_memory_preferences.h"
#include "support/temporary_app_folders.h"

#include <QTemporaryDir>

#include <memory>

namespace pos_testing {

// The real repository, failing on demand: a numbered save (counted from 1) or every call of a kind.
class FailingProfileRepository final : public pos::PrinterProfileRepository {
public:
    // The methods below are plain functions that hand on the inner task, not coroutines. A switch
    // therefore throws from the call itself, before a task exists.
    explicit FailingProfileRepository(std::shared_ptr<pos::PrinterProfileRepository> inner) : inner_(std::move(inner)) {}

    // Failed saves count too, since the number goes up before the switches are looked at.
    int saves = 0;
    // Zero matches no save, because the first one already compares as 1. To fail the second save
    // from now, set `saves + 2`; the saves after that one pass again.
    int failSaveNumber = 0;
    bool failLoad = false, failSave = false, failDelete = false, failDefault = false;

    QCoro::Task<QList<pos::PrinterProfileEntity>> getAllProfiles() override {
        if (failLoad) throw AppException(QStringLiteral("The profile box cannot be read"));
        return inner_->getAllProfiles();
    }
    QCoro::Task<std::optional<pos::PrinterProfileEntity>> getDefaultProfile(pos::PrinterProfile kind) override {
        return inner_->getDefaultProfile(kind);
    }
    QCoro::Task<pos::PrinterProfileEntity> ensureDefaultProfileExists(pos::PrinterConfig config, QString name) override {
        // A save the inner repository makes for itself here does not pass through this wrapper, so
        // it is neither counted nor stopped by failSave.
        return inner_->ensureDefaultProfileExists(config, name);
    }
    QCoro::Task<> setDefaultProfile(QString id) override {
        if (failDefault) throw AppException(QStringLiteral("The default cannot be changed"));
        return inner_->setDefaultProfile(id);
    }
    QCoro::Task<> saveProfile(pos::PrinterProfileEntity profile) override {
        ++saves;
        if (failSave || saves == failSaveNumber) throw AppException(QStringLiteral("The disk is full"));
        return inner_->saveProfile(profile);
    }
    QCoro::Task<> deleteProfile(QString id) override {
        if (failDelete) throw AppException(QStringLiteral("The profile cannot be deleted"));
        return inner_->deleteProfile(id);
    }

private:
    std::shared_ptr<pos::PrinterProfileRepository> inner_;
};

class PrinterSettingsBox {
public:
    PrinterSettingsBox() {
        store = BoxStore::initialise(dir.path());
        store->registerAdapter(std::make_shared<pos::StoredPrinterProfileAdapter>());
        box = store->openRecordBox(QStringLiteral("pos_printer_profiles_v1"));
        real = std::make_shared<pos::PrinterProfileRepositoryImpl>(box);
        repository = std::make_shared<FailingProfileRepository>(real);
        // makeHolder() builds its onboarding service on this same preferences object.
        preferences->setString(QStringLiteral("onboarding_seen"), QStringLiteral("true"));
        // Remembered before the next line replaces it, so that the destructor can put it back for
        // the tests that follow.
        previousFolders = PluginRegistry::instance().find<AppFolders>();
        PluginRegistry::instance().set<AppFolders>(folders);
    }
    ~PrinterSettingsBox() {
        // Holders are closed while the box and the repository they use are still alive.
        for (const auto &holder : holders) holder->close();
        PluginRegistry::instance().set<AppFolders>(previousFolders);
    }

    std::shared_ptr<pos::PrinterProfileCubit> makeHolder() {
        auto holder = std::make_shared<pos::PrinterProfileCubit>(
            repository, std::make_shared<onboarding::OnboardingService>(preferences), pos::PrinterConfig::defaultReceipt());
        // The list keeps each holder alive until the destructor closes it, even when a test drops
        // its own pointer.
        holders << holder;
        return holder;
    }
    std::shared_ptr<pos::PrinterCubit> makePrinter() {
        // The print service gets the real repository, so the failure switches do not reach it.
        return std::make_shared<pos::PrinterCubit>(
            std::make_shared<pos::ThermalPrinterService>(real, preferences, pos::PrinterProfile::receipt));
    }

    static pos::PrinterProfileEntity profile(QString id, QString name, bool isDefault = false, qint64 createdMs = 1000) {
        pos::PrinterProfileEntity p;
        p.id = std::move(id);
        p.name = std::move(name);
        p.config = pos::PrinterConfig::defaultReceipt();
        p.receiptTemplate = pos::ReceiptTemplateEntity::defaults();
        p.isDefault = isDefault;
        p.createdAt = QDateTime::fromMSecsSinceEpoch(createdMs);
        p.updatedAt = p.createdAt;
        return p;
    }
    // Stores isDefault just as given, without the repository's part in choosing a default. Tests
    // call this before they make a holder.
    void put(const pos::PrinterProfileEntity &p) { box->put(p.id, pos::StoredPrinterProfile::fromEntity(p)); }
    QList<pos::PrinterProfileEntity> stored() { return testing_support::await(real->getAllProfiles()); }

    // Declared first and so destroyed last: the folder goes after the store and the box have been
    // released.
    QTemporaryDir dir;
    std::shared_ptr<BoxStore> store;
    std::shared_ptr<RecordBox> box;
    std::shared_ptr<pos::PrinterProfileRepositoryImpl> real;
    std::shared_ptr<FailingProfileRepository> repository;
    std::shared_ptr<testing_support::InMemoryPreferences> preferences =
        std::make_shared<testing_support::InMemoryPreferences>();
    std::shared_ptr<testing_support::TemporaryAppFolders> folders =
        std::make_shared<testing_support::TemporaryAppFolders>();
    std::shared_ptr<AppFolders> previousFolders;
    QList<std::shared_ptr<pos::PrinterProfileCubit>> holders;
};

} // namespace pos_testing
