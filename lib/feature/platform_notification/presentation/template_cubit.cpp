/*
 * Loads the template list and runs saves and deletes against the repository, publishing the steps
 * as new TemplateState values. Create and update only wrap their repository call and pass it to
 * submit, which drives the form status. A successful save or delete ends in load(), so the list is
 * fetched again and not patched locally. Errors thrown in load, submit and remove are caught and
 * become text in the state.
 */
#include "feature/platform_notification/presentation/template_cubit.h"

#include "core/errors/error_message.h"

namespace platform_notification {

QCoro::Task<> TemplateCubit::load() {
    auto self = keepAlive();
    const auto ticket = loads_.next();
    emit(with(state(), [](TemplateState &s) {
        s.status = ViewStatus::loading;
        s.error.reset();
        s.formError.reset();
    }));
    std::optional<QList<NotificationTemplate>> templates;
    QString failure;
    try {
        auto call = repository_->getTemplates();
        templates = co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // With two overlapping loads, the older one leaves here without an emit and the newer one is
    // left to set the final status. On failure, the templates already in the state stay in place.
    if (isClosed() || !loads_.isCurrent(ticket)) co_return;
    emit(with(state(), [&](TemplateState &s) {
        s.error.reset();
        s.formError.reset();
        if (templates) {
            s.status = ViewStatus::success;
            s.templates = std::move(*templates);
        } else {
            s.status = ViewStatus::failure;
            s.error = failure;
        }
    }));
}

QCoro::Task<bool> TemplateCubit::create(TemplatePayload payload) {
    auto repository = repository_;
    return submit([repository, payload = std::move(payload)] { return repository->createTemplate(payload); });
}

QCoro::Task<bool> TemplateCubit::update(QString id, TemplatePayload payload) {
    auto repository = repository_;
    return submit([repository, id = std::move(id), payload = std::move(payload)] {
        return repository->updateTemplate(id, payload);
    });
}

// Taking the call by value keeps the lambda and its captured payload in this coroutine's frame
// until the request ends.
QCoro::Task<bool> TemplateCubit::submit(std::function<QCoro::Task<NotificationTemplate>()> call) {
    auto self = keepAlive();
    emit(with(state(), [](TemplateState &s) {
        s.formStatus = ViewStatus::loading;
        s.error.reset();
        s.formError.reset();
    }));
    std::optional<QString> failure;
    try {
        auto running = call();
        co_await std::move(running);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    // Nothing is emitted once closed, but the caller still learns whether the request succeeded.
    if (isClosed()) co_return !failure;
    if (failure) {
        emit(with(state(), [&failure](TemplateState &s) {
            s.formStatus = ViewStatus::failure;
            s.error.reset();
            s.formError = failure;
        }));
        co_return false;
    }
    emit(with(state(), [](TemplateState &s) {
        s.formStatus = ViewStatus::success;
        s.error.reset();
        s.formError.reset();
    }));
    auto reload = load();
    // The save has already succeeded, so a failing reload shows only in status and error; the
    // result is still true.
    co_await std::move(reload);
    co_return true;
}

QCoro::Task<> TemplateCubit::remove(QString id) {
    auto self = keepAlive();
    std::optional<QString> failure;
    try {
        auto call = repository_->deleteTemplate(std::move(id));
        co_await std::move(call);
    } catch (const std::exception &e) {
        failure = errorMessage(e);
    }
    if (isClosed()) co_return;
    if (failure) {
        emit(with(state(), [&failure](TemplateState &s) {
            s.status = ViewStatus::failure;
            s.error = failure;
            s.formError.reset();
        }));
        co_return;
    }
    auto reload = load();
    co_await std::move(reload);
}

QCoro::Task<UploadedImage> TemplateCubit::uploadImage(QString filePath) {
    auto self = keepAlive();
    auto call = repository_->uploadImage(std::move(filePath));
    co_return co_await std::move(call);
}

} // namespace platform_notification

