#include "brand_standin_fixture.h"

#include "backend.h"
#include "marketplace_server.h"
#include "seed/brand_seed.h"
#include "store/document_store.h"

namespace {

using namespace brand_testing;

using BlocSteps = std::vector<std::pair<BrandStatus, BrandStatus>>;  // (status, formStatus)

// Reduces each state to its two statuses, so that a whole sequence can be compared at once.
// Repeated pairs are kept, so an extra announcement with unchanged statuses still makes the
// comparison fail.
BlocSteps blocStepsOf(const std::vector<BrandState> &states) {
    BlocSteps steps;
    for (const auto &s : states) steps.emplace_back(s.status, s.formStatus);
    return steps;
}

// What a FetchBrands with no settings sends. The save tests expect it again for the reload after a
// save.
const QueryPairs kBlocDefaultQuery{{"page", "1"}, {"limit", "10"}, {"verification_status", "verified"},
                                   {"sort_by", "created_at"}, {"sort_order", "desc"}};

} // namespace

TEST_F(BrandBlocTest, PagesUntilTheTotalIsReachedAndThenAsksForNothing) {
    bloc->add(FetchBrands{});
    ASSERT_TRUE(settled());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.at(0).status, BrandStatus::loading);
    EXPECT_EQ(seen.at(1).brands.size(), 10);
    EXPECT_EQ(seen.at(1).totalCount, kVerifiedSeedBrands);
    EXPECT_FALSE(seen.at(1).hasReachedMax);
    EXPECT_EQ(queryOf(brandCalls().at(0)), kBlocDefaultQuery);

    // A copy, taken before the next event, so the states that follow can be compared with the list
    // as it stood after page 1.
    const auto before = bloc->state();
    bloc->add(page(2));
    ASSERT_TRUE(settled());
    // seen is not cleared between pages: entries 0 and 1 belong to page 1, entries 2 and 3 to page
    // 2.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.at(2).status, BrandStatus::success) << "a further page keeps the status it finds";
    EXPECT_TRUE(seen.at(2).isFetchingMore);
    EXPECT_EQ(seen.at(2).brands, before.brands);
    EXPECT_EQ(seen.at(3).brands.mid(0, 10), before.brands) << "appended behind the first page";
    EXPECT_EQ(seen.at(3).currentPage, 2);

    bloc->add(page(3));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc->state().brands.size(), kVerifiedSeedBrands);
    EXPECT_TRUE(bloc->state().hasReachedMax) << "by the total, though the page was not empty";
    EXPECT_EQ(bloc->state().currentPage, 3);

    const auto requests = brandCalls().size();
    const auto states = seen.size();
    bloc->add(page(4));
    // There is no event to wait for when nothing should happen, so the test gives the bloc 50 ms
    // and compares the counts taken before.
    QTest::qWait(50);
    EXPECT_EQ(brandCalls().size(), requests) << "nothing is asked after the end";
    EXPECT_EQ(seen.size(), states);
}

// Page 4 lies behind the last page, so its answer brings no brands. With 10 brands listed the
// total is not reached, which leaves the empty page as the only ground for hasReachedMax.
TEST_F(BrandBlocTest, AnEmptyPageEndsTheListWhateverTheTotalClaims) {
    loadFirstPage();
    bloc->add(page(4));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(bloc->state().hasReachedMax);
    EXPECT_EQ(bloc->state().brands.size(), 10);
    EXPECT_EQ(bloc->state().totalCount, kVerifiedSeedBrands);
}

TEST_F(BrandBlocTest, AFurtherPageWhileOneIsLoadingIsIgnored) {
    loadFirstPage();
    standin.holdAnswers(QStringLiteral("/brands"));
    bloc->add(page(2));
    // Page 2 has to be on its way before the next two events are added, otherwise they would not
    // meet a running request.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    bloc->add(page(2));
    bloc->add(page(3));
    QTest::qWait(50);
    EXPECT_EQ(brandCalls().size(), 1);
    EXPECT_EQ(seen.size(), 1u) << "only the raised isFetchingMore";
    standin.releaseHeldAnswers();
    ASSERT_TRUE(settled());
    // The first 10 brands and the 10 of page 2. The request for page 3 was dropped and not queued,
    // or its brands would follow.
    EXPECT_EQ(bloc->state().brands.size(), 20);
}

TEST_F(BrandBlocTest, FailuresKeepWhatIsShownAndAFailedPageIsAskedForAgain) {
    loadFirstPage();
    const auto shown = bloc->state();
    BrandListQuery refused;
    refused.sortBy = QStringLiteral("popularity");  // the stand-in refuses the sort

    bloc->add(FetchBrands{refused});
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc->state().status, BrandStatus::failure);
    ASSERT_TRUE(bloc->state().errorMessage);
    EXPECT_FALSE(bloc->state().errorMessage->isEmpty());
    EXPECT_EQ(bloc->state().brands, shown.brands);
    EXPECT_EQ(bloc->state().totalCount, shown.totalCount);

    // The same refused query as page 2 takes the path of a further page: the failure has to lower
    // isFetchingMore and leave currentPage at 1, because the next request is counted from it.
    refused.page = 2;
    bloc->add(FetchBrands{refused});
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc->state().status, BrandStatus::failure);
    EXPECT_EQ(bloc->state().currentPage, 1) << "the last good page";
    EXPECT_FALSE(bloc->state().isFetchingMore);

    // 1 + 1 asks for page 2 again. Had the failed page moved currentPage to 2, this would ask for
    // page 3 and leave a gap of ten brands in the list.
    bloc->add(page(bloc->state().currentPage + 1));
    ASSERT_TRUE(settled());
    EXPECT_EQ(bloc->state().status, BrandStatus::success);
    EXPECT_EQ(bloc->state().brands.size(), 20);
    EXPECT_FALSE(bloc->state().errorMessage);
}

TEST_F(BrandBlocTest, AnOlderFirstPageArrivingLateIsDropped) {
    standin.holdAnswers(QStringLiteral("/brands"));
    BrandListQuery older, newer;
    older.name = QStringLiteral("Angkor");
    newer.name = QStringLiteral("Mekong");
    bloc->add(FetchBrands{older});
    bloc->add(FetchBrands{newer});
    // Both requests must be open at the same time, so that the older answer arrives when a newer
    // first page has already been asked for.
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 2; }));
    standin.releaseHeldAnswers();
    ASSERT_TRUE(settled());
    // The bloc may settle on the newer answer first; the extra time lets the older one arrive, so
    // that it would show in the checks below.
    QTest::qWait(30);
    EXPECT_EQ(namesOf(bloc->state().brands), QStringList{QStringLiteral("Mekong Fresh")});
    // Counting successes also catches an older answer that was shown for a moment and then
    // replaced, which the final list alone would hide.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const BrandState &s) { return s.status == BrandStatus::success; }), 1);
}

TEST_F(BrandBlocTest, ACreateReportsItsProgressThenReloadsTheDefaultQuery) {
    // A filter is put in force first, so that a reload with the default query can be told from a
    // repeat of the last one.
    BrandListQuery inactive;
    inactive.status = Status::inactive;
    bloc->add(FetchBrands{inactive});
    ASSERT_TRUE(settled());
    seen.clear();
    standin.clearRequests();

    CreateBrandPayload payload;
    payload.name = QStringLiteral("Takeo Pottery");
    payload.status = Status::active;
    bloc->add(CreateBrand{payload});
    ASSERT_TRUE(settled());
    // The save gives two states and the reload two more. The reload starts after the save has
    // ended, so the test waits for all four.
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 4; }));
    EXPECT_EQ(blocStepsOf(seen), (BlocSteps{{BrandStatus::success, BrandStatus::loading},
                                            {BrandStatus::success, BrandStatus::success},
                                            {BrandStatus::loading, BrandStatus::success},
                                            {BrandStatus::success, BrandStatus::success}}));
    const auto requests = standin.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(0).method, QStringLiteral("POST"));
    EXPECT_EQ(jsonOf(requests.at(0)), (nlohmann::ordered_json{{"name", "Takeo Pottery"}, {"status", "active"}}));
    EXPECT_EQ(queryOf(requests.at(1)), kBlocDefaultQuery) << "the default query, not the filter in force";
    EXPECT_EQ(bloc->state().brands.value(0).name, payload.name) << "newest first";
    // The default query asks for verified brands only, so a total one higher shows that the new
    // brand was stored as verified.
    EXPECT_EQ(bloc->state().totalCount, kVerifiedSeedBrands + 1);
}

TEST_F(BrandBlocTest, AFailedUpdateLeavesTheListAsItWas) {
    // Two pages are loaded so that a reload, which would fall back to the ten brands of page 1,
    // could not pass for an unchanged list.
    loadFirstPage();
    bloc->add(page(2));
    ASSERT_TRUE(settled());
    const auto before = bloc->state();
    seen.clear();
    standin.clearRequests();

    UpdateBrandPayload payload;
    payload.name = QStringLiteral("Mekong Fresh");  // another brand's name
    bloc->add(UpdateBrand{standin::seed::brandSeedId(1), payload});
    ASSERT_TRUE(settled());
    EXPECT_EQ(blocStepsOf(seen), (BlocSteps{{BrandStatus::success, BrandStatus::loading}, {BrandStatus::success, BrandStatus::failure}}));
    // Starts from the old state and changes the two fields a failed save may touch. The message is
    // copied from the actual state, so the comparison covers the other fields, and its text is
    // checked on its own below.
    auto expected = before;
    expected.formStatus = BrandStatus::failure;
    expected.errorMessage = bloc->state().errorMessage;
    EXPECT_EQ(bloc->state(), expected);
    ASSERT_TRUE(bloc->state().errorMessage);
    EXPECT_TRUE(bloc->state().errorMessage->contains(QStringLiteral("already exists")));
    EXPECT_TRUE(brandCalls().isEmpty()) << "no reload after a failure";
}

TEST_F(BrandBlocTest, AnAcceptedSaveWithAnUnreadableAnswerCountsAsSaved) {
    auto &documents = standin.server().backend().documents();
    const QString id = standin::seed::brandSeedId(2);
    // Written straight into the store before the list loads. The default query asks for verified
    // brands, so this one stays off the pages and the list can still be read.
    documents.update(QStringLiteral("brands"), id, {{"verification_status", "in_review"}});
    loadFirstPage();

    UpdateBrandPayload payload;
    payload.name = QStringLiteral("Mekong Fresher");
    bloc->add(UpdateBrand{id, payload});
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return brandCalls().size() == 1 && seen.size() >= 4; }));
    EXPECT_EQ(blocStepsOf(seen), (BlocSteps{{BrandStatus::success, BrandStatus::loading},
                                            {BrandStatus::success, BrandStatus::success},
                                            {BrandStatus::loading, BrandStatus::success},
                                            {BrandStatus::success, BrandStatus::success}}));
    EXPECT_EQ(brandCalls(QStringLiteral("PUT")).size(), 1);
    EXPECT_EQ(queryOf(brandCalls().at(0)), kBlocDefaultQuery) << "reloaded as after any save";
    // The store holds the new name, so reporting a failure would have been wrong although the
    // answer could not be read.
    EXPECT_EQ(documents.get(QStringLiteral("brands"), id)->value("name", ""), "Mekong Fresher");
}

TEST_F(BrandBlocTest, ClosedWhileAnAnswerIsHeldItAnnouncesNothingMore) {
    standin.holdAnswers(QStringLiteral("/brands"));
    bloc->add(FetchBrands{});
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    const auto announced = seen.size();
    bloc->close();
    // Drops the test's own reference while the request is still open, so the answer released next
    // may find the bloc gone.
    bloc.reset();
    standin.releaseHeldAnswers();
    QTest::qWait(50);
    EXPECT_EQ(seen.size(), announced);
    // The fixture's pointer is empty after the reset; a new bloc fills it before the test body
    // ends.
    bloc = std::make_shared<BrandBloc>(repository);
}
