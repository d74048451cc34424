#pragma once

// Helpers the variant section's sources share; not for other screens.

#include "feature/product/data/variant_edit_model.h"

#include <QChar>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

class QColor;
class QLabel;
class QPushButton;
class QWidget;

namespace product {
class PriceInputRule;
}

namespace product::variant_section_detail {

inline constexpr QChar kEditGlyph{0xE3C9};
inline constexpr QChar kRowDeleteGlyph{0xE872};
inline constexpr QChar kLayersGlyph{0xE53B};

// The editor's controls: a label without frame or background, the muted text style, a round
// button with a glyph, and an outlined or filled text button.
QLabel *plainLabel(const QString &text, const QString &name, const QString &style, QWidget *parent);
QString mutedCss(int px);
QPushButton *glyphButton(QChar glyph, const QString &name, const QString &tooltip, const QColor &color, QWidget *parent);
QPushButton *textButton(const QString &text, const QString &name, bool filled, QWidget *parent);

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
