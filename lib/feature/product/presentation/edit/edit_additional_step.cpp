/*
 * Builds a wizard page of three cards in one scroll area and keeps the edit data in step with it.
 * The text fields take their start values once, in the constructor, and from then on write their
 * own key through update(). The feature list goes both ways: adding and removing copy features_,
 * write the whole list under "key_features" and redraw through showFeatures(), and render() feeds
 * the same method from the edit data. The callbacks hold a QPointer to the step, so they do
 * nothing once it is gone.
 */
#include "feature/product/presentation/edit/edit_additional_step.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icon_font.h"
#include "feature/product/data/product_json_readers.h"
#include "feature/product/presentation/create/additional_info_step.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace product {

namespace edit_additional_detail {

namespace additional_mark {
// These are private-use code points: they have a shape only in the icon font that the glyph
// helpers draw with, not in a normal text font.
inline constexpr QChar label{0xE892};
inline constexpr QChar tag{0xE54E};  // local_offer
inline constexpr QChar checklist{0xE6B1};
inline constexpr QChar checkCircle{0xE86C};
inline constexpr QChar remove{0xE15D};  // remove_circle_outline
inline constexpr QChar add{0xE145};
inline constexpr QChar search{0xE8B6};
inline constexpr QChar title{0xE264};
inline constexpr QChar key{0xE73C};
} // namespace additional_mark

// The texts of a stored list; anything but a list reads as empty.
QStringList additionalStoredTexts(const Json &data, const char *key) {
    QStringList texts;
    // find() also gives end() when data is not an object, so null edit data reads as an empty
    // list.
    const auto it = data.find(key);
    if (it == data.end() || !it->is_array()) return texts;
    // An entry without a text form becomes an empty string instead of being dropped, so the result
    // is as long as the stored array and the row positions match it.
    for (const auto &entry : *it) texts << wire::textForm(entry).value_or(QString());
    return texts;
}

// A missing key and a value without a text form both read as an empty string, so the field simply
// starts blank.
QString additionalStoredText(const Json &data, const char *key) {
    const auto it = data.find(key);
    return it != data.end() ? wire::textForm(*it).value_or(QString()) : QString();
}

// Starts from an explicit array because a default Json is null: removing the last feature must
// write [] and not null.
Json additionalTextArray(const QStringList &texts) {
    Json out = Json::array();
    for (const QString &text : texts) out.push_back(json::str(text));
    return out;
}

} // namespace edit_additional_detail

using namespace edit_additional_detail;

AdditionalEditStep::AdditionalEditStep(EditStepContext context, const Json &editData, QWidget *parent)
    : EditStep(std::move(context), parent) {
    auto *scroll = new EditStepScroll(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    QPointer<AdditionalEditStep> self(this);

    // Makes one text field that writes under key; the caller still has to add it to its card. The
    // callback keeps key as a bare pointer, so pass string literals, which live as long as the
    // program.
    const auto field = [&](const char *key, const char *labelKey, std::optional<QString> hint, QChar icon, QString start,
                           bool commaList, QWidget *card) {
        CFieldOptions options;
        options.label = i18n(QString::fromLatin1(labelKey));
        options.hint = std::move(hint);
        options.prefixIcon = icon;
        auto *created = new CField(std::move(options), std::move(start), [self, key, commaList](const QString &text) {
            if (!self) return;
            // A list keeps its text as typed on screen; the edit data gets the trimmed pieces.
            self->update(QString::fromLatin1(key), commaList ? additionalTextArray(presentKeywords(text)) : Json(json::str(text)));
        }, card);
        // Built from the data key: "seo_title" gives "edit_additional_seo_title".
        created->setObjectName(QStringLiteral("edit_additional_") + QString::fromLatin1(key));
        return created;
    };
    const QString listJoin = QStringLiteral(", ");

    // Tags.
    auto *tagsCard = new CreateCard(i18n(QStringLiteral("product.edit.additional.tags_media_title")), additional_mark::label,
                                    QString(), this);
    tagsCard->setObjectName(QStringLiteral("editAdditionalTagsCard"));
    // The stored array is shown as one line: ["red", "blue"] starts as "red, blue", and the true
    // argument makes edits go back as an array.
    tags_ = field("tags", "product.edit.additional.tags_label", i18n(QStringLiteral("product.edit.additional.tags_hint")),
                  additional_mark::tag, additionalStoredTexts(editData, "tags").join(listJoin), true, tagsCard);
    tagsCard->addControl(tags_);
    scroll->add(tagsCard);

    // Key features: the rows, then the row that adds one.
    auto *featuresCard = new CreateCard(i18n(QStringLiteral("product.edit.additional.key_features_title")),
                                        additional_mark::checklist, QString(), this);
    featuresCard->setObjectName(QStringLiteral("editAdditionalFeaturesCard"));
    // The rows get a box of their own, so showFeatures() can replace them all without disturbing
    // the line below that adds one.
    auto *rowsBox = new QWidget(featuresCard);
    featureRows_ = new QVBoxLayout(rowsBox);
    featureRows_->setContentsMargins(0, 0, 0, 0);
    featureRows_->setSpacing(2);
    featuresCard->addControl(rowsBox);
    auto *addRow = new QWidget(featuresCard);
    auto *addLine = new QHBoxLayout(addRow);
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->setSpacing(8);
    {
        CFieldOptions options;
        options.label = i18n(QStringLiteral("product.edit.additional.add_feature_label"));
        options.prefixIcon = additional_mark::add;
        // What is typed here is only kept until "add".
        newFeature_ = new CField(std::move(options), QString(), nullptr, addRow);
        newFeature_->setObjectName(QStringLiteral("edit_additional_key_features"));
    }
    addLine->addWidget(newFeature_, 1, Qt::AlignBottom);
    addFeature_ = new QPushButton(i18n(QStringLiteral("common.add")), addRow);
    addFeature_->setObjectName(QStringLiteral("edit_additional_key_features_add"));
    addFeature_->setCursor(Qt::PointingHandCursor);
    addFeature_->setMinimumHeight(44);
    connect(addFeature_, &QPushButton::clicked, this, [self] {
        if (self) self->addFeature();
    });
    addLine->addWidget(addFeature_, 0, Qt::AlignBottom);
    featuresCard->addControl(addRow);
    scroll->add(featuresCard);

    // Search-engine texts.
    auto *seoCard = new CreateCard(i18n(QStringLiteral("product.edit.additional.seo_section_title")), additional_mark::search,
                                   QString(), this);
    seoCard->setObjectName(QStringLiteral("editAdditionalSeoCard"));
    seoTitle_ = field("seo_title", "product.edit.additional.seo_title_label", std::nullopt, additional_mark::title,
                      additionalStoredText(editData, "seo_title"), false, seoCard);
    seoCard->addControl(seoTitle_);
    // The creation wizard's limit for the same description.
    seoDescription_ = new CTextAreaField(i18n(QStringLiteral("product.edit.additional.seo_description_label")),
                                         i18n(QStringLiteral("product.edit.additional.seo_description_hint")),
                                         additionalStoredText(editData, "seo_description"), 3, 500,
                                         [self](const QString &text) {
                                             // Written exactly as typed; unlike the comma lists,
                                             // nothing is trimmed here.
                                             if (self) self->update(QStringLiteral("seo_description"), json::str(text));
                                         },
                                         seoCard);
    seoDescription_->setObjectName(QStringLiteral("edit_additional_seo_description"));
    seoCard->addControl(seoDescription_);
    seoKeywords_ = field("seo_keywords", "product.edit.additional.seo_keywords_label", std::nullopt, additional_mark::key,
                         additionalStoredTexts(editData, "seo_keywords").join(listJoin), true, seoCard);
    seoCard->addControl(seoKeywords_);
    scroll->add(seoCard);

    // Comes last because showFeatures() needs featureRows_ to exist.
    render(editData);
}

// Redraws the feature rows and leaves the text fields alone. Filling those again from the data
// would replace the text as typed with the joined, trimmed pieces while someone is still typing.
void AdditionalEditStep::render(const Json &editData) { showFeatures(additionalStoredTexts(editData, "key_features")); }

// Appends the trimmed text at the end; blank input is ignored and a duplicate is accepted. With
// ["A"] drawn and " B " typed, ["A", "B"] is written and drawn.
void AdditionalEditStep::addFeature() {
    const QString text = newFeature_->text().trimmed();
    if (text.isEmpty()) return;
    QStringList next = features_;
    next << text;
    // This field was made without a change callback, so clearing it writes nothing to the edit
    // data.
    newFeature_->lineEdit()->clear();
    // next is a local copy, so a render() during this call may replace features_ without changing
    // what is drawn below.
    update(QStringLiteral("key_features"), additionalTextArray(next));
    // Drawn at once, so a second add builds on this one even before the wizard draws again.
    showFeatures(next);
}

// The index is the position the row had when it was drawn. Any change to the list rebuilds the
// rows, so it stays in step with features_: removing 1 from ["A", "B", "C"] leaves ["A", "C"], and
// the new button for "C" carries 1. An index outside the list is ignored.
void AdditionalEditStep::removeFeature(qsizetype index) {
    if (index < 0 || index >= features_.size()) return;
    QStringList next = features_;
    next.removeAt(index);
    update(QStringLiteral("key_features"), additionalTextArray(next));
    showFeatures(next);
}

void AdditionalEditStep::showFeatures(const QStringList &features) {
    // Skips the rebuild when the list is already on screen, as when render() brings back what
    // addFeature() has just drawn. The flag lets the first call through even for an empty list,
    // which equals the initial features_.
    if (featuresDrawn_ && features == features_) return;
    featuresDrawn_ = true;
    features_ = features;
    for (QWidget *row : featureRowWidgets_) {
        // deleteLater() leaves the old row alive until control is back in the event loop, so it is
        // taken out of the layout and hidden now; otherwise it could show beside the new rows.
        featureRows_->removeWidget(row);
        row->hide();
        row->deleteLater();  // its remove button may be the one pressed
    }
    featureRowWidgets_.clear();
    QPointer<AdditionalEditStep> self(this);
    for (qsizetype i = 0; i < features.size(); ++i) {
        auto *row = new QWidget(featureRows_->parentWidget());
        row->setObjectName(QStringLiteral("editFeatureRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        line->setSpacing(8);
        line->addWidget(create_look::glyphLabel(additional_mark::checkCircle, 18, create_look::colors().primary, row), 0,
                        Qt::AlignVCenter);
        auto *text = new QLabel(features.at(i), row);
        text->setObjectName(QStringLiteral("editFeatureText"));
        text->setProperty("textRole", AppTheme::textRoleName(TextRole::bodySmall));
        text->setWordWrap(true);
        line->addWidget(text, 1);
        auto *remove = new QPushButton(row);
        remove->setObjectName(QStringLiteral("editFeatureRemove"));
        remove->setProperty("variant", "text");
        remove->setIcon(materialGlyphIcon(additional_mark::remove, create_look::colors().error, 20));
        remove->setToolTip(i18n(QStringLiteral("common.remove")));
        remove->setCursor(Qt::PointingHandCursor);
        // The row is the context object, so the connection ends with it. i is copied, which ties
        // the button to this position in the list.
        connect(remove, &QPushButton::clicked, row, [self, i] {
            if (self) self->removeFeature(i);
        });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        featureRows_->addWidget(row);
        featureRowWidgets_ << row;
    }
}

// Gives the buttons in the order of the features. Old rows still waiting for deletion are already
// out of featureRowWidgets_ and so are not found; the lookup depends on the object name set in
// showFeatures().
QList<QPushButton *> AdditionalEditStep::featureRemoveButtons() const {
    QList<QPushButton *> buttons;
    for (QWidget *row : featureRowWidgets_) buttons << row->findChild<QPushButton *>(QStringLiteral("editFeatureRemove"));
    return buttons;
}

// Hands the step out as its base type. The parent owns it; without a parent the caller has to
// delete it.
EditStep *createAdditionalEditStep(EditStepContext context, const Json &editData, QWidget *parent) {
    return new AdditionalEditStep(std::move(context), editData, parent);
}

} // namespace product

#include "moc_edit_additional_step.cpp"
