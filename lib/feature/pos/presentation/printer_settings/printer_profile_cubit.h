#pragma once

#include "core/state/cubit.h"
#include "core/state/request_generation.h"
#include "core/state/shared_task.h"
#include "feature/pos/presentation/printer_settings/printer_profile_state.h"
#include "feature/pos/printing/printer_config.h"
#include "feature/pos/printing/printer_profile_repository.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace onboarding {
class OnboardingService;
}

namespace pos {

// The profile as it is stored now: its update time set to the present.
PrinterProfileEntity stampedNow(const PrinterProfileEntity &profile);

// The state holder of the printer settings: lists, creates, saves, deletes, re-templates and
// promotes profiles, and once onboarding is over makes sure a default receipt profile exists.
// No operation raises to the caller; failures end in the error status.
class PrinterProfileCubit final : public Cubit<PrinterProfileState> {
public:
    // `defaultReceipt` is the configuration a created profile starts from.
    PrinterProfileCubit(std::shared_ptr<PrinterProfileRepository> repository,
                        std::shared_ptr<onboarding::OnboardingService> onboarding,
                        PrinterConfig defaultReceipt = PrinterConfig::defaultReceipt());

    const std::shared_ptr<PrinterProfileRepository> repository;

    // Reloads the list; the selection becomes the first default, else the first profile.
    QCoro::Task<> loadProfiles();
    // A new receipt profile; it becomes the receipt default when there is none.
    QCoro::Task<> createProfile(QString name);
    QCoro::Task<> saveProfile(PrinterProfileEntity profile);
    QCoro::Task<> deleteProfile(QString id);
    QCoro::Task<> setDefault(QString id);
    // Replaces the template of a profile of the current list; an id not in it is an error.
    QCoro::Task<> updateTemplate(QString profileId, ReceiptTemplateEntity receiptTemplate);
    void selectProfile(PrinterProfileEntity profile);

private:
    // Publishes `status`, runs the change, then reloads; a failed change publishes the error.
    QCoro::Task<> changeThenLoad(PrinterProfileStatus status, std::function<QCoro::Task<>()> change);
    QCoro::Task<> storeNewProfile(QString name);
    QCoro::Task<> storeTemplate(QString profileId, ReceiptTemplateEntity receiptTemplate);
    // Concurrent loads of this holder share one creation.
    QCoro::Task<> ensureDefaultProfileLocked();
    void publishError(QString message);

    std::shared_ptr<onboarding::OnboardingService> onboarding_;
    PrinterConfig defaultReceipt_;
    SharedTask<PrinterProfileEntity> defaultCreation_;
    // Of loads that overlap, the one started last publishes its list.
    RequestGeneration loads_;
};

} // namespace pos
