#include "feature/product/presentation/label/quantity_stepper.h"

#include "core/theme/app_theme.h"
#include "feature/product/presentation/label/label_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include <algorithm>

namespace product {

namespace {

int clampCopies(int value) { return std::clamp(value, QuantityStepper::kMin, QuantityStepper::kMax); }

std::optional<int> numberIn(const QString &text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QuantityStepper::QuantityStepper(int value, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent), value_(clampCopies(value)), committed_(value_), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("label_quantity"));
    const auto colors = AppColorScheme::light();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto button = [&](QChar glyph, const char *name) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(materialGlyphIcon(glyph, colors.primary, 18));
        b->setText(glyph == label_glyph::add ? QStringLiteral("+") : QStringLiteral("−"));
        b->setFixedSize(36, 36);
        return b;
    };
    minus_ = button(label_glyph::remove, "label_quantity_minus");
    plus_ = button(label_glyph::add, "label_quantity_plus");
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("label_quantity_field"));
    field_->setAlignment(Qt::AlignCenter);
    field_->setPlaceholderText(QStringLiteral("1"));
    field_->setMaxLength(2);
    field_->setInputMethodHints(Qt::ImhDigitsOnly);
    field_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), field_));
    field_->setFixedWidth(56);
    field_->setText(QString::number(value_));
    field_->installEventFilter(this);
    row->addWidget(minus_);
    row->addWidget(field_);
    row->addWidget(plus_);
    row->addStretch();
    connect(minus_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(plus_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(field_, &QLineEdit::textEdited, this, &QuantityStepper::onTextChanged);
    connect(field_, &QLineEdit::returnPressed, this, &QuantityStepper::commit);
    renderButtons();
}

void QuantityStepper::setValue(int value) {
    const int next = clampCopies(value);
    if (next == value_) return;
    value_ = next;
    committed_ = next;
    if (numberIn(field_->text()) != next) writeField(next);
    renderButtons();
}

bool QuantityStepper::eventFilter(QObject *watched, QEvent *event) {
    if (watched == field_ && event->type() == QEvent::FocusOut) commit();
    return QWidget::eventFilter(watched, event);
}

void QuantityStepper::step(int delta) {
    const int next = clampCopies(value_ + delta);
    committed_ = next;
    writeField(next);
    report(next);
}

void QuantityStepper::onTextChanged(const QString &text) {
    const auto number = numberIn(text);
    if (!number) return;
    const int next = clampCopies(*number);
    if (next == committed_) return;
    committed_ = next;
    report(next);
}

void QuantityStepper::commit() {
    const int next = clampCopies(numberIn(field_->text()).value_or(committed_));
    committed_ = next;
    if (field_->text() != QString::number(next)) writeField(next);
    report(next);
}

void QuantityStepper::report(int value) {
    if (onChanged_) onChanged_(value);
}

void QuantityStepper::writeField(int value) {
    field_->setText(QString::number(value));
    field_->setCursorPosition(field_->text().size());
}

void QuantityStepper::renderButtons() {
    minus_->setEnabled(value_ >= 2);
    plus_->setEnabled(value_ <= 98);
}

} // namespace product

#include "moc_quantity_stepper.cpp"
