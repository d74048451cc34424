#include "backend.h"
#include "core/i18n/i18n.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/data/product_wire.h"
#include "feature/product/presentation/product_detail_bloc.h"
#include "feature/product/presentation/product_edit_data.h"
#include "feature/product/signed_in_standin.h"
#include "marketplace_server.h"
#include "seed/demo_data.h"
#include "seed/pos_seed.h"
#include "store/document_store.h"
#include "support/async.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
using namespace product::product_detail_event;
using testing_support::waitUntil;
namespace seed = standin::seed;

namespace {

const QString kDetailCatalogue = QStringLiteral("pos_products");

// A product of PP01 whose every stored field the test chose.
Json plainDetailProduct(const char *id) {
    return {{"_id", id},
            {"store_id", seed::kStorePhnomPenhId},
            {"name", "Rice Basket"},
            {"slug", "rice-basket"},
            {"sku", "RB-1"},
            {"status", "active"},
            {"selling_price", 12.5},
            {"primary_category_id", "cat-1"},
            {"has_variants", false},
            {"images", Json::array()},
            {"variants", Json::array()},
            {"inventories", Json::array()}};
}

struct DetailBlocStandin : product_testing::SignedInStandin {
    std::shared_ptr<ProductDetailBloc> bloc;

    void SetUp() override {
        SignedInStandin::SetUp();
        bloc = std::make_shared<ProductDetailBloc>(std::make_shared<ProductRepositoryImpl>(api));
    }
    void TearDown() override { bloc->close(); }

    standin::DocumentStore &documents() { return standin.server().backend().documents(); }
    const ProductDetailState &state() const { return bloc->state(); }

    void put(const Json &document) { documents().insertWithId(kDetailCatalogue, document); }
    void open(const QString &id) {
        bloc->add(Load{{id, std::nullopt}});
        ASSERT_TRUE(waitUntil([this] { return state().status != ProductDetailStatus::loading; }));
        ASSERT_EQ(state().status, ProductDetailStatus::loaded) << state().toString().toStdString();
    }
    void edit(const QString &id) {
        open(id);
        bloc->add(EditToggled{});
        ASSERT_TRUE(state().isEditing);
    }
    void set(const char *key, Json value) { bloc->add(FieldUpdated{QString::fromUtf8(key), JsonValue(std::move(value))}); }
    // Runs an event that may reach the server to its end.
    void run(ProductDetailEvent event) {
        bloc->add(std::move(event));
        ASSERT_TRUE(waitUntil([this] { return state().status != ProductDetailStatus::saving; }));
    }
    int patches() const {
        int count = 0;
        for (const auto &r : standin.requests()) count += r.method == QLatin1String("PATCH") ? 1 : 0;
        return count;
    }
    Json lastBody(const QString &method) const {
        const auto all = standin.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->method == method) return Json::parse(it->body.isEmpty() ? std::string("null") : it->body.toStdString());
        return nullptr;
    }
};

TEST_F(DetailBlocStandin, EditDataWithoutAndWithCoinSettingsDimensionsAndVariants) {
    put(plainDetailProduct("pd-plain"));
    Json rich = plainDetailProduct("pd-rich");
    rich["coin_config"] = {{"cash_enabled", false}, {"coin_enabled", true},  {"cash_price", 11.0}, {"coin_price", 400},
                           {"earn_coins_on_cash", false}, {"earn_rate", 3}, {"earn_coins_on_coin", true}};
    rich["dimensions"] = {{"length", 30}, {"width", 20.5}, {"height", 4}, {"unit", "in"}};
    rich["has_variants"] = true;
    rich["variants"] = Json::array({{{"_id", "v1"}, {"sku", "RB-1-S"}, {"price", 13}, {"stock_quantity", 4},
                                     {"options", {{"size", "S"}}}, {"image_ids", {"f1", "f2"}}, {"coin_price", 90}},
                                    {{"_id", "v2"}, {"sku", "RB-1-M"}, {"price", 14}, {"is_active", false}}});
    put(rich);

    bloc->add(EditToggled{});  // nothing loaded yet
    EXPECT_FALSE(state().isEditing);

    edit("pd-plain");
    const Json plain = *state().editData;
    std::vector<std::string> keys;
    for (const auto &item : plain.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "name", "slug", "sku", "status", "description", "short_description", "primary_category_id",
                        "selected_primary_category", "brand_id", "unit_id", "product_type", "barcode", "hs_code",
                        "selling_price", "base_price", "cost_price", "compare_at_price", "wholesale_price",
                        "coin_eligible", "coin_discount_rate", "coin_config", "has_variants", "track_inventory",
                        "allow_backorder", "low_stock_threshold", "weight", "weight_unit", "is_fragile",
                        "requires_signature", "dim_length", "dim_width", "dim_height", "dim_unit", "tags",
                        "key_features", "video_url", "seo_title", "seo_description", "seo_keywords", "variants"}));
    EXPECT_EQ(plain["coin_config"], Json::parse(R"({"cash_enabled": true, "coin_enabled": false, "cash_price": 12.5,
        "coin_price": 0.0, "earn_coins_on_cash": true, "earn_rate": 10.0, "earn_coins_on_coin": false})"));
    EXPECT_EQ(plain["dim_unit"], "cm");
    EXPECT_TRUE(plain["dim_length"].is_null());
    EXPECT_EQ(plain["variants"], Json::array());
    EXPECT_EQ(plain["status"], "active");
    EXPECT_EQ(plain["low_stock_threshold"], 5.0);

    // Steps stay within the wizard; a second toggle leaves edit mode like a discard.
    for (const auto &[given, expected] : {std::pair{-1, 0}, {9, 6}, {3, 3}}) {
        bloc->add(StepChanged{given});
        EXPECT_EQ(state().currentEditStep, expected) << given;
    }
    set("name", "Rice Basket");  // the same value still counts as a change
    EXPECT_TRUE(state().hasUnsavedChanges);
    bloc->add(EditToggled{});
    EXPECT_FALSE(state().isEditing);
    EXPECT_EQ(state().currentEditStep, 0);
    EXPECT_EQ(*state().editData, Json::object());

    edit("pd-rich");
    const Json data = *state().editData;
    EXPECT_EQ(data["coin_config"], Json::parse(R"({"cash_enabled": false, "coin_enabled": true, "cash_price": 11.0,
        "coin_price": 400.0, "earn_coins_on_cash": false, "earn_rate": 3.0, "earn_coins_on_coin": true})"));
    EXPECT_EQ((std::vector<Json>{data["dim_length"], data["dim_width"], data["dim_height"], data["dim_unit"]}),
              (std::vector<Json>{30.0, 20.5, 4.0, "in"}));
    EXPECT_EQ(data["has_variants"], true);
    EXPECT_EQ(data["variants"], Json::parse(R"([
        {"id": "v1", "_localId": "v1", "sku": "RB-1-S", "barcode": null, "price": 13.0, "stock": 4.0,
         "attributes": {"size": "S"}, "imageIds": ["f1", "f2"], "image": "f1", "coinPrice": 90.0, "isActive": true},
        {"id": "v2", "_localId": "v2", "sku": "RB-1-M", "barcode": null, "price": 14.0, "stock": 0.0,
         "attributes": {}, "imageIds": [], "image": null, "isActive": false}])"));
}

TEST_F(DetailBlocStandin, SaveSendsTheEditsAsOneUpdateAndLeavesEditMode) {
    Json pictured = plainDetailProduct("pd-save");
    pictured["images"] = Json::parse(R"([{"image_id": "img-a", "url": "media/a.bmp", "sort_order": 0, "is_cover": true},
                                          {"image_id": "img-b", "url": "media/b.bmp", "sort_order": 1}])");
    put(pictured);
    edit("pd-save");
    bloc->add(StepChanged{4});
    set("name", "Rice Basket XL");
    set("wholesale_price", 9.75);
    set("product_type", "physical");
    set("status", "inactive");
    set("dim_length", 12);
    set("seo_keywords", Json::array({"rice"}));
    set("edit_media_items", Json::parse(R"([{"id": "img-b", "url": "media/b.bmp", "is_cover": true},
                                            {"id": "img-a", "url": "media/a.bmp"}])"));
    standin.clearRequests();
    run(Saved{});

    ASSERT_EQ(state().successMessage, QStringLiteral("Product updated successfully")) << state().toString().toStdString();
    EXPECT_EQ(lastBody("PATCH"), Json::parse(R"({
        "name": "Rice Basket XL", "sku": "RB-1", "slug": "rice-basket", "product_type": "physical",
        "status": "inactive", "primary_category_id": "cat-1", "selling_price": 12.5, "wholesale_price": 9.75,
        "coin_eligible": false,
        "coin_config": {"cash_enabled": true, "coin_enabled": false, "cash_price": 12.5, "coin_price": 0.0,
                        "earn_coins_on_cash": true, "earn_rate": 10.0, "earn_coins_on_coin": false},
        "weight_unit": "kg", "dimensions": {"length": 12.0, "unit": "cm"}, "is_fragile": false,
        "requires_signature": false, "image": "img-b", "images": ["img-b", "img-a"], "video_url": "",
        "has_variants": false, "track_inventory": true,
        "allow_backorder": false, "low_stock_threshold": 5.0, "seo": {"keywords": ["rice"]}})"));
    EXPECT_EQ(standin.requests().last().path, QStringLiteral("/api/v1/products/pd-save"));
    EXPECT_EQ(state().status, ProductDetailStatus::loaded);
    EXPECT_FALSE(state().isEditing);
    EXPECT_FALSE(state().hasUnsavedChanges);
    EXPECT_EQ(state().currentEditStep, 0);
    EXPECT_EQ(*state().editData, Json::object());
    EXPECT_FALSE(state().uploadProgress.has_value());
    EXPECT_EQ(state().product->name, "Rice Basket XL");
    EXPECT_EQ(state().product->wholesalePrice, 9.75);
    EXPECT_EQ(state().product->productType, QStringLiteral("physical"));
    EXPECT_EQ(state().product->status, ProductStatus::inactive);
    ASSERT_EQ(state().product->images.size(), 2);
    EXPECT_EQ(state().product->images[0].imageId, QStringLiteral("img-b"));
}

// An emptied weight, size, price or text is cleared on the server; the other entries stay as
// stored.
TEST_F(DetailBlocStandin, EmptiedFiguresAreClearedByTheSave) {
    Json weighed = plainDetailProduct("pd-cleared");
    weighed["weight"] = 2.5;
    weighed["cost_price"] = 7.0;
    weighed["compare_at_price"] = 15.0;
    weighed["dimensions"] = {{"length", 30.0}, {"width", 20.0}, {"height", 10.0}, {"unit", "cm"}};
    weighed["description"] = "Hand woven";
    weighed["barcode"] = "8850000000012";
    weighed["hs_code"] = "4602";
    put(weighed);
    edit("pd-cleared");
    set("weight", nullptr);
    set("cost_price", nullptr);
    set("dim_width", nullptr);
    set("description", "");
    set("barcode", "  ");
    set("hs_code", "");
    standin.clearRequests();
    run(Saved{});

    ASSERT_EQ(state().successMessage, QStringLiteral("Product updated successfully")) << state().toString().toStdString();
    const Json body = lastBody("PATCH");
    EXPECT_EQ(body.value("weight", Json("absent")), Json(nullptr));
    EXPECT_EQ(body.value("cost_price", Json("absent")), Json(nullptr));
    EXPECT_EQ(body["dimensions"], Json::parse(R"({"length": 30.0, "height": 10.0, "unit": "cm", "width": null})"));
    EXPECT_FALSE(body.contains("base_price")) << "a price that was never set is not sent";
    EXPECT_EQ(body.value("description", Json("absent")), Json(""));
    EXPECT_EQ(body.value("barcode", Json("absent")), Json(""));
    EXPECT_EQ(body.value("hs_code", Json("absent")), Json(nullptr));
    EXPECT_FALSE(body.contains("short_description")) << "a text that was empty before is not sent";
    const Product &saved = *state().product;
    EXPECT_FALSE(saved.weight.has_value());
    EXPECT_FALSE(saved.costPrice.has_value());
    EXPECT_EQ(saved.compareAtPrice, 15.0);
    ASSERT_TRUE(saved.dimensions.has_value());
    EXPECT_FALSE(saved.dimensions->width.has_value());
    EXPECT_EQ(saved.dimensions->length, 30.0);
    EXPECT_TRUE(saved.description.value_or(QString()).isEmpty());
    EXPECT_TRUE(saved.barcode.value_or(QString()).isEmpty());
    EXPECT_FALSE(saved.hsCode.has_value());
}

// Saves that must send nothing: the wizard stays where it was, with its entries.
TEST_F(DetailBlocStandin, RefusedSavesSendNothingAndKeepTheWizard) {
    Json described = plainDetailProduct("pd-refused");
    described["description"] = "Fresh rice";
    put(described);
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, Json>> edits;
        QString message;
        int stepAfter;
    };
    const QString pending = QStringLiteral("Upload pending. Please wait or retry failed uploads.");
    const auto notSaved = [](const char *fields) {
        return i18n(QStringLiteral("product.edit.validation.not_saved"), {{QStringLiteral("fields"), fields}});
    };
    const std::vector<Case> cases = {
        {"category missing",
         {{"primary_category_id", "   "}, {"selected_primary_category", nullptr}},
         i18n(QStringLiteral("product.edit.validation.primary_category_required")),
         0},
        {"image still uploading",
         {{"edit_media_items", Json::parse(R"([{"id": "img-1", "url": "u1", "is_cover": true},
                                                {"id": " ", "url": "", "local_path": "/picked/photo.jpg"}])")}},
         pending,
         2},
        {"unknown entry beside sendable ones",
         {{"base_price", nullptr}, {"cost_price", 3}, {"gift_wrap", true}},
         notSaved("gift_wrap"),
         2},
        {"price of the wrong kind", {{"selling_price", "twelve"}}, notSaved("selling_price"), 2},
        {"name of the wrong kind", {{"name", 5}}, i18n(QStringLiteral("error.generic")), 2},
    };
    open("pd-refused");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bloc->add(EditToggled{});
        ASSERT_TRUE(state().isEditing);
        bloc->add(StepChanged{2});
        for (const auto &[key, value] : c.edits) set(key, value);
        const Json before = *state().editData;
        standin.clearRequests();
        run(Saved{});
        EXPECT_EQ(patches(), 0);
        EXPECT_EQ(state().errorMessage, c.message);
        EXPECT_FALSE(state().successMessage.has_value());
        EXPECT_EQ(state().status, ProductDetailStatus::loaded);
        EXPECT_TRUE(state().isEditing);
        EXPECT_TRUE(state().hasUnsavedChanges);
        EXPECT_EQ(state().currentEditStep, c.stepAfter);
        Json expected = before;
        if (c.stepAfter == 0) expected["primary_category_missing"] = true;
        EXPECT_EQ(*state().editData, expected);
        bloc->add(Discarded{});
    }
}

// The media, video and brand entries as the update body carries them.
TEST(ProductUpdateBody, MediaVideoAndTrimmedTexts) {
    struct Case {
        const char *name;
        const char *editData;
        const char *expected;  // the body's "image", "images", "video_url", "brand_id", "hs_code"
    };
    const Case cases[] = {
        {"no cover marked: the first kept image",
         R"({"edit_media_items": [{"id": "a", "is_deleted": true, "is_cover": true}, {"id": "", "url": "u2"},
                                  {"id": "c"}, "junk"], "video_url": "v.mp4"})",
         R"({"image": "u2", "images": ["u2", "c"], "video_url": "v.mp4"})"},
        {"marked cover", R"({"edit_media_items": [{"id": "a"}, {"id": " b ", "is_cover": true}]})",
         R"({"image": "b", "images": ["a", "b"]})"},
        {"every image deleted", R"({"edit_media_items": [{"id": "a", "is_deleted": true}]})", R"({"image": ""})"},
        {"media untouched, emptied video", R"({"video_url": "", "brand_id": "  ", "hs_code": " 0901 "})",
         R"({"video_url": "", "hs_code": "0901"})"},
        {"video still uploading", R"({"video_url": "old.mp4", "edit_video_file": "/picked/clip.mp4", "brand_id": " b1 "})",
         R"({"brand_id": "b1"})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json body = product_wire::productBody(productUpdatePayload(Json::parse(c.editData)), true);
        Json picked = Json::object();
        for (const char *key : {"brand_id", "image", "images", "video_url", "hs_code"})
            if (body.contains(key)) picked[key] = body[key];
        EXPECT_EQ(picked, Json::parse(c.expected));
    }
}

TEST_F(DetailBlocStandin, StatusChangeDeleteAndListingOutcomes) {
    put(plainDetailProduct("pd-outcomes"));
    Json listed = plainDetailProduct("pd-public");
    listed["ecommerce_status"] = "public";
    put(listed);

    open("pd-outcomes");
    run(StatusChanged{ProductStatus::outOfStock});
    EXPECT_EQ(state().successMessage, QStringLiteral("Status updated to outOfStock"));
    EXPECT_EQ(state().product->status, ProductStatus::outOfStock);
    EXPECT_EQ(lastBody("PATCH"), Json::parse(R"({"status": "out_of_stock"})"));

    run(StatusChanged{ProductStatus::active});
    standin.clearRequests();
    run(MarketplaceListingRequested{});
    EXPECT_EQ(lastBody("PATCH"), Json::parse(R"({"ecommerce_status": "requested"})"));
    EXPECT_EQ(state().product->ecommerceStatus, EcommerceStatus::requested);
    EXPECT_EQ(state().status, ProductDetailStatus::loaded);
    // A requested listing cannot be asked for again.
    standin.clearRequests();
    bloc->add(MarketplaceListingRequested{});
    EXPECT_EQ(state().status, ProductDetailStatus::loaded);
    EXPECT_TRUE(standin.requests().isEmpty());

    // Gone on the server: the delete fails and the product stays.
    documents().remove(kDetailCatalogue, QStringLiteral("pd-outcomes"));
    run(Deleted{});
    EXPECT_EQ(state().status, ProductDetailStatus::loaded);
    EXPECT_TRUE(state().errorMessage.has_value());
    EXPECT_FALSE(state().successMessage.has_value());
    EXPECT_EQ(state().product->id, "pd-outcomes");

    open("pd-public");
    int published = 0;
    bloc->listen(bloc.get(), [&published](const auto &, const auto &) { ++published; });
    standin.clearRequests();
    bloc->add(MarketplaceListingRequested{});
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(standin.requests().isEmpty());

    run(Deleted{});
    EXPECT_EQ(state().status, ProductDetailStatus::deleted);
    EXPECT_EQ(state().successMessage, QStringLiteral("Product deleted successfully"));
    EXPECT_EQ(state().product->id, "pd-public");
    EXPECT_FALSE(documents().get(kDetailCatalogue, QStringLiteral("pd-public")).has_value());
}

TEST_F(DetailBlocStandin, FailedLoadReportsAndRetryLoadsAgain) {
    bloc->add(Load{{QStringLiteral("pd-later"), std::nullopt}});
    ASSERT_TRUE(waitUntil([this] { return state().status != ProductDetailStatus::loading; }));
    EXPECT_EQ(state().status, ProductDetailStatus::error);
    EXPECT_TRUE(state().errorMessage.has_value());
    EXPECT_FALSE(state().product.has_value());

    put(plainDetailProduct("pd-later"));
    open("pd-later");
    EXPECT_FALSE(state().errorMessage.has_value());
    EXPECT_EQ(state().product->name, "Rice Basket");
}

} // namespace
