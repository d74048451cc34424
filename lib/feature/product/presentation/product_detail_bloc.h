#pragma once

#include "core/state/bloc.h"
#include "core/state/request_generation.h"
#include "feature/product/presentation/product_detail_state.h"

#include <memory>

namespace product {

class ProductRepository;

// Behind one product detail screen: loads the product, keeps the edit wizard's entries, saves
// them as one partial update, and changes the status, deletes or asks for a marketplace listing.
// Owned by a std::shared_ptr; work still running after close() publishes nothing.
class ProductDetailBloc final : public Bloc<ProductDetailEvent, ProductDetailState> {
public:
    explicit ProductDetailBloc(std::shared_ptr<ProductRepository> repository);

    // Send progress of a running save; ignored while the total is unknown.
    void saveProgress(qint64 sent, qint64 total);

private:
    QCoro::Task<> onLoad(product_detail_event::Load event);
    QCoro::Task<> onEditToggled();
    QCoro::Task<> onStepChanged(product_detail_event::StepChanged event);
    QCoro::Task<> onFieldUpdated(product_detail_event::FieldUpdated event);
    QCoro::Task<> onVariantRowsUpdated(product_detail_event::VariantRowsUpdated event);
    // A new edit value with its flags; a change of variants is one the server already holds.
    void publishEdit(EditEntries next, bool variants);
    QCoro::Task<> onSaved();
    QCoro::Task<> onDiscarded();
    QCoro::Task<> onStatusChanged(product_detail_event::StatusChanged event);
    QCoro::Task<> onDeleted();
    QCoro::Task<> onMarketplaceListingRequested();

    // Leaves the edit; true when it had changed variants on the server.
    bool leaveEditMode();
    // The product as the server now holds it, without a loading state; a failure keeps the one shown.
    QCoro::Task<> reloadQuietly();

    std::shared_ptr<ProductRepository> repository_;
    RequestGeneration loads_;
};

} // namespace product
