#pragma once

#include "feature/pos/domain/entities/pos_records.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pos {

class CartCubit;
class CustomerCubit;
struct CustomerState;

// Finds a loyalty customer by phone or name and attaches the chosen one to the sale. The search
// lives in the caller's CustomerCubit, which outlives the dialog.
class CustomerLookupDialog final : public QWidget {
    Q_OBJECT
public:
    CustomerLookupDialog(std::shared_ptr<CustomerCubit> customers, std::shared_ptr<CartCubit> cart,
                         QWidget *parent = nullptr);

    // Shows it over the window of `context` (a tap outside closes it) and completes when it closes.
    static QCoro::Task<> show(QWidget *context, std::shared_ptr<CustomerCubit> customers, std::shared_ptr<CartCubit> cart);
    using QWidget::show;

    // The circle's letter: the name's first character in upper case, "?" for an empty name.
    static QString initialOf(const QString &name);
    // Phone, tier and points, those present, joined by " · ".
    static QString subtitleOf(const PosCustomerEntity &customer);

    QLineEdit *phoneField() const { return phone_; }
    QLineEdit *nameField() const { return name_; }
    QPushButton *searchButton() const { return search_; }
    QWidget *resultArea() const { return results_; }

private:
    void search();
    void link(const PosCustomerEntity &customer);
    void render(const CustomerState &state);

    std::shared_ptr<CustomerCubit> customers_;
    std::shared_ptr<CartCubit> cart_;
    QLineEdit *phone_ = nullptr;
    QLineEdit *name_ = nullptr;
    QPushButton *search_ = nullptr;
    QWidget *results_ = nullptr;
    QVBoxLayout *resultsLayout_ = nullptr;
};

} // namespace pos
