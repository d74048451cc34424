/*
 * Opens the real category page in a host window and gives tests ways to wait for it, open its form
 * and dialogs, and compare what it holds with the server's requests and documents. Setup swaps the
 * signed-in account while the screens are stopped, then starts them again. The page loads further
 * pages by itself, so the waiting helpers watch the cubit's state and the scroll bar instead of
 * sleeping for a fixed time.
 */
#pragma once

// The platform category page in a window against the stand-in, signed in as the platform
// administrator, with an image picker that answers with the files it is given.

#include "core/widgets/app_message.h"
#include "core/widgets/easy_refresher.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/category/presentation/platform/platform_category_form.h"
#include "feature/category/presentation/platform/platform_category_parts.h"
#include "feature/category/presentation/platform/super_admin_category_cubit.h"
#include "feature/category/presentation/platform/super_admin_category_page.h"
#include "feature/product/product_screens_fixture.h"
#include "backend.h"
#include "marketplace_server.h"
#include "store/document_store.h"
#include "support/recorded_form.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QToolButton>

namespace platform_category_testing {

using namespace category;

struct PlatformCategoryScreens : product_testing::ProductScreens {
    QTemporaryDir files;

    void SetUp() override {
        ProductScreens::SetUp();
        // The screens are down while the session changes, so that they start with the
        // administrator already signed in.
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        const auto admin = testing_support::demo::admin();
        testing_support::await(session->setAuth(testing_support::await(authRepo.login({admin.identifier, admin.password, std::nullopt}))));
        startScreens();
    }
    void TearDown() override {
        // Held answers are let go first, while the base fixture's parts still stand.
        standin.releaseHeldAnswers();
        ProductScreens::TearDown();
    }

    QList<standin::RecordedRequest> listCalls() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("super-admin/categories"));
    }

    SuperAdminCategoryPage *openPage(QSize size = {1440, 900}) {
        // Sized before the push, so the page is built for this width from the start.
        host->resize(size);
        auto *page = qobject_cast<SuperAdminCategoryPage *>(navigator->push(PageRoute{
            {QStringLiteral("/platform-categories"), {}}, [](QWidget *parent) { return new SuperAdminCategoryPage(parent); }}));
        // A timeout fails the test but does not stop it; the page is returned either way.
        EXPECT_TRUE(filled(page)) << "the frame stopped on page " << page->cubit()->state().page << " of "
                                  << page->cubit()->state().totalPages;
        return page;
    }
    // Settled once the list frame has stopped asking for further pages by itself: every page is
    // in, or the content reaches past the view.
    static bool filled(SuperAdminCategoryPage *page) {
        return testing_support::waitUntil(
            [page] {
                const auto &s = page->cubit()->state();
                const auto *bar = page->view()->refresher()->content()->verticalScrollBar();
                const bool quiet = (s.status == CatStatus::loaded || s.status == CatStatus::error) && !s.isLoadingMore && !s.isMutating;
                // A scroll maximum of 0 means the content still fits the view, so with more pages
                // left another request is due. After an error the wait ends even though pages
                // remain.
                return quiet && (!s.hasMore() || s.status == CatStatus::error || bar->maximum() > 0);
            },
            std::chrono::seconds(30));
    }
    // Checks only that nothing is running now, which can also be true between two pages the frame
    // loads by itself; filled covers that case.
    static bool settled(SuperAdminCategoryPage *page) {
        return testing_support::waitUntil(
            [page] {
                const auto &s = page->cubit()->state();
                return (s.status == CatStatus::loaded || s.status == CatStatus::error) && !s.isLoadingMore && !s.isMutating;
            },
            std::chrono::seconds(30));
    }
    // Waits for list request number `before` + 1 and for the page to settle after it.
    std::optional<standin::RecordedRequest> nextListCall(SuperAdminCategoryPage *page, qsizetype before) {
        // The request is awaited first because the page still looks settled from the load before
        // it. With before at 2, this waits for a third request and returns index 2. Either wait
        // timing out gives no value.
        if (!testing_support::waitUntil([&] { return listCalls().size() > before; }) || !settled(page)) return std::nullopt;
        return listCalls().at(before);
    }

    PlatformCategoryForm *openForm(SuperAdminCategoryPage *page, std::optional<CategoryModel> category) {
        page->view()->openForm(std::move(category));
        // The form may open as a dialog or as a sheet, so both names are tried. A sheet still
        // closing is skipped, or a form opened earlier could be taken for the new one. Nothing
        // waits here: if neither is open right after the call, the result is null.
        for (const char *name : {"CategoryFormDialog", "CategoryFormSheet"})
            for (auto *sheet : host->findChildren<ModalSheet *>())
                if (!sheet->isClosing() && sheet->content() && sheet->content()->objectName() == QLatin1String(name)) {
                    sheet->finishAnimationForTesting();
                    return qobject_cast<PlatformCategoryForm *>(sheet->content());
                }
        return nullptr;
    }
    ModalSheet *openDialogNamed(const QString &name) {
        ModalSheet *sheet = testing_support::waitForSheetNamed(host, name);
        // Ends the opening animation at once, so a test can act on the sheet in its final place.
        if (sheet) sheet->finishAnimationForTesting();
        return sheet;
    }
    // Looks in the cubit's state and not in the widgets, so it finds categories scrolled out of
    // view too.
    static std::optional<CategoryModel> shown(SuperAdminCategoryPage *page, const QString &name) {
        for (const auto &c : page->cubit()->state().categories)
            if (c.name == name) return c;
        return std::nullopt;
    }
    QStringList messages() const { return testing_support::shownMessages(host); }
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    QString writePicture(const QString &name, QColor colour) {
        QImage image(QSize(48, 48), QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        // No format is passed, so Qt picks it from the suffix of the name; a name without a known
        // image suffix fails here. The file goes when the fixture's temporary directory does.
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

} // namespace platform_category_testing
