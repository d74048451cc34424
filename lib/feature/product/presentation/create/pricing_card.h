#pragma once

// The wizard's pricing card: either one selling, compare-at and cost price with the coin payment
// options, or the variant editor when the product has variants. Prices are typed in dollars or
// riel; what the card writes into the wizard's data is always dollars.

#include "feature/product/presentation/create/create_step.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace product {

class CField;
class CreateCard;
class CurrencyPill;
class PriceInputCurrency;
class ProductRepository;
class VariantManagementSection;

class PricingCard final : public QWidget {
    Q_OBJECT
public:
    explicit PricingCard(CreateStepCallbacks callbacks, QWidget *parent = nullptr);
    ~PricingCard() override;

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors);

    PriceInputCurrency *inputCurrency() const { return currency_; }

private:
    struct PriceField {
        const char *dataKey;
        CField *field = nullptr;
        QLabel *help = nullptr;
        CurrencyPill *pill = nullptr;
    };

    void refresh();
    void buildCard(bool hasVariants);
    void buildPriceFields();
    QWidget *priceColumn(PriceField &price, const QString &labelKey, bool decimals, QWidget *parent);
    QWidget *buildCoinSection(QWidget *parent);
    void refreshPrices();
    void refreshCoins();
    void refreshVariants();
    void toggleCurrency();
    void patchCoinConfig(const char *key, const Json &value);

    CreateStepCallbacks callbacks_;
    PriceInputCurrency *currency_ = nullptr;
    std::shared_ptr<ProductRepository> repository_;
    ProductCreateState state_;
    CreateFieldErrors fieldErrors_;
    bool rendered_ = false;

    QVBoxLayout *outer_ = nullptr;
    CreateCard *card_ = nullptr;
    std::optional<bool> builtHasVariants_;
    QAbstractButton *variantsSwitch_ = nullptr;
    VariantManagementSection *variants_ = nullptr;
    // The draft product last read from the data, kept while its JSON stays the same.
    std::optional<JsonValue> draftJson_;
    std::optional<Product> draftProduct_;

    QWidget *pricesHost_ = nullptr;
    std::optional<bool> builtInRiel_;
    std::array<PriceField, 3> prices_{PriceField{"selling_price"}, PriceField{"compare_at_price"},
                                      PriceField{"cost_price"}};

    QAbstractButton *coinEnabled_ = nullptr;
    CField *coinPrice_ = nullptr;
    QAbstractButton *earnOnCash_ = nullptr;
    CField *earnRate_ = nullptr;
};

} // namespace product
