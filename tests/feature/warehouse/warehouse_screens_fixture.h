/*
 * Adds the warehouse, location and inventory repositories to the product screens fixture, along
 * with helpers to open a page, look into its widgets and read the requests it caused. Registration
 * follows the base setup and is repeated after a change of user. Helpers that open pages process
 * pending events but don't wait for answers, so tests combine them with waitUntil.
 */
#pragma once

// The warehouse screens in a window against the stand-in, signed in as PP01's store owner (who
// manages warehouses) unless a test signs in as someone else: the real repositories in the
// locator, the signed-in user's permissions above the pages and the shipped texts.

#include "backend.h"
#include "feature/inventory/data/inventory_repository_impl.h"
#include "feature/location/data/location_repository_impl.h"
#include "feature/product/product_screens_fixture.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "marketplace_server.h"
#include "seed/inventory_seed.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <nlohmann/json.hpp>

namespace warehouse_screens_testing {

using testing_support::waitUntil;

inline QString pp01WarehouseId(int number) { return standin::seed::posSeedId(1, standin::seed::kPosWarehouseKind, number); }

struct WarehouseScreens : product_testing::ProductScreens {
    void SetUp() override {
        ProductScreens::SetUp();
        registerServices();
    }

    void registerServices() {
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
        sl.registerSingleton<location::LocationRepository>(std::make_shared<location::LocationRepositoryImpl>(api));
        sl.registerSingleton<inventory::InventoryRepository>(std::make_shared<inventory::InventoryRepositoryImpl>(api));
    }

    // The switch comes first, so the repositories registered afterwards are built on the client in
    // `api` at that point.
    void signInAs(const testing_support::demo::Account &account, const QString &storeId) {
        switchUser(account, storeId);
        registerServices();
    }

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    QList<standin::RecordedRequest> calls(const QString &method, const QString &suffix) const {
        return testing_support::requestsTo(standin, method, suffix);
    }
    // The ordered type keeps the keys as they were sent. A request without a body makes the parse
    // throw.
    static nlohmann::ordered_json bodyOf(const standin::RecordedRequest &r) {
        return nlohmann::ordered_json::parse(r.body.toStdString());
    }
    QStringList messages() const { return testing_support::shownMessages(host); }

    // Opens a page on the navigator and returns it, or null if the widget is not a Page. The
    // arguments are copied into the builder, so it doesn't depend on the caller's variables, and
    // the parent goes last, which the constructor of Page must accept.
    template <class Page, class... Args>
    Page *pushPage(Args... args) {
        auto *page = qobject_cast<Page *>(navigator->push(PageRoute{
            {QStringLiteral("/under-test"), {}}, [args...](QWidget *parent) -> QWidget * { return new Page(args..., parent); }}));
        settle();
        return page;
    }
    // Delivers waiting layout requests first, then handles the other pending events, so sizes are
    // current when a test looks at them.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    template <class W = QWidget>
    static W *named(const QWidget *root, const QString &name) {
        return root->findChild<W *>(name);
    }
    // Visible texts of the labels below `root`.
    static QStringList labelTexts(const QWidget *root) {
        QStringList out;
        // Visibility is judged relative to the window: a label counts unless it or a parent below
        // the window is hidden, even while the window itself is not shown.
        for (auto *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root->window())) out << label->text();
        return out;
    }
};

} // namespace warehouse_screens_testing
