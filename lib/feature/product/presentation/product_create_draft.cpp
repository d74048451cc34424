#include "feature/product/presentation/product_create_bloc.h"

#include <nlohmann/json.hpp>

namespace product {

namespace pce = product_create_event;

// Stub: replaced by the device draft.
QCoro::Task<> ProductCreateBloc::onCheckDrafts() { co_return; }
void ProductCreateBloc::enqueuePendingMediaUploads() {}
Json ProductCreateBloc::draftToProductData(const Product &) { return Json::object(); }

} // namespace product
