#pragma once

// Placeholder until the printing pipeline lands.

#include "core/services/box_store.h"
#include <QList>
#include <QPair>
#include <QString>
#include <qcoro/qcorotask.h>
#include <memory>
#include <utility>

namespace pos {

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

} // namespace pos
