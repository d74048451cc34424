/*
 * Declares the ApiClient-backed side of the product repository interface: products, their
 * variants, chunked uploads and image analysis. Apart from the analysis stream, its operations are
 * QCoro coroutines, so a result or an exception reaches the caller at co_await. They take their
 * arguments by value, because a coroutine can suspend and resume after the caller's own variables
 * are gone. Both upload families share one order of calls: init yields an upload id, the chunk
 * calls carry that id, and complete ends the upload with it.
 */
#pragma once

#include "feature/product/domain/product_repository.h"

#include <memory>

class ApiClient;

namespace product {

class AnalysisClock;

// The one product repository over the shared API client. Keeps no state: every product answer
// goes through parseProduct, and nothing is caught or retried.
class ProductRepositoryImpl final : public ProductRepository {
public:
    // The clock is optional and defaults to null. Both arguments are shared pointers, so the
    // client and the clock can be used elsewhere too.
    explicit ProductRepositoryImpl(std::shared_ptr<ApiClient> api, std::shared_ptr<AnalysisClock> clock = nullptr);
    ~ProductRepositoryImpl() override;

    QCoro::Task<QList<Product>> listProducts(ProductListQuery query) override;
    QCoro::Task<Product> getProductById(ProductDetailQuery query) override;
    QCoro::Task<QList<Product>> searchByImage(QString imagePath, int page, int pageSize,
                                              std::optional<QString> categoryId) override;
    QCoro::Task<Product> getOrCreateDraft(QString deviceId) override;
    QCoro::Task<Product> patchDraft(QString productId, JsonValue body) override;
    QCoro::Task<Product> createProduct(QString draftId, ProductWizardPayload payload) override;
    QCoro::Task<Product> updateProduct(QString productId, ProductWizardPayload payload) override;
    QCoro::Task<Product> updateProductStatus(QString productId, ProductStatus status) override;
    QCoro::Task<QString> deleteProduct(QString productId) override;
    QCoro::Task<Product> requestMarketplaceListing(QString productId) override;

    QCoro::Task<ProductVariant> createVariant(QString productId, JsonValue attributes, double price, double stock,
                                              NewVariantFields fields) override;
    QCoro::Task<ProductVariant> updateVariant(QString productId, QString variantId, VariantChanges changes) override;
    QCoro::Task<QString> deleteVariant(QString productId, QString variantId) override;

    QCoro::Task<QString> initDraftUpload(QString id, QString fileName, QString contentType, qint64 totalSize,
                                         int totalChunks, QString purpose) override;
    QCoro::Task<> uploadDraftChunk(QString id, QString uploadId, int chunkIndex, QByteArray bytes) override;
    QCoro::Task<CompletedUpload> completeDraftUpload(QString id, QString uploadId, QString purpose,
                                             UploadCompletion options) override;
    QCoro::Task<QString> initVariantUpload(QString id, QString variantId, QString fileName, QString contentType,
                                           qint64 totalSize, int totalChunks) override;
    QCoro::Task<> uploadVariantChunk(QString id, QString variantId, QString uploadId, int chunkIndex,
                                     QByteArray bytes) override;
    QCoro::Task<QString> completeVariantUpload(QString id, QString variantId, QString uploadId) override;

    // A plain function, not a coroutine: the caller gets a shared subscription to hold, and there
    // is nothing to co_await.
    std::shared_ptr<AnalysisSubscription> analyzeProductImageStream(QString imagePath, AnalysisListener listener) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<AnalysisClock> clock_;
};

} // namespace product
