#pragma once

// The card, rows, chips and badges that every section of the product detail body draws with.

#include "core/enums/shared_enums.h"
#include "shared/wrap_layout.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLayout>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace product {

using ::WrapLayout;

namespace detail_icon {
inline constexpr QChar sold{0xE8CC};
inline constexpr QChar rating{0xE838};
inline constexpr QChar stock{0xE1DB};
inline constexpr QChar reviews{0xE560};
inline constexpr QChar overview{0xE88E};
inline constexpr QChar pricing{0xE227};
inline constexpr QChar shipping{0xE558};
inline constexpr QChar additional{0xE896};
inline constexpr QChar description{0xE873};
inline constexpr QChar media{0xE413};
inline constexpr QChar shop{0xE8C9};
inline constexpr QChar place{0xE55F};
inline constexpr QChar copy{0xE14D};
inline constexpr QChar check{0xE5CA};
inline constexpr QChar cross{0xE5CD};
inline constexpr QChar trend{0xE8E5};
inline constexpr QChar globe{0xE80B};
inline constexpr QChar back{0xE5C4};
} // namespace detail_icon

// A flat card with a thin outline: the icon and the semibold title, then the section's content.
class ProductDetailCard : public QFrame {
    Q_OBJECT
public:
    ProductDetailCard(const QString &title, QChar icon, QWidget *parent = nullptr);

    QString title() const { return title_; }
    // Where the section puts its rows.
    QVBoxLayout *content() const { return content_; }
    // Removes every row, so the section can draw itself again.
    void clearContent();

private:
    QString title_;
    QVBoxLayout *content_ = nullptr;
};

QColor primaryColor();
QColor mutedTextColor();
// A QColor as a style sheet colour with the given opacity (0..1).
QString cssColor(const QColor &color, double alpha = 1.0);
QLabel *iconLabel(QChar glyph, int size, const QColor &color, QWidget *parent);
QFrame *detailDivider(QWidget *parent);
QLabel *smallHeading(const QString &text, QWidget *parent);

// Small muted label above the value; the trailing control at the row's right end.
QWidget *infoRow(const QString &label, const QString &value, QWidget *trailing, QWidget *parent);
// Small muted label above the semibold value.
QWidget *labelValue(const QString &label, const QString &value, std::optional<QColor> valueColor, QWidget *parent);
QWidget *flagChip(const QString &label, bool on, QWidget *parent);
QLabel *stockBadge(qint64 quantity, QWidget *parent);
QLabel *statusBadge(ProductStatus status, QWidget *parent);
QLabel *ecommerceStatusBadge(EcommerceStatus status, QWidget *parent);
QLabel *discountBadge(int percent, QWidget *parent);
QWidget *marginChip(double marginPercent, QWidget *parent);
QWidget *statTile(QChar glyph, const QString &value, const QString &label, const QColor &color, QWidget *parent);
// The text cut to at most `maxLines` lines of `width` (line breaks in the text count), the last
// one ending in an ellipsis when something was cut.
QString elideToLines(const QString &text, const QFont &font, int width, int maxLines);

} // namespace product
