/*
 * Lets the user put together one area rule and hands it to onSave_. The choices live in members,
 * and redraw copies them into the widgets, so a handler changes the members first and then calls
 * redraw; fee and days are the exception and are read straight from their fields. A choice at one
 * level clears the levels below it and may start a coroutine that fetches the next list. Each
 * fetch takes a ticket, and its answer is dropped when the dialog is gone or the ticket is no
 * longer current. Opening an existing rule replays its choices through restoreCascade.
 */
#include "feature/delivery_config/presentation/pages/area_rule_dialog.h"

#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "core/widgets/reserved_line.h"
#include "core/widgets/retranslate.h"
#include "feature/delivery_config/data/delivery_config_repository.h"
#include "feature/delivery_config/presentation/pages/delivery_config_document.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace delivery_config {

namespace area_rule_dialog_detail {

constexpr const char *kRuleDialogLog = "[AreaRuleDialog]";
const QColor kForceOnGreen(0x2E, 0xCC, 0x71);

QLabel *fieldCaption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", "titleSmall");
    return label;
}

// The filled look hangs on the checked state, so redrawing a chip takes no more than setChecked.
QString chipStyle(const QColor &accent) {
    return QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 16px; padding: 6px 14px; background: transparent; color: %1; }"
                          " QPushButton:checked { background: %1; color: white; font-weight: 600; }")
        .arg(accent.name());
}

// A whole fee keeps one decimal place (2 shows as "2.0"), any other its shortest form.
QString feeText(double fee) {
    // The cast drops the fraction, so the comparison holds only for whole fees: 2.0 equals 2 and
    // gives "2.0", while 2.55 differs from 2 and gives "2.55".
    if (fee == static_cast<double>(static_cast<qint64>(fee))) return QString::number(fee, 'f', 1);
    return QString::number(fee, 'g', QLocale::FloatingPointShortest);
}

} // namespace area_rule_dialog_detail

using namespace area_rule_dialog_detail;

// The line keeps its height while empty, so a message that comes and goes does not shift the
// fields below it.
QLabel *deliveryMessageLine(const QString &name, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setProperty("textRole", QStringLiteral("fieldError"));
    label->setWordWrap(true);
    reserveMessageLine(label);
    return label;
}

CascadeDropdown::CascadeDropdown(const QString &caption, std::function<void(std::optional<KhArea>)> onChosen, QWidget *parent)
    : QWidget(parent), onChosen_(std::move(onChosen)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(fieldCaption(caption, this));
    spinner_ = new BusySpinner(14, AppColorScheme::light().primary, this);
    spinner_->setObjectName(QStringLiteral("cascadeSpinner"));
    head->addWidget(spinner_);
    head->addStretch(1);
    column->addLayout(head);
    box_ = new QComboBox(this);
    box_->setMinimumHeight(40);
    column->addWidget(box_);
    // activated fires on a user's choice and not on setCurrentIndex, so present cannot trigger
    // onChosen_. It also fires when the same entry is picked again, which runs the whole choice
    // anew. The box lists areas_ in order, so its index is valid for both.
    connect(box_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < areas_.size()) onChosen_(areas_.at(index));
    });
}

// Shows the given state and reports nothing back. The box is refilled only when the list differs,
// because the dialog's redraw comes through here on each keystroke in the fee or days field. The
// choice is matched by id: with ids "A" and "B" and "B" chosen the index is 1, and without a match
// it stays -1, which shows the hint.
void CascadeDropdown::present(const QList<KhArea> &areas, const std::optional<KhArea> &chosen, const QString &hint,
                              bool usable, bool loading) {
    if (areas != areas_ || box_->count() != areas.size()) {
        areas_ = areas;
        // Clearing and filling a combo box can move its current index. The blocker keeps that
        // silent, and the index is set explicitly afterwards.
        const QSignalBlocker blocker(box_);
        box_->clear();
        for (const auto &area : areas_) box_->addItem(area.label());
    }
    int index = -1;
    if (chosen)
        for (int i = 0; i < areas_.size(); ++i)
            if (areas_.at(i).id == chosen->id) index = i;
    {
        const QSignalBlocker blocker(box_);
        box_->setCurrentIndex(index);
    }
    box_->setPlaceholderText(hint);
    box_->setEnabled(usable);
    spinner_->setVisible(loading);
}

CodOverridePicker::CodOverridePicker(std::function<void(std::optional<bool>)> onPicked, QWidget *parent) : QWidget(parent) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto scheme = AppColorScheme::light();
    // This helper captures by reference and must not outlive the constructor. The click handler it
    // connects does outlive it, and so holds its own copies of onPicked and value.
    auto chip = [&](const QString &text, const char *name, const QColor &accent, std::optional<bool> value) {
        auto *button = new QPushButton(text, this);
        button->setObjectName(QLatin1String(name));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(chipStyle(accent));
        connect(button, &QPushButton::clicked, this, [onPicked, value] { onPicked(value); });
        row->addWidget(button);
        return button;
    };
    inherit_ = chip(QStringLiteral("Inherit"), "codInherit", scheme.onSurfaceVariant, std::nullopt);
    on_ = chip(QStringLiteral("Force ON"), "codForceOn", kForceOnGreen, true);
    off_ = chip(QStringLiteral("Force OFF"), "codForceOff", scheme.error, false);
    row->addStretch(1);
}

// Exactly one chip ends up checked: no value checks Inherit, true Force ON, false Force OFF. A
// checkable button flips itself on a click, so clicking the active chip unchecks it; the dialog's
// redraw then calls this and checks it again.
void CodOverridePicker::present(std::optional<bool> value) {
    inherit_->setChecked(!value);
    on_->setChecked(value && *value);
    off_->setChecked(value && !*value);
}

QPushButton *CodOverridePicker::chip(std::optional<bool> value) const { return !value ? inherit_ : *value ? on_ : off_; }

AreaRuleDialog::AreaRuleDialog(std::shared_ptr<DeliveryConfigRepository> repository, std::optional<AreaRule> existing,
                               std::function<void(AreaRule)> onSave, QWidget *parent)
    : QWidget(parent), repository_(std::move(repository)), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("AreaRuleDialog"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 16);
    outer->setSpacing(12);
    auto *title = new QLabel(existing ? QStringLiteral("Edit Area Rule") : QStringLiteral("Add Area Rule"), this);
    title->setObjectName(QStringLiteral("areaRuleDialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(8);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    QPointer<AreaRuleDialog> self(this);
    column->addWidget(fieldCaption(QStringLiteral("Area Type"), content));
    auto *types = new QHBoxLayout;
    types->setSpacing(0);
    const QList<QPair<QString, QString>> kinds{{QStringLiteral("province"), QStringLiteral("Province")},
                                               {QStringLiteral("district"), QStringLiteral("District")},
                                               {QStringLiteral("commune"), QStringLiteral("Commune")}};
    for (const auto &[value, text] : kinds) {
        auto *button = new QPushButton(text, content);
        // The object name doubles as the key by which typeButton and redraw find the button of a
        // type, so its prefix must match theirs.
        button->setObjectName(QStringLiteral("areaType_") + value);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(chipStyle(AppColorScheme::light().primary));
        connect(button, &QPushButton::clicked, this, [self, value = value] {
            if (self) self->setAreaType(value);
        });
        types->addWidget(button, 1);
        typeButtons_ << button;
    }
    column->addLayout(types);

    column->addWidget(fieldCaption(QStringLiteral("Province"), content));
    provinceBox_ = new QComboBox(content);
    provinceBox_->setObjectName(QStringLiteral("provinceBox"));
    provinceBox_->setMinimumHeight(40);
    provinceBox_->setPlaceholderText(QStringLiteral("Select province"));
    for (const auto &item : cambodiaProvinces())
        provinceBox_->addItem(item.kmFromPhnomPenh > 0 ? QStringLiteral("%1  %2km").arg(item.nameEn).arg(item.kmFromPhnomPenh)
                                                        : item.nameEn);
    provinceBox_->setCurrentIndex(-1);
    // The box is filled in table order, so its index is also the table index. province_ keeps the
    // address of the table entry, which therefore has to stay in place while the dialog lives.
    connect(provinceBox_, &QComboBox::activated, this, [self](int index) {
        if (self && index >= 0 && index < cambodiaProvinces().size()) self->chooseProvince(&cambodiaProvinces().at(index));
    });
    column->addWidget(provinceBox_);
    distance_ = new QLabel(content);
    distance_->setObjectName(QStringLiteral("provinceDistance"));
    distance_->setProperty("textRole", "bodySmall");
    // Its line is kept while it is blank: picking a province moves nothing below it.
    reserveMessageLine(distance_);
    column->addWidget(distance_);

    districtDrop_ = new CascadeDropdown(QStringLiteral("District"), [self](std::optional<KhArea> area) {
        if (self) self->chooseDistrict(std::move(area));
    }, content);
    districtDrop_->setObjectName(QStringLiteral("districtDropdown"));
    column->addWidget(districtDrop_);
    communeDrop_ = new CascadeDropdown(QStringLiteral("Commune"), [self](std::optional<KhArea> area) {
        if (self) self->chooseCommune(std::move(area));
    }, content);
    communeDrop_->setObjectName(QStringLiteral("communeDropdown"));
    column->addWidget(communeDrop_);

    column->addWidget(fieldCaption(QStringLiteral("Delivery Fee ($)"), content));
    fee_ = new QLineEdit(content);
    fee_->setObjectName(QStringLiteral("ruleFee"));
    fee_->setPlaceholderText(QStringLiteral("2.00"));
    feeMessage_ = new QLabel(content);
    feeMessage_->setObjectName(QStringLiteral("ruleFeeMessage"));
    // Whatever is typed stays; what is no fee says so under the field and keeps Save off.
    new NumberInput(fee_, deliveryAmountRule(), feeMessage_);
    connect(fee_, &QLineEdit::textChanged, this, [self] {
        if (self) self->redraw();
    });
    column->addWidget(fee_);
    column->addWidget(feeMessage_);
    column->addWidget(fieldCaption(QStringLiteral("Estimated Days (optional)"), content));
    days_ = new QLineEdit(content);
    days_->setObjectName(QStringLiteral("ruleDays"));
    days_->setPlaceholderText(QStringLiteral("e.g. 2-3"));
    column->addWidget(days_);
    daysMessage_ = deliveryMessageLine(QStringLiteral("ruleDaysMessage"), content);
    column->addWidget(daysMessage_);
    connect(days_, &QLineEdit::textChanged, this, [self] {
        if (self) self->redraw();
    });
    // The days message is translated inside redraw, so a change of language needs a redraw to
    // replace a message already on show.
    onLanguageChange(daysMessage_, [self] {
        if (self) self->redraw();
    });
    column->addWidget(fieldCaption(QStringLiteral("COD Override"), content));
    cod_ = new CodOverridePicker([self](std::optional<bool> value) {
        if (self) self->setCodOverride(value);
    }, content);
    column->addWidget(cod_);
    auto *codNote = new QLabel(QStringLiteral("Inherit = use global COD setting for this area."), content);
    codNote->setProperty("textRole", "bodySmall");
    codNote->setWordWrap(true);
    column->addWidget(codNote);
    column->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("ruleCancel"));
    cancel_->setProperty("variant", "text");
    connect(cancel_, &QPushButton::clicked, this, [self] {
        if (self && ModalSheet::of(self)) ModalSheet::of(self)->closeWith();
    });
    save_ = new QPushButton(existing ? QStringLiteral("Update") : QStringLiteral("Add"), this);
    save_->setObjectName(QStringLiteral("ruleSave"));
    save_->setProperty("variant", "filled");
    connect(save_, &QPushButton::clicked, this, [self] {
        if (self) self->save();
    });
    actions->addWidget(cancel_);
    actions->addWidget(save_);
    outer->addLayout(actions);

    // This has to follow the creation of the widgets: setText fires textChanged, whose handler
    // runs redraw, and that touches nearly all of them.
    if (existing) {
        areaType_ = existing->areaType;
        fee_->setText(feeText(existing->fee));
        days_->setText(existing->estimatedDays.value_or(QString()));
        codOverride_ = existing->codEnabled;
        // Ids begin with their province's id, so the province can be restored at once from the
        // table whatever the rule's level. If the table does not know it, province_ stays null and
        // Save stays off until the user picks one.
        province_ = findProvinceById(provinceIdOf(existing->areaId));
        // District and commune names are not in the table, so those levels have to be fetched
        // before they can be shown as chosen.
        if (province_ && areaType_ != QLatin1String("province")) detached(restoreCascade(*existing), kRuleDialogLog);
    }
    // A new rule sets no text and so fires no signal, and the area type and COD choice have none;
    // without this call the first display would lack them.
    redraw();
}

// Only the level named by the area type counts. With type "commune" and just a province and
// district chosen the result is empty, not the district's id, and isValid refuses it.
QString AreaRuleDialog::resolvedAreaId() const {
    if (areaType_ == QLatin1String("commune")) return commune_ ? commune_->id : QString();
    if (areaType_ == QLatin1String("district")) return district_ ? district_->id : QString();
    return province_ ? province_->id : QString();
}

// Follows the same branches as resolvedAreaId, so that id and name describe the same area; a
// change to one must be made in both.
QString AreaRuleDialog::resolvedAreaName() const {
    if (areaType_ == QLatin1String("commune")) return commune_ ? commune_->nameEn : QString();
    if (areaType_ == QLatin1String("district")) return district_ ? district_->nameEn : QString();
    return province_ ? province_->nameEn : QString();
}

// A fee of 0 is valid, a negative or unreadable one is not. The days are free text apart from a
// reversed range: "", "2-3" and "about 3" pass, "3-2" does not.
bool AreaRuleDialog::isValid() const {
    const auto fee = amountValue(fee_->text());
    return fee && *fee >= 0 && !resolvedAreaId().isEmpty() && !daysEndBeforeStart(days_->text());
}

// District and commune choices are dropped on each call, even when the type stays the same. The
// district list depends on the province alone, so it and a running fetch for it survive a switch
// between "district" and "commune"; only "province" discards them.
void AreaRuleDialog::setAreaType(const QString &type) {
    areaType_ = type;
    district_.reset();
    commune_.reset();
    communes_.clear();
    communeLoads_.invalidate();
    communesLoading_ = false;
    if (type == QLatin1String("province")) {
        districts_.clear();
        districtLoads_.invalidate();
        districtsLoading_ = false;
    }
    redraw();
    // The province level fetches no districts, so leaving it with a province chosen has to start
    // the fetch now. A list left empty by a failed fetch is tried again the same way, while one
    // still loading is left to finish.
    if (type != QLatin1String("province") && province_ && districts_.isEmpty() && !districtsLoading_) chooseProvince(province_);
}

// Also serves to fetch again for the province already chosen. Both lower levels are emptied first,
// so a district of the former province cannot be saved under the new one.
void AreaRuleDialog::chooseProvince(const KhProvinceItem *province) {
    province_ = province;
    districts_.clear();
    communes_.clear();
    district_.reset();
    commune_.reset();
    // A fetch whose ticket has lapsed returns without touching its loading flag. Whoever
    // invalidates the ticket must therefore clear the flag as well, or the spinner would stay on.
    districtLoads_.invalidate();
    communeLoads_.invalidate();
    districtsLoading_ = false;
    communesLoading_ = false;
    redraw();
    if (province_ && areaType_ != QLatin1String("province")) detached(loadDistricts(province_->id), kRuleDialogLog);
}

// Leaves the district list alone and resets only what hangs below it. Communes are fetched just
// for type "commune"; for "district" the choice is already complete.
void AreaRuleDialog::chooseDistrict(std::optional<KhArea> district) {
    district_ = std::move(district);
    communes_.clear();
    commune_.reset();
    communeLoads_.invalidate();
    communesLoading_ = false;
    redraw();
    if (district_ && areaType_ == QLatin1String("commune")) detached(loadCommunes(district_->id), kRuleDialogLog);
}

void AreaRuleDialog::chooseCommune(std::optional<KhArea> commune) {
    commune_ = std::move(commune);
    redraw();
}

void AreaRuleDialog::setCodOverride(std::optional<bool> value) {
    codOverride_ = value;
    redraw();
}

// Checks validity itself, so a direct call is held to the same rule as the button. It does not
// close the dialog; that is left to onSave_.
void AreaRuleDialog::save() {
    if (!isValid()) return;
    AreaRule rule;
    rule.areaType = areaType_;
    rule.areaId = resolvedAreaId();
    rule.areaName = resolvedAreaName();
    rule.fee = parseAmount(fee_->text(), 0.0);
    rule.codEnabled = codOverride_;
    // Blank text leaves the days unset, and " 2-3 " is stored as "2-3".
    const QString days = days_->text().trimmed();
    if (!days.isEmpty()) rule.estimatedDays = days;
    // Kept as the last step, since the callback may close the dialog and nothing here should use
    // it afterwards.
    onSave_(std::move(rule));
}

// The id is taken by value and the repository copied to a local because the coroutine can outlive
// both its caller and the dialog. If the user picks province "01" and then "02", a late answer for
// "01" carries an old ticket and is dropped, so the list can only be that of "02".
QCoro::Task<> AreaRuleDialog::loadDistricts(QString provinceId) {
    QPointer<AreaRuleDialog> self(this);
    auto repository = repository_;
    const auto ticket = districtLoads_.next();
    districtsLoading_ = true;
    redraw();
    QList<KhArea> found;
    try {
        found = co_await repository->getDistricts(provinceId);
    } catch (...) {
        // No message: the list stays empty and the rule cannot be completed at this level.
    }
    // self has to be tested first: after the wait the dialog may be destroyed, and districtLoads_
    // is one of its members. A failed fetch passes here too and ends as an empty list with the
    // spinner off.
    if (!self || !districtLoads_.isCurrent(ticket)) co_return;
    districts_ = std::move(found);
    districtsLoading_ = false;
    redraw();
}

// Works like loadDistricts but with its own ticket counter, so a new district outdates a running
// commune fetch without disturbing the district list. A failure leaves the list empty, and a
// commune rule cannot be saved.
QCoro::Task<> AreaRuleDialog::loadCommunes(QString districtId) {
    QPointer<AreaRuleDialog> self(this);
    auto repository = repository_;
    const auto ticket = communeLoads_.next();
    communesLoading_ = true;
    redraw();
    QList<KhArea> found;
    try {
        found = co_await repository->getCommunes(districtId);
    } catch (...) {
    }
    if (!self || !communeLoads_.isCurrent(ticket)) co_return;
    communes_ = std::move(found);
    communesLoading_ = false;
    redraw();
}

// Needs province_ to be set, which the constructor checks. It does not go through chooseProvince
// and chooseDistrict because the second fetch can start only once the first has yielded the
// district. A district rule stops after the first list, a commune rule goes on to the second. Any
// choice by the user that invalidates the awaited ticket ends the replay without overwriting that
// choice.
QCoro::Task<> AreaRuleDialog::restoreCascade(AreaRule rule) {
    QPointer<AreaRuleDialog> self(this);
    auto repository = repository_;
    const auto districtTicket = districtLoads_.next();
    districtsLoading_ = true;
    redraw();
    bool failed = false;
    QList<KhArea> districts;
    try {
        districts = co_await repository->getDistricts(province_->id);
    } catch (...) {
        failed = true;
    }
    if (!self || !districtLoads_.isCurrent(districtTicket)) co_return;
    districtsLoading_ = false;
    // With no districts there is nothing to match against: the province stays chosen and the user
    // has to pick the rest again.
    if (failed) {
        communesLoading_ = false;
        redraw();
        co_return;
    }
    districts_ = std::move(districts);
    // If the list no longer has the rule's district, district_ stays empty, the commune step is
    // skipped and Save stays off until a district is picked.
    for (const auto &area : districts_)
        if (area.id == districtIdOf(rule.areaId)) district_ = area;
    if (rule.areaType != QLatin1String("commune") || !district_) {
        redraw();
        co_return;
    }
    const auto communeTicket = communeLoads_.next();
    communesLoading_ = true;
    redraw();
    QList<KhArea> communes;
    try {
        communes = co_await repository->getCommunes(district_->id);
    } catch (...) {
        failed = true;
    }
    if (!self || !communeLoads_.isCurrent(communeTicket)) co_return;
    communesLoading_ = false;
    // A failure here keeps the restored district; only the commune remains open.
    if (!failed) {
        communes_ = std::move(communes);
        for (const auto &area : communes_)
            if (area.id == rule.areaId) commune_ = area;
    }
    redraw();
}

// Gives nullptr for a type that has no button.
QPushButton *AreaRuleDialog::typeButton(const QString &type) const {
    for (auto *button : typeButtons_)
        if (button->objectName() == QStringLiteral("areaType_") + type) return button;
    return nullptr;
}

// Copies state one way, from members to widgets, and can run at any time once the widgets exist.
// It does not call itself through the buttons: setChecked emits toggled, while their handlers
// listen to clicked. Checking the type buttons here also restores the active one after a click has
// unchecked it.
void AreaRuleDialog::redraw() {
    for (auto *button : typeButtons_) button->setChecked(button->objectName() == QStringLiteral("areaType_") + areaType_);
    int provinceIndex = -1;
    // Compared by address, since province_ points into this same table. Without a province the
    // index stays -1 and the box shows its placeholder.
    for (int i = 0; i < cambodiaProvinces().size(); ++i)
        if (&cambodiaProvinces().at(i) == province_) provinceIndex = i;
    {
        const QSignalBlocker blocker(provinceBox_);
        provinceBox_->setCurrentIndex(provinceIndex);
    }
    const bool byProvince = areaType_ == QLatin1String("province");
    const bool showDistance = byProvince && province_ && province_->kmFromPhnomPenh > 0;
    distance_->setText(showDistance ? QStringLiteral("%1 km from Phnom Penh").arg(province_->kmFromPhnomPenh) : QString());
    districtDrop_->setVisible(!byProvince);
    // The box can be used only with a province chosen and no fetch running, so a choice cannot
    // come from a list about to be replaced. The commune box follows the same rule with the
    // district.
    districtDrop_->present(districts_, district_, province_ ? QStringLiteral("Select district") : QStringLiteral("Select a province first"),
                           province_ && !districtsLoading_, districtsLoading_);
    communeDrop_->setVisible(areaType_ == QLatin1String("commune"));
    communeDrop_->present(communes_, commune_, district_ ? QStringLiteral("Select commune") : QStringLiteral("Select a district first"),
                          district_.has_value() && !communesLoading_, communesLoading_);
    cod_->present(codOverride_);
    const QString daysProblem = daysEndBeforeStart(days_->text())
                                    ? i18n(QStringLiteral("delivery_config.validation.days_end_before_start"))
                                    : QString();
    if (daysMessage_->text() != daysProblem) daysMessage_->setText(daysProblem);
    // Save is re-evaluated on each redraw, which is why edits to the fee and days fields call
    // redraw although they change no member.
    save_->setEnabled(isValid());
}

} // namespace delivery_config

#include "moc_area_rule_dialog.cpp"
