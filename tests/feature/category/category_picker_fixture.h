#pragma once

// The category pickers in a window against the stand-in: the store owner of PP01 signed in, the
// session and settings where the pickers find them, and a manual clock for their timers.

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/services/auth_service.h"
#include "core/utils/app_config.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "seed/category_seed.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "backend.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/manual_refresh_clock.h"
#include "support/screen_window.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <QCoreApplication>
#include <QMap>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace category_picker_testing {

using QueryItems = QMap<QString, QString>;

// PP01's first category (a root with a small tree under it) and the seeded tree's ids.
inline QString storeRootId() { return standin::seed::posSeedId(1, standin::seed::kPosCategoryKind, 1); }
inline QString storeChildId(int number) { return standin::seed::storeChildCategorySeedId(1, number); }
inline QString platformId(int number) { return standin::seed::platformCategorySeedId(number); }

class CategoryPickerTest : public product_testing::SignedInStandin {
protected:
    void SetUp() override {
        sl.reset();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        SignedInStandin::SetUp();
        sl.registerSingleton<AuthService>(session);
        sl.registerSingleton<AppConfig>(std::make_shared<AppConfig>(api->config()));
        host = new OverlayHost;
        page = new QWidget;
        host->setContent(page);
        resize(1440, 900);
        host->show();
        standin.clearRequests();
    }
    void TearDown() override {
        delete host;
        host = nullptr;
        QCoreApplication::processEvents();
        sl.reset();
    }

    void resize(int width, int height) {
        host->resize(width, height);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    // The query of every list request so far, decoded, in the order sent.
    QList<QueryItems> listQueries() const {
        QList<QueryItems> out;
        for (const auto &request : standin.requests()) {
            if (request.method != QLatin1String("GET") || !request.path.endsWith(QLatin1String("/categories"))) continue;
            QueryItems items;
            for (const auto &[key, value] : request.query.queryItems(QUrl::FullyDecoded)) items.insert(key, value);
            out.append(items);
        }
        return out;
    }

    // `count` more of PP01's own categories, newer than the seeded ones ("Shelf 01" newest).
    void addStoreCategories(int count) {
        auto &documents = standin.server().backend().documents();
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("5e1f%1").arg(i, 20, 10, QLatin1Char('0'));
            documents.insertWithId(
                QStringLiteral("pos_categories"),
                {{"_id", id.toStdString()},
                 {"store_id", testing_support::demo::storePhnomPenhId().toStdString()},
                 {"name", QStringLiteral("Shelf %1").arg(i, 2, 10, QLatin1Char('0')).toStdString()},
                 {"category_type", "store"},
                 {"parent_category_id", nullptr},
                 {"ancestors", standin::Json::array()},
                 {"level", 0},
                 {"status", "active"},
                 {"created_at", QStringLiteral("2031-01-01T00:%1:00.000Z").arg(60 - i, 2, 10, QLatin1Char('0')).toStdString()}});
        }
    }

    // The list requests so far, one line each, for failure messages.
    std::string sentText() const {
        QStringList lines;
        for (const QueryItems &query : listQueries()) {
            QStringList pairs;
            for (auto it = query.begin(); it != query.end(); ++it) pairs.append(it.key() + QLatin1Char('=') + it.value());
            lines.append(pairs.join(QLatin1Char('&')));
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    // Runs the event loop, deferred deletions included, until `object` is gone.
    static bool waitGone(const QPointer<QObject> &object) {
        return testing_support::waitUntil([&object] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return object.isNull();
        });
    }

    // Lets the list frame's own timers run out (it may ask for a further page while the rows
    // are laid out), then starts the request log afresh.
    void settleFrame(const std::function<bool()> &settled) {
        for (int round = 0; round < 5; ++round) {
            const qsizetype before = listQueries().size();
            clock->advance(1000);
            testing_support::waitUntil(settled);
            if (listQueries().size() == before) break;
        }
        standin.clearRequests();
    }
    static qsizetype countWith(const QList<QueryItems> &queries, const QString &key) {
        return std::count_if(queries.begin(), queries.end(), [&key](const QueryItems &q) { return q.contains(key); });
    }

    ModalSheet *sheetNamed(const QString &name) const { return testing_support::waitForSheetNamed(host, name); }
    template <class Content>
    Content *contentNamed(const QString &name) const {
        ModalSheet *sheet = sheetNamed(name);
        if (!sheet) return nullptr;
        sheet->finishAnimationForTesting();
        return qobject_cast<Content *>(sheet->content());
    }

    std::shared_ptr<testing_support::ManualRefreshClock> clock = std::make_shared<testing_support::ManualRefreshClock>();
    OverlayHost *host = nullptr;
    QWidget *page = nullptr;
};

} // namespace category_picker_testing
