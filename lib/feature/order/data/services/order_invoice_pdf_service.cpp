/*
 * Lays out sale orders as 100 x 150 mm invoice pages, renders them to PDF bytes, and prints those
 * or saves them to a picked file. InvoiceLayout turns each order into a section of measured
 * pieces, paginate deals the section's rows out to pages by height, and renderDocument paints
 * header, rows and footer page by page. All orders are laid out and paged before the first page is
 * painted, because each footer prints the page total. Single orders are rendered directly in the
 * calling coroutine; a batch is rendered through runOffWindowThread and hands back its bytes and
 * progress through shared pointers.
 */
#include "feature/order/data/services/order_invoice_pdf_service.h"

#include "core/i18n/i18n.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/plugin_registry.h"
#include "core/platform/print_dialog.h"
#include "core/utils/app_config.h"
#include "core/utils/kh_phone_formatter.h"
#include "core/utils/khmer_normalizer.h"
#include "core/utils/money_formatter.h"
#include "core/utils/pdf_blocks.h"
#include "shared/symbol_codec.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace order {

namespace {

using namespace pdf_blocks;

// PDF units are points, 72 to the inch of 25.4 mm, so the 100 mm page is about 283.5 points wide
// and the 150 mm height about 425.2.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPageWidth = 100 * kPointsPerMm;
constexpr double kPageHeight = 150 * kPointsPerMm;
constexpr double kMargin = 5 * kPointsPerMm;
// Has to stay the page width less both margins, 100 - 2 * 5 = 90 mm; unlike the height below, it
// is not derived from them.
constexpr double kContentWidth = 90 * kPointsPerMm;
constexpr double kContentHeight = kPageHeight - 2 * kMargin;
constexpr double kNumberColumn = 22;
constexpr double kQtyBox = 20;
constexpr double kDescriptionPad = 6;
// What the number column, both pads and the quantity box leave of a row: 255.1 - 22 - 12 - 20,
// about 201.1 points.
constexpr double kDescriptionWidth = kContentWidth - kNumberColumn - 2 * kDescriptionPad - kQtyBox;
constexpr double kLogoBox = 30;
constexpr double kLogoSide = 20;
constexpr double kGap = 4;
constexpr double kBarcodeBoxWidth = 30 * kPointsPerMm;
constexpr double kBarcodeBoxHeight = 12 * kPointsPerMm;

const QColor kDividerGrey(0x61, 0x61, 0x61);
const QColor kGridGrey(0x75, 0x75, 0x75);
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);

const QString kDeliveryNotice = QStringLiteral("បញ្ជាក់ : !!! -- សូមជួយថតវីដេអូមុនពេលបើកកញ្ចប់អីវ៉ាន់ --!!!");
// The word for village, with which invoiceAddressLine finds where the printed address starts.
const QString kVillage = QStringLiteral("ភូមិ");
const QString kShopTitle = QStringLiteral("Orvane Shop");
const QString kDateFormat = QStringLiteral("dd/MM/yyyy HH:mm");

// `inner` cut at `width`.
Piece clipped(Piece inner, double width) {
    if (inner.isEmpty()) return {};
    Piece piece;
    // A piece narrower than the limit keeps its own width, so the result can still be aligned by
    // its real size.
    piece.width = std::min(width, inner.width);
    piece.height = inner.height;
    // `inner` is moved into the closure here, so its width and height have to be read before this
    // line.
    piece.paint = [inner = std::move(inner), width](pdf::Canvas &canvas, QPointF origin) {
        canvas.save();
        canvas.clip(QRectF(origin, QSizeF(width, inner.height)));
        inner.paint(canvas, origin);
        canvas.restore();
    };
    return piece;
}

// `left` at the left edge and `right` at the right edge of `width`, both centred vertically;
// the left one cut where the right one's box begins.
Piece sideBySide(Piece left, Piece right, double width, double rightBox) {
    Piece piece;
    piece.width = width;
    piece.height = std::max(left.height, right.height);
    const double height = piece.height;
    // Only the left piece is cut. The right one is painted at its full width, so callers keep it
    // within `rightBox`.
    left = clipped(std::move(left), width - rightBox);
    piece.paint = [left, right, width, height](pdf::Canvas &canvas, QPointF origin) {
        if (!left.isEmpty()) left.paint(canvas, origin + QPointF(0, (height - left.height) / 2));
        if (!right.isEmpty())
            right.paint(canvas, origin + QPointF(width - right.width, (height - right.height) / 2));
    };
    return piece;
}

// One row of the items table: two cells with grey grid lines, contents centred vertically.
Piece gridRow(Piece first, Piece second, double firstPad, double secondPadX, double secondPadY,
              std::optional<QColor> fill = std::nullopt) {
    Piece piece;
    piece.width = kContentWidth;
    // The taller cell, padding included, sets the row's height, and paginate relies on that figure
    // to fill pages.
    piece.height = std::max(first.height + 2 * firstPad, second.height + 2 * secondPadY);
    const double height = piece.height;
    piece.paint = [first, second, secondPadX, height, fill](pdf::Canvas &canvas, QPointF origin) {
        const QRectF one(origin, QSizeF(kNumberColumn, height));
        const QRectF two(origin + QPointF(kNumberColumn, 0), QSizeF(kContentWidth - kNumberColumn, height));
        // The fill goes first and the grid lines last, so that neither the text nor the lines are
        // covered by it.
        if (fill) canvas.fillRects({one, two}, *fill);
        if (!first.isEmpty())
            first.paint(canvas, origin + QPointF((kNumberColumn - first.width) / 2, (height - first.height) / 2));
        if (!second.isEmpty())
            second.paint(canvas, origin + QPointF(kNumberColumn + secondPadX, (height - second.height) / 2));
        canvas.strokeRect(one, kGridGrey, 0.5);
        canvas.strokeRect(two, kGridGrey, 0.5);
    };
    return piece;
}

// Gives no barcode for a blank or non-ASCII value, or one the codec refuses; the caller then
// leaves the barcode out and still prints the invoice.
std::optional<Modules> code128Of(const QString &value) {
    const QString text = value.trimmed();
    if (text.isEmpty()) return std::nullopt;
    for (const QChar c : text)
        if (c.unicode() > 0x7F) return std::nullopt;
    try {
        const SymbolMatrix matrix = symbolCodec().encode(
            {.format = SymbolFormat::code128, .text = text, .eccLevel = -1, .utf8 = false, .height = 0});
        Modules m;
        m.columns = matrix.width;
        m.rows = 1;
        // A linear barcode is the same over its whole height, so the first `width` modules, one
        // row, are enough.
        if (matrix.height > 0) m.dark = QList<bool>(matrix.dark.begin(), matrix.dark.begin() + matrix.width);
        return m;
    } catch (const PlatformUnavailable &) {
        throw;  // the document says so rather than leaving out its barcode
    } catch (const std::exception &) {
        // The first matching handler wins, so this general one has to stay below the
        // PlatformUnavailable one.
        return std::nullopt;
    }
}

// Returns a null image when the icon can't be loaded; topRow then leaves the logo's box blank but
// keeps its space.
QImage blackLogo() {
    QImage source(assetsDirectory() + QStringLiteral("/images/app_icon.png"));
    if (source.isNull()) return {};
    // The composition below works on the picture's own alpha, so it needs a format that has an
    // alpha channel.
    QImage tinted = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    if (!painter.isActive()) return {};
    // Every pixel black, its own opacity kept.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), Qt::black);
    // The painter has to let go of the image before the image is returned.
    painter.end();
    return tinted;
}

// One order's section: the header of each of its pages, the body rows that flow over them, and
// what its footers print.
struct InvoiceSection {
    Piece header;
    QList<Piece> rows;
    QString orderNumber;
    int totalQuantity = 0;
};

// A run of rows in one section: `section` indexes the list of sections, and the rows are firstRow
// up to but not including firstRow + rowCount.
struct InvoicePage {
    int section = 0;
    int firstRow = 0;
    int rowCount = 0;
};

// Builds the pieces of an invoice from one sender, logo and font list shared by all orders. Its
// methods are const and keep nothing between orders, so one instance serves a whole batch.
class InvoiceLayout {
public:
    InvoiceLayout(InvoiceSender sender, QImage logo)
        : sender_(std::move(sender)), logo_(std::move(logo)), families_(pdf::latinFirstFamilies()) {}

    InvoiceSection section(const SaleOrderEntity &order) const {
        InvoiceSection s;
        s.orderNumber = order.orderNumber;
        s.totalQuantity = OrderInvoicePdfService::totalItemQuantity(order);
        // The header is painted again on each page of the order, so its height is taken from the
        // room for rows each time. The space at the end parts it from the table.
        s.header = columnPiece({topRow(order), divider(), fromBlock(), divider(), toBlock(order),
                                spacePiece(kContentWidth, 4)});
        s.rows = bodyRows(order);
        return s;
    }

    // `page` and `pages` count over the whole document, not the order: the second order of a batch
    // may start at "Page 3/4". The three columns, 83.7 + 4 + 167.4 points, fill the content width.
    Piece footer(const InvoiceSection &s, int page, int pages) const {
        const double part = (kContentWidth - kGap) / 3;
        Piece count = sideBySide(text(QStringLiteral("Total items"), 9, true), text(QString::number(s.totalQuantity), 9, true),
                                 part, text(QString::number(s.totalQuantity), 9, true).width);
        // The arg calls bind to the literal before the order number is joined on, so a "%1" inside
        // the number is left alone.
        Piece numbering = text(s.orderNumber + QStringLiteral(" · Page %1/%2").arg(page).arg(pages), 10, false,
                               2 * part, kDividerGrey);
        return rowPiece({Cell{count, Qt::AlignLeft, 0, 0}, Cell{}, Cell{numbering, Qt::AlignRight, 0, 0}},
                        {part, kGap, 2 * part});
    }

private:
    // Text is set left-aligned here; right and centred placing is done by the cell or piece around
    // it.
    Piece text(const QString &value, double size, bool bold, double maxWidth = kContentWidth,
               QColor color = Qt::black, bool wrap = false, double letterSpacing = 0) const {
        return textPiece(value, pdf::Font{families_, size, bold, letterSpacing}, maxWidth, Qt::AlignLeft, color, wrap);
    }

    Piece labelled(const QString &label, Piece value, double labelSize = 9) const {
        Piece head = text(label.trimmed(), labelSize, true);
        // The blank after the colon: a laid-out line's width leaves trailing blanks out.
        const double labelWidth = head.width + labelSize / 3;
        return rowPiece({Cell{head, Qt::AlignLeft, 0, 0}, Cell{value, Qt::AlignLeft, 0, 0}},
                        {labelWidth, kContentWidth - labelWidth});
    }

    Piece divider() const {
        // The dots are laid out with a limit far beyond the page and then clipped, so the line
        // runs to the edge of the content without wrapping.
        return alignedPiece(clipped(text(QString(60, QLatin1Char('.')), 8, false, 10000, kDividerGrey), kContentWidth),
                            kContentWidth, Qt::AlignLeft, 2, 2);
    }

    Piece topRow(const SaleOrderEntity &order) const {
        Piece logoBox;
        logoBox.width = kLogoBox;
        logoBox.height = kLogoBox;
        logoBox.paint = [logo = logo_](pdf::Canvas &canvas, QPointF origin) {
            if (logo.isNull()) return;
            // Keeps the logo's proportions: a 512 x 256 picture becomes 20 x 10 and sits 5 points
            // from the left and 10 from the top of its 30-point box.
            QSizeF size = QSizeF(logo.size()).scaled(kLogoSide, kLogoSide, Qt::KeepAspectRatio);
            const QPointF at = origin + QPointF((kLogoBox - size.width()) / 2, (kLogoBox - size.height()) / 2);
            canvas.drawImage(QRectF(at, size), logo);
        };
        // The order info gets what the logo, two gaps and the barcode box leave: 255.1 - 30 - 8 -
        // 85, about 132 points.
        const double middle = kContentWidth - kLogoBox - 2 * kGap - kBarcodeBoxWidth;
        // An order without a creation time shows the moment of layout instead. Either is shown in
        // the local time zone.
        const QDateTime when = order.createdAt.value_or(QDateTime::currentDateTime()).toLocalTime();
        Piece info = columnPiece({text(QStringLiteral("Order #: ") + order.orderNumber, 9, true, middle),
                                  spacePiece(1, 1),
                                  text(QStringLiteral("Date: ") + when.toString(kDateFormat), 9, false, middle)});
        QList<Piece> right;
        if (const auto modules = code128Of(order.orderNumber)) {
            // The drawing's 240 x 70 proportions, fitted into the box.
            const double width = std::min(kBarcodeBoxWidth, kBarcodeBoxHeight * 240 / 70);
            // The height would allow 34 * 240 / 70, about 116.6 points, so the box width of 85
            // decides and the bars are about 24.8 high.
            right << alignedPiece(modulesPiece(*modules, width, width * 70 / 240), kBarcodeBoxWidth, Qt::AlignHCenter, 0, 1);
        }
        // Added with or without a barcode, so the right column has at least the title.
        right << alignedPiece(text(kShopTitle, 10, true, kBarcodeBoxWidth, Qt::black, false, 0.5), kBarcodeBoxWidth,
                              Qt::AlignHCenter, 0, 0);
        return rowPiece({Cell{logoBox, Qt::AlignLeft, 0, 0}, Cell{}, Cell{info, Qt::AlignLeft, 0, 0}, Cell{},
                         Cell{columnPiece(right), Qt::AlignHCenter, 0, 0}},
                        {kLogoBox, kGap, middle, kGap, kBarcodeBoxWidth});
    }

    Piece fromBlock() const {
        const QString phones = KhPhoneFormatter::forDisplay(sender_.phones);
        return columnPiece({labelled(QStringLiteral("From: "), text(sender_.name, 11, true)),
                            text(QStringLiteral("Phone: ") + phones, 9, false),
                            spacePiece(1, 1), text(kDeliveryNotice, 10, true)});
    }

    Piece toBlock(const SaleOrderEntity &order) const {
        const QString customer = order.customerName.value_or(QString());
        QList<Piece> parts;
        parts << labelled(QStringLiteral("To: "),
                          customer.isEmpty() ? text(QStringLiteral("-"), 9, true) : text(customer, 9, true));
        const QString recipient = order.shippingAddress ? order.shippingAddress->recipientName : QString();
        // The recipient gets a line only when it says something the customer line does not.
        if (!recipient.isEmpty() && recipient != customer) parts << text(recipient, 9, false);
        const QString address = OrderInvoicePdfService::invoiceAddressLine(order.shippingAddress);
        // The one text of the invoice laid out with wrapping. A long address therefore makes the
        // header taller and leaves fewer rows per page, which is why paginate works out the room
        // for each section.
        if (!address.isEmpty()) parts << text(address, 9, false, kContentWidth, Qt::black, true);
        // Once there is a shipping address its phone is the one used, even if empty; the
        // customer's phone stands in only when there is no address.
        const QString phone = KhPhoneFormatter::forDisplay(
            order.shippingAddress ? order.shippingAddress->phone : order.customerPhone.value_or(QString()));
        if (!phone.isEmpty()) parts << text(QStringLiteral("Tel: ") + phone, 9, false);
        return columnPiece(parts);
    }

    QList<Piece> bodyRows(const SaleOrderEntity &order) const {
        const double inner = kContentWidth - kNumberColumn;
        QList<Piece> rows;
        Piece qtyHead = text(QStringLiteral("Qty"), 9, true, kQtyBox);
        // The column heads are an ordinary first row, so they appear on an order's first page
        // only, while the header above them repeats.
        rows << gridRow(text(QStringLiteral("No."), 9, true, kNumberColumn - 4),
                        sideBySide(text(QStringLiteral("Description"), 9, true), qtyHead, inner - 4, kQtyBox), 2, 2, 2,
                        kHeaderFill);
        // An order without lines still gets the column heads and the amount.
        const QList<OrderLineItem> lines = order.lines.value_or(QList<OrderLineItem>{});
        for (int i = 0; i < lines.size(); ++i) {
            const OrderLineItem &line = lines.at(i);
            // The huge limit keeps the description on one line; sideBySide then cuts it where the
            // quantity box begins.
            Piece description = text(OrderInvoicePdfService::itemDescriptionLabel(line), 8, false, 100000);
            Piece quantity = text(QStringLiteral("×") + QString::number(line.quantity), 8, true, kQtyBox);
            // The widths have to add up to the content: 22 for the number, 6 of pad, 201.1 + 20
            // for the text and quantity, and 6 of pad.
            rows << gridRow(text(QString::number(i + 1), 8, false, kNumberColumn - 4),
                            sideBySide(description, quantity, kDescriptionWidth + kQtyBox, kQtyBox), 2, kDescriptionPad, 2);
        }
        Piece total = text(MoneyFormatter::formatUsd(order.totalAmount), 9, true);
        // The amount flows like any other row, so it can move to a new page by itself when the
        // items fill the last one.
        rows << columnPiece({spacePiece(kContentWidth, 2),
                             sideBySide(text(QStringLiteral("Amount"), 9, false), total, kContentWidth, total.width)});
        return rows;
    }

    InvoiceSender sender_;
    QImage logo_;
    QString families_;
};

// Pages of the whole document: each section's rows flow over as many pages as they need below
// its header and above the footer.
QList<InvoicePage> paginate(const QList<InvoiceSection> &sections, double footerHeight) {
    QList<InvoicePage> pages;
    for (int s = 0; s < sections.size(); ++s) {
        const InvoiceSection &section = sections.at(s);
        const double room = kContentHeight - section.header.height - footerHeight;
        InvoicePage page{s, 0, 0};
        double used = 0;
        for (int r = 0; r < section.rows.size(); ++r) {
            const double height = section.rows.at(r).height;
            // With room for 100, rows of 40, 40 and 30 put two on the first page, as 80 + 30 is
            // too much, and the third opens the next. The rowCount test lets a row taller than the
            // room have a page to itself instead of leaving an empty page before it.
            if (page.rowCount > 0 && used + height > room) {
                pages << page;
                page = InvoicePage{s, r, 0};
                used = 0;
            }
            used += height;
            ++page.rowCount;
        }
        // Closes the last page and also gives a section without rows its one page, so each section
        // has at least one.
        pages << page;
    }
    return pages;
}

// Logged on the caller's thread, as the work begins.
void noteLayout(qsizetype count) {
    qInfo().noquote() << "[OrderInvoicePdfService] laying out" << count << "invoice(s)";
}

// The batch's document on the worker, into `bytes`.
QCoro::Task<> renderOffThread(QList<SaleOrderEntity> orders, InvoiceSender sender,
                              std::shared_ptr<std::atomic<int>> prepared, std::shared_ptr<QByteArray> bytes) {
    *bytes = OrderInvoicePdfService::renderDocument(orders, OrderInvoicePdfService::batchTitle(int(orders.size())),
                                                    sender, [prepared](int done) {
                                                        // The counter carries no other data with it, so
                                                        // relaxed ordering is enough.
                                                        if (prepared) prepared->store(done, std::memory_order_relaxed);
                                                    });
    // Nothing is awaited here; this statement is what makes the function a coroutine.
    co_return;
}

// A dialog that is passed in wins over the registered one.
std::shared_ptr<PrintDialog> printDialogOr(std::shared_ptr<PrintDialog> dialog) {
    return dialog ? std::move(dialog) : PluginRegistry::instance().get<PrintDialog>();
}

} // namespace

InvoiceSender InvoiceSender::fromConfig(const AppConfig &config) {
    InvoiceSender sender;
    // A blank configured name leaves the sender's default in place. The name is trimmed only for
    // this test and is stored as written.
    if (!config.invoiceSenderName.trimmed().isEmpty()) sender.name = config.invoiceSenderName;
    sender.phones = config.invoiceSenderPhones;
    return sender;
}

QPageSize OrderInvoicePdfService::pageFormat() {
    // The size has to match kPageWidth and kPageHeight. ExactMatch keeps Qt from swapping it for a
    // standard size that is merely close.
    return QPageSize(QSizeF(100, 150), QPageSize::Millimeter, QStringLiteral("Invoice 100 x 150 mm"),
                     QPageSize::ExactMatch);
}

// Runs in three passes: lay out all orders, page them, then paint. Cancelling is checked before
// each order, before each page and before the document is finished, and leaves by exception, so no
// partial document is returned.
QByteArray OrderInvoicePdfService::renderDocument(const QList<SaleOrderEntity> &orders, const QString &title,
                                                  const InvoiceSender &sender, const std::function<void(int)> &prepared) {
    // Fails early, before anything is drawn, when no font can shape Khmer.
    pdf::khmerFamily();
    pdf::Document document(title, sender.name);
    const InvoiceLayout layout(sender, blackLogo());
    QList<InvoiceSection> sections;
    sections.reserve(orders.size());
    // Laying out and painting cost about the same: each invoice counts as done halfway through.
    const int count = int(orders.size());
    const auto report = [&prepared](int laidOut, int painted) {
        // With 4 orders, the end of layout reports (4 + 0) / 2 = 2, reaching the last section (4 +
        // 3) / 2 = 3, and the finished document 4. The division rounds down, so a single order
        // stays at 0 until the end.
        if (prepared) prepared((laidOut + painted) / 2);
    };
    for (const SaleOrderEntity &order : orders) {
        throwIfWorkCancelled();
        sections << layout.section(order);
        report(int(sections.size()), 0);
    }
    // An empty list still gives a one-page document with just a footer, and it lets the next line
    // read the first section.
    if (sections.isEmpty()) sections << InvoiceSection{};
    // Measured once, with made-up page numbers, since the real total is known only after paging
    // and paging needs this height.
    const double footerHeight = layout.footer(sections.first(), 1, 1).height;
    const QList<InvoicePage> pages = paginate(sections, footerHeight);

    for (int p = 0; p < pages.size(); ++p) {
        throwIfWorkCancelled();
        // On entering a new section, its index equals the number of sections already painted.
        if (p > 0 && pages.at(p - 1).section != pages.at(p).section) report(count, pages.at(p).section);
        pdf::Canvas &canvas = document.newPage(kPageWidth, kPageHeight);
        const InvoicePage &page = pages.at(p);
        const InvoiceSection &section = sections.at(page.section);
        if (!section.header.isEmpty()) section.header.paint(canvas, QPointF(kMargin, kMargin));
        double y = kMargin + section.header.height;
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            section.rows.at(r).paint(canvas, QPointF(kMargin, y));
            y += section.rows.at(r).height;
        }
        const Piece footer = layout.footer(section, p + 1, int(pages.size()));
        // Placed up from the bottom margin, so the footer stays at the same spot however few rows
        // the page has.
        footer.paint(canvas, QPointF(kMargin, kPageHeight - kMargin - footer.height));
    }
    throwIfWorkCancelled();
    QByteArray bytes = pdf::withDocumentInfo(document.finish(), title, sender.name, sender.name);
    // The full count is reported only once the bytes exist.
    report(count, count);
    return bytes;
}

// Nothing here suspends, so the caller's thread is busy until the whole document is rendered.
QCoro::Task<QByteArray> OrderInvoicePdfService::buildPdf(SaleOrderEntity order, InvoiceSender sender) {
    noteLayout(1);
    co_return renderDocument({order}, documentTitle(order), sender);
}

// The lambda given to the worker is no coroutine itself: it passes its captures by value to
// renderOffThread, whose own frame then keeps them alive.
QCoro::Task<QByteArray> OrderInvoicePdfService::buildBatchPdf(QList<SaleOrderEntity> orders, InvoiceSender sender,
                                                              CancelFlag cancel, std::shared_ptr<std::atomic<int>> prepared) {
    noteLayout(orders.size());
    // Owned by both this coroutine and the work, so the buffer stays valid whichever of them ends
    // first.
    auto bytes = std::make_shared<QByteArray>();
    // The work owns copies of what it reads; the window's lists stay untouched meanwhile.
    auto building = runOffWindowThread(
        [orders, sender, prepared, bytes] { return renderOffThread(orders, sender, prepared, bytes); }, cancel);
    co_await std::move(building);
    // The buffer is read only after the wait, so the two sides don't use it at the same time.
    co_return std::move(*bytes);
}

QCoro::Task<bool> OrderInvoicePdfService::previewAndPrint(SaleOrderEntity order, InvoiceSender sender,
                                                          std::shared_ptr<PrintDialog> dialog) {
    noteLayout(1);
    const QByteArray pdf = renderDocument({order}, documentTitle(order), sender);
    auto printing = printPdf(pdf, jobName(order), std::move(dialog));
    co_return co_await std::move(printing);
}

QCoro::Task<bool> OrderInvoicePdfService::previewAndPrintBatch(QList<SaleOrderEntity> orders, InvoiceSender sender,
                                                               std::shared_ptr<PrintDialog> dialog) {
    // Stops here because renderDocument would otherwise make a page with only a footer and send it
    // to the printer.
    if (orders.isEmpty()) co_return false;
    const int count = int(orders.size());
    auto building = buildBatchPdf(orders, sender);
    const QByteArray pdf = co_await std::move(building);
    auto printing = printPdf(pdf, batchJobName(count), std::move(dialog));
    co_return co_await std::move(printing);
}

QCoro::Task<bool> OrderInvoicePdfService::printPdf(QByteArray pdf, QString jobName, std::shared_ptr<PrintDialog> dialog) {
    // Held in a local so that the dialog lives until its answer arrives.
    auto target = printDialogOr(std::move(dialog));
    auto call = target->printPdf(pdf, jobName);
    const bool printed = co_await std::move(call);
    co_return printed;
}

QCoro::Task<std::optional<QString>> OrderInvoicePdfService::saveToPickedLocation(SaleOrderEntity order,
                                                                                 InvoiceSender sender,
                                                                                 std::shared_ptr<FileDialogs> dialogs) {
    noteLayout(1);
    // Rendered before the file dialog opens, so a document that can't be made fails before the
    // user picks a place.
    const QByteArray pdf = renderDocument({order}, documentTitle(order), sender);
    auto target = dialogs ? std::move(dialogs) : PluginRegistry::instance().get<FileDialogs>();
    auto choosing = target->saveFile(FileTypeGroup{QStringLiteral("PDF"), {QStringLiteral("pdf")}},
                                     suggestedFileName(order), QString());
    std::optional<QString> chosen = co_await std::move(choosing);
    // No choice means no file and no error; the caller tells it from success by the empty result.
    if (!chosen) co_return std::nullopt;
    QString path = *chosen;
    // "a.PDF" stays as it is, while "a.txt" becomes "a.txt.pdf". The path returned is the one with
    // the suffix, where the file really is.
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // an existing file as it was.
    QSaveFile file(path);
    // The order matters: a failed open or a short write skips the commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        throw std::runtime_error(("Cannot save " + path + ": " + file.errorString()).toStdString());
    co_return path;
}

QString OrderInvoicePdfService::documentTitle(const SaleOrderEntity &order) {
    return QStringLiteral("Invoice ") + order.orderNumber;
}

QString OrderInvoicePdfService::batchTitle(int count) { return QStringLiteral("Invoices (%1)").arg(count); }

QString OrderInvoicePdfService::jobName(const SaleOrderEntity &order) {
    return QStringLiteral("Invoice-") + order.orderNumber;
}

QString OrderInvoicePdfService::batchJobName(int count) { return QStringLiteral("Invoices-%1").arg(count); }

// Slashes and control characters would break a file name, so order "A/12" is offered as
// "Invoice-A_12.pdf".
QString OrderInvoicePdfService::suggestedFileName(const SaleOrderEntity &order) {
    QString name = jobName(order);
    for (QChar &c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) c = QLatin1Char('_');
    return name + QStringLiteral(".pdf");
}

// Prints the address from the village on: "No 5, ភូមិ A, B" gives "ភូមិ A, B". Empty parts between
// commas are dropped on that route.
QString OrderInvoicePdfService::invoiceAddressLine(const std::optional<OrderAddress> &address) {
    if (!address) return {};
    const QString line = address->displayLine().trimmed();
    if (line.isEmpty()) return {};
    QStringList parts;
    for (const QString &part : line.split(QLatin1Char(',')))
        if (const QString trimmed = part.trimmed(); !trimmed.isEmpty()) parts << trimmed;
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts.at(i).startsWith(kVillage)) return parts.mid(i).join(QStringLiteral(", "));
    // Reached when no part begins with the word: "No 5 ភូមិ A, B" is cut inside its first part.
    // Without the word the whole line is printed.
    const qsizetype village = line.indexOf(kVillage);
    return village >= 0 ? line.mid(village).trimmed() : line;
}

// Counts code points, so a surrogate pair is not split, and the ellipsis is part of the limit:
// "abcdefg" at 5 gives "abcd…".
QString OrderInvoicePdfService::truncate(const QString &text, int n) {
    const QList<uint> points = text.toUcs4();
    if (points.size() <= n) return text;
    // Without the lower bound, n = 0 would pass -1, which mid() takes as everything to the end.
    QList<uint> kept = points.mid(0, std::max(0, n - 1));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(kept.constData()), kept.size()) + QChar(0x2026);
}

QString OrderInvoicePdfService::itemDescriptionLabel(const OrderLineItem &line) {
    QStringList parts;
    if (const QString hs = line.hsCode.value_or(QString()).trimmed(); !hs.isEmpty()) parts << hs;
    // The name is cut by itself first to leave space for the variant: a 6-character code, 30 of
    // name and two 3-character separators make 42, leaving 13 of the 55.
    parts << truncate(normalizeKhmer(line.productName.trimmed()), 30);
    if (const QString label = line.variantLabel.value_or(QString()).trimmed(); !label.isEmpty())
        parts << normalizeKhmer(label);
    return truncate(parts.join(QStringLiteral(" · ")), 55);
}

// Adds up pieces, not lines: quantities 2 and 3 give 5. An order without lines gives 0.
int OrderInvoicePdfService::totalItemQuantity(const SaleOrderEntity &order) {
    int total = 0;
    for (const OrderLineItem &line : order.lines.value_or(QList<OrderLineItem>{})) total += line.quantity;
    return total;
}

} // namespace order
