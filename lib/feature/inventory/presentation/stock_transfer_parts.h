#pragma once

#include "feature/inventory/domain/stock_requests.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CustomTextField;
class QComboBox;
class QLabel;
class QPushButton;

// The pieces of the stock transfer page: its drop-down fields, a small spinner and the line dialog.
namespace inventory::transfer_parts {

// A whole number of at least 1 read by the one reader ("1,000" is 1000); none for anything else.
std::optional<int> lineQuantity(const QString &text);
// The quantity field's message: the reader's, "Required" or "Must be at least 1"; none when valid.
std::optional<QString> lineQuantityMessage(const QString &text);

// A labelled drop-down whose choices each stand for an id, with its check's message under it.
class Dropdown final : public QWidget {
    Q_OBJECT
public:
    using Choice = std::pair<QString, QString>;  // shown text, id
    Dropdown(QString label, QWidget *parent);

    void setChoices(const QList<Choice> &choices);
    // Shows the choice of `id`, or nothing when no choice stands for it.
    void setValue(const std::optional<QString> &id);
    // The id of the choice shown.
    std::optional<QString> value() const;
    void setCheck(std::function<std::optional<QString>(const std::optional<QString> &)> check) { check_ = std::move(check); }
    // Runs the check on the value shown and puts its message under the field; true when there is none.
    bool validate();
    std::optional<QString> errorText() const { return error_; }
    void setBusy(bool busy);
    bool isBusy() const;

    QComboBox *box() const { return box_; }
    // A choice the user made, by its id.
    std::function<void(const QString &)> onChanged;

private:
    QComboBox *box_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QWidget *spinner_ = nullptr;
    std::function<std::optional<QString>(const std::optional<QString> &)> check_;
    std::optional<QString> error_;
};

// The dialog of one line: the quantity and the optional variant id of `productId`.
class LineDialog final : public QWidget {
    Q_OBJECT
public:
    LineDialog(std::optional<StockTransferItem> line, QString productId, QString sku, QString name, QWidget *parent = nullptr);

    // Opens it above `context`: the line saved, or none when it was cancelled or dismissed.
    static QCoro::Task<std::optional<StockTransferItem>> ask(QWidget *context, std::optional<StockTransferItem> line,
                                                             QString productId, QString sku, QString name);

    CustomTextField *quantityField() const { return quantity_; }
    CustomTextField *variantField() const { return variant_; }
    QPushButton *saveButton() const { return save_; }
    QPushButton *cancelButton() const { return cancel_; }
    // Closes with the line when the quantity reads as one; otherwise stays as it is.
    void save();

private:
    QString productId_;
    CustomTextField *quantity_ = nullptr;
    CustomTextField *variant_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *cancel_ = nullptr;
    std::shared_ptr<std::optional<StockTransferItem>> saved_ = std::make_shared<std::optional<StockTransferItem>>();
};

} // namespace inventory::transfer_parts
