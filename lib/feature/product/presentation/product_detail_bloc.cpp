/*
 * Answers the product screen's events with coroutines that check what they need, publish a new
 * state made from the current one, await the repository and publish what came back. Repository
 * calls run through outcomeOf, so a failure reaches the state as text and not as an exception.
 * Full loads and quiet reloads draw tickets from one counter, loads_, and an answer whose ticket
 * is no longer current is dropped. Edits gather in editData from entering the edit until it is
 * saved or left; a save sends them as one update and takes the server's answer as the new product.
 */
#include "feature/product/presentation/product_detail_bloc.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "feature/product/data/product_wire.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/product_edit_data.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace product {

using namespace product_detail_event;
using Status = ProductDetailStatus;

namespace {

// What a repository call came to: its answer, or the user's text of its failure.
template <class T>
struct Outcome {
    // Set when the call returned; after a failure it stays empty, so failure is tested before
    // value is used.
    std::optional<T> value;
    std::optional<QString> failure;
};

// Awaits the call and turns whatever it throws into text, so the handlers have one path after the
// await and always get to take back their loading or saving status.
template <class T>
QCoro::Task<Outcome<T>> outcomeOf(QCoro::Task<T> call) {
    Outcome<T> out;
    try {
        out.value = co_await std::move(call);
    } catch (...) {
        out.failure = errorMessage(std::current_exception());
    }
    co_return out;
}

// The edit data as one update; refused before anything is sent while an image still uploads or
// when an edit has no place in the body.
QCoro::Task<Product> sendEdits(std::shared_ptr<ProductRepository> repository, Product loaded, EditEntries editData) {
    // The parameters are held by value in the coroutine, so state published while the update runs
    // changes neither the product nor the edits it was built from.
    ProductWizardPayload payload = productUpdatePayload(*editData, productEditData(loaded));
    // The update drops blank and empty entries, so an edit that clears a field, or one that has
    // no place in the body, would vanish while the save still said it was done.
    const QStringList dropped = droppedEdits(*editData, loaded, product_wire::productBody(payload, true));
    if (!dropped.isEmpty())
        throw ValidationException(i18n(QStringLiteral("product.edit.validation.not_saved"),
                                       {{QStringLiteral("fields"), dropped.join(QStringLiteral(", "))}}));
    // The payload is moved away here, so the check for dropped edits has to come before this call.
    auto call = repository->updateProduct(loaded.id, std::move(payload));
    Product updated = co_await std::move(call);
    co_return updated;
}

} // namespace

ProductDetailBloc::ProductDetailBloc(std::shared_ptr<ProductRepository> repository)
    : Bloc(ProductDetailState{}), repository_(std::move(repository)) {
    on<Load>([this](Load e) { return onLoad(std::move(e)); });
    on<EditToggled>([this](EditToggled) { return onEditToggled(); });
    on<StepChanged>([this](StepChanged e) { return onStepChanged(e); });
    on<FieldUpdated>([this](FieldUpdated e) { return onFieldUpdated(std::move(e)); });
    on<VariantRowsUpdated>([this](VariantRowsUpdated e) { return onVariantRowsUpdated(std::move(e)); });
    on<Saved>([this](Saved) { return onSaved(); });
    on<Discarded>([this](Discarded) { return onDiscarded(); });
    on<StatusChanged>([this](StatusChanged e) { return onStatusChanged(e); });
    on<Deleted>([this](Deleted) { return onDeleted(); });
    on<MarketplaceListingRequested>([this](MarketplaceListingRequested) { return onMarketplaceListingRequested(); });
}

// Sending 150 of 600 bytes publishes 0.25. The clamp keeps a count that runs past the total at
// 1.0, and the first test also prevents a division by zero.
void ProductDetailBloc::saveProgress(qint64 sent, qint64 total) {
    if (total <= 0) return;
    const double progress = std::clamp(double(sent) / double(total), 0.0, 1.0);
    emit(with(state(), [progress](auto &s) { s.uploadProgress = progress; }));
}

QCoro::Task<> ProductDetailBloc::onLoad(Load event) {
    auto self = keepAlive();
    // Taking a ticket makes earlier loads stale: if load A is followed by load B and A answers
    // last, A's product is not shown over B's.
    const auto ticket = loads_.next();
    emit(with(state(), [](auto &s) {
        s.status = Status::loading;
        s.errorMessage.reset();
    }));
    auto call = outcomeOf(repository_->getProductById(std::move(event.query)));
    Outcome<Product> outcome = co_await std::move(call);
    if (!self || isClosed() || !loads_.isCurrent(ticket)) co_return;
    // A failed load sets the status and the message but leaves a product from an earlier load in
    // the state.
    emit(with(state(), [&outcome](auto &s) {
        if (outcome.failure) {
            s.status = Status::error;
            s.errorMessage = outcome.failure;
        } else {
            s.status = Status::loaded;
            s.product = std::move(outcome.value);
        }
    }));
}

// Works in both directions. Leaving drops the edits and reads the product again only if variants
// were changed on the server; entering needs a loaded product and otherwise does nothing.
QCoro::Task<> ProductDetailBloc::onEditToggled() {
    if (state().isEditing) {
        auto self = keepAlive();
        if (leaveEditMode()) co_await reloadQuietly();
        co_return;
    }
    if (!state().product) co_return;
    // The edit starts from the loaded product's own values, with its flags lowered, so nothing of
    // an earlier edit carries over.
    EditEntries editData(productEditData(*state().product));
    emit(with(state(), [&editData](auto &s) {
        s.isEditing = true;
        s.currentEditStep = 0;
        s.hasUnsavedChanges = false;
        s.variantsSavedInEdit = false;
        s.editData = std::move(editData);
        s.errorMessage.reset();
        s.successMessage.reset();
    }));
}

QCoro::Task<> ProductDetailBloc::onStepChanged(StepChanged event) {
    // Keeps the step a valid index: -1 becomes 0, and a step past the end becomes the last one.
    const int step = std::clamp(event.step, 0, ProductDetailState::totalEditSteps - 1);
    emit(with(state(), [step](auto &s) { s.currentEditStep = step; }));
    co_return;
}

// Replaces one entry by its key. The key "variants" also raises variantsSavedInEdit, which later
// decides whether leaving the edit reads the product again.
QCoro::Task<> ProductDetailBloc::onFieldUpdated(FieldUpdated event) {
    const std::string key = json::str(event.key);
    publishEdit(state().editData.with(key, event.value), key == "variants");
    co_return;
}

// One row changed: the others stay the objects the edit holds, so nothing copies or compares them.
QCoro::Task<> ProductDetailBloc::onVariantRowsUpdated(VariantRowsUpdated event) {
    publishEdit(state().editData.withVariantRows(std::move(event.rows)), true);
    co_return;
}

void ProductDetailBloc::publishEdit(EditEntries next, bool variants) {
    emit(with(state(), [&next, variants](auto &s) {
        s.editData = std::move(next);
        s.hasUnsavedChanges = true;
        // Raised here but not lowered: a later change of a plain field must not hide that variants
        // were saved. Starting, leaving or saving the edit clears it.
        if (variants) s.variantsSavedInEdit = true;
    }));
}

QCoro::Task<> ProductDetailBloc::onSaved() {
    auto self = keepAlive();
    // One save at a time: a second click while the first runs would send the same update again.
    if (!state().product || state().status == Status::saving) co_return;
    // Refused here without a request. The mark goes into the edit data, the wizard is sent to its
    // first step, and the edit stays open with its other entries.
    if (!hasPrimaryCategory(state().editData.fields())) {
        EditEntries next = state().editData.with("primary_category_missing", JsonValue(true));
        const QString message = i18n(QStringLiteral("product.edit.validation.primary_category_required"));
        // A second refusal would publish nothing new: the message is cleared first so it shows again.
        if (state().errorMessage == message) emit(with(state(), [](auto &s) { s.errorMessage.reset(); }));
        emit(with(state(), [&](auto &s) {
            s.editData = std::move(next);
            s.currentEditStep = 0;
            s.status = Status::loaded;
            s.errorMessage = message;
        }));
        co_return;
    }
    // Published before the request starts, because the guard at the top recognises a running save
    // by this status.
    emit(with(state(), [](auto &s) {
        s.status = Status::saving;
        s.uploadProgress = 0.0;
        s.errorMessage.reset();
        s.successMessage.reset();
    }));

    auto call = outcomeOf(sendEdits(repository_, *state().product, state().editData));
    Outcome<Product> outcome = co_await std::move(call);
    if (!self || isClosed()) co_return;
    emit(with(state(), [&outcome](auto &s) {
        s.status = Status::loaded;
        s.uploadProgress.reset();
        // A failure returns early, so isEditing and editData stay as they were and the user can
        // correct the entries and save again.
        if (outcome.failure) {
            s.errorMessage = outcome.failure;
            s.successMessage.reset();
            return;
        }
        // The server's answer becomes the product, and the edit's fields go back to their resting
        // values in the same state change.
        s.product = std::move(outcome.value);
        s.isEditing = false;
        s.currentEditStep = 0;
        s.hasUnsavedChanges = false;
        s.variantsSavedInEdit = false;
        s.editData = ProductDetailState::emptyEditData();
        s.errorMessage.reset();
        s.successMessage = QStringLiteral("Product updated successfully");
    }));
}

bool ProductDetailBloc::leaveEditMode() {
    // Read before the new state clears it; the callers use the returned value to decide on a
    // reload.
    const bool variantsSaved = state().variantsSavedInEdit;
    emit(with(state(), [](auto &s) {
        s.isEditing = false;
        s.currentEditStep = 0;
        s.hasUnsavedChanges = false;
        s.variantsSavedInEdit = false;
        s.editData = ProductDetailState::emptyEditData();
    }));
    return variantsSaved;
}

QCoro::Task<> ProductDetailBloc::reloadQuietly() {
    auto self = keepAlive();
    if (!state().product) co_return;
    // Shares the counter with onLoad, so a later load makes this answer stale, and this read does
    // the same to an earlier load.
    const auto ticket = loads_.next();
    auto call = outcomeOf(repository_->getProductById({state().product->id, std::nullopt}));
    Outcome<Product> outcome = co_await std::move(call);
    if (!self || isClosed() || !loads_.isCurrent(ticket)) co_return;
    // Only logged: the edit has already been left, and no message is put in the state for the
    // screen to show.
    if (outcome.failure) {
        qWarning().noquote() << "[ProductDetailBloc] the product could not be read again after the edit:" << *outcome.failure;
        co_return;
    }
    emit(with(state(), [&outcome](auto &s) { s.product = std::move(outcome.value); }));
}

// The edit's own changes go; variant changes the server already holds are shown as it holds them.
QCoro::Task<> ProductDetailBloc::onDiscarded() {
    auto self = keepAlive();
    if (leaveEditMode()) co_await reloadQuietly();
}

// The shown status changes only with the server's answer; until then the old product stays in the
// state under the saving status.
QCoro::Task<> ProductDetailBloc::onStatusChanged(StatusChanged event) {
    auto self = keepAlive();
    if (!state().product) co_return;
    emit(with(state(), [](auto &s) {
        s.status = Status::saving;
        s.uploadProgress = 0.0;
        s.errorMessage.reset();
        s.successMessage.reset();
    }));
    auto call = outcomeOf(repository_->updateProductStatus(state().product->id, event.newStatus));
    Outcome<Product> outcome = co_await std::move(call);
    if (!self || isClosed()) co_return;
    emit(with(state(), [&](auto &s) {
        s.status = Status::loaded;
        s.uploadProgress.reset();
        // On success failure is empty, so this assignment also clears the message.
        s.errorMessage = outcome.failure;
        if (outcome.failure) {
            s.successMessage.reset();
        } else {
            s.product = std::move(outcome.value);
            s.successMessage = QStringLiteral("Status updated to ") + codeName(event.newStatus);
        }
    }));
}

QCoro::Task<> ProductDetailBloc::onDeleted() {
    auto self = keepAlive();
    if (!state().product) co_return;
    emit(with(state(), [](auto &s) {
        s.status = Status::saving;
        // Without a progress value the page's indicator shows its plain saving text and no
        // percentage.
        s.uploadProgress.reset();
        s.errorMessage.reset();
        s.successMessage.reset();
    }));
    auto call = outcomeOf(repository_->deleteProduct(state().product->id));
    const Outcome<QString> outcome = co_await std::move(call);
    if (!self || isClosed()) co_return;
    emit(with(state(), [&outcome](auto &s) {
        // A refused deletion goes back to loaded with the product still in the state, so the
        // screen can go on showing it.
        s.status = outcome.failure ? Status::loaded : Status::deleted;
        s.errorMessage = outcome.failure;
        if (outcome.failure) s.successMessage.reset();
        else s.successMessage = QStringLiteral("Product deleted successfully");
    }));
}

// Success sets no successMessage, unlike a save, a status change or a deletion. The page closes on
// such a message, so after a listing request it stays open and shows the updated product.
QCoro::Task<> ProductDetailBloc::onMarketplaceListingRequested() {
    auto self = keepAlive();
    if (!state().product || !state().product->canRequestMarketplaceListing()) co_return;
    emit(with(state(), [](auto &s) {
        s.status = Status::saving;
        s.errorMessage.reset();
    }));
    auto call = outcomeOf(repository_->requestMarketplaceListing(state().product->id));
    Outcome<Product> outcome = co_await std::move(call);
    if (!self || isClosed()) co_return;
    emit(with(state(), [&outcome](auto &s) {
        s.status = Status::loaded;
        s.errorMessage = outcome.failure;
        if (outcome.failure) s.successMessage.reset();
        else s.product = std::move(outcome.value);
    }));
}

} // namespace product
