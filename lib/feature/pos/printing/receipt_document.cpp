/*
 * Turns one sale into a single-page PDF receipt and hands it to the platform's print or share
 * dialog. Rendering sorts the template's elements, has a renderer turn each into a measured piece,
 * drops the empty ones and stacks the rest; the stack's height then sets the page's height, so
 * measuring has to come before the page is created. The renderer reads the sale by reference and
 * keeps no state between elements. The print and share coroutines render first, then wait for the
 * dialog, and report a failed render as an unsuccessful result, whereas the plain build lets the
 * exception through to its caller.
 */
#include "feature/pos/printing/receipt_document.h"

#include "core/platform/plugin_registry.h"
#include "core/platform/print_dialog.h"
#include "core/utils/khmer_normalizer.h"
#include "core/utils/money_formatter.h"
#include "core/utils/pdf_blocks.h"
#include "feature/pos/printing/receipt_texts.h"
#include "shared/symbol_codec.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pos {

namespace {

#ifdef NDEBUG
// With NDEBUG the category starts at critical, so the warnings logged below for a failed print or
// share stay silent unless a logging rule enables them. The error text still reaches the caller in
// the PrintResult.
Q_LOGGING_CATEGORY(lcReceiptPdf, "orvane.printer.pdf", QtCriticalMsg)
#else
Q_LOGGING_CATEGORY(lcReceiptPdf, "orvane.printer.pdf", QtDebugMsg)
#endif

using namespace pdf_blocks;
using Type = ReceiptElementType;

// A PDF point is 1/72 inch and an inch is 25.4 mm, so 1 mm is about 2.835 points. Every plain
// number used below as a size or width is already in points.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kSideMargin = 4 * kPointsPerMm;
constexpr double kTopBottomMargin = 5 * kPointsPerMm;
constexpr double kBarcodeHeight = 14 * kPointsPerMm;
constexpr double kQrSide = 24 * kPointsPerMm;
// Fixed columns of the items table; the name takes what is left.
constexpr double kQtyColumn = 22;
constexpr double kPriceColumn = 40;
constexpr double kTotalColumn = 40;
// The three figure columns take 22 + 40 + 40 = 102 points. Paper of 80 mm leaves a content width
// of about 204.1 and so 102.1 for the name; 57 mm leaves 138.9 and so 36.9, which falls below this
// limit.
constexpr double kReadableNameColumn = 60;

const QColor kRuleGrey(0x75, 0x75, 0x75);
const QColor kDiscountGrey(0x61, 0x61, 0x61);

// Justified text is set flush left, as is any value outside the enum.
Qt::Alignment qtAlign(TextAlignLabel align) {
    switch (align) {
    case TextAlignLabel::center: return Qt::AlignHCenter;
    case TextAlignLabel::right: return Qt::AlignRight;
    case TextAlignLabel::left:
    case TextAlignLabel::justify: break;
    }
    return Qt::AlignLeft;
}

QString receiptDollars(double amount) { return MoneyFormatter::formatUsd(amount); }
QString riel(double amount) { return MoneyFormatter::formatRiel(amount, 1); }
QString wholeNumber(double value) { return MoneyFormatter::formatNumber(value, 0); }

// Covers the Khmer block and the Khmer Symbols block. Both lie below U+10000, so testing single
// UTF-16 units is enough; a surrogate half can't fall in either range.
bool hasKhmer(const QString &text) {
    for (const QChar c : text)
        if ((c.unicode() >= 0x1780 && c.unicode() <= 0x17FF) || (c.unicode() >= 0x19E0 && c.unicode() <= 0x19FF))
            return true;
    return false;
}

// Encodes the data and copies the matrix into the form the drawing helpers take. A failure is
// rethrown with the symbol's kind and its data, and nothing in the renderer catches it, so one
// value that can't be encoded fails the whole receipt instead of leaving a gap.
Modules encodeSymbol(SymbolFormat format, const QString &data, const char *what) {
    try {
        // The encoder's 0..8 scale: 2 is level L.
        const SymbolMatrix matrix = symbolCodec().encode({.format = format, .text = data,
                                                          .eccLevel = format == SymbolFormat::qrCode ? 2 : -1,
                                                          .utf8 = false, .height = 0});
        Modules m;
        m.columns = matrix.width;
        m.rows = matrix.height;
        m.dark = QList<bool>(matrix.dark.begin(), matrix.dark.end());
        // A one-dimensional symbol comes back one row high; only its first row matters.
        if (format == SymbolFormat::code128 && m.rows > 1) {
            // The modules are stored row by row, so the first `columns` entries are the first row.
            // The row count has to change together with the list, or the two would disagree.
            m.dark = m.dark.mid(0, m.columns);
            m.rows = 1;
        }
        return m;
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("cannot draw the ") + what + " of \"" + data.toStdString() +
                                 "\": " + e.what());
    }
}

// Lays the receipt out element by element; every piece is measured before the page exists.
class ReceiptRenderer {
public:
    ReceiptRenderer(double contentWidth, const ReceiptData &data)
        : width_(contentWidth), data_(data), latinFirst_(pdf::latinFirstFamilies()),
          khmerFirst_(pdf::khmerFirstFamilies()) {}

    // Builds the piece for one template element. An empty piece means there is nothing to print,
    // and renderPdf leaves it out, so an absent optional value takes up no space on the paper.
    Piece element(const ReceiptTemplateElement &e) const {
        const QString input = e.inputValue.value_or(QString());
        const Qt::Alignment align = qtAlign(e.alignment);
        switch (e.type) {
        case Type::logo:
        case Type::customImage: return {};
        case Type::storeName:
            if (input.isEmpty()) return {};
            // Two alignments are at work: the inner one sets wrapped lines against each other, the
            // outer one places the finished block across the receipt. A left-aligned store name
            // that wraps therefore still has its lines centred on one another.
            return aligned(text(input, 16, true, Qt::AlignHCenter, width_), align);
        case Type::storeNameKhmer:
            if (input.isEmpty()) return {};
            return aligned(text(input, 11, e.bold, Qt::AlignHCenter, width_), align);
        case Type::address:
        case Type::addressKhmer:
            if (input.isEmpty()) return {};
            return aligned(text(input, 9, false, Qt::AlignLeft, width_), align);
        case Type::phone:
            if (input.isEmpty()) return {};
            return aligned(text(QStringLiteral("Tel: ") + input, 9, false, Qt::AlignLeft, width_), align);
        case Type::taxId:
            if (input.isEmpty()) return {};
            return aligned(text(QStringLiteral("VAT: ") + input, 9, false, Qt::AlignLeft, width_), align);
        case Type::divider:
            return rulePiece(width_, e.lineStyle == LineStyle::bold ? 1.2 : 0.6, kRuleGrey, 3);
        case Type::itemsList: return itemsTable();
        case Type::subtotal: return amountRow(QStringLiteral("Subtotal"), receiptDollars(data_.subtotal));
        case Type::discountLine:
            // Written as a negated comparison so that NaN is dropped along with zero and negative
            // amounts; `<= 0` would let NaN through.
            if (!(data_.discountTotal > 0)) return {};
            return amountRow(QStringLiteral("Discount"), QLatin1Char('-') + receiptDollars(data_.discountTotal));
        case Type::taxLine:
            if (!(data_.taxTotal > 0)) return {};
            return amountRow(QStringLiteral("Tax"), receiptDollars(data_.taxTotal));
        case Type::totalLine: return amountRow(QStringLiteral("TOTAL"), receiptDollars(data_.total), 13, true);
        case Type::khrTotalLine:
            // Only a missing total hides this row; a riel total of 0 is still printed.
            if (!data_.khrTotal) return {};
            return amountRow(QStringLiteral("Total Riels"), riel(*data_.khrTotal), 10, true);
        case Type::paymentMethodLine: return metaRow(QStringLiteral("Payment"), receiptPaymentName(data_.paymentMethod));
        // Tendered cash and change belong to cash sales only, whatever else the data carries.
        case Type::cashReceivedLine:
            if (!data_.cashReceived || data_.paymentMethod != PosPaymentMethod::cash) return {};
            return metaRow(QStringLiteral("Received"), receiptDollars(*data_.cashReceived));
        case Type::changeLine:
            if (!data_.changeGiven || data_.paymentMethod != PosPaymentMethod::cash) return {};
            return metaRow(QStringLiteral("Change"), receiptDollars(*data_.changeGiven));
        case Type::loyaltyInfo: {
            // Each part appears only when above zero. With 50 points used and 3 coins earned the
            // value reads "Used: 50  |  Earned: 3"; with neither, the row is left out.
            QStringList parts;
            if (data_.loyaltyPointsUsed && *data_.loyaltyPointsUsed > 0)
                parts << QStringLiteral("Used: ") + wholeNumber(double(*data_.loyaltyPointsUsed));
            if (data_.coinsEarned && *data_.coinsEarned > 0)
                parts << QStringLiteral("Earned: ") + wholeNumber(double(*data_.coinsEarned));
            if (parts.isEmpty()) return {};
            return metaRow(QStringLiteral("Loyalty"), parts.join(QStringLiteral("  |  ")));
        }
        // A value set on the element wins over the sale's own; the barcode falls back to the
        // receipt number, the QR code below to the sale id.
        case Type::barcode: return aligned(barcode(input.isEmpty() ? data_.receiptNumber : input), align);
        case Type::qrCode: {
            const Modules qr = encodeSymbol(SymbolFormat::qrCode, input.isEmpty() ? data_.saleId : input,
                                            "QR code");
            return aligned(modulesPiece(qr, kQrSide, kQrSide), align);
        }
        case Type::customText: {
            const QString custom = e.customText.value_or(QString());
            // Trimming serves only the test for blank text; the text is passed on with its own
            // leading and trailing white space.
            if (custom.trimmed().isEmpty()) return {};
            return aligned(text(custom, 9, e.bold, align, width_), align);
        }
        case Type::footer:
            if (input.isEmpty()) return {};
            return aligned(text(input, 9, false, Qt::AlignHCenter, width_), align);
        case Type::blankLine: return spacePiece(width_, 6);
        case Type::receiptNumber: return metaRow(QStringLiteral("Receipt #"), data_.receiptNumber);
        case Type::transactionDate:
            // Shown in the time zone of the machine that renders, so the day can shift: 17:05 UTC
            // on 25 March prints as 26/03 00:05 at UTC+7. An invalid time gives an empty value
            // beside the label.
            return metaRow(QStringLiteral("Date"),
                           data_.createdAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        case Type::transactionId: return metaRow(QStringLiteral("Txn ID"), data_.saleId);
        case Type::cashierName:
            if (!data_.cashierName || data_.cashierName->isEmpty()) return {};
            return metaRow(QStringLiteral("Cashier"), *data_.cashierName);
        }
        return {};
    }

private:
    // Text with Khmer letters leads with the Khmer font so Khmer runs are shaped by a font that
    // knows the script; the other family covers what the first lacks.
    pdf::Font font(double size, bool bold, bool khmerFirst = false) const {
        return pdf::Font{khmerFirst ? khmerFirst_ : latinFirst_, size, bold};
    }

    // Lays out the string exactly as given, choosing the font order from its letters. Labels,
    // amounts, ids and names of people come here directly, so their spelling is not normalised.
    Piece plain(const QString &value, double size, bool bold, double maxWidth, Qt::Alignment align,
                bool wrap = true, QColor color = Qt::black) const {
        return textPiece(value, font(size, bold, hasKhmer(value)), maxWidth, align, color, wrap);
    }

    // Store texts, custom text, footer and item names: document text in its canonical spelling.
    Piece text(const QString &value, double size, bool bold, Qt::Alignment align, double maxWidth) const {
        return plain(normalizeKhmer(value), size, bold, maxWidth, align);
    }

    Piece aligned(Piece inner, Qt::Alignment align) const { return alignedPiece(std::move(inner), width_, align, 1, 1); }

    // The label is measured first on one line, and the value wraps in what is left after a gap of
    // 6. A label 40 wide on a content width of 204 gives columns of 46 and 158. The lower bound of
    // 1 keeps the wrapping width positive when a label fills the row.
    Piece metaRow(const QString &label, const QString &value) const {
        Piece left = plain(label, 9, false, width_, Qt::AlignLeft, false);
        const double labelWidth = left.width + 6;
        const double rest = std::max(1.0, width_ - labelWidth);
        Piece right = plain(value, 9, false, rest, Qt::AlignRight);
        return rowPiece({{left, Qt::AlignLeft, 0, 1}, {right, Qt::AlignRight, 0, 1}}, {labelWidth, rest});
    }

    // The reverse of metaRow: the amount is measured first and never wrapped, and the label gives
    // way. An amount 50 wide on a content width of 204 gives columns of 154 and 50, with the label
    // wrapping at 150 so that 4 points stay free between them.
    Piece amountRow(const QString &label, const QString &value, double size = 10, bool bold = false) const {
        Piece right = plain(value, size, bold, width_, Qt::AlignRight, false);
        const double rest = std::max(1.0, width_ - right.width - 4);
        Piece left = plain(label, size, bold, rest, Qt::AlignLeft);
        return rowPiece({{left, Qt::AlignLeft, 0, 1}, {right, Qt::AlignRight, 0, 1}}, {width_ - right.width, right.width});
    }

    // Builds a bold heading row, then the rows of each item in the order of the sale. All rows
    // share one list of widths, which keeps figures under their headings. A sale without items
    // still gets the heading.
    Piece itemsTable() const {
        const double nameWidth = std::max(1.0, width_ - kQtyColumn - kPriceColumn - kTotalColumn);
        const QList<double> widths{nameWidth, kQtyColumn, kPriceColumn, kTotalColumn};
        const auto cell = [&](const QString &value, double columnWidth, Qt::Alignment align, bool bold = false,
                              QColor color = Qt::black) {
            return Cell{plain(value, 9, bold, columnWidth - 2, align, false, color), align, 1, 1};
        };
        QList<Piece> rows;
        rows << rowPiece({cell(QStringLiteral("Item"), nameWidth, Qt::AlignLeft, true),
                          cell(QStringLiteral("Qty"), kQtyColumn, Qt::AlignHCenter, true),
                          cell(QStringLiteral("Price"), kPriceColumn, Qt::AlignRight, true),
                          cell(QStringLiteral("Total"), kTotalColumn, Qt::AlignRight, true)},
                         widths);
        // A name column too narrow to read a word in (57 mm) leaves the name a row of its own above
        // the figures; either way the name and its variant wrap, and nothing of them is cut.
        const bool nameAbove = nameWidth < kReadableNameColumn;
        for (const ReceiptLineItem &item : data_.items) {
            if (nameAbove) rows << text(item.name, 9, false, Qt::AlignLeft, width_);
            // With the name on its own row above, an empty cell still fills the name column, so
            // the figures stay in their places.
            rows << rowPiece({nameAbove ? Cell{} : Cell{text(item.name, 9, false, Qt::AlignLeft, nameWidth), Qt::AlignLeft, 0, 1},
                              cell(wholeNumber(double(item.qty)), kQtyColumn, Qt::AlignHCenter),
                              cell(receiptDollars(item.unitPrice), kPriceColumn, Qt::AlignRight),
                              cell(receiptDollars(item.lineTotal), kTotalColumn, Qt::AlignRight)},
                             widths);
            if (item.itemDiscountPct && *item.itemDiscountPct > 0) {
                const QString line =
                    QStringLiteral("  Discount: ") + wholeNumber(*item.itemDiscountPct) + QLatin1Char('%');
                // The discount sits under the name in grey, with empty cells for the other
                // columns; a 10 percent discount reads "  Discount: 10%".
                rows << rowPiece({cell(line, nameWidth, Qt::AlignLeft, false, kDiscountGrey), Cell{}, Cell{}, Cell{}},
                                 widths);
            }
        }
        return columnPiece(rows);
    }

    // The caption uses the same unnormalised string that was encoded, so what a person reads
    // matches what a scanner returns.
    Piece barcode(const QString &value) const {
        const Modules bars = encodeSymbol(SymbolFormat::code128, value, "barcode");
        return columnPiece({modulesPiece(bars, width_, kBarcodeHeight),
                            alignedPiece(plain(value, 7, false, width_, Qt::AlignHCenter), width_, Qt::AlignHCenter,
                                         1, 0)});
    }

    double width_;
    // Held by reference: the ReceiptData must outlive the renderer. In renderPdf both last for the
    // one call.
    const ReceiptData &data_;
    QString latinFirst_;
    QString khmerFirst_;
};

} // namespace

// Any width other than 80 mm counts as 57 mm. The results are about 226.8 and 161.6 points.
double PosReceiptPdfService::pageWidthPoints(PaperWidth paper) {
    return (paper == PaperWidth::mm80 ? 80.0 : 57.0) * kPointsPerMm;
}

QString PosReceiptPdfService::khmerFontFamily() { return pdf::khmerFamily(); }

// Runs synchronously and throws when a piece can't be built. The mandatory headers are added to a
// given template as well as to the default one, and before sorting, so they take their place by
// their order value too.
QByteArray PosReceiptPdfService::renderPdf(const PrinterConfig &config, const ReceiptData &data,
                                           const std::optional<ReceiptTemplateEntity> &receiptTemplate) {
    const ReceiptTemplateEntity layout =
        receiptTemplate.value_or(ReceiptTemplateEntity::defaults()).withMandatoryMetaHeaders();
    QList<ReceiptTemplateElement> elements = layout.elements;
    // The stable sort keeps elements with equal order values in their listed sequence, so the same
    // template gives the same layout each time.
    std::stable_sort(elements.begin(), elements.end(), [](const auto &a, const auto &b) { return a.order < b.order; });

    pdf::Document document(QStringLiteral("Receipt ") + data.receiptNumber);
    const double pageWidth = pageWidthPoints(config.paperWidth);
    const double contentWidth = pageWidth - 2 * kSideMargin;
    const ReceiptRenderer renderer(contentWidth, data);
    QList<Piece> kept;
    for (const ReceiptTemplateElement &e : elements) {
        if (!e.visible || e.type == Type::logo) continue;
        Piece piece = renderer.element(e);
        if (!piece.isEmpty()) kept.append(std::move(piece));
    }
    const Piece body = columnPiece(kept);

    // One page exactly as long as the receipt.
    const double pageHeight = std::ceil(body.height + 2 * kTopBottomMargin);
    // The offset has to match the margins taken off the page's width and added to its height
    // above; changing one side alone would push the content off centre.
    body.paint(document.newPage(pageWidth, pageHeight), QPointF(kSideMargin, kTopBottomMargin));
    return document.finish();
}

// The arguments are taken by value so they live in the coroutine's frame. A rendering error is
// kept in the task and thrown where the caller awaits it.
QCoro::Task<QByteArray> PosReceiptPdfService::buildPdf(PrinterConfig config, ReceiptData data,
                                                       std::optional<ReceiptTemplateEntity> receiptTemplate) {
    co_return renderPdf(config, data, receiptTemplate);
}

QString PosReceiptPdfService::jobName(const ReceiptData &data) { return QStringLiteral("Receipt-") + data.receiptNumber; }

// Path separators and control characters each become an underscore, so receipt "A/12" is shared as
// "Receipt-A_12.pdf". The print job's name keeps the number unchanged.
QString PosReceiptPdfService::shareFileName(const ReceiptData &data) {
    QString name = jobName(data);
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
    return name + QStringLiteral(".pdf");
}

namespace {

// Rethrows to recover the exception's type, so the pointer must not be null; both callers get here
// only after catching something. Reading the text as UTF-8 matches how encodeSymbol writes its
// data into the message.
QString describeFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// A dialog passed by the caller takes precedence; the registry is asked only when none was given.
std::shared_ptr<PrintDialog> dialogOrPlugin(std::shared_ptr<PrintDialog> dialog) {
    return dialog ? std::move(dialog) : PluginRegistry::instance().get<PrintDialog>();
}

} // namespace

QCoro::Task<PrintResult> PosReceiptPdfService::previewAndPrint(PrinterConfig config, ReceiptData data,
                                                               std::optional<ReceiptTemplateEntity> receiptTemplate,
                                                               std::shared_ptr<PrintDialog> dialog) {
    std::exception_ptr failure;
    try {
        const QByteArray pdf = renderPdf(config, data, receiptTemplate);
        // The dialog pointer and the PDF bytes are locals of the coroutine, so they stay alive
        // while it is suspended waiting for the user.
        auto target = dialogOrPlugin(std::move(dialog));
        auto call = target->printPdf(pdf, jobName(data));
        const bool printed = co_await std::move(call);
        if (printed) co_return PrintResult{true, std::nullopt, 1};
        // Declining the dialog is an ordinary outcome: it is reported as unsuccessful with its own
        // text and is not logged.
        co_return PrintResult{false, QStringLiteral("Print cancelled"), 1};
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = describeFailure(failure);
    qCWarning(lcReceiptPdf).noquote() << "[PosReceiptPdf] previewAndPrint failed: " + error;
    co_return PrintResult{false, QStringLiteral("Failed to render receipt PDF: ") + error, 1};
}

QCoro::Task<PrintResult> PosReceiptPdfService::shareReceipt(PrinterConfig config, ReceiptData data,
                                                            std::optional<ReceiptTemplateEntity> receiptTemplate,
                                                            std::shared_ptr<PrintDialog> dialog) {
    std::exception_ptr failure;
    try {
        const QByteArray pdf = renderPdf(config, data, receiptTemplate);
        auto target = dialogOrPlugin(std::move(dialog));
        auto call = target->sharePdf(pdf, shareFileName(data));
        const bool shared = co_await std::move(call);
        // Unlike printing, a share that was not completed carries no message, so a caller must
        // expect an unsuccessful result without error text.
        co_return PrintResult{shared, std::nullopt, 1};
    } catch (...) {
        failure = std::current_exception();
    }
    const QString error = describeFailure(failure);
    qCWarning(lcReceiptPdf).noquote() << "[PosReceiptPdf] shareReceipt failed: " + error;
    co_return PrintResult{false, QStringLiteral("Failed to share receipt PDF: ") + error, 1};
}

} // namespace pos
