/*
 * Lets the user search the catalogue in a modal sheet and hands the tapped product back to a
 * waiting coroutine. Typing restarts a timer, its timeout starts a search, and the search stores
 * its answer and rebuilds the result area. Tickets from generation_ make sure only the latest
 * search may change what is shown. A tap writes the product into the shared chosen_ slot and
 * closes the sheet; pick() holds the same slot and reads it once the sheet has finished.
 */
#include "feature/inventory/presentation/product_search_sheet.h"

#include "core/di/service_locator.h"
#include "core/state/detached.h"
#include "core/theme/app_theme.h"
#include "core/utils/money_formatter.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/icon_font.h"
#include "core/widgets/list_state_views.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/no_image.h"
#include "feature/inventory/presentation/picker_parts.h"
#include "feature/product/domain/product_queries.h"
#include "feature/product/domain/product_repository.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace inventory {

namespace {

// Prefers the thumbnail over the full image, and treats an empty string like a missing value. An
// empty result means there is no picture to load.
QString pictureOf(const product::Product &product) {
    if (product.thumbnail && !product.thumbnail->isEmpty()) return *product.thumbnail;
    if (product.image && !product.image->isEmpty()) return *product.image;
    return {};
}

QWidget *searchPicture(const product::Product &product, QWidget *parent) {
    const QString url = pictureOf(product);
    if (url.isEmpty()) return new NoImage(52, 24, parent);
    AppNetworkImage::Options options;
    options.width = 52;
    options.height = 52;
    // Has the same 52 pixel size as the loaded image, so a row does not change height when the
    // picture arrives.
    options.placeholder = new NoImage(52, 24);
    auto *image = new AppNetworkImage(url, options, parent);
    image->setFixedSize(52, 52);
    return image;
}

} // namespace

ProductSearchSheet::ProductSearchSheet(QWidget *parent)
    : QWidget(parent), repository_(sl.get<product::ProductRepository>()) {
    setObjectName(QStringLiteral("productSearchSheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    auto *title = new QLabel(QStringLiteral("Select Product"), this);
    title->setProperty("textRole", QStringLiteral("titleMedium"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Search by name or SKU..."));
    field_->setClearButtonEnabled(true);
    column->addWidget(field_);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    // Must exist before the first search at the end of the constructor, which renders its loading
    // state into it straight away.
    resultArea_ = new QVBoxLayout;
    column->addLayout(resultArea_, 1);

    debounce_ = new QTimer(this);
    // Single shot, so one pause gives one search. Starting a running timer restarts it: edits at
    // 0, 100 and 200 ms lead to a single search at about 500 ms.
    debounce_->setSingleShot(true);
    debounce_->setInterval(debounceMs);
    connect(debounce_, &QTimer::timeout, this, [this] { detached(search(field_->text()), "[ProductSearchSheet]"); });
    // Every edit, the clear button's included, waits for the typing to pause.
    connect(field_, &QLineEdit::textChanged, debounce_, qOverload<>(&QTimer::start));
    setMinimumHeight(420);
    // Waits for the event loop, because the sheet is not yet on screen while it is being
    // constructed. With the field as context, the call is dropped if the field is deleted first.
    QTimer::singleShot(0, field_, [field = field_] { field->setFocus(); });
    // An empty text sets no filter, so the sheet opens with the first products of the catalogue
    // instead of a blank list.
    detached(search(QString()), "[ProductSearchSheet]");
}

void ProductSearchSheet::searchNow() {
    // Cancels a pending timeout, which would otherwise run a second search for the same text.
    debounce_->stop();
    detached(search(field_->text()), "[ProductSearchSheet]");
}

// The text is taken by value, so it stays valid while the coroutine waits, whatever happens to the
// field.
QCoro::Task<void> ProductSearchSheet::search(QString text) {
    QPointer<ProductSearchSheet> self(this);
    // Makes every earlier search stale. If "sh" answers after "shirt" was sent, its answer is
    // dropped below.
    const auto ticket = generation_.next();
    loading_ = true;
    error_.reset();
    render();
    product::ProductListQuery query;
    query.page = 1;
    // One page is all the sheet asks for: at most 20 products are requested, and further matches
    // are reached by typing a narrower text.
    query.limit = 20;
    if (!text.isEmpty()) query.search = text;
    // Keeps the repository alive during the wait even if the sheet is closed and deleted.
    auto repository = repository_;
    std::optional<QList<product::Product>> answer;
    QString failure;
    try {
        answer = co_await repository->listProducts(query);
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // Checks for deletion before reading generation_, which is a member. A stale search leaves
    // loading_ alone, as the newer one still needs it.
    if (!self || !generation_.isCurrent(ticket)) co_return;
    loading_ = false;
    // On failure results_ keeps the previous list, but render() tests error_ first and so does not
    // show it. An empty answer is a success, not an error.
    if (answer)
        results_ = *answer;
    else
        error_ = failure;
    render();
}

// Loading outranks an error, and an error outranks the results. Everything in the result area is
// rebuilt each time, while the field above stays, so typing and focus are not disturbed.
void ProductSearchSheet::render() {
    picker_parts::clear(resultArea_);
    if (loading_) {
        resultArea_->addWidget(new LoadingWidget(std::nullopt, 40, this), 1, Qt::AlignCenter);
        return;
    }
    if (error_) {
        auto *box = new QWidget(this);
        auto *column = new QVBoxLayout(box);
        column->addWidget(picker_parts::glyph(icon_glyph::errorOutline, AppColorScheme::light().error, 40, box), 0,
                          Qt::AlignCenter);
        column->addWidget(picker_parts::centredText(QStringLiteral("Search failed"), box));
        auto *retry = new QPushButton(QStringLiteral("Retry"), box);
        // Searches the text now in the field, which may differ from the text that failed.
        connect(retry, &QPushButton::clicked, this, &ProductSearchSheet::searchNow);
        column->addWidget(retry, 0, Qt::AlignCenter);
        resultArea_->addWidget(box, 1, Qt::AlignCenter);
        return;
    }
    if (results_.isEmpty()) {
        const QString text = field_->text().isEmpty() ? QStringLiteral("No products found")
                                                       : QStringLiteral("No products match \"%1\"").arg(field_->text());
        resultArea_->addWidget(picker_parts::centredText(text, this), 1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < results_.size(); ++i) {
        // A copy, which the tap handler below captures in turn, so a tile answers with the product
        // it shows even after results_ has been replaced.
        const product::Product product = results_.at(i);
        // Lines go between tiles only: three products get two lines.
        if (i > 0) {
            auto *line = new QFrame(list);
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            rows->addWidget(line);
        }
        auto *tile = new picker_parts::TapFrame(list);
        tile->setObjectName(QStringLiteral("productTile"));
        tile->setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(tile);
        line->addWidget(searchPicture(product, tile));
        auto *texts = new QVBoxLayout;
        auto *name = new QLabel(product.name, tile);
        name->setObjectName(QStringLiteral("productName"));
        name->setWordWrap(true);
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2);
        name->setStyleSheet(QStringLiteral("font-weight: 500;"));
        texts->addWidget(name);
        texts->addWidget(new QLabel(product.sku, tile));
        line->addLayout(texts, 1);
        line->addWidget(picker_parts::chip(QStringLiteral("$") + MoneyFormatter::formatNumber(product.sellingPrice, 2),
                                           AppColorScheme::light().primary, tile));
        // Lets clicks on the text reach the tile, whose onTap needs the release. Has to run after
        // the labels have been added, since findChildren() finds only those already there.
        for (auto *label : tile->findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPointer<ProductSearchSheet> guard(this);
        tile->onTap = [guard, product] {
            if (guard) guard->choose(product);
        };
        rows->addWidget(tile);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    scroll->setWidget(list);
    resultArea_->addWidget(scroll, 1);
}

// The product is stored before the sheet is closed, because closing is what lets pick() go on and
// read it. The value passed to closeWith() is not used by pick().
void ProductSearchSheet::choose(const product::Product &product) {
    *chosen_ = product;
    if (auto *sheet = ModalSheet::of(this)) sheet->closeWith(true);
}

QCoro::Task<std::optional<product::Product>> ProductSearchSheet::pick(QWidget *context) {
    auto *content = new ProductSearchSheet;
    // Shares the slot now, since the content may be deleted with its sheet before this coroutine
    // resumes. A sheet closed without a tap leaves the slot empty, which gives the caller no
    // product.
    auto chosen = content->chosen_;
    auto *sheet = ModalSheet::show(context, content, {.showDragHandle = true, .scrollControlled = true});
    co_await sheet->result();
    co_return *chosen;
}

} // namespace inventory

#include "moc_product_search_sheet.cpp"
