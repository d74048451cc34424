#pragma once

#include "feature/pos/domain/pos_repository.h"

#include <memory>
#include <optional>

class ApiClient;
class RequestKeys;
struct ApiMeta;

namespace pos {

// A refund goes under a request key: a retry after a lost answer refunds once.
class PosRepositoryImpl final : public PosRepository {
public:
    explicit PosRepositoryImpl(std::shared_ptr<ApiClient> api);

    QCoro::Task<Page<PosTerminalEntity>> listTerminals(int limit, int page,
                                                       std::optional<PosTerminalStatus> status = std::nullopt,
                                                       std::optional<QString> q = std::nullopt) override;
    QCoro::Task<PosTerminalEntity> createTerminal(std::optional<QString> code, QString name, PosTerminalStatus status,
                                                  std::optional<QString> warehouseId) override;

    QCoro::Task<std::optional<PosShiftEntity>> getActiveShift(QString cashierId, QString terminalId) override;
    QCoro::Task<PosShiftEntity> openShift(QString cashierId, QString terminalId, double openingFloat) override;
    QCoro::Task<void> closeShift(std::optional<QString> notes, QString terminalId, double closingCash) override;
    QCoro::Task<PosZReportEntity> getShiftSummary(QString shiftId) override;

    QCoro::Task<PosProductPage> getProducts(std::optional<QString> categoryId, int page,
                                            std::optional<QString> search) override;
    QCoro::Task<PosProductEntity> getProductByBarcode(QString code) override;
    QCoro::Task<QList<PosPromotionEntity>> getActivePromotions() override;
    QCoro::Task<QList<PosCustomerEntity>> lookupCustomer(QString name, QString phone) override;

    QCoro::Task<QList<PosSaleEntity>> getSales(QString date, QString timeZone) override;
    QCoro::Task<Json> getSaleDetail(QString saleId) override;
    QCoro::Task<std::optional<Json>> getReceipt(QString saleId, PosReceiptQueryDto query) override;
    QCoro::Task<void> refundSale(QList<Json> items, QString method, QString reason, QString saleId) override;
    QCoro::Task<PosSaleEntity> createSale(Json body) override;

private:
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<RequestKeys> keys_;
};

// The wire rules of the repository, free of any request so that they can be checked on their own.
namespace pos_wire {

// The object a single-record answer carries: an inner "data" object first, then a "shift" object.
Json unwrap(const Json &value);
// Entries that are objects, from an array or from an object's "data" array.
QList<Json> objectEntries(const Json &value);
// Whether another page of products follows.
bool hasMore(const std::optional<ApiMeta> &meta, int page, int pageSize, qsizetype received);
// The posted form of the checkout's sale body: a copy with the server's keys added.
Json saleRequest(const Json &body);
// The barcode as one path segment; throws ValidationException for a code that cannot be one.
QString barcodeSegment(const QString &code);

} // namespace pos_wire

} // namespace pos
