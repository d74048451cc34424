#include "feature/product/presentation/product_create_bloc.h"

#include <nlohmann/json.hpp>

namespace product {

namespace pce = product_create_event;

// Stub: replaced by image selection and the chunked upload.
QCoro::Task<> ProductCreateBloc::onImagePicked(pce::ImagePicked) { co_return; }
QCoro::Task<> ProductCreateBloc::onMediaImagesPicked(pce::MediaImagesPicked) { co_return; }
QCoro::Task<> ProductCreateBloc::onImageRemoved(pce::ImageRemoved) { co_return; }
QCoro::Task<> ProductCreateBloc::onMediaChunkedUploadRequested(pce::MediaChunkedUploadRequested) { co_return; }

} // namespace product
