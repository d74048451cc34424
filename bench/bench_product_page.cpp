// Reading one enveloped page of 1,000 products: the bare JSON parse (the floor) against parse plus
// conversion of every item into product::Product through ProductModel.
#include "core/network/api_response.h"
#include "feature/product/data/product_model.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Sets the array length, the limit written into meta and the count that BM_ParseAndConvert
// demands. The literals total 4210 and total_pages 5 fit it, since 4,210 products at 1,000 a page
// fill four pages and part of a fifth, so they need another look if this value moves far.
constexpr int kProducts = 1000;

// A product as a list page carries it: most fields filled, some absent, a third with variants.
Json makeProduct(int i) {
    const std::string n = std::to_string(i);
    Json p = Json::object();
    // Pads the number to four digits behind a 20-character prefix, so the id is 24 characters
    // long: 7 ends in 0007. The min keeps the unsigned subtraction from wrapping if a number ever
    // has five digits or more; such a number gets no padding and a longer id.
    p["_id"] = "65f1c0a2b3d4e5f6a7b8" + std::string(4 - std::min<std::size_t>(4, n.size()), '0') + n;
    p["name"] = "Organic jasmine rice " + n + " kg";
    p["slug"] = "organic-jasmine-rice-" + n;
    p["sku"] = "RICE-" + n;
    // The test for 7 comes first, so 77, a multiple of both 7 and 11, is a draft, while 11 is
    // pending_review and 1 is active.
    p["status"] = (i % 7 == 0) ? "draft" : (i % 11 == 0 ? "pending_review" : "active");
    p["product_type"] = "physical";
    p["primary_category_id"] = "cat-" + std::to_string(i % 20);
    // The JSON library reads a braced list as an object when each element is a pair that starts
    // with a string, and as an array otherwise. That is why this list becomes an object and the
    // plain strings of category_ids become an array.
    p["primary_category"] = {{"_id", "cat-" + std::to_string(i % 20)},
                             {"name", "Groceries " + std::to_string(i % 20)},
                             {"slug", i % 13 == 0 ? "" : "groceries-" + std::to_string(i % 20)},
                             {"parent_id", nullptr},
                             {"icon_url", "https://cdn.example.test/icons/groceries.png"}};
    p["category_ids"] = {"cat-" + std::to_string(i % 20), "cat-" + std::to_string((i + 3) % 20)};
    // Json::array states the outer level outright, so the list stays an array even though it holds
    // a single object.
    p["additional_categories"] = Json::array(
        {{{"_id", "cat-" + std::to_string((i + 3) % 20)}, {"name", "Pantry"}, {"slug", "pantry"}}});
    p["brand_id"] = "brand-" + std::to_string(i % 30);
    p["brand"] = {{"_id", "brand-" + std::to_string(i % 30)}, {"name", "Golden Field"},
                  {"logo", "https://cdn.example.test/brands/golden-field.png"}};
    p["unit_id"] = "unit-kg";
    p["unit"] = {{"_id", "unit-kg"}, {"name", "Kilogram"}, {"symbol", "kg"}};
    // Odd products leave out both tax keys entirely, which is a different input for the conversion
    // than the explicit nulls used elsewhere, as in video_url.
    if (i % 2 == 0) {
        p["tax_id"] = "tax-vat";
        p["tax"] = {{"_id", "tax-vat"}, {"name", "VAT"}, {"rate", 10}};
    }
    p["description"] = "Fragrant long-grain rice grown without pesticides, milled and packed at origin. Batch " + n +
                       ". Store in a cool, dry place and use within twelve months of packing.";
    p["short_description"] = "Fragrant long-grain rice";
    p["key_features"] = {"Pesticide free", "Long grain", "Packed at origin"};
    p["specifications"] = {{"origin", "Battambang"}, {"grain", "long"}, {"weight_kg", 5}, {"organic", true}};
    p["tags"] = {"rice", "organic", "staple"};
    p["auto_tags"] = {"grocery", "grain"};
    p["seo"] = {{"title", "Organic jasmine rice " + n}, {"description", "Buy organic jasmine rice"},
                {"keywords", {"rice", "jasmine"}}};
    p["selling_price"] = 12.5 + i % 10;
    p["base_price"] = 15.0;
    p["cost_price"] = 8.25;
    // Both branches are wrapped in Json because a conditional expression needs one common type,
    // and a double and nullptr have none.
    p["compare_at_price"] = i % 3 == 0 ? Json(16.0) : Json(nullptr);
    p["wholesale_price"] = 10;
    p["coin_eligible"] = i % 4 == 0;
    p["coin_discount_rate"] = 2.5;
    p["image"] = "https://cdn.example.test/products/" + n + "/main.jpg";
    p["thumbnail_url"] = "https://cdn.example.test/products/" + n + "/thumb.jpg";
    Json images = Json::array();
    // Gives one to four images: product 6 has 1 + 6 % 4 = 3. The first of them is the cover.
    for (int k = 0; k < 1 + i % 4; ++k)
        images.push_back({{"type", "image"},
                          {"file_id", "file-" + n + "-" + std::to_string(k)},
                          {"url", "https://cdn.example.test/products/" + n + "/" + std::to_string(k) + ".jpg"},
                          {"sort_order", k},
                          {"is_cover", k == 0},
                          {"variant_ids", Json::array()}});
    p["images"] = images;
    p["video_url"] = nullptr;
    p["has_variants"] = i % 3 == 0;
    p["track_inventory"] = true;
    p["allow_backorder"] = false;
    p["low_stock_threshold"] = 5;
    p["min_order_quantity"] = 1;
    p["max_order_quantity"] = 50;
    // Must use the same test as has_variants above, or the flag and the list would disagree.
    // Products without variants lack the key altogether rather than carrying an empty array.
    if (i % 3 == 0) {
        Json variants = Json::array();
        for (int k = 0; k < 3; ++k)
            variants.push_back({{"_id", "var-" + n + "-" + std::to_string(k)},
                                {"sku", "RICE-" + n + "-" + std::to_string(k)},
                                {"barcode", "88500000" + n},
                                {"price", 12.5 + k},
                                {"compare_at_price", nullptr},
                                {"cost_price", 8.0},
                                {"coin_enabled", false},
                                {"cash_enabled", true},
                                {"options", {{"size", std::to_string(k + 1) + " kg"}, {"pack", "bag"}}},
                                {"image_ids", {"file-" + n + "-0"}},
                                {"stock_quantity", 40 - k},
                                {"is_active", true},
                                {"sort_order", k}});
        p["variants"] = variants;
    }
    p["inventories"] = Json::array({{{"_id", "inv-" + n},
                                     {"warehouse", {{"_id", "wh-main"}, {"name", "Main warehouse"}}},
                                     {"quantity", 120 - i % 100},
                                     {"quantity_reserved", 3},
                                     {"price", nullptr},
                                     {"reorder_level", 10}}});
    p["is_physical"] = true;
    p["weight"] = 5.0;
    p["weight_unit"] = "kg";
    p["dimensions"] = {{"length", 40}, {"width", 25}, {"height", 8}, {"unit", "cm"}};
    p["is_fragile"] = false;
    p["requires_signature"] = false;
    p["restricted_regions"] = Json::array();
    p["country_of_origin"] = "KH";
    p["hs_code"] = "1006.30";
    p["sold_count"] = i * 3;
    p["view_count"] = i * 17;
    p["rating_avg"] = 4.3;
    p["rating_count"] = i % 50;
    p["is_featured"] = i % 9 == 0;
    p["is_bestseller"] = i % 12 == 0;
    p["is_new"] = i % 5 == 0;
    p["barcode"] = "885000000" + n;
    p["store_id"] = "store-1";
    p["ecommerce_status"] = i % 5 == 0 ? Json("public") : Json(nullptr);
    // The formatted text takes 24 characters and its terminator, so 32 bytes are enough. Days stop
    // at 28 to be valid in any month. Product 100 gets 2024-05-17T04:40:40.700Z.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2024-%02d-%02dT%02d:%02d:%02d.%03dZ", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                  (i * 7) % 60, (i * 37) % 1000);
    // Assigning the buffer copies its text into the JSON value, so the same buffer can be filled
    // again for updated_at. The test matches the one that makes ecommerce_status public.
    if (i % 5 == 0) p["ecommerce_approved_at"] = stamp;
    p["created_at"] = stamp;
    std::snprintf(stamp, sizeof stamp, "2025-%02d-%02dT%02d:%02d:%02d.%03dZ", 1 + (i * 5) % 12, 1 + (i * 3) % 28,
                  (i * 11) % 24, (i * 13) % 60, (i * 17) % 60, (i * 53) % 1000);
    p["updated_at"] = stamp;
    p["is_deleted"] = false;
    return p;
}

// Builds the text on the first call and returns the same string afterwards, so both benchmarks
// read identical input and neither loop pays for making it.
const std::string &pageText() {
    static const std::string text = [] {
        Json data = Json::array();
        for (int i = 0; i < kProducts; ++i) data.push_back(makeProduct(i));
        Json page = {{"success", true},
                     {"data", std::move(data)},
                     {"meta", {{"page", 1}, {"limit", kProducts}, {"total", 4210}, {"total_pages", 5}}}};
        return page.dump();
    }();
    return text;
}

// Passed to apiResponseFromJson as the reader of the page's data. It keeps the order of the items,
// and the reserve saves the vector from moving products as it grows.
std::vector<product::Product> readProducts(const Json &data) {
    std::vector<product::Product> out;
    out.reserve(data.size());
    for (const auto &item : data) out.push_back(product::ProductModel::fromJson(item).toEntity());
    return out;
}

// The parsed tree is destroyed at the end of each pass, inside the timed loop, so the floor
// includes freeing it as well as building it.
void BM_ParseOnly(benchmark::State &state) {
    const auto &text = pageText();
    for (auto _ : state) {
        auto json = Json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ParseAndConvert(benchmark::State &state) {
    const auto &text = pageText();
    for (auto _ : state) {
        // The parsed tree is a temporary that lives until the end of this statement, so it is
        // still there while readProducts walks it, and its release is timed as in BM_ParseOnly.
        auto response = apiResponseFromJson<std::vector<product::Product>>(Json::parse(text), readProducts);
        // Without this check a page read as empty would pass for a very fast conversion. An error
        // set here also makes ReportRuns leave the time out of the ratio.
        if (!response.data || response.data->size() != kProducts) state.SkipWithError("wrong product count");
        benchmark::DoNotOptimize(response);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseAndConvert)->Unit(benchmark::kMillisecond);

// Remembers each benchmark's real time per iteration (the median when repetitions are asked
// for) to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Calls the base class first so that the usual console table still appears, then picks out the
    // times that main needs.
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto &run : runs) {
            if (run.error_occurred) continue;
            // The bare function name carries no suffixes for options or repetitions, so it matches
            // the names main looks up.
            const std::string name = run.run_name.function_name;
            // A median replaces a time stored from single runs, and fromMedian then stops a later
            // single run from overwriting it. With runs of 10, 12 and 30 ms the stored time goes
            // from the last one, 30, to 12.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                // The time is given in the benchmark's own unit. Both benchmarks are registered in
                // milliseconds, and the ratio is right only while their units agree.
                times[name] = run.GetAdjustedRealTime();
                fromMedian.insert(name);
            } else if (run.run_type == Run::RT_Iteration && !fromMedian.count(name)) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
    std::set<std::string> fromMedian;
};

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Calling pageText here builds the page before any benchmark starts. The size is in millions
    // of bytes, not MiB.
    std::printf("page: %d products, %.1f MB of JSON text\n", kProducts, pageText().size() / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto floor = reporter.times.find("BM_ParseOnly");
    const auto full = reporter.times.find("BM_ParseAndConvert");
    // A filter on the command line or a failed run can leave either time missing, and then no
    // ratio is printed.
    if (floor != reporter.times.end() && full != reporter.times.end())
        std::printf("ratio parse+convert / parse: %.2fx (aim <= 2.00x)\n", full->second / floor->second);
    return 0;
}
