#pragma once

// What the console and customer-card tests add to the coin stand-in: the shipped texts, the coin
// repository in the locator, a shown window with a navigator, and the sheets, messages and
// requests on show.

#include "coin_fixture.h"

#include "core/di/service_locator.h"
#include "core/i18n/i18n.h"
#include "core/network/api_client.h"
#include "core/routing/navigator.h"
#include "core/services/auth_service.h"
#include "core/services/device_id_service.h"
#include "core/utils/app_config.h"
#include "core/utils/json.h"
#include "core/widgets/modal_sheet.h"
#include "core/widgets/overlay_host.h"
#include "feature/auth/data/auth_repository_impl.h"
#include "feature/coin/data/coin_repository_impl.h"
#include "feature/coin/domain/coin_repository.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/in_memory_preferences.h"
#include "support/in_memory_secure_store.h"
#include "support/local_time_zone.h"
#include "support/screen_pages.h"
#include "support/shipped_texts.h"
#include "support/standin_fixture.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace coin_screen_testing {

struct CoinScreenStandin : coin_testing::CoinStandin {
    testing_support::LocalTimeZone zone{"Asia/Phnom_Penh"};
    OverlayHost *host = nullptr;
    Navigator *navigator = nullptr;

    void SetUp() override {
        CoinStandin::SetUp();
        Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
        Localization::instance().setTexts(QStringLiteral("km"), testing_support::readShippedTexts(QStringLiteral("km")));
        Localization::instance().setLanguage(QStringLiteral("en"));
        sl.reset();
        // The client is copied into the factory, which runs later, when the repository is first
        // asked for. The locator is reset just before, so no registration from an earlier test
        // remains.
        const auto client = api;
        sl.registerLazySingleton<coin::CoinRepository>([client] { return std::make_shared<coin::CoinRepositoryImpl>(client); });
    }
    void TearDown() override {
        // The navigator was handed to the window as its content, so it is only set to null here
        // and not deleted.
        delete host;
        host = nullptr;
        navigator = nullptr;
        QCoreApplication::processEvents();
        sl.reset();
        Localization::instance().setLanguage(QStringLiteral("en"));
        Localization::instance().setTexts(QStringLiteral("en"), Json::object());
        Localization::instance().setTexts(QStringLiteral("km"), Json::object());
        CoinStandin::TearDown();
    }
    // A shown window of `size` with a navigator on a first page.
    void openWindow(QSize size) {
        // Deleting null does nothing, so the first call needs no check; a later call replaces the
        // earlier window.
        delete host;
        host = new OverlayHost;
        navigator = new Navigator;
        navigator->setRouteGenerator([](const RouteSettings &settings) {
            return PageRoute{settings, [](QWidget *parent) { return new QWidget(parent); }};
        });
        host->setContent(navigator);
        host->resize(size);
        host->show();
        navigator->pushNamed(QStringLiteral("/"));
    }
    static void settle() {
        // Layouts are brought up to date first, then ordinary events run. Objects marked with
        // deleteLater are removed by name of their event, because processEvents alone does not
        // deliver it. The last pass handles what those deletions posted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static void click(QWidget *widget) {
        // A missing widget ends this helper but not the calling test, which goes on after the
        // recorded failure.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton);
        settle();
    }
    ModalSheet *openSheet() const {
        // A sheet that is on its way out can still be among the window's children, so closing ones
        // are passed over.
        for (auto *sheet : host->findChildren<ModalSheet *>())
            if (!sheet->isClosing()) return sheet;
        return nullptr;
    }
    QStringList messages() const { return testing_support::shownMessages(host); }
    // The requests that reached the stand-in at a path holding `part`.
    QList<standin::RecordedRequest> requestsTo(const QString &suffix, const QString &method = {}) const {
        QList<standin::RecordedRequest> out;
        for (const auto &r : standin.requests())
            if (r.path.contains(suffix) && (method.isEmpty() || r.method == method)) out << r;
        return out;
    }
    static Json bodyOf(const standin::RecordedRequest &request) { return Json::parse(request.body.toStdString()); }
};

} // namespace coin_screen_testing
