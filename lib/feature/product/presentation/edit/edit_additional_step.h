#pragma once

// Step 5 of the edit wizard: tags, the key features, and the search-engine title, description
// and keywords.

#include "feature/product/presentation/edit/edit_step.h"

#include <QList>
#include <QStringList>

class QPushButton;
class QVBoxLayout;

namespace product {

class CField;
class CTextAreaField;

class AdditionalEditStep final : public EditStep {
    Q_OBJECT
public:
    AdditionalEditStep(EditStepContext context, const Json &editData, QWidget *parent = nullptr);

    void render(const Json &editData) override;

    CField *tagsField() const { return tags_; }
    CField *newFeatureField() const { return newFeature_; }
    QPushButton *addFeatureButton() const { return addFeature_; }
    CField *seoTitleField() const { return seoTitle_; }
    CTextAreaField *seoDescriptionField() const { return seoDescription_; }
    CField *seoKeywordsField() const { return seoKeywords_; }
    // The features drawn, in order, and their remove buttons.
    QStringList shownFeatures() const { return features_; }
    QList<QPushButton *> featureRemoveButtons() const;

private:
    void addFeature();
    void removeFeature(qsizetype index);
    void showFeatures(const QStringList &features);

    CField *tags_ = nullptr;
    CField *newFeature_ = nullptr;
    QPushButton *addFeature_ = nullptr;
    CField *seoTitle_ = nullptr;
    CTextAreaField *seoDescription_ = nullptr;
    CField *seoKeywords_ = nullptr;
    QVBoxLayout *featureRows_ = nullptr;
    QList<QWidget *> featureRowWidgets_;
    QStringList features_;  // the list last drawn or written
    bool featuresDrawn_ = false;
};

} // namespace product
