/*
 * Supplies a validated quantity field, a submit button that shows a spinner, and the scrolling
 * page layout. The field uses quantityMessage as its validator, and the button paints its ring
 * from an animation that setBusy() starts and stops. buildStockPage() takes over a form that
 * already exists and places it inside the page.
 */
#include "feature/inventory/presentation/stock_form_parts.h"

#include "core/i18n/i18n.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "feature/inventory/domain/stock_in_input.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace inventory::stock_form {

// The number rule speaks first, so its more exact message wins. stockInQuantityError then only
// decides whether something is wrong, and the wording is chosen here by whether the text is empty.
std::optional<QString> quantityMessage(const QString &text) {
    if (const auto refused = readTypedNumber(text, stockQuantityRule()).error) return refused;
    if (!stockInQuantityError(text)) return std::nullopt;
    return text.isEmpty() ? i18n(QStringLiteral("stock_move.errors.quantity_required"))
                          : i18n(QStringLiteral("stock_move.errors.positive_number"));
}

CustomTextField *quantityField(QWidget *parent) {
    auto *field = new CustomTextField({.label = i18n(QStringLiteral("stock_move.fields.quantity")),
                                       .validator = quantityMessage,
                                       .keyboardKind = TextInputKind::number},
                                      parent);
    field->setObjectName(QStringLiteral("stockQuantity"));
    new NumberInput(field->lineEdit(), stockQuantityRule());
    return field;
}

// The base class is initialised before text_, so it gets the text before the move empties the
// parameter.
SubmitButton::SubmitButton(QString text, QWidget *parent) : QPushButton(text, parent), text_(std::move(text)) {
    setProperty("variant", QStringLiteral("filled"));
    setMinimumHeight(48);
    spin_ = new QVariantAnimation(this);
    spin_->setStartValue(0);
    spin_->setEndValue(360);
    spin_->setDuration(900);
    // Repeats until stopped; each value from 0 to 360 is an angle in degrees and asks for a
    // repaint, one turn taking 900 ms.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

// text_ keeps the caption while the button shows none, so leaving the busy state can restore it.
// Repeating the same value is harmless: starting a running animation does nothing.
void SubmitButton::setBusy(bool busy) {
    busy_ = busy;
    setEnabled(!busy);
    setText(busy ? QString() : text_);
    if (busy) spin_->start();
    else spin_->stop();
}

void SubmitButton::paintEvent(QPaintEvent *event) {
    QPushButton::paintEvent(event);
    if (!busy_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::ButtonText), 2, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);  // 20 by 20 with the stroke
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus makes the
    // ring turn clockwise. At 90 degrees the start is -1440, and the span of 4320 draws three
    // quarters of a circle.
    painter.drawArc(ring, -spin_->currentValue().toInt() * 16, 270 * 16);
}

void buildStockPage(QWidget *page, const QString &title, QWidget *form) {
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(title, {}, nullptr, page));
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(16, 16, 16, 24);  // no on-screen keyboard on the desktop
    // The form may arrive as a child of the page; from here the scrolled body owns it.
    form->setParent(body);
    bodyColumn->addWidget(form);
    bodyColumn->addStretch(1);
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
}

} // namespace inventory::stock_form

#include "moc_stock_form_parts.cpp"
