#pragma once

// The section card and the text fields every step of the product creation wizard lays its
// inputs out with. The fields keep what the seller types: a new value from the wizard reaches
// the editor only while it does not have the focus, and a number field's own edit never comes
// back into it from the wizard.

#include "core/utils/typed_number.h"

#include <QCheckBox>
#include <QChar>
#include <QFrame>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class NumberInput;

namespace product {

// A flat titled card with rounded corners and a thin outline: icon and title, the subtitle in a
// smaller muted style, then the held controls in order.
class CreateCard final : public QFrame {
    Q_OBJECT
public:
    CreateCard(QString title, QChar icon, QString subtitle, QWidget *parent = nullptr);
    void addControl(QWidget *control);
    QVBoxLayout *body() const { return body_; }

private:
    QVBoxLayout *body_ = nullptr;
};

// An on/off switch: a rounded track with its knob at the end that is on; the whole box takes the
// click.
class CreateSwitch final : public QCheckBox {
public:
    explicit CreateSwitch(const QString &name, QWidget *parent = nullptr);

protected:
    bool hitButton(const QPoint &point) const override;
    void paintEvent(QPaintEvent *event) override;
};

enum class CFieldKeyboard { text, integer, decimal };

struct CFieldOptions {
    QString label;
    std::optional<QString> hint;
    std::optional<QString> help;  // under the field
    CFieldKeyboard keyboard = CFieldKeyboard::text;
    std::optional<QChar> prefixIcon;  // a Material Icons glyph
    std::optional<QString> prefixText;
    QWidget *suffix = nullptr;  // taken over by the field
    std::optional<QSize> suffixMinimum;
    std::optional<QSize> suffixMaximum;
    // The text to show under the field after the seller's interactions, or none.
    std::function<std::optional<QString>(const QString &)> validator;
    // Shown but not editable (a value the form only displays).
    bool readOnly = false;
    // A number or money field: read by the one reader, its message on a line kept under it.
    std::optional<TypedNumberRule> number;
    // The text of a number when editing ends and for the wizard's values.
    std::function<QString(double)> numberFormat;
};

// A one-line field. `onChanged` gets the whole text after every edit by the seller, never after
// setValue.
class CField final : public QWidget {
    Q_OBJECT
public:
    CField(CFieldOptions options, QString value, std::function<void(const QString &)> onChanged,
           QWidget *parent = nullptr);

    // The wizard's value: shown when the field does not have the focus and differs from the text.
    void setValue(const QString &value);
    // A number field's value from the wizard: left out while the seller edits the field or when
    // the text already reads as it.
    void setNumber(std::optional<double> value);
    // The number field's reader; null for a text field.
    NumberInput *number() const { return number_; }
    // Shows the field's message now, as before a save; true when the text can be taken.
    bool checkNumber();
    // A value to read, not to type: no focus, no caret, a flat muted box without a border.
    void setReadOnly(bool on);
    bool isReadOnly() const;
    void setAiSuggested(bool on);
    void setError(bool on);
    bool aiSuggested() const { return aiSuggested_; }
    bool hasError() const { return error_; }

    QString text() const;
    QLineEdit *lineEdit() const { return edit_; }
    // The mark at the field's end now shown: "suffix", "error", "ai" or "" (none).
    QString endMark() const;
    // The validator's text under the field, empty when none is shown.
    QString validationText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();
    void validate();

    CFieldOptions options_;
    std::function<void(const QString &)> onChanged_;
    QFrame *box_ = nullptr;
    QLineEdit *edit_ = nullptr;
    QLabel *errorIcon_ = nullptr;
    QLabel *aiIcon_ = nullptr;
    QLabel *validation_ = nullptr;
    QWidget *messageLine_ = nullptr;  // a number field's kept line, holding `validation_`
    NumberInput *number_ = nullptr;
    bool aiSuggested_ = false;
    bool error_ = false;
};

// A multi-line field with a character counter; text beyond `maxLength` is cut.
class CTextAreaField final : public QWidget {
    Q_OBJECT
public:
    CTextAreaField(QString label, QString hint, QString value, int lines, int maxLength,
                   std::function<void(const QString &)> onChanged, QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setAiSuggested(bool on);
    bool aiSuggested() const { return aiSuggested_; }

    QString text() const;
    QPlainTextEdit *editor() const { return edit_; }
    QLabel *counter() const { return counter_; }

private:
    void restyle();
    void textEdited();

    int maxLength_;
    std::function<void(const QString &)> onChanged_;
    QPlainTextEdit *edit_ = nullptr;
    QLabel *aiIcon_ = nullptr;
    QLabel *counter_ = nullptr;
    bool aiSuggested_ = false;
    bool settingValue_ = false;
};

} // namespace product
