/*
 * Stores the currency settings as JSON text in the preference store and each rate change as
 * field-numbered records in two boxes. Settings are answered from a memory copy while it is fresh;
 * otherwise the text is read, decoded and cached, with defaults when it is absent or unreadable.
 * Saving goes to the store first and to the cache after it. A rate change takes one clock reading
 * and derives from it the audit id, the history key and both timestamps. The record readers throw
 * JsonReadError on a missing field or wrong kind, and that error reaches the caller.
 */
#include "feature/pos/data/currency_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/platform/preferences.h"
#include "core/services/box_store.h"
#include "feature/pos/data/currency_settings_json.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace pos {

namespace {

// Record keys are field numbers as text. An audit record uses 0 to 7 and a rate record 0 to 4, so
// number 2 is the old rate in one and the rate in the other. They are the stored format:
// renumbering a field makes existing records unreadable or misread.
const char *const kField[] = {"0", "1", "2", "3", "4", "5", "6", "7"};

// The result refers into the given record, so it may be used only while that record lives.
const Json &field(const Json &record, int number, const char *type) {
    if (!record.is_object() || !record.contains(kField[number]))
        throw JsonReadError(QStringLiteral("%1 record lacks field %2").arg(QLatin1String(type)).arg(number));
    return record.at(kField[number]);
}

[[noreturn]] void wrongKind(const char *type, int number) {
    throw JsonReadError(QStringLiteral("%1 record field %2 has the wrong kind").arg(QLatin1String(type)).arg(number));
}

QString textField(const Json &record, int number, const char *type) {
    const Json &value = field(record, number, type);
    if (!value.is_string()) wrongKind(type, number);
    return QString::fromStdString(value.get<std::string>());
}

// Integers pass too, so a rate held as 4100 reads as 4100.0.
double doubleField(const Json &record, int number, const char *type) {
    const Json &value = field(record, number, type);
    if (!value.is_number()) wrongKind(type, number);
    return value.get<double>();
}

bool boolField(const Json &record, int number, const char *type) {
    const Json &value = field(record, number, type);
    if (!value.is_boolean()) wrongKind(type, number);
    return value.get<bool>();
}

// Accepts signed and unsigned integers; a number held as a decimal, such as 5.0, is refused.
qint64 integerField(const Json &record, int number, const char *type) {
    const Json &value = field(record, number, type);
    if (!value.is_number_integer()) wrongKind(type, number);
    return value.get<qint64>();
}

// Whole milliseconds, rounded toward the past.
qint64 floorMs(qint64 us) { return us >= 0 ? us / 1000 : -((-us + 999) / 1000); }

QDateTime localAt(qint64 epochMs) { return QDateTime::fromMSecsSinceEpoch(epochMs).toLocalTime(); }

// An unknown code does not fail as a wrong kind does: it reads as khr.
SupportedCurrency currencyOfCode(const QString &code) {
    for (const auto currency : {SupportedCurrency::usd, SupportedCurrency::khr})
        if (currencyCode(currency) == code) return currency;
    return SupportedCurrency::khr;
}

constexpr const char *kAuditType = "Currency audit";
constexpr const char *kRateType = "Exchange rate";

} // namespace

CurrencyRepositoryImpl::CurrencyRepositoryImpl(std::shared_ptr<RecordBox> auditLogBox,
                                               std::shared_ptr<RecordBox> rateHistoryBox,
                                               std::shared_ptr<Preferences> preferences, Clock clock)
    : auditLogBox(std::move(auditLogBox)), rateHistoryBox(std::move(rateHistoryBox)),
      preferences_(std::move(preferences)), clock_(std::move(clock)) {}

// This is wall-clock time and can jump in either direction, so an age computed from it may be
// negative.
qint64 CurrencyRepositoryImpl::nowUs() const {
    if (clock_) return clock_();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void CurrencyRepositoryImpl::cache(const CurrencySettingsEntity &settings, qint64 atUs) {
    cached_ = settings;
    cachedAtUs_ = atUs;
}

QCoro::Task<CurrencySettingsEntity> CurrencyRepositoryImpl::getSettings() {
    // Read once, before loading, and reused as the cache time, so the age counts from the start of
    // the read.
    const qint64 now = nowUs();
    // A cache time in the future (the clock was set back) counts as stale.
    const qint64 age = now - cachedAtUs_;
    // The limit is 300,000,000 microseconds, and an age of exactly 300 s is still served. cached_
    // must be tested too, because the initial cache time of 0 alone does not mean that nothing was
    // loaded.
    if (cached_ && age >= 0 && age <= kCacheMs * 1000) co_return *cached_;

    CurrencySettingsEntity settings;
    const std::optional<QString> text = preferences_->getString(kSettingsKey);
    if (text) {
        try {
            const Json decoded = json::parse(text->toUtf8());
            // currencySettingsFromJson would quietly turn a non-object into defaults; throwing
            // here gets the bad text logged.
            if (!decoded.is_object()) throw JsonReadError(QStringLiteral("Currency settings are not an object"));
            settings = currencySettingsFromJson(decoded);
        } catch (const std::exception &e) {
            qDebug().noquote() << "[CurrencyRepository] Stored settings unreadable, using defaults:" << e.what();
            settings = CurrencySettingsEntity{};
        }
    }
    // Defaults are cached as well, so absent or unreadable text is not read again until the cache
    // ages out. The stored text itself is left as it is.
    cache(settings, now);
    co_return settings;
}

QCoro::Task<> CurrencyRepositoryImpl::saveSettings(CurrencySettingsEntity settings) {
    const QString text = QString::fromUtf8(json::dump(toJson(settings)));
    // Throwing before the cache is touched keeps getSettings from serving settings that were not
    // stored.
    if (!preferences_->setString(kSettingsKey, text))
        throw std::runtime_error("The currency settings could not be stored");
    cache(settings, nowUs());
    co_return;
}

QCoro::Task<> CurrencyRepositoryImpl::recordRateChange(QString changedBy, SupportedCurrency currency, bool isManual,
                                                       double newRate, double oldRate) {
    const qint64 t = nowUs();
    // A reading of 1700000000123456 gives the audit id unchanged and 1700000000123 here. Both
    // records carry this millisecond time, which is also the precision they are stored with.
    const qint64 ms = floorMs(t);
    const QDateTime at = localAt(ms);

    CurrencyAuditLogEntry entry;
    entry.id = QString::number(t);
    entry.currency = currency;
    entry.oldRate = oldRate;
    entry.newRate = newRate;
    entry.isManual = isManual;
    entry.changedBy = std::move(changedBy);
    entry.changedAt = at;
    auditLogBox->put(entry.id, toRecord(entry));

    ExchangeRateEntity rate;
    // The pair is fixed to match the prefix of historyKey; the currency argument goes into the
    // audit entry only.
    rate.from = SupportedCurrency::usd;
    rate.to = SupportedCurrency::khr;
    rate.rate = newRate;
    rate.isManual = isManual;
    rate.effectiveAt = at;
    // Changes within one millisecond share this key, although their audit ids can still differ.
    rateHistoryBox->put(historyKey(ms), toRecord(rate));
    co_return;
}

QCoro::Task<QList<CurrencyAuditLogEntry>> CurrencyRepositoryImpl::getAuditLog() {
    QList<CurrencyAuditLogEntry> entries;
    // A record that cannot be read throws out of the loop, so the caller gets the error and no
    // partial list.
    for (const auto &record : auditLogBox->values<StoredCurrencyAuditLogEntry>()) entries.append(fromRecord(record));
    // Sorting comes before the cut so that the newest entries survive it. Entries with equal times
    // keep the order in which the box gave them.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.changedAt > b.changedAt; });
    // Only the returned list is shortened; the box keeps its records.
    if (entries.size() > kAuditLimit) entries.resize(kAuditLimit);
    co_return entries;
}

QString CurrencyRepositoryImpl::historyKey(qint64 epochMs) {
    return QStringLiteral("USD") + QLatin1Char(':') + QStringLiteral("KHR") + QLatin1Char(':') + QString::number(epochMs);
}

StoredCurrencyAuditLogEntry CurrencyRepositoryImpl::toRecord(const CurrencyAuditLogEntry &entry) {
    Json record = Json::object();
    record[kField[0]] = entry.id.toStdString();
    record[kField[1]] = currencyCode(entry.currency).toStdString();
    record[kField[2]] = entry.oldRate;
    record[kField[3]] = entry.newRate;
    record[kField[4]] = entry.isManual;
    record[kField[5]] = entry.changedBy.toStdString();
    // Epoch milliseconds do not depend on the time zone; reading converts them to the local time
    // of the reading machine.
    record[kField[6]] = entry.changedAt.toMSecsSinceEpoch();
    record[kField[7]] = json::orNull(entry.notes);
    return StoredCurrencyAuditLogEntry{std::move(record)};
}

CurrencyAuditLogEntry CurrencyRepositoryImpl::fromRecord(const StoredCurrencyAuditLogEntry &stored) {
    const Json &record = *stored.json;
    CurrencyAuditLogEntry entry;
    entry.id = textField(record, 0, kAuditType);
    entry.currency = currencyOfCode(textField(record, 1, kAuditType));
    entry.oldRate = doubleField(record, 2, kAuditType);
    entry.newRate = doubleField(record, 3, kAuditType);
    entry.isManual = boolField(record, 4, kAuditType);
    entry.changedBy = textField(record, 5, kAuditType);
    entry.changedAt = localAt(integerField(record, 6, kAuditType));
    // Notes are the one optional field: absent or null leaves them unset, while any other non-text
    // value throws.
    if (record.contains(kField[7]) && !record.at(kField[7]).is_null()) entry.notes = textField(record, 7, kAuditType);
    return entry;
}

StoredExchangeRate CurrencyRepositoryImpl::toRecord(const ExchangeRateEntity &rate) {
    Json record = Json::object();
    record[kField[0]] = currencyCode(rate.from).toStdString();
    record[kField[1]] = currencyCode(rate.to).toStdString();
    record[kField[2]] = rate.rate;
    record[kField[3]] = rate.isManual;
    record[kField[4]] = rate.effectiveAt.toMSecsSinceEpoch();
    return StoredExchangeRate{std::move(record)};
}

ExchangeRateEntity CurrencyRepositoryImpl::fromRecord(const StoredExchangeRate &stored) {
    const Json &record = *stored.json;
    ExchangeRateEntity rate;
    rate.from = currencyOfCode(textField(record, 0, kRateType));
    rate.to = currencyOfCode(textField(record, 1, kRateType));
    rate.rate = doubleField(record, 2, kRateType);
    rate.isManual = boolField(record, 3, kRateType);
    rate.effectiveAt = localAt(integerField(record, 4, kRateType));
    return rate;
}

} // namespace pos
