#pragma once

#include "core/utils/json.h"
#include "feature/product/domain/analysis_progress.h"

#include <optional>

namespace product {

// Readers of an analysis job's result. A value of the wrong type where the result names a type
// throws JsonReadError; missing keys take their defaults.
ProductAnalysisResult productAnalysisResultFromJson(const Json &map);
ProductAnalysisAutoFill productAnalysisAutoFillFromJson(const Json &map);
SeoSuggestions seoSuggestionsFromJson(const Json &map, int defaultConfidence);
// A text, or an object with "value"/"text"/"suggestion"/"title" and "confidence"/"score"/
// "probability"; none for anything else or blank text.
std::optional<AiTextSuggestion> aiTextSuggestionFromDynamic(const Json &value, int defaultConfidence);
AnalysisExtracted analysisExtractedFromJson(const Json &map);
DetectedColor detectedColorFromJson(const Json &map);

// The product fields the wizard fills from a result (SEO texts only at confidence 60 or more).
Json toProductDataPatch(const ProductAnalysisResult &result);
// Every SEO suggestion with its confidence, for the wizard to show.
Json toSuggestionData(const ProductAnalysisResult &result);

// One event of the job stream or one poll answer. A completed state whose result does not read
// becomes a failed one ("Analysis completed but result parsing failed").
AnalysisProgress parseJobState(const Json &state);

} // namespace product
