/*
 * Replaces the printer transport and the byte builder in printing tests, so that no device is
 * needed and the outcome of each step is scripted. The adapter takes its answers from queues,
 * front first, and keeps the bytes and configurations it was given. The driver returns short
 * readable texts in place of printer commands, so a test can tell from the sent bytes which job
 * was built.
 */
#pragma once

#include "feature/pos/printing/printer_adapter_exception.h"
#include "feature/pos/printing/printer_connection_adapter.h"
#include "feature/pos/printing/printer_language_driver.h"
#include "feature/pos/printing/product_label_config.h"

#include <QList>

#include <deque>
#include <optional>
#include <stdexcept>

namespace pos {

// A transport that answers from a script and records what it was asked.
struct ScriptedAdapter final : PrinterConnectionAdapter {
    std::deque<bool> readiness;                      // one answer per check; true once empty
    std::deque<std::optional<QString>> sendFailures; // a message throws PrinterAdapterException
    bool connected = false;
    bool connectAnswer = true;
    int readinessChecks = 0, connects = 0;
    QList<QByteArray> sent;
    // Filled by connect and checkReadiness alike, in call order; checkConnectivity leaves no
    // trace.
    QList<PrinterConfig> configs;

    QCoro::Task<bool> connect(PrinterConfig config) override {
        ++connects;
        configs.append(config);
        // A refused connect also clears an earlier connection.
        connected = connectAnswer;
        co_return connectAnswer;
    }
    bool isConnected() const override { return connected; }
    QCoro::Task<> sendBytes(QByteArray bytes) override {
        std::optional<QString> failure;
        if (!sendFailures.empty()) {
            // An empty entry scripts a success: with {"jam", nullopt} the first send throws and
            // the second is recorded. Once the queue runs out, sends succeed.
            failure = sendFailures.front();
            sendFailures.pop_front();
        }
        if (failure) {
            // A failed send drops the connection and its bytes never reach sent, so the caller has
            // to connect again before isConnected is true.
            connected = false;
            throw PrinterAdapterException(*failure);
        }
        sent.append(bytes);
        co_return;
    }
    QCoro::Task<bool> checkReadiness(PrinterConfig config) override {
        ++readinessChecks;
        configs.append(config);
        bool ready = true;
        if (!readiness.empty()) {
            ready = readiness.front();
            readiness.pop_front();
        }
        co_return ready;
    }
    QCoro::Task<bool> checkConnectivity(PrinterConfig) override { co_return connected; }
};

// A driver that names what it built, or fails with a given text.
struct EchoDriver final : PrinterLanguageDriver {
    std::optional<QString> labelFailure;
    QList<ProductLabelConfig> labels;
    QCoro::Task<QByteArray> buildReceiptBytes(ReceiptData receipt, PrinterConfig,
                                              std::optional<ReceiptTemplateEntity> receiptTemplate) override {
        // Receipt number 7 without a template gives "receipt 7 plain".
        co_return ("receipt " + receipt.receiptNumber + (receiptTemplate ? " templated" : " plain")).toUtf8();
    }
    QCoro::Task<QByteArray> buildLabelBytes(ProductLabelConfig label, PrinterConfig, int) override {
        // Recorded before the possible throw, so failed attempts are listed too.
        labels.append(label);
        // QR labels are spared, so a caller that tries again with a QR code gets its bytes.
        if (labelFailure && label.barcodeType != BarcodeLabelType::qrCode) throw std::runtime_error(labelFailure->toStdString());
        co_return QByteArray("label");
    }
    QCoro::Task<QByteArray> buildTestPageBytes(PrinterConfig) override { co_return QByteArray("test page"); }
};

} // namespace pos
