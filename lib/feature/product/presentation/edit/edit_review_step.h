#pragma once

// Step 6 of the edit wizard: a read-only summary of the edit data in titled groups.

#include "feature/product/presentation/create/review_step.h"
#include "feature/product/presentation/edit/edit_step.h"

#include <QList>

#include <optional>

class QVBoxLayout;

namespace product {

// The summary's groups, in order, each with the rows its rules keep (a group may have none).
QList<ReviewGroup> editReviewGroups(const Json &editData);

class ReviewEditStep final : public EditStep {
    Q_OBJECT
public:
    ReviewEditStep(EditStepContext context, const Json &editData, QWidget *parent = nullptr);

    void render(const Json &editData) override;

    // The group boxes now shown, in order.
    QList<QWidget *> groupBoxes() const;

private:
    QVBoxLayout *groups_ = nullptr;
    std::optional<QList<ReviewGroup>> drawn_;
};

} // namespace product
