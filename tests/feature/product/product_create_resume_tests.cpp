// A product left unfinished on this machine: its variants and their photos survive the next
// opening of the wizard and the save that makes the draft a product.

#include "feature/product/product_create_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace product;
namespace pce = product::product_create_event;

namespace {

// Adds nothing to the fixture; the type gives these tests a suite name of their own.
struct CreateResumed : product_testing::ProductCreateFixture {};

// Runs one draft through two blocs. The ids read before the first is closed must come back from
// the second and again from the saved product, so a save that made new variants would fail here.
TEST_F(CreateResumed, AResumedDraftsVariantsKeepTheirIdsAndPhotosThroughTheSave) {
    const QString draftId = openDraft();
    // The variants start with a "_localId" and no "id"; the ids read below appear once the photo
    // upload for r1 has finished, for r2 as well.
    update({{"hasVariants", true},
            {"variants", Json::array({{{"_localId", "r1"}, {"price", 5.0}, {"stock", 2.0}, {"attributes", {{"Color", "Red"}}}},
                                      {{"_localId", "r2"}, {"price", 6.0}, {"stock", 1.0}, {"attributes", {{"Color", "blue"}}}}})}});
    bloc->add(pce::VariantImageUploadRequested{QStringLiteral("r1"), picked(QStringLiteral("red.png"), patterned(900))});
    // A missing key also reads as false, so contains() is needed to tell a finished upload from
    // one not yet begun.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.variantUploadingByLocalId.contains("r1") && !s.variantUploadingByLocalId.value("r1"); }));
    // A copy, because the bloc that holds this data is closed before the ids are compared.
    const Json before = data().at("variants");
    const std::string redId = before.at(0).at("id").get<std::string>();
    const std::string blueId = before.at(1).at("id").get<std::string>();
    ASSERT_TRUE(before.at(0).contains("image")) << state().toString().toStdString();

    // The wizard closes; the next opening resumes the same draft.
    bloc->close();
    makeBloc();
    ASSERT_EQ(openDraft(), draftId);
    const Json resumed = data().at("variants");
    ASSERT_EQ(resumed.size(), 2u);
    EXPECT_EQ(resumed.at(0).at("id"), redId);
    // The local id "r1" is not restored: after resuming, the stored id serves as the local one
    // too.
    EXPECT_EQ(resumed.at(0).at("_localId"), redId);
    EXPECT_EQ(resumed.at(0).at("attributes"), Json({{"Color", "Red"}})) << "options as stored, not the display name";
    EXPECT_EQ(resumed.at(1).at("attributes"), Json({{"Color", "blue"}}));
    EXPECT_EQ(data().value("hasVariants", false), true);

    update({{"name", "Scarf"}});
    standin.clearRequests();
    bloc->add(pce::Submitted{});
    ASSERT_TRUE(waitFor([](const auto &s) {
        return s.status == ProductCreateStatus::success || s.status == ProductCreateStatus::failure;
    }));
    ASSERT_EQ(state().status, ProductCreateStatus::success) << state().errorMessage.value_or(QString()).toStdString();
    const Product created = *state().createdProduct;
    ASSERT_TRUE(created.variants);
    ASSERT_EQ(created.variants->size(), 2);
    EXPECT_EQ(created.variants->at(0).id, json::qstr(redId));
    EXPECT_EQ(created.variants->at(1).id, json::qstr(blueId));
    ASSERT_TRUE(created.variants->at(0).imageIds);
    EXPECT_EQ(created.variants->at(0).imageIds->size(), 1) << "the photo stays with its variant";
    EXPECT_EQ(created.status, ProductStatus::active);
}

} // namespace
