#include "feature/product/data/product_repository_impl.h"

#include "core/network/api_client.h"
#include "core/network/network_engine.h"
#include "core/state/await_signal.h"
#include "core/state/detached.h"
#include "core/utils/json_checks.h"
#include "feature/product/data/analysis_clock.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_analysis_models.h"
#include "feature/product/data/product_normalizer.h"
#include "feature/product/data/product_payload_json.h"
#include "feature/product/data/product_wire.h"
#include "feature/product/data/sse_frame_reader.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace product {

using namespace product_wire;

namespace product_repository_detail {

constexpr int kPollAttempts = 150;
constexpr std::chrono::milliseconds kPollInterval{2000};

QString seg(const QString &id) { return ApiClient::pathSegment(id); }

QString productPath(const QString &id) { return QStringLiteral("products/") + seg(id); }

QString variantPath(const QString &id, const QString &variantId) {
    return productPath(id) + QStringLiteral("/variants/") + seg(variantId);
}

// The data of an answer that must carry a product.
Product productOf(const ApiResponse<Json> &raw) {
    if (!raw.data || raw.data->is_null()) throw ProductDataError("The server returned no product");
    return ApiClient::convertData<Product>(*raw.data, &parseProduct);
}

// A page of products no longer than the `limit` asked for.
QList<Product> productList(const Json &data, bool skipNonObjects, int limit) {
    if (!data.is_array()) throw JsonReadError(QStringLiteral("a product list must be an array"));
    json::requireRowsWithin(data.size(), limit);
    QList<Product> out;
    out.reserve(static_cast<qsizetype>(data.size()));
    for (const auto &item : data) {
        if (!item.is_object()) {
            if (skipNonObjects) continue;
            throw JsonReadError(QStringLiteral("every product of a list must be an object"));
        }
        const auto inner = item.find("product");
        out << parseProduct(inner != item.end() && inner->is_object() ? *inner : item);
    }
    return out;
}

MultipartFile fileFromPath(const QString &field, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ValidationException(QStringLiteral("Cannot read the image file"));
    const QString name = QFileInfo(path).fileName();
    return {field, name, productMediaContentType(name), file.readAll()};
}

MultipartForm chunkForm(const QString &uploadId, int chunkIndex, QByteArray bytes) {
    MultipartForm form;
    form.fields = {{QStringLiteral("uploadId"), uploadId}, {QStringLiteral("chunkIndex"), QString::number(chunkIndex)}};
    form.files = {{QStringLiteral("chunk"), QStringLiteral("chunk_%1").arg(chunkIndex), QString(), std::move(bytes)}};
    return form;
}

// The arguments of one request, set field by field.
RequestArgs withQuery(QueryParams query) {
    RequestArgs args;
    args.query = std::move(query);
    return args;
}

RequestArgs withBody(Json body) {
    RequestArgs args;
    args.data = JsonValue(std::move(body));
    return args;
}

RequestArgs withForm(MultipartForm form, QueryParams query = {}) {
    RequestArgs args;
    args.query = std::move(query);
    args.data = std::move(form);
    args.options.contentType = QStringLiteral("multipart/form-data");
    return args;
}

Json dataObject(const std::optional<Json> &data) {
    Json answer = data && data->is_object() ? *data : Json::object();
    if (const auto inner = answer.find("data"); inner != answer.end() && inner->is_object()) return *inner;
    return answer;
}

// --- photo analysis ---

class AnalysisRun final : public AnalysisSubscription {
public:
    explicit AnalysisRun(AnalysisListener listener) : listener_(std::move(listener)) {}

    void cancel() override {
        if (!active()) return;
        cancelled_ = true;
        if (stream_) stream_->abort();
    }
    bool isActive() const override { return active(); }
    bool active() const { return !cancelled_ && !finished_; }

    void watch(WebReply *reply) { stream_ = reply; }

    // False once nothing more may be delivered.
    bool deliver(const AnalysisProgress &progress) {
        if (!active()) return false;
        if (listener_.onProgress) listener_.onProgress(progress);
        return active();
    }
    void finish() {
        if (!active()) return;
        finished_ = true;
        if (listener_.onDone) listener_.onDone();
    }
    void fail(std::exception_ptr error) {
        if (!active()) return;
        finished_ = true;
        if (listener_.onError) listener_.onError(error);
    }

private:
    AnalysisListener listener_;
    QPointer<WebReply> stream_;
    bool cancelled_ = false;
    bool finished_ = false;
};

enum class StreamEnd { terminal, stopped, cancelled };

QCoro::Task<StreamEnd> followEventStream(std::shared_ptr<ApiClient> api, std::shared_ptr<AnalysisRun> run, QString path) {
    std::shared_ptr<WebReply> reply;
    try {
        auto opening = api->getStream(path);
        reply = co_await std::move(opening);
    } catch (...) {
        reply.reset();
    }
    if (!run->active()) {
        if (reply) reply->abort();
        co_return StreamEnd::cancelled;
    }
    if (!reply) co_return StreamEnd::stopped;
    run->watch(reply.get());

    SseFrameReader reader;
    while (true) {
        const QByteArray chunk = reply->readAll();
        for (const auto &frame : reader.feed(chunk)) {
            const auto progress = parseSseFrame(frame);
            if (!progress) continue;
            if (!run->deliver(*progress)) {
                reply->abort();
                co_return StreamEnd::cancelled;
            }
            if (isTerminal(progress->stage)) {
                run->watch(nullptr);
                reply->abort();
                co_return StreamEnd::terminal;
            }
        }
        if (reply->isFinished() && reply->bytesAvailable() == 0) break;
        auto arriving = awaitSignal(reply.get(), anyOf(&WebReply::readyRead, &WebReply::finished),
                                    std::chrono::milliseconds(-1));
        co_await std::move(arriving);
        if (!run->active()) co_return StreamEnd::cancelled;
    }
    run->watch(nullptr);
    co_return StreamEnd::stopped;
}

QCoro::Task<> pollJob(std::shared_ptr<ApiClient> api, std::shared_ptr<AnalysisClock> clock,
                      std::shared_ptr<AnalysisRun> run, QString path) {
    for (int attempt = 0; attempt < kPollAttempts; ++attempt) {
        auto waiting = clock->wait(kPollInterval);
        co_await std::move(waiting);
        if (!run->active()) co_return;
        std::optional<AnalysisProgress> state;
        try {
            auto polling = api->get(path);
            const auto raw = co_await std::move(polling);
            state = parseJobState(dataObject(raw.data));
        } catch (...) {
            state.reset();  // a failed poll still counts
        }
        if (!state) continue;
        if (!run->deliver(*state)) co_return;
        if (isTerminal(state->stage)) {
            run->finish();
            co_return;
        }
    }
    AnalysisProgress timedOut;
    timedOut.stage = AnalysisStage::failed;
    timedOut.error = QStringLiteral("Analysis job timed out (polling cap reached)");
    run->deliver(timedOut);
    run->finish();
}

QCoro::Task<> runAnalysis(std::shared_ptr<ApiClient> api, std::shared_ptr<AnalysisClock> clock,
                          std::shared_ptr<AnalysisRun> run, QString imagePath) {
    QString jobId;
    std::exception_ptr startFailure;
    try {
        MultipartForm form;
        form.files = {fileFromPath(QStringLiteral("image"), imagePath)};
        auto starting = api->post(QStringLiteral("products/analyze"),
                                  withForm(std::move(form), {{QStringLiteral("async"), QStringLiteral("true")}}));
        const auto raw = co_await std::move(starting);
        const Json job = dataObject(raw.data);
        const auto id = job.find("job_id");
        if (id != job.end() && !id->is_null())
            jobId = id->is_string() ? json::qstr(id->get<std::string>()) : json::qstr(id->dump());
        if (jobId.isEmpty())
            throw ProductDataError("analyze: backend did not return job_id (got: " + job.dump() + ")");
        seg(jobId);
    } catch (...) {
        startFailure = std::current_exception();
    }
    if (startFailure) {
        run->fail(startFailure);
        co_return;
    }
    if (!run->deliver(AnalysisProgress{AnalysisStage::queued, {}, {}, {}, {}})) co_return;

    const QString jobPath = QStringLiteral("products/analyze/jobs/") + seg(jobId);
    auto following = followEventStream(api, run, jobPath + QStringLiteral("/stream"));
    const StreamEnd end = co_await std::move(following);
    if (end == StreamEnd::cancelled) co_return;
    if (end == StreamEnd::terminal) {
        run->finish();
        co_return;
    }
    auto polling = pollJob(api, clock, run, jobPath);
    co_await std::move(polling);
}

} // namespace product_repository_detail

using namespace product_repository_detail;

ProductRepositoryImpl::ProductRepositoryImpl(std::shared_ptr<ApiClient> api, std::shared_ptr<AnalysisClock> clock)
    : api_(std::move(api)), clock_(clock ? std::move(clock) : AnalysisClock::system()) {}

ProductRepositoryImpl::~ProductRepositoryImpl() = default;

QCoro::Task<QList<Product>> ProductRepositoryImpl::listProducts(ProductListQuery query) {
    auto request = api_->get(QStringLiteral("products"), withQuery(queryOf(toJson(query))));
    const auto raw = co_await std::move(request);
    if (!raw.data || raw.data->is_null()) co_return QList<Product>();
    co_return ApiClient::convertData<QList<Product>>(
        *raw.data, [limit = query.limit](const Json &d) { return productList(d, false, limit); });
}

QCoro::Task<Product> ProductRepositoryImpl::getProductById(ProductDetailQuery query) {
    auto request = api_->get(QStringLiteral("products/detail"), withQuery(queryOf(toJson(query))));
    const auto raw = co_await std::move(request);
    co_return productOf(raw);
}

QCoro::Task<QList<Product>> ProductRepositoryImpl::searchByImage(QString imagePath, int page, int pageSize,
                                                                 std::optional<QString> categoryId) {
    MultipartForm form;
    form.files = {fileFromPath(QStringLiteral("image"), imagePath)};
    if (categoryId) form.fields.append({QStringLiteral("category_id"), *categoryId});
    form.fields.append({QStringLiteral("page_size"), QString::number(pageSize)});
    form.fields.append({QStringLiteral("page"), QString::number(page)});
    auto request = api_->post(QStringLiteral("products/search-by-image"),
                              withForm(std::move(form)));
    const auto raw = co_await std::move(request);
    co_return ApiClient::convertData<QList<Product>>(
        raw.data.value_or(Json()), [pageSize](const Json &d) { return productList(d, true, pageSize); });
}

QCoro::Task<Product> ProductRepositoryImpl::getOrCreateDraft(QString deviceId) {
    Json body = Json::object();
    if (!deviceId.isEmpty()) body["device_id"] = json::str(deviceId);
    auto request = api_->post(QStringLiteral("products/draft"), withBody(body));
    const auto raw = co_await std::move(request);
    co_return productOf(raw);
}

QCoro::Task<Product> ProductRepositoryImpl::patchDraft(QString productId, JsonValue body) {
    auto request = api_->patch(productPath(productId), body);
    const auto raw = co_await std::move(request);
    co_return productOf(raw);
}

QCoro::Task<Product> ProductRepositoryImpl::createProduct(QString draftId, ProductWizardPayload payload) {
    auto request = api_->post(productPath(draftId), withBody(productBody(payload, false)));
    const auto raw = co_await std::move(request);
    co_return productOf(raw);
}

QCoro::Task<Product> ProductRepositoryImpl::updateProduct(QString productId, ProductWizardPayload payload) {
    auto request = api_->patch(productPath(productId), JsonValue(productBody(payload, true)));
    const auto raw = co_await std::move(request);
    co_return productOf(raw);
}

QCoro::Task<Product> ProductRepositoryImpl::updateProductStatus(QString productId, ProductStatus status) {
    auto request = api_->patch(productPath(productId) + QStringLiteral("/status"),
                               JsonValue(Json{{"status", json::str(wireValue(status))}}));
    const auto raw = co_await std::move(request);
    co_return productOf(raw);
}

QCoro::Task<QString> ProductRepositoryImpl::deleteProduct(QString productId) {
    auto request = api_->del(productPath(productId));
    const auto raw = co_await std::move(request);
    co_return deletedProductId(raw.data, productId);
}

QCoro::Task<Product> ProductRepositoryImpl::requestMarketplaceListing(QString productId) {
    ProductWizardPayload payload;
    payload.ecommerceStatus = EcommerceStatus::requested;
    auto updating = updateProduct(std::move(productId), std::move(payload));
    auto product = co_await std::move(updating);
    co_return product;
}

QCoro::Task<ProductVariant> ProductRepositoryImpl::createVariant(QString productId, JsonValue attributes, double price,
                                                                 double stock, NewVariantFields fields) {
    auto request = api_->post(productPath(productId) + QStringLiteral("/variants"),
                              withBody(createVariantBody(attributes, price, stock, fields)));
    const auto raw = co_await std::move(request);
    co_return ApiClient::convertData<ProductVariant>(variantObject(raw.data), &parseVariant);
}

QCoro::Task<ProductVariant> ProductRepositoryImpl::updateVariant(QString productId, QString variantId,
                                                                 VariantChanges changes) {
    auto request = api_->patch(variantPath(productId, variantId), JsonValue(updateVariantBody(changes)));
    const auto raw = co_await std::move(request);
    co_return ApiClient::convertData<ProductVariant>(variantObject(raw.data), &parseVariant);
}

QCoro::Task<QString> ProductRepositoryImpl::deleteVariant(QString productId, QString variantId) {
    auto request = api_->del(variantPath(productId, variantId));
    const auto raw = co_await std::move(request);
    co_return deletedVariantId(raw.data, variantId);
}

QCoro::Task<QString> ProductRepositoryImpl::initDraftUpload(QString id, QString fileName, QString contentType,
                                                            qint64 totalSize, int totalChunks, QString purpose) {
    const Json body{{"filename", json::str(fileName)},
                    {"contentType", json::str(contentType)},
                    {"totalSize", totalSize},
                    {"totalChunks", totalChunks},
                    {"purpose", json::str(purpose)}};
    auto request = api_->post(productPath(id) + QStringLiteral("/uploads/init"), withBody(body));
    const auto raw = co_await std::move(request);
    co_return draftUploadId(raw.data);
}

QCoro::Task<> ProductRepositoryImpl::uploadDraftChunk(QString id, QString uploadId, int chunkIndex, QByteArray bytes) {
    auto request = api_->post(productPath(id) + QStringLiteral("/uploads/chunk"),
                              withForm(chunkForm(uploadId, chunkIndex, std::move(bytes))));
    co_await std::move(request);
}

QCoro::Task<CompletedUpload> ProductRepositoryImpl::completeDraftUpload(QString id, QString uploadId, QString purpose,
                                                                        UploadCompletion options) {
    Json body{{"uploadId", json::str(uploadId)}, {"purpose", json::str(purpose)}};
    if (options.isCover) body["is_cover"] = *options.isCover;
    if (options.sortOrder) body["sort_order"] = *options.sortOrder;
    body["generateThumbnail"] = true;
    if (options.imageQuality) body["imageQuality"] = *options.imageQuality;
    auto request = api_->post(productPath(id) + QStringLiteral("/uploads/complete"), withBody(body));
    const auto raw = co_await std::move(request);
    co_return completedUpload(raw.data);
}

QCoro::Task<QString> ProductRepositoryImpl::initVariantUpload(QString id, QString variantId, QString fileName,
                                                              QString contentType, qint64 totalSize, int totalChunks) {
    const Json body{{"filename", json::str(fileName)},
                    {"contentType", json::str(contentType)},
                    {"totalSize", totalSize},
                    {"totalChunks", totalChunks}};
    auto request = api_->post(variantPath(id, variantId) + QStringLiteral("/uploads/init"), withBody(body));
    const auto raw = co_await std::move(request);
    co_return variantUploadId(raw.data);
}

QCoro::Task<> ProductRepositoryImpl::uploadVariantChunk(QString id, QString variantId, QString uploadId, int chunkIndex,
                                                        QByteArray bytes) {
    // The client sends a form as multipart without being told.
    RequestArgs args;
    args.data = chunkForm(uploadId, chunkIndex, std::move(bytes));
    auto request = api_->post(variantPath(id, variantId) + QStringLiteral("/uploads/chunk"), std::move(args));
    co_await std::move(request);
}

QCoro::Task<QString> ProductRepositoryImpl::completeVariantUpload(QString id, QString variantId, QString uploadId) {
    const Json body{{"uploadId", json::str(uploadId)}, {"generateThumbnail", true}, {"imageQuality", 85}};
    auto request = api_->post(variantPath(id, variantId) + QStringLiteral("/uploads/complete"), withBody(body));
    const auto raw = co_await std::move(request);
    co_return uploadedVariantFileId(raw.data);
}

std::shared_ptr<AnalysisSubscription> ProductRepositoryImpl::analyzeProductImageStream(QString imagePath,
                                                                                     AnalysisListener listener) {
    auto run = std::make_shared<AnalysisRun>(std::move(listener));
    detached(runAnalysis(api_, clock_, run, std::move(imagePath)), "[ProductRepository]");
    return run;
}

} // namespace product
