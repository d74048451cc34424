#include "feature/pos/printing/printer_profile_repository_impl.h"

#include <QDateTime>

#include <algorithm>

namespace pos {

namespace {

void sortOldestFirst(QList<PrinterProfileEntity> &profiles) {
    std::stable_sort(profiles.begin(), profiles.end(),
                     [](const auto &a, const auto &b) { return a.createdAt < b.createdAt; });
}

} // namespace

PrinterProfileRepositoryImpl::PrinterProfileRepositoryImpl(std::shared_ptr<RecordBox> box) : box_(std::move(box)) {}

QList<PrinterProfileEntity> PrinterProfileRepositoryImpl::readAll() const {
    QList<PrinterProfileEntity> profiles;
    for (const auto &stored : box_->values<StoredPrinterProfile>()) profiles.append(stored.toEntity());
    sortOldestFirst(profiles);
    return profiles;
}

std::optional<PrinterProfileEntity> PrinterProfileRepositoryImpl::readDefault(PrinterProfile kind) const {
    QList<PrinterProfileEntity> defaults;
    for (const auto &stored : box_->values<StoredPrinterProfile>()) {
        if (!stored.isDefault) continue;
        auto profile = stored.toEntity();
        if (profile.kind() == kind) defaults.append(std::move(profile));
    }
    if (defaults.isEmpty()) return std::nullopt;
    sortOldestFirst(defaults);
    return defaults.first();
}

QCoro::Task<QList<PrinterProfileEntity>> PrinterProfileRepositoryImpl::getAllProfiles() { co_return readAll(); }

QCoro::Task<std::optional<PrinterProfileEntity>> PrinterProfileRepositoryImpl::getDefaultProfile(PrinterProfile kind) {
    co_return readDefault(kind);
}

QCoro::Task<PrinterProfileEntity> PrinterProfileRepositoryImpl::ensureDefaultProfileExists(PrinterConfig config,
                                                                                         QString name) {
    QList<PrinterProfileEntity> ofKind;
    for (auto &profile : readAll())
        if (profile.kind() == config.profile) ofKind.append(std::move(profile));

    PrinterProfileEntity chosen;
    if (!ofKind.isEmpty()) {
        if (auto existing = readDefault(config.profile)) co_return *existing;
        chosen = ofKind.first().copyWith({.isDefault = true, .updatedAt = QDateTime::currentDateTime()});
    } else {
        chosen = PrinterProfileEntity::create(std::move(config), std::move(name));
        chosen.isDefault = true;
    }
    box_->put(chosen.id, StoredPrinterProfile::fromEntity(chosen));
    co_return chosen;
}

void PrinterProfileRepositoryImpl::changeDefault(const QString &id) {
    // One transaction: a failure half-way must not leave the kind without its default.
    box_->transaction([&] {
        const auto target = box_->get<StoredPrinterProfile>(id);
        if (!target) return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const PrinterProfile kind = target->config().profile;
        for (const QString &key : box_->keys()) {
            if (key == id) continue;
            const auto stored = box_->get<StoredPrinterProfile>(key);
            if (!stored || !stored->isDefault || stored->config().profile != kind) continue;
            box_->put(key, stored->withDefault(false, now));
        }
        box_->put(id, target->withDefault(true, now));
    });
}

QCoro::Task<> PrinterProfileRepositoryImpl::setDefaultProfile(QString id) {
    // A change already under way is shared, whatever id the later caller asked for.
    auto run = defaultChange_.run([this, id]() -> QCoro::Task<> {
        changeDefault(id);
        co_return;
    });
    co_await std::move(run);
}

QCoro::Task<> PrinterProfileRepositoryImpl::saveProfile(PrinterProfileEntity profile) {
    const auto saved = profile.copyWith({.updatedAt = QDateTime::currentDateTime()});
    box_->put(saved.id, StoredPrinterProfile::fromEntity(saved));
    co_return;
}

QCoro::Task<> PrinterProfileRepositoryImpl::deleteProfile(QString id) {
    box_->remove(id);
    co_return;
}

} // namespace pos
