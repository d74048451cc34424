#pragma once

#include "feature/product/domain/product_queries.h"

#include <QWidget>

#include <memory>

class QHBoxLayout;
class QPushButton;

namespace product {

class ProductListBloc;
struct ProductListState;

// The sort and the status in force, as chips in the list's header: the sort chip's close mark
// asks to drop the sort, "Clear all" to drop everything; the status chip cannot be removed by
// itself. With neither in force the row takes no space.
class ActiveFilterChips final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 36;

    explicit ActiveFilterChips(std::shared_ptr<ProductListBloc> list, QWidget *parent = nullptr);

    // Whether the list's state shows any chip (the header's height depends on it).
    static bool hasChips(const ProductListState &state);
    // What removing the sort chip applies: the query in force without its sort (and without the
    // fields the sheet never sets).
    static ProductListQuery withoutSort(const ProductListQuery &query);

    // Null when the chip is not shown.
    QPushButton *sortChip() const { return sortChip_; }
    QPushButton *sortChipClose() const { return sortClose_; }
    QPushButton *statusChip() const { return statusChip_; }
    QPushButton *clearAllButton() const { return clearAll_; }

Q_SIGNALS:
    void removeSortRequested();
    void clearAllRequested();

private:
    void render(const ProductListState &state);

    std::shared_ptr<ProductListBloc> list_;
    QHBoxLayout *row_ = nullptr;
    QPushButton *sortChip_ = nullptr;
    QPushButton *sortClose_ = nullptr;
    QPushButton *statusChip_ = nullptr;
    QPushButton *clearAll_ = nullptr;
};

} // namespace product
