/*
 * Draws one step of the create form from a state and sends the user's edits out again as a key and
 * a new value. The constructor builds the fixed controls with empty places for the feature rows,
 * the banner, the keyword chips and the alt text row, and render() fills these. Button and chip
 * handlers draw nothing themselves: they work out the new value from what was last drawn, pass it
 * to report(), and the result appears when render() is called with a state that holds it. The free
 * functions decide marks, counts and keyword texts without touching a widget, so the drawing code
 * only has to show their answers.
 */
#include "feature/product/presentation/create/additional_info_step.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "feature/product/presentation/create/create_look.h"
#include "core/widgets/icon_font.h"
#include "feature/product/data/product_json_readers.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace product {

namespace additional_step_detail {

namespace seo_glyph {
// Code points in the icon font's private use range. Each fits in 16 bits, so a single QChar is
// enough for a glyph.
inline constexpr QChar checklist{0xE6B1};
inline constexpr QChar search{0xE8B6};
inline constexpr QChar title{0xE264};
inline constexpr QChar key{0xE73C};
inline constexpr QChar image{0xE3F4};
inline constexpr QChar check{0xE86C};   // check_circle
inline constexpr QChar remove{0xE15D};  // remove_circle_outline
inline constexpr QChar add{0xE145};
inline constexpr QChar sparkle{0xE65F};  // auto_awesome
inline constexpr QChar bulb{0xE0F0};     // lightbulb
inline constexpr QChar warning{0xF083};  // warning_amber
} // namespace seo_glyph

// There are two levels of "nothing" here: a null pointer means the key has no single suggestion
// (as for "seo_keywords", which has a list, or an unknown key), while a pointer to an empty
// optional means the analysis gave none. The pointer leads into `seo` and must not outlive it.
const std::optional<AiTextSuggestion> *seoSingleSuggestion(const SeoSuggestions &seo, const QString &key) {
    if (key == QLatin1String("seo_title")) return &seo.metaTitle;
    if (key == QLatin1String("seo_description")) return &seo.metaDescription;
    if (key == QLatin1String("seo_alt_text")) return &seo.altText;
    return nullptr;
}

QString seoTextOf(const Json &data, const char *key) { return storedValueText(data, key); }

// The field controls take their label once; the mark after it follows the analysis.
void seoRelabel(QWidget *field, const char *labelName, const QString &text) {
    // The label is found by its object name among the field's direct children. If there is none by
    // that name nothing happens, so the names given in renderMarks() have to match those the field
    // controls use.
    if (auto *label = field->findChild<QLabel *>(QString::fromLatin1(labelName), Qt::FindDirectChildrenOnly))
        if (label->text() != text) label->setText(text);
}

// Empties a layout that holds widgets directly, as the banner, alt text and chip layouts do. A
// nested layout would be deleted while its widgets stayed behind in the parent.
void seoClearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Later: the tapped chip or button may be the one going.
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the widget is hidden at once; otherwise it
            // could still be painted beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting the item does not delete the
        // widget it refers to.
        delete item;
    }
}

// The caller decides `low`, so the pill itself knows no threshold. Its style is tied to the object
// name and does not spread to other labels.
QLabel *seoConfidencePill(int confidence, bool low, QWidget *parent) {
    const QColor color = low ? create_look::colors().error : create_look::colors().primary;
    auto *pill = new QLabel(QString::number(confidence) + QLatin1Char('%'), parent);
    pill->setObjectName(QStringLiteral("confidencePill"));
    pill->setProperty("low", low);
    pill->setStyleSheet(QStringLiteral("QLabel#confidencePill{font-size:11px;font-weight:700;color:%1;background:%2;"
                                       "border:none;border-radius:8px;padding:1px 7px;}")
                            .arg(color.name(), cssColor(color, 0.14)));
    return pill;
}

// A chip: a push button whose size is that of the labels it holds.
class KeywordChip final : public QPushButton {
public:
    using QPushButton::QPushButton;
    // A push button measures its own text and icon and ignores a layout set on it. The chip has
    // neither, so without this override it would be too small for its labels.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace additional_step_detail

using namespace additional_step_detail;

// The order of the tests matters: a filled key wins over a suggestion for the same key, and it is
// marked even when there is no analysis result. For a suggestion its presence is enough, and its
// confidence is not looked at. An unknown key that was not filled gets no mark.
SeoFieldMark seoFieldMark(const QString &key, const std::optional<ProductAnalysisResult> &result,
                          const QSet<QString> &filledKeys) {
    if (filledKeys.contains(key)) return SeoFieldMark::filled;
    if (!result) return SeoFieldMark::none;
    const SeoSuggestions &seo = result->seoSuggestions;
    if (key == QLatin1String("seo_keywords")) return seo.keywords.isEmpty() ? SeoFieldMark::none : SeoFieldMark::suggested;
    const auto *single = seoSingleSuggestion(seo, key);
    return single && single->has_value() ? SeoFieldMark::suggested : SeoFieldMark::none;
}

QString seoFieldLabel(const QString &label, SeoFieldMark mark) {
    switch (mark) {
    case SeoFieldMark::filled: return label + QStringLiteral(" \u2713");
    case SeoFieldMark::suggested: return label + QStringLiteral(" \u2726");
    case SeoFieldMark::none: break;
    }
    return label;
}

// A confidence equal to the threshold counts as high: with 60, a suggestion at 60 is high and one
// at 59 is low. A title at 80, no description, an alt text at 59 and keywords at 60 and 20 give
// high 2 and low 2.
SeoConfidenceCount seoConfidenceCount(const SeoSuggestions &suggestions, int threshold) {
    SeoConfidenceCount count;
    const auto tally = [&](const AiTextSuggestion &s) { ++(s.confidence >= threshold ? count.high : count.low); };
    // The list holds pointers to the optionals, so no suggestion is copied. One star gives the
    // optional to test, two give the suggestion in it.
    for (const auto *single : {&suggestions.metaTitle, &suggestions.metaDescription, &suggestions.altText})
        if (*single) tally(**single);
    for (const auto &keyword : suggestions.keywords) tally(keyword);
    return count;
}

// The numbers appear only when something is doubtful. Empty suggestions also have a low count of 0
// and would get the "ready" text, which is why renderSuggestions() checks isEmpty() before asking
// for it.
QString seoSummaryText(const SeoSuggestions &suggestions, int threshold) {
    const SeoConfidenceCount count = seoConfidenceCount(suggestions, threshold);
    if (count.low == 0) return i18n(QStringLiteral("product.create.seo.ai_ready_high_only"));
    return i18n(QStringLiteral("product.create.seo.ai_ready_with_low"),
                {{QStringLiteral("high"), QString::number(count.high)}, {QStringLiteral("low"), QString::number(count.low)}});
}

// For example, " red, ,Shoe ," splits into four pieces, of which the blank second and the empty
// last are dropped, leaving "red" and "Shoe". The case is kept, and so are duplicates.
QStringList presentKeywords(const QString &text) {
    QStringList present;
    for (const QString &piece : text.split(QLatin1Char(',')))
        if (const QString keyword = piece.trimmed(); !keyword.isEmpty()) present << keyword;
    return present;
}

// Only the suggestion is trimmed here; the entries of `present` are expected to be trimmed
// already, as presentKeywords() returns them. "Red " is then taken when "red" is present.
bool keywordTaken(const QString &suggestion, const QStringList &present) {
    const QString wanted = suggestion.trimmed().toLower();
    for (const QString &keyword : present)
        if (keyword.toLower() == wanted) return true;
    return false;
}

// The whole text is tidied, not just extended: "red,Red , shoe" with the chip "Blue" becomes "red,
// shoe, Blue". The first spelling of a keyword is the one that stays, so a chip that differs from
// a present keyword only in case adds nothing.
QString keywordsWithChip(const QString &text, const QString &keyword) {
    QStringList candidates = presentKeywords(text);
    candidates << keyword.trimmed();
    QStringList kept;
    QSet<QString> seen;
    for (const QString &entry : candidates) {
        const QString folded = entry.toLower();
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        kept << entry;
    }
    return kept.join(QStringLiteral(", "));
}

// Being taken is tested first, so a doubtful suggestion that is already in the text looks taken
// and not low. A confidence equal to the threshold is normal.
KeywordChipLook keywordChipLook(const AiTextSuggestion &suggestion, const QStringList &present, int threshold) {
    if (keywordTaken(suggestion.text, present)) return KeywordChipLook::taken;
    return suggestion.confidence < threshold ? KeywordChipLook::low : KeywordChipLook::normal;
}

// Builds each control once, with empty values. Feature rows, banner, chips and the alt text row
// have only their containers here, since their number and presence depend on the state given to
// render().
AdditionalInfoStep::AdditionalInfoStep(CreateStepCallbacks callbacks, QWidget *parent)
    : CreateStep(std::move(callbacks), parent) {
    setObjectName(QStringLiteral("create_step_3"));
    QVBoxLayout *column = createStepColumn(this);
    // The handlers hold a guarded pointer because the functions handed to the fields are not
    // connections with this step as context, so Qt would not drop them with it. A call that comes
    // after the step is gone then does nothing.
    QPointer<AdditionalInfoStep> self(this);

    // Key features.
    auto *featuresCard = new CreateCard(i18n(QStringLiteral("product.edit.additional.key_features_title")),
                                        seo_glyph::checklist, i18n(QStringLiteral("product.create.additional.key_features_subtitle")),
                                        this);
    featuresCard->setObjectName(QStringLiteral("keyFeaturesCard"));
    auto *rowsBox = new QWidget(featuresCard);
    featureRows_ = new QVBoxLayout(rowsBox);
    featureRows_->setContentsMargins(0, 0, 0, 0);
    featureRows_->setSpacing(8);
    featuresCard->addControl(rowsBox);
    addFeature_ = new QPushButton(i18n(QStringLiteral("product.create.additional.add_feature_button")), featuresCard);
    addFeature_->setObjectName(QStringLiteral("addFeatureButton"));
    addFeature_->setProperty("variant", "outlined");
    addFeature_->setIcon(materialGlyphIcon(seo_glyph::add, create_look::colors().primary, 18));
    addFeature_->setFixedHeight(44);
    addFeature_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    addFeature_->setCursor(Qt::PointingHandCursor);
    // No row is created here. An empty string is added to a copy of the list last drawn and the
    // whole list is reported; renderFeatures() makes the row once the state contains the new
    // entry.
    connect(addFeature_, &QPushButton::clicked, this, [self] {
        if (!self) return;
        QStringList next = self->features_;
        next << QString();
        self->report(QStringLiteral("features"), wire::write(std::optional<QStringList>(next)));
    });
    featuresCard->addControl(addFeature_);
    column->addWidget(featuresCard);

    // Search texts.
    auto *seoCard = new CreateCard(i18n(QStringLiteral("product.edit.additional.seo_section_title")), seo_glyph::search,
                                   i18n(QStringLiteral("product.create.seo.subtitle")), this);
    seoCard->setObjectName(QStringLiteral("seoCard"));
    auto *bannerBox = new QWidget(seoCard);
    banner_ = new QVBoxLayout(bannerBox);
    banner_->setContentsMargins(0, 0, 0, 0);
    seoCard->addControl(bannerBox);

    // Captures by reference and so may be used only while the constructor runs. The callback it
    // gives to the field lives longer and therefore captures by value.
    const auto textField = [&](const char *labelKey, const char *hintKey, QChar icon, const char *key) {
        CFieldOptions options;
        options.label = i18n(QString::fromLatin1(labelKey));
        options.hint = i18n(QString::fromLatin1(hintKey));
        options.prefixIcon = icon;
        // `key` is kept as a bare pointer and read again at each edit, so callers must pass a
        // string literal or something else that lasts as long as the field.
        auto *field = new CField(std::move(options), QString(), [self, key](const QString &text) {
            if (self) self->report(QString::fromLatin1(key), json::str(text));
        }, seoCard);
        field->setObjectName(QString::fromLatin1(key) + QStringLiteral("Field"));
        seoCard->addControl(field);
        return field;
    };
    title_ = textField("product.create.seo.meta_title_label", "product.create.seo.meta_title_hint", seo_glyph::title, "seo_title");
    description_ = new CTextAreaField(i18n(QStringLiteral("product.create.seo.meta_description_label")),
                                      i18n(QStringLiteral("product.create.seo.meta_description_hint")), QString(), 3, 500,
                                      [self](const QString &text) {
                                          if (self) self->report(QStringLiteral("seo_description"), json::str(text));
                                      },
                                      seoCard);
    description_->setObjectName(QStringLiteral("seo_descriptionField"));
    seoCard->addControl(description_);
    keywords_ = textField("product.create.seo.keywords_label", "product.create.seo.keywords_hint", seo_glyph::key, "seo_keywords");
    chipsBox_ = new QWidget(seoCard);
    chipsBox_->setObjectName(QStringLiteral("keywordChips"));
    chips_ = new WrapLayout(8, 8, chipsBox_);
    chips_->setContentsMargins(0, 0, 0, 0);
    // Hidden until renderSuggestions() has at least one chip to put in it, so that an empty box
    // leaves no gap in the card.
    chipsBox_->hide();
    seoCard->addControl(chipsBox_);
    altText_ = textField("product.create.seo.alt_text_label", "product.create.seo.alt_text_hint", seo_glyph::image, "seo_alt_text");
    auto *suggestionBox = new QWidget(seoCard);
    altSuggestion_ = new QVBoxLayout(suggestionBox);
    altSuggestion_->setContentsMargins(0, 0, 0, 0);
    seoCard->addControl(suggestionBox);
    column->addWidget(seoCard);
    column->addStretch(1);
}

// All edits of this step leave through here. Without an onUpdate callback they are dropped
// silently.
void AdditionalInfoStep::report(const QString &key, const Json &value) const {
    if (callbacks().onUpdate) callbacks().onUpdate(key, value);
}

// A "features" entry that is missing or not an array is drawn as an empty list, which removes all
// rows. The keyword text goes to renderSuggestions() as well, because it decides which chips are
// already taken. The field errors are not used by this step.
void AdditionalInfoStep::render(const ProductCreateState &state, const CreateFieldErrors &) {
    const Json &data = state.data();
    const auto features = data.find("features");
    renderFeatures(features != data.end() && features->is_array() ? *features : Json::array());
    renderMarks(state);
    title_->setValue(seoTextOf(data, "seo_title"));
    description_->setValue(seoTextOf(data, "seo_description"));
    keywords_->setValue(seoTextOf(data, "seo_keywords"));
    altText_->setValue(seoTextOf(data, "seo_alt_text"));
    renderSuggestions(state, seoTextOf(data, "seo_keywords"));
}

// Rows are matched to entries by position and reused, so an input keeps its focus and cursor while
// its text is being edited. Surplus rows go from the end, missing ones are added at the end, then
// the texts are filled in. After removing "a" from "a", "b", "c", the third row is dropped and the
// first two take "b" and "c".
void AdditionalInfoStep::renderFeatures(const Json &features) {
    QStringList texts;
    // An entry with no text form becomes an empty string and is not skipped, so that row numbers
    // stay equal to array positions.
    for (const auto &entry : features) texts << wire::textForm(entry).value_or(QString());

    QPointer<AdditionalInfoStep> self(this);
    while (featureRowWidgets_.size() > texts.size()) {
        QWidget *row = featureRowWidgets_.takeLast();
        featureRows_->removeWidget(row);
        row->hide();
        row->deleteLater();  // its remove button may be the one pressed
    }
    while (featureRowWidgets_.size() < texts.size()) {
        // Created without a parent; adding it to the rows' layout below gives it one, which then
        // owns it. The list of rows keeps plain pointers and must lose a row before that row is
        // deleted, as the loop above does.
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("featureRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(create_look::glyphLabel(seo_glyph::check, 20, create_look::colors().primary, row), 0, Qt::AlignVCenter);
        auto *input = new QLineEdit(row);
        input->setObjectName(QStringLiteral("featureInput"));
        input->setPlaceholderText(i18n(QStringLiteral("product.create.additional.feature_hint")));
        input->setStyleSheet(QStringLiteral("QLineEdit{background:%1;border:1px solid %2;border-radius:10px;padding:6px 10px;}")
                                 .arg(create_look::colors().surfaceContainerHighest.name(), create_look::colors().outlineVariant.name()));
        line->addWidget(input, 1);
        auto *remove = new QPushButton(row);
        remove->setObjectName(QStringLiteral("featureRemoveButton"));
        remove->setProperty("variant", "text");
        remove->setIcon(materialGlyphIcon(seo_glyph::remove, create_look::colors().error, 22));
        remove->setToolTip(i18n(QStringLiteral("common.remove")));
        remove->setCursor(Qt::PointingHandCursor);
        remove->setFocusPolicy(Qt::StrongFocus);
        line->addWidget(remove, 0, Qt::AlignVCenter);

        // textEdited is sent for typing but not for setText(), so filling the rows from the state
        // does not report the same list back. The row is the connection's context, so the handler
        // ends with it.
        connect(input, &QLineEdit::textEdited, row, [self, row](const QString &text) {
            if (!self) return;
            // The position is looked up when the event arrives. A row already taken out but still
            // waiting for deletion gives -1, and the second test keeps the index inside the list
            // last drawn.
            const auto index = self->featureRowWidgets_.indexOf(row);
            if (index < 0 || index >= self->features_.size()) return;
            QStringList next = self->features_;
            next[index] = text;
            self->report(QStringLiteral("features"), wire::write(std::optional<QStringList>(next)));
        });
        // Removes the entry from a copy of the list and reports it; the widgets stay until the
        // next render. Because rows are reused by position, the row that goes is the last one, not
        // necessarily the one whose button was pressed.
        connect(remove, &QPushButton::clicked, row, [self, row, remove] {
            if (!self) return;
            const auto index = self->featureRowWidgets_.indexOf(row);
            if (index < 0 || index >= self->features_.size()) return;
            // No row keeps the focus, so every row takes its new text.
            remove->setFocus(Qt::OtherFocusReason);
            QStringList next = self->features_;
            next.removeAt(index);
            self->report(QStringLiteral("features"), wire::write(std::optional<QStringList>(next)));
        });
        featureRows_->addWidget(row);
        featureRowWidgets_ << row;
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto *input = featureRowWidgets_.at(i)->findChild<QLineEdit *>(QStringLiteral("featureInput"));
        // The focused input is left alone, since setText() would move the cursor to the end while
        // the user types. The comparison spares the other inputs a needless reset.
        if (!input->hasFocus() && input->text() != texts.at(i)) input->setText(texts.at(i));
    }
    // Every handler builds its next list from this one, so it must match the rows just drawn. Two
    // edits without a render between them would both start from the same list, and the second
    // report would lack the first change.
    features_ = texts;
}

// Each label is built anew from its translation and not from the text on screen, so marks do not
// pile up and an old mark disappears when it no longer applies.
void AdditionalInfoStep::renderMarks(const ProductCreateState &state) {
    const QSet<QString> filled = state.aiFilledKeys();
    const auto label = [&](const char *labelKey, const char *key) {
        return seoFieldLabel(i18n(QString::fromLatin1(labelKey)),
                             seoFieldMark(QString::fromLatin1(key), state.analysisResult, filled));
    };
    seoRelabel(title_, "cFieldLabel", label("product.create.seo.meta_title_label", "seo_title"));
    seoRelabel(description_, "cTextAreaLabel", label("product.create.seo.meta_description_label", "seo_description"));
    seoRelabel(keywords_, "cFieldLabel", label("product.create.seo.keywords_label", "seo_keywords"));
    seoRelabel(altText_, "cFieldLabel", label("product.create.seo.alt_text_label", "seo_alt_text"));
}

void AdditionalInfoStep::renderSuggestions(const ProductCreateState &state, const QString &keywordText) {
    // A copy, so that the value remembered for the next comparison does not depend on the state's
    // lifetime.
    const std::optional<SeoSuggestions> seo =
        state.analysisResult ? std::optional<SeoSuggestions>(state.analysisResult->seoSuggestions) : std::nullopt;
    // The banner and the alt text row depend on the suggestions alone, the chips also on the
    // keyword text. Comparing by value avoids rebuilding them at every render, for instance while
    // the user types a title. The flag forces the first pass, when no analysis and nothing drawn
    // yet would compare equal.
    const bool suggestionsChanged = !drawnOnce_ || seo != drawnSuggestions_;
    const bool keywordsChanged = suggestionsChanged || keywordText != drawnKeywordText_;
    drawnOnce_ = true;
    drawnSuggestions_ = seo;
    // More than a cache key: a tap on a chip extends this text, so it has to be brought up to date
    // even when the chips are not redrawn.
    drawnKeywordText_ = keywordText;
    QPointer<AdditionalInfoStep> self(this);

    if (suggestionsChanged) {
        seoClearLayout(banner_);
        if (seo && !seo->isEmpty()) {
            auto *banner = new QFrame;
            banner->setObjectName(QStringLiteral("seoSummaryBanner"));
            banner->setStyleSheet(QStringLiteral("QFrame#seoSummaryBanner{background:%1;border-radius:12px;}")
                                      .arg(cssColor(create_look::colors().primary, 0.08)));
            auto *line = new QHBoxLayout(banner);
            line->setContentsMargins(12, 10, 12, 10);
            line->setSpacing(10);
            line->addWidget(create_look::glyphLabel(seo_glyph::sparkle, 20, create_look::colors().primary, banner), 0, Qt::AlignTop);
            auto *text = new QLabel(seoSummaryText(*seo), banner);
            text->setObjectName(QStringLiteral("seoSummaryText"));
            text->setWordWrap(true);
            text->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(create_look::colors().onSurface.name()));
            line->addWidget(text, 1);
            banner_->addWidget(banner);
        }

        seoClearLayout(altSuggestion_);
        // A suggestion that is only white space gets no row, as there would be nothing to use.
        if (seo && seo->altText && !seo->altText->text.trimmed().isEmpty()) {
            const AiTextSuggestion suggestion = *seo->altText;
            // The same limit as in the summary's count: 59 gets the warning icon and the error
            // tint, 60 the bulb and the neutral background.
            const bool low = suggestion.confidence < kSeoConfidenceThreshold;
            auto *row = new QFrame;
            row->setObjectName(QStringLiteral("altSuggestionRow"));
            row->setProperty("low", low);
            row->setStyleSheet(QStringLiteral("QFrame#altSuggestionRow{background:%1;border-radius:12px;}")
                                   .arg(low ? cssColor(create_look::colors().error, 0.07) : create_look::colors().surfaceContainerHigh.name()));
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(12, 10, 12, 6);
            line->setSpacing(10);
            auto *mark = low ? create_look::glyphLabel(seo_glyph::warning, 20, create_look::colors().error, row)
                             : create_look::glyphLabel(seo_glyph::bulb, 20, create_look::colors().primary, row);
            mark->setObjectName(low ? QStringLiteral("suggestionWarningIcon") : QStringLiteral("suggestionBulbIcon"));
            line->addWidget(mark, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *label = new QLabel(i18n(QStringLiteral("product.create.seo.suggested_alt_label")), row);
            label->setStyleSheet(QStringLiteral("font-weight:700;background:transparent;"));
            texts->addWidget(label);
            auto *text = new QLabel(suggestion.text, row);
            text->setObjectName(QStringLiteral("suggestedAltText"));
            text->setWordWrap(true);
            text->setStyleSheet(QStringLiteral("background:transparent;"));
            texts->addWidget(text);
            auto *actions = new QHBoxLayout;
            actions->addWidget(seoConfidencePill(suggestion.confidence, low, row));
            actions->addStretch(1);
            auto *use = new QPushButton(i18n(QStringLiteral("common.use")), row);
            use->setObjectName(QStringLiteral("useAltSuggestionButton"));
            use->setProperty("variant", "text");
            use->setCursor(Qt::PointingHandCursor);
            // The text is captured by value because the suggestion is local to this call. Using it
            // replaces the whole alt text, and the row stays, since it depends on the suggestions
            // and not on the field.
            connect(use, &QPushButton::clicked, row, [self, text = suggestion.text] {
                if (self) self->report(QStringLiteral("seo_alt_text"), json::str(text));
            });
            actions->addWidget(use);
            texts->addLayout(actions);
            line->addLayout(texts, 1);
            altSuggestion_->addWidget(row);
        }
    }

    // A change of suggestions counts as a change of keywords too, so leaving here means that
    // neither has changed and the chips on screen are still right.
    if (!keywordsChanged) return;
    seoClearLayout(chips_);
    const QStringList present = presentKeywords(keywordText);
    int shown = 0;
    if (seo) {
        for (const AiTextSuggestion &suggestion : seo->keywords) {
            const QString keyword = suggestion.text.trimmed();
            // Blank suggestions are not counted in `shown` either, so a list of nothing but blanks
            // leaves the box hidden.
            if (keyword.isEmpty()) continue;
            const KeywordChipLook look = keywordChipLook(suggestion, present);
            // Kept apart from the look, because a taken chip hides its doubt: at confidence 40 the
            // chip itself is grey, but its pill still has the error colour.
            const bool low = suggestion.confidence < kSeoConfidenceThreshold;
            const bool taken = look == KeywordChipLook::taken;
            const QColor tint = look == KeywordChipLook::low ? create_look::colors().error : create_look::colors().primary;
            auto *chip = new KeywordChip(chipsBox_);
            chip->setObjectName(QStringLiteral("keywordChip"));
            chip->setProperty("look", taken ? "taken" : look == KeywordChipLook::low ? "low" : "normal");
            chip->setProperty("keyword", keyword);
            chip->setCursor(taken ? Qt::ArrowCursor : Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QPushButton#keywordChip{background:%1;border:1px solid %2;border-radius:15px;}")
                                    .arg(taken ? create_look::colors().surfaceContainerHigh.name() : cssColor(tint, 0.08),
                                         taken ? create_look::colors().outlineVariant.name() : cssColor(tint, 0.35)));
            auto *line = new QHBoxLayout(chip);
            line->setContentsMargins(12, 6, 8, 6);
            line->setSpacing(6);
            auto *text = new QLabel(keyword, chip);
            text->setStyleSheet(QStringLiteral("font-weight:700;background:transparent;border:none;color:%1;")
                                    .arg(taken ? mutedTextColor().name() : create_look::colors().onSurface.name()));
            line->addWidget(text);
            line->addWidget(seoConfidencePill(suggestion.confidence, low, chip));
            // A keyword already there stays as it is.
            chip->setEnabled(!taken);
            // The text to extend is read at the moment of the tap, while the keyword is fixed in
            // the chip. With "red" drawn, a tap on "Shoe" reports "red, Shoe"; the next render
            // with that text redraws the chips and shows "Shoe" as taken. A disabled chip sends no
            // click, so taken ones do not get here.
            connect(chip, &QPushButton::clicked, chip, [self, keyword] {
                if (!self) return;
                self->report(QStringLiteral("seo_keywords"),
                             json::str(keywordsWithChip(self->drawnKeywordText_.value_or(QString()), keyword)));
            });
            chips_->addWidget(chip);
            ++shown;
        }
    }
    chipsBox_->setVisible(shown > 0);
}

// The order is that of the entries last drawn, so position i here is entry i of the list.
QList<QLineEdit *> AdditionalInfoStep::featureInputs() const {
    QList<QLineEdit *> inputs;
    for (QWidget *row : featureRowWidgets_) inputs << row->findChild<QLineEdit *>(QStringLiteral("featureInput"));
    return inputs;
}

QList<QPushButton *> AdditionalInfoStep::featureRemoveButtons() const {
    QList<QPushButton *> buttons;
    for (QWidget *row : featureRowWidgets_) buttons << row->findChild<QPushButton *>(QStringLiteral("featureRemoveButton"));
    return buttons;
}

// The layout holds at most one widget, and itemAt(0) is null when it is empty. Clearing takes the
// item out at once, so a banner still waiting for its deletion is not returned.
QWidget *AdditionalInfoStep::summaryBanner() const {
    QLayoutItem *item = banner_->itemAt(0);
    return item ? item->widget() : nullptr;
}

QWidget *AdditionalInfoStep::altSuggestionRow() const {
    QLayoutItem *item = altSuggestion_->itemAt(0);
    return item ? item->widget() : nullptr;
}

// Read from the layout and not from the box's children, which may still include old chips awaiting
// deletion. Taken chips are included, in the order of the suggestions.
QList<QPushButton *> AdditionalInfoStep::keywordChips() const {
    QList<QPushButton *> chips;
    for (int i = 0; i < chips_->count(); ++i)
        if (auto *chip = qobject_cast<QPushButton *>(chips_->itemAt(i)->widget())) chips << chip;
    return chips;
}

} // namespace product

#include "moc_additional_info_step.cpp"
