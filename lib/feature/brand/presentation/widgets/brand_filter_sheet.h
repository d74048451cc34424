#pragma once

#include "core/enums/shared_enums.h"
#include "feature/brand/domain/brand_requests.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QComboBox;
class QPushButton;

namespace brand {

// The status filter of the brand list. Choosing only changes the sheet's choice; "Apply" answers
// the list's query with that status (none for all) and closes it.
class BrandFilterSheet final : public QWidget {
    Q_OBJECT
public:
    explicit BrandFilterSheet(BrandListQuery query, QWidget *parent = nullptr);

    // A centred dialog on desktop-wide windows, a bottom sheet otherwise; the applied query, or
    // none when the sheet was closed another way.
    static QCoro::Task<std::optional<BrandListQuery>> open(QWidget *context, BrandListQuery query);

    const std::optional<Status> &chosenStatus() const { return chosen_; }
    // Its entries: "common.status.all" (no status), then active, inactive and pending.
    QComboBox *statusBox() const { return statusBox_; }
    QPushButton *applyButton() const { return apply_; }

private:
    BrandListQuery query_;
    std::optional<Status> chosen_;
    QComboBox *statusBox_ = nullptr;
    QPushButton *apply_ = nullptr;
};

} // namespace brand
