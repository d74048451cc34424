#pragma once

#include "feature/pos/printing/receipt_template_entity.h"

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QSize>
#include <QStringList>

#include <optional>

class QVBoxLayout;

namespace pos {

// The on-screen sketch of a receipt template, filled with fixed sample data.
namespace template_preview {

// "#RRGGBB" or "RRGGBB" (every "#" dropped) as an opaque colour; none for anything else.
std::optional<QColor> parseColor(const std::optional<QString> &text);

// Box sizes in logical pixels.
int logoBoxHeight(double logoHeightMm);
int qrSquareSide(double qrSizeMm);
QSize imageBoxSize(std::optional<double> widthMm, std::optional<double> heightMm);

// How one text row of an element is drawn.
struct TextRowStyle {
    double size = 9; // logical pixels
    int weight = 400;
    double lineHeight = 1.3; // multiple of the size
    std::optional<double> letterSpacing;
    bool serif = false; // else fixed width
    std::optional<QColor> color;
    double spaceAround = 1; // above and below, each
    TextAlignLabel alignment = TextAlignLabel::left;
    bool operator==(const TextRowStyle &) const = default;
};
TextRowStyle textRowStyle(const ReceiptTemplateElement &element, double baseSize);

// The sample rows of an element drawn as text, with their base size; none for the others.
struct SampleText {
    QStringList rows;
    double baseSize = 9;
};
std::optional<SampleText> sampleText(const ReceiptTemplateElement &element);

// The elements the sketch draws, top to bottom: with the logo on, the first logo element of the
// list (visible or not) first; then every visible element that is not a logo, in list order.
QList<ReceiptTemplateElement> drawnElements(const QList<ReceiptTemplateElement> &elements, bool showLogo);

} // namespace template_preview

// A dashed or dotted line along the middle of its strip, in mid grey.
class DashLinePainter final : public QWidget {
    Q_OBJECT
public:
    explicit DashLinePainter(bool dots, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool dots_;
};

// The preview pane: a 200-pixel paper sheet in a vertical scroll area, rebuilt by setTemplate.
class ReceiptTemplatePreview final : public QScrollArea {
    Q_OBJECT
public:
    explicit ReceiptTemplatePreview(QWidget *parent = nullptr);

    void setTemplate(const QList<ReceiptTemplateElement> &elements, bool showLogo, double logoHeightMm);
    // The paper; each drawn element is one child row named "preview_" and its type's name.
    QWidget *sheet() const { return sheet_; }

private:
    QWidget *elementRow(const ReceiptTemplateElement &element, double logoHeightMm);

    QWidget *sheet_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
};

} // namespace pos
