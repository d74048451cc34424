#pragma once

// Step 2 of the edit wizard: the five prices, typed in dollars or riel but always written in
// dollars, a preview of the selling price against its compare-at and cost prices, and how the
// product may be paid for and rewarded with coins. A product sold in variants shows its
// variants' price range in their place, as its card and the counter do.

#include "core/utils/json_value.h"
#include "feature/product/presentation/edit/edit_step.h"

#include <array>

class QAbstractButton;
class QLabel;

namespace product {

class CField;
class CurrencyPill;
class PriceInputCurrency;

class PricingEditStep final : public EditStep {
    Q_OBJECT
public:
    PricingEditStep(EditStepContext context, const Json &editData, QWidget *parent = nullptr);
    ~PricingEditStep() override;

    void render(const Json &editData) override;

    PriceInputCurrency *inputCurrency() const { return currency_; }

private:
    struct PriceField {
        const char *key;
        const char *labelKey;
        CField *field = nullptr;
        QLabel *prefix = nullptr;
        QLabel *help = nullptr;
        CurrencyPill *pill = nullptr;
    };

    QWidget *buildPricesCard();
    QWidget *priceCell(PriceField &price, QWidget *parent);
    QWidget *buildCoinCard();
    void currencyChanged();
    void rewritePriceTexts();
    void refreshPrices();
    void refreshPreview();
    void refreshVariantPrices();
    void refreshCoins();
    void patchCoinConfig(const char *key, const Json &value);
    void toggleInputCurrency();

    JsonValue editData_;
    PriceInputCurrency *currency_ = nullptr;
    bool wasLoaded_ = false;
    bool wasSaving_ = false;

    QLabel *rateLine_ = nullptr;
    QWidget *priceRows_ = nullptr;
    QLabel *variantPrices_ = nullptr;
    std::array<PriceField, 5> prices_{
        PriceField{"selling_price", "product.edit.pricing.selling_price_label"},
        PriceField{"compare_at_price", "product.edit.pricing.compare_at_label"},
        PriceField{"cost_price", "product.edit.pricing.cost_price_label"},
        PriceField{"base_price", "product.edit.pricing.base_price_label"},
        PriceField{"wholesale_price", "product.edit.pricing.wholesale_price_label"}};

    QWidget *previewHost_ = nullptr;
    QWidget *preview_ = nullptr;
    JsonValue shownPreview_;  // what the preview was drawn from

    QAbstractButton *cashEnabled_ = nullptr;
    QAbstractButton *coinEnabled_ = nullptr;
    QAbstractButton *earnOnCoin_ = nullptr;
    QAbstractButton *earnOnCash_ = nullptr;
    QWidget *coinOnly_ = nullptr;  // the coin price and its earn switch
    CField *coinPrice_ = nullptr;
    CField *earnRate_ = nullptr;
};

} // namespace product
