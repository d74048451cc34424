/*
 * Builds a complete order window before a test and takes it down afterwards. SetUp signs in
 * through the base class, installs texts and plugins, then calls `startScreens`, which fills the
 * locator and loads the permissions before it creates the host and navigator. `stopScreens` undoes
 * that part alone, so `switchUser` can change the account in the middle of a test. Tests push
 * pages through `navigator`, look for sheets below `host`, and let a timer answer questions while
 * they wait.
 */
#pragma once

// The order screens in a window against the stand-in: the real repository in the locator, the
// signed-in user's real permission catalogue above the pages, the shipped texts, a recording
// print dialog and an image picker that answers with a real file.

#include "order_invoice_fakes.h"
#include "order_standin_session.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/platform/plugin_registry.h"
#include "core/routing/navigator.h"
#include "core/state/detached.h"
#include "core/utils/app_config.h"
#include "core/widgets/holder_scope.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/permission/data/permission_repository_impl.h"
#include "feature/order/presentation/shipping_image_upload_sheet.h"
#include "feature/permission/presentation/permission_cubit.h"
#include "support/picking_file_dialogs.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"

#include <QPushButton>
#include <QLabel>
#include <QTimer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace order_testing {

using PickingFileDialogs = testing_support::PickingFileDialogs;

struct OrderScreensFixture : OrderStandinSession {
    // The folder is deleted together with the fixture, so files written for a test vanish after
    // it.
    QTemporaryDir dir;
    // Shared with the plugin registry: the screens print through it while the test sets its answer
    // and reads `printed`. It outlives a `switchUser`, so its records carry over.
    std::shared_ptr<RecordingPrintDialog> printDialog = std::make_shared<RecordingPrintDialog>();
    std::shared_ptr<PickingFileDialogs> picker = std::make_shared<PickingFileDialogs>();
    std::shared_ptr<permission::PermissionCubit> permissions;
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;

    void SetUp() override {
        // The locator is global, so anything left there is dropped before this test registers its
        // own objects.
        sl.reset();
        OrderStandinSession::SetUp();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        PluginRegistry::instance().set<PrintDialog>(printDialog);
        PluginRegistry::instance().set<FileDialogs>(picker);
        // Comes last because it uses the server, session and repository that the base SetUp
        // prepared, and pages may look for the texts and plugins set above.
        startScreens();
    }

    void TearDown() override {
        stopScreens();
        PluginRegistry::instance().clear();
        // The texts live in a singleton that outlasts the fixture, so they are emptied here to
        // keep the next test from reading them.
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        sl.reset();
    }

    void startScreens() {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        sl.registerSingleton<AppConfig>(std::make_shared<AppConfig>(config));
        // The screens get the `flaky` wrapper, so a test can make a chosen operation fail or count
        // its calls, while `repo` stays available for the test's own requests.
        sl.registerSingleton<order::OrderRepository>(std::static_pointer_cast<order::OrderRepository>(flaky));
        permissions = testing_support::loadedPermissions(api, session);
        host = new OverlayHost;
        HolderScope::provide<permission::PermissionCubit>(host, permissions);
        navigator = new Navigator;
        host->setContent(navigator);
        navigatorKey.attach(navigator);
        host->resize(1280, 900);
        host->show();
        // Loading the permissions may have talked to the server, and tests count requests from
        // zero.
        standin.clearRequests();
    }

    void stopScreens() {
        // The timer's callback searches `host`, so it has to stop before the window is closed.
        answering.reset();
        testing_support::closeScreenWindow(host, navigator, permissions);
        sl.reset();
    }

    // Signs in as someone else and rebuilds the window.
    void switchUser(const testing_support::demo::Account &account, const QString &storeId) {
        // The old window goes before the new sign-in, so none of its pages is left to act under
        // the other account. `startScreens` then loads that account's permissions.
        stopScreens();
        signIn(account, storeId);
        startScreens();
    }

    template <class Page>
    Page *pushPage(std::function<Page *(QWidget *)> build) {
        // The cast is unchecked: `Page` must be the type that `build` creates.
        return static_cast<Page *>(navigator->push(PageRoute{{QStringLiteral("test"), {}}, std::move(build)}));
    }

    // The open sheet whose content is a T, waiting for it.
    template <class T>
    T *openSheetContent() {
        // Sheets that are closing are skipped, so a test can dismiss a sheet and wait for the next
        // of the same type. If several match, the last one found wins. After a timeout this stays
        // null, which callers must check.
        T *found = nullptr;
        testing_support::waitUntil([&] {
            for (auto *sheet : host->findChildren<ModalSheet *>())
                if (!sheet->isClosing())
                    if (auto *content = qobject_cast<T *>(sheet->content())) found = content;
            return found != nullptr;
        });
        return found;
    }

    ModalSheet *openSheetNamed(const QString &name) { return testing_support::waitForSheetNamed(host, name); }

    // Answers every question the page asks, as the seller would, whenever one shows; what each
    // said lands in `questionsAsked`.
    QStringList questionsAsked;
    std::unique_ptr<QTimer> answering;
    // Calling it again replaces the timer and with it the answer. The polling works because the
    // event loop keeps running while a test awaits.
    void answerQuestions(bool yes) {
        answering = std::make_unique<QTimer>();
        QObject::connect(answering.get(), &QTimer::timeout, answering.get(), [this, yes] {
            for (auto *sheet : host->findChildren<ModalSheet *>()) {
                // A sheet already closing has been answered. Without this test the next tick, 20
                // ms later, could record the same question twice.
                if (sheet->isClosing() || !sheet->content() ||
                    sheet->content()->objectName() != QLatin1String("ActionConfirmDialog"))
                    continue;
                sheet->finishAnimationForTesting();
                auto *message = sheet->content()->findChild<QLabel *>(QStringLiteral("message"));
                // A question without a message label is recorded as an empty text, so the list's
                // size still tells how many were asked.
                questionsAsked << (message ? message->text() : QString());
                auto *button = sheet->content()->findChild<QPushButton *>(yes ? QStringLiteral("actionConfirm")
                                                                              : QStringLiteral("actionCancel"));
                if (button) button->click();
            }
        });
        answering->start(20);
    }

    // Opens the shipping photograph sheet over a fresh page; the answer lands in the result once
    // the sheet has closed (none: dismissed).
    using ShippingAnswer = std::shared_ptr<std::optional<std::optional<QStringList>>>;
    // The two optionals tell three states apart: an empty outer one means the sheet is still open,
    // an empty inner one means it was dismissed, and a list means it was answered. The function
    // returns at once, while the sheet is still open.
    ShippingAnswer askForShippingImages() {
        auto *context = pushPage<QWidget>([](QWidget *parent) { return new QWidget(parent); });
        auto result = std::make_shared<std::optional<std::optional<QStringList>>>();
        // The lambda captures nothing and takes its data as parameters, because a coroutine copies
        // parameters into its own frame, while captures would be gone with the temporary lambda.
        detached([](QWidget *ctx, ShippingAnswer out) -> QCoro::Task<> {
            auto asking = order::ShippingImageUploadSheet::show(ctx);
            *out = co_await std::move(asking);
        }(context, result),
                 "[test]");
        return result;
    }

    // Each call writes to the same path, so a second call overwrites the first picture.
    QString writeImage() {
        const QString path = dir.filePath(QStringLiteral("parcel.png"));
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path);
        return path;
    }

    void screenshot(const QString &name) { testing_support::saveScreenshot(host, name); }
};

} // namespace order_testing
