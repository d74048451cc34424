#pragma once

#include "shared/qr_symbol.h"

#include <QImage>
#include <QLabel>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

// A QR symbol shown as a label's picture. Where the codes module cannot be loaded, the square
// says so in words, in the current language, rather than staying blank.
class QrCodeLabel : public QLabel {
    Q_OBJECT
public:
    // Painted over each symbol as it is drawn (a badge over its centre); `square` is the symbol's.
    using Decoration = std::function<void(QPainter &painter, const QRectF &square)>;

    explicit QrCodeLabel(QWidget *parent = nullptr);

    void setDecoration(Decoration decoration);
    // Shows the symbol of `text` as QrSymbol::render draws it; the same code at the same side
    // keeps the picture it has. An empty text, or one no symbol holds, leaves the square empty.
    void setCode(const QString &text, int side, int margin = 10, QrErrorCorrection level = QrErrorCorrection::medium);
    const QString &code() const { return code_; }
    // The symbol as drawn, without the decoration; null when none is shown.
    const QImage &symbol() const { return symbol_; }
    // True while the words stand in place of the symbol.
    bool showsUnavailable() const { return showsUnavailable_; }

    // Why no QR code can be shown on this system, in the current language; none while the codes
    // module is there.
    static std::optional<QString> unavailableText();

protected:
    void changeEvent(QEvent *event) override;

private:
    void redraw();

    QString code_;
    int side_ = 0;
    int margin_ = 10;
    QrErrorCorrection level_ = QrErrorCorrection::medium;
    QImage symbol_;
    Decoration decoration_;
    bool drawn_ = false;
    bool showsUnavailable_ = false;
};
