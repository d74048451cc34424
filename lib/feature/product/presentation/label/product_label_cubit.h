#pragma once

#include "core/state/cubit.h"
#include "feature/pos/printing/product_label_config.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Preferences;

namespace pos {
class ThermalPrinterService;
}

namespace product {

struct Product;

enum class ProductLabelStatus { idle, printing, success, error };

struct ProductLabelState {
    ProductLabelStatus status = ProductLabelStatus::idle;
    std::optional<pos::ProductLabelData> labelData;
    pos::ProductLabelConfig config;
    // The last failure; kept until a new one replaces it (screens show it in the error state only).
    std::optional<QString> errorMessage;
    bool isPrintSuccess = false;

    bool operator==(const ProductLabelState &) const = default;
};

// What a label says about a product: name, selling price, SKU, barcode (the SKU for a product
// sold in variants), brand, origin, picture and weight text.
pos::ProductLabelData labelDataFromProduct(const Product &product);

// "$12", "$12.50": no decimals for a whole amount, else two.
QString labelPriceText(const QString &currencySymbol, double price);
// The label's price: one amount, or the range of the variants' prices.
QString labelPriceText(const pos::ProductLabelData &data);

// The content and design of the product label, and the printing of one or several copies
// through the label printer. The design lives in the preference store.
class ProductLabelCubit final : public Cubit<ProductLabelState> {
public:
    static QString preferenceKey();

    ProductLabelCubit(std::shared_ptr<pos::ThermalPrinterService> labelPrinter, std::shared_ptr<Preferences> preferences);

    void loadLabelData(pos::ProductLabelData labelData);
    void loadProduct(const Product &product);
    // Reads the stored design; an unreadable one is logged and the current design kept.
    QCoro::Task<> loadConfig();
    // Publishes the design and stores it without waiting.
    void updateConfig(pos::ProductLabelConfig config);
    QCoro::Task<> saveConfig();
    QCoro::Task<> printLabel();
    QCoro::Task<> printLabels(int count);

    // The failure text that keeps the current label from printing, if any.
    std::optional<QString> validateLabelForPrint() const;
    // The design with the label's barcode type, barcode text, price text and name filled in.
    pos::ProductLabelConfig buildPrintConfig() const;
    static pos::BarcodeLabelType resolveBarcodeType(const pos::ProductLabelConfig &config,
                                                    const pos::ProductLabelData &labelData);

private:
    // `count` labels one after another; as copies a failure names the copy.
    QCoro::Task<> print(int count, bool asCopies);
    void fail(QString message);
    void enterPrinting();
    void succeed();

    std::shared_ptr<pos::ThermalPrinterService> labelPrinter_;
    std::shared_ptr<Preferences> preferences_;
};

} // namespace product
