#pragma once

#include "core/state/request_generation.h"
#include "core/services/currency_settings_entity.h"
#include "feature/product/domain/product.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <qcoro/qcorotask.h>

#include <memory>

class CurrencySettingsReader;

namespace product {

// The price in dollars and riel, the struck compare-at price with its discount, the margin,
// the coin offer, the cost figures and the coin eligibility. Draws with the default currency
// settings until the stored ones arrive; asks for them on every new product.
class ProductPricingSection final : public ProductDetailCard {
    Q_OBJECT
public:
    explicit ProductPricingSection(const Product &product, std::shared_ptr<CurrencySettingsReader> currency = {},
                                   QWidget *parent = nullptr);

    void setProduct(const Product &product);
    // Draws again with these settings (what a finished read of the stored ones does).
    void setCurrencySettings(const pos::CurrencySettingsEntity &settings);
    const pos::CurrencySettingsEntity &currencySettings() const { return settings_; }

Q_SIGNALS:
    // The price block has been drawn with settings read from the store.
    void currencySettingsApplied();

private:
    void render();
    QCoro::Task<> readSettings(RequestGeneration::Ticket ticket);

    Product product_;
    std::shared_ptr<CurrencySettingsReader> currency_;
    pos::CurrencySettingsEntity settings_;
    RequestGeneration generation_;
};

} // namespace product
