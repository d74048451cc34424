/*
 * Builds the stock page of the wizard from one card, and supplies the reading helpers, page column
 * and switch row that other steps can share. Edits run from a control through one `update`
 * function to the step's onUpdate callback. The answer comes back as a new state in render, which
 * sets the switches silently so that drawing does not count as editing. The threshold is the
 * exception: its text is taken from the first state and afterwards belongs to the user.
 */
#include "feature/product/presentation/create/inventory_step.h"

#include "core/i18n/i18n.h"
#include "core/theme/app_theme.h"
#include "core/widgets/number_input.h"
#include "feature/product/data/product_json_readers.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/detail/product_detail_controls.h"
#include "shared/scrolling_column.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <cmath>

namespace product {

namespace inventory_step_detail {

namespace inventory_glyph {
inline constexpr QChar stockBox{0xE1A1};  // inventory_2
inline constexpr QChar warning{0xF083};   // warning_amber
} // namespace inventory_glyph

} // namespace inventory_step_detail

using namespace inventory_step_detail;

// Data that is no object and a value without a text form also end up as an empty string, so the
// result can go straight into a field.
QString storedValueText(const Json &data, const char *key) {
    const Json *value = data.is_object() ? wire::find(data, key) : nullptr;
    return value ? wire::textForm(*value).value_or(QString()) : QString();
}

// Strict about the type: a stored 1 or "true" is not converted and gives `fallback`.
bool storedFlag(const Json &data, const char *key, bool fallback) {
    if (!data.is_object()) return fallback;
    const auto it = data.find(key);
    return it != data.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

QVBoxLayout *createStepColumn(QWidget *step) {
    QVBoxLayout *column = scrollingColumn(step);
    column->setContentsMargins(16, 20, 16, 24);
    column->setSpacing(16);
    return column;
}

CreateSwitchRow::CreateSwitchRow(const QString &title, const QString &subtitle, std::function<void(bool)> onToggled,
                                 QWidget *parent)
    : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("switchTitle"));
    heading->setProperty("textRole", AppTheme::textRoleName(TextRole::titleSmall));
    heading->setWordWrap(true);
    texts->addWidget(heading);
    auto *line = new QLabel(subtitle, this);
    line->setObjectName(QStringLiteral("switchSubtitle"));
    line->setProperty("textRole", AppTheme::textRoleName(TextRole::bodySmall));
    line->setStyleSheet(QStringLiteral("color:%1;").arg(mutedTextColor().name()));
    line->setWordWrap(true);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    toggle_ = new CreateSwitch(QStringLiteral("switchToggle"), this);
    row->addWidget(toggle_, 0, Qt::AlignVCenter);
    // Listens to every change of state, whether by mouse, keyboard or code; that is why setChecked
    // has to silence the switch.
    connect(toggle_, &QCheckBox::toggled, this, [report = std::move(onToggled)](bool on) {
        if (report) report(on);
    });
}

void CreateSwitchRow::setChecked(bool on) {
    if (toggle_->isChecked() == on) return;
    // Otherwise showing a state would raise toggled, report it as an edit and cause another state
    // to be drawn.
    const QSignalBlocker quiet(toggle_);
    toggle_->setChecked(on);
}

bool CreateSwitchRow::isChecked() const { return toggle_->isChecked(); }

InventoryStep::InventoryStep(CreateStepCallbacks callbacks, QWidget *parent) : CreateStep(std::move(callbacks), parent) {
    setObjectName(QStringLiteral("create_step_1"));
    QVBoxLayout *column = createStepColumn(this);
    QPointer<InventoryStep> self(this);
    // Shared by all three controls. It does nothing once the step is gone or when the page gave no
    // onUpdate.
    const auto update = [self](const char *key, Json value) {
        if (self && self->callbacks().onUpdate) self->callbacks().onUpdate(QString::fromLatin1(key), value);
    };

    auto *card = new CreateCard(i18n(QStringLiteral("product.edit.inventory.stock_settings_title")), inventory_glyph::stockBox,
                                i18n(QStringLiteral("product.create.inventory.stock_settings_subtitle")), this);
    card->setObjectName(QStringLiteral("stockSettingsCard"));
    trackStock_ = new CreateSwitchRow(i18n(QStringLiteral("product.edit.inventory.track_inventory_title")),
                                      i18n(QStringLiteral("product.edit.inventory.track_inventory_subtitle")),
                                      [update](bool on) { update("trackStock", on); }, card);
    trackStock_->setObjectName(QStringLiteral("trackStockRow"));
    // The same default that render uses for a missing "trackStock", so the switch does not flip on
    // the first draw. It is shown and not reported.
    trackStock_->setChecked(true);
    card->addControl(trackStock_);

    trackedPart_ = new QWidget(card);
    trackedPart_->setObjectName(QStringLiteral("trackedPart"));
    auto *tracked = new QVBoxLayout(trackedPart_);
    tracked->setContentsMargins(0, 0, 0, 0);
    tracked->setSpacing(14);
    tracked->addWidget(detailDivider(trackedPart_));
    backorder_ = new CreateSwitchRow(i18n(QStringLiteral("product.edit.inventory.allow_backorders_title")),
                                     i18n(QStringLiteral("product.edit.inventory.allow_backorders_subtitle")),
                                     [update](bool on) { update("allow_backorder", on); }, trackedPart_);
    backorder_->setObjectName(QStringLiteral("backorderRow"));
    tracked->addWidget(backorder_);
    CFieldOptions threshold;
    threshold.label = i18n(QStringLiteral("product.edit.inventory.low_stock_threshold_label"));
    threshold.hint = i18n(QStringLiteral("product.edit.inventory.low_stock_threshold_hint"));
    threshold.keyboard = CFieldKeyboard::integer;
    threshold.prefixIcon = inventory_glyph::warning;
    threshold.number = TypedNumberRule{.decimals = 0};
    // The field's callback is handed to its constructor, before there is a pointer to capture. It
    // captures this shared slot instead, which is filled right after construction and empties
    // itself when the field is destroyed.
    auto field = std::make_shared<QPointer<CField>>();
    threshold_ = new CField(
        std::move(threshold), QString(),
        [update, field](const QString &) {
            // Text that is no count keeps its message under the field and the last count stays.
            const TypedNumber read = *field ? (*field)->number()->reading() : TypedNumber{};
            // A valid reading without a value, as from an emptied field, is stored as null, which
            // storedValueText turns back into an empty field.
            if (read.isValid()) update("low_stock_threshold", read.value ? Json(*read.value) : Json());
        },
        trackedPart_);
    *field = threshold_;
    threshold_->setObjectName(QStringLiteral("lowStockThresholdField"));
    tracked->addWidget(threshold_);
    card->addControl(trackedPart_);

    column->addWidget(card);
    column->addStretch(1);
}

void InventoryStep::render(const ProductCreateState &state, const CreateFieldErrors &) {
    const Json &data = state.data();
    // render runs again after each edit. Filling the field every time would replace what is being
    // typed, including text that the number rule refused and that never reached the data.
    if (!filled_) {
        filled_ = true;
        threshold_->setValue(storedValueText(data, "low_stock_threshold"));
    }
    // A wizard that has not touched these keys shows tracking on and backorders off. These
    // defaults are displayed and not written into the data.
    const bool tracking = storedFlag(data, "trackStock", true);
    trackStock_->setChecked(tracking);
    backorder_->setChecked(storedFlag(data, "allow_backorder", false));
    // Hidden, the switch and the field keep what they hold.
    trackedPart_->setVisible(tracking);
}

} // namespace product

#include "moc_inventory_step.cpp"
