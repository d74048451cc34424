#pragma once

#include "core/state/request_generation.h"
#include "feature/product/domain/product.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QLineEdit;
class QTimer;
class QVBoxLayout;

namespace product {
class ProductRepository;
}

namespace inventory {

// A bottom sheet that searches the catalogue by name or SKU and answers the product tapped.
class ProductSearchSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr int debounceMs = 300;

    explicit ProductSearchSheet(QWidget *parent = nullptr);

    // Opens the sheet above `context`: the tapped product, or none when it was dismissed.
    static QCoro::Task<std::optional<product::Product>> pick(QWidget *context);

    QLineEdit *searchField() const { return field_; }
    const QList<product::Product> &results() const { return results_; }
    bool isLoading() const { return loading_; }
    bool hasError() const { return error_.has_value(); }
    // Searches the field's text at once, as Retry does.
    void searchNow();

private:
    QCoro::Task<void> search(QString text);
    void render();
    void choose(const product::Product &product);

    std::shared_ptr<product::ProductRepository> repository_;
    QLineEdit *field_ = nullptr;
    QTimer *debounce_ = nullptr;
    QVBoxLayout *resultArea_ = nullptr;
    QList<product::Product> results_;
    bool loading_ = false;
    std::optional<QString> error_;
    // A newer search makes the answer of an older text stale.
    RequestGeneration generation_;
    std::shared_ptr<std::optional<product::Product>> chosen_ = std::make_shared<std::optional<product::Product>>();
};

} // namespace inventory
