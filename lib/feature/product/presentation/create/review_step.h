#pragma once

// Step 4 of the creation wizard: a read-only summary of what the seller entered, the images
// first, then basic information, pricing or variants, inventory, shipping and search texts.

#include "feature/product/presentation/create/create_step.h"

#include <QList>
#include <QString>

#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace product {

struct ReviewItem {
    QString labelKey;
    std::optional<QString> value;  // translated where it is a word; none: not shown
    bool operator==(const ReviewItem &) const = default;
};

struct ReviewGroup {
    QString titleKey;
    QList<ReviewItem> items;
    // The items with a value that is not empty; a group without any takes no space.
    QList<ReviewItem> shownItems() const;
    bool operator==(const ReviewGroup &) const = default;
};

// A group as the summaries draw it: a rounded outlined box, the title in small bold print in the
// primary colour, a divider, then `shown` as label and value rows.
QWidget *reviewGroupBox(const ReviewGroup &group, const QList<ReviewItem> &shown, QWidget *parent);
// The groups of the summary, in order, with every item the rules give (also those without a value).
QList<ReviewGroup> reviewGroups(const Json &productData);
// The image entries the summary shows, in order: picked files and texts not blank after trimming.
Json reviewImages(const Json &imagesRaw);

class ReviewStep final : public CreateStep {
    Q_OBJECT
public:
    static constexpr int kTileSide = 80;

    explicit ReviewStep(CreateStepCallbacks callbacks, QWidget *parent = nullptr);

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) override;

    QLabel *imagesHeading() const { return imagesHeading_; }
    // The image tiles now shown, in order.
    QList<QWidget *> imageTiles() const;

private:
    void renderImages(const Json &shown);
    void renderGroups(const QList<ReviewGroup> &groups);

    QLabel *imagesHeading_ = nullptr;
    QWidget *strip_ = nullptr;
    QHBoxLayout *tiles_ = nullptr;
    QVBoxLayout *groups_ = nullptr;
    std::optional<JsonValue> drawnImages_;
    std::optional<QList<ReviewGroup>> drawnGroups_;
};

} // namespace product
