/*
 * Builds a weight and size card above a handling card and ties each control to one key of the
 * product data. Edits travel out through the onUpdate callback, one key at a time, and render
 * brings the state back into the controls. The number texts are filled on the first render only,
 * while the units and switches follow the state on each one. A number field must have its
 * NumberInput, made in shippingNumberInput, before the constructor or render asks for it through
 * NumberInput::of.
 */
#include "feature/product/presentation/create/shipping_step.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/number_input.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/create/inventory_step.h"
#include "feature/product/presentation/create/width_switched_row.h"
#include "feature/product/presentation/detail/product_detail_controls.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <array>

namespace product {

namespace shipping_step_detail {

namespace shipping_glyph {
inline constexpr QChar ruler{0xE41C};  // straighten
inline constexpr QChar flag{0xE153};
} // namespace shipping_glyph

// The common look of the step's inputs: a lightly filled box with an outline of corners 12, the
// label in small type above the input, 14 across and 12 down inside.
QWidget *shippingBox(const QString &label, QWidget *input, QWidget *parent, QLabel *message = nullptr) {
    const AppColorScheme &scheme = create_look::colors();
    auto *box = new QFrame(parent);
    box->setObjectName(QStringLiteral("shippingInputBox"));
    // The selector is tied to the object name so that the fill and outline stay on this box.
    // QLabel is itself a QFrame, so a bare QFrame rule would match the caption and the message as
    // well.
    box->setStyleSheet(QStringLiteral("QFrame#shippingInputBox{background:%1;border:1px solid %2;border-radius:12px;}")
                           .arg(cssColor(scheme.surface, 0.5), scheme.outline.name()));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(2);
    // A blank caption keeps unlabelled inputs as tall as their neighbours.
    auto *caption = new QLabel(label.isEmpty() ? QStringLiteral(" ") : label, box);
    caption->setObjectName(QStringLiteral("shippingInputLabel"));
    caption->setProperty("textRole", AppTheme::textRoleName(TextRole::labelSmall));
    caption->setStyleSheet(QStringLiteral("color:%1;border:none;background:transparent;").arg(mutedTextColor().name()));
    column->addWidget(caption);
    // The input arrives as a child of the card and belongs to the box from here on, so it is
    // deleted with it. The message line moves the same way; unit lists come without one.
    input->setParent(box);
    column->addWidget(input);
    if (message) {
        message->setParent(box);
        column->addWidget(message);
    }
    return box;
}

// Weights and sizes: to three decimals, 0 or more.
TypedNumberRule shippingMeasureRule() { return {.decimals = 3}; }

// The input and its message line, read by the shared reader.
struct ShippingNumber {
    QLineEdit *edit = nullptr;
    QLabel *message = nullptr;
};

ShippingNumber shippingNumberInput(const QString &name, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // The box around the input draws the fill and outline, so the edit gives up its own.
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("background:transparent;border:none;padding:0px;"));
    auto *message = new QLabel(parent);
    message->setObjectName(name + QStringLiteral("Message"));
    message->setStyleSheet(QStringLiteral("color:%1;border:none;background:transparent;").arg(create_look::colors().error.name()));
    // The pointer is not kept: later code gets back to this object from the line edit through
    // NumberInput::of. The edit and the message label must both exist before it is made.
    new NumberInput(edit, shippingMeasureRule(), message);
    return {edit, message};
}

QComboBox *shippingUnitList(const QString &name, const QStringList &units, QWidget *parent) {
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->addItems(units);
    list->setFrame(false);
    // Narrow enough for the 72 wide dimension unit: no frame, a slim arrow.
    list->setStyleSheet(QStringLiteral("QComboBox{border:none;background:transparent;padding:0px;}"
                                       "QComboBox::drop-down{border:none;width:16px;}"));
    // Two characters cover each unit the lists offer, such as kg or cm.
    list->setMinimumContentsLength(2);
    return list;
}

// Shows `unit`, the stored text as it is; one the lists do not offer is added, so the screen never
// shows a unit other than the one the product holds.
void showShippingUnit(QComboBox *list, const QString &unit) {
    // findText compares the whole text and its case, so a stored "KG" does not match "kg". With
    // the four weight units it gives -1, "KG" is appended as the fifth entry and index 4 is
    // selected. The entry stays in the list, so the next render finds it and adds no second one.
    int index = list->findText(unit);
    const QSignalBlocker quiet(list);
    if (index < 0) {
        list->addItem(unit);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

// Gives the fallback when the key is absent, holds something other than a string, or holds an
// empty string. The order of the tests matters: get_ref throws on a value of another type, so
// is_string has to come first.
QString storedShippingUnit(const Json &data, const char *key, const QString &fallback) {
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) return fallback;
    return json::qstr(it->get<std::string>());
}

} // namespace shipping_step_detail

using namespace shipping_step_detail;

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Its entries are both shown and stored, which is why they are not translated.
const QStringList &ShippingStep::weightUnits() {
    static const QStringList units{QStringLiteral("kg"), QStringLiteral("g"), QStringLiteral("lb"), QStringLiteral("oz")};
    return units;
}

const QStringList &ShippingStep::dimensionUnits() {
    static const QStringList units{QStringLiteral("cm"), QStringLiteral("m"), QStringLiteral("in")};
    return units;
}

ShippingStep::ShippingStep(CreateStepCallbacks callbacks, QWidget *parent) : CreateStep(std::move(callbacks), parent) {
    setObjectName(QStringLiteral("create_step_2"));
    QVBoxLayout *column = createStepColumn(this);
    // The controls keep copies of this function, so it holds a guarded pointer and does nothing
    // once the step is gone or when no onUpdate was given. The keys are captured as bare pointers
    // and therefore have to be string literals or live as long.
    QPointer<ShippingStep> self(this);
    const auto update = [self](const char *key, Json value) {
        if (self && self->callbacks().onUpdate) self->callbacks().onUpdate(QString::fromLatin1(key), value);
    };
    // What is no measure keeps its message and leaves the last one written; empty clears it.
    const auto numberKey = [update](QLineEdit *field, const char *key) {
        // Json() is null, so clearing a field sends its key with null instead of sending nothing.
        // A reading that is not valid sends nothing at all, and the data keeps the previous number
        // while the text on screen differs from it.
        connect(NumberInput::of(field), &NumberInput::edited, field, [update, key](const TypedNumber &read) {
            if (read.isValid()) update(key, read.value ? Json(*read.value) : Json());
        });
    };
    const auto unitKey = [update](QComboBox *list, const char *key) {
        // activated comes only from a choice the user makes, not from setCurrentIndex, so drawing
        // a stored unit in render never writes it back. The item's text is sent, not its index,
        // because showShippingUnit may have lengthened the list.
        connect(list, &QComboBox::activated, list, [update, key, list](int index) {
            update(key, json::str(list->itemText(index)));
        });
    };

    // Weight and dimensions.
    auto *measures = new CreateCard(i18n(QStringLiteral("product.edit.shipping.weight_dimensions_title")), shipping_glyph::ruler,
                                    i18n(QStringLiteral("product.create.shipping.weight_dimensions_subtitle")), this);
    measures->setObjectName(QStringLiteral("weightDimensionsCard"));

    const ShippingNumber weight = shippingNumberInput(QStringLiteral("weightField"), measures);
    weight_ = weight.edit;
    numberKey(weight_, "weight");
    weightUnit_ = shippingUnitList(QStringLiteral("weightUnitList"), weightUnits(), measures);
    unitKey(weightUnit_, "weight_unit");
    auto *weightRow = new WidthSwitchedRow(kWeightRowWideFrom, measures);
    weightRow->setObjectName(QStringLiteral("weightRow"));
    auto *weightLine = new QBoxLayout(QBoxLayout::TopToBottom, weightRow);
    weightLine->setContentsMargins(0, 0, 0, 0);
    weightLine->setSpacing(10);
    // The stretches 2 and 1 give the weight two thirds of a wide row: at 420, less the gap of 10,
    // that is about 273 for the weight and 137 for the unit.
    weightLine->addWidget(shippingBox(i18n(QStringLiteral("product.edit.shipping.weight_label")), weight_, weightRow, weight.message), 2);
    weightLine->addWidget(shippingBox(i18n(QStringLiteral("product.edit.shipping.unit_label")), weightUnit_, weightRow), 1);
    // setArrange runs this at once with false, so the row starts stacked and changes on a later
    // resize: 419 stays stacked, 420 goes side by side.
    weightRow->setArrange([weightLine](bool wide) {
        weightLine->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    });
    measures->addControl(weightRow);

    auto *dimensionsHeading = new QLabel(i18n(QStringLiteral("product.create.shipping.dimensions_title")), measures);
    dimensionsHeading->setObjectName(QStringLiteral("dimensionsHeading"));
    dimensionsHeading->setStyleSheet(QStringLiteral("font-size:13px;font-weight:500;"));
    measures->addControl(dimensionsHeading);

    const ShippingNumber length = shippingNumberInput(QStringLiteral("lengthField"), measures);
    const ShippingNumber width = shippingNumberInput(QStringLiteral("widthField"), measures);
    const ShippingNumber height = shippingNumberInput(QStringLiteral("heightField"), measures);
    length_ = length.edit;
    width_ = width.edit;
    height_ = height.edit;
    numberKey(length_, "length");
    numberKey(width_, "width");
    numberKey(height_, "height");
    dimensionUnit_ = shippingUnitList(QStringLiteral("dimensionUnitList"), dimensionUnits(), measures);
    unitKey(dimensionUnit_, "dimension_unit");
    auto *dimensionRow = new WidthSwitchedRow(kDimensionRowWideFrom, measures);
    dimensionRow->setObjectName(QStringLiteral("dimensionRow"));
    auto *grid = new QGridLayout(dimensionRow);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    const std::array<QWidget *, 4> boxes{shippingBox(QStringLiteral("L"), length_, dimensionRow, length.message),
                        shippingBox(QStringLiteral("W"), width_, dimensionRow, width.message),
                        shippingBox(QStringLiteral("H"), height_, dimensionRow, height.message),
                        shippingBox(QString(), dimensionUnit_, dimensionRow)};
    // The boxes are captured by pointer and are children of the row that keeps this function. The
    // first call finds them in no cell yet, and removing a widget the grid does not hold changes
    // nothing.
    dimensionRow->setArrange([grid, boxes](bool wide) {
        for (QWidget *box : boxes) grid->removeWidget(box);
        // Column stretches outlast the widgets in the columns. Without this reset, column 2 would
        // keep its stretch from the wide form and take up space in the narrow one, where it is
        // empty.
        for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, 0);
        if (wide) {
            for (int c = 0; c < 4; ++c) grid->addWidget(boxes[c], 0, c);
            // Only the three sizes share the spare width. At 480, less three gaps of 8 and the 72
            // of the unit, 384 remain, or 128 for each size.
            for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
            boxes[3]->setFixedWidth(72);
        } else {
            // Fills two rows of two: length at 0,0, width at 0,1, height at 1,0 and the unit at
            // 1,1.
            for (int i = 0; i < 4; ++i) grid->addWidget(boxes[i], i / 2, i % 2);
            grid->setColumnStretch(0, 1);
            grid->setColumnStretch(1, 1);
            // setFixedWidth set both the minimum and the maximum, so both have to be released, or
            // the unit box would stay 72 wide in its half of the row.
            boxes[3]->setMinimumWidth(0);
            boxes[3]->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    });
    measures->addControl(dimensionRow);
    column->addWidget(measures);

    // Handling.
    auto *handling = new CreateCard(i18n(QStringLiteral("product.edit.shipping.handling_flags_title")), shipping_glyph::flag,
                                    i18n(QStringLiteral("product.create.shipping.handling_flags_subtitle")), this);
    handling->setObjectName(QStringLiteral("handlingCard"));
    fragile_ = new CreateSwitchRow(i18n(QStringLiteral("product.edit.shipping.fragile_title")),
                                   i18n(QStringLiteral("product.edit.shipping.fragile_subtitle")),
                                   [update](bool on) { update("is_fragile", on); }, handling);
    fragile_->setObjectName(QStringLiteral("fragileRow"));
    handling->addControl(fragile_);
    handling->addControl(detailDivider(handling));
    signature_ = new CreateSwitchRow(i18n(QStringLiteral("product.edit.shipping.signature_required_title")),
                                     i18n(QStringLiteral("product.edit.shipping.signature_required_subtitle")),
                                     [update](bool on) { update("requires_signature", on); }, handling);
    signature_->setObjectName(QStringLiteral("signatureRow"));
    handling->addControl(signature_);
    column->addWidget(handling);
    // Takes the spare height, so the cards stay at the top instead of spreading.
    column->addStretch(1);
}

void ShippingStep::render(const ProductCreateState &state, const CreateFieldErrors &) {
    const Json &data = state.data();
    // Refilling on each render would replace text while the user types, including input not valid
    // yet that the data does not hold. In return, a later state with another weight leaves the
    // field as it is. The flag is set before the texts, so a render reached from within setText
    // would not fill them again.
    if (!filled_) {
        filled_ = true;
        NumberInput::of(weight_)->setText(storedValueText(data, "weight"));
        NumberInput::of(length_)->setText(storedValueText(data, "length"));
        NumberInput::of(width_)->setText(storedValueText(data, "width"));
        NumberInput::of(height_)->setText(storedValueText(data, "height"));
    }
    showShippingUnit(weightUnit_, storedShippingUnit(data, "weight_unit", QStringLiteral("kg")));
    showShippingUnit(dimensionUnit_, storedShippingUnit(data, "dimension_unit", QStringLiteral("cm")));
    fragile_->setChecked(storedFlag(data, "is_fragile", false));
    signature_->setChecked(storedFlag(data, "requires_signature", false));
}

} // namespace product

#include "moc_shipping_step.cpp"
