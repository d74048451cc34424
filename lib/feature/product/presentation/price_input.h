#pragma once

// Prices typed in dollars or riel. Every stored price is in dollars; riel is only what the seller
// types and reads, converted with the store's currency settings. The input currency belongs to
// those settings, so every screen that takes prices starts in the one chosen last.

#include "core/services/currency_settings_entity.h"
#include "core/utils/typed_number.h"

#include <QObject>
#include <QPushButton>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pos {
class CurrencyRepository;
}

namespace product {

// How one price field reads and writes its text under given currency settings.
class PriceInputRule {
public:
    explicit PriceInputRule(pos::CurrencySettingsEntity settings = {}) : settings_(std::move(settings)) {}

    const pos::CurrencySettingsEntity &settings() const { return settings_; }
    bool inRiel() const { return settings_.priceInputCurrency == pos::SupportedCurrency::khr; }
    // Riel on and its rate usable: the only case where riel may be chosen.
    bool rielAvailable() const { return settings_.showsRiel(); }

    // The field's text for a stored dollar amount: "10.00", or in riel "41000" (the riel figure
    // without grouping). Empty for no amount, one not above 0, or riel without a usable rate.
    QString format(std::optional<double> usd) const;
    // Dollars for what the seller typed, by the one reader of typed amounts: riel become dollars
    // rounded to the cent. None when the text is empty or not a price (see `read` for why).
    std::optional<double> parse(const QString &text) const;
    TypedNumber read(const QString &text) const { return readTypedNumber(text, numberRule()); }
    // How a price field of this currency reads its text: no minus, cents in dollars, whole riel.
    TypedNumberRule numberRule() const;
    // The line under the field: the amount in the other currency and the rate
    // ("៛41,000  (1 USD = 4,100 ៛)"); none when there is no amount above 0, or in dollars when
    // riel is not shown.
    std::optional<QString> helpText(std::optional<double> usd) const;
    // "$ " / "៛ "
    QString prefix() const;
    // "$" / "៛"
    QString symbol() const;
    // Riel are typed as whole numbers.
    bool allowsDecimals() const { return !inRiel(); }

private:
    QString rateText() const;

    pos::CurrencySettingsEntity settings_;
};

// The input currency of a screen's price fields: the stored settings loaded once, and the switch
// between dollars and riel stored back. Until the settings arrive the rule is the defaults' (dollars)
// and the switch is off.
class PriceInputCurrency final : public QObject {
    Q_OBJECT
public:
    // The error shown when riel cannot be chosen.
    static QString invalidRateMessage();

    // Without a repository the fields work in dollars with the defaults and never switch.
    explicit PriceInputCurrency(std::shared_ptr<pos::CurrencyRepository> repository, QObject *parent = nullptr);

    const PriceInputRule &rule() const { return rule_; }
    bool isLoaded() const { return loaded_; }
    bool isSaving() const { return saving_; }
    // Whether the currency pill reacts.
    bool canToggle() const;

    // Switches to the other currency at once and stores it. A refused or failed switch emits
    // failed() and leaves the currency as stored.
    void toggle();
    void setInputCurrency(pos::SupportedCurrency currency);

Q_SIGNALS:
    // The rule, the loaded flag or the saving flag changed.
    void changed();
    void failed(const QString &message);

private:
    QCoro::Task<> load();
    QCoro::Task<> save(pos::CurrencySettingsEntity next, pos::CurrencySettingsEntity before);

    std::shared_ptr<pos::CurrencyRepository> repository_;
    PriceInputRule rule_;
    bool loaded_ = false;
    bool saving_ = false;
};

// The small pill at the end of a price field: the input currency's symbol and a swap mark.
// Disabled it is dimmed and does not react.
class CurrencyPill final : public QPushButton {
    Q_OBJECT
public:
    explicit CurrencyPill(QWidget *parent = nullptr);
    void setCurrency(const PriceInputRule &rule, bool enabled);
    QString symbol() const { return symbol_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol_ = QStringLiteral("$");
};

} // namespace product
