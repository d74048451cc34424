#pragma once

#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/presentation/cart_state.h"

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

    struct Changes {
        std::optional<QList<PosCustomerEntity>> results{};
        Nullable<PosCustomerEntity> linkedCustomer{};
        Nullable<QString> errorMessage{};
    };
    CustomerState copyWith(CustomerStatus nextStatus) const { return copyWith(nextStatus, Changes()); }
    CustomerState copyWith(CustomerStatus nextStatus, Changes changes) const {
        CustomerState next;
        next.status = nextStatus;
        next.results = changes.results.value_or(results);
        next.linkedCustomer = changes.linkedCustomer.apply(linkedCustomer);
        next.errorMessage = changes.errorMessage.apply(errorMessage);
        return next;
    }

    // The dialog hears every published state, also one that repeats the current values.
    bool operator==(const CustomerState &) const { return false; }
    bool sameAs(const CustomerState &other) const {
        return status == other.status && results == other.results && linkedCustomer == other.linkedCustomer &&
               errorMessage == other.errorMessage;
    }
};

} // namespace pos
