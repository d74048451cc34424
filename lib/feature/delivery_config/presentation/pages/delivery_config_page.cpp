/*
 * Builds the screen on which delivery fees, area rules and cash on delivery are edited. The page
 * finds the repository, makes the cubit and starts the load; the body listens to the cubit and
 * swaps between a loading view, an error with retry and the form. The form holds its own working
 * copy: scope, mode, COD switch and rules change through setters that end in redraw(), while the
 * amounts live in their text fields. Saving checks the fields, rebuilds the whole document and
 * hands it to the cubit, whose next states come back through the body's render().
 */
#include "feature/delivery_config/presentation/pages/delivery_config_page.h"

#include "core/di/missing_service.h"
#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/number_input.h"
#include "core/widgets/retranslate.h"
#include "feature/delivery_config/data/delivery_config_repository_impl.h"
#include "feature/delivery_config/presentation/delivery_config_cubit.h"
#include "feature/delivery_config/presentation/pages/area_price_rules_section.h"
#include "feature/delivery_config/presentation/pages/area_rule_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace delivery_config {

namespace delivery_config_page_detail {

constexpr const char *kDeliveryPageLog = "[DeliveryConfigPage]";
constexpr int kFormMaxWidth = 820;
const QColor kFreeGreen(0x2E, 0x7D, 0x32);
const QColor kCodTint(0xE8, 0xF5, 0xE9);
// These code points lie in Unicode's private use area, so an ordinary font has no agreed picture
// for them; they are drawn through materialGlyphIcon().
constexpr QChar kPublicGlyph{0xE80B};
constexpr QChar kTuneGlyph{0xE429};
constexpr QChar kMoneyGlyph{0xE227};
constexpr QChar kMapGlyph{0xE55B};
constexpr QChar kShippingGlyph{0xE558};
constexpr QChar kCheckGlyph{0xE86C};

// A titled card holding one section of the form.
QFrame *sectionCard(QChar glyph, const QString &title, QVBoxLayout *&body, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setProperty("card", "true");
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *icon = new QLabel(card);
    icon->setPixmap(materialGlyphIcon(glyph, AppColorScheme::light().primary, 22).pixmap(22, 22));
    head->addWidget(icon);
    auto *caption = new QLabel(title, card);
    caption->setProperty("textRole", "titleMedium");
    caption->setStyleSheet(QStringLiteral("font-weight: 700;"));
    head->addWidget(caption, 1);
    column->addLayout(head);
    // The caller gets the card's own column, so whatever it adds next lands under the heading. The
    // form reuses one pointer for all its cards, so a section has to be filled before the next
    // card is made.
    body = column;
    return card;
}

QLabel *rowCaption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", "labelLarge");
    return label;
}

QLabel *noteLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", "bodySmall");
    label->setWordWrap(true);
    return label;
}

// The checked state is styled here and set by redraw(), so a segment's look follows the form's
// state and not the last click.
QString segmentStyle() {
    // Amber marks the segments by their border and the chosen one by the tonal pair; amber or white
    // ink on amber cannot be read.
    const auto scheme = AppColorScheme::light();
    return QStringLiteral("QPushButton { border: 1px solid %1; padding: 8px 12px; background: transparent; color: %2; }"
                          " QPushButton:checked { background: %3; color: %4; font-weight: 600; }")
        .arg(scheme.primary.name(), scheme.onSurface.name(), scheme.primaryContainer.name(), scheme.onPrimaryContainer.name());
}

QString modeStyle() {
    const auto scheme = AppColorScheme::light();
    return QStringLiteral("QPushButton { text-align: left; border: 1px solid %1; border-radius: 12px; padding: 12px 14px;"
                          " background: transparent; color: %2; }"
                          " QPushButton:checked { border: 2px solid %3; background: %4; }")
        .arg(scheme.outlineVariant.name(), scheme.onSurface.name(), scheme.primary.name(), scheme.primaryContainer.name());
}

// The text as typed, 0 when it is no amount.
double previewValue(const QString &text) { return amountValue(text).value_or(0.0); }

} // namespace delivery_config_page_detail

using namespace delivery_config_page_detail;

// Caption, field and message line in one column. The message label has two writers, the
// NumberInput while typing and showError() on a save or a new document, and the later one wins.
NumberField::NumberField(const QString &label, const QString &hint, QWidget *parent) : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    label_ = new QLabel(label, this);
    label_->setProperty("textRole", "labelLarge");
    column->addWidget(label_);
    edit_ = new QLineEdit(this);
    edit_->setPlaceholderText(hint);
    edit_->setMinimumHeight(40);
    column->addWidget(edit_);
    error_ = new QLabel(this);
    column->addWidget(error_);
    // Nothing typed is dropped: a minus or a letter shows its message on the line kept for it.
    input_ = new NumberInput(edit_, deliveryAmountRule(), error_);
}

// The raw text, also when it does not read as an amount; whoever needs a number parses it with
// amountValue() or parseAmount().
QString NumberField::text() const { return edit_->text(); }

// QLineEdit emits textChanged for a text set by code too, so the preview and the cross-checks
// follow a loaded document as they follow typing.
void NumberField::setText(const QString &text) { edit_->setText(text); }

void NumberField::setLabel(const QString &label) { label_->setText(label); }

// Shows the message, or clears it for nullopt, and returns true when there is none, so submit()
// can use the result directly as "this field passes".
bool NumberField::showError(const std::optional<QString> &message) {
    error_->setText(message.value_or(QString()));
    edit_->setProperty("error", message ? "true" : "false");
    // Qt does not look at style rules again when a dynamic property changes; without unpolish and
    // polish the field would keep the look of its former "error" value.
    edit_->style()->unpolish(edit_);
    edit_->style()->polish(edit_);
    return !message;
}

// Builds every section first and fills in the values last. The widgets hold no truth of their own
// apart from the amount texts: their handlers call the form's setters, and redraw() brings the
// widgets back in line.
DeliveryConfigForm::DeliveryConfigForm(std::shared_ptr<DeliveryConfigCubit> cubit,
                                       std::shared_ptr<DeliveryConfigRepository> repository, JsonValue config, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("DeliveryConfigForm"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("deliveryScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto *canvas = new QWidget(scroll);
    auto *centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(16, 16, 16, 24);
    auto *content = new QWidget(canvas);
    // The width cap works together with the stretches of 1, 100 and 1 below. In a narrow window
    // the content takes nearly all the room; with 1200 pixels between the margins it stops at 820
    // and the two sides share the other 380, about 190 each.
    content->setMaximumWidth(kFormMaxWidth);
    centre->addStretch(1);
    centre->addWidget(content, 100);
    centre->addStretch(1);
    scroll->setWidget(canvas);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The callbacks below hold this guarded pointer, which turns null when the form is destroyed,
    // so a call that comes later does nothing.
    QPointer<DeliveryConfigForm> self(this);
    const auto scheme = AppColorScheme::light();

    // Scope
    QVBoxLayout *body = nullptr;
    // Widgets are made with `content` as parent, but adding them to a card's layout moves them
    // under that card. Hiding the card therefore hides all that was put into it.
    column->addWidget(sectionCard(kPublicGlyph, QStringLiteral("Scope"), body, content));
    body->addWidget(rowCaption(QStringLiteral("Platform"), content));
    auto *platforms = new QHBoxLayout;
    platforms->setSpacing(0);
    for (const auto &[value, text] : {std::pair{"mobile", "Mobile"}, std::pair{"web", "Web"}, std::pair{"all", "All"}}) {
        auto *button = new QPushButton(QLatin1String(text), content);
        // The object name is also the key by which redraw() and platformButton() find the button,
        // so the "platform_" prefix has to stay the same in all three places.
        button->setObjectName(QStringLiteral("platform_") + QLatin1String(value));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(segmentStyle());
        const QString platform = QLatin1String(value);
        connect(button, &QPushButton::clicked, this, [self, platform] {
            if (self) self->setPlatform(platform);
        });
        platforms->addWidget(button, 1);
        platformButtons_ << button;
    }
    body->addLayout(platforms);
    body->addWidget(rowCaption(QStringLiteral("Country"), content));
    countryBox_ = new QComboBox(content);
    countryBox_->setObjectName(QStringLiteral("countryBox"));
    countryBox_->setMinimumHeight(40);
    countryBox_->addItems({QStringLiteral("KH"), QStringLiteral("US"), QStringLiteral("SG"), QStringLiteral("VN")});
    // activated fires only for a choice made by the user, not when redraw() sets the text, so the
    // two do not call each other in a circle.
    connect(countryBox_, &QComboBox::activated, this, [self](int index) {
        if (self) self->setCountry(index < 0 ? QStringLiteral("KH") : self->countryBox_->itemText(index));
    });
    body->addWidget(countryBox_);

    // Pricing mode
    column->addWidget(sectionCard(kTuneGlyph, QStringLiteral("Delivery Pricing Mode"), body, content));
    auto *modes = new QHBoxLayout;
    modes->setSpacing(12);
    for (const auto &[value, title, line] : {std::tuple{"base", "Flat Base Fee", "One fee for all areas"},
                                             std::tuple{"area", "Per-Province", "Fee by province"}}) {
        auto *option = new QPushButton(QStringLiteral("%1\n%2").arg(QLatin1String(title), QLatin1String(line)), content);
        // As with the platforms, redraw() and modeButton() tell the options apart by this name.
        option->setObjectName(QStringLiteral("mode_") + QLatin1String(value));
        option->setCheckable(true);
        option->setCursor(Qt::PointingHandCursor);
        option->setStyleSheet(modeStyle());
        option->setMinimumHeight(64);
        const QString mode = QLatin1String(value);
        connect(option, &QPushButton::clicked, this, [self, mode] {
            if (self) self->setDeliveryMode(mode);
        });
        modes->addWidget(option, 1);
        modeButtons_ << option;
    }
    body->addLayout(modes);
    modeLine_ = noteLabel(QString(), content);
    modeLine_->setObjectName(QStringLiteral("modeExplanation"));
    body->addWidget(modeLine_);

    // Base fee
    column->addWidget(sectionCard(kMoneyGlyph, QStringLiteral("Base Delivery Fee"), body, content));
    auto *preview = new QFrame(content);
    preview->setObjectName(QStringLiteral("deliveryPreview"));
    // The rule names the frame by its object name so that the background stays on the frame and
    // does not spread to the labels inside it; a renamed frame would lose its background.
    preview->setStyleSheet(QStringLiteral("#deliveryPreview { background: %1; border-radius: 10px; }").arg(scheme.surfaceContainerHigh.name()));
    auto *previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(12, 10, 12, 10);
    previewColumn->setSpacing(4);
    auto *previewCaption = new QLabel(QStringLiteral("Preview"), preview);
    previewCaption->setProperty("textRole", "labelMedium");
    previewColumn->addWidget(previewCaption);
    previewBase_ = new QLabel(preview);
    previewBase_->setObjectName(QStringLiteral("previewBase"));
    previewColumn->addWidget(previewBase_);
    previewThreshold_ = new QLabel(preview);
    previewThreshold_->setObjectName(QStringLiteral("previewThreshold"));
    previewThreshold_->setWordWrap(true);
    previewColumn->addWidget(previewThreshold_);
    body->addWidget(preview);
    baseFee_ = new NumberField(QStringLiteral("Base Delivery Fee ($)"), QStringLiteral("1.00"), content);
    baseFee_->setObjectName(QStringLiteral("baseDeliveryFee"));
    body->addWidget(baseFee_);
    baseFeeNote_ = noteLabel(QStringLiteral("Used for provinces without a specific area rule."), content);
    body->addWidget(baseFeeNote_);
    threshold_ = new NumberField(QStringLiteral("Free Shipping Threshold ($)"), QStringLiteral("25.00"), content);
    threshold_->setObjectName(QStringLiteral("freeShippingThreshold"));
    body->addWidget(threshold_);
    // Only these two amounts appear in the preview, so only they redraw it.
    for (auto *field : {baseFee_, threshold_})
        connect(field->edit(), &QLineEdit::textChanged, this, [self] {
            if (self) self->redrawPreview();
        });

    // Area rules
    rulesCard_ = sectionCard(kMapGlyph, QStringLiteral("Per-Province Delivery Fees"), body, content);
    rulesCard_->setObjectName(QStringLiteral("areaRulesCard"));
    // The section's requests all lead back to the form, which changes areaRules_ and hands the
    // whole list over again in setRules(). The callbacks are matched by position, and the last two
    // have the same signature: swapped, they would still compile, and filling the provinces would
    // clear the rules.
    AreaRuleOperations operations{
        [self](AreaRule rule) {
            if (self) self->addRule(std::move(rule));
        },
        [self](int index, AreaRule rule) {
            if (self) self->updateRule(index, std::move(rule));
        },
        [self](int index) {
            if (self) self->removeRule(index);
        },
        [self] {
            if (self) self->fillAllProvinces();
        },
        [self] {
            if (self) self->clearAllRules();
        }};
    // The form keeps no repository of its own: this is the last use of the parameter here, and
    // submit() saves through the cubit.
    rules_ = new AreaPriceRulesSection(std::move(repository), std::move(operations), content);
    body->addWidget(rules_);
    column->addWidget(rulesCard_);

    // Cash on delivery
    column->addWidget(sectionCard(kShippingGlyph, QStringLiteral("Cash on Delivery (COD)"), body, content));
    codCard_ = new QFrame(content);
    codCard_->setObjectName(QStringLiteral("codToggle"));
    auto *codRow = new QHBoxLayout(codCard_);
    codRow->setContentsMargins(12, 10, 12, 10);
    auto *codTexts = new QVBoxLayout;
    codTitle_ = new QLabel(codCard_);
    codTitle_->setProperty("textRole", "titleSmall");
    codLine_ = new QLabel(codCard_);
    codLine_->setProperty("textRole", "bodySmall");
    codTexts->addWidget(codTitle_);
    codTexts->addWidget(codLine_);
    codRow->addLayout(codTexts, 1);
    codSwitch_ = new QCheckBox(codCard_);
    codSwitch_->setObjectName(QStringLiteral("codSwitch"));
    // toggled also fires when code changes the box, which is why redraw() blocks its signals while
    // setting it.
    connect(codSwitch_, &QCheckBox::toggled, this, [self](bool on) {
        if (self) self->setCodEnabled(on);
    });
    codRow->addWidget(codSwitch_);
    body->addWidget(codCard_);
    // The three COD amounts share one widget so that redraw() can hide them together when COD is
    // off.
    codFields_ = new QWidget(content);
    auto *codColumn = new QVBoxLayout(codFields_);
    codColumn->setContentsMargins(0, 0, 0, 0);
    codColumn->setSpacing(10);
    codFee_ = new NumberField(QStringLiteral("COD Fee ($)"), QStringLiteral("0.00"), codFields_);
    codFee_->setObjectName(QStringLiteral("codFee"));
    codColumn->addWidget(codFee_);
    auto *limits = new QHBoxLayout;
    limits->setSpacing(12);
    codMin_ = new NumberField(QStringLiteral("Min Order ($)"), QStringLiteral("5.00"), codFields_);
    codMin_->setObjectName(QStringLiteral("codMinOrder"));
    codMax_ = new NumberField(QStringLiteral("Max Order ($)"), QStringLiteral("200.00"), codFields_);
    codMax_->setObjectName(QStringLiteral("codMaxOrder"));
    limits->addWidget(codMin_, 1);
    limits->addWidget(codMax_, 1);
    codColumn->addLayout(limits);
    codRange_ = deliveryMessageLine(QStringLiteral("codRangeMessage"), codFields_);
    codColumn->addWidget(codRange_);
    // The range message depends on both limits, so a change to either one has to check the pair
    // again.
    for (auto *field : {codMin_, codMax_})
        connect(field->edit(), &QLineEdit::textChanged, this, [self] {
            if (self) self->showCrossChecks();
        });
    // The message texts are looked up when they are written, so a change of language has to write
    // them anew. One handler is enough, as showCrossChecks() writes both lines.
    onLanguageChange(codRange_, [self] {
        if (self) self->showCrossChecks();
    });
    codColumn->addWidget(noteLabel(QStringLiteral("COD applies for orders between min–max. Area rules can override COD per zone."),
                                   codFields_));
    body->addWidget(codFields_);

    // Rules go with the document in either mode, so what is wrong with one is said here.
    rulesMessage_ = deliveryMessageLine(QStringLiteral("rulesMessage"), content);
    column->addWidget(rulesMessage_);

    // The click handler cannot wait for a coroutine, so submit() is started detached under the
    // page's log tag.
    save_ = CustomButtons::primaryElevatedButton(
        QStringLiteral("Save Delivery Configuration"),
        [self] {
            if (self) detached(self->submit(), kDeliveryPageLog);
        },
        false, 130, content);
    save_->setObjectName(QStringLiteral("saveDeliveryConfig"));
    save_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(save_);
    column->addStretch(1);

    // Has to stay last: init() writes to the fields, the rules section, both message lines and the
    // switch, and its texts set off the handlers connected above.
    init(config);
}

// Compares addresses, not contents. A state that carries the same document object, such as one
// that only changes the status, leaves typed edits alone; another object, even with equal
// contents, resets the form to it.
void DeliveryConfigForm::setConfig(const JsonValue &config) {
    if (&config.get() == &shown_.get()) return;
    init(config);
}

void DeliveryConfigForm::setSaving(bool saving) { save_->setLoading(saving); }

// Replaces the working copy with the document's values. The scope is not part of what is read, so
// platform_ and country_ keep their present choice.
void DeliveryConfigForm::init(const JsonValue &config) {
    shown_ = config;
    const auto values = deliveryFormFromDocument(*config);
    deliveryMode_ = values.deliveryMode;
    baseFee_->setText(values.baseDeliveryFee);
    threshold_->setText(values.freeShippingThreshold);
    codFee_->setText(values.codFee);
    codMin_->setText(values.codMinOrder);
    codMax_->setText(values.codMaxOrder);
    codEnabled_ = values.codEnabled;
    // Messages left from an earlier save attempt speak of texts that are no longer there.
    for (auto *field : {baseFee_, threshold_, codFee_, codMin_, codMax_}) field->showError(std::nullopt);
    // Cleared before setRules(), whose redraw() then blanks the range and rules lines until the
    // next save attempt.
    crossChecked_ = false;
    setRules(values.areaRules);
}

// A snapshot with the amounts exactly as typed. COD amounts and rules are included even while
// their widgets are hidden, so turning COD off or choosing the base mode loses neither.
DeliveryConfigFormValues DeliveryConfigForm::values() const {
    DeliveryConfigFormValues out;
    out.deliveryMode = deliveryMode_;
    out.baseDeliveryFee = baseFee_->text();
    out.freeShippingThreshold = threshold_->text();
    out.codFee = codFee_->text();
    out.codMinOrder = codMin_->text();
    out.codMaxOrder = codMax_->text();
    out.codEnabled = codEnabled_;
    out.areaRules = areaRules_;
    return out;
}

// Starts no load: the choice only sets the scope under which submit() saves. The redraw is needed
// even for an unchanged value, because a click on the chosen segment unchecks it and redraw()
// checks it again.
void DeliveryConfigForm::setPlatform(const QString &platform) {
    platform_ = platform;
    redraw();
}

// An empty name falls back to "KH", so the document always goes out with a country.
void DeliveryConfigForm::setCountry(const QString &country) {
    country_ = country.isEmpty() ? QStringLiteral("KH") : country;
    redraw();
}

void DeliveryConfigForm::setDeliveryMode(const QString &mode) {
    deliveryMode_ = mode;
    redraw();
}

// The COD fields are hidden but keep their texts, so switching off and on again brings back what
// was typed.
void DeliveryConfigForm::setCodEnabled(bool enabled) {
    codEnabled_ = enabled;
    redraw();
}

// The one place where areaRules_ is replaced. Going through here keeps the section's list, the
// preview and the rules message in step with it.
void DeliveryConfigForm::setRules(QList<AreaRule> rules) {
    areaRules_ = std::move(rules);
    rules_->setRules(areaRules_);
    redraw();
}

void DeliveryConfigForm::addRule(AreaRule rule) {
    auto next = areaRules_;
    next << std::move(rule);
    setRules(std::move(next));
}

// The index is a position in the list, not an identity. One outside the list is ignored: with
// three rules, 0 to 2 are accepted and 3 changes nothing.
void DeliveryConfigForm::updateRule(int index, AreaRule rule) {
    if (index < 0 || index >= areaRules_.size()) return;
    auto next = areaRules_;
    next[index] = std::move(rule);
    setRules(std::move(next));
}

// Later rules move up by one after a removal, so positions taken before it no longer point to the
// same rules.
void DeliveryConfigForm::removeRule(int index) {
    if (index < 0 || index >= areaRules_.size()) return;
    auto next = areaRules_;
    next.removeAt(index);
    setRules(std::move(next));
}

// The namespace is spelled out because inside the class this method's name hides the free
// function. The base fee goes along as typed, not as a parsed number.
void DeliveryConfigForm::fillAllProvinces() { setRules(delivery_config::fillAllProvinces(areaRules_, baseFee_->text())); }

void DeliveryConfigForm::clearAllRules() { setRules({}); }

// Zero passes despite the name: "0" is accepted, and a threshold of 0 is shown as free shipping
// disabled. Blank text is tested first so that the message can name the field; after that the
// typing rule's own message comes before the general one.
std::optional<QString> DeliveryConfigForm::validatePositiveNumber(const QString &text, const QString &label) {
    if (text.trimmed().isEmpty()) return QStringLiteral("%1 is required").arg(label);
    if (const auto refused = readTypedNumber(text, deliveryAmountRule()).error) return refused;
    const auto value = amountValue(text);
    if (!value || *value < 0) return QStringLiteral("%1 must be a valid number ≥ 0").arg(label);
    return std::nullopt;
}

// The same order of checks as validatePositiveNumber(), with texts fixed to the COD fee.
std::optional<QString> DeliveryConfigForm::validateNonNegativeNumber(const QString &text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("COD fee is required");
    if (const auto refused = readTypedNumber(text, deliveryAmountRule()).error) return refused;
    const auto value = amountValue(text);
    if (!value || *value < 0) return QStringLiteral("COD fee must be ≥ 0");
    return std::nullopt;
}

// Checks everything, then saves and reports the result. A failed check ends it before the cubit is
// called, with the messages left on the form.
QCoro::Task<> DeliveryConfigForm::submit() {
    QPointer<DeliveryConfigForm> self(this);
    bool valid = baseFee_->showError(validatePositiveNumber(baseFee_->text(), QStringLiteral("Delivery fee")));
    // The call stands on the left of && on purpose. With `valid` first, one bad field would skip
    // the checks after it, and their messages would appear only one save at a time.
    valid = threshold_->showError(validatePositiveNumber(threshold_->text(), QStringLiteral("Free shipping threshold"))) && valid;
    if (codEnabled_) {
        valid = codFee_->showError(validateNonNegativeNumber(codFee_->text())) && valid;
        valid = codMin_->showError(validatePositiveNumber(codMin_->text(), QStringLiteral("Min order"))) && valid;
        valid = codMax_->showError(validatePositiveNumber(codMax_->text(), QStringLiteral("Max order"))) && valid;
    } else {
        // With COD off these fields are hidden and do not block the save. A text among them that
        // does not read goes out as its default, so "abc" as the minimum is sent as 5.
        for (auto *field : {codFee_, codMin_, codMax_}) field->showError(std::nullopt);
    }
    // From the first attempt on, the range and rules lines follow each change; before it they stay
    // blank so that half-typed limits raise no message.
    crossChecked_ = true;
    showCrossChecks();
    valid = valid && !codRangeProblem() && !rulesProblem();
    if (!valid) co_return;
    // The local copy keeps the cubit alive during the wait, even if the form and its own pointer
    // are destroyed meanwhile; the error below is read from it.
    auto cubit = cubit_;
    // The document is built before the wait begins, so edits typed while the save runs are not in
    // it.
    const bool saved = co_await cubit->save(deliveryDocument(platform_, country_, values()));
    // The form may be gone once the save returns; from here on its members, and a message shown on
    // it, need this check.
    if (!self) co_return;
    if (saved) {
        AppMessage::success(self, QStringLiteral("Delivery configuration saved successfully"));
    } else {
        AppMessage::error(self, cubit->state().error.value_or(QStringLiteral("Failed to save delivery configuration")));
    }
}

// Gives nullptr for a platform without a segment, so callers have to test the result for names
// that may be unknown.
QPushButton *DeliveryConfigForm::platformButton(const QString &platform) const {
    for (auto *button : platformButtons_)
        if (button->objectName() == QStringLiteral("platform_") + platform) return button;
    return nullptr;
}

QPushButton *DeliveryConfigForm::modeButton(const QString &mode) const {
    for (auto *button : modeButtons_)
        if (button->objectName() == QStringLiteral("mode_") + mode) return button;
    return nullptr;
}

// Writes the form's state to the widgets and never the other way round, so it can run after any
// change. The amount texts are left alone, as they are themselves the state.
void DeliveryConfigForm::redraw() {
    for (auto *button : platformButtons_) button->setChecked(button->objectName() == QStringLiteral("platform_") + platform_);
    {
        // Setting the text selects the matching item; the box is not editable, so a country
        // missing from its list would leave the former item showing while country_ holds the new
        // one.
        const QSignalBlocker blocker(countryBox_);
        countryBox_->setCurrentText(country_);
    }
    const bool area = deliveryMode_ == QLatin1String("area");
    const auto scheme = AppColorScheme::light();
    for (auto *button : modeButtons_) {
        const bool current = button->objectName() == QStringLiteral("mode_") + deliveryMode_;
        button->setChecked(current);
        button->setIcon(current ? materialGlyphIcon(kCheckGlyph, scheme.primary, 20) : QIcon());
    }
    modeLine_->setText(area ? QStringLiteral("Each province is charged its own fee; unlisted provinces use the base fee.")
                            : QStringLiteral("The base delivery fee is charged for every province."));
    baseFee_->setLabel(area ? QStringLiteral("Base / Fallback Fee ($)") : QStringLiteral("Base Delivery Fee ($)"));
    baseFeeNote_->setVisible(area);
    rulesCard_->setVisible(area);
    codTitle_->setText(codEnabled_ ? QStringLiteral("COD Enabled") : QStringLiteral("COD Disabled"));
    codLine_->setText(codEnabled_ ? QStringLiteral("Customers can pay on delivery") : QStringLiteral("Prepaid payments only"));
    codCard_->setStyleSheet(QStringLiteral("#codToggle { border-radius: 10px; background: %1; }")
                                .arg(codEnabled_ ? kCodTint.name() : scheme.surfaceContainerHigh.name()));
    {
        // Without the blocker, setChecked() would emit toggled, which calls setCodEnabled() and so
        // enters redraw() a second time from within.
        const QSignalBlocker blocker(codSwitch_);
        codSwitch_->setChecked(codEnabled_);
    }
    codFields_->setVisible(codEnabled_);
    redrawPreview();
    showCrossChecks();
}

// Equal limits are allowed: 5 and 5 pass, 10 and 5 do not. When either text does not read there is
// no range to judge, and the field's own check speaks instead.
std::optional<QString> DeliveryConfigForm::codRangeProblem() const {
    if (!codEnabled_) return std::nullopt;
    const auto minimum = amountValue(codMin_->text());
    const auto maximum = amountValue(codMax_->text());
    if (!minimum || !maximum || *minimum <= *maximum) return std::nullopt;
    return i18n(QStringLiteral("delivery_config.validation.cod_min_above_max"));
}

// Reports only the first rule at fault, in list order, by its area name; the next one shows once
// that is mended. The mode plays no part, since the rules are saved in both.
std::optional<QString> DeliveryConfigForm::rulesProblem() const {
    // A rule kept from before the server checked its days: the dialog makes no such rule.
    for (const auto &rule : areaRules_)
        if (rule.estimatedDays && daysEndBeforeStart(*rule.estimatedDays))
            return i18n(QStringLiteral("delivery_config.validation.rule_days"), {{QStringLiteral("area"), rule.areaName}});
    return std::nullopt;
}

// Runs on typing, redraws, language changes and save attempts. Writing an empty text when there is
// no problem is what takes an old message away.
void DeliveryConfigForm::showCrossChecks() {
    codRange_->setText(crossChecked_ ? codRangeProblem().value_or(QString()) : QString());
    rulesMessage_->setText(crossChecked_ ? rulesProblem().value_or(QString()) : QString());
}

// A text that does not read counts as 0 here, so a blank threshold shows as disabled although
// submit() would refuse it. With "25" the green line for orders from 25 appears.
void DeliveryConfigForm::redrawPreview() {
    previewBase_->setText(QStringLiteral("Base fee: $") + MoneyFormatter::formatNumber(previewValue(baseFee_->text()), 2));
    const double threshold = previewValue(threshold_->text());
    if (threshold > 0) {
        previewThreshold_->setText(QStringLiteral("Free shipping on orders ≥ $") + MoneyFormatter::formatNumber(threshold, 2));
        previewThreshold_->setStyleSheet(QStringLiteral("color: %1;").arg(kFreeGreen.name()));
    } else {
        previewThreshold_->setText(QStringLiteral("Free shipping disabled (threshold = $0)"));
        // Takes the green away again; otherwise the disabled line would keep the colour of the
        // last positive threshold.
        previewThreshold_->setStyleSheet(QString());
    }
}

// The app bar stays for the body's whole life; only the view inside content_ is exchanged.
DeliveryConfigBody::DeliveryConfigBody(std::shared_ptr<DeliveryConfigCubit> cubit,
                                       std::shared_ptr<DeliveryConfigRepository> repository, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)), repository_(std::move(repository)) {
    setObjectName(QStringLiteral("DeliveryConfigBody"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CustomAppBar(QStringLiteral("Delivery & COD Configuration"), {}, nullptr, this));
    content_ = new QVBoxLayout;
    content_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(content_, 1);
    cubit_->listen(this, [this](const DeliveryConfigState &, const DeliveryConfigState &now) { render(now); });
    // Draws the state the cubit already holds, without waiting for a change. content_ has to exist
    // by now, because render() adds its view to it.
    render(cubit_->state());
}

// The cast gives nullptr while the loading view or the form is shown, or nothing at all.
ErrorView *DeliveryConfigBody::errorView() const { return qobject_cast<ErrorView *>(current_.data()); }

// Chooses the view from the document and the status. With an empty object, initial and loading
// give the loading view, error gives the retry view and any other status gives the form with its
// defaults. A document with contents gives the form whatever the status, so a failed reload does
// not hide it.
void DeliveryConfigBody::render(const DeliveryConfigState &state) {
    // Once the form is shown it stays: a save that fails after an empty first document must not
    // take the administrator's edits away with the form.
    if (form_) {
        form_->setConfig(state.config);
        form_->setSaving(state.status == DeliveryConfigStatus::saving);
        mode_ = QStringLiteral("form");
        return;
    }
    const bool empty = state.config->is_object() && state.config->empty();
    QString mode = QStringLiteral("form");
    if (empty && (state.status == DeliveryConfigStatus::loading || state.status == DeliveryConfigStatus::initial))
        mode = QStringLiteral("loading");
    else if (empty && state.status == DeliveryConfigStatus::error)
        mode = QStringLiteral("error");
    // The same view is kept, except for an error: a second failure may carry another message, and
    // the view takes its text only when it is made.
    if (mode == mode_ && mode != QLatin1String("error")) return;
    // The retry button that asked for this may still be in its click handler.
    if (current_) {
        // Deletion waits for the event loop, so the old view is hidden at once to keep it from
        // showing beside the new one.
        current_->hide();
        current_->deleteLater();
    }
    mode_ = mode;
    QWidget *next = nullptr;
    if (mode == QLatin1String("loading")) {
        next = new LoadingWidget(std::nullopt, 80, this);
    } else if (mode == QLatin1String("error")) {
        QPointer<DeliveryConfigBody> self(this);
        next = new ErrorView(state.error.value_or(QStringLiteral("Failed to load delivery configuration")),
                             [self] {
                                 if (self) detached(self->cubit_->load(), kDeliveryPageLog);
                             },
                             this);
    } else {
        form_ = new DeliveryConfigForm(cubit_, repository_, state.config, this);
        // The constructor takes the document but not the status, so a save already under way has
        // to be passed on separately.
        form_->setSaving(state.status == DeliveryConfigStatus::saving);
        next = form_;
    }
    current_ = next;
    content_->addWidget(next);
    // A layout shows a new child only on the next turn of the event loop; the body shows it now.
    next->show();
}

// Wires the screen together. When no repository can be had it shows the missing-service notice and
// returns with neither cubit nor body, so code that uses cubit_ has to allow for null.
DeliveryConfigPage::DeliveryConfigPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DeliveryConfigPage"));
    // Registers the real repository only when none is there, so one registered beforehand is kept.
    // Being lazy, it is made when maybeGet() below first asks for it.
    if (!sl.isRegistered<DeliveryConfigRepository>() && sl.isRegistered<ApiClient>())
        sl.registerLazySingleton<DeliveryConfigRepository>(
            [] { return std::make_shared<DeliveryConfigRepositoryImpl>(sl.get<ApiClient>()); });
    auto repository = sl.maybeGet<DeliveryConfigRepository>();
    if (!repository) {
        showMissingService(this, QStringLiteral("Delivery configuration"), kDeliveryPageLog);
        return;
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    cubit_ = std::make_shared<DeliveryConfigCubit>(repository);
    HolderScope::provide<DeliveryConfigCubit>(this, cubit_);
    body_ = new DeliveryConfigBody(cubit_, repository, this);
    layout->addWidget(body_);
    // Started after the body exists, so the body is already listening when the load changes the
    // state.
    detached(cubit_->load(), kDeliveryPageLog);
}

// Runs before QWidget deletes the children, so the cubit is closed while the body still exists.
// The cubit itself may live on for a while, as a running submit() holds its own pointer to it.
DeliveryConfigPage::~DeliveryConfigPage() {
    if (cubit_) cubit_->close();
}

} // namespace delivery_config

#include "moc_delivery_config_page.cpp"
