#pragma once

// The e-product review queue against the stand-in, signed in as the platform administrator,
// with the shipped texts, the real queue and store repositories in the locator and a clock the
// test advances by hand.

#include "core/widgets/app_message.h"
#include "feature/product/eproduct/data/eproduct_repository_impl.h"
#include "feature/product/eproduct/presentation/eproduct_page.h"
#include "feature/product/eproduct/presentation/store_picker_dialog.h"
#include "feature/product/product_screens_fixture.h"
#include "feature/store_management/data/store_management_repository_impl.h"
#include "support/manual_refresh_clock.h"
#include "support/recorded_requests.h"

#include <QLabel>
#include <QTextDocumentFragment>

namespace eproduct_testing {

struct EProductScreens : product_testing::ProductScreens {
    std::shared_ptr<testing_support::ManualRefreshClock> clock = std::make_shared<testing_support::ManualRefreshClock>();

    void SetUp() override {
        ProductScreens::SetUp();
        signInAs(testing_support::demo::admin(), std::nullopt);
    }

    // Can be called again after SetUp to change the account in the middle of a test. The screens
    // are stopped before the session changes and started again under the new account, and the
    // repositories are registered after that.
    void signInAs(const testing_support::demo::Account &account, std::optional<QString> storeId) {
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        startScreens();
        // The cast makes the registered pointer one to the interface, the type under which queue()
        // looks it up.
        sl.registerSingleton<product::EProductRepository>(
            std::static_pointer_cast<product::EProductRepository>(std::make_shared<product::EProductRepositoryImpl>(api)));
        sl.registerSingleton<store_management::StoreManagementRepository>(
            std::static_pointer_cast<store_management::StoreManagementRepository>(
                std::make_shared<store_management::StoreManagementRepositoryImpl>(api)));
    }

    std::shared_ptr<product::EProductRepository> queue() { return sl.get<product::EProductRepository>(); }

    // Gives a copy of the list at the time of the call, so a test has to call it again to see
    // later requests.
    QList<standin::RecordedRequest> listCalls() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("super-admin/products"));
    }
    QList<standin::RecordedRequest> storeCalls() const {
        return testing_support::requestsTo(standin, QStringLiteral("GET"), QStringLiteral("super-admin/stores"));
    }

    product::EProductPage *openQueue(QSize size = {1440, 900}) {
        host->resize(size);
        // The page builder gets its own share of the clock and doesn't reach back into the
        // fixture.
        auto shared = clock;
        auto *page = qobject_cast<product::EProductPage *>(navigator->push(PageRoute{
            {QStringLiteral("/eproduct"), {}}, [shared](QWidget *parent) { return new product::EProductPage(parent, shared); }}));
        // A fatal assertion can't stand in a function that returns a value, so a load that takes
        // too long is recorded as a failure and the page is still returned.
        EXPECT_TRUE(settled(page));
        return page;
    }
    // Looks only at whether a load is running now. Straight after a click it can pass before the
    // new load has begun, which is why pickChip() also waits for a new request.
    static bool settled(product::EProductPage *page) {
        return testing_support::waitUntil([page] { return !page->cubit()->state().isLoading; });
    }
    static bool settled(const std::shared_ptr<product::EProductCubit> &cubit) {
        return testing_support::waitUntil([cubit] { return !cubit->state().isLoading; });
    }

    // Null when no such sheet opened or when its content is another type of widget, so the caller
    // should check it.
    product::StorePickerDialog *openPicker() {
        ModalSheet *sheet = openSheetNamed(QStringLiteral("StorePickerDialog"));
        return sheet ? qobject_cast<product::StorePickerDialog *>(sheet->content()) : nullptr;
    }

    QStringList messages() const {
        QStringList out;
        // The label holds HTML, so it is turned into plain text before it can be compared with a
        // raw error text. A card without the label is skipped.
        for (auto *card : AppMessageOverlay::of(host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                out << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return out;
    }

    // The stored product as the stand-in keeps it, read through the queue with its barcode.
    std::optional<product::EProductItem> storedRow(const QString &id) {
        // Reads pages 1 to 9 of 100 rows, so a row beyond the 900th isn't found. With two pages in
        // all, the loop ends after page 2.
        for (int page = 1; page < 10; ++page) {
            const auto answer = testing_support::await(queue()->listProducts({.page = page, .limit = 100}));
            for (const auto &row : answer.items)
                if (row.id == id) return row;
            if (page >= answer.totalPages) break;
        }
        return std::nullopt;
    }
};

} // namespace eproduct_testing
