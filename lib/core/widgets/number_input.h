#pragma once

// The one way a number or money field takes what a person types: the text stays exactly as typed
// while it is being edited, whatever the form's state says meanwhile and whether or not the window
// counts the field as focused; what it cannot take shows its message on a line kept under the
// field; the form asks `isValid()` or `check()` before it saves.

#include "core/utils/typed_number.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

class NumberInput final : public QObject {
    Q_OBJECT
public:
    // Reads `edit` by `rule` (the input keeps its parent); the message goes to `message`, whose
    // line stays reserved when there is none. No key is ever filtered out of the text.
    NumberInput(QLineEdit *edit, TypedNumberRule rule, QLabel *message = nullptr);

    // The input reading `edit`, if one does.
    static NumberInput *of(const QLineEdit *edit);

    QLineEdit *lineEdit() const { return edit_; }
    const TypedNumberRule &rule() const { return rule_; }
    // Another rule (the input currency changed, say): the text stays and is read again.
    void setRule(TypedNumberRule rule);
    // How a value is written into the text: when editing ends and for values from the form.
    // Without one the text is the plain digits ("1250.5") and what was typed is kept when editing
    // ends.
    void setFormatter(std::function<QString(double)> format);

    TypedNumber reading() const { return reading_; }
    std::optional<double> value() const { return reading_.value; }
    bool isValid() const { return reading_.isValid(); }
    // Typed into since editing last ended.
    bool isEditing() const { return editing_; }

    // A value from the form. The text is left as it is while it is being edited, while it is no
    // number, or when it already reads as that value.
    void setValue(std::optional<double> value);
    // Text from the form as a whole (a loaded record); editing counts as ended.
    void setText(const QString &text);
    // Shows the message now, also on a field nobody touched; true when the text is valid.
    bool check();
    QString messageText() const;

Q_SIGNALS:
    // After every edit by the person, with what the text now reads as.
    void edited(const TypedNumber &reading);
    // Editing ended (Return or the focus left) after an edit.
    void editingEnded(const TypedNumber &reading);

private:
    void read();
    void showMessage();
    QString formatted(double value) const;

    QLineEdit *edit_;
    QPointer<QLabel> message_;
    TypedNumberRule rule_;
    std::function<QString(double)> format_;
    TypedNumber reading_;
    bool editing_ = false;
};

// A number field on its own: the line edit with its message line under it.
class NumberField final : public QWidget {
    Q_OBJECT
public:
    explicit NumberField(TypedNumberRule rule, QWidget *parent = nullptr);

    NumberInput *input() const { return input_; }
    QLineEdit *lineEdit() const { return input_->lineEdit(); }
    QLabel *messageLabel() const { return message_; }
    std::optional<double> value() const { return input_->value(); }
    bool isValid() const { return input_->isValid(); }
    bool check() { return input_->check(); }
    void setValue(std::optional<double> value) { input_->setValue(value); }
    void setText(const QString &text) { input_->setText(text); }
    QString text() const;

private:
    QLabel *message_ = nullptr;
    NumberInput *input_ = nullptr;
};
