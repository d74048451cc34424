/*
 * Checks how remote pictures and videos are fetched and shown: which address is asked for, which
 * headers go with it, and what the widget shows on success or failure. The picture and address
 * tests send real requests to StandinServer, with OtherHost as a second origin that reports what
 * reaches it. The tile tests register FakeVideoPlayer, whose playbacks write to one shared
 * FakePlaybackLog and take their outcome from it. A test sets the log's switches before the load
 * they should affect, then waits with waitUntil for the state to settle.
 */
#include "core/platform/plugin_registry.h"
#include "core/platform/video_player.h"
#include "core/services/image_loader.h"
#include "core/widgets/app_network_image.h"
#include "core/widgets/app_video_tile.h"
#include "core/widgets/no_image.h"
#include "core/widgets/video_address_resolver.h"

#include "backend.h"
#include "marketplace_server.h"
#include "routes/router.h"
#include "support/async.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using testing_support::StandinServer;
using testing_support::await;
using testing_support::waitUntil;
namespace demo = testing_support::demo;

namespace {

// A second origin on loopback: records each request's headers and answers one fixed reply.
class OtherHost {
public:
    struct Seen {
        QByteArray path;
        QMap<QByteArray, QByteArray> headers;  // lower-case names
    };

    OtherHost() {
        // No port is given, so the system picks a free one; url() reads it back from the server.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied until it returns null.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                // Each socket has its own buffer, shared with its handler, because a request head
                // may arrive in several pieces.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const auto end = buffer->indexOf("\r\n\r\n");
                    // The blank line ends the request head. Until it has arrived the handler
                    // returns and keeps the bytes for the next readyRead.
                    if (end < 0) return;
                    Seen seen;
                    const auto lines = buffer->left(end).split('\n');
                    // A first line such as "GET /cdn/v.mp4 HTTP/1.1" gives "/cdn/v.mp4" as its
                    // second word. value() yields an empty array instead of failing when a part is
                    // absent.
                    seen.path = lines.value(0).split(' ').value(1);
                    for (qsizetype i = 1; i < lines.size(); ++i) {
                        const auto colon = lines[i].indexOf(':');
                        // Splitting at the line feed leaves a carriage return on each line, which
                        // trimmed() removes. Names are lower-cased so that a test can look up
                        // "authorization" however the client wrote it; a repeated name keeps its
                        // last value.
                        if (colon > 0) seen.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
                    }
                    seen_.append(seen);
                    buffer->clear();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the pending reply bytes are written. The disconnected
                    // signal then deletes the socket, and the buffer goes with its handler.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // The path follows the port directly, so it must begin with "/".
    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path)); }
    const QList<Seen> &seen() const { return seen_; }

    // The default reply is itself a signed-address answer, so a lookup sent to this host gives a
    // result that a test can recognise.
    QByteArray body = R"({"signed_url":"http://127.0.0.1:1/elsewhere.avi"})";

private:
    QTcpServer server_;
    QList<Seen> seen_;
};

// Signs in on the backend object directly instead of over HTTP, so the server's request list stays
// empty and tests can count from zero.
QString sessionToken(StandinServer &server, const demo::Account &account) {
    auto &backend = server.server().backend();
    const auto user = backend.accounts().findUser(account.identifier);
    // Throws because the ASSERT macros need a void function, and because this also runs in a
    // fixture's member initialiser.
    if (!user) throw std::runtime_error("no demo user");
    const auto session = backend.signIn(*user, demo::storePhnomPenhId());
    return QString::fromStdString(session.at("access_token").get<std::string>());
}

// ---- AppNetworkImage ---------------------------------------------------------------------

struct ExtentCase {
    std::optional<double> logical;
    double ratio;
    std::optional<int> expected;
};

TEST(AppNetworkImageDecode, LogicalSizeTimesPixelRatioOnlyForFinitePositiveSizes) {
    const double inf = std::numeric_limits<double>::infinity();
    // The product is rounded to whole pixels: 33.3 x 1.5 = 49.95 gives 50. Zero, negative,
    // infinite, NaN and absent sizes all give no extent, which leaves that axis open.
    const std::vector<ExtentCase> cases{{100.0, 2.0, 200}, {100.0, 1.0, 100}, {33.3, 1.5, 50}, {0.0, 2.0, std::nullopt},
                                        {std::nullopt, 2.0, std::nullopt}, {-4.0, 2.0, std::nullopt},
                                        {inf, 2.0, std::nullopt}, {std::nan(""), 2.0, std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(AppNetworkImage::decodeExtent(c.logical, c.ratio), c.expected)
            << (c.logical ? *c.logical : -1) << " x " << c.ratio;
}

TEST(AppNetworkImageDecode, DecodesAtTheAskedSizeKeepingProportionsForAMissingAxis) {
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    wide.save(&buffer, "PNG");
    // A zero axis is worked out from the other one: the picture is 200 x 100, so width 50 gives
    // height 25, and height 20 gives width 40. A default QSize asks for neither axis and keeps the
    // full size.
    EXPECT_EQ(ImageLoader::decode(png, QSize(50, 0)).size(), QSize(50, 25));
    EXPECT_EQ(ImageLoader::decode(png, QSize(0, 20)).size(), QSize(40, 20));
    EXPECT_EQ(ImageLoader::decode(png, QSize()).size(), QSize(200, 100));
    EXPECT_TRUE(ImageLoader::decode("garbage", QSize()).isNull());
}

class AppNetworkImageTest : public ::testing::Test {
protected:
    // The loader is one instance for the whole process. Without clearing, a picture loaded by an
    // earlier test could come from the cache and upset the phase and request-count checks.
    void SetUp() override { ImageLoader::instance().clear(); }
    void TearDown() override { ImageLoader::instance().clear(); }
    QString url(const QString &path) const { return server.baseUrl().resolved(QUrl(path)).toString(); }

    StandinServer server;
};

TEST_F(AppNetworkImageTest, EmptyUrlShowsTheErrorWidgetOrNoImageWithoutARequest) {
    AppNetworkImage plain(QString{});
    // Checked right after construction, with no wait: an empty url fails at once, and no
    // placeholder is made.
    EXPECT_EQ(plain.phase(), AppNetworkImage::Phase::failed);
    auto *mark = qobject_cast<NoImage *>(plain.errorWidget());
    ASSERT_NE(mark, nullptr);
    // Without a custom error widget and without a given size, the fallback mark is 80 x 80.
    EXPECT_EQ(mark->size(), QSize(80, 80));
    EXPECT_EQ(plain.placeholderWidget(), nullptr);

    auto *custom = new QLabel(QStringLiteral("none"));
    AppNetworkImage withError(QString{}, {.errorWidget = custom});
    EXPECT_EQ(withError.errorWidget(), custom);
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(AppNetworkImageTest, ShimmersWhileLoadingFadesInFromTheNetworkAndNotFromTheCache) {
    AppNetworkImage first(url(QStringLiteral("media/images/demo_image.png")), {.width = 40.0, .height = 20.0});
    first.show();
    // Nothing has waited for the reply yet, so the widget must still be in its loading phase here.
    EXPECT_EQ(first.phase(), AppNetworkImage::Phase::loading);
    ASSERT_NE(first.placeholderWidget(), nullptr);
    EXPECT_EQ(first.placeholderWidget()->objectName(), QStringLiteral("ShimmerBox"));
    EXPECT_TRUE(first.placeholderWidget()->isVisible());
    EXPECT_EQ(first.placeholderWidget()->size(), QSize(40, 20));

    ASSERT_TRUE(waitUntil([&] { return first.phase() != AppNetworkImage::Phase::loading; }));
    ASSERT_EQ(first.phase(), AppNetworkImage::Phase::loaded);
    // The decode size follows the screen: at a ratio of 2, the 40 x 20 box needs an 80 x 40
    // picture. Reading the ratio from the widget keeps the test valid on other displays.
    const double ratio = first.devicePixelRatioF();
    EXPECT_EQ(first.decodeSize(), QSize(std::lround(40 * ratio), std::lround(20 * ratio)));
    EXPECT_EQ(first.image().size(), first.decodeSize());
    EXPECT_FALSE(first.placeholderWidget()->isVisible());
    // Looked at straight after the phase changes, while the fade still runs; the wait below lets
    // it end at full opacity.
    EXPECT_TRUE(first.isFading());
    EXPECT_LT(first.opacity(), 1.0);
    ASSERT_TRUE(waitUntil([&] { return !first.isFading(); }, std::chrono::seconds(2)));
    EXPECT_DOUBLE_EQ(first.opacity(), 1.0);
    EXPECT_EQ(server.requestCount(QStringLiteral("media/images/demo_image.png")), 1);
    // Pictures never carry a token.
    EXPECT_FALSE(server.requests().last().headers.contains(QStringLiteral("authorization")));

    // The same url at the same size is already decoded in the loader, so this widget is loaded as
    // soon as it is built. It skips the fade, and the request count stays at 1.
    AppNetworkImage cached(url(QStringLiteral("media/images/demo_image.png")), {.width = 40.0, .height = 20.0});
    EXPECT_EQ(cached.phase(), AppNetworkImage::Phase::loaded);
    EXPECT_FALSE(cached.isFading());
    EXPECT_DOUBLE_EQ(cached.opacity(), 1.0);
    EXPECT_EQ(server.requestCount(QStringLiteral("media/images/demo_image.png")), 1);
}

TEST_F(AppNetworkImageTest, NotFoundAndBytesThatAreNoPictureShowTheFallback) {
    // Covers a missing file, a plain 404 status, and a 200 whose bytes cannot be decoded. The last
    // one shows that a good status alone does not count as loaded.
    for (const QString &path : {QStringLiteral("media/images/missing.png"), QStringLiteral("test/status/404"),
                               QStringLiteral("test/status/200?body=garbage")}) {
        auto *custom = new QLabel(QStringLiteral("broken"));
        AppNetworkImage withError(url(path), {.width = 30.0, .errorWidget = custom});
        // Each path is tried by two widgets, one with its own error widget and one that falls back
        // to NoImage.
        AppNetworkImage plain(url(path));
        withError.show();
        plain.show();
        ASSERT_TRUE(waitUntil([&] {
            return withError.phase() != AppNetworkImage::Phase::loading && plain.phase() != AppNetworkImage::Phase::loading;
        })) << path.toStdString();
        EXPECT_EQ(withError.phase(), AppNetworkImage::Phase::failed) << path.toStdString();
        EXPECT_TRUE(custom->isVisible()) << path.toStdString();
        EXPECT_EQ(plain.phase(), AppNetworkImage::Phase::failed);
        EXPECT_TRUE(qobject_cast<NoImage *>(plain.errorWidget()) && plain.errorWidget()->isVisible());
        EXPECT_FALSE(plain.placeholderWidget()->isVisible());
    }
}

// ---- Video addresses ---------------------------------------------------------------------

TEST(VideoAddressResolverTest, StoredPathsBecomeAddressesUnderTheApiBase) {
    // The base has a query of its own, which the built addresses must keep: region=kh comes first,
    // then the path's own parameters.
    const VideoAddressResolver resolver(QUrl(QStringLiteral("https://api.example.test/api/v1/?region=kh")), std::nullopt);
    // A "store/" path is put under images/videos/file/ and gets expires_in=600. toString() shows
    // the space in readable form.
    EXPECT_EQ(resolver.resolveNetworkUri(QStringLiteral("store/PP01/videos/a b.mp4"))->toString(),
              QStringLiteral("https://api.example.test/api/v1/images/videos/file/store/PP01/videos/a b.mp4?region=kh&expires_in=600"));
    // An expires_in already in the path wins: 60 stays and no second value of 600 is added.
    EXPECT_EQ(resolver.resolveNetworkUri(QStringLiteral("images/videos/file/x.mp4?expires_in=60&q=1"))->toString(),
              QStringLiteral("https://api.example.test/api/v1/images/videos/file/x.mp4?region=kh&expires_in=60&q=1"));
    EXPECT_EQ(resolver.resolveNetworkUri(QStringLiteral("images/videos/file/x.mp4"))->toString(),
              QStringLiteral("https://api.example.test/api/v1/images/videos/file/x.mp4?region=kh&expires_in=600"));
    // A relative path outside the two known prefixes gives no address at all.
    EXPECT_FALSE(resolver.resolveNetworkUri(QStringLiteral("videos/x.mp4")));

    // Without a token nothing is asked: the address itself, a leading "/" allowed.
    EXPECT_EQ(await(resolver.resolvePlayableUriFromUrl(QStringLiteral("/store/PP01/v.mp4")))->path(),
              QStringLiteral("/api/v1/images/videos/file/store/PP01/v.mp4"));
    // In turn: a scheme that is not http or https, an unknown relative path, text that is not a
    // valid url, and an address without a host.
    for (const char *unusable : {"ftp://api.example.test/v.mp4", "videos/v.mp4", "http://[::1", "mailto:a@b.c"})
        EXPECT_FALSE(await(resolver.resolvePlayableUriFromUrl(QString::fromLatin1(unusable)))) << unusable;
}

TEST(VideoAddressResolverTest, TheTokenGoesOnlyToTheApiOrigin) {
    const QUrl base(QStringLiteral("http://127.0.0.1:8080/api/v1/"));
    // The spaces around the token must be trimmed, or the header would not equal "Bearer abc".
    const VideoAddressResolver plain(base, QStringLiteral("  abc  "));
    const HttpHeaders bearer{{"Authorization", "Bearer abc"}};
    EXPECT_EQ(plain.httpHeaders(QUrl(QStringLiteral("http://127.0.0.1:8080/api/v1/images/videos/file/a"))), bearer);
    // The origin decides, not the path: an address outside /api/v1/ on the same scheme, host and
    // port still gets the token.
    EXPECT_EQ(plain.httpHeaders(QUrl(QStringLiteral("http://127.0.0.1:8080/elsewhere"))), bearer);
    // Host, port and scheme must all match. The last address has no port, which means 80 for http
    // and so differs from 8080.
    for (const char *other : {"http://127.0.0.2:8080/a", "http://127.0.0.1:8081/a", "https://127.0.0.1:8080/a",
                              "http://evil.test/a", "http://127.0.0.1/a"})
        EXPECT_TRUE(plain.httpHeaders(QUrl(QString::fromLatin1(other))).isEmpty()) << other;
    // A token that already starts with "Bearer " must not get the prefix twice.
    EXPECT_EQ(VideoAddressResolver(base, QStringLiteral("Bearer abc")).httpHeaders(base), bearer);
    EXPECT_TRUE(VideoAddressResolver(base, std::nullopt).httpHeaders(base).isEmpty());
    EXPECT_TRUE(VideoAddressResolver(base, QStringLiteral("  ")).httpHeaders(base).isEmpty());
    // An empty base has no origin to match, so no address gets the token.
    EXPECT_TRUE(VideoAddressResolver(QUrl(), QStringLiteral("abc")).httpHeaders(base).isEmpty());
    // Default ports count as the same origin.
    EXPECT_EQ(VideoAddressResolver(QUrl(QStringLiteral("https://api.test/api/v1/")), QStringLiteral("t"))
                  .httpHeaders(QUrl(QStringLiteral("https://api.test:443/x"))),
              (HttpHeaders{{"Authorization", "Bearer t"}}));
}

TEST(VideoAddressResolverTest, SignedAddressIsReadFromTextOrTheKnownFields) {
    // A "data" object is read before the fields beside it, so f.mp4 wins over top.mp4. Null and
    // non-string fields are passed over, as with "url":5, but the first text found decides: an ftp
    // address in "url" gives no answer even though a usable signed_url follows. Lists, markup and
    // blank bodies give none either.
    const std::vector<std::pair<const char *, const char *>> cases{
        {R"("http://a.test/v.mp4")", "http://a.test/v.mp4"},
        {R"({"url":"  https://a.test/u.mp4  "})", "https://a.test/u.mp4"},
        {R"({"data":"http://a.test/d.mp4"})", "http://a.test/d.mp4"},
        {R"({"success":true,"data":{"signed_url":"http://a.test/s.mp4"}})", "http://a.test/s.mp4"},
        {R"({"data":{"signedUrl":"http://a.test/c.mp4"}})", "http://a.test/c.mp4"},
        {R"({"data":{"signed_url":null,"signedUrl":"http://a.test/n.mp4"}})", "http://a.test/n.mp4"},
        {R"({"data":{"file_url":"http://a.test/f.mp4"},"signed_url":"http://a.test/top.mp4"})", "http://a.test/f.mp4"},
        {R"({"url":5,"fileUrl":"http://a.test/t.mp4"})", "http://a.test/t.mp4"},
        {R"({"url":"ftp://a.test/x.mp4","signed_url":"http://a.test/later.mp4"})", nullptr},
        {R"({"url":"   "})", nullptr},
        {R"([ "http://a.test/list.mp4" ])", nullptr},
        {"<html>signed</html>", nullptr},
        {"   ", nullptr},
        {R"({"data":{"id":1}})", nullptr}};
    for (const auto &[body, expected] : cases) {
        const auto answer = VideoAddressResolver::signedAddressFromBody(QByteArray(body));
        // The address is read only after the ASSERT, since dereferencing an empty optional is
        // undefined.
        if (expected) {
            ASSERT_TRUE(answer) << body;
            EXPECT_EQ(answer->toString(), QString::fromLatin1(expected)) << body;
        } else {
            EXPECT_FALSE(answer) << body;
        }
    }
}

class VideoAddressStandinTest : public ::testing::Test {
protected:
    StandinServer server;
    OtherHost other;
    // Must stay below server: members are initialised in order of declaration, and the token comes
    // from that server's backend.
    QString token = sessionToken(server, demo::seller());
};

TEST_F(VideoAddressStandinTest, StoredPathWithATokenPlaysTheSignedAddressTheStandinGives) {
    const VideoAddressResolver resolver(server.baseUrl(), token);
    const auto address = await(resolver.resolvePlayableUriFromUrl(QStringLiteral("store/PP01/videos/demo_video.avi")));
    ASSERT_TRUE(address);
    // The path differs from the one asked for, which shows that the address came from the lookup's
    // answer and was not built locally.
    EXPECT_EQ(address->path(), QStringLiteral("/api/v1/media/signed/demo_video.avi"));
    EXPECT_TRUE(QUrlQuery(*address).hasQueryItem(QStringLiteral("sig")));

    ASSERT_EQ(server.requestCount(QStringLiteral("images/videos/file/store/PP01/videos/demo_video.avi")), 1);
    // Read before the second resolve below, which adds a request of its own and would change
    // last().
    const auto lookup = server.requests().last();
    EXPECT_EQ(lookup.headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer ") + token);
    EXPECT_EQ(lookup.headers.value(QStringLiteral("accept")), QStringLiteral("application/json, text/plain, */*"));

    // An unknown file gets a 404 envelope: the unsigned address is played.
    const auto fallback = await(resolver.resolvePlayableUriFromUrl(QStringLiteral("store/PP01/videos/none.avi")));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->path(), QStringLiteral("/api/v1/images/videos/file/store/PP01/videos/none.avi"));
    EXPECT_EQ(QUrlQuery(*fallback).queryItemValue(QStringLiteral("expires_in")), QStringLiteral("600"));
}

TEST_F(VideoAddressStandinTest, AnotherHostGetsNoTokenAndALookupOnlyForVideoFilePaths) {
    const VideoAddressResolver resolver(server.baseUrl(), token);

    // This path lacks images/videos/file/, so the address is returned as it is and the other host
    // is not contacted.
    const QUrl plainVideo = other.url(QStringLiteral("/cdn/v.mp4"));
    EXPECT_EQ(await(resolver.resolvePlayableUriFromUrl(plainVideo.toString())), plainVideo);
    EXPECT_TRUE(other.seen().isEmpty());
    EXPECT_TRUE(resolver.httpHeaders(plainVideo).isEmpty());

    // A video file path does start a lookup, even on another host, but without the token. The
    // reply's signed address is then used.
    const QUrl fileVideo = other.url(QStringLiteral("/images/videos/file/v.mp4"));
    const auto answer = await(resolver.resolvePlayableUriFromUrl(fileVideo.toString()));
    ASSERT_EQ(other.seen().size(), 1);
    EXPECT_FALSE(other.seen().first().headers.contains("authorization"));
    EXPECT_EQ(answer, QUrl(QStringLiteral("http://127.0.0.1:1/elsewhere.avi")));
}

TEST_F(VideoAddressStandinTest, RedirectsOfTheTokenedLookupStayOnTheApiOrigin) {
    // The other host listens on its own port, so this address is outside the API origin.
    const QUrl outside = other.url(QStringLiteral("/images/videos/file/stolen"));
    const QString inside = server.baseUrl().resolved(QUrl(QStringLiteral("test/status/200"))).path() +
                           QStringLiteral("?body=%7B%22url%22%3A%22http%3A%2F%2Fa.test%2Fok.mp4%22%7D");
    auto &router = server.server().router();
    router.add(QStringLiteral("GET"), QStringLiteral("test/redirect/out"), standin::Access::of(standin::Caller::none),
               [outside](const standin::Request &) {
                   auto reply = standin::Reply::raw(302, {}, "text/plain");
                   reply.headers.append({"Location", outside.toEncoded()});
                   return reply;
               });
    router.add(QStringLiteral("GET"), QStringLiteral("test/redirect/in"), standin::Access::of(standin::Caller::none),
               [inside](const standin::Request &) {
                   auto reply = standin::Reply::raw(302, {}, "text/plain");
                   reply.headers.append({"Location", inside.toUtf8()});
                   return reply;
               });

    const VideoAddressResolver resolver(server.baseUrl(), token);
    // A redirect that leaves the origin ends the lookup without an answer. The empty list on the
    // next line shows that the target was not even asked.
    EXPECT_FALSE(await(resolver.tryResolveJsonUrl(server.baseUrl().resolved(QUrl(QStringLiteral("test/redirect/out"))))));
    EXPECT_TRUE(other.seen().isEmpty());

    EXPECT_EQ(await(resolver.tryResolveJsonUrl(server.baseUrl().resolved(QUrl(QStringLiteral("test/redirect/in"))))),
              QUrl(QStringLiteral("http://a.test/ok.mp4")));
    // The last request is the redirect's target, so the token must still be there after the hop
    // within the origin.
    EXPECT_EQ(server.requests().last().headers.value(QStringLiteral("authorization")), QStringLiteral("Bearer ") + token);
}

// ---- AppVideoTile ------------------------------------------------------------------------

struct FakePlaybackLog {
    // opened and headers grow together in open(), so the same index in both belongs to the same
    // playback.
    QList<QUrl> opened;
    QList<HttpHeaders> headers;
    // Counts destroyed playbacks, which is how tests see that a tile has let go of one.
    int released = 0;
    // What the next initialize does: nullopt succeeds, a text throws it.
    std::optional<QString> failWith;
    // While this is set, initialize() waits until releaseHeld turns true, so a test can look at
    // the loading state.
    bool holdInitialize = false;
    bool releaseHeld = false;
    QSize videoSize{320, 160};
};

class FakePlayback final : public VideoPlayback {
public:
    // The log is shared because tests still read it after the playback is gone.
    explicit FakePlayback(std::shared_ptr<FakePlaybackLog> log) : log_(std::move(log)), view_(new QWidget) {}
    ~FakePlayback() override {
        ++log_->released;
        // A parent widget may have deleted the view first. The QPointer is null then, and deleting
        // null does nothing.
        delete view_.data();
    }
    QCoro::Task<> initialize() override {
        // The log and the failure are copied into the coroutine before it can suspend, so nothing
        // after the wait goes through this. A failWith changed during the wait does not affect the
        // call already running.
        auto log = log_;
        const auto failure = log->failWith;
        if (log->holdInitialize) {
            // The log is passed as a parameter, not captured: parameters are copied into the
            // coroutine's frame, while captures live in the lambda object, which is gone after
            // this statement.
            auto waiting = [](std::shared_ptr<FakePlaybackLog> l) -> QCoro::Task<> {
                while (!l->releaseHeld) {
                    QTimer timer;
                    timer.setSingleShot(true);
                    // Looks again every 5 ms and gives control back to the event loop in between.
                    timer.start(5);
                    co_await timer;
                }
            }(log);
            co_await std::move(waiting);
        }
        // Thrown inside a coroutine, so the error reaches whoever awaits the task, not the code
        // that merely calls initialize().
        if (failure) throw std::runtime_error(failure->toStdString());
    }
    QWidget *view() override { return view_; }
    void play() override { playing_ = true; }
    void pause() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    QSize videoSize() const override { return log_->videoSize; }
    // 65.4 seconds, so that the label's handling of a part of a second is covered as well.
    std::optional<std::chrono::milliseconds> duration() const override { return std::chrono::milliseconds(65'400); }

private:
    std::shared_ptr<FakePlaybackLog> log_;
    QPointer<QWidget> view_;
    bool playing_ = false;
};

class FakeVideoPlayer final : public VideoPlayer {
public:
    std::unique_ptr<VideoPlayback> open(QUrl source, HttpHeaders headers) override {
        log->opened << source;
        log->headers << headers;
        // Each playback gets the player's own log, so a retry or a new url adds to the same
        // record.
        return std::make_unique<FakePlayback>(log);
    }
    std::shared_ptr<FakePlaybackLog> log = std::make_shared<FakePlaybackLog>();
};

class AppVideoTileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be registered before a test builds its tile, since the tile gets its player from
        // this registry.
        PluginRegistry::instance().set<VideoPlayer>(player);
    }
    void TearDown() override {
        // The registry outlives the fixture, so the fake is replaced and does not stay in place
        // for later tests.
        PluginRegistry::instance().set<VideoPlayer>(std::make_shared<UnavailableVideoPlayer>());
    }
    static bool settled(const AppVideoTile &tile) { return !tile.isLoading(); }

    StandinServer server;
    std::shared_ptr<FakeVideoPlayer> player = std::make_shared<FakeVideoPlayer>();
    // A reference to the player's own pointer, so player must be declared first.
    std::shared_ptr<FakePlaybackLog> &log = player->log;
};

TEST_F(AppVideoTileTest, AFileIsPlayedInsteadOfTheUrlWithoutAnyRequest) {
    // Url, file and token are all given: the file must win, and the token must not go along with a
    // local address.
    AppVideoTile tile({.url = QStringLiteral("store/PP01/videos/demo_video.avi"), .file = QStringLiteral("/tmp/clips/intro.mp4"),
                       .accessToken = sessionToken(server, demo::seller()), .apiBaseUrl = server.baseUrl()});
    ASSERT_TRUE(waitUntil([&] { return settled(tile); }));
    ASSERT_EQ(log->opened.size(), 1);
    EXPECT_EQ(log->opened.first(), QUrl::fromLocalFile(QStringLiteral("/tmp/clips/intro.mp4")));
    EXPECT_TRUE(log->headers.first().isEmpty());
    EXPECT_NE(tile.player(), nullptr);
    EXPECT_FALSE(tile.error());
    EXPECT_EQ(tile.labelText(), QStringLiteral("intro.mp4"));
    EXPECT_EQ(server.requests().size(), 0);
    // The box takes the video's proportions once it is loaded.
    EXPECT_EQ(tile.heightForWidth(320), 160);
}

TEST_F(AppVideoTileTest, MissingAndUnusableSourcesShowTheirErrorWithoutAPlayer) {
    // No url and a blank one count as a missing source. A wrong scheme and an unknown relative
    // path count as an invalid url.
    const std::vector<std::tuple<std::optional<QString>, VideoTileErrorType, QString>> cases{
        {std::nullopt, VideoTileErrorType::missingSource, QStringLiteral("Missing video source")},
        {QStringLiteral("   "), VideoTileErrorType::missingSource, QStringLiteral("Missing video source")},
        {QStringLiteral("ftp://127.0.0.1/v.mp4"), VideoTileErrorType::invalidUrl, QStringLiteral("Invalid video URL")},
        {QStringLiteral("videos/v.mp4"), VideoTileErrorType::invalidUrl, QStringLiteral("Invalid video URL")}};
    for (const auto &[url, kind, text] : cases) {
        AppVideoTile tile({.url = url, .apiBaseUrl = server.baseUrl()});
        tile.resize(320, 180);
        tile.show();
        ASSERT_TRUE(waitUntil([&] { return settled(tile); }));
        ASSERT_TRUE(tile.error());
        EXPECT_EQ(tile.error()->kind, kind);
        EXPECT_EQ(tile.errorText(), text);
        EXPECT_EQ(tile.findChild<QLabel *>(QStringLiteral("video_tile_error_text"))->text(), text);
        EXPECT_EQ(tile.findChild<QPushButton *>(QStringLiteral("video_tile_retry"))->text(), QStringLiteral("Retry"));
        EXPECT_EQ(tile.heightForWidth(320), 180);  // 16:9 before a video is loaded
    }
    // Checked after all the cases: none of them got as far as opening a player.
    EXPECT_TRUE(log->opened.isEmpty());
}

TEST_F(AppVideoTileTest, AFailingPlayerShowsItsTextAndRetryLoadsAgain) {
    log->failWith = QStringLiteral("Exception: codec missing");
    AppVideoTile tile({.url = QStringLiteral("http://127.0.0.1:1/clip.mp4"), .apiBaseUrl = server.baseUrl()});
    tile.resize(320, 180);
    tile.show();
    ASSERT_TRUE(waitUntil([&] { return settled(tile); }));
    ASSERT_TRUE(tile.error());
    // The leading "Exception: " is dropped from the thrown text, and errorText() then puts its own
    // words in front of the rest.
    EXPECT_EQ(*tile.error(), (VideoTileError{VideoTileErrorType::loadFailed, QStringLiteral("codec missing")}));
    EXPECT_EQ(tile.errorText(), QStringLiteral("Failed to load video: codec missing"));
    EXPECT_EQ(tile.player(), nullptr);
    // The playback that failed is destroyed at once and not kept for the retry.
    EXPECT_EQ(log->released, 1);
    EXPECT_TRUE(log->headers.first().isEmpty());  // another host: no token even if one were given

    log->failWith.reset();
    // Without the hold, the second load could end before the loading state below is checked.
    log->holdInitialize = true;
    auto *retry = tile.findChild<QPushButton *>(QStringLiteral("video_tile_retry"));
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(tile.isLoading());
    EXPECT_FALSE(tile.error());
    EXPECT_TRUE(tile.findChild<QWidget *>(QStringLiteral("video_tile_progress"))->isVisible());
    log->releaseHeld = true;
    ASSERT_TRUE(waitUntil([&] { return settled(tile); }));
    // The retry opens a new playback instead of initialising the failed one again.
    EXPECT_EQ(log->opened.size(), 2);
    EXPECT_NE(tile.player(), nullptr);
    EXPECT_FALSE(tile.error());
}

TEST_F(AppVideoTileTest, TapTogglesPlaybackAndThePillShowsDurationAndName) {
    bool fullscreen = false;
    // The callback refers to the local flag, which is declared first and so outlives the tile.
    AppVideoTile tile({.url = QStringLiteral("http://127.0.0.1:1/media/My_Clip.mp4"), .onFullscreen = [&] { fullscreen = true; },
                       .apiBaseUrl = server.baseUrl()});
    tile.resize(320, 180);
    tile.show();
    ASSERT_TRUE(waitUntil([&] { return settled(tile) && tile.player(); }));
    auto *play = tile.findChild<QWidget *>(QStringLiteral("video_tile_play"));
    EXPECT_TRUE(play->isVisible());
    // 65,400 ms is one minute and five seconds; the remaining 0.4 s is not shown.
    EXPECT_EQ(tile.findChild<QLabel *>(QStringLiteral("video_tile_duration"))->text(), QStringLiteral("01:05"));
    EXPECT_EQ(tile.findChild<QLabel *>(QStringLiteral("video_tile_label_text"))->text(), QStringLiteral("My_Clip.mp4"));

    auto *tap = tile.findChild<QWidget *>(QStringLiteral("video_tile_tap_area"));
    QTest::mouseClick(tap, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(tile.player()->isPlaying());
    // The play mark is visible only while paused, so each tap must flip both the playback and the
    // mark.
    EXPECT_FALSE(play->isVisible());
    QTest::mouseClick(tap, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(tile.player()->isPlaying());
    EXPECT_TRUE(play->isVisible());

    QTest::mouseClick(tile.findChild<QPushButton *>(QStringLiteral("video_tile_fullscreen")), Qt::LeftButton);
    EXPECT_TRUE(fullscreen);

    // Minutes are not carried into hours: 3,725 s is 62 x 60 + 5, shown as 62:05.
    EXPECT_EQ(AppVideoTile::formatDuration(3'725'000), QStringLiteral("62:05"));
    EXPECT_EQ(AppVideoTile::formatDuration(4'000), QStringLiteral("00:04"));
}

TEST_F(AppVideoTileTest, StoredPathWithATokenPlaysTheSignedAddressOnTheApiHost) {
    const QString token = sessionToken(server, demo::seller());
    AppVideoTile tile(
        {.url = QStringLiteral("/store/PP01/videos/demo_video.avi"), .accessToken = token, .apiBaseUrl = server.baseUrl()});
    ASSERT_TRUE(waitUntil([&] { return settled(tile); }));
    ASSERT_EQ(log->opened.size(), 1);
    EXPECT_EQ(log->opened.first().path(), QStringLiteral("/api/v1/media/signed/demo_video.avi"));
    // The signed address is on the API origin, so the player gets the token along with it.
    EXPECT_EQ(log->headers.first(), (HttpHeaders{{"Authorization", "Bearer " + token.toUtf8()}}));

    // A new url releases the old player and loads again.
    tile.setUrl(QStringLiteral("http://127.0.0.1:1/other.mp4"));
    // The count is needed too: a settled tile alone could still be showing the first video.
    ASSERT_TRUE(waitUntil([&] { return settled(tile) && log->opened.size() == 2; }));
    EXPECT_EQ(log->released, 1);
    // The new address is on another origin, so the token the tile still holds is not sent with it.
    EXPECT_TRUE(log->headers.last().isEmpty());
}

TEST_F(AppVideoTileTest, APlayerThatFinishesAfterTheTileIsGoneIsReleasedAtOnce) {
    log->holdInitialize = true;
    auto tile = std::make_unique<AppVideoTile>(
        AppVideoTile::Options{.url = QStringLiteral("http://127.0.0.1:1/v.mp4"), .apiBaseUrl = server.baseUrl()});
    // Waits until the playback is open and held in initialize(), so the tile goes away in the
    // middle of a load.
    ASSERT_TRUE(waitUntil([&] { return log->opened.size() == 1; }));
    tile.reset();
    // The suspended load still owns the playback, so destroying the tile does not release it yet.
    EXPECT_EQ(log->released, 0);
    log->releaseHeld = true;
    // Once initialize() ends, the load finds no tile to give the playback to and must drop it,
    // which the log counts.
    ASSERT_TRUE(waitUntil([&] { return log->released == 1; }));
}

} // namespace
