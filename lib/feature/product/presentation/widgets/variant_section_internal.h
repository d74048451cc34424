#pragma once

// Helpers the variant section's sources share; not for other screens.

#include "feature/product/data/variant_edit_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

class QWidget;

namespace product {
class PriceInputRule;
}

namespace product::variant_section_detail {

// The server's id of a row, trimmed; "" for a row the server does not have.
QString backendId(const VariantEditModel &row);
// "size: M  ·  colour: Red", or "No attributes": how messages name a row.
QString attributeLine(const VariantEditModel &row);
// The failure's text as the seller reads it, without a leading "Exception: ".
QString failureText(const std::exception_ptr &failure);
// A price field's text for a stored amount: never empty, so a zero price reads as a number.
QString priceText(const PriceInputRule &rule, double usd);
// A stock field's text: whole units.
QString stockText(double stock);

// A deletion asked in a centred dialog: the confirm button in the error colour.
struct DeleteQuestion {
    QString dialogName;
    QString title;
    QString message;
    QString confirmText;
    QString cancelName;
    QString confirmName;
};
// True only when the confirm button was pressed; false when cancelled, dismissed or gone with
// its screen.
QCoro::Task<bool> askToDelete(QWidget *context, DeleteQuestion question);

} // namespace product::variant_section_detail
