#include "feature/product/presentation/product_detail_bloc.h"

#include "core/errors/app_exception.h"
#include "core/errors/error_message.h"
#include "core/i18n/i18n.h"
#include "feature/product/data/product_wire.h"
#include "feature/product/domain/product_repository.h"
#include "feature/product/presentation/product_edit_data.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace product {

using namespace product_detail_event;
using Status = ProductDetailStatus;

ProductDetailBloc::ProductDetailBloc(std::shared_ptr<ProductRepository> repository)
    : Bloc(ProductDetailState{}), repository_(std::move(repository)) {
    on<Load>([this](Load e) { return onLoad(std::move(e)); });
    on<EditToggled>([this](EditToggled) { return onEditToggled(); });
    on<StepChanged>([this](StepChanged e) { return onStepChanged(e); });
    on<FieldUpdated>([this](FieldUpdated e) { return onFieldUpdated(std::move(e)); });
    on<Saved>([this](Saved) { return onSaved(); });
    on<Discarded>([this](Discarded) { return onDiscarded(); });
    on<StatusChanged>([this](StatusChanged e) { return onStatusChanged(e); });
    on<Deleted>([this](Deleted) { return onDeleted(); });
    on<MarketplaceListingRequested>([this](MarketplaceListingRequested) { return onMarketplaceListingRequested(); });
}

void ProductDetailBloc::saveProgress(qint64 sent, qint64 total) {
    if (total <= 0) return;
    const double progress = std::clamp(double(sent) / double(total), 0.0, 1.0);
    emit(with(state(), [progress](auto &s) { s.uploadProgress = progress; }));
}

QCoro::Task<> ProductDetailBloc::onLoad(Load event) {
    auto self = keepAlive();
    const auto ticket = loads_.next();
    emit(with(state(), [](auto &s) {
        s.status = Status::loading;
        s.errorMessage.reset();
    }));
    std::optional<Product> loaded;
    std::exception_ptr failure;
    try {
        auto call = repository_->getProductById(std::move(event.query));
        loaded = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed() || !loads_.isCurrent(ticket)) co_return;
    if (failure) {
        const QString message = errorMessage(failure);
        emit(with(state(), [&message](auto &s) {
            s.status = Status::error;
            s.errorMessage = message;
        }));
    } else {
        emit(with(state(), [&loaded](auto &s) {
            s.status = Status::loaded;
            s.product = std::move(loaded);
        }));
    }
}

QCoro::Task<> ProductDetailBloc::onEditToggled() {
    if (state().isEditing) {
        leaveEditMode();
        co_return;
    }
    if (!state().product) co_return;
    JsonValue editData(productEditData(*state().product));
    emit(with(state(), [&editData](auto &s) {
        s.isEditing = true;
        s.currentEditStep = 0;
        s.hasUnsavedChanges = false;
        s.editData = std::move(editData);
        s.errorMessage.reset();
        s.successMessage.reset();
    }));
}

QCoro::Task<> ProductDetailBloc::onStepChanged(StepChanged event) {
    const int step = std::clamp(event.step, 0, ProductDetailState::totalEditSteps - 1);
    emit(with(state(), [step](auto &s) { s.currentEditStep = step; }));
    co_return;
}

QCoro::Task<> ProductDetailBloc::onFieldUpdated(FieldUpdated event) {
    Json copy = *state().editData;
    copy[json::str(event.key)] = *event.value;
    JsonValue next(std::move(copy));
    emit(with(state(), [&next](auto &s) {
        s.editData = std::move(next);
        s.hasUnsavedChanges = true;
    }));
    co_return;
}

QCoro::Task<> ProductDetailBloc::onSaved() {
    auto self = keepAlive();
    if (!state().product) co_return;
    if (!hasPrimaryCategory(*state().editData)) {
        Json flagged = *state().editData;
        flagged["primary_category_missing"] = true;
        JsonValue next(std::move(flagged));
        const QString message = i18n(QStringLiteral("product.edit.validation.primary_category_required"));
        emit(with(state(), [&](auto &s) {
            s.editData = std::move(next);
            s.currentEditStep = 0;
            s.status = Status::loaded;
            s.errorMessage = message;
        }));
        co_return;
    }
    emit(with(state(), [](auto &s) {
        s.status = Status::saving;
        s.uploadProgress = 0.0;
        s.errorMessage.reset();
        s.successMessage.reset();
    }));

    const QString productId = state().product->id;
    std::optional<Product> updated;
    std::exception_ptr failure;
    try {
        const Json editData = *state().editData;
        ProductWizardPayload payload = productUpdatePayload(editData);
        // The update drops blank and empty entries, so an edit that clears a field, or one that
        // has no place in the body, would vanish while the save still said it was done.
        const QStringList dropped =
            droppedEdits(editData, *state().product, product_wire::productBody(payload, true));
        if (!dropped.isEmpty())
            throw ValidationException(i18n(QStringLiteral("product.edit.validation.not_saved"),
                                           {{QStringLiteral("fields"), dropped.join(QStringLiteral(", "))}}));
        auto call = repository_->updateProduct(productId, std::move(payload));
        updated = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed()) co_return;
    if (failure) {
        const QString message = errorMessage(failure);
        emit(with(state(), [&message](auto &s) {
            s.status = Status::loaded;
            s.errorMessage = message;
            s.uploadProgress.reset();
            s.successMessage.reset();
        }));
        co_return;
    }
    emit(with(state(), [&updated](auto &s) {
        s.status = Status::loaded;
        s.product = std::move(updated);
        s.isEditing = false;
        s.currentEditStep = 0;
        s.hasUnsavedChanges = false;
        s.editData = ProductDetailState::emptyEditData();
        s.uploadProgress.reset();
        s.errorMessage.reset();
        s.successMessage = QStringLiteral("Product updated successfully");
    }));
}

void ProductDetailBloc::leaveEditMode() {
    emit(with(state(), [](auto &s) {
        s.isEditing = false;
        s.currentEditStep = 0;
        s.hasUnsavedChanges = false;
        s.editData = ProductDetailState::emptyEditData();
    }));
}

QCoro::Task<> ProductDetailBloc::onDiscarded() {
    leaveEditMode();
    co_return;
}

QCoro::Task<> ProductDetailBloc::onStatusChanged(StatusChanged event) {
    auto self = keepAlive();
    if (!state().product) co_return;
    emit(with(state(), [](auto &s) {
        s.status = Status::saving;
        s.uploadProgress = 0.0;
        s.errorMessage.reset();
        s.successMessage.reset();
    }));
    std::optional<Product> updated;
    std::exception_ptr failure;
    try {
        auto call = repository_->updateProductStatus(state().product->id, event.newStatus);
        updated = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed()) co_return;
    const QString message = failure ? errorMessage(failure) : QString();
    emit(with(state(), [&](auto &s) {
        s.status = Status::loaded;
        s.uploadProgress.reset();
        if (failure) {
            s.errorMessage = message;
            s.successMessage.reset();
        } else {
            s.product = std::move(updated);
            s.errorMessage.reset();
            s.successMessage = QStringLiteral("Status updated to ") + codeName(event.newStatus);
        }
    }));
}

QCoro::Task<> ProductDetailBloc::onDeleted() {
    auto self = keepAlive();
    if (!state().product) co_return;
    emit(with(state(), [](auto &s) {
        s.status = Status::saving;
        s.uploadProgress.reset();
        s.errorMessage.reset();
        s.successMessage.reset();
    }));
    std::exception_ptr failure;
    try {
        auto call = repository_->deleteProduct(state().product->id);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed()) co_return;
    const QString message = failure ? errorMessage(failure) : QString();
    emit(with(state(), [&](auto &s) {
        if (failure) {
            s.status = Status::loaded;
            s.errorMessage = message;
            s.successMessage.reset();
        } else {
            s.status = Status::deleted;
            s.errorMessage.reset();
            s.successMessage = QStringLiteral("Product deleted successfully");
        }
    }));
}

QCoro::Task<> ProductDetailBloc::onMarketplaceListingRequested() {
    auto self = keepAlive();
    if (!state().product || !state().product->canRequestMarketplaceListing()) co_return;
    emit(with(state(), [](auto &s) {
        s.status = Status::saving;
        s.errorMessage.reset();
    }));
    std::optional<Product> updated;
    std::exception_ptr failure;
    try {
        auto call = repository_->requestMarketplaceListing(state().product->id);
        updated = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed()) co_return;
    const QString message = failure ? errorMessage(failure) : QString();
    emit(with(state(), [&](auto &s) {
        s.status = Status::loaded;
        if (failure) {
            s.errorMessage = message;
            s.successMessage.reset();
        } else {
            s.product = std::move(updated);
            s.errorMessage.reset();
        }
    }));
}

} // namespace product
