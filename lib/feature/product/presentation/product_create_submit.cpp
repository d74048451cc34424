#include "feature/product/presentation/product_create_bloc.h"

#include <nlohmann/json.hpp>

namespace product {

namespace pce = product_create_event;

// Stub: replaced by the save.
QCoro::Task<> ProductCreateBloc::onSubmitted() { co_return; }
ProductWizardPayload ProductCreateBloc::buildPayload(const Json &) { return {}; }

} // namespace product
