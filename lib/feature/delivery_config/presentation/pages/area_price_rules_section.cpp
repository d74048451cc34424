/*
 * Shows the area rules as a column of tiles and turns clicks into calls on the operations the form
 * supplied. The section keeps just a copy of the rules: fill, clear and remove call their
 * operation directly, while add and edit first collect a rule through the dialog. None of these
 * paths touches the tiles, so the display changes when setRules is called with the new list, which
 * rebuilds the tiles. Tiles refer to their rule by its position in that list. The two free
 * functions work on a plain rule list and tell provinces apart by area id.
 */
#include "feature/delivery_config/presentation/pages/area_price_rules_section.h"

#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/modal_sheet.h"
#include "feature/delivery_config/data/cambodia_provinces.h"
#include "feature/delivery_config/presentation/pages/area_rule_dialog.h"
#include "feature/delivery_config/presentation/pages/delivery_config_document.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

namespace delivery_config {

namespace area_price_rules_detail {

const QColor kProvinceGreen(0x4C, 0xAF, 0x50);
const QColor kDistrictBlue(0x21, 0x96, 0xF3);
const QColor kCommunePurple(0x9C, 0x27, 0xB0);
const QColor kCodOnGreen(0x2E, 0xCC, 0x71);
constexpr QChar kCityGlyph{0xE7F1};
constexpr QChar kPlaceGlyph{0xE55F};
constexpr QChar kEditGlyph{0xE3C9};
constexpr QChar kDeleteGlyph{0xE872};
constexpr QChar kSweepGlyph{0xE16C};
constexpr QChar kInfoGlyph{0xE88E};
constexpr QChar kAddGlyph{0xE145};

// The background is the text colour at alpha 28 of 255, about 11 percent. HexArgb is needed to
// keep that alpha: #2ecc71 becomes #1c2ecc71, while the plain name() would drop it and paint text
// and background in the same colour.
QLabel *infoChip(const QString &text, const QColor &color, QWidget *parent) {
    auto *chip = new QLabel(text, parent);
    chip->setObjectName(QStringLiteral("ruleInfoChip"));
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 2px 8px; }")
                            .arg(color.name(), QColor(color.red(), color.green(), color.blue(), 28).name(QColor::HexArgb)));
    return chip;
}

QToolButton *iconButton(QChar glyph, const QColor &color, const QString &tooltip, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setIcon(materialGlyphIcon(glyph, color, 20));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace area_price_rules_detail

using namespace area_price_rules_detail;

// The given rules are kept as they are, duplicates included. Only province rules mark a province
// as present: with a province rule for "01" and a district rule inside "02", "01" is skipped and
// "02" still gets a rule of its own.
QList<AreaRule> fillAllProvinces(const QList<AreaRule> &rules, const QString &baseFeeText) {
    const double fee = parseAmount(baseFeeText, 1.0);
    QSet<QString> present;
    for (const auto &rule : rules)
        if (rule.areaType == QLatin1String("province")) present.insert(rule.areaId);
    QList<AreaRule> out = rules;
    for (const auto &province : cambodiaProvinces()) {
        if (present.contains(province.id)) continue;
        // COD and delivery days stay unset, so the new rule inherits the document's COD setting
        // and toJson writes neither key.
        AreaRule rule;
        rule.areaType = QStringLiteral("province");
        rule.areaId = province.id;
        rule.areaName = province.nameEn;
        rule.fee = fee;
        out << rule;
    }
    return out;
}

// The set makes duplicates count once: province rules for "01", "01" and "02" give 2. District and
// commune rules do not count.
int configuredProvinceCount(const QList<AreaRule> &rules) {
    QSet<QString> ids;
    for (const auto &rule : rules)
        if (rule.areaType == QLatin1String("province")) ids.insert(rule.areaId);
    return int(ids.size());
}

// The rule is read once, here, and the tile keeps no copy of it, so a changed rule needs a new
// tile. An area type other than "district" or "commune" gets the province badge, colour and icon.
AreaRuleTile::AreaRuleTile(const AreaRule &rule, std::function<void()> onEdit, std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("AreaRuleTile"));
    const auto scheme = AppColorScheme::light();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 4, 8);
    row->setSpacing(12);
    const bool isDistrict = rule.areaType == QLatin1String("district");
    const bool isCommune = rule.areaType == QLatin1String("commune");
    const QColor kind = isDistrict ? kDistrictBlue : isCommune ? kCommunePurple : kProvinceGreen;
    auto *icon = new QLabel(this);
    icon->setPixmap(materialGlyphIcon(isDistrict || isCommune ? kPlaceGlyph : kCityGlyph, kind, 24).pixmap(24, 24));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    badge_ = new QLabel(isDistrict ? QStringLiteral("District") : isCommune ? QStringLiteral("Commune") : QStringLiteral("Province"), this);
    badge_->setObjectName(QStringLiteral("ruleKindBadge"));
    badge_->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 8px; padding: 1px 8px; font-weight: 600; }")
                              .arg(kind.name()));
    head->addWidget(badge_);
    name_ = new QLabel(rule.areaName, this);
    name_->setObjectName(QStringLiteral("ruleAreaName"));
    name_->setProperty("textRole", "titleSmall");
    head->addWidget(name_, 1);
    column->addLayout(head);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    // chips_ is filled in display order, which chipTexts relies on. The fee chip is always there
    // and the others depend on the rule: a district rule with a fee of 2.5 and no options shows
    // just "$2.50".
    chips_ << infoChip(QStringLiteral("$") + MoneyFormatter::formatNumber(rule.fee, 2), scheme.primary, this);
    // The distance comes from the province table, so it needs a rule of type "province", an id the
    // table knows and a distance above 0.
    if (rule.areaType == QLatin1String("province"))
        if (const auto *province = findProvinceById(rule.areaId); province && province->kmFromPhnomPenh > 0)
            chips_ << infoChip(QStringLiteral("%1 km").arg(province->kmFromPhnomPenh), scheme.onSurfaceVariant, this);
    // The outer test asks whether an override exists, the inner ones what it says. An override of
    // false therefore shows "COD OFF", while an inheriting rule shows no COD chip.
    if (rule.codEnabled)
        chips_ << infoChip(*rule.codEnabled ? QStringLiteral("COD ON") : QStringLiteral("COD OFF"),
                           *rule.codEnabled ? kCodOnGreen : scheme.error, this);
    if (rule.estimatedDays && !rule.estimatedDays->isEmpty())
        chips_ << infoChip(*rule.estimatedDays + QStringLiteral(" days"), scheme.onSurfaceVariant, this);
    for (auto *chip : chips_) chips->addWidget(chip);
    chips->addStretch(1);
    column->addLayout(chips);
    row->addLayout(column, 1);

    edit_ = iconButton(kEditGlyph, scheme.primary, QStringLiteral("Edit"), this);
    edit_->setObjectName(QStringLiteral("ruleEdit"));
    // The callback is called without a check, here and for Remove, so both must hold a target: an
    // empty std::function throws when called.
    connect(edit_, &QToolButton::clicked, this, [onEdit = std::move(onEdit)] { onEdit(); });
    remove_ = iconButton(kDeleteGlyph, scheme.error, QStringLiteral("Remove"), this);
    remove_->setObjectName(QStringLiteral("ruleRemove"));
    connect(remove_, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
    row->addWidget(edit_);
    row->addWidget(remove_);
}

QString AreaRuleTile::badgeText() const { return badge_->text(); }

QString AreaRuleTile::areaName() const { return name_->text(); }

QStringList AreaRuleTile::chipTexts() const {
    QStringList out;
    for (auto *chip : chips_) out << chip->text();
    return out;
}

AreaPriceRulesSection::AreaPriceRulesSection(std::shared_ptr<DeliveryConfigRepository> repository,
                                             AreaRuleOperations operations, QWidget *parent)
    : QWidget(parent), repository_(std::move(repository)), operations_(std::move(operations)) {
    setObjectName(QStringLiteral("AreaPriceRulesSection"));
    const auto scheme = AppColorScheme::light();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *info = new QWidget(this);
    info->setObjectName(QStringLiteral("areaRulesInfo"));
    info->setStyleSheet(QStringLiteral("#areaRulesInfo { background: %1; border-radius: 10px; }").arg(scheme.primaryContainer.name()));
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    auto *infoIcon = new QLabel(info);
    infoIcon->setPixmap(materialGlyphIcon(kInfoGlyph, scheme.primary, 20).pixmap(20, 20));
    infoRow->addWidget(infoIcon, 0, Qt::AlignTop);
    auto *infoText = new QLabel(QStringLiteral("Set a fee per province. Provinces without a rule use the base / fallback fee. "
                                               "Most-specific wins: Commune > District > Province."),
                                info);
    infoText->setWordWrap(true);
    infoRow->addWidget(infoText, 1);
    column->addWidget(info);

    // Reads as null once the section is destroyed, so handlers that hold it test it before they
    // reach a member.
    QPointer<AreaPriceRulesSection> self(this);
    auto *actions = new QHBoxLayout;
    fill_ = new QPushButton(this);
    fill_->setObjectName(QStringLiteral("fillAllProvinces"));
    fill_->setProperty("variant", "outlined");
    connect(fill_, &QPushButton::clicked, this, [self] {
        if (self) self->operations_.fillAll();
    });
    actions->addWidget(fill_);
    clear_ = iconButton(kSweepGlyph, scheme.error, QStringLiteral("Clear all rules"), this);
    clear_->setObjectName(QStringLiteral("clearAllRules"));
    connect(clear_, &QToolButton::clicked, this, [self] {
        if (self) self->operations_.clearAll();
    });
    actions->addWidget(clear_);
    actions->addStretch(1);
    column->addLayout(actions);

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("provinceCount"));
    count_->setProperty("textRole", "bodySmall");
    column->addWidget(count_);
    empty_ = new QLabel(QStringLiteral("No area rules — base fee applies everywhere."), this);
    empty_->setObjectName(QStringLiteral("noAreaRules"));
    empty_->setWordWrap(true);
    column->addWidget(empty_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    column->addLayout(rows_);

    add_ = new QPushButton(QStringLiteral("Add Area Rule"), this);
    add_->setObjectName(QStringLiteral("addAreaRule"));
    add_->setProperty("variant", "outlined");
    add_->setIcon(materialGlyphIcon(kAddGlyph, scheme.primary, 18));
    connect(add_, &QPushButton::clicked, this, [self] {
        if (self) self->showRuleDialog(std::nullopt);
    });
    column->addWidget(add_);
    // The fill button and the count label have no text of their own until now. Running setRules on
    // an empty list gives them one and sets the visibility of the clear button and the empty
    // notice.
    setRules({});
}

void AreaPriceRulesSection::setRules(const QList<AreaRule> &rules) {
    rules_ = rules;
    const int configured = configuredProvinceCount(rules);
    // Only the label changes with the count; a click runs the same fillAll operation either way.
    fill_->setText(configured == 0 ? QStringLiteral("Fill all provinces") : QStringLiteral("Add missing"));
    clear_->setVisible(!rules.isEmpty());
    count_->setText(QStringLiteral("%1 / %2 provinces configured").arg(configured).arg(cambodiaProvinces().size()));
    empty_->setVisible(rules.isEmpty());
    // Deletion is deferred because this call may come from a click on one of these very tiles,
    // whose button is still emitting its signal. tiles_ is cleared at once, so tiles() lists only
    // the new ones even while the old widgets await the event loop.
    for (auto *tile : tiles_) tile->deleteLater();
    tiles_.clear();
    QPointer<AreaPriceRulesSection> self(this);
    // Each tile's callbacks capture its position, which holds only for the list it was built from;
    // this is why the tiles are rebuilt instead of patched. After rule 1 of 0, 1 and 2 is removed,
    // the former rule 2 gets a new tile that calls remove(1).
    for (int i = 0; i < rules.size(); ++i) {
        auto *tile = new AreaRuleTile(
            rules.at(i),
            [self, i] {
                if (self) self->showRuleDialog(i);
            },
            [self, i] {
                if (self) self->operations_.remove(i);
            },
            this);
        rows_->addWidget(tile);
        tiles_ << tile;
    }
}

// Without an index the dialog starts blank and adds. With three rules, indexes 0 to 2 open the
// dialog on a copy of that rule, while -1 or 3 return nullptr and open nothing, so callers must
// check the result.
AreaRuleDialog *AreaPriceRulesSection::showRuleDialog(std::optional<int> index) {
    if (index && (*index < 0 || *index >= rules_.size())) return nullptr;
    std::optional<AreaRule> existing;
    if (index) existing = rules_.at(*index);
    QPointer<AreaPriceRulesSection> self(this);
    // The dialog closes itself after the rule has reached the form.
    auto opened = std::make_shared<QPointer<AreaRuleDialog>>();
    // The callback is built before the dialog exists, so it gets a shared slot that is filled
    // right after construction. The slot holds a QPointer and reads null if the dialog is already
    // gone. An update goes to the index given at opening, and the sheet closes even when the
    // section has been destroyed in the meantime.
    auto *dialog = new AreaRuleDialog(repository_, existing, [self, index, opened](AreaRule rule) {
        if (self) {
            if (index) self->operations_.update(*index, std::move(rule));
            else self->operations_.add(std::move(rule));
        }
        if (*opened && ModalSheet::of(*opened)) ModalSheet::of(*opened)->closeWith(true);
    });
    *opened = dialog;
    ModalSheet::show(this, dialog, {.kind = ModalSheet::Kind::dialog, .maxWidth = 520});
    return dialog;
}

} // namespace delivery_config

#include "moc_area_price_rules_section.cpp"
