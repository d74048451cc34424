#pragma once

// The brand screens in a window against the stand-in, signed in as the platform administrator
// (who may manage brands) unless a test signs in as someone else, with the shipped texts, the
// brand module's services in the locator and an image picker that answers with the files it is
// given.

#include "backend.h"
#include "core/widgets/app_message.h"
#include "core/widgets/overlay_host.h"
#include "core/widgets/refresh_bloc.h"
#include "feature/brand/brand_module.h"
#include "feature/brand/data/brand_repository_impl.h"
#include "feature/brand/presentation/brand_bloc.h"
#include "feature/brand/presentation/brand_form_page.h"
#include "feature/brand/presentation/brand_list_page.h"
#include "feature/product/product_screens_fixture.h"
#include "marketplace_server.h"
#include "support/recorded_requests.h"
#include "support/screen_pages.h"
#include "seed/brand_seed.h"
#include "store/document_store.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTextDocumentFragment>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace brand_screens_testing {

struct BrandScreens : product_testing::ProductScreens {
    void SetUp() override {
        ProductScreens::SetUp();
        signInAs(testing_support::demo::admin(), std::nullopt);
    }

    // Signs in as `account` (on `storeId` when given) and rebuilds the window and the locator.
    void signInAs(const testing_support::demo::Account &account, std::optional<QString> storeId) {
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        startScreens();
        brand::registerBrand(sl);
        sl.registerFactory<RefreshBloc>([] { return std::make_shared<RefreshBloc>(); });
        standin.clearRequests();
    }

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }

    QList<standin::RecordedRequest> calls(const QString &method, const QString &suffix) const {
        return testing_support::requestsTo(standin, method, suffix);
    }
    QList<standin::RecordedRequest> listCalls() const { return calls(QStringLiteral("GET"), QStringLiteral("/brands")); }
    static QStringList queryKeys(const standin::RecordedRequest &request) { return testing_support::queryKeys(request); }
    static QString queryValue(const standin::RecordedRequest &request, const QString &key) {
        return testing_support::queryValue(request, key);
    }

    // A verified brand newer than every seeded one whose status no client can read: any page that
    // holds it fails to load as a whole.
    QString addUnreadableBrand() {
        const auto made = documents().create(QStringLiteral("brands"),
                                             {{"name", "Broken Brand"},
                                              {"store_id", standin::seed::platformBrandStoreId().toStdString()},
                                              {"verification_status", "verified"},
                                              {"status", "archived"},
                                              {"category_ids", standin::Json::array()},
                                              {"created_at", "2099-01-01T00:00:00Z"}});
        return QString::fromStdString(made.value("_id", ""));
    }

    // The brand as the client reads it from the first pages of the list.
    brand::Brand listedBrand(const QString &name) {
        brand::BrandRepositoryImpl repository(api);
        for (int page = 1; page <= 4; ++page) {
            brand::BrandListQuery query;
            query.page = page;
            const auto found = testing_support::await(repository.getBrands(query));
            for (const auto &b : found.brands)
                if (b.name == name) return b;
        }
        ADD_FAILURE() << "no listed brand " << name.toStdString();
        return {};
    }

    // Pops the current page and waits until it is deleted.
    bool popUntilGone() { return testing_support::popUntilGone(navigator); }

    QStringList messages() const { return testing_support::shownMessages(host); }
};

// The size djpeg decodes `bytes` to (written to a file in `folder` first); empty when it refuses them.
inline QSize brandJpegSize(const QByteArray &bytes, const QString &folder) {
    QFile stored(folder + QStringLiteral("/stored_logo.jpg"));
    if (!stored.open(QIODevice::WriteOnly) || stored.write(bytes) != bytes.size()) return {};
    stored.close();
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), stored.fileName()});
    const bool decoded = djpeg.waitForFinished(10000) && djpeg.exitStatus() == QProcess::NormalExit && djpeg.exitCode() == 0;
    return decoded ? QImage::fromData(djpeg.readAllStandardOutput(), "PPM").size() : QSize();
}

} // namespace brand_screens_testing
