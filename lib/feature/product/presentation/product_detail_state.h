#pragma once

#include "core/utils/json_value.h"
#include "feature/product/domain/product.h"
#include "feature/product/domain/product_queries.h"
#include "feature/product/presentation/edit_entries.h"

#include <QString>

#include <optional>
#include <variant>

namespace product {

enum class ProductDetailStatus { initial, loading, loaded, saving, deleted, error };

// What one open product detail screen and its edit wizard show.
struct ProductDetailState {
    static constexpr int totalEditSteps = 7;

    ProductDetailStatus status = ProductDetailStatus::initial;
    std::optional<Product> product;
    // The wizard's entries; a change makes a new value that shares what it left alone.
    EditEntries editData = emptyEditData();
    bool isEditing = false;
    int currentEditStep = 0;
    bool hasUnsavedChanges = false;
    // The edit changed variants: the variant manager writes those to the server at once, so they
    // stay whatever becomes of the edit.
    bool variantsSavedInEdit = false;
    std::optional<double> uploadProgress;
    std::optional<QString> errorMessage;
    std::optional<QString> successMessage;

    static EditEntries emptyEditData();

    // "ProductDetailState(status: ..., product: ..., ..., successMessage: ...)"
    QString toString() const;
    bool operator==(const ProductDetailState &) const = default;
};

namespace product_detail_event {
struct Load {
    ProductDetailQuery query;
    bool operator==(const Load &) const = default;
};
struct EditToggled {
    bool operator==(const EditToggled &) const = default;
};
struct StepChanged {
    int step = 0;
    bool operator==(const StepChanged &) const = default;
};
struct FieldUpdated {
    QString key;
    JsonValue value;
    bool operator==(const FieldUpdated &) const = default;
};
// The variant list's rows, each shared: those the change left alone are the ones the edit holds.
struct VariantRowsUpdated {
    QList<JsonValue> rows;
    bool operator==(const VariantRowsUpdated &) const = default;
};
struct Saved {
    bool operator==(const Saved &) const = default;
};
struct Discarded {
    bool operator==(const Discarded &) const = default;
};
struct StatusChanged {
    ProductStatus newStatus = ProductStatus::active;
    bool operator==(const StatusChanged &) const = default;
};
struct Deleted {
    bool operator==(const Deleted &) const = default;
};
struct MarketplaceListingRequested {
    bool operator==(const MarketplaceListingRequested &) const = default;
};
} // namespace product_detail_event

using ProductDetailEvent =
    std::variant<product_detail_event::Load, product_detail_event::EditToggled, product_detail_event::StepChanged,
                 product_detail_event::FieldUpdated, product_detail_event::VariantRowsUpdated, product_detail_event::Saved, product_detail_event::Discarded,
                 product_detail_event::StatusChanged, product_detail_event::Deleted,
                 product_detail_event::MarketplaceListingRequested>;

// "ProductDetailEvent.saved()", "ProductDetailEvent.stepChanged(step: 3)", ...
QString toString(const ProductDetailEvent &event);

} // namespace product
