/*
 * Runs the modal form that adds or edits one product variant and hands the finished row back to
 * whoever awaits show(). Input and errors live in members, and refresh() turns them into what the
 * widgets show. The price is kept in dollars whatever currency the field displays:
 * currencyChanged() rewrites the text and priceDollars() reads it back. submit() checks the
 * numbers, gathers the row, and either finishes at once or first saves a variant that the server
 * knows. Both ways end in finish(), which stores the row and then closes the sheet. Coroutines
 * that touch the sheet after a wait first check that it still exists.
 */
#include "feature/product/presentation/widgets/edit_variant_sheet.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/barcode_scanner_page.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/number_input.h"
#include "feature/pos/domain/currency_repository.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/create/create_field_controls.h"
#include "feature/product/presentation/create/create_look.h"
#include "feature/product/presentation/widgets/edit_variant_sheet_internal.h"
#include "shared/media_picker.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace product {

namespace edit_variant_sheet_detail {

namespace look = create_look;

constexpr QChar kScanGlyph{0xF206};  // qr_code_scanner
constexpr QChar kAddGlyph{0xE145};   // add
constexpr int kPickQuality = 90;

QString vtext(const char *key) { return i18n(QString::fromLatin1(key)); }

// Starts hidden, so an error takes no room until something shows it; the submit error box, for
// one, is filled and shown by refresh().
QLabel *errorText(const QString &name, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; background: transparent;")
                             .arg(look::css(look::colors().error)));
    label->hide();
    return label;
}

// Turns an emptied field into no value. A lone space would still count as text, so callers that
// read a field trim it first.
std::optional<QString> nonEmpty(const QString &text) {
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Cuts the first occurrence of the word, wherever it stands, and leaves other text as it is:
// "Exception: SKU taken" becomes "SKU taken".
QString withoutExceptionWord(QString text) {
    const QString word = QStringLiteral("Exception: ");
    const auto at = text.indexOf(word);
    if (at >= 0) text.remove(at, word.size());
    return text;
}

// The bare name is kept as a property because refresh() rewrites the chip's text with a glyph in
// front and still needs the name to compare with the attribute rows.
QPushButton *presetChip(const QString &name, QWidget *parent) {
    auto *chip = new QPushButton(parent);
    chip->setObjectName(QStringLiteral("edit_variant_preset_") + name.toLower());
    chip->setCursor(Qt::PointingHandCursor);
    chip->setProperty("presetName", name);
    return chip;
}

// Being a free coroutine, it keeps the guarded pointer as a parameter in its own frame, where it
// lasts until the pick ends. A sheet that is already gone makes it a no-op.
QCoro::Task<> pickInto(QPointer<EditVariantSheet> sheet, PickerSource source) {
    if (!sheet) co_return;
    auto picking = sheet->pickImage(source);
    co_await std::move(picking);
}

} // namespace edit_variant_sheet_detail

using namespace edit_variant_sheet_detail;

// Built once, on the first call, and then shared, so the returned reference stays valid.
const QStringList &EditVariantSheet::presetNames() {
    static const QStringList names{QStringLiteral("Size"), QStringLiteral("Color"), QStringLiteral("Material"),
                                   QStringLiteral("Style"), QStringLiteral("Weight")};
    return names;
}

// Resolves to the finished row, or to whatever chosen_ held from the start if the sheet closes
// without finish() having run, as on a dismissal.
QCoro::Task<std::optional<VariantEditModel>> EditVariantSheet::show(QWidget *context,
                                                                    std::optional<VariantEditModel> existing,
                                                                    QString productId,
                                                                    std::shared_ptr<ProductRepository> repository,
                                                                    VariantSheetServices services) {
    auto *content = new EditVariantSheet(std::move(existing), std::move(productId), std::move(repository),
                                         std::move(services));
    // The height is fixed when the sheet opens, with the fraction dropped: a window 720 high gives
    // 662.4, so 662. It does not follow a later resize of the window.
    content->setFixedHeight(int(context->window()->height() * 0.92));
    // The holder is copied before the wait because the form may be destroyed with its sheet, while
    // the result is read only afterwards.
    auto chosen = content->chosen_;
    QPointer<ModalSheet> sheet =
        ModalSheet::show(context, content, {.showDragHandle = true, .scrollControlled = true});
    if (sheet) co_await sheet->result();
    co_return *chosen;
}

EditVariantSheet::EditVariantSheet(std::optional<VariantEditModel> existing, QString productId,
                                   std::shared_ptr<ProductRepository> repository, VariantSheetServices services,
                                   QWidget *parent)
    : QWidget(parent), existing_(std::move(existing)), productId_(std::move(productId)),
      repository_(std::move(repository)), services_(std::move(services)) {
    setObjectName(QStringLiteral("EditVariantSheet"));
    // Services the caller left out fall back to the system picker and the scanner page, so later
    // code calls both without testing them.
    if (!services_.picker) services_.picker = MediaPicker::system();
    if (!services_.scan) services_.scan = [](QWidget *context) { return BarcodeScannerPage::scan(context); };
    // A stored price of zero or less counts as no price, so the field starts out empty of an
    // amount instead of offering one that submit() would refuse.
    if (existing_ && existing_->price > 0) initialPrice_ = existing_->price;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);
    column->addWidget(buildImageBox());

    CFieldOptions skuOptions;
    skuOptions.label = vtext("product.edit.variants.edit_sheet.sku_label");
    skuOptions.hint = vtext("product.edit.variants.edit_sheet.sku_hint");
    sku_ = new CField(std::move(skuOptions), existing_ ? existing_->sku.value_or(QString()) : QString(), {}, body);
    sku_->setObjectName(QStringLiteral("edit_variant_sku"));
    // This only advises input methods such as on-screen keyboards; text that arrives otherwise
    // keeps its case, and submit() merely trims it.
    sku_->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    column->addWidget(sku_);

    auto *scan = new QToolButton;
    scan->setObjectName(QStringLiteral("edit_variant_scan"));
    scan->setAutoRaise(true);
    scan->setCursor(Qt::PointingHandCursor);
    scan->setFont(look::glyphFont(22));
    scan->setText(look::glyphText(kScanGlyph));
    scan->setToolTip(vtext("product.edit.basic.scan_tooltip"));
    CFieldOptions barcodeOptions;
    barcodeOptions.label = vtext("product.edit.basic.barcode_label");
    barcodeOptions.hint = vtext("product.edit.basic.barcode_hint");
    barcodeOptions.suffix = scan;
    barcode_ = new CField(std::move(barcodeOptions), existing_ ? existing_->barcode.value_or(QString()) : QString(),
                          {}, body);
    barcode_->setObjectName(QStringLiteral("edit_variant_barcode"));
    QPointer<EditVariantSheet> self(this);
    connect(scan, &QToolButton::clicked, this, [self] {
        if (!self) return;
        // The pointer goes in as a parameter, not a capture: a parameter is copied into the
        // coroutine's frame, whereas captures would die with this temporary lambda at the first
        // suspension.
        detached([](QPointer<EditVariantSheet> sheet) -> QCoro::Task<> {
            auto scanning = sheet->services_.scan(sheet);
            const auto code = co_await std::move(scanning);
            // A scan that yields no code leaves the field as it was; one that does replaces the
            // whole text.
            if (sheet && code) sheet->barcode_->lineEdit()->setText(*code);
        }(self), kSheetLog);
    });
    column->addWidget(barcode_);

    column->addWidget(buildAttributes());
    column->addWidget(buildPrice());
    column->addWidget(buildStock());
    column->addWidget(buildCoin());

    CFieldOptions hsOptions;
    hsOptions.label = vtext("product.edit.variants.edit_sheet.hs_code_label");
    hsOptions.hint = vtext("product.edit.variants.edit_sheet.hs_code_hint");
    hsOptions.help = vtext("product.edit.variants.edit_sheet.hs_code_helper");
    hsCode_ = new CField(std::move(hsOptions), existing_ ? existing_->hsCode.value_or(QString()) : QString(), {}, body);
    hsCode_->setObjectName(QStringLiteral("edit_variant_hs_code"));
    hsCode_->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    column->addWidget(hsCode_);

    // Only a variant that already has a server id gets this section, so code that reads the
    // optional controls tests them for null.
    if (isServerVariant()) column->addWidget(buildServerOnly());

    submitErrorBox_ = errorText(QStringLiteral("edit_variant_submit_error"), body);
    submitErrorBox_->setStyleSheet(submitErrorBox_->styleSheet() +
                                   QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 10px; }")
                                       .arg(look::css(look::tint(look::colors().error, 0.08))));
    column->addWidget(submitErrorBox_);
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    outer->addWidget(buildButtons());

    // The fields must all exist before currency_ is made, since currencyChanged() writes into
    // them. Until then writePrice() and refresh() do without it, the first using a default rule
    // and the second shownRule_.
    fillFromExisting();
    currency_ = new PriceInputCurrency(sl.maybeGet<pos::CurrencyRepository>(), this);
    connect(currency_, &PriceInputCurrency::changed, this, &EditVariantSheet::currencyChanged);
    connect(currency_, &PriceInputCurrency::failed, this,
            [this](const QString &message) { AppMessage::error(this, message); });
    // The read may have finished already.
    currencyChanged();
    refresh();
}

EditVariantSheet::~EditVariantSheet() = default;

// A row that was added locally can exist without an id, so having existing_ is not enough: only a
// non-empty id means there is something to update on the server.
bool EditVariantSheet::isServerVariant() const { return existing_ && existing_->id && !existing_->id->isEmpty(); }


// --- price ---

std::optional<double> EditVariantSheet::priceDollars(const PriceInputRule &rule) const {
    // Text the sheet wrote stands for the amount it was written from: 2.50 shown as 10300 riel is
    // still 2.50, not 10300 / 4100.
    if (!priceTyped_) return writtenPrice_;
    // Typed text is read by the rule passed in, not the current one, which lets currencyChanged()
    // read an amount under the rule it was typed in.
    return rule.parse(price_->text());
}

// Shows a dollar amount in the current currency and remembers the exact amount behind the text, so
// rounding in the display never reaches the saved price. Zero, a negative or no amount is
// remembered as none.
void EditVariantSheet::writePrice(std::optional<double> usd) {
    const QString text = (currency_ ? currency_->rule() : PriceInputRule()).format(usd);
    price_->number()->setRule((currency_ ? currency_->rule() : PriceInputRule()).numberRule());
    price_->number()->setText(text);
    writtenPrice_ = usd && *usd > 0 ? usd : std::nullopt;
    // Cleared last, so that whatever the text change above sets off, the field ends up counted as
    // written by the sheet and not typed.
    priceTyped_ = false;
}

// Keeps the amount steady while the currency or rate changes under it. With a rate of 4100, a
// typed 3 dollars is read as 3.0 by the old rule and written as 12300 riel; switching back shows 3
// again, because the remembered 3.0 is used and not the riel text.
void EditVariantSheet::currencyChanged() {
    const PriceInputRule &rule = currency_->rule();
    // True just once, on the first call that finds the settings loaded; wasLoaded_ has to be
    // updated after this test.
    const bool justLoaded = currency_->isLoaded() && !wasLoaded_;
    wasLoaded_ = currency_->isLoaded();
    if (justLoaded && isEditMode()) {
        // Whatever was typed before the settings came, the field shows the variant's price in them.
        shownRule_ = rule;
        // Also sets shownRule_ to match, so the next change is compared with what the field really
        // shows.
        writePrice(initialPrice_);
    } else if (rule.inRiel() != shownRule_.inRiel() ||
               rule.settings().usdToKhrRate != shownRule_.settings().usdToKhrRate) {
        // The old amount must be read before shownRule_ is replaced; afterwards riel text would be
        // taken for dollars or the other way round. If no amount can be read, the variant's
        // initial price is put back.
        auto amount = priceDollars(shownRule_);
        if (!amount) amount = initialPrice_;
        shownRule_ = rule;
        writePrice(amount);
    }
    refresh();
}

void EditVariantSheet::toggleCurrency() {
    // Focus leaves the field being edited first, so its text is not rewritten under the cursor
    // when the toggle leads to currencyChanged().
    if (QWidget *focused = focusWidget()) focused->clearFocus();
    currency_->toggle();
}

// --- image ---

QCoro::Task<> EditVariantSheet::chooseImage() {
    QPointer<EditVariantSheet> self(this);
    // The chooser may drop its callback before the pick ends: the pick owns its own pointer.
    auto choosing = showImageSourceModal(this, [self](PickerSource source) { return pickInto(self, source); });
    co_await std::move(choosing);
}

// Ends in one of four ways: a failure or a refused file sets imageError_, an accepted file becomes
// picked_ and clears the error, and a cancelled pick changes nothing.
QCoro::Task<> EditVariantSheet::pickImage(PickerSource source) {
    QPointer<EditVariantSheet> self(this);
    std::optional<PickedFile> file;
    bool failed = false;
    try {
        auto picking = services_.picker->pickImage(source, kPickQuality);
        file = co_await std::move(picking);
        if (file) {
            // A path that is no regular file is thrown into the same failure path as a picker
            // error. The length is taken from disk, so the size limit below measures the actual
            // file.
            const QFileInfo info(file->path);
            if (!info.isFile()) throw std::runtime_error("the picked picture cannot be read");
            file->length = info.size();
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << kSheetLog << "picking a variant picture failed:" << error.what();
        // The failure is only noted here; the members may be touched again only after the check
        // that the sheet is still there.
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        imageError_ = vtext("product.edit.variants.image_pick_failed");
    } else if (!file) {
        co_return;
    } else {
        // Takes what follows the last dot, in lower case: "front.view.JPG" gives "jpg". A name
        // without a dot gives an empty extension, which is not in the list and is refused.
        const auto dot = file->name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot >= 0 ? file->name.mid(dot + 1).toLower() : QString();
        static const QStringList allowed{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                         QStringLiteral("webp")};
        if (!allowed.contains(extension)) {
            imageError_ = vtext("product.edit.variants.image_ext_not_allowed");
        } else if (file->length > kMaxImageBytes) {
            // A file of exactly kMaxImageBytes still passes.
            imageError_ = vtext("product.edit.variants.image_too_large");
        } else {
            // Only a picture that passes both tests replaces picked_, so a refused one leaves the
            // earlier choice in place, shown beside the error.
            picked_ = file;
            imageError_.reset();
        }
    }
    refresh();
}

// --- submit ---

VariantEditModel EditVariantSheet::resultFromInputs(double price, double stock, const Json &attributes,
                                                    const std::optional<double> &coinPrice,
                                                    const std::optional<qint64> &sortOrder) const {
    // Both ids are carried over so that the caller can match the edited row to the one it passed
    // in; a new variant leaves them at their defaults.
    VariantEditModel row;
    if (existing_) {
        row.localId = existing_->localId;
        row.id = existing_->id;
    }
    row.sku = nonEmpty(sku_->text().trimmed());
    row.barcode = nonEmpty(barcode_->text().trimmed());
    row.price = price;
    row.stock = stock;
    if (!attributes.empty()) row.attributes = JsonValue(attributes);
    if (picked_) row.imageFile = JsonValue(toJson(*picked_));
    row.coinPrice = coinPrice;
    row.coinEnabled = coinSwitch_->isChecked();
    row.cashEnabled = cashEnabled_;
    row.hsCode = nonEmpty(hsCode_->text().trimmed());
    // Without the switch the variant keeps the state it had, and a new one starts active.
    row.isActive = activeSwitch_ ? activeSwitch_->isChecked() : (existing_ ? existing_->isActive : true);
    row.sortOrder = sortOrder;
    return row;
}

// Validates, gathers and saves. An early return leaves the sheet open with the inputs untouched,
// so the user can correct them and submit again.
QCoro::Task<> EditVariantSheet::submit() {
    // Stops a second save while one is running, also for calls that do not come through the
    // disabled button.
    if (saving_) co_return;
    QPointer<EditVariantSheet> self(this);
    submitError_.reset();
    priceErrorShown_ = false;
    // Every number shows what it cannot take before anything is saved.
    bool readable = true;
    // The loop does not stop at the first bad field, so every faulty number is marked in one go.
    // The coin price is checked only while its switch is on, as it is hidden otherwise.
    for (CField *field : {price_, stock_, coinSwitch_->isChecked() ? coinPrice_ : nullptr, sortOrder_})
        if (field && !field->checkNumber()) readable = false;
    if (!readable) co_return;
    const double price = priceDollars(currency_->rule()).value_or(0.0);
    // An empty price arrives here as 0.0 and is refused. Written as a negation, the test also
    // refuses a NaN, which a plain "price <= 0" would let through.
    if (!(price > 0)) {
        priceErrorShown_ = true;
        refresh();
        co_return;
    }
    const double stock = stock_->number()->value().value_or(0.0);
    std::optional<double> coinPrice;
    // With the switch on, an empty coin price means 0.0; with it off, there is no value at all.
    if (coinSwitch_->isChecked()) coinPrice = coinPrice_->number()->value().value_or(0.0);
    std::optional<qint64> sortOrder;
    if (sortOrder_ && sortOrder_->number()->value()) sortOrder = qint64(*sortOrder_->number()->value());
    Json attributes = Json::object();
    for (const auto &row : rows_) {
        const QString key = row.key->text().trimmed();
        const QString value = row.value->text().trimmed();
        // Half-filled rows are dropped without an error. If two rows have the same key, the later
        // one wins, since it is assigned over the first.
        if (key.isEmpty() || value.isEmpty()) continue;
        attributes[json::str(key)] = json::str(value);
    }
    VariantEditModel result = resultFromInputs(price, stock, attributes, coinPrice, sortOrder);

    // A variant the server does not know yet, or a sheet without a product id or repository, skips
    // the save: the row just goes back to the caller.
    if (!isServerVariant() || productId_.isEmpty() || !repository_) {
        finish(std::move(result));
        co_return;
    }
    saving_ = true;
    refresh();
    // The typed stock and the picked picture are not among these changes; they travel back only in
    // the result.
    VariantChanges changes;
    changes.sku = result.sku;
    // Sent as plain text even when empty, unlike result.barcode, which turns an emptied field into
    // no value.
    changes.barcode = barcode_->text().trimmed();
    changes.price = price;
    changes.attributes = JsonValue(attributes);
    changes.coinPrice = coinPrice;
    changes.coinEnabled = result.coinEnabled;
    changes.cashEnabled = result.cashEnabled;
    changes.hsCode = result.hsCode;
    changes.isActive = result.isActive;
    changes.sortOrder = sortOrder;
    std::optional<ProductVariant> answer;
    // The exception is kept and handled after the wait, once the sheet is known to be alive,
    // because showing it writes to members.
    std::exception_ptr failure;
    try {
        auto saving = repository_->updateVariant(productId_, *existing_->id, std::move(changes));
        answer = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed meanwhile: the answer is dropped.
    if (!self) co_return;
    saving_ = false;
    if (failure) {
        submitError_ = withoutExceptionWord(errorMessage(failure));
        refresh();
        co_return;
    }
    // From here the server's answer overrides what was typed, so the caller gets the row as saved.
    // An answer without a barcode leaves the typed one standing.
    result.id = answer->id;
    result.sku = nonEmpty(answer->sku);
    if (answer->barcode && !answer->barcode->isEmpty()) result.barcode = answer->barcode;
    result.price = answer->price;
    Json saved = Json::object();
    // Typed keys are lowered first, then the answer's options are laid over them: typed Size=M and
    // Color=Red with an answer of color=Crimson give size=M and color=Crimson.
    for (auto it = attributes.begin(); it != attributes.end(); ++it) saved[json::str(json::qstr(it.key()).toLower())] = it.value();
    if (answer->options && answer->options->get().is_object())
        for (auto it = answer->options->get().begin(); it != answer->options->get().end(); ++it) saved[it.key()] = it.value();
    result.attributes = saved.empty() ? std::nullopt : std::optional<JsonValue>(JsonValue(saved));
    result.imageIds = answer->imageIds;
    finish(std::move(result));
}

// The row must be stored before the sheet closes, because closing is what lets show() go on and
// read it.
void EditVariantSheet::finish(VariantEditModel result) {
    *chosen_ = std::move(result);
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

// Brings the widgets in line with the members and can be called at any time after the fields are
// built, even before currency_ exists.
void EditVariantSheet::refresh() {
    const PriceInputRule &rule = currency_ ? currency_->rule() : shownRule_;
    if (pricePrefix_) pricePrefix_->setText(rule.prefix());
    price_->number()->setRule(rule.numberRule());
    if (currency_) pill_->setCurrency(rule, currency_->canToggle());
    priceError_->setVisible(priceErrorShown_);
    price_->setError(priceErrorShown_);

    for (auto *chip : presetChips_) {
        const QString name = chip->property("presetName").toString();
        bool taken = false;
        // Case is ignored, so a row keyed "size" disables the "Size" chip and the same attribute
        // is not offered twice. Spaces around the key are not trimmed here.
        for (const auto &row : rows_) taken = taken || row.key->text().compare(name, Qt::CaseInsensitive) == 0;
        chip->setText(look::glyphText(taken ? look::glyph::check : kAddGlyph) + QLatin1Char(' ') + name);
        chip->setProperty("selected", taken);
        chip->setEnabled(!taken);
    }
    for (const auto &row : rows_) row.swatches->setVisible(row.key->text().toLower() == QLatin1String("color"));
    attributesEmpty_->setVisible(rows_.isEmpty());

    coinPrice_->setVisible(coinSwitch_->isChecked());

    const bool pictured = picked_.has_value();
    imagePlaceholder_->setVisible(!pictured);
    imagePreview_->setVisible(pictured);
    imageRemove_->setVisible(pictured);
    if (pictured) {
        QPixmap pixmap(picked_->path);
        // The picture is scaled to cover the box, not to fit in it, so one side may come out
        // larger than asked. A file that cannot be decoded gives an empty preview, while picked_
        // stays set.
        imagePreview_->setPixmap(pixmap.isNull() ? QPixmap()
                                                 : pixmap.scaled(QSize(480, kImageBoxHeight),
                                                                 Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    imageBox_->setStyleSheet(QStringLiteral("QPushButton#edit_variant_image_box { border: 1px %1 %2; border-radius: 12px; "
                                            "background: %3; }")
                                 .arg(imageError_ ? QStringLiteral("solid") : QStringLiteral("dashed"),
                                      look::css(imageError_ ? look::colors().error : look::colors().outlineVariant),
                                      look::css(look::tint(look::colors().primary, 0.04))));
    imageErrorLabel_->setText(imageError_.value_or(QString()));
    imageErrorLabel_->setVisible(imageError_.has_value());

    submitErrorBox_->setText(submitError_.value_or(QString()));
    submitErrorBox_->setVisible(submitError_.has_value());
    submitButton_->setEnabled(!saving_);
    savingRing_->setVisible(saving_);
    submitButton_->setText(saving_ ? vtext("product.edit.variants.edit_sheet.saving")
                                   : vtext(isEditMode() ? "product.edit.variants.edit_sheet.update"
                                                     : "product.edit.variants.edit_sheet.add"));
}

} // namespace product

#include "moc_edit_variant_sheet.cpp"
