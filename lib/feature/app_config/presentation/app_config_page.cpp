/*
 * Shows the app target choice with a loading view, an error view or the form beneath it, as the
 * cubit's state demands. State changes arrive through the listener in render, which swaps the
 * lower part through showContent. In the other direction, the choice and the retry button start a
 * load, and the form's save request runs save(), which reports the outcome as a message. Work that
 * outlasts the page holds the cubit by shared_ptr.
 */
#include "feature/app_config/presentation/app_config_page.h"

#include "core/di/missing_service.h"
#include "core/di/module_rules.h"
#include "core/state/detached.h"
#include "core/widgets/app_message.h"
#include "core/widgets/custom_app_bar.h"
#include "core/widgets/custom_buttons.h"
#include "core/widgets/list_state_views.h"
#include "feature/app_config/data/app_config_repository_impl.h"
#include "feature/app_config/presentation/app_config_cubit.h"
#include "feature/app_config/presentation/widgets/app_config_form.h"
#include "feature/app_config/presentation/widgets/segmented_choice.h"
#include "shared/scrolling_column.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace app_config {

namespace app_config_page_detail {

constexpr const char *kLog = "[AppConfigPage]";
constexpr int kMaxContentWidth = 760;

// The page's own holder over the locator's repository, registered here when the module was not;
// none without an API client.
std::shared_ptr<AppConfigCubit> locatorCubit() {
    if (!sl.isRegistered<AppConfigRepository>()) {
        if (!sl.isRegistered<ApiClient>()) return nullptr;
        registerRepository<AppConfigRepository, AppConfigRepositoryImpl>(sl);
    }
    // Each page gets a cubit of its own, because the destructor closes it.
    return std::make_shared<AppConfigCubit>(sl.get<AppConfigRepository>());
}

bool busy(AppConfigStatus status) { return status == AppConfigStatus::loading || status == AppConfigStatus::saving; }

} // namespace app_config_page_detail

using namespace app_config_page_detail;

AppConfigPage::AppConfigPage(QWidget *parent) : AppConfigPage(locatorCubit(), parent) {}

AppConfigPage::AppConfigPage(std::shared_ptr<AppConfigCubit> cubit, QWidget *parent)
    : QWidget(parent), cubit_(std::move(cubit)) {
    setObjectName(QStringLiteral("AppConfigPage"));
    // Without a cubit the page stops at the notice and attaches no listener, which is why the
    // destructor and save() test cubit_.
    if (!cubit_) {
        showMissingService(this, QStringLiteral("App configuration"), kLog);
        return;
    }
    const auto frame = titledScrollingColumn(this, QStringLiteral("App Configuration"), kMaxContentWidth, 16);
    scroll_ = frame.scroll;
    QWidget *inner = frame.content;
    column_ = frame.column;

    auto *caption = new QLabel(QStringLiteral("App Target"), inner);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    column_->addWidget(caption);
    target_ = new SegmentedChoice({{QStringLiteral("customer"), QStringLiteral("Customer App"), {}},
                                   {QStringLiteral("seller"), QStringLiteral("Seller App"), {}}},
                                  [this](const QString &type) { detached(cubit_->load(type), kLog); }, inner);
    target_->setObjectName(QStringLiteral("appTarget"));
    column_->addWidget(target_);
    column_->addStretch(1);

    // Listening starts before the load so that its state changes reach render; the direct call
    // draws the state held until then.
    cubit_->listen(this, [this](const AppConfigState &previous, const AppConfigState &now) { render(previous, now); });
    render(cubit_->state(), cubit_->state());
    detached(cubit_->load(), kLog);
}

AppConfigForm *AppConfigPage::form() const { return form_; }

AppConfigPage::~AppConfigPage() {
    // Running tasks may keep the cubit alive beyond the page; once closed, it ends them without
    // emitting. A cubit passed to the constructor is closed too, so it must not serve anyone else
    // afterwards.
    if (cubit_) cubit_->close();
}

void AppConfigPage::showContent(Content kind, QWidget *widget) {
    // Deletion is deferred because the swap can begin in the old widget's own callback, such as
    // the error view's retry. Hiding it meanwhile keeps both from showing at once.
    if (shown_ && shown_ != widget) shown_->deleteLater();
    if (shown_ && shown_ != widget) shown_->hide();
    shown_ = widget;
    content_ = kind;
    // Index 2 lies between the target choice and the closing stretch, so it depends on the order
    // in which the constructor fills the column. The form takes stretch 0 and leaves spare height
    // to that closing stretch.
    if (widget) column_->insertWidget(2, widget, kind == Content::form ? 0 : 1);
}

void AppConfigPage::render(const AppConfigState &previous, const AppConfigState &state) {
    target_->setValue(state.appType);
    target_->setEnabled(!busy(state.status));
    // A reload with a document at hand skips this branch and keeps a form on screen.
    if (state.status == AppConfigStatus::loading && !state.hasConfig()) {
        if (content_ != Content::loading) showContent(Content::loading, new LoadingWidget(std::nullopt, 80, this));
        // The form may just have been scheduled for deletion, so the pointer is cleared before a
        // later render can use it.
        form_ = nullptr;
        return;
    }
    if (state.status == AppConfigStatus::error && !state.hasConfig()) {
        // The retry callback holds the cubit itself and does not touch the page.
        auto cubit = cubit_;
        showContent(Content::error, new ErrorView(state.error.value_or(QStringLiteral("Failed to load config")),
                                                  [cubit] { detached(cubit->load(), kLog); }, this));
        form_ = nullptr;
        return;
    }
    if (state.status == AppConfigStatus::initial) return;
    // When "seller" is requested over a loaded "customer", appType changes first: a new form is
    // built with the old document and filled once the read ends. If the read fails, appType goes
    // back and the form is rebuilt for "customer".
    if (!form_ || form_->appType() != state.appType) {
        auto *form = new AppConfigForm(state.config, state.appType, this);
        connect(form, &AppConfigForm::saveRequested, this, [this] { save(); });
        showContent(Content::form, form);
        form_ = form;
    } else if (state.status == AppConfigStatus::loaded && previous.status != AppConfigStatus::loaded) {
        form_->fill(*state.config);  // read anew: the server's values replace the fields
    }
    form_->saveButton()->setLoading(state.status == AppConfigStatus::saving);
}

void AppConfigPage::save() {
    if (!cubit_ || cubit_->state().status == AppConfigStatus::saving) return;
    // The lambda captures nothing and takes page and cubit as parameters: those are copied into
    // the coroutine's frame, whereas captures would vanish with the temporary lambda at the first
    // suspension.
    detached(
        [](QPointer<AppConfigPage> page, std::shared_ptr<AppConfigCubit> cubit) -> QCoro::Task<> {
            // A read under way replaces the form's values: the document is built from what it brings.
            co_await cubit->untilReadEnded();
            // The page may be gone and the form replaced or dropped after the wait, so both are
            // looked up only now.
            if (!page || !page->form_ || cubit->isClosed()) co_return;
            const auto document = page->form_->submit();
            // No document from the form means nothing is sent and no message appears here.
            if (!document) co_return;
            const bool saved = co_await cubit->save(*document);
            if (!page) co_return;
            if (saved)
                AppMessage::success(page, QStringLiteral("App configuration saved successfully"));
            else
                AppMessage::error(page, cubit->state().error.value_or(QStringLiteral("Failed to save configuration")));
        }(QPointer<AppConfigPage>(this), cubit_),
        kLog);
}

} // namespace app_config
