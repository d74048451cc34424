#pragma once

// What the variant sheet's sources share; not for other screens.

#include <QChar>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace product::edit_variant_sheet_detail {

inline constexpr const char *kSheetLog = "[EditVariantSheet]";
inline constexpr int kImageBoxHeight = 110;

QString vtext(const char *key);
// A hidden line in the error colour, shown when it has a message.
QLabel *errorText(const QString &name, QWidget *parent);
// A chip that adds the preset attribute `name`.
QPushButton *presetChip(const QString &name, QWidget *parent);

} // namespace product::edit_variant_sheet_detail
