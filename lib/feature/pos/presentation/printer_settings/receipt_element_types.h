#pragma once

#include "feature/pos/printing/receipt_template_entity.h"

#include <QChar>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace pos {

// What the template screens call an element type.
QString receiptElementLabel(ReceiptElementType type);
// The type's glyph in the Material Icons font.
QChar receiptElementIconGlyph(ReceiptElementType type);
// The elements in `order`, equal orders kept as listed.
QList<ReceiptTemplateElement> sortedByOrder(QList<ReceiptTemplateElement> elements);
// The line a list row shows under an element's name: its input value when not empty, else its
// custom text.
std::optional<QString> elementRowValue(const ReceiptTemplateElement &element);
// Shows the image file scaled to fit `box`; false when there is none or it does not decode.
bool showImageFileIn(QLabel *box, const std::optional<QString> &path);
// A group title of the template sheets: small, bold, spaced, in the primary colour.
QLabel *sheetSectionTitle(const QString &text, QWidget *parent);
// Fills a template sheet: `header`, a divider and a scrolling column, which it gives back.
QWidget *addSheetBody(QVBoxLayout *sheetLayout, QWidget *header);

} // namespace pos
