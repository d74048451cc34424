#pragma once

#include <QWidget>

#include <functional>

class NumberInput;
class QLabel;
class QLineEdit;
class QToolButton;

namespace product {

// The copy count of the print label sheet, 1 to 99: minus and plus buttons around a field read by
// the shared number input. Typing reports each count as soon as the text reads as one, leaving the
// text as typed; a text that is no count (0, 100, -2, letters) keeps its message under the field
// and reports nothing until it is mended. Leaving the field or pressing enter writes a count
// plainly, and an emptied field gets the committed count back.
class QuantityStepper final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMin = 1;
    static constexpr int kMax = 99;

    QuantityStepper(int value, std::function<void(int)> onChanged, QWidget *parent = nullptr);

    // A new value from the sheet: committed, and written into the field unless the field is being
    // typed into, already holds that number or holds what is no count. The buttons step from and
    // follow the sheet's value.
    void setValue(int value);
    int value() const { return value_; }
    // False while the text is no count: printing waits for it to be mended.
    bool isValid() const;

    QLineEdit *field() const { return field_; }
    QLabel *messageLabel() const { return message_; }
    QToolButton *minusButton() const { return minus_; }
    QToolButton *plusButton() const { return plus_; }

Q_SIGNALS:
    // The text became a count or stopped being one.
    void validityChanged(bool valid);

private:
    void step(int delta);
    void onEdited();
    void commit();
    void report(int value);
    void writeField(int value);
    void renderButtons();

    int value_;
    int committed_;
    std::function<void(int)> onChanged_;
    QLineEdit *field_ = nullptr;
    QLabel *message_ = nullptr;
    NumberInput *input_ = nullptr;
    bool valid_ = true;
    QToolButton *minus_ = nullptr;
    QToolButton *plus_ = nullptr;
};

} // namespace product
