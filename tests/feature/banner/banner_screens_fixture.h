#pragma once

// The banner screens in a window against the stand-in, signed in as the platform administrator
// (who may manage banners), with the shipped texts and an image picker that answers with the
// files it is given.

#include "core/widgets/app_message.h"
#include "feature/banner/data/banner_repository_impl.h"
#include "feature/banner/presentation/banner_cubit.h"
#include "feature/banner/presentation/banner_form_page.h"
#include "feature/banner/presentation/banners_page.h"
#include "feature/product/product_screens_fixture.h"
#include "marketplace_server.h"
#include "seed/banner_seed.h"
#include "support/djpeg_reader.h"
#include "support/recorded_form.h"

#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

namespace banner_testing {

inline QStringList partNames(const standin::RecordedRequest &request) {
    QStringList names;
    for (const auto &part : testing_support::formPartsOf(request)) names << part.name;
    return names;
}

// Gives the first part with that name. A missing part and an empty one both give an empty string;
// partNames tells them apart.
inline QString partText(const standin::RecordedRequest &request, const QString &name) {
    for (const auto &part : testing_support::formPartsOf(request))
        if (part.name == name) return QString::fromUtf8(part.bytes);
    return {};
}

struct BannerScreens : product_testing::ProductScreens {
    // Holds the pictures a test writes; the directory and its contents are removed along with the
    // fixture.
    QTemporaryDir files;

    void SetUp() override {
        // The base set-up has to come first, because signIn works with its client, session and
        // window.
        ProductScreens::SetUp();
        signIn(testing_support::demo::admin(), std::nullopt);
    }

    // Signs `account` in and rebuilds the window; the banner repository runs on `bannerApi`
    // (the session's own client when null).
    void signIn(const testing_support::demo::Account &account, std::optional<QString> storeId,
                std::shared_ptr<ApiClient> bannerApi = nullptr) {
        // The window goes down before the account changes and comes up after it, so that its pages
        // are built under the new account.
        stopScreens();
        auth::AuthRepositoryImpl authRepo(api);
        testing_support::await(
            session->setAuth(testing_support::await(authRepo.login({account.identifier, account.password, storeId}))));
        startScreens();
        // Has to be in place before a test opens a banner page. The login above always uses `api`,
        // so with another client the rights on screen and the rights on the server can differ.
        sl.registerSingleton<banner::BannerRepository>(std::static_pointer_cast<banner::BannerRepository>(
            std::make_shared<banner::BannerRepositoryImpl>(bannerApi ? bannerApi : api)));
    }

    // A client of its own, signed in as the platform administrator.
    std::shared_ptr<ApiClient> adminClient() {
        auto config = AppConfig::defaults();
        config.apiBaseUrl = standin.baseUrl();
        config.appToken = standin.appToken();
        // The session gets stores of its own in memory, so this login leaves the fixture's
        // `session` as it was.
        auto own = std::make_shared<AuthService>(std::make_shared<testing_support::InMemorySecureStore>(),
                                                 std::make_shared<testing_support::InMemoryPreferences>());
        auto client = std::make_shared<ApiClient>(own, config);
        auth::AuthRepositoryImpl authRepo(client);
        const auto admin = testing_support::demo::admin();
        testing_support::await(own->setAuth(testing_support::await(authRepo.login({admin.identifier, admin.password, std::nullopt}))));
        // The fixture keeps a share of the session, so it lasts for the whole test whatever the
        // client holds.
        ownSessions.push_back(own);
        return client;
    }
    std::vector<std::shared_ptr<AuthService>> ownSessions;

    // The path is matched by substring, so the default part also finds requests for one banner,
    // such as a delete of admin/banners/ followed by an id.
    QList<standin::RecordedRequest> calls(const QString &method, const QString &pathPart = QStringLiteral("admin/banners")) const {
        QList<standin::RecordedRequest> found;
        for (const auto &request : standin.requests())
            if (request.method == method && request.path.contains(pathPart)) found << request;
        return found;
    }
    QList<standin::RecordedRequest> listCalls() const { return calls(QStringLiteral("GET")); }

    banner::BannersPage *openBanners(QSize size = {1440, 900}) {
        // Sized before the page is pushed, so the first layout is already made for this width.
        host->resize(size);
        auto *page = qobject_cast<banner::BannersPage *>(navigator->push(
            PageRoute{{QStringLiteral("/banners"), {}}, [](QWidget *parent) { return new banner::BannersPage(parent); }}));
        EXPECT_TRUE(settled(page));
        return page;
    }
    // Failure counts as settled too, so a test checks the status it wants. A status left from an
    // earlier load also counts, which is why a reload is awaited by its request first.
    static bool settled(banner::BannersPage *page) {
        return testing_support::waitUntil([page] {
            const auto status = page->cubit()->state().status;
            return status == banner::BannerStatus::success || status == banner::BannerStatus::failure;
        });
    }
    // Waits for list request number `before` + 1 and for the list to settle after it.
    std::optional<standin::RecordedRequest> nextListCall(banner::BannersPage *page, qsizetype before) {
        if (!testing_support::waitUntil([&] { return listCalls().size() > before; }) || !settled(page)) return std::nullopt;
        // With one request before, this is index 1, the second request, even if more have arrived
        // since.
        return listCalls().at(before);
    }

    // Null when the page on top is not the banner form.
    banner::BannerFormPage *currentForm() const { return qobject_cast<banner::BannerFormPage *>(navigator->currentPage()); }

    // The seeded banner titled `title`, as the page holds it.
    static std::optional<banner::BannerModel> shownBanner(banner::BannersPage *page, const QString &title) {
        // Returns a copy, which stays valid when a reload replaces the state's list.
        for (const auto &banner : page->cubit()->state().banners)
            if (banner.title == title) return banner;
        return std::nullopt;
    }

    QString writePicture(const QString &name, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        // Without a format argument QImage takes the file type from the suffix of `name`, so the
        // name needs one that Qt can write.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // What the stand-in serves at `url`.
    static QByteArray download(const QString &url) {
        QNetworkAccessManager network;
        // Declared after the manager so that it is destroyed first. The manager is the reply's
        // parent and would otherwise delete it before the unique_ptr does.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        testing_support::waitUntil([&] { return reply->isFinished(); });
        return reply->readAll();
    }

    QStringList messages() const {
        QStringList out;
        // The labels hold rich text, so it is turned into plain text for comparison. A card
        // without the text label is skipped.
        for (auto *card : AppMessageOverlay::of(host)->cards())
            if (auto *label = card->findChild<QLabel *>(QStringLiteral("AppMessageText")))
                out << QTextDocumentFragment::fromHtml(label->text()).toPlainText();
        return out;
    }
};

} // namespace banner_testing
