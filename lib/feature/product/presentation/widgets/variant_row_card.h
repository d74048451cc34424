#pragma once

// One row's card in the variant editor: its attributes, codes, photo, price and stock.

#include "feature/product/data/variant_edit_model.h"

#include <QFrame>
#include <QString>

class QCheckBox;
class QEvent;
class QLabel;
class QPushButton;

namespace product {
class CField;
class CurrencyPill;
class PriceInputRule;
class VariantManagementSection;
} // namespace product

namespace product::variant_section_detail {

class VariantThumb;

struct RowFlags {
    bool busy = false;
    bool failed = false;
    double progress = 0.0;
    bool operator==(const RowFlags &) const = default;
};

// One variant's card. Its price and stock fields live as long as the row does, so their texts
// survive every redraw.
class VariantRowCard final : public QFrame {
public:
    VariantRowCard(VariantManagementSection *section, const VariantEditModel &row);

    QString localId() const { return localId_; }
    CField *priceField() const { return price_; }
    CField *stockField() const { return stock_; }
    bool priceEdited() const { return priceEdited_; }
    void setPriceText(const QString &text);
    void markPriceEdited() { priceEdited_ = true; }

    void refresh(const VariantEditModel &row, const RowFlags &flags);
    void refreshCoins(const VariantEditModel &row);
    void refreshCurrency(const PriceInputRule &rule, bool canToggle);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    VariantManagementSection *section_;
    QString localId_;
    QCheckBox *select_ = nullptr;
    VariantThumb *thumb_ = nullptr;
    QWidget *texts_ = nullptr;
    QPushButton *edit_ = nullptr;
    CField *price_ = nullptr;
    CurrencyPill *pill_ = nullptr;
    QLabel *pricePrefix_ = nullptr;
    QWidget *coinBadge_ = nullptr;
    QLabel *coinAmount_ = nullptr;
    CField *stock_ = nullptr;
    bool priceEdited_ = false;
    bool selected_ = false;
    bool firstRefresh_ = true;
};

} // namespace product::variant_section_detail
