#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

enum class TextInputKind { text, number, email, phone };

struct CustomTextFieldOptions {
    QString label;
    std::optional<QString> hint;
    // The error text to show under the field, or nothing when the value is fine.
    std::function<std::optional<QString>(const QString &)> validator;
    // One line edits in a line edit, more in a plain-text box of that many lines.
    int maxLines = 1;
    std::optional<TextInputKind> keyboardKind;
    QWidget *prefix = nullptr;
    QWidget *suffix = nullptr;
    std::function<void(const QString &)> onChanged;
    bool autofocus = false;
    bool enabled = true;
};

// A labelled form field in an outlined box with 8 px corners and 16 x 12 padding, the prefix
// and suffix marks inside the box, and the validator's error on a line kept under it.
class CustomTextField final : public QWidget {
    Q_OBJECT
public:
    explicit CustomTextField(CustomTextFieldOptions options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // The label over the box (a page that follows the language sets it again).
    QString label() const { return options_.label; }
    void setLabel(const QString &label);
    // Runs the validator and shows its error (or clears it); true when there is none.
    bool validate();
    std::optional<QString> errorText() const { return error_; }

    // Exactly one of the two exists, by maxLines.
    QLineEdit *lineEdit() const { return line_; }
    QPlainTextEdit *plainTextEdit() const { return plain_; }
    QWidget *editor() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyStyle();
    void recheckShownError();
    void setBoxState(const char *name, bool on);

    CustomTextFieldOptions options_;
    QLabel *label_ = nullptr;
    QFrame *box_ = nullptr;
    QLineEdit *line_ = nullptr;
    QPlainTextEdit *plain_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    std::optional<QString> error_;
    bool focusedOnce_ = false;
};
