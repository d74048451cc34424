#pragma once

// Step 0's first card: the photo the analysis reads, its progress, its failure with a retry, and
// what it detected.

#include "feature/product/presentation/create/create_step.h"
#include "feature/product/presentation/create/product_images_card.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace product {

class AnalysisDetailsCard;
class AnalysisProgressChecklist;
class CreateCard;

// The analysis photo in a box of aspect 1.6 with corners of 12.
class AnalysisPhotoPreview final : public MediaPreview {
    Q_OBJECT
public:
    AnalysisPhotoPreview(JsonValue photo, std::function<void()> onRetry, QWidget *parent = nullptr);

    const Json &photo() const { return item(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
};

class AnalysisPhotoCard final : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisPhotoCard(CreateStepCallbacks callbacks, QWidget *parent = nullptr);

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors);

    // The photo the card shows: "analysis_image_file" when it holds a picked file, else the first
    // image; none without either.
    static std::optional<Json> analysisPhoto(const ProductCreateState &state);

    QPushButton *emptyArea() const { return empty_; }
    QLabel *emptyTitle() const { return emptyTitle_; }
    AnalysisPhotoPreview *preview() const { return preview_; }
    QPushButton *replaceButton() const { return replace_; }
    QPushButton *removeButton() const { return remove_; }
    AnalysisProgressChecklist *checklist() const { return checklist_; }
    // The failure strip's text; empty while hidden.
    QString errorText() const;
    QPushButton *retryButton() const { return retry_; }
    AnalysisDetailsCard *detailsCard() const;

private:
    void retryAnalysis();

    CreateStepCallbacks callbacks_;
    std::optional<ProductCreateState> shown_;
    CreateCard *card_ = nullptr;
    QPushButton *empty_ = nullptr;
    QLabel *emptyTitle_ = nullptr;
    QWidget *previewBox_ = nullptr;
    QPointer<AnalysisPhotoPreview> preview_;
    QPushButton *replace_ = nullptr;
    QPushButton *remove_ = nullptr;
    QWidget *replaceSpinner_ = nullptr;
    AnalysisProgressChecklist *checklist_ = nullptr;
    QWidget *errorStrip_ = nullptr;
    QLabel *errorLabel_ = nullptr;
    QPushButton *retry_ = nullptr;
    QPointer<AnalysisDetailsCard> details_;
    bool analyzing_ = false;
};

} // namespace product
