#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/product/data/chunked_upload.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "routes/multipart_body.h"
#include "routes/request.h"
#include "seed/pos_seed.h"
#include "seed/product_seed.h"
#include "support/async.h"
#include "support/recorded_form.h"
#include "support/standin_fixture.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
using testing_support::await;
namespace seed = standin::seed;

namespace {

TEST(ChunkPlan, CountsAndSlices) {
    struct Case {
        qint64 size;
        int chunks;
        qint64 lastChunk;
    };
    // A chunk holds 1048576 bytes. One byte more needs a second chunk of size 1, and 2621440 bytes
    // make two full chunks and a last one of 524288. An empty file still counts as one chunk, of
    // size 0.
    for (const Case c : {Case{0, 1, 0}, Case{1, 1, 1}, Case{1048576, 1, 1048576}, Case{1048577, 2, 1},
                         Case{2621440, 3, 524288}}) {
        EXPECT_EQ(uploadChunkCount(c.size), c.chunks) << c.size;
        const QByteArray file(c.size, 'x');
        EXPECT_EQ(uploadChunk(file, c.chunks - 1).size(), c.lastChunk) << c.size;
    }
    // The count is capped at 2000 unless the caller passes another limit, so 3000 chunks' worth of
    // bytes gives 2000, or 3000 under a limit of 5000. The qint64 cast is needed because
    // 3145728000 does not fit a 32-bit int.
    EXPECT_EQ(uploadChunkCount(qint64(3000) * 1048576), 2000);
    EXPECT_EQ(uploadChunkCount(qint64(3000) * 1048576, 5000), 3000);
    // The ending is matched whatever its case. The fallbacks differ: product media of an unknown
    // type is a plain octet stream, while a variant image without an ending counts as JPEG.
    EXPECT_EQ(productMediaContentType("clip.MOV"), "video/quicktime");
    EXPECT_EQ(productMediaContentType("notes.txt"), "application/octet-stream");
    EXPECT_EQ(variantImageContentType("photo"), "image/jpeg");
    EXPECT_EQ(variantImageContentType("a.webp"), "image/webp");
}

struct UploadStandin : product_testing::SignedInStandin {
    std::shared_ptr<ProductRepositoryImpl> repo;
    const QString product1 = seed::posSeedId(1, seed::kPosProductKind, 1);
    // The directory and its files are removed when the fixture is destroyed.
    QTemporaryDir files;

    void SetUp() override {
        SignedInStandin::SetUp();
        repo = std::make_shared<ProductRepositoryImpl>(api);
    }

    static QByteArray patterned(qint64 size) {
        QByteArray bytes(size, Qt::Uninitialized);
        // The i / 4093 term makes the chunks differ from one another. On its own, i * 131 repeats
        // every 256 bytes, and the chunk size is a multiple of 256, so swapped full chunks would
        // compare equal.
        for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 4093) & 0xff);
        return bytes;
    }

    // The caller's side of the protocol: announce, send the chunks in order, complete.
    Product uploadToProduct(const QString &id, const QString &name, const QByteArray &file, const QString &purpose) {
        const int chunks = uploadChunkCount(file.size());
        const QString uploadId =
            await(repo->initDraftUpload(id, name, productMediaContentType(name), file.size(), chunks, purpose));
        // Each chunk is awaited before the next is sent, because the server refuses an index that
        // comes ahead of its turn.
        for (int i = 0; i < chunks; ++i) await(repo->uploadDraftChunk(id, uploadId, i, uploadChunk(file, i)));
        return await(repo->completeDraftUpload(id, uploadId, purpose, {std::nullopt, std::nullopt, 85})).product;
    }

    // The chunk parts as the stand-in received them.
    // The chunk parts, each with the size of the file it held in place of its bytes.
    QList<std::pair<standin::FormPart, qint64>> receivedChunks() const {
        QList<std::pair<standin::FormPart, qint64>> chunks;
        for (const auto &recorded : standin.requests()) {
            if (!recorded.path.endsWith(QLatin1String("/uploads/chunk"))) continue;
            // The request is rebuilt with its headers as well as its body, since the multipart
            // boundary is named in the Content-Type header.
            standin::Request request;
            request.headers = recorded.headers;
            request.body = recorded.body;
            const auto parts = standin::multipartParts(request);
            // ASSERT cannot be used in a function that returns a value, so the if below guards the
            // at() calls instead.
            EXPECT_EQ(parts.size(), 3);
            if (parts.size() == 3) {
                EXPECT_EQ(parts.at(0).name, "uploadId");
                EXPECT_EQ(parts.at(1).name, "chunkIndex");
                chunks << std::pair{parts.at(2), testing_support::fileOf(recorded, parts.at(2).name).size};
            }
        }
        return chunks;
    }

    QByteArray fetch(const QString &url) const {
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(url))));
        EXPECT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << url.toStdString();
        return reply->readAll();
    }

    QString writeFile(const QString &name, const QByteArray &bytes) const {
        const QString path = files.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The destructor of QFile flushes and closes the file on return, so the caller can read
        // the path at once.
        out.write(bytes);
        return path;
    }
};

TEST_F(UploadStandin, AFileArrivesInMebibyteChunksAndIsStoredWhole) {
    const QByteArray file = patterned(2621440);
    const Product after = uploadToProduct(product1, QStringLiteral("shelf.png"), file, QStringLiteral("gallery"));

    // Init is the first request in the record, which holds because uploadToProduct sends nothing
    // before it.
    const Json init = Json::parse(standin.requests().first().body.toStdString());
    EXPECT_EQ(init.dump(), R"({"filename":"shelf.png","contentType":"image/png","totalSize":2621440,"totalChunks":3,)"
                           R"("purpose":"gallery"})");
    const auto chunks = receivedChunks();
    ASSERT_EQ(chunks.size(), 3);
    const qint64 sizes[] = {1048576, 1048576, 524288};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chunks.at(i).second, sizes[i]);
        EXPECT_EQ(chunks.at(i).first.fileName, QStringLiteral("chunk_%1").arg(i));
    }
    // The server chooses the upload id, so it is copied from the body itself and the rest is
    // compared as text, key order included.
    const Json complete = Json::parse(standin.requests().last().body.toStdString());
    EXPECT_EQ(complete.dump(), R"({"uploadId":")" + complete["uploadId"].get<std::string>() +
                                   R"(","purpose":"gallery","generateThumbnail":true,"imageQuality":85})");

    // The new picture joins the one already there and comes last, so its URL must serve exactly
    // the bytes sent.
    ASSERT_EQ(after.images.size(), 2);
    EXPECT_EQ(fetch(after.images.last().url), file);
}

TEST_F(UploadStandin, AnEmptyFileIsOneEmptyChunkAndAVideoSendsNoQuality) {
    const Product draft = await(repo->getOrCreateDraft(QStringLiteral("uploader")));
    // Size 0 gives one chunk, so even an empty file goes through all three steps.
    const int chunks = uploadChunkCount(0);
    const QString uploadId = await(repo->initDraftUpload(draft.id, "clip.mp4", "video/mp4", 0, chunks, "video"));
    await(repo->uploadDraftChunk(draft.id, uploadId, 0, uploadChunk(QByteArray(), 0)));
    // No image quality is passed here, so the body must lack imageQuality but still ask for a
    // thumbnail.
    const Product after = await(repo->completeDraftUpload(draft.id, uploadId, "video", {})).product;
    const auto received = receivedChunks();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().second, 0);
    EXPECT_EQ(Json::parse(standin.requests().last().body.toStdString()).dump(),
              R"({"uploadId":")" + uploadId.toStdString() + R"(","purpose":"video","generateThumbnail":true})");
    ASSERT_TRUE(after.videoUrl);
    EXPECT_TRUE(fetch(*after.videoUrl).isEmpty());
}

TEST_F(UploadStandin, ChunksOutOfOrderOrIncompleteUploadsAreRefused) {
    // Announces two chunks. Index 1 is refused while index 0 is missing, yet index 0 is accepted
    // afterwards, so a refusal does not end the upload. Completing with one chunk of two is
    // refused as well.
    const QString uploadId = await(repo->initDraftUpload(product1, "a.jpg", "image/jpeg", 10, 2, "cover"));
    EXPECT_THROW(await(repo->uploadDraftChunk(product1, uploadId, 1, QByteArray(5, 'a'))), AppException);
    await(repo->uploadDraftChunk(product1, uploadId, 0, QByteArray(5, 'a')));
    EXPECT_THROW(await(repo->completeDraftUpload(product1, uploadId, "cover", {})), AppException);
}

TEST_F(UploadStandin, AVariantImageUploadsAndNamesItsFile) {
    // This product is picked by counting back from the end of the catalogue, because the test
    // needs one that is seeded with variants.
    const QString product = seed::posSeedId(1, seed::kPosProductKind, seed::kPhnomPenhProductCount - 5);
    const Product shirt = await(repo->getProductById({product, std::nullopt}));
    ASSERT_TRUE(shirt.variants && !shirt.variants->isEmpty());
    EXPECT_EQ(shirt.variants->first().name(), "Size: S, Colour: Black");
    const QString variant = shirt.variants->first().id;
    // One byte over a full chunk gives two chunks, the second holding a single byte, which is why
    // the loop below runs twice.
    const QByteArray image = patterned(1048577);
    const QString uploadId = await(repo->initVariantUpload(product, variant, "red.jpg", variantImageContentType("red.jpg"),
                                                           image.size(), uploadChunkCount(image.size())));
    for (int i = 0; i < 2; ++i) await(repo->uploadVariantChunk(product, variant, uploadId, i, uploadChunk(image, i)));
    const QString fileId = await(repo->completeVariantUpload(product, variant, uploadId));
    EXPECT_FALSE(fileId.isEmpty());
    EXPECT_EQ(Json::parse(standin.requests().last().body.toStdString()).dump(),
              R"({"uploadId":")" + uploadId.toStdString() + R"(","generateThumbnail":true,"imageQuality":85})");

    // Completing a variant upload returns just a file id, so the product is read again. The
    // variant must list that id, and the newest picture must point back to the variant.
    const Product after = await(repo->getProductById({product, std::nullopt}));
    EXPECT_EQ(after.variants->first().imageIds, QStringList{fileId});
    EXPECT_EQ(fetch(after.images.last().url), image);
    EXPECT_EQ(after.images.last().variantIds, QStringList{variant});
}

TEST_F(UploadStandin, ACopyOfAProductsPictureFindsIt) {
    // The file is a copy of the product's seeded picture, so the search must find that product and
    // no other.
    const QString path = writeFile(QStringLiteral("photo.bmp"), seed::seededProductImage(product1));
    const auto hits = await(repo->searchByImage(path, 1, 20, std::nullopt));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().id, product1);

    standin::Request sent;
    sent.headers = standin.requests().last().headers;
    sent.body = standin.requests().last().body;
    QStringList names;
    for (const auto &part : standin::multipartParts(sent)) names << part.name;
    // Sorting makes the check independent of the order of the form parts. With the last argument
    // unset, just these three are sent.
    names.sort();
    EXPECT_EQ(names, (QStringList{"image", "page", "page_size"}));

    const QString other = writeFile(QStringLiteral("other.bmp"), QByteArray("not a product"));
    // A file that matches no picture gives an empty list, not an error.
    EXPECT_TRUE(await(repo->searchByImage(other, 1, 20, QStringLiteral("c1"))).isEmpty());

    // An uploaded picture finds its product too.
    const QByteArray upload = patterned(4000);
    // The patterned bytes are no real PNG despite the name, so finding the product cannot depend
    // on decoding the image.
    uploadToProduct(product1, QStringLiteral("new.png"), upload, QStringLiteral("gallery"));
    const auto again = await(repo->searchByImage(writeFile(QStringLiteral("new.png"), upload), 1, 20, std::nullopt));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again.first().id, product1);
}

} // namespace
