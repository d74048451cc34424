#pragma once

#include "core/utils/json_value.h"
#include "core/widgets/source_picker_sheet.h"
#include "feature/product/domain/analysis_progress.h"
#include "feature/product/domain/product.h"
#include "shared/picked_file.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace product {

enum class ProductCreateStatus { initial, loading, success, failure };
// A Discard of the wizard: the draft lets go of its pictures, video and variants before the
// wizard leaves, so the next wizard starts without them.
enum class DraftDiscard { none, running, done, failed };

// What the product creation wizard shows. Every field value of the wizard lives in
// `productData`, one JSON object keyed by the product API's names and the wizard's own keys
// ("_ai_filled", "_draft_product", ...). A picked local file there is a PickedFile object, a
// stored image a URL text; the chosen category and brand are their records' JSON. Replaced as a
// whole on every change, so copies of a state share it.
struct ProductCreateState {
    ProductCreateStatus status = ProductCreateStatus::initial;
    int currentStep = 0;
    JsonValue productData = emptyProductData();
    std::optional<QString> errorMessage;
    std::optional<QString> mediaMessage;
    std::optional<double> uploadProgress;  // 0 while the create request runs
    std::optional<Product> createdProduct;
    bool isCheckingDrafts = false;
    std::optional<QString> draftId;
    bool isDraftLoading = false;
    QMap<QString, double> mediaUploadProgresses;  // by server upload id
    QMap<QString, double> mediaUploadProgressByPath;
    QMap<QString, bool> mediaUploadingByPath;
    QMap<QString, bool> mediaUploadFailedByPath;
    QMap<QString, QString> mediaUploadFailureByPath;  // why a failed upload failed
    QMap<QString, QString> mediaUploadIdByPath;
    QMap<QString, int> mediaUploadNextChunkByPath;
    QMap<QString, int> mediaUploadTotalChunksByPath;
    // Size and modification time of the file a kept upload id belongs to: a resume sends the
    // rest of the same file only.
    QMap<QString, QString> mediaUploadFileByPath;
    QMap<QString, double> variantUploadProgressByLocalId;
    QMap<QString, bool> variantUploadingByLocalId;
    QMap<QString, bool> variantUploadFailedByLocalId;
    bool isAnalyzing = false;
    bool isAnalysisApplied = false;
    std::optional<ProductAnalysisResult> analysisResult;
    std::optional<QString> analysisError;
    std::optional<QString> analysisMessage;  // shown once by the page, then cleared
    std::optional<AnalysisProgress> analysisProgress;
    DraftDiscard discard = DraftDiscard::none;
    std::optional<QString> discardFailure;  // why the draft kept them

    static JsonValue emptyProductData();
    const Json &data() const { return productData.get(); }
    // The picked local files among "images", in list order.
    QList<PickedFile> images() const;
    // Every entry of "images" (URL texts and picked files); empty when it is not a list.
    Json imagesRaw() const;
    // The entries of "_ai_filled" as texts; empty when it is not a list.
    QSet<QString> aiFilledKeys() const;

    // "ProductCreateState(status: ..., currentStep: ..., ..., analysisProgress: ...)"
    QString toString() const;
    bool operator==(const ProductCreateState &) const = default;
};

namespace product_create_event {
struct CheckDrafts {
    bool operator==(const CheckDrafts &) const = default;
};
struct StepChanged {
    int step = 0;
    bool operator==(const StepChanged &) const = default;
};
// Usually one key; merged over productData.
struct DataUpdated {
    JsonValue data;
    bool operator==(const DataUpdated &) const = default;
};
// The analysis photo.
struct ImagePicked {
    PickerSource source = PickerSource::gallery;
    bool operator==(const ImagePicked &) const = default;
};
// Product images; always from the library, whatever the source.
struct MediaImagesPicked {
    PickerSource source = PickerSource::gallery;
    bool operator==(const MediaImagesPicked &) const = default;
};
struct ImageRemoved {
    int index = 0;
    bool operator==(const ImageRemoved &) const = default;
};
struct AnalyzeImageRequested {
    PickedFile file;
    bool operator==(const AnalyzeImageRequested &) const = default;
};
struct AnalysisDismissed {
    bool operator==(const AnalysisDismissed &) const = default;
};
struct AnalysisMessageCleared {
    bool operator==(const AnalysisMessageCleared &) const = default;
};
struct MediaChunkedUploadRequested {
    PickedFile file;
    QString purpose;  // "cover", "gallery" or "video"
    std::optional<bool> isCover;
    std::optional<int> sortOrder;
    bool operator==(const MediaChunkedUploadRequested &) const = default;
};
struct VariantImageUploadRequested {
    QString localId;
    PickedFile imageFile;
    bool operator==(const VariantImageUploadRequested &) const = default;
};
struct Submitted {
    bool operator==(const Submitted &) const = default;
};
struct Discarded {
    bool operator==(const Discarded &) const = default;
};
} // namespace product_create_event

using ProductCreateEvent =
    std::variant<product_create_event::CheckDrafts, product_create_event::StepChanged, product_create_event::DataUpdated,
                 product_create_event::ImagePicked, product_create_event::MediaImagesPicked,
                 product_create_event::ImageRemoved, product_create_event::AnalyzeImageRequested,
                 product_create_event::AnalysisDismissed, product_create_event::AnalysisMessageCleared,
                 product_create_event::MediaChunkedUploadRequested, product_create_event::VariantImageUploadRequested,
                 product_create_event::Submitted, product_create_event::Discarded>;

} // namespace product
