#include "feature/product/presentation/product_create_bloc.h"

#include <nlohmann/json.hpp>

namespace product {

namespace pce = product_create_event;

// Stub: replaced by the variant photo upload.
QCoro::Task<> ProductCreateBloc::onVariantImageUploadRequested(pce::VariantImageUploadRequested) { co_return; }

} // namespace product
