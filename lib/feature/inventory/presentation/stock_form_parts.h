#pragma once

#include <QDate>
#include <QPushButton>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class CustomTextField;
class QVariantAnimation;
class QWidget;

// Pieces the stock-in and stock-out forms share.
namespace inventory::stock_form {

// "Quantity *": keeps only digits as typed; on submission empty or below 1 gives its message.
CustomTextField *quantityField(QWidget *parent);
// The field's messages: "Quantity is required", "Must be a positive number", or none.
std::optional<QString> quantityMessage(const QString &text);

// A form's submit button: disabled with a small spinning ring instead of its text while busy.
class SubmitButton final : public QPushButton {
    Q_OBJECT
public:
    SubmitButton(QString text, QWidget *parent);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString text_;
    bool busy_ = false;
    QVariantAnimation *spin_ = nullptr;
};

// Puts `form` below the page's app bar in a scrolling column with a margin of 16 (24 at the bottom).
void buildStockPage(QWidget *page, const QString &title, QWidget *form);

} // namespace inventory::stock_form
