/*
 * Shows the form for adding or editing a location of a warehouse and turns its input into one
 * event for the bloc. Whether edited_ is set decides nearly everything: the title, the button's
 * text, the prefilled fields and whether submit() sends UpdateZone or CreateZone. The form is
 * shown through open(), which puts it into a ModalSheet. On submit the fields are validated first,
 * then the two limits are read by zoneTemperature, the event is added to the bloc and the sheet is
 * closed.
 */
#include "feature/warehouse/presentation/widgets/zone_form_sheet.h"

#include "core/i18n/i18n.h"
#include "core/utils/record_text_form.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "feature/warehouse/presentation/warehouse_detail_bloc.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>

namespace warehouse {

namespace zone_form_sheet_detail {

// A limit may be below zero; what is no number says so under its field and keeps the sheet open.
const TypedNumberRule kLimitRule{.allowNegative = true, .decimals = 2};

std::optional<double> readLimit(const QString &text) { return readTypedNumber(text, kLimitRule).value; }

// Shares kLimitRule with readLimit, so the message under the field and the value that gets sent
// follow the same rule.
std::optional<QString> limitMessage(const QString &text) { return readTypedNumber(text, kLimitRule).error; }

// The translation is looked up when the check fails, not when the rule is made. Text of blanks
// alone counts as empty, which matches the trimming in submit().
std::function<std::optional<QString>(const QString &)> requiredRule(QString key) {
    return [key](const QString &text) -> std::optional<QString> {
        if (text.trimmed().isEmpty()) return i18n(key);
        return std::nullopt;
    };
}

} // namespace zone_form_sheet_detail

// Both limits are needed: if either text yields no number the result is nullopt, and the other
// limit is not sent on its own. The form has no field for the unit, so an edited zone keeps the
// one it had and a new one gets Celsius; the numbers are not converted.
std::optional<TemperatureZonePayload> zoneTemperature(const QString &minText, const QString &maxText,
                                                       const std::optional<TemperatureZone> &current) {
    const auto min = zone_form_sheet_detail::readLimit(minText);
    const auto max = zone_form_sheet_detail::readLimit(maxText);
    if (!min || !max) return std::nullopt;
    return TemperatureZonePayload{*min, *max, current ? current->unit : TemperatureUnit::celsius};
}

// Fills the limit fields when editing. The same text is read back by readLimit on submit, so it
// has to stay readable under kLimitRule.
QString zoneTemperatureText(double value) { return record_text::decimalText(value); }

ZoneFormSheet::ZoneFormSheet(QString warehouseId, std::optional<WarehouseLocation> parent,
                             std::optional<WarehouseLocation> edited, std::shared_ptr<WarehouseDetailBloc> bloc,
                             QWidget *parentWidget)
    : QWidget(parentWidget), warehouseId_(std::move(warehouseId)), parent_(std::move(parent)), edited_(std::move(edited)),
      bloc_(std::move(bloc)) {
    using namespace zone_form_sheet_detail;
    setObjectName(QStringLiteral("ZoneFormSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(12);

    QString title;
    // Editing wins over a given parent, so the "add to" title appears just for a new location
    // under an existing one.
    if (edited_) title = i18n(QStringLiteral("warehouse.zone.form.edit_title"));
    else if (parent_) title = i18n(QStringLiteral("warehouse.zone.form.add_to_title"), {{QStringLiteral("name"), parent_->name}});
    else title = i18n(QStringLiteral("warehouse.zone.form.add_title"));
    title_ = new QLabel(title, this);
    title_->setObjectName(QStringLiteral("zoneFormTitle"));
    title_->setWordWrap(true);
    title_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    column->addWidget(title_);

    CustomTextFieldOptions nameOptions;
    nameOptions.label = i18n(QStringLiteral("warehouse.zone.form.name_label"));
    nameOptions.hint = i18n(QStringLiteral("warehouse.zone.form.name_hint"));
    nameOptions.validator = requiredRule(QStringLiteral("warehouse.zone.form.name_required"));
    name_ = new CustomTextField(std::move(nameOptions), this);
    name_->setObjectName(QStringLiteral("zoneNameField"));
    column->addWidget(name_);

    CustomTextFieldOptions codeOptions;
    codeOptions.label = i18n(QStringLiteral("warehouse.zone.form.code_label"));
    codeOptions.hint = i18n(QStringLiteral("warehouse.zone.form.code_hint"));
    codeOptions.validator = requiredRule(QStringLiteral("warehouse.zone.form.code_required"));
    code_ = new CustomTextField(std::move(codeOptions), this);
    code_->setObjectName(QStringLiteral("zoneCodeField"));
    column->addWidget(code_);

    auto *levelLabel = new QLabel(i18n(QStringLiteral("warehouse.zone.form.type_label")), this);
    levelLabel->setStyleSheet(QStringLiteral("color: #5B6270;"));
    column->addWidget(levelLabel);
    level_ = new QComboBox(this);
    level_->setObjectName(QStringLiteral("zoneLevelBox"));
    level_->setMinimumHeight(40);
    // Each entry carries its enum value as item data. Selecting and reading go by that value, so
    // neither the order here nor the translated text matters to what is sent.
    for (LocationType type : {LocationType::zone, LocationType::aisle, LocationType::bay, LocationType::shelf, LocationType::bin})
        level_->addItem(i18n(QStringLiteral("warehouse.location_type.") + codeName(type)).toUpper(), int(type));
    column->addWidget(level_);

    auto *limits = new QHBoxLayout;
    limits->setSpacing(12);
    CustomTextFieldOptions minOptions;
    minOptions.label = i18n(QStringLiteral("warehouse.zone.form.temp_min_label"));
    minOptions.hint = i18n(QStringLiteral("warehouse.zone.form.temp_min_hint"));
    minOptions.keyboardKind = TextInputKind::number;
    minOptions.validator = limitMessage;
    min_ = new CustomTextField(std::move(minOptions), this);
    min_->setObjectName(QStringLiteral("zoneMinField"));
    // Typing is held to the same rule the validator applies; a change to one without the other
    // would let them disagree. The maximum field below is set up alike.
    new NumberInput(min_->lineEdit(), kLimitRule);
    CustomTextFieldOptions maxOptions;
    maxOptions.label = i18n(QStringLiteral("warehouse.zone.form.temp_max_label"));
    maxOptions.hint = i18n(QStringLiteral("warehouse.zone.form.temp_max_hint"));
    maxOptions.keyboardKind = TextInputKind::number;
    maxOptions.validator = limitMessage;
    max_ = new CustomTextField(std::move(maxOptions), this);
    max_->setObjectName(QStringLiteral("zoneMaxField"));
    new NumberInput(max_->lineEdit(), kLimitRule);
    limits->addWidget(min_, 1);
    limits->addWidget(max_, 1);
    column->addLayout(limits);

    // The button's callback holds the form weakly, so a call after the form is gone does nothing.
    QPointer<ZoneFormSheet> self(this);
    submit_ = CustomButtons::primaryElevatedButton(
        i18n(edited_ ? QStringLiteral("warehouse.zone.form.submit_update") : QStringLiteral("warehouse.zone.form.submit_create")),
        [self] {
            if (self) self->submit();
        },
        false, 0, this);
    submit_->setObjectName(QStringLiteral("zoneSubmit"));
    submit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addSpacing(4);
    column->addWidget(submit_);

    // Runs once the fields exist. A location without a temperature zone leaves both limit fields
    // blank, and a new location keeps the first level, zone, selected.
    if (edited_) {
        name_->setText(edited_->name);
        code_->setText(edited_->code);
        if (edited_->temperatureZone) {
            min_->setText(zoneTemperatureText(edited_->temperatureZone->min));
            max_->setText(zoneTemperatureText(edited_->temperatureZone->max));
        }
        // Finds the row by enum value; a location without a type is shown as zone, and that is
        // what submit() then sends unless the user picks another.
        level_->setCurrentIndex(level_->findData(int(edited_->type.value_or(LocationType::zone))));
    }
}

ModalSheet *ZoneFormSheet::open(QWidget *context, QString warehouseId, std::optional<WarehouseLocation> parent,
                                std::optional<WarehouseLocation> edited, std::shared_ptr<WarehouseDetailBloc> bloc) {
    // Created without a parent widget, as it is handed straight to the sheet as its content.
    auto *content = new ZoneFormSheet(std::move(warehouseId), std::move(parent), std::move(edited), std::move(bloc));
    return ModalSheet::show(context, content, {.showDragHandle = true, .scrollControlled = true});
}

void ZoneFormSheet::submit() {
    // Stops a second submit from adding the event twice. The flag is set only after validation
    // passes, so a rejected attempt can be repeated.
    if (submitting_) return;
    // Each result is stored before they are combined. Chaining the calls with && would stop at the
    // first bad field and leave the later ones without their message.
    const bool nameOk = name_->validate();
    const bool codeOk = code_->validate();
    const bool minOk = min_->validate();
    const bool maxOk = max_->validate();
    if (!nameOk || !codeOk || !minOk || !maxOk) return;
    submitting_ = true;
    submit_->setLoading(true);
    submit_->setEnabled(false);
    // Passes on the edited zone's current temperature for its unit alone; the limits come from the
    // fields.
    const auto temperature = zoneTemperature(min_->text(), max_->text(), edited_ ? edited_->temperatureZone : std::nullopt);
    const auto level = LocationType(level_->currentData().toInt());
    if (edited_) {
        UpdateLocationPayload payload;
        payload.name = name_->text().trimmed();
        // Codes are sent in capitals whatever was typed: " a-01 " becomes "A-01". The name is only
        // trimmed.
        payload.code = code_->text().trimmed().toUpper();
        payload.type = level;
        payload.temperatureZone = temperature;
        bloc_->add(UpdateZone{edited_->id, std::move(payload)});
    } else {
        CreateLocationPayload payload;
        payload.name = name_->text().trimmed();
        payload.code = code_->text().trimmed().toUpper();
        payload.type = level;
        // Without a parent the new location's parentId is left as the payload has it by default.
        if (parent_) payload.parentId = parent_->id;
        payload.temperatureZone = temperature;
        bloc_->add(CreateZone{warehouseId_, std::move(payload)});
    }
    // Closes as soon as the event has been added, so true means that a change was sent, not that
    // it succeeded. A form that is in no sheet has nothing to close.
    if (ModalSheet *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

} // namespace warehouse

#include "moc_zone_form_sheet.cpp"
