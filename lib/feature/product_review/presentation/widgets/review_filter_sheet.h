#pragma once

#include "feature/product_review/domain/product_review.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QPushButton;

namespace product_review {

// The inbox's filter sheet: reply status, stars and photos only, on a working copy of the
// inbox's filter that "Apply filters" hands back.
class ReviewFilterSheet final : public QWidget {
    Q_OBJECT
public:
    // Opens the sheet; completes with the working filter after "Apply filters", with null when
    // the sheet was closed any other way.
    static QCoro::Task<FilterPtr> show(QWidget *context, FilterPtr filter);

    explicit ReviewFilterSheet(FilterPtr filter, QWidget *parent = nullptr);

    const FilterPtr &filter() const { return filter_; }
    QPushButton *statusChip(ReviewFilterStatus status) const;
    // `rating` none: the "All" chip.
    QPushButton *ratingChip(std::optional<int> rating) const;
    QCheckBox *photosSwitch() const { return photos_; }
    QPushButton *clearButton() const { return clear_; }
    QPushButton *applyButton() const { return apply_; }

Q_SIGNALS:
    void applied(FilterPtr filter);

private:
    void setFilter(FilterPtr filter);
    void sync();

    FilterPtr filter_;
    QList<QPair<ReviewFilterStatus, QPushButton *>> statusChips_;
    QList<QPair<std::optional<int>, QPushButton *>> ratingChips_;
    QCheckBox *photos_ = nullptr;
    QPushButton *clear_ = nullptr;
    QPushButton *apply_ = nullptr;
};

} // namespace product_review
