/*
 * Builds the form that creates or edits a unit and turns its entries into the JSON the cubit
 * sends. The constructor seeds type_ and texts_, and arrange then builds the fields, rebuilding
 * them when the window's width calls for the other layout and carrying typed text over in texts_.
 * Edits and chip clicks reach the preview through refreshPreview. press validates every field and
 * starts save, which awaits the shared cubit and pops the page after a successful write; an error
 * arrives through the cubit's listener instead.
 */
#include "feature/uom/presentation/unit_form_page.h"

#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/breakpoints.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/number_input.h"
#include "feature/uom/presentation/unit_management_cubit.h"
#include "feature/uom/presentation/widgets/unit_chip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>


namespace uom {

namespace {

constexpr int kDesktopColumn = 680;
constexpr int kTabletColumn = 580;
// The column limit from which the two-column layout is used: the desktop's 680 reaches it, the
// tablet's 580 does not.
constexpr int kWideColumn = 640;
// A private-use code point, which has no standard glyph, so the label showing it needs the font
// from unitGlyphFont.
constexpr QChar kEyeGlyph{0xE8F4};

QLabel *sectionLabel(const QString &text) {
    auto *label = new QLabel(text.toUpper());
    label->setObjectName(QStringLiteral("unitFormSection"));
    QFont font = label->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: #8A8F98; padding: 8px 4px 2px 4px;"));
    return label;
}

// A white card with thin dividers between its parts.
QFrame *card(const QList<QWidget *> &parts) {
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("unitFormCard"));
    // The id selector keeps the border and background on the frame itself; bare properties would
    // also apply to the widgets inside it.
    frame->setStyleSheet(QStringLiteral("#unitFormCard { background: white; border: 1px solid #E6E8EC; border-radius: 14px; }"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // The divider precedes every part but the first, so two parts get one line and a single
        // part gets none.
        if (i > 0) {
            auto *line = new QFrame(frame);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: #EEF0F2; border: none;"));
            layout->addWidget(line);
        }
        // Adding a part to the layout makes the frame its parent, so the card owns what it is
        // given.
        layout->addWidget(parts.at(i));
    }
    return frame;
}

QWidget *sideBySide(QWidget *left, QWidget *right) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Equal stretch halves the width, and top alignment keeps a short card at its own height
    // beside a taller one.
    layout->addWidget(left, 1, Qt::AlignTop);
    layout->addWidget(right, 1, Qt::AlignTop);
    return row;
}

// A validator: it returns the message to show, or nothing when the text passes. Spaces alone count
// as empty, in line with payload, which trims before sending.
std::optional<QString> required(const QString &text) {
    if (text.trimmed().isEmpty()) return QStringLiteral("Required");
    return std::nullopt;
}

// A conversion rate is a positive factor like 1,000 or 0.001; a minus or a letter is refused in
// words, never read as another number.
const TypedNumberRule kRateRule{.allowNegative = false, .decimals = 6};

// Empty when the text does not read as a number under kRateRule; payload then sends no rate.
std::optional<double> readRate(const QString &text) { return readTypedNumber(text, kRateRule).value; }

} // namespace

UnitFormPage::UnitFormPage(std::optional<Unit> unit, std::shared_ptr<UnitManagementCubit> cubit, QWidget *parent)
    : QWidget(parent), unit_(std::move(unit)), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("UnitFormPage"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#UnitFormPage { background: #F5F6F8; }"));
    // The unit parameter has been moved from by now, so the member is read. The texts must be
    // seeded before arrange runs, because each field takes its first text from texts_.
    if (unit_) {
        type_ = unit_->unitType;
        texts_[Field::name] = unit_->name;
        texts_[Field::nameKm] = unit_->nameKm.value_or(QString());
        texts_[Field::code] = unit_->code;
        texts_[Field::symbol] = unit_->symbol;
        texts_[Field::description] = unit_->description.value_or(QString());
        texts_[Field::conversionRate] = unit_->conversionRate ? rateText(*unit_->conversionRate) : QString();
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    save_ = CustomButtons::primaryElevatedButton(isEditing() ? QStringLiteral("Save") : QStringLiteral("Create"),
                                                 [this] { press(); }, false, 96);
    save_->setObjectName(QStringLiteral("unitFormSave"));
    save_->setFixedHeight(38);
    // A shade darker than the bar it sits on, so the filled button stands out from it.
    QPalette shade = save_->palette();
    // darker(125) divides the colour's HSV value by 1.25, so a value of 200 becomes 160.
    shade.setColor(QPalette::Highlight, shade.color(QPalette::Highlight).darker(125));
    save_->setPalette(shade);
    layout->addWidget(new CustomAppBar(isEditing() ? QStringLiteral("Edit Unit") : QStringLiteral("New Unit"), {save_}));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both the scroll area and its content are transparent, so the page's grey shows around the
    // white cards.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #unitFormScroll { background: transparent; }"));
    auto *scrolled = new QWidget;
    scrolled->setObjectName(QStringLiteral("unitFormScroll"));
    auto *centre = new QHBoxLayout(scrolled);
    centre->setContentsMargins(16, 12, 16, 24);
    column_ = new QWidget(scrolled);
    column_->setObjectName(QStringLiteral("unitFormColumn"));
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(0, 0, 0, 0);
    // Once arrange caps the column's width, the space left over is split on both sides of it.
    centre->addWidget(column_);
    scroll->setWidget(scrolled);
    layout->addWidget(scroll, 1);

    // A refusal shows here too; the units page beneath shows it and clears it.
    cubit_->listen(this, [this](const UnitManagementState &, const UnitManagementState &now) {
        // The cubit drops the old error before each change, so one failure is carried by one state
        // and shown once. Success is not announced here: the page simply closes.
        if (now.error) AppMessage::error(this, *now.error);
    });
    // Must come last: it needs column_ and columnLayout_, and it fills them with the first set of
    // fields.
    arrange();
}

UnitFormPage::~UnitFormPage() = default;

// Only plain whole numbers get the ending: 12 becomes "12.0", while 0.5 already has its point. An
// exponent form, inf or nan is left alone, since ".0" after it would spoil the text.
QString UnitFormPage::rateText(double rate) {
    QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf")) &&
        !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

// The live field wins, because typing does not update texts_; that map is only as fresh as the
// last rebuild. It answers for a field that has no widget at the moment.
QString UnitFormPage::textOf(Field field) const {
    if (const auto *edit = fields_.value(field)) return edit->text();
    return texts_.value(field);
}

// Runs on every resize step, which stays cheap because arrange returns early while the layout
// remains the same kind.
void UnitFormPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange();
}

// Caps the column for the window's class and rebuilds the form only when it flips between wide and
// narrow. The width is that of the top-level window, not of this page; a page without a parent is
// its own window, so its first real resize can change the outcome.
void UnitFormPage::arrange() {
    const auto windowClass = windowClassFor(window()->width());
    const int limit = windowClass == WindowClass::desktop  ? kDesktopColumn
                      : windowClass == WindowClass::tablet ? kTabletColumn
                                                           : QWIDGETSIZE_MAX;
    column_->setMaximumWidth(limit);
    // The unlimited value for the smallest windows is a very large number and would pass the first
    // test, so it is excluded by name. Thus 680 is wide, while 580 and no limit are narrow.
    const bool wide = limit >= kWideColumn && limit != QWIDGETSIZE_MAX;
    // wide_ starts as false, so without arranged_ the first narrow layout would look already built
    // and the page would stay empty.
    if (arranged_ && wide == wide_) return;
    // The typed text has to be saved before fields_ is cleared, as nothing else leads to the old
    // widgets. The chosen type needs no such step, since it lives in type_.
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) texts_[it.key()] = it.value()->text();
    fields_.clear();
    typeChips_.clear();
    // The old body goes once control returns to the event loop, so a handler of one of its widgets
    // that is still running can finish. Deleting the layout items below does not delete their
    // widgets, which is why the body needs this call.
    if (body_) body_->deleteLater();
    while (QLayoutItem *item = columnLayout_->takeAt(0)) delete item;
    wide_ = wide;
    arranged_ = true;
    body_ = buildFields(wide);
    columnLayout_->addWidget(body_);
    columnLayout_->addStretch();
    // The preview labels were created without text, so they are filled here from the carried
    // values.
    refreshPreview();
}

// Creates all six fields first and then places them in cards for the requested layout. The fields
// have no parent until a card takes them in.
QWidget *UnitFormPage::buildFields(bool wide) {
    auto *body = new QWidget(column_);
    body->setObjectName(wide ? QStringLiteral("unitFormWide") : QStringLiteral("unitFormNarrow"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    const auto make = [this](Field field, QString label, QString hint, CustomTextFieldOptions options = {}) {
        options.label = std::move(label);
        options.hint = std::move(hint);
        auto *edit = new CustomTextField(options);
        // The carried text is set before the field is registered; from registration on, textOf
        // reads the widget and no longer texts_.
        edit->setText(texts_.value(field));
        fields_[field] = edit;
        return edit;
    };
    const auto live = [this](const QString &) { refreshPreview(); };
    CustomTextFieldOptions nameOptions;
    nameOptions.validator = required;
    nameOptions.onChanged = live;
    CustomTextFieldOptions kmOptions;
    kmOptions.onChanged = live;
    CustomTextFieldOptions codeOptions;
    // While editing, the code is disabled and payload leaves it out, so a check on it could only
    // block a save the user has no way to repair.
    if (!isEditing()) codeOptions.validator = required;
    codeOptions.enabled = !isEditing();
    CustomTextFieldOptions symbolOptions;
    symbolOptions.validator = required;
    symbolOptions.onChanged = live;
    CustomTextFieldOptions rateOptions;
    rateOptions.keyboardKind = TextInputKind::number;
    // The same kRateRule guides the typing below and the reading in payload, so a change to the
    // rule reaches all three.
    rateOptions.validator = [](const QString &text) { return readTypedNumber(text, kRateRule).error; };
    CustomTextFieldOptions descriptionOptions;
    descriptionOptions.maxLines = 3;

    const QString kmHint = QStringLiteral("e.g. គីឡូក្រាម");
    auto *name = make(Field::name, wide ? QStringLiteral("Name (English)") : QStringLiteral("Unit Name (English)"),
                      QStringLiteral("e.g. Kilogram"), nameOptions);
    auto *nameKm = make(Field::nameKm, wide ? QStringLiteral("Name (Khmer)") : QStringLiteral("Unit Name (Khmer)"),
                        kmHint, kmOptions);
    auto *code = make(Field::code, QStringLiteral("Unit Code"),
                      isEditing() ? QStringLiteral("Code cannot be changed") : QStringLiteral("e.g. KG"), codeOptions);
    auto *symbol = make(Field::symbol, QStringLiteral("Display Symbol"), QStringLiteral("e.g. kg, pcs, L"), symbolOptions);
    auto *rate = make(Field::conversionRate, QStringLiteral("Conversion Rate"),
                      wide ? QStringLiteral("e.g. 1000") : QStringLiteral("e.g. 1000 (if 1 kg = 1000 g)"), rateOptions);
    // What is typed stays as typed; the shared reader decides what it reads as.
    new NumberInput(rate->lineEdit(), kRateRule);
    auto *description = make(Field::description, QStringLiteral("Description"),
                             wide ? QStringLiteral("Optional notes about this unit") : QStringLiteral("Optional notes"),
                             descriptionOptions);

    // Every edit of the code becomes upper case at once; the cursor and the selection stay.
    if (QLineEdit *line = code->lineEdit()) {
        // textEdited fires for the user's edits but not for setText, so writing the upper-case
        // text back does not call this handler again.
        connect(line, &QLineEdit::textEdited, line, [line](const QString &text) {
            const QString upper = text.toUpper();
            if (upper == text) return;
            // setText drops the selection and moves the cursor to the end, so both are read
            // beforehand. Typing k in front of "G" gives "kG" with the cursor at 1; after "KG" is
            // set, the cursor returns from 2 to 1. selectionStart is -1 when nothing is selected.
            const int cursor = line->cursorPosition();
            const int start = line->selectionStart();
            const int length = line->selectionLength();
            line->setText(upper);
            if (start >= 0) line->setSelection(start, length);
            else line->setCursorPosition(cursor);
        });
    }

    // Wide puts the preview on top and pairs the cards; narrow stacks them with the preview last.
    // Each branch must place all six fields: one left out would have no parent to delete it, yet
    // press would still validate it unseen.
    if (wide) {
        layout->addWidget(buildPreview());
        layout->addWidget(sectionLabel(QStringLiteral("Unit Identity")));
        layout->addWidget(sideBySide(card({name, nameKm}), card({code, symbol})));
        layout->addWidget(sectionLabel(QStringLiteral("Classification")));
        layout->addWidget(card({buildTypeSelector()}));
        layout->addWidget(sectionLabel(QStringLiteral("Additional Info")));
        layout->addWidget(sideBySide(card({rate}), card({description})));
    } else {
        layout->addWidget(sectionLabel(QStringLiteral("Unit Identity")));
        layout->addWidget(card({name, nameKm}));
        layout->addWidget(card({code, symbol}));
        layout->addWidget(sectionLabel(QStringLiteral("Classification")));
        layout->addWidget(card({buildTypeSelector()}));
        layout->addWidget(sectionLabel(QStringLiteral("Additional Info")));
        layout->addWidget(card({rate, description}));
        layout->addSpacing(4);
        layout->addWidget(buildPreview());
    }
    return body;
}

// Builds the caption and one chip for each type in allUnitTypes, and records the chips in
// typeChips_ so that choose can update them.
QWidget *UnitFormPage::buildTypeSelector() {
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *caption = new QLabel(QStringLiteral("Unit Type"), box);
    QFont font = caption->font();
    font.setWeight(QFont::DemiBold);
    caption->setFont(font);
    layout->addWidget(caption);
    // Seven chips do not fit one row of the column: they take two.
    auto *rows = new QVBoxLayout;
    rows->setSpacing(8);
    QHBoxLayout *row = nullptr;
    const int perRow = 4;
    int index = 0;
    for (const UnitType type : allUnitTypes()) {
        // Starts a new row at index 0 and again at 4, so seven types split into rows of four and
        // three.
        if (index++ % perRow == 0) {
            row = new QHBoxLayout;
            row->setSpacing(8);
            rows->addLayout(row);
        }
        auto *chip = new UnitChip(unitTypeChipText(type), {}, QColor(0xF1, 0xF3, 0xF5), box);
        chip->setObjectName(QStringLiteral("unitFormType-") + unitTypeName(type));
        // Taken from type_, so a choice made before a rebuild is still marked afterwards.
        chip->setSelected(type == type_);
        connect(chip, &UnitChip::clicked, this, [this, type] { choose(type); });
        typeChips_[type] = chip;
        row->addWidget(chip);
    }
    // The stretch comes after the last chip of each row and keeps the chips at the left at their
    // natural width.
    for (int i = 0; i < rows->count(); ++i)
        if (auto *line = qobject_cast<QHBoxLayout *>(rows->itemAt(i)->layout())) line->addStretch();
    // The rows join the box's layout only here; the chips were given the box as parent when they
    // were created.
    layout->addLayout(rows);
    return box;
}

// Builds the preview's widgets without content and points the preview members at them, replacing
// those of an earlier layout. refreshPreview must run afterwards to fill them in.
QWidget *UnitFormPage::buildPreview() {
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("unitPreview"));
    frame->setStyleSheet(QStringLiteral("#unitPreview { background: white; border: 1px solid #E6E8EC; border-radius: 14px; }"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);
    auto *captionRow = new QHBoxLayout;
    captionRow->setSpacing(6);
    auto *eye = new QLabel(QString(kEyeGlyph), frame);
    eye->setFont(unitGlyphFont(16));
    eye->setStyleSheet(QStringLiteral("color: #8A8F98;"));
    captionRow->addWidget(eye);
    auto *caption = new QLabel(QStringLiteral("Live Preview"), frame);
    caption->setStyleSheet(QStringLiteral("color: #8A8F98; font-weight: 600;"));
    captionRow->addWidget(caption);
    captionRow->addStretch();
    layout->addLayout(captionRow);

    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    previewBadge_ = new QLabel(frame);
    previewBadge_->setObjectName(QStringLiteral("unitPreviewBadge"));
    previewBadge_->setFixedSize(60, 60);
    previewBadge_->setAlignment(Qt::AlignCenter);
    QFont badgeFont = previewBadge_->font();
    badgeFont.setPixelSize(18);
    badgeFont.setWeight(QFont::Bold);
    previewBadge_->setFont(badgeFont);
    row->addWidget(previewBadge_);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    previewName_ = new QLabel(frame);
    previewName_->setObjectName(QStringLiteral("unitPreviewName"));
    QFont nameFont = previewName_->font();
    nameFont.setPixelSize(17);
    nameFont.setWeight(QFont::Bold);
    previewName_->setFont(nameFont);
    texts->addWidget(previewName_);
    previewNameKm_ = new QLabel(frame);
    previewNameKm_->setObjectName(QStringLiteral("unitPreviewNameKm"));
    previewNameKm_->setStyleSheet(QStringLiteral("color: #6B7280;"));
    texts->addWidget(previewNameKm_);
    auto *pill = new QFrame(frame);
    pill->setObjectName(QStringLiteral("unitPreviewPill"));
    auto *pillRow = new QHBoxLayout(pill);
    pillRow->setContentsMargins(8, 2, 10, 2);
    pillRow->setSpacing(6);
    previewDot_ = new QWidget(pill);
    previewDot_->setFixedSize(8, 8);
    pillRow->addWidget(previewDot_);
    // The pill has to stay this label's direct parent, because refreshPreview reaches it through
    // parentWidget to set its tint.
    previewType_ = new QLabel(pill);
    previewType_->setObjectName(QStringLiteral("unitPreviewType"));
    pillRow->addWidget(previewType_);
    auto *pillLine = new QHBoxLayout;
    pillLine->addWidget(pill);
    // Takes up the rest of the line, so the pill is only as wide as its dot and label.
    pillLine->addStretch();
    texts->addLayout(pillLine);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    return frame;
}

void UnitFormPage::refreshPreview() {
    // Null until the first buildPreview, which runs after the fields are made; a change reported
    // before then has nothing to draw on.
    if (!previewBadge_) return;
    const auto style = unitTypeStyle(type_);
    const QString symbol = textOf(Field::symbol).trimmed();
    const QString name = textOf(Field::name).trimmed();
    const QString nameKm = textOf(Field::nameKm).trimmed();
    // The type's colour at a tenth of full opacity, written for a style sheet: quantity gives
    // "rgba(106,27,154,0.1)". The badge and the pill share it as their background.
    const QString tint = QStringLiteral("rgba(%1,%2,%3,0.1)").arg(style.color.red()).arg(style.color.green()).arg(style.color.blue());
    previewBadge_->setText(symbol.isEmpty() ? QStringLiteral("—") : symbol);
    previewBadge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px;").arg(tint, style.color.name()));
    previewName_->setText(name.isEmpty() ? QStringLiteral("Unit Name") : name);
    previewNameKm_->setText(nameKm);
    // Hidden when empty, so the line takes no room between the name and the pill.
    previewNameKm_->setVisible(!nameKm.isEmpty());
    previewDot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(style.color.name()));
    previewType_->setText(style.label);
    previewType_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(style.color.name()));
    // Limited to the pill by its object name, so the dot and the label keep the styles set above.
    previewType_->parentWidget()->setStyleSheet(
        QStringLiteral("#unitPreviewPill { background: %1; border-radius: 10px; }").arg(tint));
}

void UnitFormPage::choose(UnitType type) {
    type_ = type;
    // Sets every chip, not just the clicked one, so exactly one ends up selected, even when the
    // current type is clicked again.
    for (auto it = typeChips_.cbegin(); it != typeChips_.cend(); ++it) it.value()->setSelected(it.key() == type);
    refreshPreview();
}

Json UnitFormPage::payload() const {
    Json body = Json::object();
    // An optional field the user emptied on a unit that had a value is sent as null, so the
    // server clears it instead of keeping the old value; an empty one that was empty is left out.
    const auto cleared = [this](bool hadValue) { return isEditing() && hadValue; };
    body["name"] = textOf(Field::name).trimmed().toStdString();
    const QString nameKm = textOf(Field::nameKm).trimmed();
    if (!nameKm.isEmpty()) body["name_km"] = nameKm.toStdString();
    else if (cleared(unit_ && unit_->nameKm)) body["name_km"] = nullptr;
    // Raised to upper case again because the handler on the field reacts only to the user's own
    // edits, not to text set by code.
    if (!isEditing()) body["code"] = textOf(Field::code).trimmed().toUpper().toStdString();
    body["symbol"] = textOf(Field::symbol).trimmed().toStdString();
    body["unit_type"] = unitTypeName(type_).toStdString();
    const QString description = textOf(Field::description).trimmed();
    if (!description.isEmpty()) body["description"] = description.toStdString();
    else if (cleared(unit_ && unit_->description)) body["description"] = nullptr;
    const QString rate = textOf(Field::conversionRate).trimmed();
    if (!rate.isEmpty()) {
        // Text that is no valid rate leaves the key out rather than sending a wrong number. press
        // stops on a field error before it gets here, but this method can be called without
        // validation.
        if (const auto value = readRate(rate)) body["conversion_rate"] = *value;
    } else if (cleared(unit_ && unit_->conversionRate)) {
        body["conversion_rate"] = nullptr;
    }
    return body;
}

void UnitFormPage::press() {
    // A second click during a running save is dropped, so one entry is not sent twice.
    if (saving_) return;
    bool valid = true;
    // validate comes first in the condition so that it runs for every field. The other way round,
    // the first bad field would end the checks and the rest would not show their messages.
    for (CustomTextField *edit : fields_) valid = edit->validate() && valid;
    if (!valid) return;
    // Set before the task starts, because it runs at once up to its first suspension. Set
    // afterwards, the flag could stay on after a save that finished without suspending. The
    // payload is also taken now, so later typing does not alter this request.
    saving_ = true;
    save_->setLoading(true);
    detached(save(payload()), "[UnitFormPage]");
}

QCoro::Task<> UnitFormPage::save(JsonValue body) {
    // The page can be destroyed while the request is pending. This pointer then turns null, and
    // the local copies of the cubit and the id keep the call independent of the page.
    QPointer<UnitFormPage> self(this);
    auto cubit = cubit_;
    const auto id = unit_ ? std::optional<QString>(unit_->id) : std::nullopt;
    bool saved = false;
    if (id) {
        auto call = cubit->updateUnit(*id, body);
        saved = co_await std::move(call);
    } else {
        auto call = cubit->createUnit(body);
        saved = co_await std::move(call);
    }
    // No member may be touched between the await and this check.
    if (!self) co_return;
    // Runs after a failure too: the button works again and the entries are still there for another
    // try. The cubit answers only after its list reload, so the button shows loading for that time
    // as well.
    saving_ = false;
    save_->setLoading(false);
    if (saved) {
        // Comes last because popping may destroy the page; nothing after it uses a member.
        if (auto *navigator = Navigator::of(this)) navigator->pop();
    }
}

} // namespace uom

#include "moc_unit_form_page.cpp"
