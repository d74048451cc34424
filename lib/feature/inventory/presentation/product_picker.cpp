/*
 * Shows one catalogue product as a card and tells the owner through a callback when it changes.
 * Loads by id, choices from the search sheet and clearing all update the same few fields
 * (product_, loading_, error_), then call render(), which throws the old content away and builds
 * the card that fits. Loads and choices can overlap, so generation_ hands a ticket to a load, and
 * an answer whose ticket is no longer current is dropped. The stock record passed in as a seed
 * stands in while no product can be shown.
 */
#include "feature/inventory/presentation/product_picker.h"

#include "core/di/service_locator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/no_image.h"
#include "feature/inventory/presentation/picker_parts.h"
#include "feature/inventory/presentation/product_search_sheet.h"
#include "feature/product/domain/product_queries.h"
#include "feature/product/domain/product_repository.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>
#include <utility>

namespace inventory {

namespace {

// Code points from the Unicode private use area: they only show as icons when drawn in the
// Material icon font.
const QChar kSearchGlyph{0xE8B6};
const QChar kDropDownGlyph{0xE5C5};
const QChar kWarningGlyph{0xE002};
const QChar kCodeGlyph{0xE86F};
const QChar kImageMissingGlyph{0xE3F4};

QColor stockColor(bool none) {
    const auto colors = AppColorScheme::light();
    return none ? colors.error : QColor(0x2E, 0x7D, 0x32);
}

QString stockText(int units) { return QStringLiteral("Stock: %1 units").arg(units); }

// Takes a fallback that has no parent yet. With an empty url the fallback itself is parented and
// returned, keeping its own size, so callers must pass one already sized to match. Otherwise it
// becomes the placeholder of the network image, which is fixed to a square of `size`.
QWidget *picture(const QString &url, int size, QWidget *fallback, QWidget *parent) {
    if (url.isEmpty()) {
        fallback->setParent(parent);
        return fallback;
    }
    AppNetworkImage::Options options;
    options.width = size;
    options.height = size;
    options.placeholder = fallback;
    auto *image = new AppNetworkImage(url, options, parent);
    image->setFixedSize(size, size);
    return image;
}

// Returned without a parent, because picture() decides whether it becomes the shown widget or the
// placeholder of an image.
QWidget *missingPicture() {
    auto *square = new QLabel;
    square->setFixedSize(64, 64);
    const auto colors = AppColorScheme::light();
    QFont font(materialIconFontFamily());
    font.setPixelSize(28);
    square->setFont(font);
    square->setText(QString(kImageMissingGlyph));
    square->setAlignment(Qt::AlignCenter);
    square->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                              .arg(colors.primaryContainer.name(), colors.onPrimaryContainer.name()));
    return square;
}

// The frame both cards share: a primary bar over a row of picture and details.
struct CardFrame {
    // Owns the widgets inside it; the other two members are plain pointers to layouts for the
    // caller to fill.
    picker_parts::TapFrame *card;
    QHBoxLayout *row;
    QVBoxLayout *details;
};

// Leaves `details` outside the row, so that the caller can add the picture first and the text
// column after it. A caller must add it to `row` itself; until then the layout has no owner and
// its contents are not laid out.
CardFrame cardFrame(const QString &name, QWidget *parent) {
    auto *card = new picker_parts::TapFrame(parent);
    card->setObjectName(name);
    card->setProperty("card", true);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QFrame(card);
    bar->setFixedHeight(4);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(AppColorScheme::light().primary.name()));
    column->addWidget(bar);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 12, 12, 12);
    column->addLayout(row);
    auto *details = new QVBoxLayout;
    details->setSpacing(4);
    return {card, row, details};
}

QLabel *titleLabel(const QString &text, QWidget *parent) {
    auto *title = new QLabel(text, parent);
    title->setObjectName(QStringLiteral("pickerTitle"));
    title->setWordWrap(true);
    // Caps a wrapped title at two lines plus 4 pixels of slack: with a line spacing of 17 that is
    // 17 * 2 + 4 = 38 pixels. Longer names are cut off there, so a card's height does not grow
    // with the name.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return title;
}

// The caller decides what counts as none; that choice affects only the colour, error colour or
// green, and never the number shown.
QLabel *stockLabel(int units, bool none, QWidget *parent) {
    auto *label = picker_parts::chip(stockText(units), stockColor(none), parent);
    label->setObjectName(QStringLiteral("pickerStock"));
    return label;
}

// Adds one chip per option in list order, such as "Size: M" for the pair (Size, M). Absent options
// add nothing.
void addOptionChips(QLayout *into, const std::optional<QList<QPair<QString, QString>>> &options, QWidget *parent) {
    if (!options) return;
    for (const auto &option : *options)
        into->addWidget(picker_parts::chip(option.first + QStringLiteral(": ") + option.second,
                                           AppColorScheme::light().secondary, parent));
}

} // namespace

// Adds the fractions up before cutting, so warehouses holding 1.5 and 1.5 give 3, not 2. The cut
// goes towards zero: 3.9 becomes 3 and -0.5 becomes 0.
int productStockUnits(const product::Product &product) {
    double sum = 0.0;
    if (product.inventories)
        for (const auto &inventory : *product.inventories) sum += inventory.quantity;
    return static_cast<int>(std::trunc(sum));
}

ProductPickerWidget::ProductPickerWidget(std::optional<QString> productId, bool locked, ChangeCallback onChanged,
                                         std::optional<InventoryItem> seedItem, QWidget *parent)
    : QWidget(parent), productId_(std::move(productId)), locked_(locked), onChanged_(std::move(onChanged)),
      seedItem_(std::move(seedItem)), repository_(sl.get<product::ProductRepository>()) {
    // The layout has to exist before either branch below, since load() renders the loading state
    // before it first waits, and that already happens during construction.
    body_ = new QVBoxLayout(this);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(6);
    if (productId_ && !productId_->isEmpty())
        detached(load(*productId_), "[ProductPicker]");
    else
        render();
}

void ProductPickerWidget::setProductId(std::optional<QString> productId) {
    // Worked out before the move on the next line, which empties the argument. The comparison is
    // with the id last passed in, not with the product shown, so passing the same id again after
    // the user chose another product does not undo that choice. An empty id is stored too, so
    // going from "a" to none and back to "a" loads again.
    const bool starts = productId && !productId->isEmpty() && productId != productId_;
    productId_ = std::move(productId);
    if (starts) detached(load(*productId_), "[ProductPicker]");
}

void ProductPickerWidget::retry() {
    // Repeats the id of the latest load, whether it came from the constructor or from
    // setProductId(). After clearSelection() there is no such id and this does nothing.
    if (lastRequestedId_) detached(load(*lastRequestedId_), "[ProductPicker]");
}

// Takes the id by value, because the coroutine outlives the call and lastRequestedId_, which
// retry() passes in, is reassigned here.
QCoro::Task<void> ProductPickerWidget::load(QString id) {
    QPointer<ProductPickerWidget> self(this);
    // Taking a new ticket makes any load still waiting stale, so of two overlapping loads only the
    // later one may change the widget, whichever answers first.
    const auto ticket = generation_.next();
    lastRequestedId_ = id;
    loading_ = true;
    error_.reset();
    render();
    product::ProductDetailQuery query;
    query.id = id;
    // A local copy of the shared pointer keeps the repository alive across the wait even when the
    // widget, and its own pointer, are gone.
    auto repository = repository_;
    std::optional<product::Product> answer;
    QString failure;
    try {
        answer = co_await repository->getProductById(query);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // The null check must come first, as generation_ is a member of a widget that may have been
    // deleted during the wait. A stale answer leaves without touching loading_, which by then
    // belongs to the newer load or choice.
    if (!self || !generation_.isCurrent(ticket)) co_return;
    loading_ = false;
    if (!answer) {
        // Set even when the message is empty: hasError() and render() ask whether error_ holds a
        // value, not what it says. product_ is left as it was and the callback is not called.
        error_ = failure;
        render();
        co_return;
    }
    product_ = answer;
    render();
    // Comes last, so that a callback asking the widget for its state finds loading finished and
    // the new product in place.
    if (onChanged_) onChanged_(product_);
}

void ProductPickerWidget::openSearch() {
    if (locked_) return;
    detached(search(), "[ProductPicker]");
}

QCoro::Task<void> ProductPickerWidget::search() {
    QPointer<ProductPickerWidget> self(this);
    // The sheet stays open for as long as the user likes, so the picker may be gone when this
    // resumes. Dismissing the sheet gives no product and leaves the selection, and any load under
    // way, untouched.
    auto chosen = co_await ProductSearchSheet::pick(this);
    if (!self || !chosen) co_return;
    // The user's choice outranks a load still on its way.
    generation_.invalidate();
    loading_ = false;
    product_ = chosen;
    error_.reset();
    render();
    if (onChanged_) onChanged_(product_);
}

void ProductPickerWidget::clearSelection() {
    if (locked_) return;
    // Without this, a load still on its way would bring a product back after the user cleared the
    // field.
    generation_.invalidate();
    loading_ = false;
    product_.reset();
    error_.reset();
    // Turns retry() into a no-op, so it cannot reload what was just cleared.
    lastRequestedId_.reset();
    render();
    if (onChanged_) onChanged_(std::nullopt);
}

// The order of the checks sets the priority: loading hides an error, and both hide product_, which
// may still hold an earlier product. Each branch adds its widgets to the emptied body_ and
// returns.
void ProductPickerWidget::render() {
    picker_parts::clear(body_);
    if (loading_) {
        if (seedItem_)
            body_->addWidget(buildSeedCard(this));
        else
            body_->addWidget(new LoadingWidget(std::nullopt, 80, this), 0, Qt::AlignCenter);
        return;
    }
    if (error_) {
        // With nothing to fall back on, the failure takes up the whole field; with a seed, its
        // card stays and the failure shrinks to a banner below it.
        if (!seedItem_) {
            body_->addWidget(buildErrorCard(this));
            return;
        }
        body_->addWidget(buildSeedCard(this));
        auto *banner = new QFrame(this);
        banner->setObjectName(QStringLiteral("pickerRefreshBanner"));
        auto *line = new QHBoxLayout(banner);
        line->setContentsMargins(8, 4, 8, 4);
        line->addWidget(picker_parts::glyph(kWarningGlyph, AppColorScheme::light().error, 16, banner));
        line->addWidget(new QLabel(QStringLiteral("Could not refresh product details"), banner), 1);
        auto *retry = new QPushButton(QStringLiteral("Retry"), banner);
        retry->setObjectName(QStringLiteral("pickerRetry"));
        connect(retry, &QPushButton::clicked, this, &ProductPickerWidget::retry);
        line->addWidget(retry);
        body_->addWidget(banner);
        return;
    }
    if (!product_) {
        body_->addWidget(seedItem_ ? buildSeedCard(this) : buildSelectField(this));
        return;
    }
    body_->addWidget(buildProductCard(this));
}

// Requires seedItem_ to be set, as it is dereferenced unchecked; render() tests it before each
// call.
QWidget *ProductPickerWidget::buildSeedCard(QWidget *parent) const {
    const InventoryItem &item = *seedItem_;
    auto frame = cardFrame(QStringLiteral("pickerSeedCard"), parent);
    frame.row->addWidget(picture(item.productThumbnailUrl.value_or(QString()), 64, new NoImage(64, 24), frame.card));
    frame.details->addWidget(titleLabel(item.productName.value_or(QStringLiteral("Loading product…")), frame.card));
    if (item.variantSku) {
        auto *sku = new QHBoxLayout;
        sku->addWidget(picker_parts::glyph(kCodeGlyph, AppColorScheme::light().onSurfaceVariant, 14, frame.card));
        sku->addWidget(new QLabel(*item.variantSku, frame.card), 1);
        frame.details->addLayout(sku);
    }
    auto *chips = new QHBoxLayout;
    // A quantity of 0 gets the error colour, 1 is already green.
    chips->addWidget(stockLabel(item.quantity, item.quantity < 1, frame.card));
    addOptionChips(chips, item.variantOptions, frame.card);
    chips->addStretch(1);
    frame.details->addLayout(chips);
    frame.row->addLayout(frame.details, 1);
    // Shows a small spinner beside the seed's data during a load; the same card without it serves
    // the failed and the empty state.
    if (loading_) frame.row->addWidget(new LoadingWidget(std::nullopt, 16, frame.card), 0, Qt::AlignVCenter);
    return frame.card;
}

// Requires product_ to be set; render() gets here only after the loading, error and empty cases
// have returned.
QWidget *ProductPickerWidget::buildProductCard(QWidget *parent) {
    const product::Product &product = *product_;
    auto frame = cardFrame(QStringLiteral("pickerProductCard"), parent);
    QString url;
    // An empty string counts as no picture, so an empty thumbnail still lets the full image be
    // used, and when both are empty picture() shows the fallback.
    if (product.thumbnail && !product.thumbnail->isEmpty())
        url = *product.thumbnail;
    else if (product.image && !product.image->isEmpty())
        url = *product.image;
    frame.row->addWidget(picture(url, 64, missingPicture(), frame.card));
    frame.details->addWidget(titleLabel(product.name, frame.card));
    const auto colors = AppColorScheme::light();
    auto *chips = new QHBoxLayout;
    const QString sku = seedItem_ && seedItem_->variantSku ? *seedItem_->variantSku : product.sku;
    auto *skuChip = picker_parts::chip(sku, colors.onSurfaceVariant, frame.card);
    skuChip->setObjectName(QStringLiteral("pickerSku"));
    chips->addWidget(skuChip);
    if (seedItem_) addOptionChips(chips, seedItem_->variantOptions, frame.card);
    chips->addWidget(picker_parts::chip(QStringLiteral("$") + MoneyFormatter::formatNumber(product.sellingPrice, 2),
                                        colors.primary, frame.card));
    if (product.primaryCategory) chips->addWidget(picker_parts::chip(product.primaryCategory->name, colors.tertiary, frame.card));
    const int units = productStockUnits(product);
    chips->addWidget(stockLabel(units, units <= 0, frame.card));
    chips->addStretch(1);
    frame.details->addLayout(chips);
    frame.row->addLayout(frame.details, 1);
    // A locked picker gets neither the button nor the tap handler. openSearch() and
    // clearSelection() check the lock again, because they are public and can be called without the
    // card.
    if (!locked_) {
        auto *change = new QToolButton(frame.card);
        change->setObjectName(QStringLiteral("pickerClear"));
        change->setToolTip(QStringLiteral("Change product"));
        change->setText(QStringLiteral("✕"));
        connect(change, &QToolButton::clicked, this, &ProductPickerWidget::clearSelection);
        frame.row->addWidget(change, 0, Qt::AlignTop);
        // Capturing `this` is enough here: the card is a child of the picker and is destroyed
        // along with it. The button above handles its own clicks, so pressing it clears without
        // also opening the search.
        frame.card->onTap = [this] { openSearch(); };
    }
    return frame.card;
}

QWidget *ProductPickerWidget::buildSelectField(QWidget *parent) {
    auto *field = new QPushButton(parent);
    field->setObjectName(QStringLiteral("pickerSelectField"));
    // A QPushButton sizes itself from its own text and icon, not from a layout placed inside it,
    // so the height must be given.
    field->setMinimumHeight(56);
    auto *line = new QHBoxLayout(field);
    const auto muted = AppColorScheme::light().onSurfaceVariant;
    line->addWidget(picker_parts::glyph(kSearchGlyph, muted, 20, field));
    auto *texts = new QVBoxLayout;
    auto *label = new QLabel(QStringLiteral("Product *"), field);
    // Labels lie on top of the button; letting the mouse through makes a click on the text count
    // as a click on the field. The glyphs already do this themselves.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *hint = new QLabel(QStringLiteral("Search & select a product"), field);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(muted.name()));
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(label);
    texts->addWidget(hint);
    line->addLayout(texts, 1);
    line->addWidget(picker_parts::glyph(kDropDownGlyph, muted, 22, field));
    connect(field, &QPushButton::clicked, this, &ProductPickerWidget::openSearch);
    return field;
}

// Stands in for the whole field when a load fails without a seed. Its button has the same object
// name as the one in the refresh banner, and render() never shows both at once.
QWidget *ProductPickerWidget::buildErrorCard(QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("pickerErrorCard"));
    card->setProperty("card", true);
    auto *column = new QVBoxLayout(card);
    column->addWidget(picker_parts::glyph(icon_glyph::errorOutline, AppColorScheme::light().error, 32, card), 0,
                      Qt::AlignCenter);
    column->addWidget(picker_parts::centredText(QStringLiteral("Failed to load product"), card));
    auto *retry = new QPushButton(QStringLiteral("Retry"), card);
    retry->setObjectName(QStringLiteral("pickerRetry"));
    connect(retry, &QPushButton::clicked, this, &ProductPickerWidget::retry);
    column->addWidget(retry, 0, Qt::AlignCenter);
    return card;
}

} // namespace inventory

#include "moc_product_picker.cpp"
