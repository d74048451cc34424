#pragma once

#include "core/state/async_mutex.h"
#include "core/state/bloc.h"
#include "feature/product/domain/product_wizard_payload.h"
#include "feature/product/presentation/product_create_state.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

class MediaPicker;

namespace product {

class AnalysisSubscription;
class ProductRepository;

// Behind the product creation wizard: the installation's server draft, media uploaded to it in
// 1 MiB chunks while the seller edits, a photo analysis that fills empty fields, variant photos,
// and the save that turns the draft into an active product. Events are not queued: handlers run
// side by side and read the state again after every wait, changing only their own fields.
// Owned by a std::shared_ptr; work still running after close() publishes nothing.
class ProductCreateBloc final : public Bloc<ProductCreateEvent, ProductCreateState> {
public:
    static constexpr int kMaxImages = 5;
    static constexpr qint64 kMaxImageBytes = 5 * 1024 * 1024;
    static constexpr int kAnalysisPhotoQuality = 50;
    static constexpr int kProductImageQuality = 80;
    static constexpr int kCompletionImageQuality = 85;

    // `picker` defaults to the system's.
    explicit ProductCreateBloc(std::shared_ptr<ProductRepository> repository,
                               std::shared_ptr<MediaPicker> picker = nullptr);
    ~ProductCreateBloc() override;

    // Also stops the running analyses.
    void close() override;

    // The English text of why an image cannot be used; nullopt when it can.
    static std::optional<QString> validateImageFile(const PickedFile &file);
    // The content type of a media file by its extension.
    static QString guessContentType(const QString &fileName);
    // The user text of a failed call.
    static QString toUserMessage(std::exception_ptr failure);
    // The wizard values a server draft gives.
    static Json draftToProductData(const Product &draft);
    // The create body the wizard values ask for; throws JsonReadError for a value of a kind it
    // cannot read.
    static ProductWizardPayload buildPayload(const Json &productData);
    // `current` with the patch's values in its empty fields, the filled keys added to
    // "_ai_filled".
    static Json mergeAnalysisPatch(const Json &current, const Json &patch);

private:
    // Field edits and steps.
    QCoro::Task<> onStepChanged(product_create_event::StepChanged event);
    QCoro::Task<> onDataUpdated(product_create_event::DataUpdated event);
    // The device draft.
    QCoro::Task<> onCheckDrafts();
    void enqueuePendingMediaUploads();
    // The draft drops the media the wizard gave it or resumed; uploads still running stop first.
    QCoro::Task<> onDiscarded();
    // Discard runs or ended well: no upload completes any more.
    bool discarding() const { return state().discard == DraftDiscard::running || state().discard == DraftDiscard::done; }
    // The save.
    QCoro::Task<> onSubmitted();
    // Image selection and removal.
    QCoro::Task<> onImagePicked(product_create_event::ImagePicked event);
    QCoro::Task<> onMediaImagesPicked(product_create_event::MediaImagesPicked event);
    QCoro::Task<> onImageRemoved(product_create_event::ImageRemoved event);
    // The draft keeps the stored images the list keeps, in its order, the first as the cover.
    QCoro::Task<> sendKeptImagesToDraft();
    // Chunked media upload.
    QCoro::Task<> onMediaChunkedUploadRequested(product_create_event::MediaChunkedUploadRequested event);
    // Variant photos.
    QCoro::Task<> onVariantImageUploadRequested(product_create_event::VariantImageUploadRequested event);
    // Photo analysis.
    QCoro::Task<> onAnalyzeImageRequested(product_create_event::AnalyzeImageRequested event);
    QCoro::Task<> runAnalysisStream(PickedFile photo);
    QCoro::Task<> onAnalysisDismissed();
    QCoro::Task<> onAnalysisMessageCleared();

    std::shared_ptr<ProductRepository> repository_;
    std::shared_ptr<MediaPicker> picker_;
    // Upload completions go one at a time: each answer then holds one image the wizard does not
    // know yet.
    AsyncMutex completions_;
    // So do the variant list PATCHes of variant photos, so no variant is created twice.
    AsyncMutex variantPatches_;
    std::vector<std::weak_ptr<AnalysisSubscription>> analyses_;
};

} // namespace product
