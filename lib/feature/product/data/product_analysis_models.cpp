/*
 * Turns the JSON of an analysis job into typed values, and those values back into JSON for the
 * product form. parseJobState is the outermost reader: it reads the stage, progress and texts, and
 * for a completed job passes "result" to productAnalysisResultFromJson, which calls the readers
 * for the auto-fill, SEO and extracted parts. The finished result then feeds two writers:
 * toProductDataPatch gives plain field values, while toSuggestionData keeps the confidence beside
 * each text. Type errors thrown by the inner readers travel up to parseJobState, which turns them
 * into a failed state.
 */
#include "feature/product/data/product_analysis_models.h"

#include "core/errors/app_exception.h"
#include "feature/product/data/product_json_readers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace product {

namespace product_analysis_detail {

// Lowest confidence at which an SEO text enters the patch; the comparison is inclusive, so 60
// passes and 59 does not.
constexpr int kPatchConfidence = 60;

struct StageName {
    AnalysisStage stage;
    const char *wire;
};
// One table serves both directions, so a new stage needs a single row here. AnalysisStage::unknown
// has no row on purpose of the lookups: unlisted text maps to it, and it maps to an empty string.
constexpr StageName kStages[] = {
    {AnalysisStage::queued, "queued"},       {AnalysisStage::preflight, "preflight"},
    {AnalysisStage::rag, "rag"},             {AnalysisStage::visionCached, "vision_cached"},
    {AnalysisStage::vision, "vision"},       {AnalysisStage::textEnhance, "text_enhance"},
    {AnalysisStage::singleStage, "single_stage"}, {AnalysisStage::dbMatch, "db_match"},
    {AnalysisStage::persist, "persist"},     {AnalysisStage::completed, "completed"},
    {AnalysisStage::failed, "failed"},
};

int truncated(double value) {
    // NaN and the infinities have no whole-number form and become 0.
    if (!std::isfinite(value)) return 0;
    // The fraction is dropped towards zero, so 87.9 gives 87 and -3.7 gives -3. Clamping has to
    // come before the cast, because casting a double outside the int range is undefined behaviour.
    return static_cast<int>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// A JSON number truncated to an integer; `fallback` when missing; a type error otherwise.
int wholeNumber(const Json &map, const char *key, int fallback) {
    const auto value = wire::optNumber(wire::find(map, key), key);
    return value ? truncated(*value) : fallback;
}

// A missing list reads as empty, while a value that is not a list is a type error. An element
// without a text form becomes the word "null", so the result has as many entries as the JSON list.
QStringList textForms(const Json &map, const char *key) {
    const Json *value = wire::find(map, key);
    if (!value) return {};
    if (!value->is_array()) wire::wrongType(key, "a list", *value);
    QStringList out;
    for (const auto &item : *value) out << wire::textForm(item).value_or(QStringLiteral("null"));
    return out;
}

// The order of the keys is their priority: the first one found wins and the rest are not looked
// at.
const Json *firstPresent(const Json &map, std::initializer_list<const char *> keys) {
    for (const char *key : keys)
        if (const Json *value = wire::find(map, key)) return value;
    return nullptr;
}

// Accepts a list or one comma-separated string. List items go through aiTextSuggestionFromDynamic
// and unusable ones are dropped. The string "red, , blue" gives "red" and "blue", both at the
// default confidence. Other types give an empty list, not an error.
QList<AiTextSuggestion> pickList(const Json *value, int defaultConfidence) {
    QList<AiTextSuggestion> out;
    if (!value) return out;
    if (value->is_array()) {
        for (const auto &item : *value)
            if (auto suggestion = aiTextSuggestionFromDynamic(item, defaultConfidence)) out << *suggestion;
    } else if (value->is_string()) {
        for (const auto &piece : json::qstr(value->get_ref<const std::string &>()).split(QLatin1Char(','))) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty()) out << AiTextSuggestion{trimmed, defaultConfidence};
        }
    }
    return out;
}

// Suggestions made from the auto-fill part when the result carried none of its own.
SeoSuggestions fromAutoFill(const ProductAnalysisAutoFill &autoFill, int confidence) {
    SeoSuggestions out;
    const auto trimmedText = [&](const std::optional<QString> &text) -> std::optional<AiTextSuggestion> {
        if (!text || text->trimmed().isEmpty()) return std::nullopt;
        return AiTextSuggestion{text->trimmed(), confidence};
    };
    out.metaTitle = trimmedText(autoFill.name);
    out.metaDescription = trimmedText(autoFill.description);
    // The auto-fill tags become keywords here; altText and tags of the result stay empty.
    for (const auto &tag : autoFill.tags)
        if (!tag.trimmed().isEmpty()) out.keywords << AiTextSuggestion{tag.trimmed(), confidence};
    return out;
}

Json stringList(const QStringList &items) {
    Json out = Json::array();
    for (const auto &item : items) out.push_back(json::str(item));
    return out;
}

// Tests presence first, then text, then score, so an absent suggestion is never dereferenced.
bool confident(const std::optional<AiTextSuggestion> &s) {
    return s && !s->text.trimmed().isEmpty() && s->confidence >= kPatchConfidence;
}

Json suggestionObject(const AiTextSuggestion &s) { return Json{{"value", json::str(s.text)}, {"confidence", s.confidence}}; }

// Writes two parallel lists: entry i of "confidences" belongs to entry i of "values". Texts "a" at
// 90 and "b" at 70 give ["a", "b"] and [90, 70]. Both lists grow in the same pass, which keeps
// them equally long.
Json suggestionList(const QList<AiTextSuggestion> &list) {
    Json values = Json::array();
    Json confidences = Json::array();
    for (const auto &s : list) {
        values.push_back(json::str(s.text));
        confidences.push_back(s.confidence);
    }
    return Json{{"values", std::move(values)}, {"confidences", std::move(confidences)}};
}

} // namespace product_analysis_detail

using namespace product_analysis_detail;

// The match is exact and case-sensitive, so "Vision" reads as unknown.
AnalysisStage analysisStageFromWire(const QString &text) {
    for (const auto &entry : kStages)
        if (text == QLatin1String(entry.wire)) return entry.stage;
    return AnalysisStage::unknown;
}

QString analysisStageWire(AnalysisStage stage) {
    for (const auto &entry : kStages)
        if (entry.stage == stage) return QString::fromLatin1(entry.wire);
    return {};
}

std::optional<AiTextSuggestion> aiTextSuggestionFromDynamic(const Json &value, int defaultConfidence) {
    // A bare string carries no score of its own and takes the caller's default.
    if (value.is_string()) {
        const QString text = json::qstr(value.get_ref<const std::string &>()).trimmed();
        if (text.isEmpty()) return std::nullopt;
        return AiTextSuggestion{text, defaultConfidence};
    }
    if (!value.is_object()) return std::nullopt;
    // Only the first key found counts: with a blank "value" the answer is none, even if "text" has
    // words.
    const Json *raw = firstPresent(value, {"value", "text", "suggestion", "title"});
    if (!raw) return std::nullopt;
    const QString text = wire::textForm(*raw).value_or(QString()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    int confidence = defaultConfidence;
    // A score that is not a number is ignored and the default stays; 72.8 is cut to 72.
    if (const Json *score = firstPresent(value, {"confidence", "score", "probability"}); score && score->is_number())
        confidence = truncated(score->get<double>());
    return AiTextSuggestion{text, confidence};
}

SeoSuggestions seoSuggestionsFromJson(const Json &map, int defaultConfidence) {
    wire::requireObject(map, "SEO suggestions");
    SeoSuggestions out;
    // Reads one suggestion under several possible key names. A value that is present but unusable
    // gives none, without trying the remaining names.
    const auto single = [&](std::initializer_list<const char *> keys) -> std::optional<AiTextSuggestion> {
        const Json *value = firstPresent(map, keys);
        return value ? aiTextSuggestionFromDynamic(*value, defaultConfidence) : std::nullopt;
    };
    out.metaTitle = single({"meta_title", "seo_title", "title", "metaTitle"});
    out.metaDescription = single({"meta_description", "seo_description", "description", "metaDescription"});
    out.altText = single({"alt_text", "alt", "image_alt", "altText"});
    out.keywords = pickList(firstPresent(map, {"keywords", "seo_keywords", "meta_keywords"}), defaultConfidence);
    out.tags = pickList(firstPresent(map, {"tags", "seo_tags"}), defaultConfidence);
    return out;
}

ProductAnalysisAutoFill productAnalysisAutoFillFromJson(const Json &map) {
    wire::requireObject(map, "auto_fill");
    ProductAnalysisAutoFill out;
    const auto text = [&](const char *key) { return wire::optText(wire::find(map, key), key); };
    out.name = text("name");
    out.brandId = text("brand_id");
    out.brandName = text("brand_name");
    out.primaryCategoryId = text("primary_category_id");
    out.categoryName = text("category_name");
    out.description = text("description");
    // Specifications of another type are skipped silently, whereas the two lists below throw when
    // they are not lists.
    if (const Json *specs = wire::find(map, "specifications"); specs && specs->is_object()) out.specifications = *specs;
    out.tags = textForms(map, "tags");
    out.keyFeatures = textForms(map, "key_features");
    return out;
}

DetectedColor detectedColorFromJson(const Json &map) {
    wire::requireObject(map, "a colour");
    DetectedColor out;
    // Without a "hex" key the colour keeps the default its type gives it, while percentage falls
    // back to 0 and name to an empty string.
    if (auto hex = wire::optText(wire::find(map, "hex"), "hex")) out.hex = *hex;
    out.percentage = wire::optNumber(wire::find(map, "percentage"), "percentage").value_or(0.0);
    out.name = wire::optText(wire::find(map, "name"), "name").value_or(QString());
    return out;
}

AnalysisExtracted analysisExtractedFromJson(const Json &map) {
    wire::requireObject(map, "extracted");
    AnalysisExtracted out;
    if (const Json *colors = wire::find(map, "colors")) {
        if (!colors->is_array()) wire::wrongType("colors", "a list", *colors);
        for (const auto &item : *colors) {
            // One element that is not an object fails the whole list; bad colours are not skipped.
            if (!item.is_object()) wire::notAnObjectElement("colors", item);
            out.colors << detectedColorFromJson(item);
        }
    }
    out.ocrText = wire::optText(wire::find(map, "ocr_text"), "ocr_text");
    // Called for its type check alone; the value is not kept. The same goes for "analysis_id" in
    // the result reader.
    wire::optText(wire::find(map, "image_hash"), "image_hash");
    return out;
}

ProductAnalysisResult productAnalysisResultFromJson(const Json &map) {
    wire::requireObject(map, "an analysis result");
    ProductAnalysisResult out;
    wire::optText(wire::find(map, "analysis_id"), "analysis_id");
    // Has to be read before the SEO part, since it is the default confidence for suggestions that
    // bring no score and for those made from the auto-fill part.
    out.confidence = wholeNumber(map, "confidence", 0);
    if (const Json *autoFill = wire::find(map, "auto_fill")) {
        if (!autoFill->is_object()) wire::wrongType("auto_fill", "an object", *autoFill);
        out.autoFill = productAnalysisAutoFillFromJson(*autoFill);
    }
    const Json *seo = firstPresent(map, {"seo_suggestions", "seo", "seo_auto_fill"});
    // A missing SEO part, or one that is not an object, is read as an empty object. It yields no
    // suggestions, so the fallback below steps in and no error is thrown.
    out.seoSuggestions =
        seoSuggestionsFromJson(seo && seo->is_object() ? *seo : Json::object(), out.confidence);
    // The fallback replaces the suggestions as a whole and never mixes with them. It needs
    // out.autoFill, so the auto-fill part must be read earlier.
    if (out.seoSuggestions.isEmpty()) out.seoSuggestions = fromAutoFill(out.autoFill, out.confidence);
    if (const Json *extracted = wire::find(map, "extracted")) {
        if (!extracted->is_object()) wire::wrongType("extracted", "an object", *extracted);
        out.extracted = analysisExtractedFromJson(*extracted);
    }
    out.processingTimeMs = wholeNumber(map, "processing_time_ms", 0);
    return out;
}

// A field without a value is left out of the object, not written as null. Auto-fill fields go in
// whatever the overall confidence is; the threshold applies to each SEO text by its own score.
Json toProductDataPatch(const ProductAnalysisResult &r) {
    Json out = Json::object();
    const auto &a = r.autoFill;
    if (a.name && !a.name->trimmed().isEmpty()) out["name"] = json::str(a.name->trimmed());
    if (a.description && !a.description->isEmpty()) out["description"] = json::str(*a.description);
    if (a.specifications && !a.specifications->get().empty()) out["specifications"] = a.specifications->get();
    if (!a.tags.isEmpty()) out["tags"] = stringList(a.tags);
    if (!a.keyFeatures.isEmpty()) out["features"] = stringList(a.keyFeatures);
    if (a.brandId && !a.brandId->isEmpty()) out["brand_id"] = json::str(*a.brandId);
    if (a.primaryCategoryId && !a.primaryCategoryId->isEmpty()) {
        // The same id is written twice, as the single primary category and as a list of one.
        out["primary_category_id"] = json::str(*a.primaryCategoryId);
        out["category_ids"] = Json::array({json::str(*a.primaryCategoryId)});
    }
    const auto &seo = r.seoSuggestions;
    if (confident(seo.metaTitle)) out["seo_title"] = json::str(seo.metaTitle->text);
    if (confident(seo.metaDescription)) out["seo_description"] = json::str(seo.metaDescription->text);
    if (confident(seo.altText)) out["seo_alt_text"] = json::str(seo.altText->text);
    QStringList keywords;
    for (const auto &k : seo.keywords)
        if (!k.text.trimmed().isEmpty() && k.confidence >= kPatchConfidence) keywords << k.text;
    // Keywords that pass are joined into one string such as "shoes, red", unlike the parallel
    // lists toSuggestionData writes.
    if (!keywords.isEmpty()) out["seo_keywords"] = json::str(keywords.join(QStringLiteral(", ")));
    return out;
}

// No threshold applies here: a suggestion at 20 is left out of the patch but still appears in this
// object with its score.
Json toSuggestionData(const ProductAnalysisResult &r) {
    Json out = Json::object();
    const auto &seo = r.seoSuggestions;
    const auto single = [&](const char *key, const std::optional<AiTextSuggestion> &s) {
        if (s && !s->text.trimmed().isEmpty()) out[key] = suggestionObject(*s);
    };
    single("seo_title", seo.metaTitle);
    single("seo_description", seo.metaDescription);
    single("seo_alt_text", seo.altText);
    if (!seo.keywords.isEmpty()) out["seo_keywords"] = suggestionList(seo.keywords);
    if (!seo.tags.isEmpty()) out["tags"] = suggestionList(seo.tags);
    return out;
}

AnalysisProgress parseJobState(const Json &state) {
    AnalysisProgress out;
    // Anything but an object gives a default-constructed progress and does not throw.
    if (!state.is_object()) return out;
    const auto textOf = [&](const char *key) -> std::optional<QString> {
        const auto it = state.find(key);
        return it == state.end() ? std::nullopt : wire::textForm(*it);
    };
    // A missing stage is read as the text "unknown", which has no row in the stage table and so
    // ends as AnalysisStage::unknown.
    out.stage = analysisStageFromWire(textOf("stage").value_or(QStringLiteral("unknown")));
    // Progress of another type is ignored and the default stays; 45.9 becomes 45.
    if (const auto it = state.find("progress"); it != state.end() && it->is_number())
        out.progress = truncated(it->get<double>());
    out.message = textOf("message");
    out.error = textOf("error");
    // "result" is looked at only in this stage. A completed state without an object there stays
    // completed and simply has no result.
    if (out.stage == AnalysisStage::completed) {
        if (const auto it = state.find("result"); it != state.end() && it->is_object()) {
            try {
                out.result = productAnalysisResultFromJson(*it);
            } catch (const std::exception &) {
                // Starts from a fresh value, so the progress and message already read are dropped
                // and only the stage and error text are set.
                AnalysisProgress failed;
                failed.stage = AnalysisStage::failed;
                failed.error = QStringLiteral("Analysis completed but result parsing failed");
                return failed;
            }
        }
    }
    return out;
}

} // namespace product
