#include "feature/product/data/chunked_upload.h"
#include "feature/product/product_create_fixture.h"
#include "marketplace_server.h"
#include "routes/router.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
namespace pce = product::product_create_event;

namespace {

Json photoRow(const char *localId, double price, double stock, Json attributes) {
    return {{"_localId", localId}, {"price", price}, {"stock", stock}, {"attributes", std::move(attributes)}};
}

struct CreateVariantPhotos : product_testing::ProductCreateFixture {
    QString draftId;

    void SetUp() override {
        ProductCreateFixture::SetUp();
        draftId = openDraft();
        standin.clearRequests();
    }

    void upload(const QString &localId, const PickedFile &photo) {
        bloc->add(pce::VariantImageUploadRequested{localId, photo});
    }

    bool settled(const QStringList &localIds) {
        return waitFor([&](const ProductCreateState &s) {
            for (const auto &id : localIds)
                if (s.variantUploadingByLocalId.value(id, true)) return false;
            return true;
        });
    }

    QList<standin::RecordedRequest> requestsTo(const QString &suffix, const QString &method = {}) const {
        QList<standin::RecordedRequest> out;
        for (const auto &request : standin.requests())
            if (request.path.endsWith(suffix) && (method.isEmpty() || request.method == method)) out << request;
        return out;
    }

    QList<standin::RecordedRequest> draftPatches() const {
        return requestsTo(QStringLiteral("/products/") + draftId, QStringLiteral("PATCH"));
    }

    const Json &row(int index) const { return data().at("variants").at(index); }

    Product storedDraft() { return testing_support::await(repo->getProductById(ProductDetailQuery{draftId, std::nullopt})); }
};

TEST_F(CreateVariantPhotos, TwoPhotosAtOnceMakeEachNewVariantOnceWithItsPhoto) {
    update({{"hasVariants", true},
            {"variants", Json::array({photoRow("l1", 5, 2, {{"Size", "M"}}), photoRow("l2", 6, 3, {{"Size", "L"}})})}});
    upload(QStringLiteral("l1"), picked(QStringLiteral("m.jpg"), patterned(kUploadChunkSize + 1)));
    upload(QStringLiteral("l2"), picked(QStringLiteral("l.png"), patterned(300)));
    ASSERT_TRUE(settled({QStringLiteral("l1"), QStringLiteral("l2")}));

    for (const char *id : {"l1", "l2"}) {
        EXPECT_FALSE(state().variantUploadFailedByLocalId.value(id)) << id;
        EXPECT_EQ(state().variantUploadProgressByLocalId.value(id), 1.0) << id;
    }
    EXPECT_FALSE(state().mediaMessage);
    // The photo in two chunks reported each one.
    std::vector<double> progress;
    for (const auto &s : states)
        if (s.variantUploadProgressByLocalId.contains("l1") &&
            (progress.empty() || progress.back() != s.variantUploadProgressByLocalId.value("l1")))
            progress.push_back(s.variantUploadProgressByLocalId.value("l1"));
    EXPECT_EQ(progress, (std::vector<double>{0.0, 0.5, 1.0}));

    const Product draft = storedDraft();
    ASSERT_TRUE(draft.variants);
    ASSERT_EQ(draft.variants->size(), 2);
    for (int i = 0; i < 2; ++i) {
        const auto &variant = draft.variants->at(i);
        EXPECT_EQ(row(i).at("id"), json::str(variant.id)) << i;
        ASSERT_TRUE(row(i).contains("image")) << i;
        EXPECT_EQ(variant.imageIds, QStringList{json::qstr(row(i).at("image").get<std::string>())}) << i;
    }
    EXPECT_NE(row(0).at("image"), row(1).at("image"));
    EXPECT_EQ(row(0).at("attributes"), Json({{"Size", "M"}}));

    // The second list went out with the ids the first one gave.
    const auto patches = draftPatches();
    ASSERT_EQ(patches.size(), 2);
    const Json second = json::parse(patches.at(1).body).at("variants");
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second.at(0).at("id"), json::str(draft.variants->at(0).id));
    EXPECT_EQ(second.at(1).at("id"), json::str(draft.variants->at(1).id));
    EXPECT_EQ(second.at(1), Json({{"id", json::str(draft.variants->at(1).id)},
                                  {"price", 6.0},
                                  {"stock", 3.0},
                                  {"attributes", {{"Size", "L"}}}}));
    EXPECT_EQ(requestsTo(QStringLiteral("/uploads/chunk")).size(), 3);

    // The wizard's copy of the draft shows both photos.
    const Json &copy = data().at("_draft_product").at("variants");
    ASSERT_EQ(copy.size(), 2u);
    EXPECT_FALSE(copy.at(0).at("image_ids").empty());
    EXPECT_FALSE(copy.at(1).at("image_ids").empty());
}

TEST_F(CreateVariantPhotos, ARowWithAnIdKeepsItsVariantAndAnEmptyPhotoIsOneEmptyChunk) {
    update({{"variants", Json::array({photoRow("l1", 5, 2, {{"Colour", "Red"}})})}});
    upload(QStringLiteral("l1"), picked(QStringLiteral("red.jpg"), patterned(1000)));
    ASSERT_TRUE(settled({QStringLiteral("l1")}));
    const Json id = row(0).at("id");

    standin.clearRequests();
    upload(QStringLiteral("l1"), picked(QStringLiteral("empty.webp"), QByteArray()));
    ASSERT_TRUE(settled({QStringLiteral("l1")}));
    EXPECT_FALSE(state().variantUploadFailedByLocalId.value("l1"));
    EXPECT_EQ(row(0).at("id"), id);
    EXPECT_EQ(json::parse(draftPatches().at(0).body).at("variants").at(0).at("id"), id);

    const auto inits = requestsTo(QStringLiteral("/uploads/init"));
    ASSERT_EQ(inits.size(), 1);
    const Json init = json::parse(inits.at(0).body);
    EXPECT_EQ(init.at("totalSize"), 0);
    EXPECT_EQ(init.at("totalChunks"), 1);
    EXPECT_EQ(init.at("contentType"), "image/webp");
    EXPECT_EQ(requestsTo(QStringLiteral("/uploads/chunk")).size(), 1);

    const Product draft = storedDraft();
    ASSERT_EQ(draft.variants->size(), 1);
    EXPECT_EQ(json::str(draft.variants->at(0).id), id);
    EXPECT_EQ(draft.variants->at(0).imageIds->size(), 2);
    EXPECT_EQ(draft.variants->at(0).imageIds->last(), json::qstr(row(0).at("image").get<std::string>()));
}

TEST_F(CreateVariantPhotos, RefusedPhotosAndMissingRowsSendNothing) {
    update({{"variants", Json::array({photoRow("l1", 5, 2, {{"Size", "M"}})})}});
    struct Case {
        const char *file;
        qint64 size;
        const char *localId;
        QString message;
        bool marksUploading;
    };
    const Case cases[] = {
        {"big.jpg", ProductCreateBloc::kMaxImageBytes + 1, "l1", QStringLiteral("Image is 5.0MB — maximum allowed is 5MB."),
         false},
        {"photo.heic", 100, "l1", QStringLiteral("Only JPEG, PNG, and WebP images are allowed."), false},
        {"fine.jpg", 100, "gone", QStringLiteral("Variant image upload failed: Variant not found locally"), true},
    };
    for (const auto &c : cases) {
        const QString localId = QLatin1String(c.localId);
        upload(localId, picked(QLatin1String(c.file), patterned(c.size)));
        ASSERT_TRUE(waitFor([&](const auto &s) { return s.variantUploadFailedByLocalId.value(localId); })) << c.file;
        EXPECT_EQ(state().mediaMessage, c.message) << c.file;
        EXPECT_EQ(state().variantUploadingByLocalId.contains(localId), c.marksUploading) << c.file;
        EXPECT_FALSE(state().variantUploadingByLocalId.value(localId)) << c.file;
    }
    EXPECT_TRUE(standin.requests().isEmpty());
    EXPECT_FALSE(row(0).contains("id"));
}

TEST_F(CreateVariantPhotos, AFailedUploadKeepsTheIdSoTheRetryMakesNoNewVariant) {
    update({{"variants", Json::array({photoRow("l1", 5, 2, {{"Size", "M"}}), photoRow("l2", 7, 1, {{"Size", "S"}})})}});
    RequestArgs args;
    args.data = JsonValue(Json{{"step", "chunk"}, {"chunk_index", 0}});
    ASSERT_TRUE(testing_support::await(api->post(QStringLiteral("test/uploads/fail"), std::move(args))).success);

    upload(QStringLiteral("l2"), picked(QStringLiteral("s.jpg"), patterned(500)));
    ASSERT_TRUE(settled({QStringLiteral("l2")}));
    EXPECT_TRUE(state().variantUploadFailedByLocalId.value("l2"));
    EXPECT_EQ(state().mediaMessage, QStringLiteral("Variant image upload failed: Internal server error"));
    ASSERT_TRUE(row(1).contains("id"));
    EXPECT_TRUE(row(0).contains("id"));
    EXPECT_FALSE(row(1).contains("image"));

    upload(QStringLiteral("l2"), picked(QStringLiteral("s2.jpg"), patterned(600)));
    ASSERT_TRUE(settled({QStringLiteral("l2")}));
    EXPECT_FALSE(state().variantUploadFailedByLocalId.value("l2"));
    EXPECT_FALSE(state().mediaMessage);
    EXPECT_TRUE(row(1).contains("image"));
    const Product draft = storedDraft();
    ASSERT_EQ(draft.variants->size(), 2);
    EXPECT_EQ(row(1).at("id"), json::str(draft.variants->at(1).id));
}

TEST_F(CreateVariantPhotos, ClosingWhileTheListIsHeldPublishesNothing) {
    update({{"variants", Json::array({photoRow("l1", 5, 2, {{"Size", "M"}})})}});
    standin.holdAnswers(QStringLiteral("/products/") + draftId);
    upload(QStringLiteral("l1"), picked(QStringLiteral("m.jpg"), patterned(500)));
    ASSERT_TRUE(testing_support::waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    const std::size_t published = states.size();

    std::weak_ptr<ProductCreateBloc> watched = bloc;
    bloc->close();
    bloc.reset();
    standin.releaseHeldAnswers();
    ASSERT_TRUE(testing_support::waitUntil([&] { return watched.expired(); }));
    testing_support::waitUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(states.size(), published);
    EXPECT_TRUE(requestsTo(QStringLiteral("/uploads/init")).isEmpty());
}

// A draft whose PATCH answer lists no variants, and whose read lists the ones the test gives:
// the row is then found by what it holds.
struct CreateVariantMatching : CreateVariantPhotos {
    Json draftJson;
    Json storedVariants;

    void SetUp() override {
        CreateVariantPhotos::SetUp();
        auto raw = testing_support::await(api->get(QStringLiteral("products/detail"), [&] {
            RequestArgs args;
            args.query = {{QStringLiteral("id"), draftId}};
            return args;
        }()));
        draftJson = *raw.data;
        auto &router = standin.server().router();
        const auto anyone = standin::Access::of(standin::Caller::none);
        const auto withVariants = [this](Json variants) {
            Json product = draftJson;
            product["variants"] = std::move(variants);
            return standin::envelope(product);
        };
        router.add(QStringLiteral("POST"), QStringLiteral("canned/products/draft"), anyone,
                   [withVariants](const standin::Request &) { return withVariants(Json::array()); });
        router.add(QStringLiteral("PATCH"), QStringLiteral("canned/products/:id"), anyone,
                   [withVariants](const standin::Request &) { return withVariants(Json::array()); });
        router.add(QStringLiteral("GET"), QStringLiteral("canned/products/detail"), anyone,
                   [this, withVariants](const standin::Request &) { return withVariants(storedVariants); });
        router.add(QStringLiteral("POST"), QStringLiteral("canned/products/:id/variants/:variant/uploads/init"), anyone,
                   [](const standin::Request &) { return standin::envelope({{"uploadId", "u1"}}); });
        router.add(QStringLiteral("POST"), QStringLiteral("canned/products/:id/variants/:variant/uploads/chunk"), anyone,
                   [](const standin::Request &) { return standin::envelope(Json::object()); });
        router.add(QStringLiteral("POST"), QStringLiteral("canned/products/:id/variants/:variant/uploads/complete"), anyone,
                   [](const standin::Request &) { return standin::envelope({{"file", {{"_id", "f1"}}}}); });
        auto config = AppConfig::defaults();
        config.apiBaseUrl = QUrl(standin.baseUrl().toString() + QStringLiteral("canned/"));
        repo = std::make_shared<ProductRepositoryImpl>(std::make_shared<ApiClient>(session, config), clock);
    }
};

Json cannedVariant(const char *id, Json options, double price, std::optional<double> stock) {
    Json variant = {{"_id", id}, {"sku", id}, {"price", price}, {"options", std::move(options)}};
    if (stock) variant["stock_quantity"] = *stock;
    return variant;
}

TEST_F(CreateVariantMatching, TheRowIsFoundByAttributesPriceAndStock) {
    struct Case {
        const char *label;
        Json stored;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"names compare with case, values trimmed",
         Json::array({cannedVariant("v9", {{"size", "M"}}, 5, 2), cannedVariant("v7", {{"Size", " M "}}, 5, 2)}), "v7"},
        {"another price", Json::array({cannedVariant("v1", {{"Size", "M"}}, 6, 2)}), std::nullopt},
        {"another stock", Json::array({cannedVariant("v1", {{"Size", "M"}}, 5, std::nullopt)}), std::nullopt},
        {"an option more", Json::array({cannedVariant("v1", {{"Size", "M"}, {"Colour", "Red"}}, 5, 2)}), std::nullopt},
    };
    for (const auto &c : cases) {
        storedVariants = c.stored;
        bloc->close();
        makeBloc();
        openDraft();
        update({{"variants", Json::array({photoRow("a", 1, 1, Json::object()), photoRow("b", 2, 1, Json::object()),
                                          photoRow("l3", 5, 2, {{" Size ", "M"}})})}});
        upload(QStringLiteral("l3"), picked(QStringLiteral("m.jpg"), patterned(10)));
        ASSERT_TRUE(settled({QStringLiteral("l3")})) << c.label;
        if (c.id) {
            EXPECT_EQ(row(2).value("id", Json()), json::str(*c.id)) << c.label;
            EXPECT_EQ(row(2).value("image", Json()), "f1") << c.label;
            EXPECT_FALSE(state().variantUploadFailedByLocalId.value("l3")) << c.label;
        } else {
            EXPECT_FALSE(row(2).contains("id")) << c.label;
            EXPECT_EQ(state().mediaMessage, QStringLiteral("Variant image upload failed: Unable to resolve variant ID from backend"))
                << c.label;
        }
    }
}

} // namespace
