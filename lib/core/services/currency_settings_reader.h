#pragma once

#include "core/services/currency_settings_entity.h"

#include <qcoro/qcorotask.h>

// Where screens outside the counter read the store's currency settings; the counter's own store
// of them answers.
class CurrencySettingsReader {
public:
    virtual ~CurrencySettingsReader() = default;

    // Never fails: missing or unreadable settings give the defaults.
    virtual QCoro::Task<pos::CurrencySettingsEntity> getSettings() = 0;
};
