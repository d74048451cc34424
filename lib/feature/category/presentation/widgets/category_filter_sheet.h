#pragma once

#include "core/enums/shared_enums.h"
#include "feature/category/domain/category_requests.h"

#include <QMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QPushButton;

namespace category {

// Status, sort field and sort order of the store category list, on a working copy of the list's
// query that always asks for store categories. "Reset" answers the default query at once;
// "Apply" answers the working copy.
class CategoryFilterSheet final : public QWidget {
    Q_OBJECT
public:
    explicit CategoryFilterSheet(CategoryListQuery query, QWidget *parent = nullptr);

    // A centred dialog on desktop-wide windows, a bottom sheet otherwise; the applied query, or
    // none when the sheet was dismissed.
    static QCoro::Task<std::optional<CategoryListQuery>> open(QWidget *context, CategoryListQuery query);

    const CategoryListQuery &workingQuery() const { return working_; }
    QPushButton *statusChip(Status status) const { return statusChips_.value(status); }
    QComboBox *sortField() const { return sortField_; }
    QPushButton *ascendingChip() const { return ascending_; }
    QPushButton *descendingChip() const { return descending_; }
    QPushButton *resetButton() const { return reset_; }
    QPushButton *applyButton() const { return apply_; }

private:
    void sync();

    CategoryListQuery working_;
    QMap<Status, QPushButton *> statusChips_;
    QComboBox *sortField_ = nullptr;
    QPushButton *ascending_ = nullptr;
    QPushButton *descending_ = nullptr;
    QPushButton *reset_ = nullptr;
    QPushButton *apply_ = nullptr;
};

} // namespace category
