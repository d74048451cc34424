/*
 * Runs the quick print sheet: pick a variant, size, barcode type and quantity, then print. The
 * label state lives in the label cubit; choices update that cubit, and render copies its state
 * back into the widgets. The quantity and the selected variant are held by the body itself. On
 * opening, the saved configuration is loaded first, then the quick print defaults are applied to
 * it, and then the label data follows. A finished print closes the sheet, while an error leaves it
 * open.
 */
#include "feature/product/presentation/label/print_label_sheet.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "feature/pos/presentation/printer_settings/printer_cubit.h"
#include "feature/product/presentation/detail/product_detail_controls.h"
#include "feature/product/presentation/label/label_controls.h"
#include "feature/product/presentation/label/label_preview_card.h"
#include "feature/product/presentation/label/printer_status_card.h"
#include "feature/product/presentation/label/product_label_cubit.h"
#include "feature/product/presentation/label/product_label_page.h"
#include "feature/product/presentation/label/quantity_stepper.h"
#include "core/widgets/busy_spinner.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace product {

namespace {

// The least bar height for a quick print, in printer dots; a taller setting is kept.
constexpr int kQuickPrintBarDots = 120;

// False as well when there is no label data yet.
bool validFor(const std::optional<pos::ProductLabelData> &data, pos::BarcodeLabelType type) {
    return data && data->effectiveBarcodeData(type).has_value();
}

// The three parts shown, the recommended margin and tall enough bars, over `changes`.
pos::ProductLabelConfig quickPrintCopy(const pos::ProductLabelConfig &config, pos::ProductLabelConfig::Changes changes) {
    // The margin depends on the label size, so a size in `changes` has to win over the one in
    // force.
    const pos::LabelSize size = changes.size.value_or(config.size);
    changes.showBarcode = true;
    changes.showPrice = true;
    changes.showProductName = true;
    changes.marginMm = PrintLabelSheet::recommendedMarginMm(size, config.marginMm);
    // A configured height of 80 dots becomes 120, while 160 stays. A height passed in `changes` is
    // replaced here.
    changes.barcodeHeightDots = std::max(config.barcodeHeightDots, kQuickPrintBarDots);
    return config.copyWith(changes);
}

QLabel *caption(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("titleSmall"));
    return label;
}

// One variant as a choice chip: its name above its SKU.
QPushButton *variantChip(const ProductVariant &variant, bool selected, QWidget *parent) {
    auto *chip = new QPushButton(parent);
    chip->setObjectName(QStringLiteral("label_variant_chip"));
    chip->setProperty("variantId", variant.id);
    // Has to come before setChecked, which does nothing on a button that is not checkable.
    chip->setCheckable(true);
    chip->setChecked(selected);
    const auto colors = AppColorScheme::light();
    chip->setStyleSheet(QStringLiteral("QPushButton#label_variant_chip{border:1px solid %1;border-radius:8px;background:%2;"
                                       "padding:6px 10px;text-align:left;}"
                                       "QPushButton#label_variant_chip:checked{background:%3;border-color:%4;}")
                            .arg(colors.outlineVariant.name(), colors.surface.name(), colors.secondaryContainer.name(),
                                 colors.primary.name()));
    auto *column = new QVBoxLayout(chip);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(0);
    auto *name = new QLabel(variant.name(), chip);
    name->setObjectName(QStringLiteral("label_variant_name"));
    name->setStyleSheet(QStringLiteral("font-size:13px;font-weight:600;"));
    auto *sku = new QLabel(variant.sku, chip);
    sku->setStyleSheet(QStringLiteral("font-size:11px;color:%1;").arg(colors.onSurfaceVariant.name()));
    for (auto *l : {name, sku}) {
        // Lets clicks on the texts through to the chip underneath.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(l);
    }
    // A push button works out its size from its own text and icon, not from a layout inside it.
    // Without this minimum the two lines could be cut off.
    chip->setMinimumSize(column->sizeHint());
    return chip;
}

} // namespace

// Labels up to 25 mm high get 0.5 mm whatever was set. On taller ones the size's default is an
// upper limit: if that is 2, a margin of 3 becomes 2 and a margin of 1 stays.
double PrintLabelSheet::recommendedMarginMm(pos::LabelSize size, double currentMarginMm) {
    return pos::labelHeightMm(size) <= 25.0 ? 0.5 : std::min(currentMarginMm, pos::defaultMarginMm(size));
}

// With no changes passed in, size and barcode type stay as configured.
pos::ProductLabelConfig PrintLabelSheet::normalizedQuickPrintConfig(const pos::ProductLabelConfig &config) {
    return quickPrintCopy(config, {});
}

// Finishes once the sheet has delivered its result, so a caller can await the whole visit; returns
// at once when no sheet was opened.
QCoro::Task<> PrintLabelSheet::show(QWidget *context, Product product) {
    QPointer<QWidget> opener(context);
    auto labels = sl.get<ProductLabelCubit>();
    auto printer = sl.get<pos::PrinterCubit>(QStringLiteral("label_printer_cubit"));
    auto *body = new PrintLabelSheetBody(std::move(product), context, labels, printer);
    QPointer<ModalSheet> sheet =
        ModalSheet::show(context, body, {.showDragHandle = true, .scrollControlled = true, .sheetCornerRadius = 20});
    if (!sheet) co_return;
    auto closing = sheet->result();
    co_await std::move(closing);
}

// Builds the widgets, then connects the listeners, then starts the loading. The sheet is usable
// for layout before any label data exists, as the preview shows its loading row until then.
PrintLabelSheetBody::PrintLabelSheetBody(Product product, QWidget *opener, std::shared_ptr<ProductLabelCubit> labels,
                                         std::shared_ptr<pos::PrinterCubit> printer, QWidget *parent)
    : QWidget(parent),
      product_(std::move(product)),
      opener_(opener),
      labels_(std::move(labels)),
      printer_(std::move(printer)) {
    setObjectName(QString::fromLatin1(PrintLabelSheet::kContentName));
    HolderScope::provide<ProductLabelCubit>(this, labels_);
    HolderScope::provide<pos::PrinterCubit>(this, printer_);
    const auto colors = AppColorScheme::light();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 4, 12, 8);
    header->setSpacing(10);
    header->addWidget(labelGlyph(label_glyph::label, colors.primary, 22, this));
    auto *title = new QLabel(i18n(QStringLiteral("product.label.print_label")), this);
    title->setObjectName(QStringLiteral("label_sheet_title"));
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    header->addWidget(title, 1);
    designer_ = new QPushButton(i18n(QStringLiteral("product.label.designer")), this);
    designer_->setObjectName(QStringLiteral("label_sheet_designer"));
    designer_->setProperty("variant", QStringLiteral("text"));
    designer_->setIcon(materialGlyphIcon(label_glyph::tune, colors.primary, 18));
    header->addWidget(designer_);
    close_ = new QPushButton(this);
    close_->setObjectName(QStringLiteral("label_sheet_close"));
    close_->setProperty("variant", QStringLiteral("text"));
    close_->setIcon(materialGlyphIcon(label_glyph::close, colors.onSurfaceVariant, 20));
    close_->setToolTip(i18n(QStringLiteral("common.close")));
    header->addWidget(close_);
    column->addLayout(header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", true);
    column->addWidget(divider);

    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("label_sheet_scroll"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *items = new QVBoxLayout(list);
    items->setContentsMargins(20, 16, 20, 20);
    items->setSpacing(10);

    variantCaption_ = caption(i18n(QStringLiteral("product.label.variant")), list);
    items->addWidget(variantCaption_);
    chipsHost_ = new QWidget(list);
    new WrapLayout(8, 8, chipsHost_);
    items->addWidget(chipsHost_);
    // Hides caption and chips together, so a product without variants leaves no empty section.
    variantCaption_->setVisible(hasVariants());
    chipsHost_->setVisible(hasVariants());

    // The card reports a choice without applying it; the two handlers decide and then call render.
    preview_ = new LabelPreviewCard({.sizeChosen = [this](pos::LabelSize size) { chooseSize(size); },
                                     .typeChosen = [this](pos::BarcodeLabelType type) { chooseBarcodeType(type); }},
                                    list);
    items->addWidget(preview_);

    items->addWidget(caption(i18n(QStringLiteral("product.label.quantity")), list));
    stepper_ = new QuantityStepper(quantity_, [this](int value) {
        quantity_ = value;
        render();
    }, list);
    // The print button depends on the stepper's validity, which can change without a new quantity.
    connect(stepper_, &QuantityStepper::validityChanged, this, [this] { render(); });
    items->addWidget(stepper_);

    items->addWidget(caption(i18n(QStringLiteral("product.label.printer")), list));
    // Starts from the printer state of this moment; later states arrive through the listener
    // below.
    printerCard_ = new PrinterStatusCard(printer_->state(), [this] {
        detached(printer_->checkConnection(), "[PrintLabelSheet]");
    }, list);
    items->addWidget(printerCard_);

    printButton_ = new QPushButton(list);
    printButton_->setObjectName(QStringLiteral("label_sheet_print"));
    printButton_->setProperty("variant", QStringLiteral("filled"));
    printButton_->setFixedHeight(52);
    // The layout sits inside the button and holds the spinner at its left, next to the text the
    // button draws itself.
    auto *printRow = new QHBoxLayout(printButton_);
    printRow->setContentsMargins(16, 0, 0, 0);
    printSpinner_ = new BusySpinner(16, colors.onPrimaryContainer, printButton_);
    printIcon_ = materialGlyphIcon(label_glyph::print, colors.onPrimaryContainer, 20);
    printRow->addWidget(printSpinner_);
    printRow->addStretch();
    items->addSpacing(6);
    items->addWidget(printButton_);
    items->addStretch();
    scroller->setWidget(list);
    column->addWidget(scroller, 1);

    connect(close_, &QPushButton::clicked, this, [this] {
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    });
    connect(designer_, &QPushButton::clicked, this, &PrintLabelSheetBody::openDesigner);
    connect(printButton_, &QPushButton::clicked, this, &PrintLabelSheetBody::print);

    // Both listeners are in place before initialize and the first load start, so changes made by
    // those are seen.
    labels_->listen(this, [this](const ProductLabelState &previous, const ProductLabelState &now) {
        onLabelState(previous, now);
    });
    // Printer changes reach the status card alone. The print button does not look at the
    // connection.
    printer_->listen(this, [this](const pos::PrinterState &, const pos::PrinterState &now) { printerCard_->setState(now); });
    detached(printer_->initialize(), "[PrintLabelSheet]");
    renderChips();
    render();
    // The first load runs once, after the sheet's first frame.
    QTimer::singleShot(0, this, [this] { detached(firstLoad(), "[PrintLabelSheet]"); });
}

// Closes both cubits explicitly, since dropping the pointers may not end them: firstLoad, for one,
// can still hold a copy.
PrintLabelSheetBody::~PrintLabelSheetBody() {
    labels_->close();
    printer_->close();
}

QSize PrintLabelSheetBody::sizeHint() const {
    // The sheet opens at 92 % of the window's height.
    const QWidget *top = window();
    // Before the body is placed in a window, window() returns the body itself and 720 is used. In
    // a window 1000 high the result is 920.
    const int height = top && top != this ? int(top->height() * 0.92) : 720;
    return {640, height};
}

QComboBox *PrintLabelSheetBody::sizeBox() const { return preview_->sizeBox(); }
QComboBox *PrintLabelSheetBody::barcodeTypeBox() const { return preview_->typeBox(); }
QLabel *PrintLabelSheetBody::barcodeWarning() const { return preview_->warning(); }

// The order matters: the defaults are worked out from the loaded configuration, so they have to
// wait for it.
QCoro::Task<> PrintLabelSheetBody::firstLoad() {
    QPointer<PrintLabelSheetBody> self(this);
    // The local copy keeps the cubit alive until loading ends, even if the sheet is closed and the
    // body destroyed meanwhile.
    auto labels = labels_;
    auto loading = labels->loadConfig();
    co_await std::move(loading);
    // The body may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self) co_return;
    applyQuickPrintDefaults();
    loadLabelForCurrentSelection();
}

void PrintLabelSheetBody::applyQuickPrintDefaults() {
    const pos::ProductLabelConfig &current = labels_->state().config;
    const pos::ProductLabelConfig quick = PrintLabelSheet::normalizedQuickPrintConfig(current);
    // Sends an update just when a value differs. `quick` is a separate object, while `current`
    // refers into the cubit's state and should not be used after the update.
    if (!(quick == current)) labels_->updateConfig(quick);
}

bool PrintLabelSheetBody::hasVariants() const {
    // A missing flag counts as no variants, and a set flag without a filled list does too.
    return product_.hasVariants.value_or(false) && product_.variants && !product_.variants->isEmpty();
}

// Loads the label from the product when nothing is selected, otherwise from the selected variant.
// Both ways end in the label cubit.
void PrintLabelSheetBody::loadLabelForCurrentSelection() {
    if (!selectedVariantId_) {
        // Without a variant the sheet always prints the product's SKU as the barcode.
        const pos::ProductLabelData data = labelDataFromProduct(product_).copyWith(product_.sku, product_.sku);
        labels_->loadLabelData(data);
        return;
    }
    if (!product_.variants) {
        labels_->loadProduct(product_);
        return;
    }
    const auto &variants = *product_.variants;
    const auto found = std::find_if(variants.begin(), variants.end(),
                                    [&](const ProductVariant &v) { return v.id == *selectedVariantId_; });
    // The selected id is not in the list: clear the selection, redraw the chips so none is
    // checked, and show the product instead.
    if (found == variants.end()) {
        selectedVariantId_.reset();
        renderChips();
        labels_->loadProduct(product_);
        return;
    }
    pos::ProductLabelData data;
    // A product "Shirt" with the variant "Blue" is printed as "Shirt – Blue".
    data.name = product_.name + QStringLiteral(" – ") + found->name();
    // An infinite or NaN price is shown as zero.
    data.price = std::isfinite(found->price) ? found->price : 0.0;
    data.currencySymbol = QStringLiteral("$");
    // The variant's SKU serves as the barcode too, as it does for a product without a variant.
    data.barcode = found->sku;
    data.sku = found->sku;
    labels_->loadLabelData(data);
}

void PrintLabelSheetBody::selectVariant(const QString &id) {
    selectedVariantId_ = id;
    // The chips are checkable one by one and share no group. Drawing them anew clears the former
    // choice, and keeps a chip checked when it is clicked a second time.
    renderChips();
    loadLabelForCurrentSelection();
}

// Also brings the margin in line with the new size, through quickPrintCopy.
void PrintLabelSheetBody::chooseSize(pos::LabelSize size) {
    const auto &state = labels_->state();
    pos::ProductLabelConfig next = quickPrintCopy(state.config, {.size = size});
    // When the data gives no barcode for the current type, the label switches to a QR code so that
    // changing the size does not leave it with an unusable type.
    if (!validFor(state.labelData, next.barcodeType) && next.barcodeType != pos::BarcodeLabelType::qrCode)
        next = next.copyWith({.barcodeType = pos::BarcodeLabelType::qrCode});
    labels_->updateConfig(next);
    render();
}

void PrintLabelSheetBody::chooseBarcodeType(pos::BarcodeLabelType type) {
    const auto &state = labels_->state();
    // While no data is loaded there is nothing to check a type against, so the choice is accepted.
    // A rejected type leaves the configuration untouched.
    if (state.labelData && !validFor(state.labelData, type)) {
        AppMessage::error(this, i18n(QStringLiteral("product.label.invalid_barcode")));
        render();  // the selector goes back to the type in force
        return;
    }
    labels_->updateConfig(quickPrintCopy(state.config, {.barcodeType = type}));
    render();
}

void PrintLabelSheetBody::print() {
    // The enabled state set by render holds every condition for printing, so a call that does not
    // come from a click obeys them as well.
    if (!printButton_->isEnabled()) return;
    // Does not wait for the printer; the outcome comes back through onLabelState.
    detached(labels_->printLabels(quantity_), "[PrintLabelSheet]");
}

// Opener and product are copied first, because the body may be destroyed before the timer runs.
void PrintLabelSheetBody::openDesigner() {
    QPointer<QWidget> opener = opener_;
    const Product product = product_;
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    // Waits for the next turn of the event loop, so the designer opens after the request to close
    // the sheet and not from inside it.
    QTimer::singleShot(0, opener, [opener, product] {
        if (opener) ProductLabelPage::show(opener, product);
    });
}

void PrintLabelSheetBody::onLabelState(const ProductLabelState &previous, const ProductLabelState &now) {
    render();
    // Other state changes, such as a new configuration, redraw the sheet but must not repeat a
    // message already shown.
    if (previous.status == now.status) return;
    // The success status alone is not enough; `isPrintSuccess` tells a finished print from other
    // successes.
    if (now.status == ProductLabelStatus::success && now.isPrintSuccess) {
        // Shown on the opener because the sheet closes right after; the body stands in when the
        // opener is gone.
        AppMessage::success(opener_ ? opener_.data() : this,
                            i18n(QStringLiteral("product.label.print_success"), {{QStringLiteral("count"), quantity_}}));
        if (auto *sheet = ModalSheet::of(this)) sheet->closeWith();
    } else if (now.status == ProductLabelStatus::error && now.errorMessage) {
        // The sheet stays open, so the user can try again with the same choices.
        AppMessage::error(this, *now.errorMessage);
    }
}

void PrintLabelSheetBody::renderChips() {
    auto *layout = chipsHost_->layout();
    // takeAt hands over the layout item but not its widget, so the two are released separately.
    while (auto *item = layout->takeAt(0)) {
        // A chip may be sending the very click that led here, so it is deleted later and not at
        // once.
        if (auto *w = item->widget()) w->deleteLater();
        delete item;
    }
    chips_.clear();
    if (!product_.variants) return;
    for (const auto &variant : *product_.variants) {
        // Inactive variants get no chip; one without the flag counts as active.
        if (!variant.isActive.value_or(true)) continue;
        auto *chip = variantChip(variant, selectedVariantId_ == variant.id, chipsHost_);
        // The handler keeps its own copy of the id, so it does not depend on the variant or on the
        // loop.
        const QString id = variant.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { selectVariant(id); });
        layout->addWidget(chip);
        chips_.append(chip);
    }
}

// Brings every state-dependent widget except the chips and the printer card in line with the cubit
// and the quantity. It can be called at any time after construction and as often as needed.
void PrintLabelSheetBody::render() {
    const auto &state = labels_->state();
    preview_->setContent(state.labelData, state.config);
    stepper_->setValue(quantity_);
    const bool printing = state.status == ProductLabelStatus::printing;
    // A label printed without its barcode needs no valid barcode data.
    const bool printable = state.labelData && (!state.config.showBarcode || validFor(state.labelData, state.config.barcodeType));
    // Also off while a print is running, which stops a second click from starting another job.
    printButton_->setEnabled(printable && !printing && stepper_->isValid());
    printSpinner_->setVisible(printing);
    const QVariantMap count{{QStringLiteral("count"), quantity_}};
    // A quantity of 1 takes the singular text, 2 and above the plural.
    printButton_->setText(printing ? i18n(QStringLiteral("product.label.printing"))
                                   : i18n(quantity_ < 2 ? QStringLiteral("product.label.print_label_single")
                                                        : QStringLiteral("product.label.print_label_plural"),
                                          count));
    // The icon gives way to the spinner while printing and comes back afterwards.
    printButton_->setIcon(printing ? QIcon() : printIcon_);
}

} // namespace product

#include "moc_print_label_sheet.cpp"
