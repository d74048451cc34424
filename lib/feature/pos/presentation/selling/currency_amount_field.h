#pragma once

#include "feature/pos/domain/entities/currency_settings_entity.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NumberInput;
class QLabel;
class QLineEdit;
class QToolButton;

namespace pos {

// The text rules of the money field, kept apart from the widget so they can be checked alone.
namespace currency_amount {

// The figure typed, without blanks and "," separators; empty when none was typed.
QString figureOf(const QString &text);
// Riel can be typed: riel is on and the rate is finite and above 0.
bool rielInputAvailable(const CurrencySettingsEntity &settings);
// The field text of a dollar amount in the input currency; empty for 0 or less, and for riel
// without a usable rate.
QString textOfAmount(double usd, SupportedCurrency input, const CurrencySettingsEntity &settings);
// The dollar amount of a field text, to the cent; none when it cannot be read (riel text needs a
// usable rate).
std::optional<double> amountOfText(const QString &text, SupportedCurrency input,
                                   const CurrencySettingsEntity &settings);
// The small line under the field; empty when none is shown.
QString conversionLine(double usd, SupportedCurrency input, const CurrencySettingsEntity &settings);

} // namespace currency_amount

// The money field of the counter: a dollar amount typed in dollars or in riel. The text stays as
// typed; text that is no amount shows its message under the field and is never reported as one.
class CurrencyAmountField final : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString label;
        // A translation key whose {symbol} names the currency being typed: the label follows the
        // toggle and the language, so it never names dollars while riel is typed.
        QString labelKey;
        bool autofocus = false;
        std::function<void()> onSubmitted;
        // The text was edited into something that is no amount.
        std::function<void()> onUnreadable;
    };

    CurrencyAmountField(double value, CurrencySettingsEntity settings, std::function<void(double)> onChanged,
                        Options options, QWidget *parent = nullptr);

    // The caller's new value and settings. The text follows them only while it is not being edited
    // and reads as an amount; riel input falls back to dollars when riel can no longer be typed.
    void update(double value, const CurrencySettingsEntity &settings);
    // Empties the text, also text being typed, without reporting it.
    void clear();
    // No figure typed (only blanks and separators).
    bool isBlank() const;
    // The text reads as an amount (or is blank).
    bool isValid() const;
    // Shows the message now; true when the text reads as an amount.
    bool check();

    SupportedCurrency inputCurrency() const { return input_; }
    QLineEdit *lineEdit() const { return edit_; }
    QLabel *conversionLabel() const { return line_; }
    QLabel *label() const { return label_; }
    QLabel *messageLabel() const { return message_; }
    QToolButton *toggleButton() const { return toggle_; }
    // Switches the input currency as a tap on the toggle does.
    void toggleCurrency();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onEdited();
    void setInput(SupportedCurrency input);
    void writeAmount(double usd);
    void refresh();

    double value_ = 0.0;
    CurrencySettingsEntity settings_;
    std::function<void(double)> onChanged_;
    Options options_;
    SupportedCurrency input_ = SupportedCurrency::usd;
    QLineEdit *edit_ = nullptr;
    QLabel *label_ = nullptr;
    QLabel *prefix_ = nullptr;
    QLabel *line_ = nullptr;
    QLabel *message_ = nullptr;
    QToolButton *toggle_ = nullptr;
    NumberInput *reader_ = nullptr;
    bool shownOnce_ = false;
    bool editing_ = false;
    bool edited_ = false;
};

} // namespace pos
