/*
 * Shows the form for moving stock between warehouses and submits it as one StockTransfer. The page
 * keeps the choices in its own members; the handlers change those, then renderWarehouses or
 * renderLines writes them into the widgets. Warehouses load first and the source's locations after
 * them, and choosing another source loads the locations anew. createTransfer checks the form and
 * hands the transfer to the cubit, whose state changes come back through onState as a busy button,
 * a message or the end of the page. Coroutines test a QPointer after their waits, since the page
 * may be gone by then.
 */
#include "feature/inventory/presentation/stock_transfer_page.h"

#include "core/di/service_locator.h"
#include "core/errors/error_message.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_message.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/custom_text_field.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/one_line_label.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/inventory/presentation/inventory_cubit.h"
#include "feature/inventory/presentation/picker_parts.h"
#include "feature/inventory/presentation/product_search_sheet.h"
#include "feature/inventory/presentation/stock_action_pages.h"
#include "feature/inventory/presentation/stock_form_parts.h"
#include "feature/inventory/presentation/stock_transfer_parts.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <utility>

namespace inventory {

namespace {

constexpr int kSideBySideWidth = 600;
constexpr QChar kArrowGlyph{0xE5C8};
constexpr QChar kAddGlyph{0xE145};
constexpr QChar kEditGlyph{0xE3C9};
constexpr QChar kDeleteGlyph{0xE872};
constexpr QChar kErrorGlyph{0xE000};

bool isBlank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

AppColorScheme transferColors() { return AppColorScheme::light(); }

// The two warehouse fields: side by side with an arrow between them from 600 px of width on,
// one above the other below it.
class TransferFieldsRow final : public QWidget {
public:
    TransferFieldsRow(QWidget *source, QWidget *destination, QWidget *parent) : QWidget(parent) {
        // One layout holds both fields and the arrow, so switching the arrangement is a change of
        // direction and no widget has to be added again.
        layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
        layout_->setContentsMargins(0, 0, 0, 0);
        arrow_ = picker_parts::glyph(kArrowGlyph, transferColors().onSurfaceVariant, 24, this);
        layout_->addWidget(source, 1);
        layout_->addWidget(arrow_, 0, Qt::AlignCenter);
        layout_->addWidget(destination, 1);
        // sideBySide_ starts out false and resizeEvent() acts on a change alone, so a page that
        // opens narrow gets its spacing and hidden arrow from this call.
        arrange(false);
    }
    bool sideBySide() const { return sideBySide_; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        // At 599 px the fields are stacked, at 600 px they stand side by side.
        const bool side = width() >= kSideBySideWidth;
        // arrange() asks for a new layout, which can resize the row again; without this test such
        // a resize would arrange it once more.
        if (side != sideBySide_) arrange(side);
    }

private:
    void arrange(bool side) {
        sideBySide_ = side;
        layout_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        layout_->setSpacing(12);
        arrow_->setVisible(side);
        updateGeometry();  // stacked needs more height than the parent gave the row
    }

    QBoxLayout *layout_ = nullptr;
    QLabel *arrow_ = nullptr;
    bool sideBySide_ = false;
};

QLabel *mutedText(const QString &text, QWidget *parent) {
    auto *label = new OneLineLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(transferColors().onSurfaceVariant.name()));
    return label;
}

// The glyph is a character of the icon font, so the button must carry that font to show a picture
// and not an empty box.
QToolButton *iconButton(QChar glyph, const QColor &color, const QString &name, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QString(glyph));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    QFont font(materialIconFontFamily());
    font.setPixelSize(20);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 6px; }").arg(color.name()));
    return button;
}

} // namespace

// Works on its own copy of the list. Sorting is by code and case-sensitive, so "B1" comes before
// "a1"; the stable sort leaves locations with equal codes in the order they were given.
QList<warehouse::WarehouseLocation> transferLocationsOf(QList<warehouse::WarehouseLocation> locations) {
    locations.removeIf([](const auto &location) { return location.status != Status::active; });
    std::stable_sort(locations.begin(), locations.end(),
                     [](const auto &a, const auto &b) { return QString::compare(a.code, b.code, Qt::CaseSensitive) < 0; });
    return locations;
}

// A quantity of 3 with SKU "A-7" and no variant gives "Qty: 3 • SKU: A-7". A blank SKU or variant
// is left out together with its label, so no separator is left hanging.
QString transferLineSubtitle(const StockTransferItem &line, const QString &sku) {
    QStringList parts{QStringLiteral("Qty: %1").arg(line.quantity)};
    if (!sku.trimmed().isEmpty()) parts << QStringLiteral("SKU: ") + sku;
    if (!isBlank(line.productVariantId)) parts << QStringLiteral("Variant: ") + *line.productVariantId;
    return parts.join(QStringLiteral(" • "));
}

StockTransferPage::StockTransferPage(std::optional<InventoryItem> stockRecord, std::optional<QString> sourceWarehouseId,
                                     QWidget *parent)
    : QWidget(parent), record_(std::move(stockRecord)),
      warehouseRepository_(sl.get<warehouse::WarehouseRepository>()),
      cubit_(std::make_shared<InventoryCubit>(sl.get<InventoryRepository>())) {
    setObjectName(QStringLiteral("StockTransferPage"));
    if (record_) {
        sourceId_ = record_->warehouseId;
        // A blank bin names no location: the location is then chosen on the page.
        recordHasBin_ = !isBlank(record_->binLocation);
        if (recordHasBin_) locationId_ = record_->binLocation;
        // The lines carry product ids but no names, so names and SKUs are kept beside them by
        // product id, for the cards and the dialog.
        if (!isBlank(record_->productName)) displayNames_.insert(record_->productId, record_->productName->trimmed());
        if (!isBlank(record_->variantSku)) displaySkus_.insert(record_->productId, record_->variantSku->trimmed());
        // The record becomes an ordinary line of quantity 1, which the user can edit or remove
        // like the others.
        lines_.append(StockTransferItem{record_->productId, 1, record_->variantSku, record_->variantId});
    } else if (!isBlank(sourceWarehouseId)) {
        sourceId_ = sourceWarehouseId->trimmed();
    }
    // A source given by the caller cannot be changed: renderWarehouses() disables its dropdown
    // when this is set.
    sourceFixed_ = record_ || !isBlank(sourceWarehouseId);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The warehouse section: loading, its error, or the fields.
    warehouseLoading_ = new QWidget(body);
    warehouseLoading_->setObjectName(QStringLiteral("transferWarehousesLoading"));
    auto *loadingRow = new QHBoxLayout(warehouseLoading_);
    loadingRow->setContentsMargins(0, 8, 0, 8);
    loadingRow->addWidget(new BusySpinner(18, AppColorScheme::light().primary, warehouseLoading_));
    loadingRow->addWidget(new QLabel(QStringLiteral("Loading warehouses…"), warehouseLoading_));
    loadingRow->addStretch(1);
    column->addWidget(warehouseLoading_);

    warehouseErrorBox_ = new QFrame(body);
    warehouseErrorBox_->setObjectName(QStringLiteral("transferWarehouseError"));
    // The selectors use the object name, so the fill stays on this box and the text colour on the
    // labels inside it.
    warehouseErrorBox_->setStyleSheet(QStringLiteral("#transferWarehouseError { background: %1; border-radius: 8px; }"
                                                     " #transferWarehouseError QLabel { color: %2; }")
                                          .arg(transferColors().errorContainer.name(), transferColors().onErrorContainer.name()));
    auto *errorRow = new QHBoxLayout(warehouseErrorBox_);
    errorRow->setContentsMargins(12, 12, 12, 12);
    errorRow->setSpacing(12);
    errorRow->addWidget(picker_parts::glyph(kErrorGlyph, transferColors().onErrorContainer, 22, warehouseErrorBox_));
    warehouseErrorText_ = new QLabel(warehouseErrorBox_);
    warehouseErrorText_->setWordWrap(true);
    errorRow->addWidget(warehouseErrorText_, 1);
    auto *retry = new QPushButton(QStringLiteral("Retry"), warehouseErrorBox_);
    retry->setObjectName(QStringLiteral("transferWarehouseRetry"));
    // The loader clears the old error and shows the loading row itself, so the button has nothing
    // to reset.
    connect(retry, &QPushButton::clicked, this, [this] { detached(loadWarehouses(), "[StockTransferPage]"); });
    errorRow->addWidget(retry);
    column->addWidget(warehouseErrorBox_);

    warehouseSection_ = new QWidget(body);
    auto *sectionColumn = new QVBoxLayout(warehouseSection_);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    sectionColumn->setSpacing(12);
    source_ = new transfer_parts::Dropdown(QStringLiteral("Source Warehouse"), warehouseSection_);
    source_->setObjectName(QStringLiteral("transferSource"));
    // A check returns the text to show under a bad value, or nothing when the value is good.
    source_->setCheck([](const std::optional<QString> &id) -> std::optional<QString> {
        if (!id) return QStringLiteral("Required");
        return std::nullopt;
    });
    // A new source also invalidates the chosen location, so it goes through chooseSource() and not
    // a plain assignment.
    source_->onChanged = [this](const QString &id) { chooseSource(id); };
    destination_ = new transfer_parts::Dropdown(QStringLiteral("Destination Warehouse"), warehouseSection_);
    destination_->setObjectName(QStringLiteral("transferDestination"));
    destination_->setCheck([this](const std::optional<QString> &id) -> std::optional<QString> {
        if (!id) return QStringLiteral("Required");
        // sourceId_ is read when the check runs, not when it is set up, so a source changed after
        // the destination was chosen is caught as well.
        if (id == sourceId_) return QStringLiteral("Must be different");
        return std::nullopt;
    });
    destination_->onChanged = [this](const QString &id) {
        destinationId_ = id;
        renderWarehouses();
    };
    fields_ = new TransferFieldsRow(source_, destination_, warehouseSection_);
    fields_->setObjectName(QStringLiteral("transferWarehouseFields"));
    sectionColumn->addWidget(fields_);
    location_ = new transfer_parts::Dropdown(QStringLiteral("Location"), warehouseSection_);
    location_->setObjectName(QStringLiteral("transferLocation"));
    location_->setCheck([this](const std::optional<QString> &id) -> std::optional<QString> {
        // A choice is demanded when there is something to choose from. With an empty list the
        // check passes, and createTransfer() stops on the missing location with its own message.
        if (!locations_.isEmpty() && !id) return QStringLiteral("Required");
        return std::nullopt;
    });
    location_->onChanged = [this](const QString &id) {
        locationId_ = id;
        renderWarehouses();
    };
    sectionColumn->addWidget(location_);
    column->addWidget(warehouseSection_);

    // The lines.
    auto *header = new QHBoxLayout;
    auto *heading = new QLabel(QStringLiteral("Items to Transfer"), body);
    QFont headingFont = heading->font();
    headingFont.setPointSize(18);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    header->addWidget(heading, 1);
    addItem_ = new QPushButton(QString(kAddGlyph) + QStringLiteral("  Add Item"), body);
    addItem_->setObjectName(QStringLiteral("transferAddItem"));
    addItem_->setFlat(true);
    addItem_->setCursor(Qt::PointingHandCursor);
    addItem_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-weight: 600; padding: 6px 8px; }")
                                .arg(transferColors().primary.name()));
    connect(addItem_, &QPushButton::clicked, this, [this] { detached(addLine(), "[StockTransferPage]"); });
    header->addWidget(addItem_);
    column->addLayout(header);
    // The lines have a layout of their own, so renderLines() can empty it without touching the
    // heading or the button above.
    linesLayout_ = new QVBoxLayout;
    linesLayout_->setSpacing(8);
    column->addLayout(linesLayout_);

    remarks_ = new CustomTextField({.label = QStringLiteral("Remarks"), .maxLines = 3}, body);
    remarks_->setObjectName(QStringLiteral("transferRemarks"));
    column->addWidget(remarks_);

    submit_ = new stock_form::SubmitButton(QStringLiteral("Create Transfer"), body);
    submit_->setObjectName(QStringLiteral("transferSubmit"));
    connect(submit_, &QPushButton::clicked, this, &StockTransferPage::createTransfer);
    column->addWidget(submit_);

    stock_form::buildStockPage(this, QStringLiteral("Stock Transfer"), body);

    // Listening and drawing come after the widgets are built, because the handlers write into
    // them. loadWarehouses() draws as well, before its first wait, and so belongs here too.
    cubit_->listen(this, [this](const InventoryState &previous, const InventoryState &now) { onState(previous, now); });
    renderWarehouses();
    renderLines();
    detached(loadWarehouses(), "[StockTransferPage]");
}

// The cubit is held by a shared pointer, so giving up the page's share need not end it; it is
// closed explicitly.
StockTransferPage::~StockTransferPage() { cubit_->close(); }

// The cast holds because the constructor creates fields_ as a TransferFieldsRow, a type known in
// this source file alone.
bool StockTransferPage::warehouseFieldsSideBySide() const { return static_cast<TransferFieldsRow *>(fields_)->sideBySide(); }

QList<QWidget *> StockTransferPage::lineCards() const {
    QList<QWidget *> cards;
    // The layout also holds the "No items added" label when there are no lines; the object name
    // keeps it out of the result.
    for (int i = 0; i < linesLayout_->count(); ++i)
        if (auto *widget = linesLayout_->itemAt(i)->widget(); widget && widget->objectName() == QLatin1String("transferLineCard"))
            cards << widget;
    return cards;
}

// Serves both the first load and the Retry button. The flag is set and the old error cleared
// before the first drawing, so a retry replaces the error box with the loading row.
QCoro::Task<void> StockTransferPage::loadWarehouses() {
    QPointer<StockTransferPage> self(this);
    loadingWarehouses_ = true;
    warehouseError_.reset();
    renderWarehouses();
    // A pointer of the coroutine's own keeps the repository alive if the page is destroyed during
    // the request.
    auto repository = warehouseRepository_;
    warehouse::WarehouseListQuery query;
    // A single request for the first 200 active warehouses; no further page is asked for.
    query.page = 1;
    query.limit = 200;
    query.status = Status::active;
    // Still empty after the try block means the request failed, whatever the text in failure says.
    std::optional<QList<warehouse::Warehouse>> answer;
    QString failure;
    try {
        auto call = repository->getWarehouses(query);
        answer = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // Comes before any member is used, because the page may have been closed during the wait.
    if (!self) co_return;
    loadingWarehouses_ = false;
    if (!answer) {
        warehouseError_ = failure;
        renderWarehouses();
        co_return;
    }
    warehouses_ = *answer;
    // Drawn before the locations are awaited, so the fields appear without waiting for the second
    // request.
    renderWarehouses();
    // Covers a source that was fixed by the caller; with no source yet, loadLocations() returns at
    // once.
    auto locations = loadLocations(sourceId_);
    co_await std::move(locations);
}

// The id is taken by value, because the coroutine can still be running after the caller's string
// is gone.
QCoro::Task<void> StockTransferPage::loadLocations(std::optional<QString> warehouseId) {
    if (isBlank(warehouseId)) co_return;
    QPointer<StockTransferPage> self(this);
    // Tells this request from later ones. When the user picks source A and then B, a late answer
    // for A carries an old ticket and is dropped, and the loading flag stays up until B's own
    // answer arrives.
    const auto ticket = locationGeneration_.next();
    loadingLocations_ = true;
    renderWarehouses();
    auto repository = warehouseRepository_;
    std::optional<QList<warehouse::WarehouseLocation>> answer;
    try {
        auto call = repository->getLocations(*warehouseId);
        answer = co_await std::move(call);
    } catch (const std::exception &) {
        // No location field then; submitting says a location is needed.
    }
    if (!self || !locationGeneration_.isCurrent(ticket)) co_return;
    loadingLocations_ = false;
    // A failed request and a warehouse without active locations both end as an empty list, which
    // hides the location field.
    locations_ = answer ? transferLocationsOf(*answer) : QList<warehouse::WarehouseLocation>{};
    renderWarehouses();
}

// The old location belongs to the previous warehouse, so it and the list are dropped at once and
// not when the new list arrives; otherwise the old location could be submitted with the new
// source. The destination stays, and its check compares it with the new source.
void StockTransferPage::chooseSource(const QString &id) {
    sourceId_ = id;
    locationId_.reset();
    locations_.clear();
    renderWarehouses();
    detached(loadLocations(id), "[StockTransferPage]");
}

// A record with a bin already fixes the location, so the field stays hidden for it. Otherwise the
// field shows from the start of loading, busy and disabled, and disappears again if no location
// comes back.
bool StockTransferPage::locationFieldShown() const {
    if (recordHasBin_ || isBlank(sourceId_)) return false;
    return loadingLocations_ || !locations_.isEmpty();
}

// Falls back to the product id, so a card has a title even when no name was recorded.
QString StockTransferPage::displayNameOf(const QString &productId) const {
    return displayNames_.value(productId, productId);
}

// Writes the whole warehouse state into the widgets, whatever changed. Call it after changing a
// member it reads, or the page keeps showing the old state.
void StockTransferPage::renderWarehouses() {
    // The conditions leave exactly one of the three visible: loading hides the other two, and an
    // error hides the fields.
    warehouseLoading_->setVisible(loadingWarehouses_);
    warehouseErrorBox_->setVisible(!loadingWarehouses_ && warehouseError_.has_value());
    warehouseErrorText_->setText(warehouseError_.value_or(QString()));
    warehouseSection_->setVisible(!loadingWarehouses_ && !warehouseError_);

    QList<transfer_parts::Dropdown::Choice> choices;
    // The query already asks for active warehouses; the test here keeps others out of the
    // dropdowns whatever the answer holds.
    for (const auto &warehouse : warehouses_)
        if (warehouse.status == Status::active) choices.append({warehouse.name, warehouse.id});
    // Both dropdowns offer the same list, source included; picking the same warehouse twice is
    // refused by the destination's check.
    source_->setChoices(choices);
    source_->setValue(sourceId_);
    source_->setEnabled(!sourceFixed_);
    destination_->setChoices(choices);
    destination_->setValue(destinationId_);

    location_->setVisible(locationFieldShown());
    QList<transfer_parts::Dropdown::Choice> places;
    // A location named "Bay 2" with code "B-02" is listed as "Bay 2 (B-02)", while its id is what
    // gets submitted.
    for (const auto &location : locations_)
        places.append({location.name + QStringLiteral(" (") + location.code + QStringLiteral(")"), location.id});
    location_->setChoices(places);
    location_->setValue(locationId_);
    location_->setEnabled(!locations_.isEmpty());
    location_->setBusy(loadingLocations_);
}

// Throws the cards away and builds them anew. Their buttons remember the index of their line,
// which stays right only because the methods that change lines_ call this afterwards.
void StockTransferPage::renderLines() {
    picker_parts::clear(linesLayout_);
    const AppColorScheme colors = transferColors();
    if (lines_.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No items added"));
        empty->setObjectName(QStringLiteral("transferNoItems"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setMinimumHeight(64);
        empty->setStyleSheet(QStringLiteral("#transferNoItems { border: 1px solid %1; border-radius: 8px; color: %2; }")
                                 .arg(colors.outlineVariant.name(), colors.onSurfaceVariant.name()));
        linesLayout_->addWidget(empty);
        return;
    }
    QPointer<StockTransferPage> self(this);
    for (int i = 0; i < lines_.size(); ++i) {
        const StockTransferItem &line = lines_.at(i);
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("transferLineCard"));
        card->setStyleSheet(QStringLiteral("#transferLineCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                .arg(colors.surface.name(), colors.outlineVariant.name()));
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(16, 10, 8, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new OneLineLabel(displayNameOf(line.productId), card);
        title->setObjectName(QStringLiteral("transferCardTitle"));
        title->setStyleSheet(QStringLiteral("font-weight: 600;"));
        texts->addWidget(title);
        auto *subtitle = mutedText(transferLineSubtitle(line, displaySkus_.value(line.productId)), card);
        subtitle->setObjectName(QStringLiteral("transferCardSubtitle"));
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto *edit = iconButton(kEditGlyph, colors.primary, QStringLiteral("transferLineEdit"), card);
        // The index is captured by value, as the loop variable is gone when the click comes.
        connect(edit, &QToolButton::clicked, this, [self, i] {
            if (self) detached(self->editLine(i), "[StockTransferPage]");
        });
        row->addWidget(edit);
        auto *remove = iconButton(kDeleteGlyph, colors.error, QStringLiteral("transferLineDelete"), card);
        // Removing rebuilds the cards, this button's among them: it happens after the click returns.
        connect(remove, &QToolButton::clicked, this, [self, i] {
            if (!self) return;
            // The page is the context of the queued call, so Qt drops the call if the page is
            // destroyed before it runs.
            QMetaObject::invokeMethod(
                self.data(), [self, i] {
                    if (self) self->removeLine(i);
                },
                Qt::QueuedConnection);
        });
        row->addWidget(remove);
        linesLayout_->addWidget(card);
    }
}

// Keeps one line per product: picking a product that is already listed opens its line for editing,
// and the result replaces that line.
QCoro::Task<void> StockTransferPage::addLine() {
    QPointer<StockTransferPage> self(this);
    auto picking = ProductSearchSheet::pick(this);
    const auto product = co_await std::move(picking);
    if (!self || !product) co_return;
    const auto found = std::find_if(lines_.cbegin(), lines_.cend(),
                                    [&](const StockTransferItem &line) { return line.productId == product->id; });
    // -1 marks a product that has no line yet. The position serves only up to the dialog, as the
    // list can change while that is open.
    const qsizetype index = found == lines_.cend() ? -1 : found - lines_.cbegin();
    // A copy, so the dialog does not depend on an entry that could be removed while it is open.
    const std::optional<StockTransferItem> existing = index < 0 ? std::nullopt : std::optional(lines_.at(index));
    auto asking = transfer_parts::LineDialog::ask(this, existing, product->id, product->sku, product->name);
    const auto line = co_await std::move(asking);
    if (!self || !line) co_return;
    // The list may have changed while the dialog was open: the line of this product is looked up again.
    const auto now = std::find_if(lines_.begin(), lines_.end(),
                                  [&](const StockTransferItem &entry) { return entry.productId == product->id; });
    // A line removed during the dialog is added again with the confirmed values, so the user's
    // entry is not lost.
    if (now == lines_.end()) lines_.append(*line);
    else *now = *line;
    // Stored before the cards are rebuilt, because their titles and subtitles are read from these
    // maps.
    displayNames_.insert(product->id, product->name);
    displaySkus_.insert(product->id, product->sku);
    renderLines();
}

QCoro::Task<void> StockTransferPage::editLine(int index) {
    if (index < 0 || index >= lines_.size()) co_return;
    QPointer<StockTransferPage> self(this);
    // Copied both to feed the dialog and to recognise the line afterwards.
    const StockTransferItem line = lines_.at(index);
    auto asking =
        transfer_parts::LineDialog::ask(this, line, line.productId, displaySkus_.value(line.productId), displayNameOf(line.productId));
    const auto edited = co_await std::move(asking);
    if (!self || !edited) co_return;
    // Equality is tested besides the range because positions can shift: with three lines, removing
    // the first while the second is edited puts the third at index 1, and the edit must not
    // overwrite it.
    if (index >= lines_.size() || lines_.at(index) != line) co_return;  // the line went meanwhile
    lines_[index] = *edited;
    renderLines();
}

void StockTransferPage::removeLine(int index) {
    // The delete button's call arrives through the event queue, so the list may have become
    // shorter since the click; an index past its end is ignored.
    if (index < 0 || index >= lines_.size()) return;
    lines_.removeAt(index);
    renderLines();
}

// Checks the fields first, then the lines, then the location, and stops at the first group that
// fails, so the user gets one kind of complaint at a time. Nothing is sent until they pass.
void StockTransferPage::createTransfer() {
    bool valid = true;
    // isVisibleTo() asks whether the section is hidden within the page, so the answer does not
    // depend on the page itself being on screen.
    if (warehouseSection_->isVisibleTo(this)) {
        // validate() stands before "&& valid" so that it runs even after an earlier field failed;
        // the other way round, the short circuit would leave later fields without their error
        // text.
        valid = source_->validate() && valid;
        valid = destination_->validate() && valid;
        // The location is checked here only while its field shows; for a record with a bin the
        // field is hidden and locationId_ is already set.
        if (location_->isVisibleTo(this)) valid = location_->validate() && valid;
    } else {
        valid = false;  // no warehouse fields while the warehouses load or failed to load
    }
    if (!valid) return;
    if (lines_.isEmpty()) {
        AppMessage::warning(this, QStringLiteral("Add at least one item"));
        return;
    }
    // Reached without a location when the field was hidden for lack of locations, or while they
    // were still loading.
    if (isBlank(locationId_)) {
        AppMessage::warning(this, QStringLiteral("Location is required"));
        return;
    }
    StockTransfer transfer;
    transfer.sourceWarehouseId = sourceId_.value_or(QString());
    transfer.destinationWarehouseId = destinationId_.value_or(QString());
    transfer.locationId = *locationId_;
    transfer.items = lines_;
    const QString remarks = remarks_->text().trimmed();
    // Blank remarks leave the member unset instead of sending an empty text.
    if (!remarks.isEmpty()) transfer.remarks = remarks;
    // The outcome is not awaited here; it reaches the page through onState().
    detached(cubit_->submitTransfer(std::move(transfer)), "[StockTransferPage]");
}

void StockTransferPage::onState(const InventoryState &previous, const InventoryState &state) {
    // After a success the page is on its way out, and a later state must neither show a message
    // nor finish it a second time.
    if (finished_) return;
    submit_->setBusy(state.isSubmitting);
    // A submission that ended speaks even when it failed with the text of the last failure, and a
    // success is told as one though an earlier failure's text is still held.
    const bool ended = previous.isSubmitting && !state.isSubmitting;
    if (state.submitSuccess && (ended || previous.submitSuccess != state.submitSuccess)) {
        // A blank success text neither shows a message nor closes the page, and the error below is
        // not looked at.
        if (isBlank(state.submitSuccess)) return;
        AppMessage::success(this, *state.submitSuccess);
        // Set before the page is finished, so a state that arrives during that call is already
        // ignored.
        finished_ = true;
        finishStockPage(this, true);
        return;
    }
    // Reached when no new success was reported. A state that merely still holds an old error stays
    // silent, since no submission ended and the text did not change.
    if (state.submitError && (ended || previous.submitError != state.submitError) && !isBlank(state.submitError))
        AppMessage::error(this, *state.submitError);
}

} // namespace inventory

#include "moc_stock_transfer_page.cpp"
