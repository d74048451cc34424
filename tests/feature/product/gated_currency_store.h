/*
 * Wraps another currency repository and suspends reads, saves or both until open() emits a signal,
 * after which the call goes on to the wrapped repository. The signal is not remembered: a gated
 * call made after open() waits for the next one. Rate changes and the audit log pass straight
 * through.
 */
#pragma once

#include "feature/pos/domain/currency_repository.h"

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace product_testing {

// The currency store behind a gate: reads, saves or both wait until open() is called, so a test
// can hold a screen while its settings are read or stored.
class GatedCurrencyStore final : public QObject, public pos::CurrencyRepository {
    Q_OBJECT
public:
    GatedCurrencyStore(std::shared_ptr<pos::CurrencyRepository> inner, bool gateReads, bool gateSaves)
        : gateReads(gateReads), gateSaves(gateSaves), inner_(std::move(inner)) {}

    // Read at each call, so a test can lift or set a gate between calls.
    bool gateReads;
    bool gateSaves;
    // Counted before the gate, so a read still waiting is included.
    int reads = 0;
    void open() { Q_EMIT opened(); }

    QCoro::Task<pos::CurrencySettingsEntity> getSettings() override {
        ++reads;
        // The local copy keeps the wrapped repository alive while the coroutine is suspended.
        auto inner = inner_;
        if (gateReads) co_await qCoro(this, &GatedCurrencyStore::opened);
        auto task = inner->getSettings();
        co_return co_await std::move(task);
    }
    QCoro::Task<> saveSettings(pos::CurrencySettingsEntity settings) override {
        auto inner = inner_;
        if (gateSaves) co_await qCoro(this, &GatedCurrencyStore::opened);
        auto task = inner->saveSettings(std::move(settings));
        co_await std::move(task);
    }
    QCoro::Task<> recordRateChange(QString changedBy, pos::SupportedCurrency currency, bool isManual, double newRate,
                                   double oldRate) override {
        return inner_->recordRateChange(std::move(changedBy), currency, isManual, newRate, oldRate);
    }
    QCoro::Task<QList<pos::CurrencyAuditLogEntry>> getAuditLog() override { return inner_->getAuditLog(); }

Q_SIGNALS:
    void opened();

private:
    std::shared_ptr<pos::CurrencyRepository> inner_;
};

} // namespace product_testing
