// The banner form against the stand-in, opened from the banners page as a manager opens it: the
// new banner's checks and parts, the thumbnail across layouts, an edit's parts, dates as local
// days, a failed save, a save that cannot be pressed twice, and the form leaving mid-save.

#include "banner_screens_fixture.h"
#include "core/state/detached.h"
#include "core/widgets/custom_text_field.h"
#include "feature/banner/presentation/widgets/banner_form_body.h"
#include "feature/banner/presentation/widgets/banner_form_parts.h"
#include "feature/banner/presentation/widgets/banner_list_view.h"
#include "support/local_time_zone.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace banner;
using testing_support::waitUntil;

namespace {

// Adds the steps a manager takes on the form: opening it through the page, picking pictures and
// days, and catching the request that a save sends.
struct BannerFormScreen : banner_testing::BannerScreens {
    // Both pointers are plain and do not notice a deletion: openCreate() and openEdit() set `form`
    // anew, and after the form has left, the old value must not be used.
    BannersPage *page = nullptr;
    BannerFormPage *form = nullptr;

    BannerFormBody *formBody() const { return form->body(); }

    BannerFormPage *openCreate(QSize size = {1440, 900}) {
        page = openBanners(size);
        page->body()->addButton()->click();
        // The outcome of the wait is not checked here; on a timeout currentForm() is null, and so
        // is the result the tests assert on.
        waitUntil([&] { return currentForm() != nullptr; });
        form = currentForm();
        return form;
    }
    BannerFormPage *openEdit(const QString &title, QSize size = {1440, 900}) {
        // An open page is used again, so a test can save one banner and edit another on the same
        // page and cubit.
        if (!page) page = openBanners(size);
        host->resize(size);
        // A title on no card triggers nothing, and the wait below then ends with a null form.
        for (auto *card : page->body()->listView()->cards())
            if (card->banner().title == title) card->menu()->editAction()->trigger();
        waitUntil([&] { return currentForm() != nullptr; });
        form = currentForm();
        return form;
    }
    void resize(int width, int height = 1000) {
        host->resize(width, height);
        QCoreApplication::processEvents();
    }
    // Picks `path` through the gallery for the image or the thumbnail card.
    bool choosePicture(ImagePickerCard *card, const QString &path, bool thumbnail) {
        // Queued before the tap, since the tap is what makes the picker ask for its answer.
        picker->answers << path;
        card->tap();
        // Waits for the form's own value, not the card, because that is what a save sends.
        return waitUntil([&] { return thumbnail ? form->values().thumbnail.has_value() : form->values().image.has_value(); });
    }
    static void choose(EnumDropdown *list, int index) {
        list->comboBox()->setCurrentIndex(index);
        // Qt emits activated() only when a user picks an entry, so a change made in code has to
        // send it too.
        Q_EMIT list->comboBox()->activated(index);
    }
    // The calendar belongs to the open sheet, so treat the pointer as good only until
    // answerCalendar() answers that sheet; null if no sheet opens.
    QCalendarWidget *openCalendar(DateField *field) {
        field->tap();
        ModalSheet *sheet = openSheetNamed(QStringLiteral("datePicker"));
        return sheet ? sheet->findChild<QCalendarWidget *>() : nullptr;
    }
    void answerCalendar(const QString &button) {
        ModalSheet *sheet = openSheetNamed(QStringLiteral("datePicker"));
        // A failure here leaves this helper but not the calling test, which goes on to its next
        // line.
        ASSERT_TRUE(sheet);
        sheet->findChild<QPushButton *>(button)->click();
        QCoreApplication::processEvents();
    }
    // Gives the write number `count`, counting from one over the whole log, or nothing if it does
    // not come in time.
    std::optional<standin::RecordedRequest> waitForWrite(const QString &method, qsizetype count = 1) {
        if (!waitUntil([&] { return calls(method).size() >= count; })) return std::nullopt;
        return calls(method).at(count - 1);
    }
};

} // namespace

TEST(BannerDatePlan, OpensOnTheDayItShouldWithinTheOfferedRange) {
    const QDateTime now(QDate(2026, 6, 15), QTime(10, 30));
    const QDate today(2026, 6, 15);
    const auto day = [](int y, int m, int d) { return std::optional<QDateTime>(QDateTime(QDate(y, m, d), QTime(9, 0))); };
    struct Case {
        const char *what;
        bool start;
        std::optional<QDateTime> startsAt;
        std::optional<QDateTime> endsAt;
        QDate opens;
    };
    // An unset start opens on today even with an end in August; an unset end opens seven days
    // after the start, 1 July giving 8 July; a day outside the range is pulled to its nearest end.
    const Case cases[] = {
        {"start unset", true, std::nullopt, day(2026, 8, 1), today},
        {"start set", true, day(2026, 7, 1), std::nullopt, QDate(2026, 7, 1)},
        {"end set", false, day(2026, 7, 1), day(2026, 7, 4), QDate(2026, 7, 4)},
        {"end from the start", false, day(2026, 7, 1), std::nullopt, QDate(2026, 7, 8)},
        {"neither", false, std::nullopt, std::nullopt, today},
        {"start long past", true, day(2024, 1, 1), std::nullopt, QDate(2025, 6, 15)},
        {"end far ahead", false, std::nullopt, day(2031, 1, 1), QDate(2029, 6, 14)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DatePickPlan plan = datePickPlan(c.start, c.startsAt, c.endsAt, now);
        EXPECT_EQ(plan.first, QDate(2025, 6, 15));
        // The range runs from 365 days back to 1095 days ahead. The second is three years less a
        // day here, as 29 February 2028 falls inside it: 14 June 2029, not the 15th.
        EXPECT_EQ(plan.last, QDate(2029, 6, 14));
        EXPECT_EQ(plan.initial, c.opens);
    }
}

TEST_F(BannerFormScreen, NewBannerIsCheckedThenSentWithItsThumbnailAfterNarrowing) {
    ASSERT_TRUE(openCreate({1440, 900}));
    EXPECT_FALSE(form->isEdit());
    ASSERT_TRUE(formBody()->isTwoColumns());
    EXPECT_EQ(form->values().linkType, BannerLinkType::url);
    EXPECT_EQ(form->values().placement, BannerPlacement::homepageHero);
    EXPECT_FALSE(form->values().platform);
    EXPECT_TRUE(formBody()->activeSwitch()->isChecked());
    EXPECT_EQ(formBody()->platformList()->comboBox()->currentText(), i18n("banner.all_platforms"));
    EXPECT_EQ(formBody()->linkTypeList()->comboBox()->currentText(), i18n("banner.link_type.url"));
    EXPECT_EQ(formBody()->startField()->shownText(), "—");
    EXPECT_EQ(formBody()->endField()->shownText(), "—");
    ImagePickerCard *image = formBody()->imageCard();
    // The star and the outline go with an image that is still to be chosen; the edit test expects
    // neither.
    EXPECT_TRUE(image->headerText().endsWith(" *"));
    EXPECT_TRUE(image->hasOutline());
    ASSERT_NE(formBody()->thumbnailCard(), nullptr);
    EXPECT_EQ(formBody()->thumbnailCard()->placeholderText(), i18n("banner.thumbnail_hint"));
    screenshot(QStringLiteral("banner_form_1440x900.png"));

    // Checked on submission only: a blank title, then a missing image.
    form->titleField()->setText(QStringLiteral("   "));
    form->applyButton()->click();
    QTest::qWait(20);
    EXPECT_EQ(form->titleField()->errorText(), i18n("common.required"));
    // The blanks around the title stay in the field, as the loop over widths checks, and are
    // trimmed only in the part that is sent.
    form->titleField()->setText(QStringLiteral("  Rainy Season Deals "));
    form->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return messages().contains(i18n("banner.image_required")); }));
    EXPECT_TRUE(calls("POST").isEmpty());

    ASSERT_TRUE(choosePicture(image, writePicture(QStringLiteral("hero.png"), {960, 300}, QColor(0x15, 0x65, 0xC0)), false));
    ASSERT_TRUE(choosePicture(formBody()->thumbnailCard(), writePicture(QStringLiteral("thumb.png"), {250, 100}, Qt::darkGreen), true));
    EXPECT_EQ(formBody()->imageCard()->shows(), ImagePickerCard::Shows::file);
    EXPECT_TRUE(formBody()->imageCard()->hasChangeBadge());
    ASSERT_TRUE(formBody()->imageCard()->fileNameLabel());
    EXPECT_TRUE(formBody()->imageCard()->fileNameLabel()->toolTip().endsWith(".jpg")) << "re-encoded for upload";

    // The thumbnail is offered from 950 wide only; a chosen one survives narrower layouts.
    struct Case {
        int width;
        bool twoColumns;
    };
    // 949 takes the thumbnail card away and 950 brings it back, which must show the chosen file
    // again; 599 and 800 are both one column.
    for (const Case c : {Case{949, false}, Case{950, true}, Case{599, false}, Case{800, false}}) {
        SCOPED_TRACE(c.width);
        resize(c.width);
        EXPECT_EQ(formBody()->isTwoColumns(), c.twoColumns);
        EXPECT_EQ(formBody()->thumbnailCard() != nullptr, c.twoColumns);
        if (c.twoColumns) EXPECT_EQ(formBody()->thumbnailCard()->shows(), ImagePickerCard::Shows::file);
        EXPECT_EQ(form->titleField()->text(), "  Rainy Season Deals ");
        // True even where the card is gone: the form holds the choice, not the card.
        EXPECT_TRUE(form->values().thumbnail);
    }
    screenshot(QStringLiteral("banner_form_800x1000.png"));

    // The platform list: "all" is a value, the first entry none at all.
    choose(formBody()->platformList(), 1);
    EXPECT_EQ(form->values().platform, BannerPlatform::all);
    choose(formBody()->platformList(), 0);
    EXPECT_FALSE(form->values().platform);
    // Index 3 is android, 5 is search_top and 4 is flash_sale, as the parts of the request
    // confirm.
    choose(formBody()->platformList(), 3);
    choose(formBody()->placementList(), 5);
    choose(formBody()->linkTypeList(), 4);

    // Counted before the press, so that nextListCall() can tell the reload from earlier lists.
    const qsizetype listed = listCalls().size();
    form->applyButton()->click();
    const auto sent = waitForWrite(QStringLiteral("POST"));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->headers.value("content-type").startsWith("multipart/form-data"));
    // Sent from the 800 wide layout, so the thumbnail goes along without a card on screen.
    // Subtitle, link reference and dates were left empty and make no part.
    EXPECT_EQ(banner_testing::partNames(*sent),
              (QStringList{"image", "thumbnail", "title", "link_type", "placement", "platform", "is_active"}));
    EXPECT_EQ(banner_testing::partText(*sent, "title"), "Rainy Season Deals");
    EXPECT_EQ(banner_testing::partText(*sent, "link_type"), "flash_sale");
    EXPECT_EQ(banner_testing::partText(*sent, "placement"), "search_top");
    EXPECT_EQ(banner_testing::partText(*sent, "platform"), "android");
    EXPECT_EQ(banner_testing::partText(*sent, "is_active"), "true");
    ASSERT_TRUE(waitUntil([&] { return currentForm() == nullptr; })) << "the form leaves after the save";
    ASSERT_TRUE(nextListCall(page, listed));
    EXPECT_EQ(calls("POST").size(), 1);

    const auto created = shownBanner(page, QStringLiteral("Rainy Season Deals"));
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->thumbnailUrl);
    for (const QString &url : {created->imageUrl, *created->thumbnailUrl}) {
        SCOPED_TRACE(url.toStdString());
        const auto size = testing_support::decodedByDjpeg(download(url), files.path());
        ASSERT_TRUE(size) << "the stored picture is a JPEG djpeg reads";
        EXPECT_GT(size->width(), 0);
    }
}

TEST_F(BannerFormScreen, EditSendsWhatItHoldsAndNoImage) {
    ASSERT_TRUE(openEdit(QStringLiteral("Complete Your Order"), {800, 1000}));
    EXPECT_TRUE(form->isEdit());
    EXPECT_EQ(form->subtitleField()->text(), "Free delivery over $30");
    EXPECT_EQ(form->linkRefField()->text(), "https://example.com/delivery");
    EXPECT_EQ(form->values().placement, BannerPlacement::productDetailBottom) << "the older word, as read";
    EXPECT_EQ(form->values().platform, BannerPlatform::android);
    ImagePickerCard *image = formBody()->imageCard();
    EXPECT_EQ(image->shows(), ImagePickerCard::Shows::address);
    // An edit already has a picture, so the image is not marked as required.
    EXPECT_FALSE(image->hasOutline());
    EXPECT_TRUE(image->hasChangeBadge());
    EXPECT_FALSE(image->headerText().contains(" *"));

    // A blank subtitle counts as none and drops out of the parts, so the server keeps the old
    // text, as the last check shows.
    form->subtitleField()->setText(QStringLiteral("   "));
    formBody()->activeSwitch()->setChecked(false);
    const qsizetype listed = listCalls().size();
    form->applyButton()->click();
    const auto sent = waitForWrite(QStringLiteral("PATCH"));
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->path.endsWith("admin/banners/" + shownBanner(page, QStringLiteral("Complete Your Order"))->id));
    EXPECT_EQ(banner_testing::partNames(*sent), (QStringList{"title", "link_type", "link_ref", "placement", "platform", "is_active"}))
        << "no image unless a new one was chosen; a cleared subtitle is not sent";
    // The word goes back as the form read it, so a banner stored as "checkout" is now sent with
    // the newer one.
    EXPECT_EQ(banner_testing::partText(*sent, "placement"), "product_detail_bottom");
    EXPECT_EQ(banner_testing::partText(*sent, "is_active"), "false");
    ASSERT_TRUE(waitUntil([&] { return currentForm() == nullptr; }));
    const auto reload = nextListCall(page, listed);
    ASSERT_TRUE(reload);
    EXPECT_TRUE(reload->query.isEmpty());
    const auto saved = shownBanner(page, QStringLiteral("Complete Your Order"));
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->isActive);
    EXPECT_EQ(saved->subtitle, QStringLiteral("Free delivery over $30")) << "an update cannot clear what it leaves out";
}

TEST_F(BannerFormScreen, PickedDaysAreLocalAndReadBackAsTheSameDay) {
    // East of UTC, a local midnight is the day before in UTC.
    testing_support::LocalTimeZone zone("Asia/Phnom_Penh");
    ASSERT_TRUE(openEdit(QStringLiteral("Fresh Coffee Week"), {800, 1000}));
    // Read after the zone is set, so that today is the day in Phnom Penh.
    const QDate today = QDate::currentDate();

    QCalendarWidget *calendar = openCalendar(formBody()->endField());
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->minimumDate(), today.addDays(-365));
    EXPECT_EQ(calendar->maximumDate(), today.addDays(1095));
    EXPECT_EQ(calendar->selectedDate(), today) << "no end and no start: today";
    answerCalendar(QStringLiteral("datePickerCancel"));
    EXPECT_FALSE(form->values().endsAt) << "a cancelled pick changes nothing";

    const QDate start = today.addDays(10);
    calendar = openCalendar(formBody()->startField());
    ASSERT_TRUE(calendar);
    calendar->setSelectedDate(start);
    answerCalendar(QStringLiteral("datePickerConfirm"));
    ASSERT_TRUE(form->values().startsAt);
    EXPECT_EQ(*form->values().startsAt, QDateTime(start, QTime(0, 0)));
    EXPECT_EQ(formBody()->startField()->shownText(), QLocale::c().toString(start, "dd MMM yyyy"));

    calendar = openCalendar(formBody()->endField());
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->selectedDate(), start.addDays(7)) << "the end opens a week after the start";
    // Confirmed untouched, so the offered day, a week after the start, becomes the end.
    answerCalendar(QStringLiteral("datePickerConfirm"));

    const qsizetype listed = listCalls().size();
    form->applyButton()->click();
    const auto sent = waitForWrite(QStringLiteral("PATCH"));
    ASSERT_TRUE(sent);
    // Midnight in Phnom Penh is 17:00 UTC the day before, so a start on the 20th goes out as the
    // 19th at 17:00. The end, seven days after the start, goes out as day six for the same reason.
    EXPECT_EQ(banner_testing::partText(*sent, "starts_at"), start.addDays(-1).toString(Qt::ISODate) + "T17:00:00.000Z");
    EXPECT_EQ(banner_testing::partText(*sent, "ends_at"), start.addDays(6).toString(Qt::ISODate) + "T17:00:00.000Z");
    ASSERT_TRUE(waitUntil([&] { return currentForm() == nullptr; }));
    ASSERT_TRUE(nextListCall(page, listed));

    // Read back from the stand-in, the form shows the days that were picked.
    form = nullptr;
    ASSERT_TRUE(openEdit(QStringLiteral("Fresh Coffee Week"), {800, 1000}));
    EXPECT_EQ(formBody()->startField()->shownText(), QLocale::c().toString(start, "dd MMM yyyy"));
    EXPECT_EQ(formBody()->endField()->shownText(), QLocale::c().toString(start.addDays(7), "dd MMM yyyy"));
}

TEST_F(BannerFormScreen, FailedSaveStaysOpenAndARunningSaveCannotBeRepeated) {
    page = openBanners({1440, 900});
    const auto gone = shownBanner(page, QStringLiteral("Top Sellers"));
    ASSERT_TRUE(gone);
    ASSERT_TRUE(openEdit(QStringLiteral("Top Sellers")));
    // Deleted meanwhile elsewhere: the save is refused.
    auto other = std::make_shared<BannerCubit>(std::make_shared<BannerRepositoryImpl>(api));
    testing_support::await(other->deleteBanner(gone->id));
    other->close();
    form->applyButton()->click();
    ASSERT_TRUE(waitForWrite(QStringLiteral("PATCH")));
    // The form saves through the page's cubit, so the failure is found there.
    ASSERT_TRUE(waitUntil([&] { return page->cubit()->state().formStatus == BannerStatus::failure; }));
    ASSERT_TRUE(page->cubit()->state().formErrorMessage);
    ASSERT_TRUE(waitUntil([&] { return messages().contains(*page->cubit()->state().formErrorMessage); }));
    EXPECT_EQ(currentForm(), form) << "the form stays open with its values";
    EXPECT_TRUE(form->applyButton()->isEnabled());
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] { return currentForm() == nullptr; }));

    // A save held at the stand-in: the button is busy, a second press sends nothing, and the
    // form may go before the answer comes.
    ASSERT_TRUE(openEdit(QStringLiteral("Search Spotlight")));
    const QString id = shownBanner(page, QStringLiteral("Search Spotlight"))->id;
    // Only paths with this id are held, so the page's list requests still get their answers.
    standin.holdAnswers(QStringLiteral("admin/banners/") + id);
    form->applyButton()->click();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(form->applyButton()->isBusy());
    EXPECT_FALSE(form->applyButton()->isEnabled());
    // The disabled button takes no press, so submit() is called directly to reach the form's own
    // guard against a second save.
    detached(form->submit(), "[test]");
    // Time for a wrong second request to show up; without it the count could be right merely
    // because it was read too soon.
    QTest::qWait(50);
    EXPECT_EQ(calls("PATCH").size(), 2) << "one refused save, one held";

    // Turns null when the form is deleted, which the plain `form` pointer would not show.
    QPointer<BannerFormPage> leaving = form;
    navigator->pop();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return leaving.isNull();
    }));
    // Counted once the form is gone and before the release, so the reload waited for next comes
    // after both.
    const qsizetype listed = listCalls().size();
    EXPECT_EQ(standin.releaseHeldAnswers(), 1);
    ASSERT_TRUE(nextListCall(page, listed)) << "the page's holder still reloads after the save";
    EXPECT_EQ(page->cubit()->state().formStatus, BannerStatus::success);
    EXPECT_EQ(navigator->currentPage(), page);
}
