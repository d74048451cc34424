/*
 * Runs a modal form in which a seller lists attribute axes with their values, a default price and
 * a default stock, and hands the result to an awaiting caller. The text in the fields is the
 * source of truth: an edit of a name or of values, and adding or removing a row, goes through
 * refresh(), which parses the fields again and redraws counts, preset marks and value chips. The
 * price goes through refreshCurrency(), which rewrites it when the currency flips and keeps the
 * USD amount behind it. generate() fills chosen_ before closing; any other close leaves it empty,
 * which is how ask() tells the two apart.
 */
#include "feature/product/presentation/widgets/variant_axis_sheet.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "core/widgets/reserved_line.h"
#include "feature/pos/domain/currency_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/price_input.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace product {

namespace variant_axis_sheet_detail {

namespace look = create_look;

// Share of the window's height the content asks for at least: in a window 800 high, ask() sets a
// minimum of 680.
constexpr double kOpenHeight = 0.85;

QString plainKey(const char *key) { return i18n(QString::fromLatin1(key)); }

// The plural is an "s" put in by argument: 1 gives "1" and an empty suffix, 6 gives "6" and "s".
QVariantMap countArgs(qint64 count) {
    return {{QStringLiteral("count"), QString::number(count)},
            {QStringLiteral("suffix"), count == 1 ? QString() : QStringLiteral("s")}};
}

QLabel *axisCaption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 13px; background: transparent;")
                             .arg(look::css(look::colors().onSurfaceVariant)));
    return label;
}

QPushButton *chip(const QString &text, const QString &name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void styleChip(QPushButton *button, bool selected) {
    const auto &colors = look::colors();
    const QColor accent = selected ? colors.primary : colors.outline;
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px;"
                                         " background: %2; color: %3; }")
                              .arg(look::css(accent), look::css(look::tint(colors.primary, selected ? 0.12 : 0.0)),
                                   look::css(selected ? colors.primary : colors.onSurface)));
}

// A name typed into a row is the preset's only as typed: "size" and "SIZE" are, " Size" is not.
bool sameAxisName(const QString &a, const QString &b) { return a.toLower() == b.toLower(); }

} // namespace variant_axis_sheet_detail

using namespace variant_axis_sheet_detail;

// Each string serves as chip label, as the end of the chip's object name and as the name written
// into a new row, so refresh() and presetChip() depend on these being the same text.
const QStringList &VariantAxisSheet::presetNames() {
    static const QStringList names{QStringLiteral("Size"), QStringLiteral("Color"), QStringLiteral("Material"),
                                   QStringLiteral("Style")};
    return names;
}

// buildBody() has to run before the two refreshes, which write into the fields, pill and labels it
// creates without checking for null. refresh() also gives the generate button its first text and
// hides the axes caption while there are no rows.
VariantAxisSheet::VariantAxisSheet(std::shared_ptr<pos::CurrencyRepository> repository, QWidget *parent)
    : QWidget(parent), shownRule_(std::make_unique<PriceInputRule>()) {
    setObjectName(QStringLiteral("variantAxisSheet"));
    currency_ = new PriceInputCurrency(std::move(repository), this);
    connect(currency_, &PriceInputCurrency::changed, this, &VariantAxisSheet::refreshCurrency);
    connect(currency_, &PriceInputCurrency::failed, this,
            [this](const QString &message) { AppMessage::error(this, message); });
    buildBody();
    refreshCurrency();
    refresh();
}

// Defined here, where the full type behind shownRule_ is known, because deleting the rule it owns
// needs that.
VariantAxisSheet::~VariantAxisSheet() = default;

QCoro::Task<std::optional<VariantAxisChoice>> VariantAxisSheet::ask(QWidget *context) {
    auto *content = new VariantAxisSheet(sl.maybeGet<pos::CurrencyRepository>());
    content->setMinimumHeight(int(context->window()->height() * kOpenHeight));
    // The result slot is held apart from the widget, so it can still be read after the wait
    // without touching content, which may be gone with the sheet by then.
    auto chosen = content->chosen_;
    // Escape and the close controls ask first (keyPressEvent, closeSheet); the scrim and a drag
    // could not.
    QPointer<ModalSheet> sheet = ModalSheet::show(
        context, content, {.dismissible = false, .dragToDismiss = false, .showDragHandle = true, .scrollControlled = true});
    // With no sheet there is nothing to wait for and the empty choice is returned at once. What
    // the sheet was closed with is not read: a choice exists only if generate() stored one.
    if (sheet) {
        auto task = sheet->result();
        co_await std::move(task);
    }
    co_return *chosen;
}

// The callback is taken by value, so it lives in the coroutine's frame while the sheet is open. It
// is not called when the sheet was closed without generating.
QCoro::Task<> VariantAxisSheet::show(QWidget *context, GenerateCallback onGenerate) {
    auto task = ask(context);
    auto choice = co_await std::move(task);
    if (choice && onGenerate) onGenerate(std::move(choice->axes), choice->defaultPrice, choice->defaultStock);
}

// Called once, from the constructor. It makes the fixed parts; the rows come later, when addAxis()
// puts their cards into rowsColumn_.
void VariantAxisSheet::buildBody() {
    const auto &colors = look::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 8, 20, 16);
    outer->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(plainKey("product.edit.variants.axis_sheet.title"), this);
    title->setObjectName(QStringLiteral("axisSheetTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; background: transparent;"));
    titles->addWidget(title);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("axisSheetCount"));
    count_->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(look::css(colors.onSurfaceVariant)));
    // The count comes with the first axis: its line is kept, so the chips below never move.
    reserveMessageLine(count_);
    titles->addWidget(count_);
    header->addLayout(titles, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("axisSheetClose"));
    close_->setText(look::glyphText(look::glyph::close).isEmpty() ? QStringLiteral("×")
                                                                   : look::glyphText(look::glyph::close));
    close_->setFont(look::glyphFont(22));
    // The button shows a bare glyph, so the accessible name is what carries its meaning in words.
    close_->setAccessibleName(plainKey("common.close"));
    close_->setAutoRaise(true);
    connect(close_, &QToolButton::clicked, this, &VariantAxisSheet::closeSheet);
    header->addWidget(close_, 0, Qt::AlignTop);
    outer->addLayout(header);

    auto *scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("axisSheetBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    column->addWidget(axisCaption(plainKey("product.edit.variants.axis_sheet.quick_add"), body));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (const QString &name : presetNames()) {
        auto *preset = chip(name, QStringLiteral("axisPreset_") + name, body);
        // As wide as its wider mark: ticking it moves the next chip nowhere.
        styleChip(preset, false);
        // Measured after styleChip(), because the style's border and padding count in the size
        // hint. If the hints are 70 and 66, the minimum is 70. The loop leaves "+ " on the chip,
        // and refresh() writes the mark that fits.
        int wide = 0;
        for (const QString &mark : {QStringLiteral("✓ "), QStringLiteral("+ ")}) {
            preset->setText(mark + name);
            wide = std::max(wide, preset->sizeHint().width());
        }
        preset->setMinimumWidth(wide);
        connect(preset, &QPushButton::clicked, this, [this, name] { addAxis(name); });
        presets_.append(preset);
        chips->addWidget(preset);
    }
    custom_ = chip(QStringLiteral("+ ") + plainKey("product.edit.variants.axis_sheet.custom"),
                   QStringLiteral("axisPresetCustom"), body);
    styleChip(custom_, false);
    // An empty name asks for a row the seller names; addAxis() refuses it while another row's name
    // is still empty.
    connect(custom_, &QPushButton::clicked, this, [this] { addAxis(QString()); });
    chips->addWidget(custom_);
    chips->addStretch(1);
    column->addLayout(chips);

    column->addWidget(axisCaption(plainKey("product.edit.variants.axis_sheet.defaults"), body));
    column->addWidget(buildDefaults(body));

    axesCaption_ = axisCaption(plainKey("product.edit.variants.axis_sheet.attribute_axes"), body);
    column->addWidget(axesCaption_);
    auto *help = new QLabel(plainKey("product.edit.variants.axis_sheet.empty_help"), body);
    help->setObjectName(QStringLiteral("axisSheetEmptyHelp"));
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 12px; padding: 16px; color: %2;")
                            .arg(look::css(colors.outlineVariant), look::css(colors.onSurfaceVariant)));
    emptyHelp_ = help;
    column->addWidget(emptyHelp_);
    rowsColumn_ = new QVBoxLayout;
    rowsColumn_->setSpacing(12);
    column->addLayout(rowsColumn_);
    // Takes up the spare height, so that a few rows stay together at the top instead of being
    // spread over the sheet.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    cancel_ = new QPushButton(plainKey("common.cancel"), this);
    cancel_->setObjectName(QStringLiteral("axisSheetCancel"));
    connect(cancel_, &QPushButton::clicked, this, &VariantAxisSheet::closeSheet);
    buttons->addWidget(cancel_, 1);
    generate_ = new QPushButton(this);
    generate_->setObjectName(QStringLiteral("axisSheetGenerate"));
    generate_->setDefault(true);
    connect(generate_, &QPushButton::clicked, this, &VariantAxisSheet::generate);
    buttons->addWidget(generate_, 2);
    outer->addLayout(buttons);
}

QWidget *VariantAxisSheet::buildDefaults(QWidget *parent) {
    auto *defaults = new QWidget(parent);
    auto *row = new QHBoxLayout(defaults);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *priceColumn = new QVBoxLayout;
    priceColumn->setSpacing(2);
    pill_ = new CurrencyPill;
    connect(pill_, &QAbstractButton::clicked, this, &VariantAxisSheet::toggleCurrency);
    CFieldOptions priceOptions;
    priceOptions.label = plainKey("product.edit.variants.axis_sheet.default_price_label");
    priceOptions.keyboard = CFieldKeyboard::decimal;
    // The prefix and number rule here come from the default rule made in the constructor.
    // refreshCurrency() replaces both, and sets the pill, as soon as the body is built.
    priceOptions.prefixText = shownRule_->prefix();
    priceOptions.suffix = pill_;
    priceOptions.suffixMinimum = pill_->sizeHint();
    priceOptions.suffixMaximum = pill_->sizeHint();
    priceOptions.number = shownRule_->numberRule();
    // From the first reported edit the text counts as the seller's own and priceUsd() parses it.
    // Until then, and again after refreshCurrency() has rewritten the field, the amount comes from
    // writtenUsd_.
    price_ = new CField(std::move(priceOptions), QString(), [this](const QString &) { priceTyped_ = true; },
                        defaults);
    price_->setObjectName(QStringLiteral("axis_default_price"));
    priceColumn->addWidget(price_);
    priceError_ = new QLabel(defaults);
    priceError_->setObjectName(QStringLiteral("axisPriceError"));
    priceError_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; padding-left: 4px;").arg(look::css(look::colors().error)));
    priceError_->hide();
    priceColumn->addWidget(priceError_);
    row->addLayout(priceColumn, 1);

    CFieldOptions stockOptions;
    stockOptions.label = plainKey("product.edit.variants.field_stock");
    stockOptions.keyboard = CFieldKeyboard::integer;
    stockOptions.number = TypedNumberRule{.decimals = 3};  // stock may be counted in a unit with parts
    // No change callback: nothing else on the sheet depends on the stock, which is read only in
    // generate().
    stock_ = new CField(std::move(stockOptions), QString(), {}, defaults);
    stock_->setObjectName(QStringLiteral("axis_default_stock"));
    // For these two fields the filter acts on Escape alone, since its Tab handling matches the
    // rows' values fields; Tab here keeps its usual course.
    for (CField *field : {price_, stock_}) field->lineEdit()->installEventFilter(this);
    row->addWidget(stock_, 1, Qt::AlignTop);
    return defaults;
}

// Duplicates are judged by what the rows say now, not by the chip that made them. With a row
// "size" the Size chip does nothing, but once that row is renamed to "Fit" the chip adds a new
// one. In the same way a second press of the custom chip is ignored until the first row has a
// name.
void VariantAxisSheet::addAxis(const QString &name) {
    for (const auto &row : rows_)
        if (sameAxisName(row->name->text(), name)) return;
    auto owned = std::make_unique<AxisRow>();
    AxisRow &row = *owned;
    const auto &colors = look::colors();
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("axisRow"));
    card->setStyleSheet(QStringLiteral("QFrame#axisRow { border: 1px solid %1; border-radius: 12px; }")
                            .arg(look::css(colors.outlineVariant)));
    row.card = card;
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // Handlers find their row by its card, because an index goes stale: after row 0 of three is
    // removed, the old row 2 is row 1. If the card has been destroyed the pointer is null and
    // rowIndexOf() answers -1.
    const QPointer<QWidget> cardRef(card);

    auto *nameLine = new QHBoxLayout;
    CFieldOptions nameOptions;
    nameOptions.label = plainKey("product.edit.variants.axis_sheet.attribute_label");
    nameOptions.hint = plainKey("product.edit.variants.axis_sheet.attribute_hint");
    row.name = new CField(std::move(nameOptions), name, [this](const QString &) { refresh(); }, card);
    row.name->setObjectName(QStringLiteral("axisName"));
    nameLine->addWidget(row.name, 1);
    row.remove = new QToolButton(card);
    row.remove->setObjectName(QStringLiteral("axisRemove"));
    row.remove->setText(QStringLiteral("✕"));
    row.remove->setAutoRaise(true);
    connect(row.remove, &QToolButton::clicked, this, [this, cardRef] {
        if (const int index = rowIndexOf(cardRef); index >= 0) removeAxis(index);
    });
    nameLine->addWidget(row.remove, 0, Qt::AlignVCenter);
    column->addLayout(nameLine);

    CFieldOptions valuesOptions;
    valuesOptions.label = plainKey("product.edit.variants.axis_sheet.values_label");
    valuesOptions.hint = plainKey("product.edit.variants.axis_sheet.values_hint");
    valuesOptions.help = plainKey("product.edit.variants.axis_sheet.values_helper");
    row.values = new CField(std::move(valuesOptions), QString(), [this](const QString &) { refresh(); }, card);
    row.values->setObjectName(QStringLiteral("axisValues"));
    row.values->lineEdit()->installEventFilter(this);
    row.name->lineEdit()->installEventFilter(this);
    column->addWidget(row.values);

    row.chipsHost = new QWidget(card);
    row.chipsHost->setObjectName(QStringLiteral("axisValueChips"));
    auto *chipsLine = new QHBoxLayout(row.chipsHost);
    chipsLine->setContentsMargins(0, 0, 0, 0);
    chipsLine->setSpacing(6);
    // This stretch must stay the last item: refreshChips() inserts each chip just before it, which
    // keeps the chips to the left and in order.
    chipsLine->addStretch(1);
    row.chipsHost->hide();
    column->addWidget(row.chipsHost);

    rowsColumn_->addWidget(card);
    // Added once all its parts exist, because refresh() and the lookups use the name, values and
    // chips host of each row in rows_ without a null check.
    rows_.push_back(std::move(owned));
    refresh();
}

// An index outside the rows is ignored. The card pointer is taken before the erase, which destroys
// the row that holds it. The card itself is hidden now and deleted later, since this usually runs
// inside the click of the remove button that sits on it.
void VariantAxisSheet::removeAxis(int index) {
    if (index < 0 || index >= axisCount()) return;
    QWidget *card = rows_.at(std::size_t(index))->card;
    rows_.erase(rows_.begin() + index);
    card->hide();
    card->deleteLater();
    refresh();
}

int VariantAxisSheet::rowIndexOf(const QWidget *card) const {
    if (!card) return -1;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i]->card == card) return int(i);
    return -1;
}

// Parsed from the field on each call, so the values cannot lag behind the text. The row's
// shownValues only records what the chips were last drawn from.
QStringList VariantAxisSheet::axisValues(int index) const {
    if (index < 0 || index >= axisCount()) return {};
    return parseAxisValues(rows_.at(std::size_t(index))->values->text());
}

qint64 VariantAxisSheet::combinationCount() const {
    QList<int> counts;
    for (int i = 0; i < axisCount(); ++i) counts.append(int(axisValues(i).size()));
    return axisCombinationCount(counts);
}

// A row without a name, or without a single value, is left out rather than holding back the
// others. Names are trimmed here, so " Fit " is handed over as "Fit", although the preset
// comparison looks at the untrimmed text.
QList<VariantAxis> VariantAxisSheet::completeAxes() const {
    QList<VariantAxis> axes;
    for (int i = 0; i < axisCount(); ++i) {
        VariantAxis axis{rows_.at(std::size_t(i))->name->text().trimmed(), axisValues(i)};
        if (!axis.name.isEmpty() && !axis.values.isEmpty()) axes.append(std::move(axis));
    }
    return axes;
}

// Null for an index outside the rows, as are valuesField() and removeButton(), so a caller that
// keeps an index across a removal has to check.
CField *VariantAxisSheet::nameField(int index) const {
    return index >= 0 && index < axisCount() ? rows_.at(std::size_t(index))->name : nullptr;
}

CField *VariantAxisSheet::valuesField(int index) const {
    return index >= 0 && index < axisCount() ? rows_.at(std::size_t(index))->values : nullptr;
}

QToolButton *VariantAxisSheet::removeButton(int index) const {
    return index >= 0 && index < axisCount() ? rows_.at(std::size_t(index))->remove : nullptr;
}

QList<QPushButton *> VariantAxisSheet::valueChips(int index) const {
    return index >= 0 && index < axisCount() ? rows_.at(std::size_t(index))->chips : QList<QPushButton *>{};
}

// Matched on the object name, since the visible text carries a mark. The case must agree: "Size"
// finds its chip, "size" gives null.
QPushButton *VariantAxisSheet::presetChip(const QString &name) const {
    for (QPushButton *preset : presets_)
        if (preset->objectName() == QStringLiteral("axisPreset_") + name) return preset;
    return nullptr;
}

// isHidden() tells whether the label itself was hidden, so a message is also reported while the
// sheet as a whole is not on screen; isVisible() would be false then.
QString VariantAxisSheet::priceError() const { return priceError_->isHidden() ? QString() : priceError_->text(); }

// Edits the text rather than the chips: the values S, M, L without M are written back as "S, L",
// and refresh() draws the chips from that. Spacing the seller typed is evened out on the way. A
// card that is no longer in rows_ changes nothing.
void VariantAxisSheet::deleteValue(const QWidget *card, const QString &value) {
    const int index = rowIndexOf(card);
    if (index < 0) return;
    QStringList values = axisValues(index);
    values.removeOne(value);
    rows_.at(std::size_t(index))->values->lineEdit()->setText(values.join(QStringLiteral(", ")));
    refresh();
}

// Has to run after a change to a row's name or values and after rows come or go, as it brings all
// that is derived from them up to date. Calling it again without a change is harmless, because
// refreshChips() leaves matching chips alone.
void VariantAxisSheet::refresh() {
    const qint64 count = combinationCount();
    const bool hasRows = !rows_.empty();
    count_->setText(hasRows && count > 0 ? i18n(QStringLiteral("product.edit.variants.axis_sheet.combos"), countArgs(count))
                                         : QString());
    // One row is enough to enable the button, whether or not it is complete; generate() checks the
    // contents itself.
    generate_->setEnabled(hasRows);
    // Below 1 the label is the plain one, so the button does not offer zero variants.
    generate_->setText(count < 1 ? plainKey("product.edit.variants.generate")
                                 : i18n(QStringLiteral("product.edit.variants.axis_sheet.generate_variants"),
                                        countArgs(count)));
    for (QPushButton *preset : presets_) {
        // The name is cut out of the object name, because the text starts with a mark that
        // changes: "axisPreset_Size" less its first 11 characters is "Size".
        const QString name = preset->objectName().mid(QStringLiteral("axisPreset_").size());
        const bool selected = std::any_of(rows_.begin(), rows_.end(),
                                          [&](const auto &row) { return sameAxisName(row->name->text(), name); });
        preset->setProperty("selected", selected);
        preset->setText((selected ? QStringLiteral("✓ ") : QStringLiteral("+ ")) + name);
        styleChip(preset, selected);
    }
    axesCaption_->setVisible(hasRows);
    emptyHelp_->setVisible(!hasRows);
    for (const auto &row : rows_) refreshChips(*row);
}

void VariantAxisSheet::refreshChips(AxisRow &row) {
    const QStringList values = parseAxisValues(row.values->text());
    // Most keystrokes in a name field, or ones that leave the parsed list as it was, end here, so
    // chips are not rebuilt under the pointer. A new row with no values also ends here, with its
    // host still hidden.
    if (values == row.shownValues && row.chips.size() == values.size()) return;
    row.shownValues = values;
    // Deleted later, not at once: a click on one of these chips leads here through deleteValue(),
    // and the chip and the value its handler captured must outlive that click. Hiding them takes
    // them out of the line straight away.
    for (QPushButton *old : std::as_const(row.chips)) {
        old->hide();
        old->deleteLater();
    }
    row.chips.clear();
    auto *line = static_cast<QHBoxLayout *>(row.chipsHost->layout());
    const QPointer<QWidget> cardRef(row.card);
    for (const QString &value : values) {
        auto *valueChip = chip(value + QStringLiteral("  ✕"), QStringLiteral("axisValueChip"), row.chipsHost);
        valueChip->setProperty("value", value);
        styleChip(valueChip, true);
        // Taken by a click only: Tab from one row's values goes on to the next row's, and a space
        // typed there never deletes a value.
        valueChip->setFocusPolicy(Qt::NoFocus);
        connect(valueChip, &QPushButton::clicked, this, [this, cardRef, value] { deleteValue(cardRef, value); });
        line->insertWidget(line->count() - 1, valueChip);
        row.chips.append(valueChip);
    }
    row.chipsHost->setVisible(!values.isEmpty());
}

// A text written by refreshCurrency() is not parsed back; the amount kept beside it is returned.
// Typing 2.50 and toggling keeps 2.5 in writtenUsd_, so toggling again starts from 2.5 and not
// from the converted text, and rounding in the display does not add up.
std::optional<double> VariantAxisSheet::priceUsd() const {
    if (!priceTyped_) return writtenUsd_;
    return parseAxisPriceToUsd(price_->text(), *shownRule_);
}

// Runs at construction and whenever currency_ reports a change. The text is rewritten only if the
// currency itself flipped; the rule, prefix and pill are brought up to date in either case.
void VariantAxisSheet::refreshCurrency() {
    const PriceInputRule &rule = currency_->rule();
    if (rule.inRiel() != shownRule_->inRiel()) {
        // The amount stays; only the way it is written changes. A text the seller has not
        // touched is left as it is when the stored currency arrives.
        std::optional<double> usd = toggleUsd_;
        // shownRule_ must still be the old rule here, as priceUsd() reads a typed text by it.
        // Assigning the new rule earlier would read the old text in the new currency. An
        // unreadable text counts as 0, while an empty field stays empty.
        if (!usd && !price_->text().trimmed().isEmpty()) usd = priceUsd().value_or(0.0);
        // The rule goes in before the text, so that the new amount is not taken under the old
        // currency's number rule.
        price_->number()->setRule(rule.numberRule());
        if (usd) {
            price_->number()->setText(formatAxisPrice(*usd, rule));
            writtenUsd_ = *usd;
            // Cleared after setText(), so that a change reported by that call cannot leave the
            // program's own text marked as typed.
            priceTyped_ = false;
        }
    }
    // The amount belongs to one switch; kept longer, it would override what the seller types
    // before the next.
    toggleUsd_.reset();
    *shownRule_ = rule;
    price_->number()->setRule(rule.numberRule());
    // The prefix is reached by its object name inside the field; if no such label is found, it is
    // skipped.
    if (auto *prefix = price_->findChild<QLabel *>(QStringLiteral("cFieldPrefixText"))) prefix->setText(rule.prefix());
    pill_->setCurrency(rule, currency_->canToggle());
}

void VariantAxisSheet::toggleCurrency() {
    // Focus leaves the sheet's field before the price is read, so whatever the field does on
    // losing focus has already happened.
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    if (!currency_->canToggle()) return;
    // Read while the old rule still holds, for refreshCurrency() to use if the change arrives
    // during toggle(). An empty or unreadable price is taken as 0, so unlike a change from
    // elsewhere, a toggle writes a zero amount into an empty field.
    toggleUsd_ = priceUsd().value_or(0.0);
    currency_->toggle();
    // A refused switch changes nothing and must not leave its amount for a later one.
    toggleUsd_.reset();
}

// Returns whether the price may be used and sets or clears the error mark to match. An empty field
// gets the "required" message, while "0" gets past that test and gets the "greater than zero" one.
bool VariantAxisSheet::validatePrice() {
    // Text that is no price has its message under the field already.
    if (priceTyped_ && !price_->number()->isValid()) {
        priceError_->hide();
        price_->setError(true);
        return false;
    }
    std::optional<QString> message;
    if (price_->text().trimmed().isEmpty()) {
        message = plainKey("product.edit.variants.axis_sheet.price_required_error");
    } else if (const auto usd = priceUsd(); !usd || *usd <= 0) {
        message = plainKey("product.edit.variants.axis_sheet.price_gt_zero_error");
    }
    priceError_->setText(message.value_or(QString()));
    priceError_->setVisible(message.has_value());
    price_->setError(message.has_value());
    return !message;
}

void VariantAxisSheet::generate() {
    // Checked on a line of its own, so that a bad price cannot short-circuit it and one press
    // tests both fields.
    const bool stockReads = stock_->number()->check();
    if (rows_.empty() || !validatePrice() || !stockReads) return;
    // Without one complete axis nothing is stored and the sheet stays open.
    QList<VariantAxis> axes = completeAxes();
    if (axes.isEmpty()) return;
    VariantAxisChoice choice;
    choice.axes = std::move(axes);
    choice.defaultPrice = priceUsd().value_or(0.0);
    // A stock with no value goes on as 0. The same fallback on the price is not reached, because
    // validatePrice() has demanded an amount above 0.
    choice.defaultStock = stock_->number()->value().value_or(0.0);
    *chosen_ = std::move(choice);
    qInfo().noquote() << "[VariantAxisSheet] generate with" << chosen_->value().axes.size() << "axes";
    // Closing comes last: it lets ask() go on and read the slot, which must be filled by then.
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

// The one way out for the close button, the cancel button and Escape. The question is a coroutine
// and this is a plain slot, so it is started detached and the sheet stays open until the answer
// comes.
void VariantAxisSheet::closeSheet() {
    if (!hasTypedValues()) {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
        return;
    }
    detached(closeAfterAsking(), "[VariantAxisSheet]");
}

// Only the values fields count as work worth asking about: a row with just a name, or a typed
// price or stock, is dropped without a question.
bool VariantAxisSheet::hasTypedValues() const {
    return std::any_of(rows_.begin(), rows_.end(), [](const auto &row) { return !row->values->text().trimmed().isEmpty(); });
}

QCoro::Task<> VariantAxisSheet::closeAfterAsking() {
    // The sheet can be destroyed while the question waits, so self has to be tested before any
    // member is used after the co_await.
    QPointer<VariantAxisSheet> self(this);
    // A second Escape while the question is up does not stack another one; a question already on
    // its way out does not stand in the way of a new one.
    if (question_ && !question_->isClosing()) co_return;
    ActionQuestion question;
    question.title = plainKey("product.edit.variants.axis_sheet.discard_title");
    question.message = plainKey("product.edit.variants.axis_sheet.discard_message");
    question.confirmText = plainKey("product.edit.discard");
    question.cancelText = plainKey("product.detail.discard.keep_editing");
    question.destructive = true;
    QPointer<ModalSheet> dialog = askBeforeAction(this, question);
    question_ = dialog;
    QVariant answer;
    if (dialog) {
        auto waiting = dialog->result();
        answer = co_await std::move(waiting);
    }
    // No dialog, or one closed without an answer, leaves answer invalid, which counts as going on
    // with the editing.
    if (!self || !(answer.isValid() && answer.toBool())) co_return;
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
}

// Tab from a row's values goes on to the next row's values, and from the last to the default
// price: never to a button that a space typed next would press. Escape asks before a close.
bool VariantAxisSheet::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Escape in a field asks as the close controls do, whatever the field makes of the key.
        if (key->key() == Qt::Key_Escape) {
            closeSheet();
            return true;
        }
        // Tab counts with no modifier but the keypad's, so Ctrl+Tab keeps its own meaning.
        // Shift+Tab arrives as Backtab, a key of its own, and needs no look at Shift.
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & ~Qt::KeypadModifier);
        const bool back = key->key() == Qt::Key_Backtab;
        for (std::size_t i = 0; (forward || back) && i < rows_.size(); ++i) {
            if (rows_[i]->values->lineEdit() != watched) continue;
            CField *target = nullptr;
            // With two rows, Tab from row 0's values skips row 1's name and remove button and
            // lands in its values. Backwards, row 1 goes to row 0's values, and row 0 to its own
            // name.
            if (forward) target = i + 1 < rows_.size() ? rows_[i + 1]->values : price_;
            else target = i > 0 ? rows_[i - 1]->values : rows_[i]->name;
            target->lineEdit()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Focus moved by hand: the field it lands in is brought into view, label and all.
            if (scroll_ && scroll_->widget() && scroll_->widget()->isAncestorOf(target)) scroll_->ensureWidgetVisible(target, 0, 16);
            // The key is used up here; passed on, it would move the focus once more, away from the
            // field just chosen.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Catches Escape when the focus is on something without the event filter, such as a button.
// Accepting it keeps the key from travelling on to the parent widgets.
void VariantAxisSheet::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeSheet();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace product

#include "moc_variant_axis_sheet.cpp"
