#include "core/errors/app_exception.h"
#include "core/i18n/i18n.h"
#include "feature/product/data/product_payload_json.h"
#include "feature/product/presentation/product_create_bloc.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

using namespace product;

namespace {

Json pickedJson(const QString &path) { return toJson(PickedFile{path, path.section(QLatin1Char('/'), -1), 10}); }

ProductCreateState stateWith(Json data) {
    ProductCreateState s;
    s.productData = std::move(data);
    return s;
}

TEST(ProductCreateStateGetters, ImagesAndAiFilledKeys) {
    const auto mixed = stateWith(Json{{"images", {"https://cdn.test/a.jpg", pickedJson("/tmp/b.jpg"), "https://cdn.test/c.jpg"}},
                                      {"_ai_filled", {"name", 7}}});
    ASSERT_EQ(mixed.images().size(), 1);
    EXPECT_EQ(mixed.images().first().path, QStringLiteral("/tmp/b.jpg"));
    EXPECT_EQ(mixed.imagesRaw().size(), 3u);
    EXPECT_EQ(mixed.aiFilledKeys(), (QSet<QString>{QStringLiteral("name"), QStringLiteral("7")}));

    for (const Json &notAList : {Json("https://cdn.test/a.jpg"), Json::object(), Json(nullptr)}) {
        const auto s = stateWith(Json{{"images", notAList}, {"_ai_filled", notAList}});
        EXPECT_TRUE(s.images().isEmpty()) << notAList.dump();
        EXPECT_TRUE(s.imagesRaw().empty()) << notAList.dump();
        EXPECT_TRUE(s.aiFilledKeys().isEmpty()) << notAList.dump();
    }
}

TEST(ProductCreateStateGetters, TextFormListsEveryFieldInOrder) {
    ProductCreateState s = stateWith(Json{{"name", "Tea"}});
    s.status = ProductCreateStatus::failure;
    s.currentStep = 2;
    s.errorMessage = QStringLiteral("No");
    s.uploadProgress = 0.0;
    s.draftId = QStringLiteral("d1");
    s.mediaUploadingByPath = {{QStringLiteral("/a.jpg"), true}};
    s.mediaUploadNextChunkByPath = {{QStringLiteral("/a.jpg"), 2}};
    s.mediaUploadFailureByPath = {{QStringLiteral("/b.jpg"), QStringLiteral("Internal server error")}};
    EXPECT_EQ(s.toString(),
              QStringLiteral(
                  "ProductCreateState(status: failure, currentStep: 2, productData: {\"name\":\"Tea\"}, errorMessage: No, "
                  "mediaMessage: null, uploadProgress: 0, createdProduct: null, isCheckingDrafts: false, draftId: d1, "
                  "isDraftLoading: false, mediaUploadProgresses: {}, mediaUploadProgressByPath: {}, "
                  "mediaUploadingByPath: {/a.jpg: true}, mediaUploadFailedByPath: {}, "
                  "mediaUploadFailureByPath: {/b.jpg: Internal server error}, mediaUploadIdByPath: {}, "
                  "mediaUploadNextChunkByPath: {/a.jpg: 2}, mediaUploadTotalChunksByPath: {}, mediaUploadFileByPath: {}, "
                  "variantUploadProgressByLocalId: {}, variantUploadingByLocalId: {}, variantUploadFailedByLocalId: {}, "
                  "isAnalyzing: false, isAnalysisApplied: false, analysisResult: null, analysisError: null, "
                  "analysisMessage: null, analysisProgress: null)"));
}

TEST(ProductCreateUserMessage, FailureKindsAndTexts) {
    const QString offline = QStringLiteral("No internet connection. Please check your network and try again.");
    const QString timedOut = QStringLiteral("Request timed out. Please try again.");
    struct Case {
        std::exception_ptr failure;
        QString expected;
    };
    const Case cases[] = {
        {std::make_exception_ptr(NetworkException()), offline},
        // The product may have been saved: the shared words of an unknown outcome, not "no internet".
        {std::make_exception_ptr(UnknownOutcomeException()), i18n(QStringLiteral("error.unknown_outcome"))},
        // A save that went out and timed out may have been made too: not "timed out, try again".
        {std::make_exception_ptr(UnknownOutcomeException(UnknownOutcomeException::Seen::noAnswerInTime)),
         i18n(QStringLiteral("error.unknown_outcome_late"))},
        // The network is there and only the store's server is not: not "no internet".
        {std::make_exception_ptr(ServerUnreachableException()), i18n(QStringLiteral("error.server_unreachable"))},
        {std::make_exception_ptr(TimeoutException()), timedOut},
        {std::make_exception_ptr(ServerException(QStringLiteral("Failed host lookup: 'api.test'"))), offline},
        {std::make_exception_ptr(ServerException(QStringLiteral("SocketException: reset"))), offline},
        {std::make_exception_ptr(ServerException(QStringLiteral("Gateway Timeout"))), timedOut},
        {std::make_exception_ptr(ServerException(QStringLiteral("Exception: Store closed  "))), QStringLiteral("Store closed")},
        {std::make_exception_ptr(ValidationException(QStringLiteral(" 422 Exception: name is required "))),
         QStringLiteral(" 422 name is required ")},
        {std::make_exception_ptr(ValidationException(QStringLiteral("Validation failed: sku "))),
         QStringLiteral("Validation failed: sku ")},
        {std::make_exception_ptr(ServerException(QStringLiteral("   "))), QStringLiteral("An unknown error occurred")},
        {std::make_exception_ptr(ServerException(QStringLiteral("Exception: "))), QStringLiteral("An unknown error occurred")},
        {std::make_exception_ptr(std::runtime_error("Exception: disk full ")), QStringLiteral("disk full")},
        {std::make_exception_ptr(42), QStringLiteral("An unknown error occurred")},
        {std::exception_ptr(), QStringLiteral("An unknown error occurred")},
    };
    for (const auto &c : cases) EXPECT_EQ(ProductCreateBloc::toUserMessage(c.failure), c.expected) << c.expected.toStdString();
}

// --- the device draft's values ---

ImageEmbed media(const char *url, std::optional<double> sortOrder, std::optional<bool> cover = {}, const char *type = "image") {
    ImageEmbed entry;
    entry.url = QString::fromUtf8(url);
    entry.sortOrder = sortOrder;
    entry.isCover = cover;
    entry.type = QString::fromUtf8(type);
    return entry;
}

TEST(ProductCreateDraftValues, MediaBecomeImagesInGalleryOrder) {
    struct Case {
        const char *what;
        QList<ImageEmbed> media;
        std::optional<QString> thumbnail;
        Json expected;  // null: no "images"
    };
    const Case cases[] = {
        {"by sort order, absent first", {media("u2", 2), media("u0", {}), media("u1", 1)}, {}, Json{"u0", "u1", "u2"}},
        {"cover first", {media("u1", 1), media("c", 5, true), media("u0", 0, false)}, {}, Json{"c", "u0", "u1"}},
        {"blank addresses dropped", {media("  ", 0), media("u1", 1)}, {}, Json::array({"u1"})},
        {"a video only, thumbnail unused", {media("v.mp4", 0, {}, "video")}, QStringLiteral("thumb.jpg"), Json()},
        {"no media: the thumbnail", {}, QStringLiteral("thumb.jpg"), Json::array({"thumb.jpg"})},
        {"nothing", {}, {}, Json()},
    };
    for (const auto &c : cases) {
        Product draft;
        draft.images = c.media;
        draft.thumbnail = c.thumbnail;
        const Json data = ProductCreateBloc::draftToProductData(draft);
        EXPECT_EQ(data.contains("images") ? data["images"] : Json(), c.expected) << c.what;
    }
}

TEST(ProductCreateDraftValues, FieldsUnderTheirConditions) {
    Product empty;
    empty.costPrice = 0.0;
    empty.compareAtPrice = 0.0;
    empty.barcode = QString();
    empty.description = QString();
    empty.videoUrl = QStringLiteral("   ");
    empty.hasVariants = false;
    empty.variants = QList<ProductVariant>{};
    EXPECT_EQ(ProductCreateBloc::draftToProductData(empty), (Json{{"trackStock", true}}));

    Product full;
    full.id = QStringLiteral("d1");
    full.name = QStringLiteral("Tea");
    full.sku = QStringLiteral("T-1");
    full.sellingPrice = 2.5;
    full.barcode = QStringLiteral("885");
    full.hasVariants = true;
    full.costPrice = 1.0;
    full.compareAtPrice = 3.0;
    full.description = QStringLiteral("Green");
    full.brandId = QString();
    full.primaryCategoryId = QStringLiteral("cat-id-only");
    full.primaryCategory = CategoryEmbed{QStringLiteral("cat-1"), QStringLiteral("Drinks"), QStringLiteral("drinks"), {}, {}};
    full.unitId = QStringLiteral("u1");
    full.videoUrl = QStringLiteral(" https://cdn.test/v.mp4 ");
    ProductVariant red;
    red.id = QStringLiteral("v1");
    red.sku = QStringLiteral("T-1-R");
    red.price = 3.0;
    red.stockQuantity = 4.0;
    red.options = JsonValue(Json{{"color", "red"}, {"size", "m"}});
    ProductVariant plain;
    plain.id = QStringLiteral("v2");
    plain.sku = QStringLiteral("T-1-P");
    full.variants = QList<ProductVariant>{red, plain};
    EXPECT_EQ(ProductCreateBloc::draftToProductData(full),
              (Json{{"name", "Tea"},
                    {"sku", "T-1"},
                    {"selling_price", 2.5},
                    {"barcode", "885"},
                    {"hasVariants", true},
                    {"cost_price", 1.0},
                    {"compare_at_price", 3.0},
                    {"description", "Green"},
                    {"brand_id", ""},
                    {"primary_category_id", "cat-1"},
                    {"trackStock", true},
                    {"unit_id", "u1"},
                    {"video_url", "https://cdn.test/v.mp4"},
                    {"variants",
                     {{{"_localId", "v1"}, {"id", "v1"}, {"sku", "T-1-R"}, {"price", 3.0}, {"stock", 4.0},
                       {"attributes", {{"color", "red"}, {"size", "m"}}}},
                      {{"_localId", "v2"}, {"id", "v2"}, {"sku", "T-1-P"}, {"price", 0.0}, {"stock", 0.0},
                       {"attributes", Json::object()}}}}}));
}

// --- the create body ---

TEST(ProductCreatePayloadBuild, WrongKindsFailTheBuild) {
    const Json cases[] = {
        {{"name", 5}},
        {{"description", Json::array({"a"})}},
        {{"coin_eligible", "yes"}},
        {{"is_fragile", 1}},
        {{"tags", "a,b"}},
        {{"selected_primary_category", "cat-1"}},
        {{"primary_category_id", 3}},
        {{"seo_title", true}},
        {{"variants", Json::array({Json::object({{"sku", 9}})})}},
        {{"variants", Json::array({Json{{"_localId", "l1"}, {"isActive", "yes"}}})}},
        {{"initial_stock", Json::array({Json::object({{"quantity", 3}})})}},
        {{"coin_config", Json::object({{"coin_enabled", "yes"}})}},
    };
    for (const auto &data : cases) EXPECT_THROW(ProductCreateBloc::buildPayload(data), JsonReadError) << data.dump();
}

TEST(ProductCreatePayloadBuild, ReadingRules) {
    struct Case {
        Json data;
        Json expected;  // the payload's JSON form
    };
    const Case cases[] = {
        // Both switches absent: inventory is tracked.
        {Json::object(), {{"track_inventory", true}}},
        {{{"trackStock", false}}, {{"track_inventory", false}}},
        {{{"trackStock", true}, {"track_inventory", false}}, {{"track_inventory", false}}},
        // Numbers are lenient, texts are kept untrimmed.
        {{{"selling_price", "12.5"}, {"cost_price", "abc"}, {"weight", true}, {"name", " Tea "}},
         {{"name", " Tea "}, {"selling_price", 12.5}, {"track_inventory", true}}},
        {{{"length", 10}}, {{"dimensions", {{"length", 10.0}, {"unit", "cm"}}}, {"track_inventory", true}}},
        {{{"hs_code", "  "}, {"primary_category_id", " "}}, {{"track_inventory", true}}},
        {{{"primary_category_id", " c2 "}, {"brand_id", "b2"}, {"selected_brand", Json::object({{"id", "b1"}})}},
         {{"primary_category_id", "c2"}, {"brand_id", "b1"}, {"track_inventory", true}}},
        {{{"features", {"a", 2}}, {"tags", Json::array()}}, {{"track_inventory", true}, {"key_features", {"a", "2"}}, {"tags", Json::array()}}},
        {{{"features", Json::array({"a"})}, {"key_features", Json::array({"k"})}}, {{"track_inventory", true}, {"key_features", Json::array({"k"})}}},
        // The search part.
        {{{"seo_keywords", "red,   ,blue"}}, {{"track_inventory", true}, {"seo", Json::object({{"keywords", {"red", "blue"}}})}}},
        {{{"seo_title", "   "}}, {{"track_inventory", true}}},
        {{{"seo_title", "   "}, {"seo_description", " Hot "}, {"seo_keywords", {" x ", "", 3}}},
         {{"track_inventory", true}, {"seo", {{"title", ""}, {"description", "Hot"}, {"keywords", {"x", "3"}}}}}},
        // Stored image addresses only; the rest passes through.
        {{{"images", {" https://cdn.test/a.jpg ", "", pickedJson("/tmp/b.jpg")}}, {"video", Json::object({{"id", 1}})}},
         {{"images", Json::array({"https://cdn.test/a.jpg"})}, {"video", Json::object({{"id", 1}})}, {"track_inventory", true}}},
        {{{"initial_stock", {Json::object({{"warehouse_id", "w1"}}), 3}}, {"variants", Json::array()}},
         {{"track_inventory", true}, {"initial_stock", Json::array({Json{{"warehouse_id", "w1"}, {"quantity", 0.0}}})}}},
    };
    for (const auto &c : cases) EXPECT_EQ(toJson(ProductCreateBloc::buildPayload(c.data)), c.expected) << c.data.dump();
}

} // namespace
