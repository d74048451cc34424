/*
 * Builds the three tabs of a profile's page: print settings, printer connection and receipt
 * template. The first two hold unsaved work of their own, config_ with changed_ in one and
 * pending_ in the other, and set their Save button from it in render. Both save through
 * storeProfile, which writes the profile and then, for a receipt profile, the printer holder's
 * configuration. Newly stored data comes in through setProfile, where these two decide whether
 * unsaved work survives. The template tab edits nothing in place: it lists the elements and opens
 * the designer, whose result goes to the profile holder.
 */
#include "feature/pos/presentation/printer_settings/profile_detail_tabs.h"

#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/one_line_label.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/pos/presentation/printer_settings/printer_profile_cubit.h"
#include "feature/pos/presentation/printer_settings/detail_widgets.h"
#include "feature/pos/presentation/printer_settings/printer_device_picker.h"
#include "feature/pos/presentation/printer_settings/receipt_element_types.h"
#include "feature/pos/presentation/printer_settings/receipt_template_page.h"
#include "shared/scrolling_column.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pos {

namespace {

using namespace detail_ui;

QString detailText(const QString &key, const QVariantMap &args = {}) {
    return i18n(QStringLiteral("printer_detail.") + key, args);
}

// One step of the delay slider. The slider's handler multiplies by it and render divides by it, so
// position 5 stands for 2500 ms in both directions.
constexpr int kDelayStepMs = 500;

// The first entry is also the fallback that normalizedConfig picks for a language that is not
// allowed, so the order matters.
const QList<PrinterLanguage> kLabelLanguages{PrinterLanguage::escPos, PrinterLanguage::zpl, PrinterLanguage::epl,
                                             PrinterLanguage::tsc};

QList<PrinterLanguage> allowedLanguages(PrinterProfile kind) {
    return kind == PrinterProfile::receipt ? QList<PrinterLanguage>{PrinterLanguage::escPos} : kLabelLanguages;
}

QPushButton *detailButton(const QString &text, QChar icon, const char *name, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(glyphIcon(icon, AppColorScheme::light().primary));
    button->setMinimumHeight(44);
    return button;
}

// A dense outlined field carrying its label, holding a dropdown that fills the width.
QComboBox *dropdownRow(const QString &label, const char *name, QVBoxLayout *into, QWidget *parent,
                       QWidget **row = nullptr) {
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("dropdownRow"));
    // The selector names the frame itself because QLabel is a QFrame too: a bare QFrame rule would
    // draw a second border around the caption.
    frame->setStyleSheet(QStringLiteral("QFrame#dropdownRow{border:1px solid #BDBDBD;border-radius:6px;}"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 4, 10, 6);
    column->setSpacing(2);
    auto *caption = new QLabel(label, frame);
    caption->setStyleSheet(QStringLiteral("QLabel{color:#616161;font-size:11px;}"));
    column->addWidget(caption);
    auto *box = new QComboBox(frame);
    box->setObjectName(QString::fromLatin1(name));
    column->addWidget(box);
    into->addWidget(frame);
    // The caption and border belong to the frame, so a caller that wants to hide the whole field
    // needs the frame and not just the returned box.
    if (row) *row = frame;
    return box;
}

// One decimal place: 2500 becomes 2.5s and 500 becomes 0.5s.
QString secondsText(int ms) { return QString::number(ms / 1000.0, 'f', 1) + QLatin1Char('s'); }

// Both tabs' save: stores the profile and, for a receipt profile, makes its configuration the
// receipt printer's. False when a step failed (its message shown) or the tab went away meanwhile.
QCoro::Task<bool> storeProfile(QPointer<QWidget> tab, std::shared_ptr<PrinterProfileCubit> profiles,
                               std::shared_ptr<PrinterCubit> printer, PrinterProfileEntity profile) {
    auto saving = profiles->saveProfile(profile);
    co_await std::move(saving);
    // The tab can be destroyed while the save is awaited. The QPointer is then null, and there is
    // no widget left to carry a message.
    if (!tab) co_return false;
    // saveProfile reports a failure only in the holder's state.
    if (profiles->state().status == PrinterProfileStatus::error) {
        const auto &message = profiles->state().errorMessage;
        AppMessage::error(tab, message && !message->isEmpty() ? *message : detailText(QStringLiteral("save_failed")));
        co_return false;
    }
    // A profile of another kind is done once it is stored; the printer holder's configuration is
    // left alone.
    if (profile.config.profile != PrinterProfile::receipt) co_return true;
    std::optional<QString> failure;
    // updateConfig reports failure by throwing, unlike saveProfile. The text is kept until the tab
    // has been checked again, since the message needs a living widget. The profile is already
    // stored by then, so false here does not mean that nothing was written.
    try {
        auto updating = printer->updateConfig(profile.config);
        co_await std::move(updating);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (!tab) co_return false;
    if (failure) AppMessage::error(tab, *failure);
    co_return !failure;
}

} // namespace

// ---- Configure ------------------------------------------------------------------------------

ProfileConfigureTab::ProfileConfigureTab(std::shared_ptr<PrinterProfileCubit> profiles,
                                         std::shared_ptr<PrinterCubit> printer, PrinterProfileEntity profile,
                                         QWidget *parent)
    : QWidget(parent), profiles_(std::move(profiles)), printer_(std::move(printer)), profile_(std::move(profile)),
      config_(normalizedConfig(profile_.config)) {
    // config_ is initialised from profile_, because the profile parameter has already been moved
    // from at that point. That holds only while profile_ is declared before config_ in the class,
    // as members are initialised in declaration order.
    setObjectName(QStringLiteral("configureTab"));
    auto *column = scrollingColumn(this, 720);
    QWidget *content = column->parentWidget();

    column->addWidget(sectionHeader(detailText(QStringLiteral("configure.profile_name")), content));
    name_ = new QLineEdit(profile_.name, content);
    name_->setObjectName(QStringLiteral("profileName"));
    name_->setPlaceholderText(detailText(QStringLiteral("configure.name_hint")));
    // textEdited fires for typing but not for setText, so the name that setProfile puts in does
    // not count as an edit. The name is not part of config_, so it bypasses mark; save reads it
    // from the field.
    connect(name_, &QLineEdit::textEdited, this, [this] {
        changed_ = true;
        save_->setEnabled(true);
    });
    column->addWidget(name_);

    column->addSpacing(8);
    column->addWidget(sectionHeader(detailText(QStringLiteral("configure.print_settings")), content));
    paperWidth_ = dropdownRow(detailText(QStringLiteral("configure.paper_width")), "paperWidth", column, content);
    for (const auto width : {PaperWidth::mm58, PaperWidth::mm80}) paperWidth_->addItem(enumName(width), int(width));
    // activated fires only when the user picks an entry, not when render sets the index. Each
    // entry carries its enum value as data, so the handlers here do not depend on the order of the
    // entries.
    connect(paperWidth_, &QComboBox::activated, this,
            [this](int index) { mark({.paperWidth = PaperWidth(paperWidth_->itemData(index).toInt())}); });

    language_ = dropdownRow(detailText(QStringLiteral("configure.printer_language")), "printerLanguage", column, content);
    connect(language_, &QComboBox::activated, this, [this](int index) {
        mark({.printerLanguage = PrinterLanguage(language_->itemData(index).toInt())});
    });
    receiptNote_ = noteLabel(detailText(QStringLiteral("configure.receipt_note")), content);
    receiptNote_->setObjectName(QStringLiteral("receiptNote"));
    column->addWidget(receiptNote_);

    output_ = dropdownRow(detailText(QStringLiteral("configure.receipt_output")), "receiptOutput", column, content,
                          &outputRow_);
    output_->addItem(detailText(QStringLiteral("configure.output_thermal")), int(ReceiptOutputMode::thermalCommand));
    output_->addItem(detailText(QStringLiteral("configure.output_pdf")), int(ReceiptOutputMode::pdf));
    connect(output_, &QComboBox::activated, this, [this](int index) {
        mark({.receiptOutputMode = ReceiptOutputMode(output_->itemData(index).toInt())});
    });
    outputNote_ = noteLabel(QString(), content);
    outputNote_->setObjectName(QStringLiteral("outputNote"));
    column->addWidget(outputNote_);

    dpi_ = dropdownRow(detailText(QStringLiteral("configure.label_dpi")), "labelDpi", column, content);
    for (const int dpi : {203, 300}) dpi_->addItem(QString::number(dpi) + QStringLiteral(" DPI"), dpi);
    connect(dpi_, &QComboBox::activated, this, [this](int index) { mark({.labelDpi = dpi_->itemData(index).toInt()}); });

    column->addSpacing(8);
    column->addWidget(sectionHeader(detailText(QStringLiteral("configure.behavior")), content));
    auto *switchRow = new QHBoxLayout;
    auto *switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(2);
    switchTexts->addWidget(new QLabel(detailText(QStringLiteral("configure.auto_print")), content));
    switchTexts->addWidget(noteLabel(detailText(QStringLiteral("configure.auto_print_subtitle")), content));
    switchRow->addLayout(switchTexts, 1);
    autoPrint_ = new QCheckBox(content);
    autoPrint_->setObjectName(QStringLiteral("autoPrint"));
    // clicked reports the user's action only; toggled would also fire when the box is set by code.
    connect(autoPrint_, &QCheckBox::clicked, this, [this](bool on) { mark({.autoPrintOnPayment = on}); });
    switchRow->addWidget(autoPrint_);
    column->addLayout(switchRow);

    retriesTitle_ = new QLabel(content);
    retriesTitle_->setObjectName(QStringLiteral("maxRetriesTitle"));
    column->addWidget(retriesTitle_);
    retries_ = new QSlider(Qt::Horizontal, content);
    retries_->setObjectName(QStringLiteral("maxRetries"));
    retries_->setRange(0, 10);
    retries_->setPageStep(1);
    retries_->setTickPosition(QSlider::TicksBelow);
    // Unlike the dropdown and checkbox signals used above, valueChanged also fires when code moves
    // the slider. render therefore blocks signals while it sets the position.
    connect(retries_, &QSlider::valueChanged, this, [this](int value) { mark({.maxRetries = value}); });
    column->addWidget(retries_);

    delayTitle_ = new QLabel(content);
    delayTitle_->setObjectName(QStringLiteral("retryDelayTitle"));
    column->addWidget(delayTitle_);
    // Positions 1 to 20 are 500 ms apart: 500 to 10,000 ms in 19 divisions.
    delay_ = new QSlider(Qt::Horizontal, content);
    delay_->setObjectName(QStringLiteral("retryDelay"));
    // The range is set before the signal is connected. A new slider stands at 0, so this call
    // moves it to 1 and emits valueChanged; a handler already connected would replace the
    // profile's delay with 500 ms and call render before the Save button exists.
    delay_->setRange(1, 20);
    delay_->setPageStep(1);
    delay_->setTickPosition(QSlider::TicksBelow);
    connect(delay_, &QSlider::valueChanged, this, [this](int step) { mark({.retryDelayMs = step * kDelayStepMs}); });
    column->addWidget(delay_);

    column->addSpacing(8);
    save_ = detailButton(detailText(QStringLiteral("configure.save")), detail_ui::glyph::save, "configureSave", content);
    connect(save_, &QPushButton::clicked, this, [this] { detached(save(), "[ProfileDetailPage]"); });
    column->addWidget(save_);
    column->addStretch();
    // render touches nearly every control made above, so it can run only once they all exist.
    render();
}

// Replaces a language the profile's kind does not allow and leaves the rest as it is. A receipt
// profile stored with zpl comes out with escPos, while a label profile keeps zpl.
PrinterConfig ProfileConfigureTab::normalizedConfig(PrinterConfig config) {
    const auto allowed = allowedLanguages(config.profile);
    if (!allowed.contains(config.printerLanguage)) config.printerLanguage = allowed.first();
    return config;
}

// Takes in a newly stored profile without losing edits needlessly. The stored configurations are
// compared with each other, not with config_, so a state that repeats the same stored values keeps
// what the user has changed. Another id or a different stored configuration replaces config_. Both
// comparisons must come before the move, which overwrites the old profile.
void ProfileConfigureTab::setProfile(PrinterProfileEntity profile) {
    const bool another = profile.id != profile_.id;
    const bool configChanged = profile.config != profile_.config;
    profile_ = std::move(profile);
    // Another profile shown in this place starts afresh, name included.
    if (another) name_->setText(profile_.name);
    if (another || configChanged) {
        config_ = normalizedConfig(profile_.config);
        changed_ = false;
    }
    render();
}

// Single entry point for edits to the configuration. Moving the delay slider to 3 gives 1500 ms,
// marks the tab as changed and redraws the title as 1.5s. A change that alters nothing stops early
// and does not enable Save. Putting a value back by hand does not clear changed_, since the
// comparison is with the last edit and not with the stored profile.
void ProfileConfigureTab::mark(const PrinterConfig::Changes &changes) {
    const PrinterConfig next = config_.copyWith(changes);
    if (next == config_) return;
    config_ = next;
    changed_ = true;
    render();
}

void ProfileConfigureTab::render() {
    const bool receipt = config_.profile == PrinterProfile::receipt;
    // Without the blockers, setting a slider below would emit valueChanged and come back through
    // mark into render, turning a mere redraw into an edit.
    const QSignalBlocker b1(paperWidth_), b2(language_), b3(output_), b4(dpi_), b5(autoPrint_), b6(retries_), b7(delay_);
    paperWidth_->setCurrentIndex(paperWidth_->findData(int(config_.paperWidth)));

    const auto allowed = allowedLanguages(config_.profile);
    // The two possible lists have one and four entries, so comparing sizes is enough to notice a
    // change of kind. A further list of equal length would need a comparison of the contents.
    if (language_->count() != allowed.size()) {
        language_->clear();
        for (const auto language : allowed) language_->addItem(enumName(language), int(language));
    }
    language_->setCurrentIndex(language_->findData(int(config_.printerLanguage)));
    receiptNote_->setVisible(receipt);
    outputRow_->setVisible(receipt);
    outputNote_->setVisible(receipt);
    output_->setCurrentIndex(output_->findData(int(config_.receiptOutputMode)));
    outputNote_->setText(detailText(config_.receiptOutputMode == ReceiptOutputMode::pdf
                                        ? QStringLiteral("configure.output_pdf_note")
                                        : QStringLiteral("configure.output_thermal_note")));
    // Only 203 and 300 are offered. For another stored value findData gives -1, which leaves the
    // box with no selection while config_ keeps the value.
    const int dpiIndex = dpi_->findData(config_.labelDpi);
    dpi_->setCurrentIndex(dpiIndex);
    autoPrint_->setChecked(config_.autoPrintOnPayment);

    retriesTitle_->setText(detailText(QStringLiteral("configure.max_retries"), {{QStringLiteral("count"), config_.maxRetries}}));
    retries_->setValue(config_.maxRetries);
    delayTitle_->setText(detailText(QStringLiteral("configure.retry_delay"),
                                    {{QStringLiteral("seconds"), secondsText(config_.retryDelayMs)}}));
    // The slider shows the nearest step, but config_ keeps the exact value until the user moves
    // it: 1200 ms gives 2.4, so position 2, while the title still says 1.2s. Values beyond the
    // range stop at its end, so 20000 ms stands at position 20.
    delay_->setValue(int(std::lround(config_.retryDelayMs / double(kDelayStepMs))));
    save_->setEnabled(changed_);
}

QCoro::Task<> ProfileConfigureTab::save() {
    QPointer<ProfileConfigureTab> self(this);
    // The name and configuration are copied before the first await, so what is stored is what
    // stood in the tab at the click. Surrounding spaces are dropped, and a blank field keeps the
    // stored name.
    const QString typed = name_->text().trimmed();
    const PrinterConfig config = config_;
    const PrinterProfileEntity saved = profile_.copyWith({.name = typed.isEmpty() ? profile_.name : typed, .config = config});

    auto storing = storeProfile(self.data(), profiles_, printer_, saved);
    const bool stored = co_await std::move(storing);
    // storeProfile has already shown the message for a failed step. self is checked before any
    // member is used, because the tab may have been destroyed during the await.
    if (!stored || !self) co_return;
    changed_ = false;
    render();
    AppMessage::success(this, detailText(QStringLiteral("configure.saved")));
}

// ---- Connection -----------------------------------------------------------------------------

ProfileConnectionTab::ProfileConnectionTab(std::shared_ptr<PrinterProfileCubit> profiles,
                                           std::shared_ptr<PrinterCubit> printer, PrinterProfileEntity profile,
                                           QWidget *parent)
    : QWidget(parent), profiles_(std::move(profiles)), printer_(std::move(printer)), profile_(std::move(profile)) {
    setObjectName(QStringLiteral("connectionTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);
    // The callback uses picker_, which is assigned only after the picker's constructor returns,
    // and render, which needs the buttons made further down. It must therefore not be called
    // before this constructor has got that far.
    picker_ = new PrinterDevicePicker(printer_, configInUse(), [this](PrinterConfig picked) {
        pending_ = std::move(picked);
        picker_->setConfig(*pending_);
        render(printer_->state());
    }, this);
    // What is typed is the choice at once; while it names no printer there is nothing to save.
    connect(picker_, &PrinterDevicePicker::networkTyped, this, [this] {
        pending_ = picker_->typedNetworkChoice();
        if (pending_) picker_->setConfig(*pending_);
        render(printer_->state());
    });
    column->addWidget(picker_, 1);

    auto *buttons = new QHBoxLayout;
    test_ = detailButton(detailText(QStringLiteral("connection.test")), detail_ui::glyph::cable, "testConnection", this);
    print_ = detailButton(detailText(QStringLiteral("connection.print_test")), detail_ui::glyph::print, "printTest", this);
    buttons->addWidget(test_, 1);
    buttons->addWidget(print_, 1);
    column->addLayout(buttons);
    save_ = detailButton(detailText(QStringLiteral("connection.save")), detail_ui::glyph::save, "saveConnection", this);
    column->addWidget(save_);

    // configInUse() is evaluated at the click, so the test and the test print take the choice as
    // it stands then, and neither of them saves it.
    connect(test_, &QPushButton::clicked, this,
            [this] { detached(printer_->checkConnectionFor(configInUse()), "[ProfileDetailPage]"); });
    connect(print_, &QPushButton::clicked, this,
            [this] { detached(printer_->printTestPage(configInUse()), "[ProfileDetailPage]"); });
    connect(save_, &QPushButton::clicked, this, [this] { detached(save(), "[ProfileDetailPage]"); });

    printer_->listen(this, [this](const PrinterState &, const PrinterState &now) { render(now); });
    // Sets the buttons for the state held now; it has to follow their creation, as render uses all
    // three.
    render(printer_->state());
}

void ProfileConnectionTab::setProfile(PrinterProfileEntity profile) {
    // An unsaved choice belongs to the profile it was made for. It survives a new state of the
    // same profile but is dropped for another id, where Save would otherwise write it into the
    // wrong profile. The ids must be compared before profile_ is overwritten.
    if (profile.id != profile_.id) pending_.reset();
    profile_ = std::move(profile);
    picker_->setConfig(configInUse());
    render(printer_->state());
}

void ProfileConnectionTab::render(const PrinterState &state) {
    // A running job blocks all three buttons, so no second job or save is started from here
    // meanwhile. Save also needs a pending choice: idle with nothing picked leaves the two test
    // buttons enabled and Save disabled.
    const bool busy = state.status == PrinterJobStatus::connecting || state.status == PrinterJobStatus::printing;
    test_->setEnabled(!busy);
    print_->setEnabled(!busy);
    save_->setEnabled(!busy && pending_.has_value());
}

QCoro::Task<> ProfileConnectionTab::save() {
    if (!pending_) co_return;
    QPointer<ProfileConnectionTab> self(this);
    auto printer = printer_;
    // A copy, because pending_ can be replaced or emptied while the save is awaited. The same copy
    // is stored and then checked for reachability, so both concern the same printer.
    const PrinterConfig config = *pending_;

    auto storing = storeProfile(self.data(), profiles_, printer, profile_.copyWith({.config = config}));
    const bool stored = co_await std::move(storing);
    if (!stored || !self) co_return;
    // Whether the saved printer answers; a test page only from its own button.
    detached(printer->checkReachable(config), "[ProfileDetailPage]");
    // The choice is now the stored one. It is cleared before render, which reads pending_ to
    // decide whether Save stays enabled.
    pending_.reset();
    picker_->setConfig(configInUse());
    render(printer->state());
    AppMessage::success(this, detailText(QStringLiteral("connection.saved")));
}

// ---- Template -------------------------------------------------------------------------------

ProfileTemplateTab::ProfileTemplateTab(std::shared_ptr<PrinterProfileCubit> profiles, PrinterProfileEntity profile,
                                       QWidget *parent)
    : QWidget(parent), profiles_(std::move(profiles)), profile_(std::move(profile)) {
    setObjectName(QStringLiteral("templateTab"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("templateProfileName"));
    name_->setStyleSheet(QStringLiteral("QLabel{font-size:16px;font-weight:700;}"));
    texts->addWidget(name_);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("templateVisibleCount"));
    count_->setStyleSheet(QStringLiteral("QLabel{color:#616161;}"));
    texts->addWidget(count_);
    header->addLayout(texts, 1);
    auto *edit = detailButton(detailText(QStringLiteral("template.edit")), detail_ui::glyph::edit, "editTemplate", this);
    connect(edit, &QPushButton::clicked, this, &ProfileTemplateTab::openDesigner);
    header->addWidget(edit);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color:#E0E0E0;"));
    column->addWidget(divider);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    rows_ = new QVBoxLayout(body);
    rows_->setContentsMargins(0, 0, 0, 8);
    rows_->setSpacing(0);
    // Added once and kept last: render inserts its rows from index 0 upwards, ahead of the
    // stretch, so a short list stays at the top.
    rows_->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    render();
}

// The key is built from the enum's name, so a new element type needs a text under
// printer_detail.element with that name.
QString ProfileTemplateTab::elementLabel(ReceiptElementType type) {
    return detailText(QStringLiteral("element.") + enumName(type));
}

void ProfileTemplateTab::setProfile(PrinterProfileEntity profile) {
    // This tab holds no edits of its own, so an equal profile needs no work, and skipping it
    // avoids rebuilding the rows on each unrelated state change.
    if (profile == profile_) return;
    profile_ = std::move(profile);
    render();
}

void ProfileTemplateTab::render() {
    name_->setText(profile_.name);
    // Rows follow the template's order values and not the order in which the elements are stored.
    // Hidden elements are listed too, in grey, so with three of five visible there are five rows
    // and the count gives 3 and 5.
    const auto elements = sortedByOrder(profile_.receiptTemplate.elements);
    const auto visible = std::count_if(elements.begin(), elements.end(), [](const auto &e) { return e.visible; });
    count_->setText(detailText(QStringLiteral("template.visible_count"),
                               {{QStringLiteral("visible"), qlonglong(visible)}, {QStringLiteral("total"), elements.size()}}));

    clearLayoutRows(rows_, 1);
    QWidget *body = rows_->parentWidget();
    int at = 0;
    for (const auto &element : elements) {
        auto *row = new QWidget(body);
        row->setObjectName(QStringLiteral("templateRow"));
        row->setProperty("visibleElement", element.visible);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(12);
        line->addWidget(element.visible ? glyphLabel(detail_ui::glyph::visible, QStringLiteral("◉"), 20, row, AppColorScheme::light().primary)
                                        : glyphLabel(detail_ui::glyph::hidden, QStringLiteral("○"), 20, row, kGrey));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString tone = element.visible ? QStringLiteral("#212121") : kGrey.name();
        auto *title = new QLabel(elementLabel(element.type), row);
        title->setObjectName(QStringLiteral("templateRowTitle"));
        title->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(tone));
        texts->addWidget(title);
        // An element without a value gets a row with a title only. Of a value with several lines
        // just the first is used: A, line break, B shows A, in the label and in the tooltip alike.
        if (const std::optional<QString> value = elementRowValue(element)) {
            const QString firstLine = value->section(QLatin1Char('\n'), 0, 0);
            auto *subtitle = new OneLineLabel(firstLine, row);
            subtitle->setToolTip(firstLine);
            subtitle->setObjectName(QStringLiteral("templateRowSubtitle"));
            subtitle->setStyleSheet(QStringLiteral("QLabel{color:%1;font-size:12px;}")
                                        .arg(element.visible ? QStringLiteral("#616161") : kGrey.name()));
            texts->addWidget(subtitle);
        }
        line->addLayout(texts, 1);
        rows_->insertWidget(at++, row);
    }
}

void ProfileTemplateTab::openDesigner() {
    auto *navigator = Navigator::of(this);
    if (!navigator) return;
    // The route's lambdas capture copies and not this, so the designer can still deliver its
    // result after the tab has been destroyed. The shared pointer keeps the profile holder alive
    // for that long.
    auto profiles = profiles_;
    const PrinterProfileEntity profile = profile_;
    navigator->push(PageRoute{{QStringLiteral("receipt_template"), {}}, [profiles, profile](QWidget *parent) -> QWidget * {
        const QString id = profile.id;
        // Only the id and the edited template are handed on. The captured profile is a snapshot
        // from when the designer was opened, and its name and configuration may be out of date by
        // the time the result arrives.
        return new ReceiptTemplatePage(profile, [profiles, id](ReceiptTemplateEntity edited) {
            detached(profiles->updateTemplate(id, std::move(edited)), "[ProfileDetailPage]");
        }, parent);
    }});
}

} // namespace pos

#include "moc_profile_detail_tabs.cpp"
