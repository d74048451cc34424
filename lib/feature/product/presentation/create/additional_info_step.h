#pragma once

// Step 3 of the creation wizard: key features and the search texts, with the photo analysis's
// suggestions (confidence, field marks, keyword chips, the alt text to copy).

#include "feature/product/presentation/create/create_step.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class WrapLayout;

namespace product {

class CField;
class CTextAreaField;

// Suggestions below this confidence are shown as doubtful.
inline constexpr int kSeoConfidenceThreshold = 60;

enum class SeoFieldMark { none, filled, suggested };
// " ✓" when the analysis filled `key`, else " ✦" when it has a suggestion for it, else nothing.
// `key` is one of "seo_title", "seo_description", "seo_keywords", "seo_alt_text".
SeoFieldMark seoFieldMark(const QString &key, const std::optional<ProductAnalysisResult> &result,
                          const QSet<QString> &filledKeys);
QString seoFieldLabel(const QString &label, SeoFieldMark mark);

struct SeoConfidenceCount {
    int high = 0;
    int low = 0;
    bool operator==(const SeoConfidenceCount &) const = default;
};
// Title, description and alt text where present, then every keyword; tags do not count.
SeoConfidenceCount seoConfidenceCount(const SeoSuggestions &suggestions, int threshold = kSeoConfidenceThreshold);
// The summary banner's text.
QString seoSummaryText(const SeoSuggestions &suggestions, int threshold = kSeoConfidenceThreshold);

// The keywords of a keyword text: split at ",", trimmed, empty pieces dropped, in order.
QStringList presentKeywords(const QString &text);
// The suggestion is already among `present`, whatever its case.
bool keywordTaken(const QString &suggestion, const QStringList &present);
// The keyword text after a tap on the chip `keyword`: the present keywords, then the chip, each
// only at its first occurrence (case ignored), joined with ", ".
QString keywordsWithChip(const QString &text, const QString &keyword);

enum class KeywordChipLook { taken, low, normal };
KeywordChipLook keywordChipLook(const AiTextSuggestion &suggestion, const QStringList &present,
                                int threshold = kSeoConfidenceThreshold);

class AdditionalInfoStep final : public CreateStep {
    Q_OBJECT
public:
    explicit AdditionalInfoStep(CreateStepCallbacks callbacks, QWidget *parent = nullptr);

    void render(const ProductCreateState &state, const CreateFieldErrors &fieldErrors) override;

    // The feature rows' inputs, in order.
    QList<QLineEdit *> featureInputs() const;
    QList<QPushButton *> featureRemoveButtons() const;
    QPushButton *addFeatureButton() const { return addFeature_; }
    CField *metaTitleField() const { return title_; }
    CTextAreaField *metaDescriptionField() const { return description_; }
    CField *keywordsField() const { return keywords_; }
    CField *altTextField() const { return altText_; }
    // Null while hidden.
    QWidget *summaryBanner() const;
    QWidget *altSuggestionRow() const;
    QList<QPushButton *> keywordChips() const;

private:
    void report(const QString &key, const Json &value) const;
    void renderFeatures(const Json &features);
    void renderMarks(const ProductCreateState &state);
    void renderSuggestions(const ProductCreateState &state, const QString &keywordText);

    QVBoxLayout *featureRows_ = nullptr;
    QList<QWidget *> featureRowWidgets_;
    QStringList features_;  // the list last drawn
    QPushButton *addFeature_ = nullptr;

    QVBoxLayout *banner_ = nullptr;  // holds the summary banner while shown
    CField *title_ = nullptr;
    CTextAreaField *description_ = nullptr;
    CField *keywords_ = nullptr;
    QWidget *chipsBox_ = nullptr;
    WrapLayout *chips_ = nullptr;
    CField *altText_ = nullptr;
    QVBoxLayout *altSuggestion_ = nullptr;  // holds the suggestion row while shown

    // What the suggestion controls were last drawn from.
    std::optional<SeoSuggestions> drawnSuggestions_;
    std::optional<QString> drawnKeywordText_;
    bool drawnOnce_ = false;
};

} // namespace product
