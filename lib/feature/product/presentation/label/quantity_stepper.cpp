/*
 * Lets the user type or step a copy count and passes it to a callback. value_ is the count last
 * set by the owner, while committed_ is the one last accepted from either side. Buttons and typing
 * change only committed_, so the owner has to hand the reported count back through setValue()
 * before the buttons step on from it.
 */
#include "feature/product/presentation/label/quantity_stepper.h"

#include "core/theme/app_theme.h"
#include "core/widgets/number_input.h"
#include "feature/product/presentation/label/label_controls.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace product {

namespace {

int clampCopies(int value) { return std::clamp(value, QuantityStepper::kMin, QuantityStepper::kMax); }

} // namespace

// The starting count is clamped too, so 150 starts as 99. committed_ can copy value_ because
// value_ is declared first in the class.
QuantityStepper::QuantityStepper(int value, std::function<void(int)> onChanged, QWidget *parent)
    : QWidget(parent), value_(clampCopies(value)), committed_(value_), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("label_quantity"));
    const auto colors = AppColorScheme::light();
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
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
    field_->setFixedWidth(56);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("label_quantity_message"));
    input_ = new NumberInput(field_, {.decimals = 0, .minimum = double(kMin), .maximum = double(kMax)}, message_);
    input_->setText(QString::number(value_));
    grid->addWidget(minus_, 0, 0);
    grid->addWidget(field_, 0, 1);
    grid->addWidget(plus_, 0, 2);
    grid->addWidget(message_, 1, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    connect(minus_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(plus_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(input_, &NumberInput::edited, this, [this] { onEdited(); });
    connect(input_, &NumberInput::editingEnded, this, [this] { commit(); });
    renderButtons();
}

bool QuantityStepper::isValid() const { return input_->isValid(); }

void QuantityStepper::setValue(int value) {
    const int next = clampCopies(value);
    // Compared with value_, not committed_: after 5 is typed, the owner's setValue(5) must still
    // get through, or the buttons would step from the old count.
    if (next == value_) return;
    value_ = next;
    committed_ = next;
    // A text that is being typed or is no count stays as it is.
    input_->setValue(next);
    renderButtons();
}

void QuantityStepper::step(int delta) {
    const int next = clampCopies(value_ + delta);
    // Set before the field is rewritten, so an edit signal raised by the rewrite would find the
    // same count and not report it twice.
    committed_ = next;
    writeField(next);
    report(next);
}

void QuantityStepper::onEdited() {
    // With 3 committed, typing 1 and then 12 reports both; text that reads as the committed count
    // again reports nothing.
    if (const auto count = input_->value(); count && input_->isValid() && int(*count) != committed_) {
        committed_ = int(*count);
        report(committed_);
    }
    if (valid_ != input_->isValid()) {
        valid_ = input_->isValid();
        Q_EMIT validityChanged(valid_);
    }
}

void QuantityStepper::commit() {
    if (!input_->isValid()) return;  // the message stays until the count is mended
    // An emptied field yields no count, so committed_ keeps its last one and is written back
    // below.
    if (const auto count = input_->value()) committed_ = int(*count);
    if (field_->text() != QString::number(committed_)) writeField(committed_);
    report(committed_);
}

void QuantityStepper::report(int value) {
    if (onChanged_) onChanged_(value);
}

void QuantityStepper::writeField(int value) {
    input_->setText(QString::number(value));
    field_->setCursorPosition(field_->text().size());
    input_->check();
    // A count written here lies within 1 to 99, so listeners waiting on an invalid text are
    // released.
    if (!valid_) {
        valid_ = true;
        Q_EMIT validityChanged(true);
    }
}

void QuantityStepper::renderButtons() {
    // The literals are kMin + 1 and kMax - 1 and have to move with those limits.
    minus_->setEnabled(value_ >= 2);
    plus_->setEnabled(value_ <= 98);
}

} // namespace product

#include "moc_quantity_stepper.cpp"
