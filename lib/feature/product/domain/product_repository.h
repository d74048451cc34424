#pragma once

#include "core/utils/json_value.h"
#include "feature/product/domain/analysis_progress.h"
#include "feature/product/domain/product.h"
#include "feature/product/domain/product_queries.h"
#include "feature/product/domain/product_wizard_payload.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace product {

// A failure the repository raises itself (an answer of the wrong shape), with a fixed English
// text; failures of the API client reach the caller unchanged as their AppException kinds.
class ProductDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The optional fields of a new variant; empty texts are not sent.
struct NewVariantFields {
    std::optional<QString> sku;
    std::optional<QString> barcode;
    std::optional<QString> hsCode;
    std::optional<double> coinPrice;
    std::optional<bool> coinEnabled;
    std::optional<bool> cashEnabled;
    std::optional<double> inventoryCount;
};

// What a variant update changes; absent fields are not sent, and stock never is.
struct VariantChanges {
    std::optional<QString> sku;
    std::optional<QString> barcode;  // an empty barcode is sent and clears it
    std::optional<QString> hsCode;
    std::optional<double> price;
    std::optional<double> coinPrice;
    std::optional<JsonValue> attributes;  // a JSON object; lower-cased keys and trimmed values are sent
    std::optional<bool> coinEnabled;
    std::optional<bool> cashEnabled;
    std::optional<bool> isActive;
    std::optional<qint64> sortOrder;
};

// The optional keys of a product upload's completion.
struct UploadCompletion {
    std::optional<bool> isCover;
    std::optional<int> sortOrder;
    std::optional<int> imageQuality;
};

// A finished upload of a product's media: the product as it stands after it and the stored file
// the upload added, as the answer names it.
struct CompletedUpload {
    Product product;
    std::optional<QString> fileId;
    std::optional<QString> fileUrl;
};

// Who follows a photo analysis. onError only while the job starts (the upload failed or named no
// job); onDone after the last progress (a terminal stage or the end of polling).
struct AnalysisListener {
    std::function<void(const AnalysisProgress &)> onProgress;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

// A running analysis. cancel() stops it at once: an open event stream is aborted and nothing
// more reaches the listener.
class AnalysisSubscription {
public:
    virtual ~AnalysisSubscription() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Every product operation against the marketplace API. Ids are refused before any request when
// they are empty or could leave their path segment (ValidationException "Invalid id").
class ProductRepository {
public:
    virtual ~ProductRepository() = default;

    virtual QCoro::Task<QList<Product>> listProducts(ProductListQuery query) = 0;
    virtual QCoro::Task<Product> getProductById(ProductDetailQuery query) = 0;
    virtual QCoro::Task<QList<Product>> searchByImage(QString imagePath, int page, int pageSize,
                                                      std::optional<QString> categoryId) = 0;
    virtual QCoro::Task<Product> getOrCreateDraft(QString deviceId) = 0;
    virtual QCoro::Task<Product> patchDraft(QString productId, JsonValue body) = 0;
    virtual QCoro::Task<Product> createProduct(QString draftId, ProductWizardPayload payload) = 0;
    virtual QCoro::Task<Product> updateProduct(QString productId, ProductWizardPayload payload) = 0;
    virtual QCoro::Task<Product> updateProductStatus(QString productId, ProductStatus status) = 0;
    virtual QCoro::Task<QString> deleteProduct(QString productId) = 0;
    virtual QCoro::Task<Product> requestMarketplaceListing(QString productId) = 0;

    virtual QCoro::Task<ProductVariant> createVariant(QString productId, JsonValue attributes, double price, double stock,
                                                      NewVariantFields fields) = 0;
    virtual QCoro::Task<ProductVariant> updateVariant(QString productId, QString variantId, VariantChanges changes) = 0;
    virtual QCoro::Task<QString> deleteVariant(QString productId, QString variantId) = 0;

    // Chunked media upload: init gives the upload id, chunks go one at a time in index order,
    // complete attaches the file.
    virtual QCoro::Task<QString> initDraftUpload(QString id, QString fileName, QString contentType, qint64 totalSize,
                                                 int totalChunks, QString purpose) = 0;
    virtual QCoro::Task<> uploadDraftChunk(QString id, QString uploadId, int chunkIndex, QByteArray bytes) = 0;
    virtual QCoro::Task<CompletedUpload> completeDraftUpload(QString id, QString uploadId, QString purpose,
                                                             UploadCompletion options) = 0;
    virtual QCoro::Task<QString> initVariantUpload(QString id, QString variantId, QString fileName, QString contentType,
                                                   qint64 totalSize, int totalChunks) = 0;
    virtual QCoro::Task<> uploadVariantChunk(QString id, QString variantId, QString uploadId, int chunkIndex,
                                             QByteArray bytes) = 0;
    // The stored file's id.
    virtual QCoro::Task<QString> completeVariantUpload(QString id, QString variantId, QString uploadId) = 0;

    // Starts a photo analysis of the image at `imagePath` and reports its stages to `listener`.
    virtual std::shared_ptr<AnalysisSubscription> analyzeProductImageStream(QString imagePath,
                                                                            AnalysisListener listener) = 0;
};

} // namespace product
