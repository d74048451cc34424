#pragma once

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace reports {

// Query parameters in the order they are sent (the API client's QueryParams).
using ReportQuery = QList<QPair<QString, QString>>;

enum class SalesChannelFilter { all, online, pos };
enum class InventoryTransactionType { IN, OUT, TRANSFER, ADJUST };
enum class ShiftStatusFilter { all, open, closed };
enum class ReportStatus { idle, loading, loadingMore, loaded, exporting, exported, error };
enum class FinancialStatus { idle, loading, loaded, exporting, exported, error };
// The offered export formats; a format's name is its file extension.
enum class ExportFormat { csv, pdf, xlsx };

// The value's name as it travels ("online", "IN", "closed", ...).
QString nameOf(SalesChannelFilter value);
QString nameOf(InventoryTransactionType value);
QString nameOf(ShiftStatusFilter value);
QString nameOf(ReportStatus value);
QString nameOf(FinancialStatus value);
QString nameOf(ExportFormat value);
// The enum's name, a dot and the value's name ("SalesChannelFilter.online").
QString textOf(SalesChannelFilter value);
QString textOf(InventoryTransactionType value);
QString textOf(ShiftStatusFilter value);
QString textOf(ReportStatus value);
QString textOf(FinancialStatus value);
QString textOf(ExportFormat value);

// Dates in filters are calendar days "yyyy-MM-dd"; "tz" goes with them as the machine's offset.
struct FinancialReportFilter {
    SalesChannelFilter channel = SalesChannelFilter::all;
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;

    ReportQuery toQueryParams() const;
    // The current calendar month in local time, channel all.
    static FinancialReportFilter currentMonth();
    // The calendar month of `today`.
    static FinancialReportFilter currentMonth(QDate today);
    bool operator==(const FinancialReportFilter &) const = default;
};

struct SalesReportFilter {
    SalesChannelFilter channel = SalesChannelFilter::all;
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    std::optional<QString> orderStatus;
    std::optional<QString> paymentStatus;
    std::optional<QString> posStatus;
    bool fetchAll = true;
    int page = 1;
    int limit = 20;

    ReportQuery toQueryParams() const;
    // Page 1, everything else kept.
    SalesReportFilter copyWith() const;
    // The current calendar month in local time, channel all, page 1.
    static SalesReportFilter currentMonth();
    static SalesReportFilter currentMonth(QDate today);
    bool operator==(const SalesReportFilter &) const = default;
};

struct InventoryReportFilter {
    std::optional<bool> lowStockOnly;
    int page = 1;
    int limit = 20;

    ReportQuery toQueryParams() const;
    InventoryReportFilter copyWith(int page) const;
    bool operator==(const InventoryReportFilter &) const = default;
};

struct InventoryTransactionFilter {
    std::optional<InventoryTransactionType> transactionType;
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    int page = 1;
    int limit = 20;

    ReportQuery toQueryParams() const;
    InventoryTransactionFilter copyWith(int page) const;
    bool operator==(const InventoryTransactionFilter &) const = default;
};

struct ShiftReportFilter {
    ShiftStatusFilter status = ShiftStatusFilter::closed;
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    int page = 1;
    int limit = 20;

    ReportQuery toQueryParams() const;
    ShiftReportFilter copyWith(int page) const;
    bool operator==(const ShiftReportFilter &) const = default;
};

struct TerminalReportFilter {
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    int page = 1;
    int limit = 50;

    ReportQuery toQueryParams() const;
    // Page 1, limit 50, the dates kept.
    TerminalReportFilter copyWith() const;
    bool operator==(const TerminalReportFilter &) const = default;
};

// The figures a list report sends over all its rows beside each page; most send none.
struct NoReportSummary {
    bool operator==(const NoReportSummary &) const = default;
};
template <class T>
struct ReportSummaryOf {
    using type = NoReportSummary;
};

// One page of a list report.
template <class T>
struct ReportPage {
    QList<T> records;
    int page = 1;
    int totalPages = 0;
    int total = 0;
    typename ReportSummaryOf<T>::type summary{};
    bool operator==(const ReportPage &) const = default;
};

// One sale, from a POS terminal or from the marketplace.
struct SalesReportRecord {
    QString transactionId;
    QString referenceNumber;
    QString channel;
    QString date;  // as sent
    std::optional<QString> customerId;
    double subtotal = 0.0;
    double discountAmount = 0.0;
    double taxAmount = 0.0;
    double totalAmount = 0.0;
    std::optional<QString> paymentMode;
    std::optional<QString> paymentMethod;
    std::optional<QString> orderStatus;
    std::optional<QString> paymentStatus;
    std::optional<QString> fulfillmentStatus;
    std::optional<double> platformFee;
    std::optional<double> sellerPayout;
    std::optional<double> exchangeRate;
    std::optional<double> coinsEarned;
    std::optional<QString> cashierId;
    std::optional<QString> terminalId;
    std::optional<QString> storeId;
    bool operator==(const SalesReportRecord &) const = default;
};

// The stock of one product or variant in one warehouse.
struct InventoryReportRecord {
    std::optional<QString> inventoryId;
    QString productId;
    std::optional<QString> productName;
    std::optional<QString> productSlug;
    std::optional<QString> hsCode;
    std::optional<QString> variantId;
    std::optional<QString> variantSku;
    QString warehouseId;
    std::optional<QString> warehouseName;
    std::optional<QString> storeId;
    double quantity = 0.0;
    double quantityReserved = 0.0;
    double quantityIncoming = 0.0;
    double quantityAvailable = 0.0;
    double unitCost = 0.0;
    double extendedValue = 0.0;
    double reorderLevel = 0.0;
    bool isLowStock = false;
    std::optional<QString> batchNumber;
    std::optional<QString> expiryDate;
    std::optional<QString> lastCountDate;
    bool operator==(const InventoryReportRecord &) const = default;
};

// The stock report's figures over every row its filter matches, not only the pages read.
struct InventoryReportSummary {
    int rows = 0;
    double quantityAvailable = 0.0;
    int lowStockRows = 0;
    // False when the answer carried no totals over all records: the screen sums the rows it shows.
    bool fromServer = true;
    bool operator==(const InventoryReportSummary &) const = default;
};
template <>
struct ReportSummaryOf<InventoryReportRecord> {
    using type = InventoryReportSummary;
};

// One stock movement.
struct InventoryTransactionRecord {
    QString transactionId;
    QString date;
    QString productId;
    std::optional<QString> productName;
    std::optional<QString> variantId;
    std::optional<QString> variantSku;
    QString warehouseId;
    std::optional<QString> warehouseName;
    QString transactionType;  // as the server sends it
    double quantity = 0.0;
    std::optional<double> unitCost;
    std::optional<double> totalCost;
    std::optional<QString> referenceId;
    std::optional<QString> remarks;
    std::optional<QString> batchNumber;
    std::optional<QString> performedBy;
    bool operator==(const InventoryTransactionRecord &) const = default;
};

// One cashier shift on a terminal.
struct ShiftReportRecord {
    QString shiftId;
    std::optional<QString> storeId;
    QString terminalId;
    std::optional<QString> terminalName;
    QString cashierId;
    std::optional<QString> cashierName;
    QString status;
    QString openedAt;
    std::optional<QString> closedAt;
    double openingFloat = 0.0;
    double closingCash = 0.0;
    double expectedCash = 0.0;
    double cashVariance = 0.0;
    int salesCount = 0;
    double totalRevenue = 0.0;
    double cashSales = 0.0;
    double cardSales = 0.0;
    double qrSales = 0.0;
    std::optional<double> otherSales;
    double totalDiscounts = 0.0;
    double totalTax = 0.0;
    bool operator==(const ShiftReportRecord &) const = default;
};

// The totals of one POS terminal over the filtered period.
struct TerminalReportRecord {
    QString terminalId;
    std::optional<QString> terminalName;
    std::optional<QString> terminalCode;
    std::optional<QString> status;
    std::optional<QString> lastSeenAt;
    int salesCount = 0;
    double totalRevenue = 0.0;
    double averageSale = 0.0;
    double cashSales = 0.0;
    double cardSales = 0.0;
    double qrSales = 0.0;
    std::optional<double> otherSales;
    double totalDiscounts = 0.0;
    double totalTax = 0.0;
    int shiftsCount = 0;
    bool operator==(const TerminalReportRecord &) const = default;
};

} // namespace reports
