#pragma once

// Placeholder until the POS sale engine and the printing pipeline land.

#include "core/di/placeholder_repository.h"
#include "core/services/box_store.h"
#include "core/utils/json.h"
#include "feature/pos/presentation/cart_cubit.h"
#include "feature/pos/presentation/cart_state.h"

#include <QList>
#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>

class ApiClient;

namespace pos {

// --- printing pipeline ---

enum class PrinterProfile { receipt, label };
enum class PaperWidth { mm80 };
enum class PrinterConnectionType { network };
enum class PrinterLanguage { escPos, tsc };
enum class ReceiptOutputMode { thermalCommand };

struct PrinterConfig {
    QString name;
    PrinterProfile profile = PrinterProfile::receipt;
    PaperWidth paperWidth = PaperWidth::mm80;
    PrinterConnectionType connectionType = PrinterConnectionType::network;
    PrinterLanguage language = PrinterLanguage::escPos;
    int labelDpi = 0;
    QString address;
    int port = 0;
    QString fallbackCharset;
    bool autoPrintAfterPayment = false;
    bool invertLabelBitmap = false;
    int maxRetries = 0;
    int retryDelayMs = 0;
    ReceiptOutputMode outputMode = ReceiptOutputMode::thermalCommand;

    bool operator==(const PrinterConfig &) const = default;
};

class PrinterProfileRepository {
public:
    virtual ~PrinterProfileRepository() = default;
    virtual QCoro::Task<> ensureDefaultProfileExists(PrinterConfig config, QString name) = 0;
};

class PrinterProfileRepositoryImpl final : public PrinterProfileRepository {
public:
    explicit PrinterProfileRepositoryImpl(std::shared_ptr<RecordBox> box) : box(std::move(box)) {}

    // Stores nothing; keeps the calls so the start-up hook can be checked.
    QCoro::Task<> ensureDefaultProfileExists(PrinterConfig config, QString name) override {
        ensureDefaultCalls.append({std::move(config), std::move(name)});
        co_return;
    }

    inline static QList<QPair<PrinterConfig, QString>> ensureDefaultCalls;
    std::shared_ptr<RecordBox> box;
};

class ThermalPrinterService {
public:
    explicit ThermalPrinterService(std::shared_ptr<PrinterProfileRepository> repository,
                                   PrinterProfile kind = PrinterProfile::receipt)
        : repository(std::move(repository)), kind(kind) {}
    std::shared_ptr<PrinterProfileRepository> repository;
    PrinterProfile kind;
};

class PrinterCubit {
public:
    explicit PrinterCubit(std::shared_ptr<ThermalPrinterService> service) : service(std::move(service)) {}
    std::shared_ptr<ThermalPrinterService> service;
};

class PrinterProfileCubit {
public:
    explicit PrinterProfileCubit(std::shared_ptr<PrinterProfileRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<PrinterProfileRepository> repository;
};

// Stored records: their JSON text, until the real layouts land.
struct StoredPrinterProfile {
    Json json;
    bool operator==(const StoredPrinterProfile &) const = default;
};
struct StoredCurrencyAuditLogEntry {
    Json json;
    bool operator==(const StoredCurrencyAuditLogEntry &) const = default;
};
struct StoredExchangeRate {
    Json json;
    bool operator==(const StoredExchangeRate &) const = default;
};

template <class T, int Id>
class JsonRecordAdapter : public TypedRecordAdapter<T> {
public:
    int typeId() const override { return Id; }

protected:
    QByteArray encode(const T &record) const override { return json::dump(record.json); }
    T decode(const QByteArray &bytes) const override { return T{json::parse(bytes)}; }
};

class StoredPrinterProfileAdapter final : public JsonRecordAdapter<StoredPrinterProfile, 71> {};
class StoredCurrencyAuditLogEntryAdapter final : public JsonRecordAdapter<StoredCurrencyAuditLogEntry, 72> {};
class StoredExchangeRateAdapter final : public JsonRecordAdapter<StoredExchangeRate, 73> {};

// --- customer display ---

class CustomerDisplayWindowService {};

class CustomerDisplayController {
public:
    // The display side has no window service.
    explicit CustomerDisplayController(std::shared_ptr<CustomerDisplayWindowService> windowService = nullptr)
        : windowService(std::move(windowService)) {}
    std::shared_ptr<CustomerDisplayWindowService> windowService;

    // Keeps what the cart shows; nothing is forwarded to a display window yet.
    void updateFromCart(const CartState &state) {
        items = state.items;
        subtotal = state.subtotal;
        discountAmount = state.discountAmount;
        taxAmount = state.taxAmount;
        total = state.total;
        customer = state.customer;
        ++cartUpdates;
    }
    QList<PosCartItemEntity> items;
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double taxAmount = 0.0;
    double total = 0.0;
    std::optional<PosCustomerEntity> customer;
    int cartUpdates = 0;
};

// --- sale engine ---

ORVANE_PLACEHOLDER_REPOSITORY(PosRepository)

class PosDraftSaleService {
public:
    explicit PosDraftSaleService(std::shared_ptr<TextBox> box) : box(std::move(box)) {}
    std::shared_ptr<TextBox> box;
};

class CurrencyRepository {
public:
    virtual ~CurrencyRepository() = default;
};

class CurrencyRepositoryImpl final : public CurrencyRepository {
public:
    CurrencyRepositoryImpl(std::shared_ptr<RecordBox> auditLogBox, std::shared_ptr<RecordBox> rateHistoryBox)
        : auditLogBox(std::move(auditLogBox)), rateHistoryBox(std::move(rateHistoryBox)) {}
    std::shared_ptr<RecordBox> auditLogBox;
    std::shared_ptr<RecordBox> rateHistoryBox;
};

class CurrencyCubit {
public:
    explicit CurrencyCubit(std::shared_ptr<CurrencyRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<CurrencyRepository> repository;
};

class DraftSaleCubit {
public:
    explicit DraftSaleCubit(std::shared_ptr<PosDraftSaleService> drafts) : drafts(std::move(drafts)) {}
    std::shared_ptr<PosDraftSaleService> drafts;
};

// The state holders built on the POS repository alone.
template <class Tag>
class PosRepositoryHolder {
public:
    explicit PosRepositoryHolder(std::shared_ptr<PosRepository> repository)
        : repository(std::move(repository)) {}
    std::shared_ptr<PosRepository> repository;
};

class PosProductCubit final : public PosRepositoryHolder<PosProductCubit> { using PosRepositoryHolder::PosRepositoryHolder; };
class CustomerCubit final : public PosRepositoryHolder<CustomerCubit> { using PosRepositoryHolder::PosRepositoryHolder; };
class PaymentCubit final : public PosRepositoryHolder<PaymentCubit> { using PosRepositoryHolder::PosRepositoryHolder; };
class SaleHistoryCubit final : public PosRepositoryHolder<SaleHistoryCubit> { using PosRepositoryHolder::PosRepositoryHolder; };
class ShiftReportCubit final : public PosRepositoryHolder<ShiftReportCubit> { using PosRepositoryHolder::PosRepositoryHolder; };

class BakongCubit {
public:
    BakongCubit(std::shared_ptr<ApiClient> api, std::shared_ptr<CustomerDisplayController> display)
        : api(std::move(api)), display(std::move(display)) {}
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<CustomerDisplayController> display;
};

} // namespace pos
