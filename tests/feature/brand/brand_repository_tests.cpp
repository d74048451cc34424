#include "brand_standin_fixture.h"

#include "marketplace_server.h"
#include "backend.h"
#include "seed/brand_seed.h"
#include "store/document_store.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using namespace brand_testing;

struct BrandRepositoryTest : BrandStandinTest {
    // GoogleTest builds a new fixture for each test, and the folder is removed with it, so files
    // of one test do not reach another.
    QTemporaryDir files;

    // Writes a real one-colour JPEG, so that an upload holds bytes a decoder accepts. A failed
    // save marks the test as failed but still returns the path.
    QString jpegFile(const QString &name, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 90));
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }
    // The bytes the stand-in serves at `url`, fetched like any picture on screen.
    QByteArray fetched(const QString &url) {
        QNetworkAccessManager network;
        // Declared after the manager, so the reply is destroyed first. get() only starts the
        // transfer; reading before it has finished could return part of the picture.
        std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(waitUntil([&reply] { return reply->isFinished(); }));
        return reply->readAll();
    }
    // The picture's size as djpeg decodes it; none when djpeg refuses the bytes.
    std::optional<QSize> repositoryDjpegSize(const QByteArray &bytes) {
        const QString path = files.filePath(QStringLiteral("served.jpg"));
        QFile out(path);
        // A short write counts as a failure, since djpeg would otherwise judge a cut-off file.
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return std::nullopt;
        // Closing flushes the buffer; djpeg is another process and might otherwise read a file
        // that still lacks bytes.
        out.close();
        QProcess djpeg;
        djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path});
        // The wait of at most ten seconds also returns false when the program cannot be started,
        // so a machine without djpeg gives no size.
        if (!djpeg.waitForFinished(10000) || djpeg.exitStatus() != QProcess::NormalExit || djpeg.exitCode() != 0)
            return std::nullopt;
        // The output opens with a short text header: a 48 by 32 colour picture starts with the
        // lines "P6" and "48 32", which become QSize(48, 32). Pixel bytes may contain newlines
        // too, but only the first two pieces are used. A grey picture starts with "P5" and gives
        // no size.
        const QList<QByteArray> lines = djpeg.readAllStandardOutput().left(64).split('\n');
        if (lines.size() < 2 || lines.at(0) != "P6") return std::nullopt;
        const QList<QByteArray> dims = lines.at(1).split(' ');
        return dims.size() == 2 ? std::optional(QSize(dims.at(0).toInt(), dims.at(1).toInt())) : std::nullopt;
    }
    // Returns the server's own store by reference, so a test can change or read it without sending
    // a request.
    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
};

} // namespace

TEST_F(BrandRepositoryTest, PagesOfVerifiedBrandsWithTheTotalAndThePageThreeQuery) {
    BrandListQuery query;
    query.name = QStringLiteral("ab");
    query.page = 3;
    const BrandPage searched = testing_support::await(repository->getBrands(query));
    ASSERT_EQ(brandCalls().size(), 1);
    // The unset status and storeId have no pair here: the request leaves them out, whereas toJson
    // of the same query writes null.
    EXPECT_EQ(queryOf(brandCalls().at(0)), (QueryPairs{{"name", "ab"},
                                                       {"page", "3"},
                                                       {"limit", "10"},
                                                       {"verification_status", "verified"},
                                                       {"sort_by", "created_at"},
                                                       {"sort_order", "desc"}}));
    EXPECT_TRUE(searched.brands.isEmpty());

    const BrandPage first = testing_support::await(repository->getBrands(BrandListQuery{}));
    EXPECT_EQ(first.total, kVerifiedSeedBrands);
    ASSERT_EQ(first.brands.size(), 10);
    EXPECT_EQ(first.brands.at(0).name, QStringLiteral("Orchid Kitchenware")) << "newest first";
    for (const auto &b : first.brands) EXPECT_EQ(b.verificationStatus, BrandVerificationStatus::verified);
    ASSERT_TRUE(first.brands.at(0).logoUrl);
    EXPECT_TRUE(first.brands.at(0).logoUrl->startsWith(standin.baseUrl().toString())) << "a logo is an address to fetch";

    query = BrandListQuery{};
    query.page = 3;
    query.status = Status::inactive;
    const BrandPage inactive = testing_support::await(repository->getBrands(query));
    // Page 3 at 10 per page starts after 20 matches, and only 3 fit the filter. The total still
    // says 3, so a caller can tell a page past the end from a search without matches.
    EXPECT_EQ(inactive.total, 3);
    EXPECT_TRUE(inactive.brands.isEmpty()) << "a page past the filtered end";
}

TEST_F(BrandRepositoryTest, CreateWithALogoSendsTheFieldsBesideTheFileAndTheStoredLogoDecodes) {
    CreateBrandPayload payload;
    payload.name = QStringLiteral("Kampong Cham Honey");
    payload.description = QStringLiteral("Wild honey");
    payload.status = Status::active;
    payload.logoPath = jpegFile(QStringLiteral("honey.jpg"), {48, 32});
    const Brand created = testing_support::await(repository->createBrand(payload));

    const auto posts = brandCalls(QStringLiteral("POST"));
    ASSERT_EQ(posts.size(), 1);
    EXPECT_TRUE(posts.at(0).headers.value("content-type").startsWith("multipart/form-data"));
    QStringList names;
    for (const auto &part : partsOf(posts.at(0))) names << part.name;
    // The list is exact: unset fields such as website get no part, and logoPath becomes a file
    // part named logo after the text fields.
    EXPECT_EQ(names, (QStringList{"name", "description", "status", "logo"}));
    const auto logo = standin::formPart(partsOf(posts.at(0)), QStringLiteral("logo"));
    EXPECT_EQ(logo->fileName, QStringLiteral("honey.jpg"));
    EXPECT_EQ(logo->contentType, QStringLiteral("image/jpeg"));

    EXPECT_EQ(created.name, payload.name);
    // The request carried neither a verification status nor a store id, so both come from the
    // server.
    EXPECT_EQ(created.verificationStatus, BrandVerificationStatus::verified) << "an administrator's brand";
    EXPECT_FALSE(created.storeId.isEmpty());
    ASSERT_TRUE(created.logoUrl);
    // The picture was drawn, uploaded, fetched from the returned address and decoded by a separate
    // program. An empty optional equals no size, so a failed decode fails here as well.
    EXPECT_EQ(repositoryDjpegSize(fetched(*created.logoUrl)), QSize(48, 32));
}

TEST_F(BrandRepositoryTest, UpdateAsJsonLeavesOutWhatIsUnsetSoTheServerKeepsIt) {
    const QString id = standin::seed::brandSeedId(1);
    UpdateBrandPayload payload;
    payload.name = QStringLiteral("Angkor Roasters & Sons");
    payload.status = Status::inactive;
    const Brand updated = testing_support::await(repository->updateBrand(id, payload));

    const auto puts = brandCalls(QStringLiteral("PUT"));
    ASSERT_EQ(puts.size(), 1);
    EXPECT_TRUE(puts.at(0).path.endsWith(QStringLiteral("/brands/") + id));
    // Without a file to upload the body is JSON; the create with a logo above went out as
    // multipart.
    EXPECT_TRUE(puts.at(0).headers.value("content-type").startsWith("application/json"));
    // The whole body is compared, so a null for an unset field would be noticed. toJson of an
    // update payload does write such nulls, but the request does not carry them.
    EXPECT_EQ(jsonOf(puts.at(0)), (nlohmann::ordered_json{{"name", "Angkor Roasters & Sons"}, {"status", "inactive"}}));
    EXPECT_EQ(updated.status, Status::inactive);
    EXPECT_EQ(updated.description, QStringLiteral("Coffee roasted in Siem Reap")) << "kept: no description was sent";
    EXPECT_TRUE(updated.logoUrl) << "kept: no logo was sent";
}

TEST_F(BrandRepositoryTest, FailuresReachTheCaller) {
    // A logo file that cannot be read stops the save before anything is sent.
    CreateBrandPayload missing;
    missing.name = QStringLiteral("Ghost");
    missing.logoPath = files.filePath(QStringLiteral("gone.jpg"));
    EXPECT_THROW(testing_support::await(repository->createBrand(missing)), ValidationException);
    EXPECT_TRUE(brandCalls(QStringLiteral("POST")).isEmpty());

    // A taken name and an unknown id are the server's refusals.
    CreateBrandPayload taken;
    taken.name = QStringLiteral("mekong fresh");
    EXPECT_THROW(testing_support::await(repository->createBrand(taken)), AppException);
    UpdateBrandPayload renamed;
    renamed.name = QStringLiteral("Nobody's");
    EXPECT_THROW(testing_support::await(repository->updateBrand(QStringLiteral("66b012000000000000000999"), renamed)),
                 NotFoundException);

    // The store owner reads brands but may not write them.
    signIn(testing_support::demo::seller(), testing_support::demo::storePhnomPenhId());
    EXPECT_EQ(testing_support::await(repository->getBrands(BrandListQuery{})).total, kVerifiedSeedBrands);
    CreateBrandPayload fresh;
    fresh.name = QStringLiteral("Owner's Own");
    EXPECT_THROW(testing_support::await(repository->createBrand(fresh)), AppException);
    // Looks in the store itself, because an error answer alone does not prove that nothing was
    // stored.
    EXPECT_TRUE(documents().findByTextIgnoringCase(QStringLiteral("brands"), QStringLiteral("name"), fresh.name).empty());
}

TEST_F(BrandRepositoryTest, AnAcceptedSaveWhoseAnswerCannotBeReadSaysSoByItsKind) {
    // A stored brand whose verification word this client does not know: the server takes the
    // change and answers with a brand the reader refuses.
    const QString id = standin::seed::brandSeedId(2);
    // Written straight into the store. The update below sends only a name, so this word stays and
    // comes back in the answer.
    documents().update(QStringLiteral("brands"), id, {{"verification_status", "in_review"}});
    UpdateBrandPayload payload;
    payload.name = QStringLiteral("Mekong Fresher");
    // The separate type tells the caller that the save went through. An ordinary failure would
    // suggest that nothing had changed and invite a second try.
    EXPECT_THROW(testing_support::await(repository->updateBrand(id, payload)), SavedBrandUnreadable);
    EXPECT_EQ(documents().get(QStringLiteral("brands"), id)->value("name", ""), "Mekong Fresher") << "the change was made";
}

TEST_F(BrandRepositoryTest, NamesAreTakenWithoutTheBlanksAroundThem) {
    // A name stored before names were trimmed still counts by its trimmed text.
    const auto padded = documents().create(QStringLiteral("brands"), {{"name", " Acme "},
                                                                     {"store_id", testing_support::demo::storePhnomPenhId().toStdString()},
                                                                     {"status", "active"},
                                                                     {"verification_status", "verified"},
                                                                     {"created_at", "2024-01-01T00:00:00.000Z"}});
    // Counts by trimmed text without regard to capitals. Each comparison adds 1 or 0, so the
    // stored " Acme " counts as 1.
    const auto acmes = [this] {
        int n = 0;
        for (const auto &b : documents().all(QStringLiteral("brands")))
            n += QString::fromStdString(b.value("name", "")).trimmed().compare(QStringLiteral("acme"), Qt::CaseInsensitive) == 0;
        return n;
    };
    // Sent as the client sends them and as another client might: padded, in other capitals.
    for (const char *name : {"Acme", "acme  ", "  ACME"}) {
        SCOPED_TRACE(name);
        standin.clearRequests();
        // Posts through the api and not the repository, so the padded text reaches the server as
        // written and the server's own check is what refuses it.
        auto call = api->post(QStringLiteral("brands"), {.data = JsonValue(nlohmann::ordered_json{{"name", name}})});
        EXPECT_THROW(testing_support::await(std::move(call)), AppException);
        UpdateBrandPayload renamed;
        renamed.name = QString::fromLatin1(name);
        // Renaming another brand meets the same rule as creating one: "acme  " trims to "acme",
        // which matches the stored " Acme ".
        EXPECT_THROW(testing_support::await(repository->updateBrand(standin::seed::brandSeedId(2), renamed)), AppException);
    }
    // Three creates and three renames were refused; one that slipped through would raise the count
    // above 1.
    EXPECT_EQ(acmes(), 1);
    // The brand itself may keep its name.
    UpdateBrandPayload same;
    same.name = QStringLiteral("Acme");
    // The search for a taken name has to leave out the brand being saved, or it would clash with
    // itself.
    EXPECT_EQ(testing_support::await(repository->updateBrand(QString::fromStdString(padded.value("_id", "")), same)).name, "Acme");

    // A new name is stored trimmed.
    auto call = api->post(QStringLiteral("brands"), {.data = JsonValue(nlohmann::ordered_json{{"name", "  Zen Tea  "}})});
    testing_support::await(std::move(call));
    // This lookup ignores capitals and shows that one brand was stored; the exact comparison below
    // checks that the blanks went and the capitals stayed.
    const auto stored = documents().findByTextIgnoringCase(QStringLiteral("brands"), QStringLiteral("name"), QStringLiteral("Zen Tea"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().value("name", ""), "Zen Tea");
}
