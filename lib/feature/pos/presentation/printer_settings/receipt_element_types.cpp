/*
 * Holds the small helpers that the template screens share: names and glyphs for element types,
 * ordering of elements, the second line of a row, image display and the frame of a sheet. The
 * functions keep no state of their own; showImageFileIn alone leaves something behind, in the
 * application-wide QPixmapCache. The editor's list starts from sortedByOrder, and each of its rows
 * then takes its label, glyph and second line from here. A sheet calls addSheetBody once on its
 * fresh layout and then fills the column it gets back.
 */
#include "feature/pos/presentation/printer_settings/receipt_element_types.h"

#include "core/i18n/i18n.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmapCache>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

QString receiptElementLabelKey(ReceiptElementType type) {
    return QStringLiteral("receipt_template.type.") + enumName(type);
}

} // namespace

QString receiptElementLabel(ReceiptElementType type) { return i18n(receiptElementLabelKey(type)); }

QChar receiptElementIconGlyph(ReceiptElementType type) {
    using T = ReceiptElementType;
    // No default case, so a compiler can warn when a new enumerator has no glyph. A value that
    // matches no case, such as one cast from an int, gets the list glyph below.
    switch (type) {
    case T::logo:
    case T::customImage: return detail_ui::glyph::image;
    case T::storeName:
    case T::storeNameKhmer: return QChar(0xE8D1); // storefront
    case T::address:
    case T::addressKhmer: return QChar(0xE0C8); // location pin
    case T::phone: return QChar(0xE0CD);
    case T::taxId: return QChar(0xEF6E); // long receipt
    case T::divider: return QChar(0xF108); // horizontal rule
    case T::itemsList: return detail_ui::glyph::list;
    case T::subtotal:
    case T::discountLine:
    case T::taxLine: return QChar(0xEA5F); // calculator
    case T::totalLine:
    case T::khrTotalLine: return QChar(0xEF63); // banknotes
    case T::paymentMethodLine: return QChar(0xE870); // credit card
    case T::cashReceivedLine:
    case T::changeLine: return QChar(0xE263); // coin
    case T::loyaltyInfo: return QChar(0xE8D0); // stars
    case T::barcode: return QChar(0xF206); // code scanner
    case T::qrCode: return detail_ui::glyph::qrCode;
    case T::customText: return QChar(0xE262); // text fields
    case T::footer: return QChar(0xEF42); // article
    case T::blankLine: return QChar(0xE256); // space bar
    case T::receiptNumber: return QChar(0xE9EF); // tag
    case T::transactionDate: return QChar(0xE935); // calendar
    case T::transactionId: return QChar(0xE90D); // fingerprint
    case T::cashierName: return QChar(0xE7FD); // person
    }
    return detail_ui::glyph::list;
}

QList<ReceiptTemplateElement> sortedByOrder(QList<ReceiptTemplateElement> elements) {
    // With orders 2, 0, 0 the two zeros come first in their listed order; a plain std::sort could
    // swap them between runs of the editor.
    std::stable_sort(elements.begin(), elements.end(), [](const auto &a, const auto &b) { return a.order < b.order; });
    return elements;
}

std::optional<QString> elementRowValue(const ReceiptTemplateElement &element) {
    if (element.inputValue && !element.inputValue->isEmpty()) return element.inputValue;
    // May itself be empty or hold an empty string; the caller gets it as it is.
    return element.customText;
}

bool showImageFileIn(QLabel *box, const std::optional<QString> &path) {
    // Every false return comes before setPixmap, so the box keeps what it showed and the caller
    // decides on a placeholder.
    if (!path || path->isEmpty()) return false;
    const QFileInfo file(*path);
    if (!file.exists()) return false;
    // Refreshes redraw the same file often; a file replaced on disk gets a new key.
    const QSize size = box->size();
    // The box's size is part of the key because the cached pixmap is already scaled: one file
    // shown in two box sizes takes two entries.
    const QString key = QStringLiteral("receipt_image:%1:%2:%3:%4x%5")
                            .arg(file.absoluteFilePath(), QString::number(file.lastModified().toMSecsSinceEpoch()),
                                 QString::number(file.size()), QString::number(size.width()),
                                 QString::number(size.height()));
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        // Decoded at the box's size: a picture copied before the picker reduced them may be huge.
        QImageReader reader(*path);
        const QSize whole = reader.size();
        // Must be set before read(), and only for pictures larger than the box. 4000x1000 in a
        // 200x100 box decodes at 200x50; 5000x10 in 100x100 would come to 100x0, which expandedTo
        // lifts to 100x1.
        if (whole.isValid() && (whole.width() > size.width() || whole.height() > size.height()))
            reader.setScaledSize(whole.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        const QImage image = reader.read();
        // A failed decode is not cached, so the next call tries the file again.
        if (image.isNull()) return false;
        // This pass also enlarges pictures smaller than the box, which the reader left at their
        // own size.
        pixmap = QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        QPixmapCache::insert(key, pixmap);
    }
    box->setPixmap(pixmap);
    return true;
}

QLabel *sheetSectionTitle(const QString &text, QWidget *parent) {
    auto *title = new QLabel(text, parent);
    title->setProperty("textRole", QStringLiteral("labelSmall"));
    QFont font = title->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: palette(highlight);"));
    return title;
}

QWidget *addSheetBody(QVBoxLayout *sheetLayout, QWidget *header) {
    // The layout must already be installed on the sheet widget, or there is no parent to take
    // here.
    QWidget *sheet = sheetLayout->parentWidget();
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    sheetLayout->setSpacing(0);
    sheetLayout->addWidget(header);
    auto *divider = new QFrame(sheet);
    divider->setFrameShape(QFrame::HLine);
    sheetLayout->addWidget(divider);
    auto *scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *column = new QWidget;
    // The layout goes on before setWidget, as QScrollArea requires; the scroll area then owns the
    // column, which is why it is created without a parent.
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(16, 8, 16, 16);
    columnLayout->setSpacing(6);
    scroll->setWidget(column);
    // The stretch gives the scroll area the height left over, so the header and divider stay put
    // while the column scrolls.
    sheetLayout->addWidget(scroll, 1);
    return column;
}

} // namespace pos
