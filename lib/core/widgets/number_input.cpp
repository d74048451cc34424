#include "core/widgets/number_input.h"

#include "core/utils/money_formatter.h"
#include "core/widgets/reserved_line.h"
#include "core/widgets/retranslate.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

NumberInput::NumberInput(QLineEdit *edit, TypedNumberRule rule, QLabel *message)
    : QObject(edit), edit_(edit), message_(message), rule_(rule) {
    edit_->setValidator(nullptr);
    edit_->setInputMethodHints(rule_.decimals > 0 && !rule_.riel ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    if (message_) {
        message_->setProperty("textRole", QStringLiteral("fieldError"));
        message_->setWordWrap(true);
        // The line is there with or without a message, so nothing below it moves, whatever font
        // the theme gives it when it is polished.
        reserveMessageLine(message_);
    }
    read();
    // A message on show is read again in the new language.
    onLanguageChange(edit_, [self = QPointer<NumberInput>(this)] {
        if (!self) return;
        self->read();
        if (!self->messageText().isEmpty()) self->showMessage();
    });
    // Text the form puts in is read too, but only what the person types counts as editing.
    connect(edit_, &QLineEdit::textChanged, this, [this] { read(); });
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        editing_ = true;
        read();
        showMessage();
        Q_EMIT edited(reading_);
    });
    connect(edit_, &QLineEdit::editingFinished, this, [this] {
        if (!editing_) return;
        editing_ = false;
        if (reading_.value && format_) {
            const QString text = formatted(*reading_.value);
            if (text != edit_->text()) edit_->setText(text);
        }
        read();
        showMessage();
        Q_EMIT editingEnded(reading_);
    });
}

NumberInput *NumberInput::of(const QLineEdit *edit) {
    return edit ? edit->findChild<NumberInput *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void NumberInput::setRule(TypedNumberRule rule) {
    if (rule == rule_) return;
    rule_ = rule;
    read();
    if (!messageText().isEmpty() || !reading_.isValid()) showMessage();
}

void NumberInput::setFormatter(std::function<QString(double)> format) { format_ = std::move(format); }

QString NumberInput::formatted(double value) const {
    if (format_) return format_(value);
    // The digits as typed would give them: no grouping, no trailing zeros.
    QString text = MoneyFormatter::formatNumber(value, rule_.riel ? 0 : std::max(0, rule_.decimals)).remove(u',');
    if (text.contains(u'.')) {
        while (text.endsWith(u'0')) text.chop(1);
        if (text.endsWith(u'.')) text.chop(1);
    }
    return text;
}

void NumberInput::setValue(std::optional<double> value) {
    // Text that is no number stays until the person mends it; no value of the form replaces it.
    if (editing_ || !reading_.isValid()) return;
    // The form's value is what the text reads as (none also for text that is no number): the
    // text stays as it is.
    const auto same = [](std::optional<double> a, std::optional<double> b) {
        if (a.has_value() != b.has_value()) return false;
        return !a || MoneyFormatter::roundTo(*a, 6) == MoneyFormatter::roundTo(*b, 6);
    };
    if (same(reading_.value, value)) return;
    if (value && !std::isfinite(*value)) value.reset();
    const QString text = value ? formatted(*value) : QString();
    if (text != edit_->text()) edit_->setText(text);
    read();
    if (!messageText().isEmpty()) showMessage();
}

void NumberInput::setText(const QString &text) {
    editing_ = false;
    if (text != edit_->text()) edit_->setText(text);
    read();
    if (!messageText().isEmpty()) showMessage();
}

bool NumberInput::check() {
    read();
    showMessage();
    return reading_.isValid();
}

QString NumberInput::messageText() const { return message_ ? message_->text() : QString(); }

void NumberInput::read() { reading_ = readTypedNumber(edit_->text(), rule_); }

void NumberInput::showMessage() {
    const QString text = reading_.error.value_or(QString());
    edit_->setProperty("invalid", reading_.error.has_value());
    if (message_ && message_->text() != text) message_->setText(text);
}

NumberField::NumberField(TypedNumberRule rule, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *edit = new QLineEdit(this);
    column->addWidget(edit);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("numberFieldMessage"));
    column->addWidget(message_);
    input_ = new NumberInput(edit, rule, message_);
}

QString NumberField::text() const { return lineEdit()->text(); }
