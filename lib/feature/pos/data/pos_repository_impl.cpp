/*
 * Runs the point-of-sale requests and turns the answers into entities. Each call is a coroutine
 * that builds its query or body, awaits the client and, where a typed result is due, hands the raw
 * answer to a reader. Each one copies the shared client pointer before it suspends, since the
 * repository may be destroyed while a request is in flight and its members must not be touched
 * afterwards. Terminal creation and refunds also take a request key first and settle it once the
 * answer has come.
 */
#include "feature/pos/data/pos_repository_impl.h"

#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "core/utils/page_reader.h"
#include "feature/pos/data/pos_json_readers.h"
#include "feature/pos/data/pos_sale_models.h"
#include "shared/request_key.h"

#include <QDebug>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace pos {

namespace {

constexpr int kProductPageSize = 20;
constexpr int kSalePageSize = 20;
// The columns asked of the product list. PosProductModel works out the sellable stock from the
// inventory rows, so the list needs inventories here, and a field dropped from this text reaches
// the reader as missing and takes its default.
const char *const kProductFields =
    "name,sku,barcode,selling_price,thumbnail_url,images,has_variants,primary_category_id,inventories,variants";

QString number(int value) { return QString::number(value); }

bool present(const Json &object, const char *key) { return !member(object, key).is_null(); }

// A bare list of terminals; the paging block counts by its total alone, and without one a full
// page promises another.
constexpr PageRules kTerminalPages{.listInObject = false,
                                   .paging = PageRules::Paging::totalOnly,
                                   .unpaged = PageRules::Unpaged::fullPageMore};

PosTerminalEntity terminalFromJson(const Json &json) {
    return ApiClient::convertData<PosTerminalEntity>(json, [](const Json &object) {
        return PosTerminalModel::fromJson(object).toEntity();
    });
}

// A single record must come with data; an answer without any is not a usable answer.
template <class T>
T requireData(std::optional<T> data, const char *operation) {
    if (!data) throw std::runtime_error(std::string("The server answered ") + operation + " without data");
    return std::move(*data);
}

// Reads a whole number from a number or a decimal text, and gives nothing for other types so that
// the caller picks the default. Text must be a whole number once trimmed: " 3 " gives 3, while
// "3.0" gives nothing.
std::optional<qint64> integerOf(const Json &value) {
    if (value.is_number_integer() || value.is_number_unsigned()) return parseInt(value);
    if (value.is_number_float()) {
        const double raw = value.get<double>();
        // NaN and infinity have no integer value and must not reach parseInt; a body built in
        // memory can hold them although JSON text cannot.
        if (!std::isfinite(raw)) return std::nullopt;
        return parseInt(value);
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = json::qstr(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok) return parsed;
    }
    return std::nullopt;
}

// Builds one posted item from a checkout line: {product_id: 7, qty: 2, unit_price: 1.5} becomes
// product_id "7", quantity 2, unit_price 1.5 and tax_amount 0. A missing product id becomes empty
// text, by which saleRequest knows to drop the line.
Json saleItem(const Json &line) {
    Json item = Json::object();
    const Json &productId = member(line, "product_id");
    item["product_id"] = json::str(productId.is_null() ? QString() : anyText(productId));
    if (present(line, "variant_id")) item["variant_id"] = member(line, "variant_id");
    // A quantity that is missing or unreadable counts as one piece; a readable 0 stays 0.
    item["quantity"] = integerOf(memberOr(line, "quantity", "qty")).value_or(1);
    item["unit_price"] = parseAmount(member(line, "unit_price")).value_or(0.0);
    if (auto pct = parseAmount(memberOr(line, "item_discount_pct", "discount_pct"))) item["item_discount_pct"] = *pct;
    item["tax_amount"] = parseAmount(member(line, "tax_amount")).value_or(0.0);
    return item;
}

void addText(Json &target, const char *key, const Json &value) {
    if (value.is_null()) return;
    const QString text = anyText(value);
    if (!text.isEmpty()) target[key] = json::str(text);
}

// Copies the QR details into the payment under the server's names, taking a shorter name as
// fallback where there is one: {id: "a1", status: "paid"} becomes bakong_payment_id "a1" and
// payment_status "paid". A qr_data that is not an object adds nothing, though saleRequest still
// sets the method to qr for it.
void addQrPaymentDetails(Json &payment, const Json &qr) {
    if (!qr.is_object()) return;
    addText(payment, "bakong_payment_id", memberOr(qr, "bakong_payment_id", "id"));
    addText(payment, "bakong_transaction_id", memberOr(qr, "bakong_transaction_id", "transaction_id"));
    addText(payment, "md5", member(qr, "md5"));
    const Json &amount = memberOr(qr, "paid_amount", "amount");
    if (amount.is_number()) payment["paid_amount"] = amount.get<double>();
    addText(payment, "paid_currency", memberOr(qr, "paid_currency", "currency"));
    addText(payment, "payment_status", memberOr(qr, "payment_status", "status"));
}

// Keeps the order received. Entries that are not objects are skipped by objectEntries, but an
// exception from Model::fromJson ends the whole reading, so one unreadable entry yields no list.
template <class Model, class Entity>
QList<Entity> entitiesOf(const Json &value) {
    QList<Entity> out;
    for (const Json &entry : pos_wire::objectEntries(value)) out.append(Model::fromJson(entry).toEntity());
    return out;
}

// The one record a single-record answer carries, as its entity.
template <class Model>
auto unwrappedEntity(const Json &data) {
    return Model::fromJson(pos_wire::unwrap(data)).toEntity();
}

// A picture address the server stored relative to its API ("media/…") is one under the API base.
template <class Product>
void resolvePicture(Product &product, const QUrl &apiBase) {
    if (!product.imageUrl || product.imageUrl->isEmpty()) return;
    const QUrl address(*product.imageUrl);
    // An address with a scheme is left alone. With a base path of /api/v1/, media/a.png becomes
    // /api/v1/media/a.png; without the closing slash v1 would be replaced and the result would be
    // /api/media/a.png.
    if (address.isRelative()) product.imageUrl = apiBase.resolved(address).toString();
}

} // namespace

// The keys are held by shared pointer so that a write in flight can still settle after the
// repository is gone.
PosRepositoryImpl::PosRepositoryImpl(std::shared_ptr<ApiClient> api)
    : api_(std::move(api)), keys_(std::make_shared<RequestKeys>()) {}

namespace pos_wire {

// Peels at most two layers: {data: {shift: {id: 5}}} and {data: {id: 5}} both give {id: 5}, and a
// bare {id: 5} is returned as it is. A value that is no object becomes an empty one, so the
// readers are always given an object.
Json unwrap(const Json &value) {
    if (!value.is_object()) return Json::object();
    const Json &inner = member(value, "data");
    const Json &taken = inner.is_object() ? inner : value;
    const Json &shift = member(taken, "shift");
    return shift.is_object() ? shift : taken;
}

QList<Json> objectEntries(const Json &value) {
    const Json &list = value.is_object() ? member(value, "data") : value;
    QList<Json> out;
    if (!list.is_array()) return out;
    for (const Json &entry : list)
        if (entry.is_object()) out.append(entry);
    return out;
}

// Compares the rows covered up to and including this page with the total, so pages count from 1:
// with 20 a page and a total of 45, page 2 covers 40 and more follows, page 3 covers 60 and
// nothing does. Without paging details a full page is taken to promise another, so a list of
// exactly 20 may lead to one further, empty page.
bool hasMore(const std::optional<ApiMeta> &meta, int page, int pageSize, qsizetype received) {
    // Widened before multiplying so that a large page number cannot overflow int.
    if (meta) return static_cast<qint64>(page) * pageSize < meta->total;
    return received >= pageSize;
}

// Each block adds a server key only when it is absent or null and the checkout's own key is there
// to fill it from, so a body that already has the server's keys comes back unchanged. The
// checkout's keys stay in the copy beside the added ones.
Json saleRequest(const Json &body) {
    Json request = body.is_object() ? body : Json::object();

    const Json &lines = member(request, "line_items");
    if (!present(request, "items") && lines.is_array()) {
        Json items = Json::array();
        for (const Json &line : lines) {
            // Lines that are no object, or that have no product id, are dropped; if none is left,
            // an empty items array is still set.
            if (!line.is_object()) continue;
            Json item = saleItem(line);
            if (item["product_id"].get<std::string>().empty()) continue;
            items.push_back(std::move(item));
        }
        request["items"] = std::move(items);
    }

    // Needs a payment_method even for a QR sale: qr_data alone builds no payment. When both are
    // there qr_data decides, so payment_method "card" with qr_data posts method "qr".
    if (!present(request, "payment") && present(request, "payment_method")) {
        Json payment = Json::object();
        const bool qr = present(request, "qr_data");
        payment["method"] = qr ? std::string("qr") : json::str(anyText(member(request, "payment_method")));
        for (const char *key : {"cash_received", "change_given", "card_last4", "card_auth_code"})
            if (present(request, key)) payment[key] = member(request, key);
        addQrPaymentDetails(payment, member(request, "qr_data"));
        request["payment"] = std::move(payment);
    }

    if (!present(request, "discount_total") && present(request, "discount_amount"))
        request["discount_total"] = member(request, "discount_amount");
    if (!present(request, "tax_total") && present(request, "tax_amount"))
        request["tax_total"] = member(request, "tax_amount");
    return request;
}

// Percent-encodes everything but letters, digits and - . _ ~, so a slash stays inside the segment:
// "A/1 2" becomes "A%2F1%202". Dots are not encoded, which is why the two dot codes have to be
// refused outright.
QString barcodeSegment(const QString &code) {
    // "." and ".." would be read as path steps, not as a code.
    if (code.isEmpty() || code == QLatin1String(".") || code == QLatin1String(".."))
        throw ValidationException(QStringLiteral("Invalid barcode"));
    return QString::fromLatin1(QUrl::toPercentEncoding(code));
}

} // namespace pos_wire

QCoro::Task<Page<PosTerminalEntity>> PosRepositoryImpl::listTerminals(int limit, int page,
                                                                     std::optional<PosTerminalStatus> status,
                                                                     std::optional<QString> q) {
    auto api = api_;
    QueryParams query{{QStringLiteral("page"), number(page)}, {QStringLiteral("limit"), number(limit)}};
    if (q && !q->trimmed().isEmpty()) query.append({QStringLiteral("q"), q->trimmed()});
    if (status) query.append({QStringLiteral("status"), toWire(*status)});
    auto call = api->get(QStringLiteral("pos/terminals"), {.query = query});
    auto raw = co_await std::move(call);
    co_return readPage(raw, page, limit, &terminalFromJson, kTerminalPages);
}

QCoro::Task<PosTerminalEntity> PosRepositoryImpl::createTerminal(std::optional<QString> code, QString name,
                                                                 PosTerminalStatus status,
                                                                 std::optional<QString> warehouseId) {
    auto api = api_;
    Json body = Json::object();
    body["name"] = json::str(name);
    if (code && !code->trimmed().isEmpty()) body["code"] = json::str(code->trimmed());
    if (warehouseId && !warehouseId->trimmed().isEmpty()) body["warehouse_id"] = json::str(warehouseId->trimmed());
    body["status"] = json::str(toWire(status));
    // Without a code the server cannot tell a retry from a second terminal.
    auto keys = keys_;
    const QString path = QStringLiteral("pos/terminals");
    // The post sends what keyed returns and not body, so whatever belongs in the request must be
    // in body before this line.
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = body});
    auto call = api->post(path, write.args);
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<PosTerminalEntity>(raw, &unwrappedEntity<PosTerminalModel>);
    auto terminal = requireData(std::move(response.data), "the new terminal");
    // Reached only once the new terminal is in hand; an exception before this, such as the one
    // from requireData, leaves the write unsettled.
    keys->settle(write);
    co_return terminal;
}

QCoro::Task<std::optional<PosShiftEntity>> PosRepositoryImpl::getActiveShift(QString cashierId, QString terminalId) {
    auto api = api_;
    const QString terminal = terminalId.trimmed();
    if (terminal.isEmpty()) co_return std::nullopt;
    // Transport and server failures reach the caller: "could not ask" must not read as "no shift".
    auto call = api->get(QStringLiteral("pos/shifts/current"),
                         {.query = {{QStringLiteral("cashier_id"), cashierId}, {QStringLiteral("terminal_id"), terminal}}});
    auto response = co_await std::move(call);
    if (!response.data) co_return std::nullopt;
    // Read straight from the answer's data, without unwrap: unwrap falls back to the enclosing
    // object, so an answer with a null shift would be read as a shift with default fields.
    const Json &shift = member(*response.data, "shift");
    if (!shift.is_object()) co_return std::nullopt;
    std::optional<PosShiftEntity> entity;
    // Only the reading is guarded, so a failed request still passes through as an exception while
    // a malformed shift is logged and answered with none.
    try {
        entity = PosShiftModel::fromJson(shift).toEntity();
    } catch (const JsonReadError &e) {
        qWarning() << "[PosRepository] current shift unreadable:" << e.message;
        co_return std::nullopt;
    }
    // closeShift finds a shift by its terminal and getShiftSummary by its id, so a shift lacking
    // either could not be worked with later.
    if (entity->id.trimmed().isEmpty() || entity->terminalId.trimmed().isEmpty()) co_return std::nullopt;
    co_return entity;
}

QCoro::Task<PosShiftEntity> PosRepositoryImpl::openShift(QString cashierId, QString terminalId, double openingFloat) {
    auto api = api_;
    Json body = Json::object();
    body["terminal_id"] = json::str(terminalId);
    body["cashier_id"] = json::str(cashierId);
    body["opening_float"] = openingFloat;
    auto call = api->post(QStringLiteral("pos/shifts/open"), {.data = body});
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<PosShiftEntity>(raw, &unwrappedEntity<PosShiftModel>);
    co_return requireData(std::move(response.data), "the opened shift");
}

QCoro::Task<void> PosRepositoryImpl::closeShift(std::optional<QString> notes, QString terminalId, double closingCash) {
    auto api = api_;
    Json body = Json::object();
    body["closing_cash"] = closingCash;
    if (notes && !notes->isEmpty()) body["notes"] = json::str(*notes);
    auto call = api->post(QStringLiteral("pos/shifts/close"),
                          {.query = {{QStringLiteral("terminal_id"), terminalId}}, .data = body});
    co_await std::move(call);
}

QCoro::Task<PosZReportEntity> PosRepositoryImpl::getShiftSummary(QString shiftId) {
    auto api = api_;
    const QString path = QStringLiteral("pos/shifts/") + ApiClient::pathSegment(shiftId) + QStringLiteral("/summary");
    auto call = api->get(path);
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<PosZReportEntity>(raw, &unwrappedEntity<PosZReportModel>);
    co_return requireData(std::move(response.data), "the shift summary");
}

QCoro::Task<PosProductPage> PosRepositoryImpl::getProducts(std::optional<QString> categoryId, int page,
                                                           std::optional<QString> search) {
    auto api = api_;
    QueryParams query;
    if (search && !search->trimmed().isEmpty()) query.append({QStringLiteral("q"), search->trimmed()});
    if (categoryId && !categoryId->isEmpty()) query.append({QStringLiteral("category_id"), *categoryId});
    query.append({QStringLiteral("page"), number(page)});
    query.append({QStringLiteral("limit"), number(kProductPageSize)});
    query.append({QStringLiteral("select"), QString::fromLatin1(kProductFields)});
    auto call = api->get(QStringLiteral("pos/products"), {.query = query});
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<QList<PosProductModel>>(raw, &PosProductModel::fromJsonList);
    PosProductPage result;
    // Missing data gives an empty page, which hasMore then takes as the last one unless the paging
    // block says otherwise.
    result.products = response.data.value_or(QList<PosProductModel>{});
    for (auto &product : result.products) resolvePicture(product, api->config().apiBaseUrl);
    result.hasMore = pos_wire::hasMore(response.meta, page, kProductPageSize, result.products.size());
    co_return result;
}

QCoro::Task<PosProductEntity> PosRepositoryImpl::getProductByBarcode(QString code) {
    auto api = api_;
    // A code that cannot be a path segment throws here, before any request goes out.
    const QString path = QStringLiteral("pos/products/barcode/") + pos_wire::barcodeSegment(code);
    auto call = api->get(path);
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<PosProductEntity>(raw, &unwrappedEntity<PosProductModel>);
    PosProductEntity product = requireData(std::move(response.data), "the scanned product");
    resolvePicture(product, api->config().apiBaseUrl);
    co_return product;
}

QCoro::Task<QList<PosPromotionEntity>> PosRepositoryImpl::getActivePromotions() {
    auto api = api_;
    auto call = api->get(QStringLiteral("pos/promotions/active"));
    auto raw = co_await std::move(call);
    auto response =
        ApiClient::convert<QList<PosPromotionEntity>>(raw, &entitiesOf<PosPromotionModel, PosPromotionEntity>);
    co_return response.data.value_or(QList<PosPromotionEntity>{});
}

QCoro::Task<QList<PosCustomerEntity>> PosRepositoryImpl::lookupCustomer(QString name, QString phone) {
    auto api = api_;
    QueryParams query;
    if (!phone.isEmpty()) query.append({QStringLiteral("phone"), phone});
    if (!name.isEmpty()) query.append({QStringLiteral("name"), name});
    auto call = api->get(QStringLiteral("pos/customers/lookup"), {.query = query});
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<QList<PosCustomerEntity>>(raw, &entitiesOf<PosCustomerModel, PosCustomerEntity>);
    co_return response.data.value_or(QList<PosCustomerEntity>{});
}

QCoro::Task<QList<PosSaleEntity>> PosRepositoryImpl::getSales(QString date, QString timeZone) {
    auto api = api_;
    // Asks for the first page only: with more than 20 matching sales, the request covers the first
    // 20 and no more.
    QueryParams query{{QStringLiteral("page"), number(1)}, {QStringLiteral("limit"), number(kSalePageSize)}};
    if (!date.isEmpty()) query.append({QStringLiteral("date"), date});
    query.append({QStringLiteral("tz"), timeZone});
    auto call = api->get(QStringLiteral("pos/reports/sales"), {.query = query});
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<QList<PosSaleEntity>>(raw, &entitiesOf<PosSaleModel, PosSaleEntity>);
    co_return response.data.value_or(QList<PosSaleEntity>{});
}

// Hands on the server's JSON unread. Missing data or any other type gives an empty object, so the
// caller can look up keys without checking the type first and must tell an empty answer by their
// absence.
QCoro::Task<Json> PosRepositoryImpl::getSaleDetail(QString saleId) {
    auto api = api_;
    auto call = api->get(QStringLiteral("pos/sales/") + ApiClient::pathSegment(saleId));
    auto response = co_await std::move(call);
    if (response.data && response.data->is_object()) co_return *response.data;
    co_return Json::object();
}

QCoro::Task<std::optional<Json>> PosRepositoryImpl::getReceipt(QString saleId, PosReceiptQueryDto query) {
    auto api = api_;
    const QString path = QStringLiteral("pos/sales/") + ApiClient::pathSegment(saleId) + QStringLiteral("/receipt");
    auto call = api->get(path, {.query = query.toQuery()});
    auto response = co_await std::move(call);
    co_return response.data;
}

QCoro::Task<void> PosRepositoryImpl::refundSale(QList<Json> items, QString method, QString reason, QString saleId) {
    auto api = api_;
    const QString path = QStringLiteral("pos/sales/") + ApiClient::pathSegment(saleId) + QStringLiteral("/refund");
    Json body = Json::object();
    // Set up front so that an empty refund list is sent as [] and does not leave the key out.
    body["items"] = Json::array();
    for (const Json &item : items) body["items"].push_back(item);
    body["method"] = json::str(method);
    body["refund_method"] = json::str(method);
    body["reason"] = json::str(reason);
    auto keys = keys_;
    const KeyedWrite write = keys->keyed(QStringLiteral("POST"), path, {.data = body});
    auto call = api->post(path, write.args);
    co_await std::move(call);
    // The answer's content plays no part: the write is settled as soon as the request returns
    // without throwing.
    keys->settle(write);
}

QCoro::Task<PosSaleEntity> PosRepositoryImpl::createSale(Json body) {
    auto api = api_;
    const Json request = pos_wire::saleRequest(body);
    auto call = api->post(QStringLiteral("pos/sales"), {.data = request});
    auto raw = co_await std::move(call);
    auto response = ApiClient::convert<PosSaleEntity>(raw, &unwrappedEntity<PosSaleModel>);
    co_return requireData(std::move(response.data), "the posted sale");
}

} // namespace pos
