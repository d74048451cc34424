/*
 * Loads a paged product list and looks up scanned barcodes, publishing both through one
 * PosProductState. Separate ticket counters sort out late answers, lists_ for the list and scans_
 * for scans, so a scan does not cancel a load. loadProducts starts a new list at page 1 and stores
 * its ticket; loadMoreProducts appends under that ticket and drops its page once a newer load has
 * begun. Scans and lists share the status field, which is why clearScanResult puts it back to
 * loaded.
 */
#include "feature/pos/presentation/selling/pos_product_cubit.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "feature/pos/domain/pos_repository.h"

#include <exception>

namespace pos {

namespace {

// Makes a search of blanks the same as no search.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QList<PosProductEntity> entitiesOf(const QList<PosProductModel> &models) {
    QList<PosProductEntity> out;
    out.reserve(models.size());
    for (const auto &model : models) out.append(model.toEntity());
    return out;
}

void addCategories(QList<QString> &categories, const QList<PosProductEntity> &products) {
    // Keeps the order of first appearance and skips ids already listed, so loadMoreProducts can
    // extend the existing list with a new page.
    for (const auto &product : products)
        if (product.categoryId && !categories.contains(*product.categoryId)) categories.append(*product.categoryId);
}

bool inStock(const PosProductEntity &product) {
    // The scanned variant decides alone: a variant with 0 left is out of stock even if the product
    // shows 10.
    if (product.scannedVariant) return product.scannedVariant->stockQty > 0;
    return product.stockQty > 0;
}

// A 404, or a failure that says so in its message.
bool isNotFound(const std::exception_ptr &failure) {
    QString message;
    try {
        std::rethrow_exception(failure);
    } catch (const NotFoundException &) {
        // Handlers are tried in order, so the typed exception answers before any message is
        // examined.
        return true;
    } catch (const AppException &e) {
        message = e.message;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        return false;
    }
    return message.contains(QLatin1String("not found"), Qt::CaseInsensitive) || message.contains(QLatin1String("404"));
}

} // namespace

PosProductCubit::PosProductCubit(std::shared_ptr<PosRepository> repository)
    : Cubit<PosProductState>(PosProductState{}), repository_(std::move(repository)) {}

QCoro::Task<> PosProductCubit::loadProducts(std::optional<QString> categoryId, std::optional<QString> query) {
    auto self = keepAlive();
    // Taking a new ticket outdates every earlier load and any further page still on its way.
    const auto ticket = lists_.next();
    listTicket_ = ticket;
    const std::optional<QString> search = trimmedOrNone(query);
    // The old products stay in the state while loading; only the selection, the error and the
    // paging start over.
    emit(with(state(), [&](auto &s) {
        s.status = PosProductStatus::loading;
        s.selectedCategoryId = categoryId;
        s.searchQuery = search;
        s.errorMessage.reset();
        s.page = 1;
        s.hasMore = true;
        s.isLoadingMore = false;
    }));

    std::exception_ptr failure;
    PosProductPage page;
    QList<PosPromotionEntity> promotions;
    try {
        auto products = repository_->getProducts(categoryId, 1, search);
        page = co_await std::move(products);
        // The first answer may arrive after the cubit closed or a newer load began, and then the
        // second request is spared. Both requests share the try block, so a failure of the
        // promotions fails the whole load.
        if (!isClosed() && lists_.isCurrent(ticket)) {
            auto active = repository_->getActivePromotions();
            promotions = co_await std::move(active);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure check so that an outdated load cannot put its error over the newer
    // list.
    if (isClosed() || !lists_.isCurrent(ticket)) co_return;
    if (failure) {
        emit(with(state(), [&](auto &s) {
            s.status = PosProductStatus::error;
            s.errorMessage = errorMessage(failure);
        }));
        co_return;
    }
    const QList<PosProductEntity> products = entitiesOf(page.products);
    QList<QString> categories;
    addCategories(categories, products);
    emit(with(state(), [&](auto &s) {
        s.status = PosProductStatus::loaded;
        s.products = products;
        // Both lists are equal because the category and the search were already applied by the
        // repository request.
        s.filteredProducts = products;
        s.promotions = std::move(promotions);
        s.categories = std::move(categories);
        s.page = 1;
        s.hasMore = page.hasMore;
    }));
}

QCoro::Task<> PosProductCubit::searchProducts(QString query) {
    // Keeps the selected category. loadProducts takes its arguments by value, so they do not
    // change when it emits a new state.
    return loadProducts(state().selectedCategoryId, std::move(query));
}

QCoro::Task<> PosProductCubit::refreshProducts() {
    return loadProducts(state().selectedCategoryId, state().searchQuery);
}

QCoro::Task<> PosProductCubit::loadMoreProducts() {
    // The isLoadingMore flag keeps a second call from fetching and appending the same page twice.
    if (!state().hasMore || state().isLoadingMore) co_return;
    auto self = keepAlive();
    // The ticket is reused, not renewed: this page extends the current list and must not outdate
    // it.
    const auto ticket = listTicket_;  // the list this page belongs to
    // The state takes this number only on success, so after page 2 a failed fetch of page 3 leaves
    // 2, and the next call asks for 3 again.
    const int nextPage = state().page + 1;
    emit(with(state(), [](auto &s) { s.isLoadingMore = true; }));

    std::exception_ptr failure;
    PosProductPage page;
    try {
        auto fetch = repository_->getProducts(state().selectedCategoryId, nextPage, state().searchQuery);
        page = co_await std::move(fetch);
    } catch (...) {
        failure = std::current_exception();
    }
    // isLoadingMore needs no clearing here when a newer load took over, since loadProducts has
    // already reset it.
    if (isClosed() || !lists_.isCurrent(ticket)) co_return;
    if (failure) {
        // The list, the status and hasMore stay as they were, so the next call can try again.
        emit(with(state(), [](auto &s) { s.isLoadingMore = false; }));
        co_return;
    }
    const QList<PosProductEntity> added = entitiesOf(page.products);
    QList<PosProductEntity> products = state().products + added;
    QList<QString> categories = state().categories;
    addCategories(categories, added);
    emit(with(state(), [&](auto &s) {
        s.products = products;
        s.filteredProducts = products;
        s.categories = std::move(categories);
        s.page = nextPage;
        s.hasMore = page.hasMore;
        s.isLoadingMore = false;
    }));
}

QCoro::Task<std::optional<PosProductEntity>> PosProductCubit::scanBarcode(QString code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) co_return std::nullopt;
    auto self = keepAlive();
    const auto ticket = scans_.next();

    std::exception_ptr failure;
    PosProductEntity product;
    try {
        auto lookup = repository_->getProductByBarcode(trimmed);
        product = co_await std::move(lookup);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isClosed()) co_return std::nullopt;
    // A newer scan replaced this one: the screen shows the newer scan, but the caller still gets
    // this scan's product, so two quick scans both reach the cart.
    if (!scans_.isCurrent(ticket)) {
        // An outdated scan emits nothing, and its failure ends as an empty result instead of an
        // exception.
        if (failure || !inStock(product)) co_return std::nullopt;
        co_return product;
    }
    if (failure) {
        // An unknown barcode is an ordinary answer: the state reports it and the caller gets no
        // product.
        if (isNotFound(failure)) {
            emit(with(state(), [&](auto &s) {
                s.status = PosProductStatus::productNotFound;
                s.scannedProduct.reset();
                s.errorMessage = QStringLiteral("Product not found for barcode: ") + code;
            }));
            co_return std::nullopt;
        }
        emit(with(state(), [&](auto &s) {
            s.status = PosProductStatus::error;
            s.scannedProduct.reset();
            s.errorMessage = errorMessage(failure);
        }));
        // Other failures reach the caller too, after the state has the message, so callers must
        // expect this task to throw.
        std::rethrow_exception(failure);
    }
    if (inStock(product)) {
        emit(with(state(), [&](auto &s) {
            s.status = PosProductStatus::productFound;
            s.scannedProduct = product;
        }));
        co_return product;
    }
    // The product stays in the state for display, while the empty result tells the caller there is
    // nothing to add.
    emit(with(state(), [&](auto &s) {
        s.status = PosProductStatus::outOfStock;
        s.scannedProduct = product;
    }));
    co_return std::nullopt;
}

void PosProductCubit::clearScanResult() {
    const auto status = state().status;
    // Other statuses are left alone, so a running load or an error is not overwritten with loaded.
    if (status != PosProductStatus::productFound && status != PosProductStatus::productNotFound &&
        status != PosProductStatus::outOfStock)
        return;
    emit(with(state(), [](auto &s) {
        s.status = PosProductStatus::loaded;
        s.scannedProduct.reset();
        s.errorMessage.reset();
    }));
}

} // namespace pos
