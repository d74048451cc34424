#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QList>
#include <QString>

#include <optional>

namespace pos {

enum class CustomerStatus { initial, searching, found, linked, error };

// The customer lookup of the selling screen and the customer chosen for the sale.
struct CustomerState {
    CustomerStatus status = CustomerStatus::initial;
    QList<PosCustomerEntity> results;
    std::optional<PosCustomerEntity> linkedCustomer;
    std::optional<QString> errorMessage;

    // The dialog hears every published state, also one that repeats the current values.
    bool operator==(const CustomerState &) const { return false; }
    bool sameAs(const CustomerState &other) const {
        return status == other.status && results == other.results && linkedCustomer == other.linkedCustomer &&
               errorMessage == other.errorMessage;
    }
};

} // namespace pos
