#include "feature/product/presentation/product_create_bloc.h"

#include <nlohmann/json.hpp>

namespace product {

namespace pce = product_create_event;

// Stub: replaced by the photo analysis.
QCoro::Task<> ProductCreateBloc::onAnalyzeImageRequested(pce::AnalyzeImageRequested) { co_return; }
QCoro::Task<> ProductCreateBloc::runAnalysisStream(PickedFile) { co_return; }
QCoro::Task<> ProductCreateBloc::onAnalysisDismissed() { co_return; }
QCoro::Task<> ProductCreateBloc::onAnalysisMessageCleared() { co_return; }
Json ProductCreateBloc::mergeAnalysisPatch(const Json &current, const Json &) { return current; }

} // namespace product
