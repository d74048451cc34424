/*
 * Builds the inventory step from two cards and a banner, and keeps the variant rows in step with
 * the "variants" entries of the edit data. The switches and the threshold field report through
 * update(); the variant editor reports whole row lists, which writeRows() turns into maps and
 * passes to updateVariantRows(). In the other direction render() and renderEntries() both hand the
 * entries to takeRows() and then call draw(), so the rows are current before the editor is filled.
 * variantList_ and variantRows_ are the shared state: rows are read again only when the list
 * differs from the one held.
 */
#include "feature/product/presentation/edit/edit_inventory_step.h"

#include "core/i18n/i18n.h"
#include "core/widgets/number_input.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/detail/product_detail_controls.h"
#include "feature/product/presentation/widgets/variant_management_section.h"

#include <QCheckBox>
#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>

namespace product {

namespace edit_inventory_detail {

namespace inventory_mark {
inline constexpr QChar stockBox{0xE1A1};  // inventory_2
inline constexpr QChar warning{0xF083};   // warning_amber
inline constexpr QChar tune{0xE429};
} // namespace inventory_mark

// The alert level as a whole number; "5" when none is stored.
QString inventoryThresholdText(const Json &editData) {
    // find() gives end() for a missing key, so an absent level, a stored text and a non-finite
    // number all fall back to "5". A fraction is rounded half away from zero: 4.5 shows "5".
    const auto it = editData.find("low_stock_threshold");
    if (it == editData.end() || !it->is_number()) return QStringLiteral("5");
    const double value = it->get<double>();
    if (!std::isfinite(value)) return QStringLiteral("5");
    return QString::number(std::round(value) + 0.0, 'f', 0);  // + 0.0: -0.4 shows "0", not "-0"
}

// One entry of the list; an entry that cannot be read is left out, and logged.
void readVariantRow(const Json &entry, QList<VariantEditModel> &rows) {
    // Skipping an entry makes the row list shorter than the entry list, so an index into one need
    // not fit the other.
    if (!entry.is_object()) {
        qWarning().noquote() << "[InventoryEditStep] a variant entry is no map";
        return;
    }
    // One unreadable map must not cost the rest of the list, so the exception ends here and the
    // caller goes on with the next entry.
    try {
        rows << VariantEditModel::fromLegacyMap(entry);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[InventoryEditStep] a variant row cannot be read:" << e.what();
    }
}

// A row's map can be kept only for a row that would write it byte for byte: rows compare their
// maps in any key order, a written map keeps its own.
bool writesSameMap(const VariantEditModel &row, const VariantEditModel &written) {
    // Two absent values match and a lone one does not; the values are compared only when both are
    // there, so neither empty optional is read.
    const auto sameOrder = [](const std::optional<JsonValue> &a, const std::optional<JsonValue> &b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    };
    return row == written && sameOrder(row.attributes, written.attributes) && sameOrder(row.image, written.image) &&
           sameOrder(row.imageFile, written.imageFile);
}

} // namespace edit_inventory_detail

using namespace edit_inventory_detail;

// A missing key or a value that is no array gives an empty list. The order of the entries is kept.
QList<VariantEditModel> editVariantRows(const Json &editData) {
    QList<VariantEditModel> rows;
    const auto it = editData.find("variants");
    if (it == editData.end() || !it->is_array()) return rows;
    for (const auto &entry : *it) readVariantRow(entry, rows);
    return rows;
}

QList<VariantEditModel> editVariantRows(const QList<JsonValue> &entries) {
    QList<VariantEditModel> rows;
    for (const JsonValue &entry : entries) readVariantRow(*entry, rows);
    return rows;
}

InventoryEditStep::InventoryEditStep(EditStepContext context, const Json &editData, QWidget *parent)
    : EditStep(std::move(context), parent) {
    auto *scroll = new EditStepScroll(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // The callbacks below may run when the step is already gone; the guarded pointer lets them
    // notice that and do nothing.
    QPointer<InventoryEditStep> self(this);

    // Makes one switch whose key serves twice: it names the field to update and forms the object
    // name, as in "edit_inventory_has_variants_switch". The callback keeps the bare pointer, so a
    // key must be a string literal or otherwise outlive the row.
    const auto switchRow = [&](const char *key, const char *titleKey, const char *subtitleKey, QWidget *parent) {
        auto *row = new CreateSwitchRow(i18n(QString::fromLatin1(titleKey)), i18n(QString::fromLatin1(subtitleKey)),
                                        [self, key](bool on) {
                                            if (self) self->update(QString::fromLatin1(key), on);
                                        },
                                        parent);
        row->toggle()->setObjectName(QStringLiteral("edit_inventory_") + QString::fromLatin1(key) + QStringLiteral("_switch"));
        return row;
    };

    // Stock settings.
    auto *stock = new CreateCard(i18n(QStringLiteral("product.edit.inventory.stock_settings_title")), inventory_mark::stockBox,
                                 QString(), this);
    stock->setObjectName(QStringLiteral("editInventoryStockCard"));
    tracking_ = switchRow("track_inventory", "product.edit.inventory.track_inventory_title",
                          "product.edit.inventory.track_inventory_subtitle", stock);
    stock->addControl(tracking_);

    // The back-order switch and the threshold field share this container, so draw() can show or
    // hide both, divider included, with one call.
    trackedPart_ = new QWidget(stock);
    trackedPart_->setObjectName(QStringLiteral("editInventoryTrackedPart"));
    auto *tracked = new QVBoxLayout(trackedPart_);
    tracked->setContentsMargins(0, 0, 0, 0);
    tracked->setSpacing(14);
    tracked->addWidget(detailDivider(trackedPart_));
    backorder_ = switchRow("allow_backorder", "product.edit.inventory.allow_backorders_title",
                           "product.edit.inventory.allow_backorders_subtitle", trackedPart_);
    tracked->addWidget(backorder_);
    CFieldOptions threshold;
    threshold.label = i18n(QStringLiteral("product.edit.inventory.low_stock_threshold_label"));
    threshold.hint = i18n(QStringLiteral("product.edit.inventory.low_stock_threshold_hint"));
    threshold.keyboard = CFieldKeyboard::integer;
    threshold.prefixIcon = inventory_mark::warning;
    threshold.number = TypedNumberRule{.decimals = 0};
    // Only a whole number is written; anything else shows its message and leaves the last one.
    threshold_ = new CField(std::move(threshold), inventoryThresholdText(editData), [self](const QString &) {
        if (!self) return;
        // The field is looked up when the text changes, because threshold_ is not yet set while
        // this callback is being made.
        const auto value = self->threshold_->number()->reading().value;
        if (value) self->update(QStringLiteral("low_stock_threshold"), *value);
    }, trackedPart_);
    threshold_->setObjectName(QStringLiteral("edit_inventory_low_stock_threshold"));
    tracked->addWidget(threshold_);
    stock->addControl(trackedPart_);
    scroll->add(stock);

    // Variants.
    auto *variants = new CreateCard(i18n(QStringLiteral("product.edit.inventory.variant_settings_title")), inventory_mark::tune,
                                    QString(), this);
    variants->setObjectName(QStringLiteral("editInventoryVariantCard"));
    hasVariants_ = switchRow("has_variants", "product.edit.inventory.has_variants_title",
                             "product.edit.inventory.has_variants_subtitle", variants);
    variants->addControl(hasVariants_);
    variantCard_ = variants;
    scroll->add(variants);

    banner_ = new EditInfoBanner(i18n(QStringLiteral("product.edit.inventory.stock_info_banner")), this);
    scroll->add(banner_);

    // Must come last: draw() uses the switches and the tracked part without null checks, and
    // showVariants() needs variantCard_. The threshold text is not part of it and is set only at
    // construction.
    render(editData);
}

void InventoryEditStep::render(const Json &editData) {
    const auto found = editData.find("variants");
    QList<JsonValue> entries;
    if (found != editData.end() && found->is_array()) {
        // The size is compared first, which keeps the index into variantList_ in range. When every
        // entry matches, the held list is used again instead of wrapping each entry anew.
        const auto same = [&] {
            if (qsizetype(found->size()) != variantList_.size()) return false;
            qsizetype i = 0;
            for (const auto &entry : *found)
                if (!(entry == *variantList_[i++])) return false;
            return true;
        };
        if (same()) entries = variantList_;
        else
            for (const auto &entry : *found) entries << JsonValue(entry);
    }
    // Without a "variants" array the list is empty here, which also clears the rows held so far.
    takeRows(std::move(entries));
    draw(editData);
}

void InventoryEditStep::renderEntries(const EditEntries &entries) {
    // The list this step wrote comes back as the same rows: nothing is read again.
    takeRows(entries.keepsRows() ? entries.variantRows() : QList<JsonValue>());
    draw(entries.fields());
}

// An equal list leaves the rows as they are, so a redraw for another field parses no variants. The
// rows are read before the entries are moved away.
void InventoryEditStep::takeRows(QList<JsonValue> entries) {
    if (entries == variantList_) return;
    variantRows_ = editVariantRows(entries);
    variantList_ = std::move(entries);
}

// An unstored flag counts as tracking on, back-orders off and variants off. The threshold field is
// left alone, so a redraw does not replace what is being typed.
void InventoryEditStep::draw(const Json &editData) {
    const bool tracking = storedFlag(editData, "track_inventory", true);
    tracking_->setChecked(tracking);
    backorder_->setChecked(storedFlag(editData, "allow_backorder", false));
    // Hidden, the switch and the field keep what they hold.
    trackedPart_->setVisible(tracking);
    const bool withVariants = storedFlag(editData, "has_variants", false);
    hasVariants_->setChecked(withVariants);
    if (withVariants) showVariants();
    else if (section_) section_->hide();
}

// Maps are matched by index. Changing the second of three rows builds one new map and keeps two;
// removing the first shifts the others, so each is compared with a different written row and
// normally gets a new map.
void InventoryEditStep::writeRows(QList<VariantEditModel> rows) {
    QList<JsonValue> maps;
    maps.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const bool same = i < writtenRows_.size() && writesSameMap(rows[i], writtenRows_[i]);
        maps << (same ? writtenMaps_[i] : JsonValue(rows[i].toLegacyMap()));
    }
    // Read back, the written maps give these rows again.
    writtenRows_ = rows;
    // All four lists are set before the update goes out. If it leads to a render with this list,
    // takeRows() finds it equal and reads nothing.
    writtenMaps_ = maps;
    variantList_ = maps;
    variantRows_ = std::move(rows);
    updateVariantRows(std::move(maps));
}

// Runs on every draw with variants on. The first call creates the editor inside the variant card;
// later calls pass new inputs to the same one. Without a product the id is empty.
void InventoryEditStep::showVariants() {
    const QPointer<InventoryEditStep> self(this);
    VariantManagementInputs inputs;
    inputs.rows = variantRows_;
    const auto &product = context().product;
    inputs.productId = product ? product->id : QString();
    inputs.draftProduct = product;
    inputs.repository = context().repository;
    // The editor may report after its own requests: only while the step is there.
    inputs.onChanged = [self](QList<VariantEditModel> rows) {
        if (self) self->writeRows(std::move(rows));
    };
    if (!section_) {
        section_ = new VariantManagementSection(std::move(inputs), variantCard_);
        section_->setObjectName(QStringLiteral("edit_inventory_variants"));
        variantCard_->addControl(section_);
    } else {
        section_->setInputs(std::move(inputs));
    }
    section_->show();
}

EditStep *createInventoryEditStep(EditStepContext context, const Json &editData, QWidget *parent) {
    return new InventoryEditStep(std::move(context), editData, parent);
}

} // namespace product

#include "moc_edit_inventory_step.cpp"
