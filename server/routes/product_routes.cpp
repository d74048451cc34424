#include "routes/product_routes.h"

#include "backend.h"
#include "routes/multipart_body.h"
#include "routes/router.h"
#include "seed/product_seed.h"
#include "store/ids.h"
#include "store/upload_store.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <functional>

namespace standin {

namespace product_routes_detail {

const QString kCatalogue = QStringLiteral("pos_products");
const QString kJobs = QStringLiteral("analysis_jobs");
const QString kSwitches = QStringLiteral("test_switches");
const QString kAnalysisModeId = QStringLiteral("analysis_mode");

constexpr int kDefaultLimit = 10;
constexpr int kMaxLimit = 100;

HttpError invalidField(const QString &message) { return HttpError(422, message, QStringLiteral("validation_error")); }
HttpError missingProduct(const QString &id) {
    return HttpError(404, QStringLiteral("No product with id %1").arg(id), QStringLiteral("not_found"));
}

QString storeOfSession(const Request &request) {
    if (request.session.storeId.isEmpty())
        throw HttpError(403, QStringLiteral("Select a store first"), QStringLiteral("forbidden"));
    return request.session.storeId;
}

Json ownProduct(Backend &backend, const Request &request, const QString &id) {
    auto product = backend.documents().get(kCatalogue, id);
    if (!product || textOf(*product, "store_id") != storeOfSession(request)) throw missingProduct(id);
    return *product;
}

// --- how answers look ---

// Stored media paths become addresses on the host the caller reached us on.
Json absolute(const Json &value, const QString &base) {
    if (value.is_string() && qstr(value.get<std::string>()).startsWith(QLatin1String("media/")))
        return str(base + qstr(value.get<std::string>()));
    return value;
}

QString baseOf(const Request &request) {
    const QString host = request.headers.value(QStringLiteral("host"));
    if (host.isEmpty() || host.contains(QLatin1Char('/')) || host.contains(QLatin1Char('@'))) return {};
    return QStringLiteral("http://%1/api/v1/").arg(host);
}

Json presented(Json product, const Request &request) {
    const QString base = baseOf(request);
    product.erase("device_id");
    for (const char *key : {"image", "thumbnail_url", "video_url"})
        if (product.contains(key)) product[key] = absolute(product[key], base);
    for (const char *list : {"images", "variants"}) {
        if (!product.contains(list) || !product[list].is_array()) continue;
        for (auto &entry : product[list]) {
            if (!entry.is_object()) continue;
            for (const char *key : {"url", "image"})
                if (entry.contains(key)) entry[key] = absolute(entry[key], base);
        }
    }
    return product;
}

// The list's cards read stock, variants, pictures and the listing state whatever is projected.
const QStringList kAlwaysListed = {QStringLiteral("inventories"), QStringLiteral("variants"),
                                   QStringLiteral("has_variants"), QStringLiteral("images"),
                                   QStringLiteral("ecommerce_status")};

Json projected(const Json &product, const QString &projection) {
    QStringList fields;
    for (const auto &field : projection.split(QLatin1Char(',')))
        if (!field.trimmed().isEmpty()) fields << field.trimmed();
    if (fields.isEmpty()) return product;
    fields << kAlwaysListed;
    Json out = {{"_id", product.at("_id")}};
    for (const auto &field : fields)
        if (const auto it = product.find(str(field)); it != product.end()) out[str(field)] = *it;
    return out;
}

// --- bodies ---

double decimalOf(const Json &value, const char *field) {
    if (value.is_number() && std::isfinite(value.get<double>())) return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double parsed = qstr(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed)) return parsed;
    }
    throw invalidField(QStringLiteral("%1 must be a number").arg(QLatin1String(field)));
}

// Prices, stock and the other amounts of a product are never below 0.
double amountOf(const Json &value, const char *field) {
    const double amount = decimalOf(value, field);
    if (amount < 0) throw invalidField(QStringLiteral("%1 must not be negative").arg(QLatin1String(field)));
    return amount;
}

bool oneOf(const std::string &key, std::initializer_list<const char *> keys) {
    return std::any_of(keys.begin(), keys.end(), [&](const char *k) { return key == k; });
}

const std::initializer_list<const char *> kTextKeys = {
    "name", "sku", "slug", "primary_category_id", "brand_id", "unit_id", "tax_id", "description", "short_description",
    "barcode", "weight_unit", "video_url", "hs_code", "country_of_origin", "product_type", "image", "thumbnail_url"};
const std::initializer_list<const char *> kNumberKeys = {
    "base_price", "cost_price", "selling_price", "compare_at_price", "wholesale_price", "coin_discount_rate",
    "weight", "low_stock_threshold", "min_order_quantity", "max_order_quantity"};
const std::initializer_list<const char *> kFlagKeys = {
    "coin_eligible", "is_physical", "is_fragile", "requires_signature", "has_variants", "track_inventory",
    "allow_backorder", "is_batch_tracked", "is_serial_tracked"};
const std::initializer_list<const char *> kTextListKeys = {"category_ids", "restricted_regions", "key_features", "tags"};
const std::initializer_list<const char *> kObjectKeys = {"dimensions", "seo", "specifications", "coin_config"};
const std::initializer_list<const char *> kStatuses = {"active", "inactive", "draft", "archived", "pending_review",
                                                      "rejected", "out_of_stock", "discounted"};
const std::initializer_list<const char *> kListingStates = {"pending", "requested", "public", "rejected", "suspended"};

Json storedVariant(const Json &given, const QString &productSku, int index) {
    Json variant = Json::object();
    const QString id = given.contains("_id") && given["_id"].is_string() ? qstr(given["_id"].get<std::string>()) : newObjectId();
    variant["_id"] = str(id);
    QString sku = textOf(given, "sku");
    if (sku.isEmpty()) sku = QStringLiteral("%1-V%2").arg(productSku.isEmpty() ? QStringLiteral("SKU") : productSku).arg(index + 1);
    variant["sku"] = str(sku);
    if (given.contains("barcode") && given["barcode"].is_string()) variant["barcode"] = given["barcode"];
    variant["price"] = given.contains("price") && !given["price"].is_null() ? amountOf(given["price"], "price") : 0.0;
    const Json attributes = given.contains("attributes") && given["attributes"].is_object() ? given["attributes"]
                            : given.contains("options") && given["options"].is_object() ? given["options"]
                                                                                        : Json::object();
    variant["options"] = attributes;
    variant["attributes"] = attributes;
    const Json stock = given.contains("stock") ? given["stock"] : given.value("stock_quantity", Json());
    variant["stock_quantity"] = stock.is_null() ? 0.0 : std::round(amountOf(stock, "stock"));
    if (given.contains("hs_code") && given["hs_code"].is_string()) variant["hs_code"] = given["hs_code"];
    variant["is_active"] = true;
    variant["sort_order"] = index;
    return variant;
}

QString warehouseOf(const Json &product) {
    for (const auto &row : product.value("inventories", Json::array()))
        if (row.is_object() && row.contains("warehouse_id") && row["warehouse_id"].is_string())
            return qstr(row["warehouse_id"].get<std::string>());
    return {};
}

Json stockRow(const QString &warehouseId, const Json &variantId, double quantity) {
    return {{"_id", str(newObjectId())},
            {"warehouse_id", str(warehouseId)},
            {"variant_id", variantId},
            {"quantity", quantity},
            {"warehouse", {{"_id", str(warehouseId)}, {"name", "Main warehouse"}}}};
}

// The product keys of a create or update body, type-checked against what a product answer holds.
Json productChanges(const Json &body, const Json &current) {
    Json changes = Json::object();
    for (const auto &[key, value] : body.items()) {
        if (value.is_null()) continue;
        const auto fail = [&key = key](const char *kind) {
            return invalidField(QStringLiteral("%1 must be %2").arg(qstr(key), QLatin1String(kind)));
        };
        if (oneOf(key, kTextKeys)) {
            if (!value.is_string()) throw fail("a text");
            changes[key] = value;
        } else if (oneOf(key, kNumberKeys)) {
            if (!value.is_number()) throw fail("a number");
            amountOf(value, key.c_str());
            changes[key] = value;
        } else if (oneOf(key, kFlagKeys)) {
            if (!value.is_boolean()) throw fail("true or false");
            changes[key] = value;
        } else if (oneOf(key, kTextListKeys)) {
            if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Json &v) { return v.is_string(); }))
                throw fail("a list of texts");
            changes[key] = value;
        } else if (oneOf(key, kObjectKeys)) {
            if (!value.is_object()) throw fail("an object");
            changes[key] = value;
        } else if (key == "status") {
            if (!value.is_string() || !oneOf(value.get<std::string>(), kStatuses)) throw fail("a product status");
            changes[key] = value;
        } else if (key == "ecommerce_status") {
            if (!value.is_string() || !oneOf(value.get<std::string>(), kListingStates)) throw fail("a listing state");
            changes[key] = value;
            if (value == "requested") changes["ecommerce_submission_at"] = str(nowIso());
        } else if (key == "images") {
            if (!value.is_array()) throw fail("a list");
            Json images = Json::array();
            const Json stored = current.value("images", Json::array());
            for (const auto &image : value) {
                if (image.is_object() && image.contains("url") && image["url"].is_string()) images.push_back(image);
                // A saved edit names the images it keeps by stored id or address, in their new order.
                if (!image.is_string()) continue;
                for (const auto &known : stored)
                    if (known.value("image_id", Json()) == image || known.value("url", Json()) == image) {
                        Json kept = known;
                        kept["sort_order"] = images.size();
                        images.push_back(std::move(kept));
                        break;
                    }
            }
            changes[key] = std::move(images);
        } else if (key == "variants") {
            if (!value.is_array()) throw fail("a list");
            Json variants = Json::array();
            Json rows = Json::array();
            const QString warehouse = warehouseOf(current);
            for (const auto &given : value) {
                if (!given.is_object()) throw fail("a list of objects");
                Json variant = storedVariant(given, textOf(body, "sku"), int(variants.size()));
                rows.push_back(stockRow(warehouse, variant["_id"], variant["stock_quantity"].get<double>()));
                variants.push_back(std::move(variant));
            }
            changes["has_variants"] = !variants.empty();
            if (!variants.empty()) changes["inventories"] = std::move(rows);
            changes[key] = std::move(variants);
        } else if (key == "initial_stock") {
            if (!value.is_array()) throw fail("a list");
            Json rows = current.value("inventories", Json::array());
            for (const auto &row : value) {
                if (!row.is_object() || !row.contains("warehouse_id") || !row["warehouse_id"].is_string())
                    throw fail("a list of stock rows with warehouse_id");
                rows.push_back(stockRow(qstr(row["warehouse_id"].get<std::string>()), nullptr,
                                        row.contains("quantity") ? amountOf(row["quantity"], "quantity") : 0.0));
            }
            changes["inventories"] = std::move(rows);
        }
        // Anything else ("video", "video_upload_id", "brand_options") is not kept.
    }
    return changes;
}

// A product's status and listing state change only with ("product", "publish"). A store only ever
// asks for a listing ("requested"); the marketplace makes the other listing states. `before` is
// the stored product (for a new one, the draft it comes from); a new product starts "active"
// without the right.
void requirePublishing(Backend &backend, const Request &request, const Json &before, const Json &changes,
                       bool creating) {
    const auto status = changes.find("status");
    const Json was = creating ? Json("active") : before.value("status", Json("active"));
    const bool statusChanges = status != changes.end() && *status != was;
    const bool listingChanges = changes.contains("ecommerce_status");
    if (!statusChanges && !listingChanges) return;
    if (!backend.accounts().hasPermission(request.session.userId, storeOfSession(request), QStringLiteral("product"),
                                          QStringLiteral("publish")))
        throw HttpError(403, QStringLiteral("Missing permission product publish"), QStringLiteral("forbidden"));
    if (listingChanges && changes.at("ecommerce_status") != "requested")
        throw HttpError(403, QStringLiteral("A store can only ask for a listing; the marketplace decides it"),
                        QStringLiteral("forbidden"));
}

Json mergedProduct(Backend &backend, const QString &id, const Json &changes) {
    auto updated = backend.documents().update(kCatalogue, id, changes);
    if (!updated) throw missingProduct(id);
    return *updated;
}

// --- lists ---

int positiveQuery(const Request &request, const char *name, int fallback) {
    const QString key = QLatin1String(name);
    if (!request.query.hasQueryItem(key)) return fallback;
    bool ok = false;
    const int value = request.queryValue(key).trimmed().toInt(&ok);
    if (!ok || value < 1) throw invalidField(QStringLiteral("%1 must be a positive whole number").arg(key));
    return value;
}

std::optional<double> priceQuery(const Request &request, const char *name) {
    const QString key = QLatin1String(name);
    if (!request.query.hasQueryItem(key)) return std::nullopt;
    return decimalOf(Json(str(request.queryValue(key))), name);
}

double numberIn(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

using Order = std::function<bool(const Json &, const Json &)>;

Order orderOf(const QString &sort) {
    const auto byText = [](const char *key, bool ascending) -> Order {
        return [key, ascending](const Json &a, const Json &b) {
            const int c = QString::compare(textOf(a, key), textOf(b, key), Qt::CaseInsensitive);
            return ascending ? c < 0 : c > 0;
        };
    };
    const auto byNumber = [](const char *key, bool ascending) -> Order {
        return [key, ascending](const Json &a, const Json &b) {
            return ascending ? numberIn(a, key) < numberIn(b, key) : numberIn(a, key) > numberIn(b, key);
        };
    };
    // Seeded products share a creation second; the id breaks the tie in creation order.
    const auto byAge = [](bool newestFirst) -> Order {
        return [newestFirst](const Json &a, const Json &b) {
            const auto ka = textOf(a, "created_at") + textOf(a, "_id");
            const auto kb = textOf(b, "created_at") + textOf(b, "_id");
            return newestFirst ? ka > kb : ka < kb;
        };
    };
    if (sort == QLatin1String("newest")) return byAge(true);
    if (sort == QLatin1String("oldest")) return byAge(false);
    if (sort == QLatin1String("price_asc")) return byNumber("selling_price", true);
    if (sort == QLatin1String("price_desc")) return byNumber("selling_price", false);
    if (sort == QLatin1String("sold_desc")) return byNumber("sold_count", false);
    if (sort == QLatin1String("name_asc")) return byText("name", true);
    if (sort == QLatin1String("name_desc")) return byText("name", false);
    throw invalidField(QStringLiteral("sort must be one of newest, oldest, price_asc, price_desc, sold_desc, "
                                      "name_asc, name_desc"));
}

bool inCategories(const Json &product, const QStringList &categories) {
    if (categories.contains(textOf(product, "primary_category_id"))) return true;
    for (const auto &id : product.value("category_ids", Json::array()))
        if (id.is_string() && categories.contains(qstr(id.get<std::string>()))) return true;
    return false;
}

bool matchesSearch(const Json &product, const QString &search) {
    for (const char *key : {"name", "sku", "barcode"})
        if (textOf(product, key).contains(search, Qt::CaseInsensitive)) return true;
    return false;
}

Reply listProducts(Backend &backend, const Request &request) {
    const QString search = request.queryValue(QStringLiteral("search")).trimmed();
    const QString status = request.queryValue(QStringLiteral("status")).trimmed();
    QStringList categories;
    for (const auto &id : request.queryValue(QStringLiteral("category_ids")).split(QLatin1Char(',')))
        if (!id.trimmed().isEmpty()) categories << id.trimmed();
    const auto minPrice = priceQuery(request, "min_price");
    const auto maxPrice = priceQuery(request, "max_price");
    const QString sort = request.queryValue(QStringLiteral("sort")).trimmed();

    std::vector<Json> found;
    for (auto &product : backend.documents().findBy(kCatalogue, QStringLiteral("store_id"), str(storeOfSession(request)))) {
        if (!search.isEmpty() && !matchesSearch(product, search)) continue;
        if (!status.isEmpty() && textOf(product, "status") != status) continue;
        if (!categories.isEmpty() && !inCategories(product, categories)) continue;
        const double price = numberIn(product, "selling_price");
        if ((minPrice && price < *minPrice) || (maxPrice && price > *maxPrice)) continue;
        found.push_back(std::move(product));
    }
    if (!sort.isEmpty()) std::stable_sort(found.begin(), found.end(), orderOf(sort));

    const int page = positiveQuery(request, "page", 1);
    const int limit = std::min(positiveQuery(request, "limit", kDefaultLimit), kMaxLimit);
    const QString projection = request.queryValue(QStringLiteral("projection"));
    Json items = Json::array();
    const qsizetype first = qsizetype(page - 1) * limit;
    for (qsizetype i = first; i < qsizetype(found.size()) && i < first + limit; ++i)
        items.push_back(projected(presented(found.at(i), request), projection));
    return pageEnvelope(std::move(items), page, limit, int(found.size()));
}

// --- pictures ---

QByteArray digestOf(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// The digests of a product's own pictures: its seeded one and every upload it holds.
QList<QByteArray> pictureDigests(Backend &backend, const Json &product) {
    QList<QByteArray> digests{digestOf(seed::seededProductImage(textOf(product, "_id")))};
    for (const auto &image : product.value("images", Json::array())) {
        const QString url = textOf(image, "url");
        if (!url.startsWith(QLatin1String("media/files/"))) continue;
        if (auto bytes = uploads::read(backend, url.mid(12))) digests << digestOf(*bytes);
    }
    return digests;
}

std::optional<Json> productWithPicture(Backend &backend, const QString &store, const QByteArray &picture) {
    const QByteArray digest = digestOf(picture);
    for (auto &product : backend.documents().findBy(kCatalogue, QStringLiteral("store_id"), str(store)))
        if (pictureDigests(backend, product).contains(digest)) return product;
    return std::nullopt;
}

FormPart requirePart(const QList<FormPart> &parts, const char *name) {
    auto part = formPart(parts, QLatin1String(name));
    if (!part) throw invalidField(QStringLiteral("%1 is required").arg(QLatin1String(name)));
    return std::move(*part);
}

// --- uploads ---

QString ownerOf(const QString &productId, const QString &variantId = {}) {
    return variantId.isEmpty() ? QStringLiteral("product:") + productId
                               : QStringLiteral("variant:%1:%2").arg(productId, variantId);
}

qint64 wholeField(const Json &body, const char *field, qint64 min) {
    const auto it = body.find(field);
    if (it == body.end() || !it->is_number_integer() || it->get<qint64>() < min)
        throw invalidField(QStringLiteral("%1 must be a whole number of at least %2").arg(QLatin1String(field)).arg(min));
    return it->get<qint64>();
}

Reply beginUpload(Backend &backend, const Request &request, const QString &owner, bool withPurpose) {
    const Json body = request.jsonBody();
    const QString fileName = requireText(body, "filename");
    const QString contentType = requireText(body, "contentType");
    const qint64 totalSize = wholeField(body, "totalSize", 0);
    const qint64 totalChunks = wholeField(body, "totalChunks", 1);
    QString purpose;
    if (withPurpose) {
        purpose = requireText(body, "purpose");
        if (purpose != QLatin1String("cover") && purpose != QLatin1String("gallery") && purpose != QLatin1String("video"))
            throw invalidField(QStringLiteral("purpose must be cover, gallery or video"));
    }
    const Json upload = uploads::begin(backend, owner, fileName, contentType, totalSize, int(totalChunks), purpose);
    return envelope({{"uploadId", upload.at("_id")}});
}

Reply receiveChunk(Backend &backend, const Request &request, const QString &owner) {
    const auto parts = multipartParts(request);
    const QString uploadId = QString::fromUtf8(requirePart(parts, "uploadId").bytes);
    bool ok = false;
    const int index = QString::fromUtf8(requirePart(parts, "chunkIndex").bytes).toInt(&ok);
    if (!ok) throw invalidField(QStringLiteral("chunkIndex must be a whole number"));
    const FormPart chunk = requirePart(parts, "chunk");
    uploads::writeChunk(backend, owner, uploadId, index, chunk.bytes);
    return envelope({{"uploadId", str(uploadId)}, {"chunkIndex", index}, {"size", chunk.bytes.size()}});
}

Json attachToProduct(Json product, const uploads::StoredFile &file, const Json &body) {
    const QString purpose = textOf(body, "purpose");
    if (purpose == QLatin1String("video")) {
        product["video_url"] = file.at("url");
        return product;
    }
    Json images = product.value("images", Json::array());
    const bool cover = purpose == QLatin1String("cover") || boolOf(body, "is_cover") || images.empty();
    if (cover)
        for (auto &image : images) image["is_cover"] = false;
    const auto sortOrder = body.find("sort_order");
    images.push_back({{"image_id", file.at("_id")},
                      {"url", file.at("url")},
                      {"sort_order", sortOrder != body.end() && sortOrder->is_number() ? *sortOrder : Json(images.size())},
                      {"is_cover", cover},
                      {"type", "image"}});
    product["images"] = std::move(images);
    if (cover) product["image"] = file.at("url");
    return product;
}

// --- analysis ---

QString analysisMode(Backend &backend) {
    const auto record = backend.documents().get(kSwitches, kAnalysisModeId);
    return record ? textOf(*record, "mode") : QStringLiteral("normal");
}

Json analysisResult(const Json &job) {
    return {{"analysis_id", str(QStringLiteral("an-") + textOf(job, "_id"))},
            {"confidence", 87},
            {"auto_fill",
             {{"name", "កាហ្វេទឹកកក Iced Coffee"},
              {"brand_id", nullptr},
              {"primary_category_id", job.value("category_id", Json())},
              {"description", "ភេសជ្ជៈត្រជាក់ A chilled coffee drink"},
              {"specifications", {{"volume", "330 ml"}}},
              {"tags", Json::array({"coffee", "iced"})},
              {"key_features", Json::array({"Ready to drink"})}}},
            {"seo_suggestions",
             {{"meta_title", {{"value", "កាហ្វេទឹកកក Iced Coffee"}, {"confidence", 90}}},
              {"keywords", "coffee, iced, ,drink"}}},
            {"extracted",
             {{"colors", Json::array({{{"hex", "#6f4e37"}, {"percentage", 62.5}, {"name", "Coffee"}}})},
              {"ocr_text", nullptr},
              {"image_hash", job.value("image_hash", Json(""))}}},
            {"processing_time_ms", 1200}};
}

Json jobState(const Json &job, bool polled) {
    const QString mode = textOf(job, "mode");
    if (polled && (mode == QLatin1String("never_end") || mode == QLatin1String("hold")))
        return {{"job_id", job.at("_id")}, {"stage", "vision"}, {"progress", 50}, {"message", "Still looking"}};
    return {{"job_id", job.at("_id")}, {"stage", "completed"}, {"progress", 100}, {"result", analysisResult(job)}};
}

QByteArray frame(const Json &state) { return "event: progress\ndata: " + QByteArray::fromStdString(state.dump()) + "\n\n"; }

// The stages as server-sent events: a comment, "preflight", "vision" over two data lines, then
// the result, whose frame arrives in two writes cut inside a Khmer character.
std::shared_ptr<ReplyStream> jobStream(const Json &job) {
    auto stream = std::make_shared<ReplyStream>();
    const QString mode = textOf(job, "mode");
    constexpr int kGapMs = 15;
    stream->parts.append({0, ": stream open\n\n"});
    stream->parts.append({kGapMs, frame({{"stage", "preflight"}, {"progress", 10}, {"message", "Checking the photo"}})});
    if (mode == QLatin1String("hold")) {
        stream->keepOpen = true;
        return stream;
    }
    if (mode != QLatin1String("normal")) return stream;
    stream->parts.append({kGapMs, "id: 2\r\nevent: progress\r\ndata: {\"stage\": \"vision\",\r\ndata: \"progress\": 40}\r\n\n"});
    const QByteArray last = frame(jobState(job, false));
    const qsizetype khmer = last.indexOf("\xe1\x9e");
    const qsizetype cut = khmer >= 0 ? khmer + 1 : last.size() / 2;
    stream->parts.append({kGapMs, last.left(cut)});
    stream->parts.append({kGapMs, last.mid(cut)});
    return stream;
}

Json ownJob(Backend &backend, const Request &request) {
    const QString id = request.params.value(QStringLiteral("job"));
    auto job = backend.documents().get(kJobs, id);
    if (!job || textOf(*job, "store_id") != storeOfSession(request))
        throw HttpError(404, QStringLiteral("No analysis job %1").arg(id), QStringLiteral("not_found"));
    return *job;
}

} // namespace product_routes_detail

using namespace product_routes_detail;

void addProductRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    const Access products = Access::crud(QStringLiteral("product"));
    // Searching and analysing a photo post it, but only read the catalogue.
    Access readingPosts = products;
    readingPosts.create = products.read;

    router.add(QStringLiteral("GET"), QStringLiteral("products"), products,
               [b](const Request &request) { return listProducts(*b, request); });

    router.add(QStringLiteral("GET"), QStringLiteral("products/detail"), products, [b](const Request &request) {
        const QString id = request.queryValue(QStringLiteral("id"));
        const QString barcode = request.queryValue(QStringLiteral("barcode"));
        if (id.isEmpty() && barcode.isEmpty()) throw invalidField(QStringLiteral("id or barcode is required"));
        if (!id.isEmpty()) return envelope(presented(ownProduct(*b, request, id), request));
        for (auto &product : b->documents().findBy(kCatalogue, QStringLiteral("barcode"), str(barcode)))
            if (textOf(product, "store_id") == storeOfSession(request)) return envelope(presented(product, request));
        throw HttpError(404, QStringLiteral("No product with barcode %1").arg(barcode), QStringLiteral("not_found"));
    });

    router.add(QStringLiteral("POST"), QStringLiteral("products/search-by-image"), readingPosts, [b](const Request &request) {
        const auto parts = multipartParts(request);
        const FormPart image = requirePart(parts, "image");
        const auto categoryPart = formPart(parts, QStringLiteral("category_id"));
        // One category id, or several joined with ",".
        const QStringList categories =
            categoryPart ? QString::fromUtf8(categoryPart->bytes).split(QLatin1Char(','), Qt::SkipEmptyParts) : QStringList();
        const auto wholePart = [&parts](const char *name, int fallback) {
            const auto part = formPart(parts, QLatin1String(name));
            bool ok = false;
            const int value = part ? QString::fromUtf8(part->bytes).trimmed().toInt(&ok) : fallback;
            if (part && (!ok || value < 1))
                throw invalidField(QStringLiteral("%1 must be a positive whole number").arg(QLatin1String(name)));
            return value;
        };
        const int page = wholePart("page", 1);
        const int pageSize = std::min(wholePart("page_size", product_routes_detail::kMaxLimit), product_routes_detail::kMaxLimit);
        Json hits = Json::array();
        const QByteArray digest = digestOf(image.bytes);
        int matched = 0;
        for (auto &product : b->documents().findBy(kCatalogue, QStringLiteral("store_id"), str(storeOfSession(request)))) {
            if (!categories.isEmpty() && !inCategories(product, categories)) continue;
            if (!pictureDigests(*b, product).contains(digest)) continue;
            if (matched++ / pageSize == page - 1) hits.push_back({{"product", presented(product, request)}, {"score", 1.0}});
        }
        return envelope(hits);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("products/draft"), products, [b](const Request &request) {
        const Json body = request.jsonBody();
        const QString store = storeOfSession(request);
        const auto device = optionalText(body, "device_id").value_or(QString());
        for (auto &product : b->documents().findBy(kCatalogue, QStringLiteral("store_id"), str(store)))
            if (textOf(product, "status") == QLatin1String("draft") && textOf(product, "device_id") == device &&
                product.contains("device_id"))
                return envelope(presented(product, request));
        const Json draft = b->documents().create(kCatalogue, {{"store_id", str(store)},
                                                              {"device_id", str(device)},
                                                              {"name", ""},
                                                              {"slug", ""},
                                                              {"sku", ""},
                                                              {"status", "draft"},
                                                              {"selling_price", 0.0},
                                                              {"thumbnail_url", nullptr},
                                                              {"has_variants", false},
                                                              {"images", Json::array()},
                                                              {"variants", Json::array()},
                                                              {"inventories", Json::array()}});
        return envelope(presented(draft, request), QStringLiteral("Draft ready"), 201);
    });

    router.add(QStringLiteral("POST"), QStringLiteral("products/:id"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const Json draft = ownProduct(*b, request, id);
        if (textOf(draft, "status") != QLatin1String("draft") || !draft.contains("device_id"))
            throw HttpError(409, QStringLiteral("Product %1 is not a draft").arg(id), QStringLiteral("conflict"));
        const Json body = request.jsonBody();
        requireText(body, "name");
        Json changes = productChanges(body, draft);
        requirePublishing(*b, request, draft, changes, true);
        if (!changes.contains("status")) changes["status"] = "active";
        if (!changes.contains("slug") || textOf(changes, "slug").trimmed().isEmpty())
            changes["slug"] = str(textOf(changes, "name").toLower().simplified().replace(QLatin1Char(' '), QLatin1Char('-')));
        if (!changes.contains("sku")) changes["sku"] = str(QStringLiteral("SKU-") + id.right(6).toUpper());
        b->documents().update(kCatalogue, id, changes);
        Json created = *b->documents().get(kCatalogue, id);
        created.erase("device_id");
        b->documents().remove(kCatalogue, id);
        created = b->documents().insertWithId(kCatalogue, created);
        return envelope(presented(created, request), QStringLiteral("Product created"), 201);
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("products/:id"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const Json current = ownProduct(*b, request, id);
        const Json changes = productChanges(request.jsonBody(), current);
        requirePublishing(*b, request, current, changes, false);
        return envelope(presented(mergedProduct(*b, id, changes), request), QStringLiteral("Product updated"));
    });

    Access publishing = products;
    publishing.update = {QStringLiteral("product"), QStringLiteral("publish")};
    router.add(QStringLiteral("PATCH"), QStringLiteral("products/:id/status"), publishing, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        ownProduct(*b, request, id);
        const Json body = request.jsonBody();
        const QString status = requireText(body, "status");
        if (!oneOf(str(status), kStatuses)) throw invalidField(QStringLiteral("status must be a product status"));
        return envelope(presented(mergedProduct(*b, id, {{"status", str(status)}}), request),
                        QStringLiteral("Status updated"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("products/:id"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        ownProduct(*b, request, id);
        b->documents().remove(kCatalogue, id);
        return envelope({{"_id", str(id)}}, QStringLiteral("Product deleted"));
    });

    // --- variants ---
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/variants"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        Json product = ownProduct(*b, request, id);
        const Json body = request.jsonBody();
        if (!body.contains("price")) throw invalidField(QStringLiteral("price is required"));
        Json variants = product.value("variants", Json::array());
        Json variant = storedVariant(body, textOf(product, "sku"), int(variants.size()));
        if (body.contains("coin_price")) variant["coin_price"] = amountOf(body["coin_price"], "coin_price");
        for (const char *flag : {"coin_enabled", "cash_enabled"})
            if (body.contains(flag) && body[flag].is_boolean()) variant[flag] = body[flag];
        Json rows = product.value("inventories", Json::array());
        rows.push_back(stockRow(warehouseOf(product), variant["_id"], variant["stock_quantity"].get<double>()));
        variants.push_back(variant);
        mergedProduct(*b, id, {{"variants", std::move(variants)}, {"inventories", std::move(rows)}, {"has_variants", true}});
        return envelope(variant, QStringLiteral("Variant created"), 201);
    });

    router.add(QStringLiteral("PATCH"), QStringLiteral("products/:id/variants/:variant"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const QString variantId = request.params.value(QStringLiteral("variant"));
        Json product = ownProduct(*b, request, id);
        const Json body = request.jsonBody();
        Json variants = product.value("variants", Json::array());
        for (auto &variant : variants) {
            if (textOf(variant, "_id") != variantId) continue;
            for (const char *text : {"sku", "barcode", "hs_code"})
                if (body.contains(text) && body[text].is_string()) variant[text] = body[text];
            for (const char *number : {"price", "coin_price"})
                if (body.contains(number)) variant[number] = amountOf(body[number], number);
            for (const char *flag : {"coin_enabled", "cash_enabled", "is_active"})
                if (body.contains(flag) && body[flag].is_boolean()) variant[flag] = body[flag];
            if (body.contains("sort_order") && body["sort_order"].is_number_integer()) variant["sort_order"] = body["sort_order"];
            if (body.contains("attributes") && body["attributes"].is_object()) {
                variant["attributes"] = body["attributes"];
                variant["options"] = body["attributes"];
            }
            const Json answer = variant;
            mergedProduct(*b, id, {{"variants", std::move(variants)}});
            return envelope(answer, QStringLiteral("Variant updated"));
        }
        throw HttpError(404, QStringLiteral("No variant with id %1").arg(variantId), QStringLiteral("not_found"));
    });

    router.add(QStringLiteral("DELETE"), QStringLiteral("products/:id/variants/:variant"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const QString variantId = request.params.value(QStringLiteral("variant"));
        Json product = ownProduct(*b, request, id);
        Json variants = Json::array();
        bool found = false;
        for (const auto &variant : product.value("variants", Json::array())) {
            if (textOf(variant, "_id") == variantId) found = true;
            else variants.push_back(variant);
        }
        if (!found) throw HttpError(404, QStringLiteral("No variant with id %1").arg(variantId), QStringLiteral("not_found"));
        Json rows = Json::array();
        for (const auto &row : product.value("inventories", Json::array()))
            if (textOf(row, "variant_id") != variantId) rows.push_back(row);
        const bool any = !variants.empty();
        mergedProduct(*b, id, {{"variants", std::move(variants)}, {"inventories", std::move(rows)}, {"has_variants", any}});
        return envelope({{"variant_id", str(variantId)}}, QStringLiteral("Variant deleted"));
    });

    // --- chunked uploads ---
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/uploads/init"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        ownProduct(*b, request, id);
        return beginUpload(*b, request, ownerOf(id), true);
    });
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/uploads/chunk"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        ownProduct(*b, request, id);
        return receiveChunk(*b, request, ownerOf(id));
    });
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/uploads/complete"), products, [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const Json product = ownProduct(*b, request, id);
        const Json body = request.jsonBody();
        const auto file = uploads::complete(*b, ownerOf(id), requireText(body, "uploadId"));
        const Json changed = attachToProduct(product, file, body);
        const Json stored = mergedProduct(*b, id, {{"images", changed.value("images", Json::array())},
                                                   {"image", changed.value("image", Json())},
                                                   {"video_url", changed.value("video_url", Json())}});
        const char *key = textOf(stored, "status") == QLatin1String("draft") ? "draft" : "product";
        return envelope({{key, presented(stored, request)}, {"file", file}}, QStringLiteral("Upload complete"));
    });

    const auto variantOf = [b](const Request &request) {
        const QString id = request.params.value(QStringLiteral("id"));
        const QString variantId = request.params.value(QStringLiteral("variant"));
        const Json product = ownProduct(*b, request, id);
        for (const auto &variant : product.value("variants", Json::array()))
            if (textOf(variant, "_id") == variantId) return ownerOf(id, variantId);
        throw HttpError(404, QStringLiteral("No variant with id %1").arg(variantId), QStringLiteral("not_found"));
    };
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/variants/:variant/uploads/init"), products,
               [b, variantOf](const Request &request) { return beginUpload(*b, request, variantOf(request), false); });
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/variants/:variant/uploads/chunk"), products,
               [b, variantOf](const Request &request) { return receiveChunk(*b, request, variantOf(request)); });
    router.add(QStringLiteral("POST"), QStringLiteral("products/:id/variants/:variant/uploads/complete"), products,
               [b, variantOf](const Request &request) {
                   const QString owner = variantOf(request);
                   const QString id = request.params.value(QStringLiteral("id"));
                   const QString variantId = request.params.value(QStringLiteral("variant"));
                   const auto file = uploads::complete(*b, owner, requireText(request.jsonBody(), "uploadId"));
                   Json product = *b->documents().get(kCatalogue, id);
                   Json variants = product.value("variants", Json::array());
                   for (auto &variant : variants) {
                       if (textOf(variant, "_id") != variantId) continue;
                       variant["image"] = file.at("url");
                       Json ids = variant.value("image_ids", Json::array());
                       ids.push_back(file.at("_id"));
                       variant["image_ids"] = std::move(ids);
                   }
                   Json images = product.value("images", Json::array());
                   images.push_back({{"image_id", file.at("_id")},
                                     {"url", file.at("url")},
                                     {"sort_order", images.size()},
                                     {"is_cover", false},
                                     {"variant_ids", Json::array({str(variantId)})},
                                     {"type", "image"}});
                   mergedProduct(*b, id, {{"variants", std::move(variants)}, {"images", std::move(images)}});
                   Json shown = file;
                   shown["url"] = absolute(file.at("url"), baseOf(request));
                   return envelope({{"file", shown}}, QStringLiteral("Upload complete"));
               });

    // --- photo analysis ---
    router.add(QStringLiteral("POST"), QStringLiteral("products/analyze"), readingPosts, [b](const Request &request) {
        const auto parts = multipartParts(request);
        const FormPart image = requirePart(parts, "image");
        const QString store = storeOfSession(request);
        const auto match = productWithPicture(*b, store, image.bytes);
        const Json job = b->documents().create(kJobs, {{"store_id", str(store)},
                                                       {"mode", str(analysisMode(*b))},
                                                       {"image_hash", digestOf(image.bytes).toHex().toStdString()},
                                                       {"category_id", match ? match->value("primary_category_id", Json())
                                                                             : Json(nullptr)}});
        if (request.queryValue(QStringLiteral("async")) != QLatin1String("true")) return envelope(jobState(job, false));
        return envelope({{"job_id", job.at("_id")}, {"stage", "queued"}}, QStringLiteral("Analysis started"), 202);
    });

    router.add(QStringLiteral("GET"), QStringLiteral("products/analyze/jobs/:job"), products,
               [b](const Request &request) { return envelope(jobState(ownJob(*b, request), true)); });

    router.add(QStringLiteral("GET"), QStringLiteral("products/analyze/jobs/:job/stream"), products, [b](const Request &request) {
        Reply reply = Reply::raw(200, {}, "text/event-stream; charset=utf-8");
        reply.stream = jobStream(ownJob(*b, request));
        return reply;
    });

    router.add(QStringLiteral("GET"), QStringLiteral("media/products/:file"), Access::of(Caller::none), [b](const Request &request) {
        const QString file = request.params.value(QStringLiteral("file"));
        const QString id = file.endsWith(QLatin1String(".bmp")) ? file.chopped(4) : QString();
        if (id.isEmpty() || !b->documents().get(kCatalogue, id))
            throw HttpError(404, QStringLiteral("No such media"), QStringLiteral("not_found"));
        return Reply::raw(200, seed::seededProductImage(id), "image/bmp");
    });
}

void addProductTestRoutes(Router &router, Backend &backend) {
    auto *b = &backend;
    router.add(QStringLiteral("POST"), QStringLiteral("test/analysis/mode"), Access::of(Caller::none), [b](const Request &request) {
        const QString mode = requireText(request.jsonBody(), "mode");
        if (!QStringList{"normal", "stop_early", "never_end", "hold"}.contains(mode))
            throw invalidField(QStringLiteral("mode must be normal, stop_early, never_end or hold"));
        if (!b->documents().update(kSwitches, kAnalysisModeId, {{"mode", str(mode)}}))
            b->documents().insertWithId(kSwitches, {{"_id", str(kAnalysisModeId)}, {"mode", str(mode)}});
        return envelope({{"mode", str(mode)}});
    });
}

} // namespace standin
