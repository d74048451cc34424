/*
 * Shows a QR symbol, a notice in words, or nothing, depending on the text and on whether codes are
 * available. setCode and setDecoration store their input and lead to redraw(), which picks one of
 * the three and keeps the flags in step with what is on the label.
 */
#include "shared/qr_code_label.h"

#include "core/theme/app_theme.h"
#include "shared/symbol_codec.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

QrCodeLabel::QrCodeLabel(QWidget *parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    // The square is white on every theme, so the words keep a dark ink of their own.
    QPalette ink = palette();
    ink.setColor(QPalette::WindowText, AppColorScheme::light().onSurfaceVariant);
    setPalette(ink);
}

std::optional<QString> QrCodeLabel::unavailableText() {
    return codesUnavailable(QStringLiteral("platform_unavailable.showing_qr_codes"));
}

void QrCodeLabel::setDecoration(Decoration decoration) {
    decoration_ = std::move(decoration);
    // Before the first setCode there is nothing to paint over, so the decoration waits for it.
    if (drawn_) redraw();
}

void QrCodeLabel::setCode(const QString &text, int side, int margin, QrErrorCorrection level) {
    // drawn_ lets the first call through even when its values equal the defaults.
    if (drawn_ && text == code_ && side == side_ && margin == margin_ && level == level_) return;
    code_ = text;
    side_ = side;
    margin_ = margin;
    level_ = level;
    redraw();
}

void QrCodeLabel::redraw() {
    drawn_ = true;
    symbol_ = {};
    // An empty code needs no encoder, so it leaves the label blank instead of showing the notice.
    const std::optional<QString> unavailable = code_.isEmpty() ? std::nullopt : unavailableText();
    showsUnavailable_ = unavailable.has_value();
    // The words need space from the edge; the picture brings its own white margin.
    setMargin(showsUnavailable_ ? 12 : 0);
    if (unavailable) {
        setText(*unavailable);
        return;
    }
    if (!code_.isEmpty()) symbol_ = QrSymbol::render(code_, side_, margin_, level_);
    if (symbol_.isNull()) {
        clear();
        return;
    }
    // QImage shares its pixels until written to, so painting here leaves symbol_ undecorated.
    QImage shown = symbol_;
    if (decoration_) {
        QPainter painter(&shown);
        decoration_(painter, QRectF(shown.rect()));
    }
    setPixmap(QPixmap::fromImage(shown));
}

void QrCodeLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && showsUnavailable_) {
        if (const auto unavailable = unavailableText()) setText(*unavailable);
    }
}
