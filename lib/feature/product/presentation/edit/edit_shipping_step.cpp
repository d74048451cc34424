/*
 * Builds the form for weight, package size, their units and two handling flags, and passes each
 * change to the step's update() under its data key. Number fields, unit lists and switch rows come
 * from three local helpers in the constructor, which tie a control to its key and object name.
 * Data flows back through render, which refreshes only the unit lists and switches. The number
 * fields take their text from the edit data once, at construction, so a later state does not
 * overwrite what is being typed.
 */
#include "feature/product/presentation/edit/edit_shipping_step.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/number_input.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/create/width_switched_row.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

namespace product {

namespace edit_shipping_detail {

namespace shipping_mark {
inline constexpr QChar ruler{0xE41C};  // straighten
inline constexpr QChar flag{0xE153};
} // namespace shipping_mark

// The default units are shown when the data holds none. Showing one writes nothing; the data gets
// a unit only when the user picks an entry.
const QString kShippingWeightDefault = QStringLiteral("kg");
const QString kShippingDimensionDefault = QStringLiteral("cm");

// A unit drop-down under its label, in the filled rounded look of the text fields beside it.
QWidget *shippingLabelledUnitList(const QString &label, QComboBox *list, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *caption = new QLabel(label, box);
    caption->setObjectName(QStringLiteral("editUnitLabel"));
    caption->setProperty("textRole", AppTheme::textRoleName(TextRole::bodyMedium));
    column->addWidget(caption);
    // The list arrives as a child of the step and moves into the box, which then owns it along
    // with its caption.
    list->setParent(box);
    list->setMinimumContentsLength(2);
    list->setStyleSheet(QStringLiteral("QComboBox{background:%1;border:1px solid %2;border-radius:10px;padding:9px 10px;}"
                                       "QComboBox::drop-down{border:none;width:18px;}")
                            .arg(create_look::css(create_look::colors().surfaceContainerHighest),
                                 create_look::css(create_look::colors().outline)));
    column->addWidget(list);
    return box;
}

// An absent key, a value that is no text and an empty text all give the fallback.
QString shippingStoredUnit(const Json &data, const char *key, const QString &fallback) {
    const auto it = data.find(key);  // end() when the data is no object
    if (it == data.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) return fallback;
    return json::qstr(it->get_ref<const std::string &>());
}

// Shows `unit` in the list: one the list does not offer stands first, as it is stored, so the
// screen never claims a unit the product does not have.
void shippingShowUnit(QComboBox *list, const QStringList &offered, const QString &unit) {
    QStringList items = offered;
    // A stored "st" gives the list "st", "kg", "g", "lb", "oz". Once the data holds an offered
    // unit again, the items differ from those shown and the extra entry goes away.
    if (!items.contains(unit)) items.prepend(unit);
    // Clearing, filling and selecting would otherwise emit index changes that no user made.
    const QSignalBlocker quiet(list);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->itemText(i);
    // Refilling only on a difference leaves the entries alone on the many renders that change no
    // unit.
    if (shown != items) {
        list->clear();
        list->addItems(items);
    }
    // The index is always found, because a unit that was not offered has just been put first.
    list->setCurrentIndex(int(items.indexOf(unit)));
}

} // namespace edit_shipping_detail

using namespace edit_shipping_detail;

QString editNumberText(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return json::qstr(value.get_ref<const std::string &>());
    // Integers go through dump() rather than a double, so a large 64-bit value keeps all its
    // digits.
    if (value.is_number_integer()) return json::qstr(value.dump()) + QStringLiteral(".0");
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The JSON library writes infinity and NaN as "null", and the text must not get a ".0"
        // after that.
        if (!std::isfinite(number)) return json::qstr(value.dump());
        // The 'f' format avoids exponents and the shortest precision avoids stray digits: 0.1
        // gives "0.1", and 2.0 gives "2", which the next step completes to "2.0".
        QString text = QString::number(number, 'f', QLocale::FloatingPointShortest);
        if (!text.contains(QLatin1Char('.'))) text += QStringLiteral(".0");
        return text;
    }
    // What is left, such as a boolean, list or object, shows as its JSON text.
    return json::qstr(value.dump());
}

const QStringList &ShippingEditStep::weightUnits() {
    static const QStringList units{QStringLiteral("kg"), QStringLiteral("g"), QStringLiteral("lb"), QStringLiteral("oz")};
    return units;
}

const QStringList &ShippingEditStep::dimensionUnits() {
    static const QStringList units{QStringLiteral("cm"), QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("ft")};
    return units;
}

ShippingEditStep::ShippingEditStep(EditStepContext context, const Json &editData, QWidget *parent)
    : EditStep(std::move(context), parent) {
    auto *scroll = new EditStepScroll(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // The callbacks below are held by controls and check this guard, which turns null once the
    // step is destroyed.
    QPointer<ShippingEditStep> self(this);

    // `key` is kept as a bare pointer by callbacks that outlive the constructor, so pass only
    // string literals. An absent key starts the field empty.
    const auto numberField = [&](const char *key, const char *labelKey, QWidget *parent) {
        CFieldOptions options;
        options.label = i18n(QString::fromLatin1(labelKey));
        options.keyboard = CFieldKeyboard::decimal;
        options.number = TypedNumberRule{.decimals = 3};
        const auto it = editData.find(key);
        const QString start = it != editData.end() ? editNumberText(*it) : QString();
        // What is no measure keeps its message and leaves the last one written; empty clears it.
        auto field = std::make_shared<QPointer<CField>>();
        *field = new CField(std::move(options), start, [self, key, field](const QString &) {
            // The callback needs the field it is being passed to, so it reaches it through a
            // shared pointer that is filled only after the field's constructor returns. A call
            // made during that construction finds it null and stops here.
            if (!self || !*field) return;
            const TypedNumber read = (*field)->number()->reading();
            // A valid reading without a number writes JSON null, so typing 12.5 stores 12.5 and
            // emptying the field stores null under the same key.
            if (read.isValid()) self->update(QString::fromLatin1(key), read.value ? Json(*read.value) : Json());
        }, parent);
        (*field)->setObjectName(QStringLiteral("edit_shipping_") + QString::fromLatin1(key));
        return field->data();
    };
    const auto unitList = [&](const char *key, const QString &fallback) {
        auto *list = new QComboBox(this);
        list->setObjectName(QStringLiteral("edit_shipping_") + QString::fromLatin1(key));
        // `activated` comes only from a user's choice, so the selection that render makes is not
        // sent back as a change.
        connect(list, &QComboBox::activated, list, [self, list, key, fallback](int index) {
            const QString unit = index < 0 ? QString() : list->itemText(index);
            if (self) self->update(QString::fromLatin1(key), json::str(unit.isEmpty() ? fallback : unit));
        });
        return list;
    };

    // Weight and dimensions.
    auto *measures = new CreateCard(i18n(QStringLiteral("product.edit.shipping.weight_dimensions_title")),
                                    shipping_mark::ruler, QString(), this);
    measures->setObjectName(QStringLiteral("editShippingMeasuresCard"));
    const QString unitLabel = i18n(QStringLiteral("product.edit.shipping.unit_label"));

    auto *weightRow = new WidthSwitchedRow(kWeightBesideUnitFrom, measures);
    weightRow->setObjectName(QStringLiteral("editShippingWeightRow"));
    weight_ = numberField("weight", "product.edit.shipping.weight_label", weightRow);
    weightUnit_ = unitList("weight_unit", kShippingWeightDefault);
    auto *weightLine = new QBoxLayout(QBoxLayout::TopToBottom, weightRow);
    weightLine->setContentsMargins(0, 0, 0, 0);
    weightLine->setSpacing(12);
    // Side by side, the field and the unit share the width 2 to 1: at 420 pixels, less the spacing
    // of 12, that is 272 and 136, if their minimum widths allow it.
    weightLine->addWidget(weight_, 2, Qt::AlignBottom);
    weightLine->addWidget(shippingLabelledUnitList(unitLabel, weightUnit_, weightRow), 1, Qt::AlignBottom);
    // Only the direction of the one layout changes, so both controls keep their text, focus and
    // selection when the width crosses the limit.
    weightRow->setArrange([weightLine](bool wide) {
        weightLine->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    });
    weightRow_ = weightRow;
    measures->addControl(weightRow);

    auto *dimensionRow = new WidthSwitchedRow(kDimensionsInOneRowFrom, measures);
    dimensionRow->setObjectName(QStringLiteral("editShippingDimensionRow"));
    length_ = numberField("dim_length", "product.edit.shipping.length_label", dimensionRow);
    width_ = numberField("dim_width", "product.edit.shipping.width_label", dimensionRow);
    height_ = numberField("dim_height", "product.edit.shipping.height_label", dimensionRow);
    dimensionUnit_ = unitList("dim_unit", kShippingDimensionDefault);
    auto *grid = new QGridLayout(dimensionRow);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // The order sets the places in the grid. The last cell is the labelled box around the unit
    // list, not the list itself.
    const std::array<QWidget *, 4> cells{length_, width_, height_, shippingLabelledUnitList(unitLabel, dimensionUnit_, dimensionRow)};
    dimensionRow->setArrange([grid, cells](bool wide) {
        // Taking a cell out of the grid does not delete it; on the first arrangement there is
        // nothing to take out.
        for (QWidget *cell : cells) grid->removeWidget(cell);
        // A grid keeps its column stretches after its cells leave. Without the reset, the third
        // column would go on claiming width in the two-column form.
        for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 0);
        if (wide) {
            for (int c = 0; c < 4; ++c) grid->addWidget(cells[c], 0, c, Qt::AlignBottom);
            for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
            // At 480 pixels, three gaps of 12 and this 72 leave 372, so each measure gets 124.
            cells[3]->setFixedWidth(72);
        } else {
            // Two per row: length and width above, height (i = 2, row 1, column 0) and the unit
            // below.
            for (int i = 0; i < 4; ++i) grid->addWidget(cells[i], i / 2, i % 2, Qt::AlignBottom);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            // setFixedWidth set both the minimum and the maximum, so both are released for the
            // cell to fill its column again.
            cells[3]->setMinimumWidth(0);
            cells[3]->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    });
    dimensionRow_ = dimensionRow;
    measures->addControl(dimensionRow);
    scroll->add(measures);

    // Handling.
    auto *handling = new CreateCard(i18n(QStringLiteral("product.edit.shipping.handling_flags_title")), shipping_mark::flag,
                                    QString(), this);
    handling->setObjectName(QStringLiteral("editShippingHandlingCard"));
    const auto switchRow = [&](const char *key, const char *titleKey, const char *subtitleKey) {
        auto *row = new CreateSwitchRow(i18n(QString::fromLatin1(titleKey)), i18n(QString::fromLatin1(subtitleKey)),
                                        [self, key](bool on) {
                                            if (self) self->update(QString::fromLatin1(key), on);
                                        },
                                        handling);
        // The name carries the data key, for example "edit_shipping_is_fragile_switch".
        row->toggle()->setObjectName(QStringLiteral("edit_shipping_") + QString::fromLatin1(key) + QStringLiteral("_switch"));
        return row;
    };
    fragile_ = switchRow("is_fragile", "product.edit.shipping.fragile_title", "product.edit.shipping.fragile_subtitle");
    handling->addControl(fragile_);
    handling->addControl(detailDivider(handling));
    signature_ = switchRow("requires_signature", "product.edit.shipping.signature_required_title",
                           "product.edit.shipping.signature_required_subtitle");
    handling->addControl(signature_);
    scroll->add(handling);

    // The unit lists are still empty and the switches unset until this call, which needs all four
    // controls to exist.
    render(editData);
}

void ShippingEditStep::render(const Json &editData) {
    shippingShowUnit(weightUnit_, weightUnits(), shippingStoredUnit(editData, "weight_unit", kShippingWeightDefault));
    shippingShowUnit(dimensionUnit_, dimensionUnits(), shippingStoredUnit(editData, "dim_unit", kShippingDimensionDefault));
    fragile_->setChecked(storedFlag(editData, "is_fragile", false));
    signature_->setChecked(storedFlag(editData, "requires_signature", false));
}

EditStep *createShippingEditStep(EditStepContext context, const Json &editData, QWidget *parent) {
    return new ShippingEditStep(std::move(context), editData, parent);
}

} // namespace product

#include "moc_edit_shipping_step.cpp"
