/*
 * Runs the profile operations against the repository and publishes their progress as new
 * PrinterProfileState values. A create, save, delete, default or template change is wrapped by
 * changeThenLoad(), which publishes saving or deleting, awaits the change and then hands over to
 * loadProfiles(), so the list on show is read back from the repository and not patched in place.
 * loadProfiles() may also create the default profile, once onboarding is no longer pending. Both
 * functions turn exceptions into the error status and check isClosed() again before publishing
 * what the waits brought.
 */
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"

#include "core/errors/error_message.h"
#include "feature/onboarding/data/onboarding_service.h"

#include <QDateTime>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace pos {

namespace {

const QString kDefaultProfileName = QStringLiteral("Default Printer");

// The oldest default of either kind, else the oldest profile.
std::optional<PrinterProfileEntity> firstDefaultOrFirst(const QList<PrinterProfileEntity> &profiles) {
    const auto it = std::find_if(profiles.begin(), profiles.end(), [](const auto &p) { return p.isDefault; });
    if (it != profiles.end()) return *it;
    if (!profiles.isEmpty()) return profiles.first();
    return std::nullopt;
}

// Either kind counts, so a list whose one default is not a receipt default passes here, while
// storeNewProfile() asks for the receipt default by itself. False for an empty list.
bool hasAnyDefault(const QList<PrinterProfileEntity> &profiles) {
    return std::any_of(profiles.begin(), profiles.end(), [](const auto &p) { return p.isDefault; });
}

} // namespace

PrinterProfileCubit::PrinterProfileCubit(std::shared_ptr<PrinterProfileRepository> repository,
                                         std::shared_ptr<onboarding::OnboardingService> onboarding,
                                         PrinterConfig defaultReceipt)
    : Cubit(PrinterProfileState{}), repository(std::move(repository)), onboarding_(std::move(onboarding)),
      defaultReceipt_(std::move(defaultReceipt)) {}

// Changes the status and the message alone: the profiles and the selection stay, so the page can
// go on showing the last list after a failure.
void PrinterProfileCubit::publishError(QString message) {
    emit(with(state(), [&](auto &s) {
        s.status = PrinterProfileStatus::error;
        s.errorMessage = std::move(message);
    }));
}

PrinterProfileEntity stampedNow(const PrinterProfileEntity &profile) {
    return profile.copyWith({.updatedAt = QDateTime::currentDateTime()});
}

QCoro::Task<> PrinterProfileCubit::ensureDefaultProfileLocked() {
    auto creation = defaultCreation_.run(
        [this] { return repository->ensureDefaultProfileExists(defaultReceipt_, kDefaultProfileName); });
    co_await std::move(creation);
}

QCoro::Task<> PrinterProfileCubit::loadProfiles() {
    if (isClosed()) co_return;
    auto self = keepAlive();
    // Numbers this load. If loads A and B overlap and B starts later, A's ticket is no longer
    // current, and A ends below without publishing its list or its failure.
    const auto ticket = loads_.next();
    emit(with(state(), [](auto &s) {
        s.status = PrinterProfileStatus::loading;
        s.errorMessage.reset();
    }));

    QList<PrinterProfileEntity> profiles;
    std::optional<QString> failure;
    try {
        auto reading = repository->getAllProfiles();
        profiles = co_await std::move(reading);
        // While onboarding is pending nothing is created here and the list is published as read,
        // even when empty. Otherwise it is read again after the creation, because the first
        // reading lacks the new default.
        if (profiles.isEmpty() || !hasAnyDefault(profiles)) {
            auto asking = onboarding_->shouldShow();
            const bool onboardingPending = co_await std::move(asking);
            if (!onboardingPending) {
                auto creating = ensureDefaultProfileLocked();
                co_await std::move(creating);
                auto rereading = repository->getAllProfiles();
                profiles = co_await std::move(rereading);
            }
        }
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    if (failure) {
        publishError(*failure);
        co_return;
    }
    emit(with(state(), [&](auto &s) {
        s.status = PrinterProfileStatus::loaded;
        // Must come before the move below, which gives the local list away. With A, B (default)
        // and C (default) in that order it picks B.
        s.selectedProfile = firstDefaultOrFirst(profiles);
        s.profiles = std::move(profiles);
    }));
}

// A success goes through saving or deleting, then loading, then loaded. A failed change stops at
// error without a reload, so the earlier list stays. `change` is taken by value and so lives in
// this coroutine's frame until the awaited work ends.
QCoro::Task<> PrinterProfileCubit::changeThenLoad(PrinterProfileStatus status, std::function<QCoro::Task<>()> change) {
    if (isClosed()) co_return;
    auto self = keepAlive();
    emit(with(state(), [&](auto &s) {
        s.status = status;
        s.errorMessage.reset();
    }));
    std::optional<QString> failure;
    try {
        auto running = change();
        co_await std::move(running);
    } catch (...) {
        failure = errorMessage(std::current_exception());
    }
    if (isClosed()) co_return;
    if (failure) {
        publishError(*failure);
        co_return;
    }
    auto loading = loadProfiles();
    co_await std::move(loading);
}

QCoro::Task<> PrinterProfileCubit::storeNewProfile(QString name) {
    // The profile is stored first, since the promotion below names it by id alone. An existing
    // receipt default is left as it is.
    const auto profile = PrinterProfileEntity::create(defaultReceipt_, std::move(name));
    auto saving = repository->saveProfile(profile);
    co_await std::move(saving);
    auto reading = repository->getDefaultProfile(PrinterProfile::receipt);
    const auto receiptDefault = co_await std::move(reading);
    if (receiptDefault) co_return;
    auto promoting = repository->setDefaultProfile(profile.id);
    co_await std::move(promoting);
}

QCoro::Task<> PrinterProfileCubit::storeTemplate(QString profileId, ReceiptTemplateEntity receiptTemplate) {
    // The reference and the iterator point into the current state, which an emit may replace.
    // Nothing suspends between the lookup and copyWith(), so both still hold when the copy is
    // made.
    const auto &profiles = state().profiles;
    const auto it = std::find_if(profiles.begin(), profiles.end(), [&](const auto &p) { return p.id == profileId; });
    // Not an API failure, so the screens show the generic text.
    if (it == profiles.end()) throw std::runtime_error("no profile with that id in the list");
    auto saving = repository->saveProfile(it->copyWith(
        {.receiptTemplate = std::move(receiptTemplate), .updatedAt = QDateTime::currentDateTime()}));
    co_await std::move(saving);
}

QCoro::Task<> PrinterProfileCubit::createProfile(QString name) {
    auto running = changeThenLoad(PrinterProfileStatus::saving, [this, name] { return storeNewProfile(name); });
    co_await std::move(running);
}

QCoro::Task<> PrinterProfileCubit::saveProfile(PrinterProfileEntity profile) {
    auto running = changeThenLoad(PrinterProfileStatus::saving, [this, profile] {
        return repository->saveProfile(stampedNow(profile));
    });
    co_await std::move(running);
}

QCoro::Task<> PrinterProfileCubit::deleteProfile(QString id) {
    auto running = changeThenLoad(PrinterProfileStatus::deleting, [this, id] { return repository->deleteProfile(id); });
    co_await std::move(running);
}

QCoro::Task<> PrinterProfileCubit::setDefault(QString id) {
    auto running = changeThenLoad(PrinterProfileStatus::saving, [this, id] { return repository->setDefaultProfile(id); });
    co_await std::move(running);
}

QCoro::Task<> PrinterProfileCubit::updateTemplate(QString profileId, ReceiptTemplateEntity receiptTemplate) {
    auto running = changeThenLoad(PrinterProfileStatus::saving, [this, profileId, receiptTemplate] {
        return storeTemplate(profileId, receiptTemplate);
    });
    co_await std::move(running);
}

// Reads nothing from the repository. The choice lasts until the next successful loadProfiles(),
// which selects the first default again.
void PrinterProfileCubit::selectProfile(PrinterProfileEntity profile) {
    emit(with(state(), [&](auto &s) { s.selectedProfile = std::move(profile); }));
}

} // namespace pos
