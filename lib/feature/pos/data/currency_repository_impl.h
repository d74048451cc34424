#pragma once

#include "feature/pos/domain/currency_repository.h"
#include "feature/pos/data/stored_currency_records.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

class Preferences;
class RecordBox;

namespace pos {

// Settings as JSON text in the preference store behind a 300 s cache; rate changes as records
// in two boxes. One instance serves the whole window, so its cache is the window's cache.
class CurrencyRepositoryImpl final : public CurrencyRepository {
public:
    // Microseconds since the epoch; the real clock unless a test gives its own.
    using Clock = std::function<qint64()>;

    inline static const QString kSettingsKey = QStringLiteral("currency_settings_v1");
    static constexpr qint64 kCacheMs = 300 * 1000;
    static constexpr int kAuditLimit = 100;

    CurrencyRepositoryImpl(std::shared_ptr<RecordBox> auditLogBox, std::shared_ptr<RecordBox> rateHistoryBox,
                           std::shared_ptr<Preferences> preferences, Clock clock = {});

    QCoro::Task<CurrencySettingsEntity> getSettings() override;
    QCoro::Task<> saveSettings(CurrencySettingsEntity settings) override;
    QCoro::Task<> recordRateChange(QString changedBy, SupportedCurrency currency, bool isManual, double newRate,
                                   double oldRate) override;
    QCoro::Task<QList<CurrencyAuditLogEntry>> getAuditLog() override;

    // "USD:KHR:<milliseconds>".
    static QString historyKey(qint64 epochMs);
    // Records by field number (see the field tables of the two record types). Reading throws
    // JsonReadError for a missing field or one of the wrong kind.
    static StoredCurrencyAuditLogEntry toRecord(const CurrencyAuditLogEntry &entry);
    static CurrencyAuditLogEntry fromRecord(const StoredCurrencyAuditLogEntry &record);
    static StoredExchangeRate toRecord(const ExchangeRateEntity &rate);
    static ExchangeRateEntity fromRecord(const StoredExchangeRate &record);

    const std::shared_ptr<RecordBox> auditLogBox;
    const std::shared_ptr<RecordBox> rateHistoryBox;

private:
    qint64 nowUs() const;
    void cache(const CurrencySettingsEntity &settings, qint64 atUs);

    std::shared_ptr<Preferences> preferences_;
    Clock clock_;
    std::optional<CurrencySettingsEntity> cached_;
    qint64 cachedAtUs_ = 0;
};

} // namespace pos
