#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace product {

// The copy count of the print label sheet, 1 to 99: minus and plus buttons around a two-digit
// field. Typing reports each number as soon as it reads as one (clamped), leaving the text as
// typed; leaving the field or pressing enter rewrites it with the committed value.
class QuantityStepper final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMin = 1;
    static constexpr int kMax = 99;

    QuantityStepper(int value, std::function<void(int)> onChanged, QWidget *parent = nullptr);

    // A new value from the sheet: committed, and written into the field unless it already holds
    // that number. The buttons step from and follow the sheet's value.
    void setValue(int value);
    int value() const { return value_; }

    QLineEdit *field() const { return field_; }
    QToolButton *minusButton() const { return minus_; }
    QToolButton *plusButton() const { return plus_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int delta);
    void onTextChanged(const QString &text);
    void commit();
    void report(int value);
    void writeField(int value);
    void renderButtons();

    int value_;
    int committed_;
    std::function<void(int)> onChanged_;
    QLineEdit *field_ = nullptr;
    QToolButton *minus_ = nullptr;
    QToolButton *plus_ = nullptr;
};

} // namespace product
