/*
 * Checks that a product cannot hold two variants with the same attributes when they are added or
 * changed one at a time. The steps run in order against one seeded product and build on each
 * other, so the expected counts are running totals and a step cannot be moved or dropped alone.
 * The id of the second variant is picked up on the way and used by the later PATCH steps.
 */
#include "standin_http.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/pos_seed.h"
#include "support/demo_accounts.h"
#include "support/standin_fixture.h"

#include <gtest/gtest.h>

using testing_support::StandinServer;
namespace demo = testing_support::demo;
namespace seed = standin::seed;

namespace {

// One variant at a time on a PP01 product, as the edit screen adds and changes them: the routes
// refuse a variant whose attributes another variant of the product has, as the bulk write does.
TEST(VariantAttributes, EveryRouteThatAddsOrChangesAVariantRefusesTheAttributesOfAnother) {
    StandinServer standin;
    StandinHttp http{standin.baseUrl()};
    const QString owner = signIn(http, standin.appToken(), demo::seller(), demo::storePhnomPenhId()).accessToken;
    const QString product = seed::posSeedId(1, seed::kPosProductKind, 2);
    const QString variants = QStringLiteral("products/") + product + QStringLiteral("/variants");
    // Reads the document afresh on each call, so results taken before and after a request can be
    // compared.
    const auto stored = [&] {
        return standin.server().backend().documents().get(QStringLiteral("pos_products"), product)->value("variants", Json::array());
    };
    ASSERT_EQ(stored().size(), 0u);
    QString large;
    struct Step {
        const char *name;
        const char *method;
        bool onLarge;  // the path names the variant the third step made
        Json body;
        int status;
        size_t count;  // variants stored after it
    };
    // Attributes match whatever their order and outer spaces: " Color " with "Red " and "Size"
    // with " M" equal the first variant, hence 409. A variant is not compared with itself, so "L "
    // on the L variant passes. Variants without attributes do not clash, which takes the count
    // from 3 to 4.
    const Step steps[] = {
        {"a first variant", "POST", false, {{"price", 5}, {"attributes", {{"Size", "M"}, {"Color", "Red"}}}}, 201, 1},
        {"the same attributes", "POST", false, {{"price", 6}, {"attributes", {{"Size", "M"}, {"Color", "Red"}}}}, 409, 1},
        {"another order and spacing", "POST", false, {{"price", 6}, {"attributes", {{" Color ", "Red "}, {"Size", " M"}}}}, 409, 1},
        {"another size", "POST", false, {{"price", 7}, {"attributes", {{"Size", "L"}, {"Color", "Red"}}}}, 201, 2},
        {"changed to the first's", "PATCH", true, {{"attributes", {{"Color", "Red"}, {"Size", "M"}}}}, 409, 2},
        {"changed to its own", "PATCH", true, {{"attributes", {{"Size", "L "}, {"Color", "Red"}}}, {"price", 8}}, 200, 2},
        {"changed to a new size", "PATCH", true, {{"attributes", {{"Size", "XL"}, {"Color", "Red"}}}}, 200, 2},
        {"no attributes", "POST", false, {{"price", 1}}, 201, 3},
        {"no attributes again", "POST", false, {{"price", 1}, {"attributes", Json::object()}}, 201, 4},
    };
    for (const auto &step : steps) {
        const Json before = stored();
        const QString path = step.onLarge ? variants + QLatin1Char('/') + large : variants;
        const auto answer = http.send(step.method, path, step.body, owner);
        EXPECT_EQ(answer.status, step.status) << step.name << ": " << answer.body.toStdString();
        EXPECT_EQ(stored().size(), step.count) << step.name;
        if (step.status == 409) {
            EXPECT_EQ(answer.json.value("error_code", Json()), "duplicate_variant") << step.name;
            // The count alone would miss a refused PATCH that had still overwritten the
            // attributes, since it stays at 2 either way.
            EXPECT_EQ(stored(), before) << step.name;
        }
        // The count first reaches 2 at "another size", so this keeps the id of the L variant; the
        // isEmpty test stops later steps from replacing it.
        if (step.count == 2 && large.isEmpty()) large = text(answer.data(), "_id");
    }
    // The PATCH changed the second variant in place, from L to XL, and kept its position.
    EXPECT_EQ(stored().at(1).at("attributes"), (Json{{"Size", "XL"}, {"Color", "Red"}}));
}

} // namespace
