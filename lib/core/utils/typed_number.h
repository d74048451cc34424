#pragma once

#include <QString>

#include <optional>

// How one field reads what a person types into it.
struct TypedNumberRule {
    // A leading minus is kept; without it "-5" is refused, never read as 5.
    bool allowNegative = false;
    // Fraction digits the field takes; 0 for whole numbers (counts, coins, riel).
    int decimals = 2;
    // Above 0 the text is riel at this many riel to the dollar, and the value is dollars rounded
    // to the cent. Below or at 0 with `riel` set, no riel can be read.
    bool riel = false;
    double rielPerDollar = 0.0;
    // Bounds of the value read (dollars for riel); outside them the text is refused with the
    // bound in words, never clamped to it.
    std::optional<double> minimum;
    std::optional<double> maximum;

    bool operator==(const TypedNumberRule &) const = default;
};

// What one text reads as: empty, a value, or the message to show under the field.
struct TypedNumber {
    std::optional<double> value;
    std::optional<QString> error;

    bool isEmpty() const { return !value && !error; }
    bool isValid() const { return !error; }
    bool operator==(const TypedNumber &) const = default;
};

// The one reader of typed numbers and amounts in every language: "," groups thousands (groups of
// three after the first), "." marks the decimals, digits may be Latin or Khmer, spaces around the
// text are ignored. Anything else is an error in words, never another number.
TypedNumber readTypedNumber(const QString &text, const TypedNumberRule &rule = {});
