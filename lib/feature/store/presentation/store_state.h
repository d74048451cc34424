/*
 * Describes a store screen's progress as one variant, so it is in exactly one state at a time. The
 * record stays available while an update runs and after it, and states compare by value.
 */
#pragma once

#include "feature/store/domain/entities/store_model.h"

#include <QString>

#include <optional>
#include <variant>

namespace store {

struct StoreInitial {
    bool operator==(const StoreInitial &) const = default;
};
struct StoreLoading {
    bool operator==(const StoreLoading &) const = default;
};
// The three states that carry the record share its shape.
struct StoreLoaded {
    StoreModel store;
    std::optional<KycStatusModel> kycStatus;
    bool operator==(const StoreLoaded &) const = default;
};
struct StoreUpdating {
    StoreModel store;
    std::optional<KycStatusModel> kycStatus;
    bool operator==(const StoreUpdating &) const = default;
};
struct StoreUpdated {
    StoreModel store;
    std::optional<KycStatusModel> kycStatus;
    bool operator==(const StoreUpdated &) const = default;
};
// Carries no record: code that wants to keep showing the store after a failure must hold on to it
// from an earlier state.
struct StoreError {
    QString message;
    bool operator==(const StoreError &) const = default;
};

using StoreState = std::variant<StoreInitial, StoreLoading, StoreLoaded, StoreUpdating, StoreUpdated, StoreError>;

// "StoreState.error(message: ...)" and the like.
QString toString(const StoreState &state);

} // namespace store
