#pragma once

#include "core/utils/json_value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace product {

// The stages of a server-side photo analysis job; `unknown` stands for any other wire value.
enum class AnalysisStage {
    queued,
    preflight,
    rag,
    visionCached,
    vision,
    textEnhance,
    singleStage,
    dbMatch,
    persist,
    completed,
    failed,
    unknown,
};

// Exact, case-sensitive match of the wire value ("vision_cached"); anything else is unknown.
AnalysisStage analysisStageFromWire(const QString &text);
QString analysisStageWire(AnalysisStage stage);  // empty for unknown
inline bool isTerminal(AnalysisStage stage) { return stage == AnalysisStage::completed || stage == AnalysisStage::failed; }

struct AiTextSuggestion {
    QString text;  // trimmed
    int confidence = 0;
    bool isEmpty() const { return text.trimmed().isEmpty(); }
    bool operator==(const AiTextSuggestion &) const = default;
};

struct SeoSuggestions {
    std::optional<AiTextSuggestion> metaTitle;
    std::optional<AiTextSuggestion> metaDescription;
    std::optional<AiTextSuggestion> altText;
    QList<AiTextSuggestion> keywords;
    QList<AiTextSuggestion> tags;
    bool isEmpty() const { return !metaTitle && !metaDescription && !altText && keywords.isEmpty() && tags.isEmpty(); }
    bool operator==(const SeoSuggestions &) const = default;
};

struct ProductAnalysisAutoFill {
    std::optional<QString> name;
    std::optional<QString> brandId;
    std::optional<QString> brandName;
    std::optional<QString> primaryCategoryId;
    std::optional<QString> categoryName;
    std::optional<QString> description;
    std::optional<JsonValue> specifications;  // a JSON object
    QStringList tags;
    QStringList keyFeatures;
    bool operator==(const ProductAnalysisAutoFill &) const = default;
};

struct DetectedColor {
    QString hex = QStringLiteral("#000000");
    double percentage = 0.0;  // share of the image
    QString name;
    bool operator==(const DetectedColor &) const = default;
};

struct AnalysisExtracted {
    QList<DetectedColor> colors;
    std::optional<QString> ocrText;
    bool operator==(const AnalysisExtracted &) const = default;
};

struct ProductAnalysisResult {
    int confidence = 0;  // 0 to 100
    ProductAnalysisAutoFill autoFill;
    SeoSuggestions seoSuggestions;
    AnalysisExtracted extracted;
    int processingTimeMs = 0;
    bool operator==(const ProductAnalysisResult &) const = default;
};

// One progress report of a job.
struct AnalysisProgress {
    AnalysisStage stage = AnalysisStage::unknown;
    std::optional<int> progress;  // percent
    std::optional<QString> message;
    std::optional<ProductAnalysisResult> result;  // a completed job whose result could be read
    std::optional<QString> error;
    bool operator==(const AnalysisProgress &) const = default;
};

} // namespace product
