#include "core/errors/app_exception.h"
#include "core/network/api_client.h"
#include "feature/product/data/product_repository_impl.h"
#include "feature/product/signed_in_standin.h"
#include "feature/product/data/product_wire.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/async.h"
#include "support/standin_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
using testing_support::await;
namespace seed = standin::seed;

namespace {

// --- answer shapes, without a server ---

std::optional<Json> answer(const char *text) {
    // Empty text stands for an answer without a body. It becomes nullopt here because Json::parse
    // would throw on it.
    if (!*text) return std::nullopt;
    return Json::parse(text);
}

TEST(ProductAnswers, DeletedIdsAndVariantObjects) {
    using namespace product_wire;
    // A numeric id comes back as text. When the top level and data both hold an id, the one inside
    // data wins, so "b" beats "a"; with no body at all, the id passed in is returned.
    EXPECT_EQ(deletedProductId(answer(R"({"data": {"_id": 7}})"), "p1"), "7");
    EXPECT_EQ(deletedProductId(answer(R"({"id": "a", "data": {"_id": "b"}})"), "p1"), "b");
    EXPECT_EQ(deletedProductId(answer(R"({"_id": "c"})"), "p1"), "c");
    EXPECT_EQ(deletedProductId(answer(""), "p1"), "p1");
    EXPECT_EQ(deletedVariantId(answer(R"({"data": {"variant_id": 42}})"), "v1"), "42");
    // A data value that is no object does no harm while variant_id stands at the top level.
    // Without one, as in the throwing case below, the read fails.
    EXPECT_EQ(deletedVariantId(answer(R"({"variant_id": "v9", "data": 3})"), "v1"), "v9");
    EXPECT_EQ(deletedVariantId(answer(""), "v1"), "v1");
    EXPECT_THROW(deletedVariantId(answer(R"({"data": "x"})"), "v1"), JsonReadError);

    // A missing body still gives an object that parses, with an empty id and sku and a price of 0.
    const ProductVariant empty = parseVariant(variantObject(std::nullopt));
    EXPECT_EQ(empty.id, "");
    EXPECT_EQ(empty.sku, "");
    EXPECT_EQ(empty.price, 0.0);
    const ProductVariant read = parseVariant(variantObject(
        answer(R"({"data": {"id": 5, "sku": "S", "price": "12.5", "image_ids": [1, "f"], "sort_order": 2.7}})")));
    // Numeric ids become text and the price text becomes a number, while sort_order 2.7 is cut to
    // 2, not rounded to 3. The leniency has limits: text in sort_order or is_active is refused
    // below.
    EXPECT_EQ(read.id, "5");
    EXPECT_EQ(read.price, 12.5);
    EXPECT_EQ(read.imageIds, (QStringList{"1", "f"}));
    EXPECT_EQ(read.sortOrder, 2);
    EXPECT_THROW(parseVariant(Json::parse(R"({"is_active": "yes"})")), JsonReadError);
    EXPECT_THROW(parseVariant(Json::parse(R"({"sort_order": "2"})")), JsonReadError);
}

TEST(ProductAnswers, UploadAnswers) {
    using namespace product_wire;
    const char *product = R"({"_id": "p", "name": "n", "slug": "s", "sku": "k", "status": "draft",
                              "selling_price": 1, "store_id": "s1"})";
    // Both keys are present with different ids, so reading "p" shows that draft is preferred to
    // product.
    Json both = Json::object();
    both["draft"] = Json::parse(product);
    both["product"] = Json::parse(R"({"_id": "other"})");
    EXPECT_EQ(uploadedProduct(both).id, "p");
    // The message matters here as well as the type, hence the try block. Without ADD_FAILURE, a
    // call that returned normally would pass unnoticed.
    try {
        uploadedProduct(answer(R"({"draft": "x"})"));
        ADD_FAILURE() << "a text draft must not read";
    } catch (const ProductDataError &e) {
        EXPECT_STREQ(e.what(), "Invalid upload completion response");
    }
    // A draft upload id has to be text, and an empty one is passed through. The variant helper
    // differs: it accepts the number 17, and an empty id at the top level throws without falling
    // back to the "u" inside data.
    EXPECT_EQ(draftUploadId(answer(R"({"uploadId": ""})")), "");
    EXPECT_THROW(draftUploadId(answer(R"({"uploadId": 3})")), JsonReadError);
    EXPECT_EQ(variantUploadId(answer(R"({"data": {"uploadId": 17}})")), "17");
    EXPECT_THROW(variantUploadId(answer(R"({"uploadId": "", "data": {"uploadId": "u"}})")), ProductDataError);
    EXPECT_EQ(uploadedVariantFileId(answer(R"({"file": {"id": "f1"}})")), "f1");
    EXPECT_EQ(uploadedVariantFileId(answer(R"({"data": {"file": {"_id": 9}}})")), "9");
    // An empty file object and a file that is plain text fail with different exception types,
    // which callers can tell apart.
    EXPECT_THROW(uploadedVariantFileId(answer(R"({"file": {}})")), ProductDataError);
    EXPECT_THROW(uploadedVariantFileId(answer(R"({"file": "f"})")), JsonReadError);
}

TEST(ProductBodies, FilteringAndVariantNumbers) {
    using namespace product_wire;
    // These fields are all set, though mostly to empty values, to show which survive. The blank
    // name and the empty tag list are dropped; false, the empty image and video texts, the empty
    // variant and the empty specifications stay.
    ProductWizardPayload payload;
    payload.name = QStringLiteral("  ");
    payload.image = JsonValue(Json(""));
    payload.videoUrl = QString();
    payload.tags = QStringList();
    payload.coinEligible = false;
    payload.specifications = JsonValue(Json::object());
    payload.variants = QList<ProductWizardVariantPayload>{{}};
    EXPECT_EQ(productBody(payload, false).dump(),
              R"({"coin_eligible":false,"image":"","video_url":"","variants":[{}],"specifications":{}})");
    // Passing true drops the variants and leaves the rest of the body as it was.
    EXPECT_EQ(productBody(payload, true).dump(), R"({"coin_eligible":false,"image":"","video_url":"","specifications":{}})");

    // Price and stock travel as text: 12.5 gets two decimals, and 2.6 is rounded to the whole
    // number 3.
    EXPECT_EQ(createVariantBody(JsonValue(Json::object()), 12.5, 2.6, {}).dump(),
              R"({"price":"12.50","stock":"3","attributes":{}})");
    // Both values lie exactly halfway and are exact in binary, so they pin the rounding rule:
    // halves go up. Rounding halves to even would give 0.12 and 2.
    EXPECT_EQ(priceText(0.125), "0.13");
    EXPECT_EQ(wholeText(2.5), "3");
    VariantChanges changes;
    // Keys are lowercased and values trimmed, so "Color" with " Red " becomes "color" with "Red".
    // Entries with an empty key, an empty value or null are dropped.
    changes.attributes = JsonValue(Json::parse(R"({"Color": " Red ", "SIZE": "", "": "x", "n": null})"));
    // Clearing works for the barcode, which is sent as empty text, but an empty sku is left out of
    // the body.
    changes.barcode = QString();
    changes.sku = QString();
    EXPECT_EQ(updateVariantBody(changes).dump(), R"({"barcode":"","attributes":{"color":"Red"}})");
    // The blank value is trimmed to nothing, and with no entry left the whole attributes key
    // disappears. Creating a variant, by contrast, sends an empty object.
    changes.attributes = JsonValue(Json::parse(R"({"Size": "  "})"));
    EXPECT_EQ(updateVariantBody(changes).dump(), R"({"barcode":""})");
}

// --- against the stand-in ---

struct ProductStandin : product_testing::SignedInStandin {
    std::shared_ptr<ProductRepositoryImpl> repo;
    const QString product1 = seed::posSeedId(1, seed::kPosProductKind, 1);

    // The base set-up runs first, since the repository is built from the base's api member.
    void SetUp() override {
        SignedInStandin::SetUp();
        repo = std::make_shared<ProductRepositoryImpl>(api);
    }

    // Walks the recorded requests from newest to oldest and gives back the first whose path ends
    // with the suffix, or an empty request if there is none. The result refers into a static list
    // that the next call replaces, so read or copy it before calling again.
    const standin::RecordedRequest &last(const QString &suffix) const {
        static standin::RecordedRequest none;
        static QList<standin::RecordedRequest> all;
        all = standin.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->path.endsWith(suffix)) return *it;
        return none;
    }
    // Throws when no request matches, because the empty body of the fallback does not parse.
    Json lastBody(const QString &suffix) const { return Json::parse(last(suffix).body.toStdString()); }
    QList<QPair<QString, QString>> lastQuery(const QString &suffix) const {
        // Full decoding undoes the percent escapes, so the pairs can be compared with plain text.
        return last(suffix).query.queryItems(QUrl::FullyDecoded);
    }
};

TEST_F(ProductStandin, ListsPagesWithOnlyTheKeysThatAreSet) {
    ProductListQuery query;
    query.page = 2;
    query.limit = 20;
    query.search = QStringLiteral("E");
    const auto page = await(repo->listProducts(query));
    using Pairs = QList<QPair<QString, QString>>;
    // Comparing the exact list checks the order and also that unset keys are absent; the JSON form
    // of the same query would hold them as null.
    EXPECT_EQ(lastQuery(QStringLiteral("/products")),
              (Pairs{{"page", "2"}, {"limit", "20"}, {"search", "E"}}));
    // A full second page of 20 needs at least 40 matches in the seed.
    ASSERT_EQ(page.size(), 20);
    for (const auto &p : page)
        EXPECT_TRUE(p.name.contains("e", Qt::CaseInsensitive) || p.sku.contains("E")) << p.name.toStdString();

    ProductListQuery everything;
    everything.limit = 100;
    // The barcode is not among the requested fields, so it must be missing from rows that do carry
    // a name.
    everything.projection = QStringLiteral("name,sku,selling_price");
    const auto projected = await(repo->listProducts(everything));
    ASSERT_EQ(projected.size(), 100);
    EXPECT_FALSE(projected.first().barcode);
    EXPECT_FALSE(projected.first().name.isEmpty());
}

TEST_F(ProductStandin, SortsAndFiltersTheSeededCatalogue) {
    struct SortCase {
        const char *sort;
        std::function<bool(const Product &, const Product &)> inOrder;
    };
    // Each sort key is paired with a test that two neighbours must meet. Equal prices, counts or
    // names may stand in either order, but ids must differ strictly, and a larger id is taken as
    // newer.
    const std::vector<SortCase> sorts{
        {"price_asc", [](const Product &a, const Product &b) { return a.sellingPrice <= b.sellingPrice; }},
        {"price_desc", [](const Product &a, const Product &b) { return a.sellingPrice >= b.sellingPrice; }},
        {"sold_desc", [](const Product &a, const Product &b) { return *a.soldCount >= *b.soldCount; }},
        {"name_asc", [](const Product &a, const Product &b) { return a.name.compare(b.name, Qt::CaseInsensitive) <= 0; }},
        {"name_desc", [](const Product &a, const Product &b) { return a.name.compare(b.name, Qt::CaseInsensitive) >= 0; }},
        {"newest", [](const Product &a, const Product &b) { return a.id > b.id; }},
        {"oldest", [](const Product &a, const Product &b) { return a.id < b.id; }},
    };
    for (const auto &c : sorts) {
        ProductListQuery query;
        query.limit = 50;
        query.sort = QLatin1String(c.sort);
        // The price and status filters are sent along with each sort, so one page shows that
        // filtering and ordering work together.
        query.minPrice = 1.0;
        query.maxPrice = 3.0;
        query.status = QStringLiteral("active");
        const auto page = await(repo->listProducts(query));
        // The loop below starts at the second row and would check nothing on a page of one, so a
        // good number of rows is required first.
        ASSERT_GT(page.size(), 10) << c.sort;
        for (int i = 1; i < page.size(); ++i) {
            EXPECT_TRUE(c.inOrder(page.at(i - 1), page.at(i))) << c.sort << " at " << i;
            EXPECT_GE(page.at(i).sellingPrice, 1.0);
            EXPECT_LE(page.at(i).sellingPrice, 3.0);
        }
    }
    ProductListQuery drafts;
    drafts.status = QStringLiteral("draft");
    const auto seededDrafts = await(repo->listProducts(drafts));
    // The seed holds a single draft, so the filter must return that product alone.
    ASSERT_EQ(seededDrafts.size(), 1);
    EXPECT_EQ(seededDrafts.first().id, seed::posSeedId(1, seed::kPosProductKind, 5));
    EXPECT_EQ(seededDrafts.first().status, ProductStatus::draft);
}

TEST_F(ProductStandin, QueryValuesArriveUnchanged) {
    // Plus, ampersand, hash and equals have meanings of their own in a URL, and the Khmer letters
    // need UTF-8 escapes. Unescaped, the & would end the value early and the # would start a
    // fragment.
    const QString tricky = QString::fromUtf8("a+b & c#d=កាហ្វេ");
    ProductListQuery query;
    query.search = tricky;
    query.categoryIds = QStringLiteral("c1,c2");
    await(repo->listProducts(query));
    const auto sent = last(QStringLiteral("/products")).query;
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), tricky);
    EXPECT_EQ(sent.queryItemValue(QStringLiteral("category_ids"), QUrl::FullyDecoded), "c1,c2");

    // No product has this barcode, so the lookup fails, but the request was still recorded and its
    // barcode can be checked.
    EXPECT_THROW(await(repo->getProductById({std::nullopt, tricky})), NotFoundException);
    EXPECT_EQ(last(QStringLiteral("/products/detail")).query.queryItemValue(QStringLiteral("barcode"), QUrl::FullyDecoded),
              tricky);
}

TEST_F(ProductStandin, DetailByIdOrBarcodeServesItsOwnPicture) {
    const Product byId = await(repo->getProductById({product1, std::nullopt}));
    const Product byBarcode = await(repo->getProductById({std::nullopt, seed::posSeedBarcode(1, 1)}));
    using Pairs = QList<QPair<QString, QString>>;
    // The latest detail request is the one by barcode, and it must carry no id key at all.
    EXPECT_EQ(lastQuery(QStringLiteral("/products/detail")), (Pairs{{"barcode", seed::posSeedBarcode(1, 1)}}));
    EXPECT_EQ(byBarcode.id, product1);
    EXPECT_EQ(byId.name, byBarcode.name);
    EXPECT_EQ(byId.status, ProductStatus::active);
    ASSERT_EQ(byId.inventories->size(), 1);
    EXPECT_EQ(byId.inventories->at(0).warehouse->name, "Main warehouse");

    const QString picture = byId.imageUrl();
    ASSERT_TRUE(picture.startsWith(standin.baseUrl().toString())) << picture.toStdString();
    QNetworkAccessManager nam;
    // The manager is the parent of the reply. Declared after it, the reply is destroyed first,
    // which avoids a double delete.
    std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(picture))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return reply->isFinished(); }));
    // A BMP file starts with the two letters BM.
    EXPECT_EQ(reply->readAll().left(2), "BM");
}

TEST_F(ProductStandin, DraftCreateAndUpdateSendTheFilteredBodies) {
    // An empty argument is left out, so the body is {}. The same text given twice returns the same
    // draft, and that draft is not the one made without any.
    const Product draft = await(repo->getOrCreateDraft(QString()));
    EXPECT_EQ(last(QStringLiteral("/products/draft")).body, "{}");
    EXPECT_EQ(draft.status, ProductStatus::draft);
    EXPECT_EQ(await(repo->getOrCreateDraft(QStringLiteral("device-1"))).id,
              await(repo->getOrCreateDraft(QStringLiteral("device-1"))).id);
    EXPECT_NE(await(repo->getOrCreateDraft(QStringLiteral("device-1"))).id, draft.id);

    const Product patched = await(repo->patchDraft(draft.id, JsonValue(Json{{"name", "Work in progress"}})));
    EXPECT_EQ(patched.name, "Work in progress");

    ProductWizardPayload payload;
    payload.name = QStringLiteral("Linen shirt");
    payload.sellingPrice = 18.5;
    payload.status = ProductStatus::active;
    payload.image = JsonValue(Json(""));
    payload.videoUrl = QString();
    payload.tags = QStringList();
    payload.description = QStringLiteral("   ");
    payload.coinEligible = false;
    payload.specifications = JsonValue(Json::object());
    payload.variants = QList<ProductWizardVariantPayload>{
        {QStringLiteral("LS-M"), std::nullopt, 19.0, 4.0, JsonValue(Json{{"size", "M"}}), std::nullopt, std::nullopt,
         std::nullopt}};
    // Creating a product sends the payload to the path of the draft, which is why the body is
    // looked up by the draft's id. The blank description and the empty tags must be gone from it,
    // while the empty image and video texts stay.
    const Product created = await(repo->createProduct(draft.id, payload));
    const Json createBody = lastBody(QStringLiteral("/products/") + draft.id);
    EXPECT_EQ(createBody.dump(),
              R"({"name":"Linen shirt","status":"active","selling_price":18.5,"coin_eligible":false,"image":"",)"
              R"("video_url":"","variants":[{"sku":"LS-M","price":19.0,"stock":4.0,"attributes":{"size":"M"}}],)"
              R"("specifications":{}})");
    EXPECT_EQ(created.name, "Linen shirt");
    EXPECT_EQ(created.status, ProductStatus::active);
    ASSERT_EQ(created.variants->size(), 1);
    // The variant's name is built from its attributes, with the first letter of the key raised:
    // size M reads as "Size: M".
    EXPECT_EQ(created.variants->at(0).name(), "Size: M");

    payload.sellingPrice = 21.0;
    const Product updated = await(repo->updateProduct(created.id, payload));
    const Json updateBody = lastBody(QStringLiteral("/products/") + created.id);
    // An update leaves the variants out of its body. The server then keeps the one it has, as the
    // count below confirms.
    EXPECT_FALSE(updateBody.contains("variants"));
    EXPECT_EQ(updateBody["coin_eligible"], false);
    EXPECT_EQ(updated.sellingPrice, 21.0);
    EXPECT_EQ(updated.variants->size(), 1);
}

TEST_F(ProductStandin, StatusListingAndDelete) {
    const Product outOfStock = await(repo->updateProductStatus(product1, ProductStatus::outOfStock));
    // Spells out the whole path once, since the suffix lookup alone would accept any product's
    // status request.
    EXPECT_EQ(last(QStringLiteral("/status")).path, "/api/v1/products/" + product1 + "/status");
    EXPECT_EQ(lastBody(QStringLiteral("/status")).dump(), R"({"status":"out_of_stock"})");
    EXPECT_EQ(outOfStock.status, ProductStatus::outOfStock);
    EXPECT_FALSE(outOfStock.canRequestMarketplaceListing());

    // An out of stock product cannot ask for a listing, so it is made active again first.
    await(repo->updateProductStatus(product1, ProductStatus::active));
    const Product listed = await(repo->requestMarketplaceListing(product1));
    // The listing request is a PATCH on the product itself with a single field, not a path of its
    // own.
    EXPECT_EQ(last(QStringLiteral("/products/") + product1).method, "PATCH");
    EXPECT_EQ(lastBody(QStringLiteral("/products/") + product1).dump(), R"({"ecommerce_status":"requested"})");
    EXPECT_EQ(listed.ecommerceStatus, EcommerceStatus::requested);
    EXPECT_TRUE(listed.ecommerceSubmissionAt);

    EXPECT_EQ(await(repo->deleteProduct(product1)), product1);
    // The deleted id must no longer be found, which shows that the server acted on the call and
    // did not just answer with the id.
    EXPECT_THROW(await(repo->getProductById({product1, std::nullopt})), NotFoundException);
}

TEST_F(ProductStandin, VariantsAreCreatedChangedAndDeleted) {
    const ProductVariant made =
        await(repo->createVariant(product1, JsonValue(Json::object()), 12.5, 2.6, NewVariantFields{}));
    EXPECT_EQ(last(QStringLiteral("/variants")).body, R"({"price":"12.50","stock":"3","attributes":{}})");
    EXPECT_FALSE(made.id.isEmpty());
    EXPECT_EQ(made.price, 12.5);
    // The stock of 2.6 was rounded for sending, so the variant comes back with 3.
    EXPECT_EQ(made.stockQuantity, 3.0);

    VariantChanges changes;
    changes.attributes = JsonValue(Json::parse(R"({"Color": " Red ", "SIZE": "", "": "x"})"));
    // With two decimals 9.999 becomes "10.00", and the answer carries that rounded price rather
    // than the one given.
    changes.price = 9.999;
    const ProductVariant changed = await(repo->updateVariant(product1, made.id, changes));
    EXPECT_EQ(last(made.id).body, R"({"price":"10.00","attributes":{"color":"Red"}})");
    EXPECT_EQ(changed.name(), "Color: Red");
    EXPECT_EQ(changed.price, 10.0);

    EXPECT_EQ(await(repo->deleteVariant(product1, made.id)), made.id);
    EXPECT_EQ(last(made.id).method, "DELETE");
    // No variant is left, so product1 had none before this test added one.
    EXPECT_FALSE(await(repo->getProductById({product1, std::nullopt})).variants->size());
}

TEST_F(ProductStandin, EmptyIdsAreRefusedBeforeAnyRequest) {
    const QString none;
    // Each call carries one id that cannot stand as a single path segment. An empty id would
    // shorten the path, ".." would climb a level, and "a/b" would add a segment. The lambdas delay
    // the calls so that the loop can catch each exception separately.
    const std::vector<std::function<void()>> calls{
        [&] { await(repo->patchDraft(none, JsonValue(Json::object()))); },
        [&] { await(repo->createProduct(none, {})); },
        [&] { await(repo->updateProduct(none, {})); },
        [&] { await(repo->updateProductStatus(none, ProductStatus::active)); },
        [&] { await(repo->deleteProduct(none)); },
        [&] { await(repo->deleteProduct(QStringLiteral(".."))); },
        [&] { await(repo->requestMarketplaceListing(none)); },
        [&] { await(repo->createVariant(none, JsonValue(Json::object()), 1, 1, {})); },
        [&] { await(repo->updateVariant(product1, none, {})); },
        [&] { await(repo->deleteVariant(product1, QStringLiteral("a/b"))); },
        [&] { await(repo->initDraftUpload(none, "f.png", "image/png", 1, 1, "cover")); },
        [&] { await(repo->uploadVariantChunk(product1, none, "u", 0, {})); },
        [&] { await(repo->completeVariantUpload(none, "v", "u")); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), ValidationException) << i;
    // The refusal has to come before anything is sent. This also relies on the fixture leaving no
    // sign-in requests in the record.
    EXPECT_TRUE(standin.requests().isEmpty());
}

} // namespace
