#pragma once

#include "core/utils/json.h"
#include "core/utils/page.h"
#include "feature/pos/data/pos_record_models.h"
#include "feature/pos/domain/entities/pos_records.h"
#include "feature/pos/domain/entities/pos_sale_records.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

// One page of the sellable catalogue; the grid keeps the models as read.
struct PosProductPage {
    bool hasMore = false;
    QList<PosProductModel> products;
    bool operator==(const PosProductPage &) const = default;
};

// The client of the point-of-sale endpoints. Every failure reaches the caller as thrown, except
// that getActiveShift answers none for "no usable shift" (it still throws when the server cannot
// be asked, so that a caller never mistakes an outage for "open a new shift").
class PosRepository {
public:
    virtual ~PosRepository() = default;

    // Pages count from 1; `limit` is the page size.
    virtual QCoro::Task<Page<PosTerminalEntity>> listTerminals(int limit, int page,
                                                               std::optional<PosTerminalStatus> status = std::nullopt,
                                                               std::optional<QString> q = std::nullopt) = 0;
    virtual QCoro::Task<PosTerminalEntity> createTerminal(std::optional<QString> code, QString name,
                                                          PosTerminalStatus status,
                                                          std::optional<QString> warehouseId) = 0;

    virtual QCoro::Task<std::optional<PosShiftEntity>> getActiveShift(QString cashierId, QString terminalId) = 0;
    virtual QCoro::Task<PosShiftEntity> openShift(QString cashierId, QString terminalId, double openingFloat) = 0;
    // `closingCash` is the counted cash in USD.
    virtual QCoro::Task<void> closeShift(std::optional<QString> notes, QString terminalId, double closingCash) = 0;
    virtual QCoro::Task<PosZReportEntity> getShiftSummary(QString shiftId) = 0;

    // Pages of 20.
    virtual QCoro::Task<PosProductPage> getProducts(std::optional<QString> categoryId, int page,
                                                    std::optional<QString> search) = 0;
    // An unknown code raises NotFoundException.
    virtual QCoro::Task<PosProductEntity> getProductByBarcode(QString code) = 0;
    virtual QCoro::Task<QList<PosPromotionEntity>> getActivePromotions() = 0;
    virtual QCoro::Task<QList<PosCustomerEntity>> lookupCustomer(QString name, QString phone) = 0;

    // `date` is "yyyy-MM-dd"; `timeZone` is the zone the day is reckoned in (an IANA name or "+07:00").
    virtual QCoro::Task<QList<PosSaleEntity>> getSales(QString date, QString timeZone) = 0;
    virtual QCoro::Task<Json> getSaleDetail(QString saleId) = 0;
    // The answer's data as received; none when it carried none.
    virtual QCoro::Task<std::optional<Json>> getReceipt(QString saleId, PosReceiptQueryDto query) = 0;
    virtual QCoro::Task<void> refundSale(QList<Json> items, QString method, QString reason, QString saleId) = 0;
    // `body` is the checkout's sale object; it is posted with the server's keys added.
    virtual QCoro::Task<PosSaleEntity> createSale(Json body) = 0;
};

} // namespace pos
