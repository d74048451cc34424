#pragma once

#include "core/di/service_locator.h"
#include "core/routing/navigator.h"
#include "core/widgets/app_message.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/inventory/domain/inventory_repository.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/warehouse/data/repositories/warehouse_repository_impl.h"
#include "inventory_standin_session.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

#include <memory>

namespace inventory_testing {

// A window whose navigator shows a stock page, over the real repositories and the stand-in.
struct StockFormWindow : InventoryStandinSession {
    OverlayHost host;
    Navigator *navigator = nullptr;

    void SetUp() override {
        // The base comes first, as `api` and `repo`, used below, come from it.
        InventoryStandinSession::SetUp();
        sl.reset();
        sl.registerSingleton<product::ProductRepository>(std::make_shared<product::ProductRepositoryImpl>(api));
        sl.registerSingleton<warehouse::WarehouseRepository>(std::make_shared<warehouse::WarehouseRepositoryImpl>(api));
        sl.registerSingleton<inventory::InventoryRepository>(repo);
        navigator = new Navigator;
        navigator->push(PageRoute{{QStringLiteral("/stock"), {}}, [](QWidget *parent) { return new QWidget(parent); }});
        host.setContent(navigator);
        host.resize(800, 1000);
        host.show();
    }
    void TearDown() override {
        // The host lets go of the navigator before it is deleted, and deletions still pending run
        // while the services are registered, as the widgets may use them.
        host.setContent(nullptr);
        delete navigator;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sl.reset();
    }

    // The content of the open sheet of that name, or null.
    QWidget *openSheet(const QString &name) const {
        // A sheet on its way out counts as gone, so a test can wait for null after closing one.
        for (auto *overlay : host.overlays(OverlayHost::Layer::sheet))
            if (auto *sheet = qobject_cast<ModalSheet *>(overlay); sheet && !sheet->isClosing() && sheet->content() &&
                                                                   sheet->content()->objectName() == name)
                return sheet->content();
        return nullptr;
    }
    // Shown or about to be: a widget added to a shown layout appears once events are worked off.
    bool hasText(const QWidget *root, const QString &text) const {
        QCoreApplication::processEvents();
        for (auto *label : root->findChildren<QLabel *>())
            if (label->isVisibleTo(root) && label->text() == text) return true;
        return false;
    }
    // Matches a part of the label's raw text, so markup around the words does not matter.
    bool messageShown(const QString &text) {
        for (auto *card : host.findChildren<AppMessageCard *>())
            for (auto *label : card->findChildren<QLabel *>())
                if (label->text().contains(text)) return true;
        return false;
    }
    int countOf(const QString &method, const QString &pathSuffix) const {
        int n = 0;
        for (const auto &r : standin.requests())
            if (r.method == method && r.path.endsWith(pathSuffix)) ++n;
        return n;
    }
};

} // namespace inventory_testing
