// The creation wizard's draft against the stand-in: discard, the save action and what blocks it,
// the messages of the state holder, and the pictures' messages and place in the view.

#include "create_wizard_fixture.h"

namespace {

// Discard keeps its word: the pictures and the video already uploaded leave the draft too, so the
// next wizard starts without them; a draft that cannot let go of them keeps the wizard open.
TEST_F(CreateWizardScreen, DiscardTakesTheUploadedPicturesAndVideoOffTheDraft) {
    // The id is dereferenced unchecked, so openWithDraft must leave a draft id in the state. It is
    // copied because the backend is still asked about this draft after the page has gone.
    openWithDraft();
    const QString draftId = *state().draftId;
    ASSERT_EQ(uploadOnePicture(QStringLiteral("lamp.jpg")).size(), 1u);
    // The video goes straight to the bloc as an event, with no picker or source panel. The upload
    // is finished for this test once video_url in the state is no longer empty.
    page->bloc()->add(pce::MediaChunkedUploadRequested{writePicked(QStringLiteral("clip.mp4"), QByteArray(2048, 'v')),
                                                       QStringLiteral("video"), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitFor([](const auto &s) { return !json::string(s.data(), "video_url").isEmpty(); }));
    const auto stored = [&] {
        return standin.server().backend().documents().get(QStringLiteral("pos_products"), draftId).value_or(Json::object());
    };
    ASSERT_EQ(stored().at("images").size(), 1u);

    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    // Answering true confirms the discard. The returned text is that of the question, which proves
    // the right one was asked.
    EXPECT_TRUE(testing_support::answerActionQuestion(host, true).contains(i18n(QStringLiteral("product.detail.discard.title"))));
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    EXPECT_TRUE(stored().at("images").empty()) << stored().dump();
    // The video must be stored as an empty string: a missing key would yield null and fail here.
    // The image is looser, since null and a missing key both pass the check below.
    EXPECT_EQ(stored().value("video_url", Json()), "");
    EXPECT_TRUE(stored().value("image", Json()).is_null());

    openWithDraft();
    // The same id comes back, so a discard empties the draft and leaves it for the next wizard
    // instead of deleting it. Leftover pictures would therefore turn up in the next product.
    EXPECT_EQ(*state().draftId, draftId);
    EXPECT_TRUE(state().imagesRaw().empty()) << data().dump();
    EXPECT_FALSE(data().contains("video_url")) << data().dump();

    // A draft gone meanwhile cannot be cleared: the seller is told and stays in the wizard.
    ASSERT_EQ(uploadOnePicture(QStringLiteral("second.jpg")).size(), 1u);
    // Removing the document behind the wizard's back makes the clearing fail, while the wizard
    // still holds the id and the second picture.
    standin.server().backend().documents().remove(QStringLiteral("pos_products"), draftId);
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitFor([](const auto &s) { return s.discard == DraftDiscard::failed; }));
    // Lets a close that is already queued run, as otherwise the page could look open merely
    // because its closing had not been handled yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(pageGone());
    const auto told = [&]() -> std::optional<AppMessageType> {
        // Looks again on each poll, since the card may appear after the state has changed. The
        // text is matched by its beginning because the reason that follows is not fixed here.
        lookAtCards();
        for (const ShownCard &card : shown)
            if (card.text.startsWith(QStringLiteral("The draft could not let go of its pictures and video: "))) return card.type;
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return told().has_value(); }));
    EXPECT_EQ(told(), AppMessageType::error);
}

TEST_F(CreateWizardScreen, TheSaveRunsWhileBackStillWorksAndClosesWithYes) {
    openWithDraft();
    const QString draftId = *state().draftId;
    fillStepZero(uploadOnePicture(QStringLiteral("lamp.jpg")));
    // Two steps forward leave the wizard on step 2, so that Back, pressed during the save, has an
    // earlier step to go to and does not mean leaving.
    for (int step = 1; step <= 2; ++step) {
        clickNext();
        ASSERT_TRUE(waitFor([step](const auto &s) { return s.currentStep == step; }));
    }
    // With the answer to the create held, the loading state lasts until releaseHeldAnswers. The
    // checks in between need no luck with timing.
    standin.holdAnswers(QStringLiteral("products/") + draftId);
    QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    ASSERT_EQ(state().status, ProductCreateStatus::loading);
    EXPECT_FALSE(nav()->nextButton()->isEnabled());
    EXPECT_TRUE(nav()->nextShowsSpinner());
    // Both labels are right while saving: with a progress value in the state the button shows the
    // percentage, here still 0, and without one it shows that the product is being created.
    EXPECT_EQ(nav()->nextText(), state().uploadProgress ? QStringLiteral("Uploading 0%") : QStringLiteral("Creating…"));
    EXPECT_FALSE(content()->saveButton()->isEnabled());
    EXPECT_TRUE(content()->saveButton()->findChild<QWidget *>(QStringLiteral("create_save_spinner"))->isVisible());
    // The count is taken with the first request already under way, then compared after two more
    // clicks. A baseline is used so that earlier requests to the same path do not matter.
    const int creates = requestsEndingWith(QStringLiteral("products/") + draftId);
    QTest::mouseClick(nav()->nextButton(), Qt::LeftButton);
    QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(requestsEndingWith(QStringLiteral("products/") + draftId), creates) << "nothing is sent twice";

    EXPECT_TRUE(nav()->backButton()->isEnabled());
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    // Back moves from step 2 to step 1 with the save still running, and the release below must
    // still close the wizard from there.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 1; }));

    standin.releaseHeldAnswers();
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    ASSERT_EQ(closings.size(), 1);
    // The type is checked before the value is read, because QVariant::value gives a default
    // Product when the variant holds something else, and the failure would then only show as a
    // wrong id.
    ASSERT_EQ(closings.first().metaType(), QMetaType::fromType<Product>()) << "the wizard hands back what it created";
    EXPECT_EQ(closings.first().value<Product>().id, draftId);
    EXPECT_EQ(shownCount(QStringLiteral("Product created")), 1);
    EXPECT_EQ(shownKind(QStringLiteral("Product created")), AppMessageType::success);
}

// A picture the draft no longer holds (taken off it from another device) is refused by name: the
// words show as an error, the wizard keeps what was typed and the picture, and nothing is stored.
TEST_F(CreateWizardScreen, ASaveNamingAPictureTheDraftDoesNotHoldSaysSoAndLosesNothing) {
    host->resize(1280, 800);
    openWithDraft();
    const QString draftId = *state().draftId;
    const Json images = uploadOnePicture(QStringLiteral("shelf.jpg"));
    ASSERT_EQ(images.size(), 1u);
    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    QLineEdit *name = basic->nameField()->lineEdit();
    name->setFocus();
    // Real key presses, ending in a correction: "Desk lamps" less one character is "Desk lamp".
    // The check after the refusal thus looks for the text as last edited.
    QTest::keyClicks(name, QStringLiteral("Desk lamps"));
    QTest::keyClick(name, Qt::Key_Backspace);
    QLineEdit *price = basic->pricingCard()->findChild<CField *>(QStringLiteral("selling_price_field"))->lineEdit();
    price->setFocus();
    QTest::keyClicks(price, QStringLiteral("19.9"));
    step0().onUpdate(QStringLiteral("primary_category_id"), Json("cat-lamps"));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("selling_price", Json()) == Json(19.9); }));

    auto &documents = standin.server().backend().documents();
    // The list is emptied in the backend alone. The wizard still has the uploaded picture in its
    // state, so the save names one that the draft no longer holds.
    documents.update(QStringLiteral("pos_products"), draftId, {{"images", Json::array()}});
    // Taken after the emptying and compared as a whole at the end, so that any field the refused
    // save might have written would show, not just the pictures.
    const Json before = *documents.get(QStringLiteral("pos_products"), draftId);
    const QString gone = json::qstr(images[0].get<std::string>()).remove(standin.baseUrl().toString());
    ASSERT_TRUE(content()->saveButton()->isVisible());
    QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status == ProductCreateStatus::failure; }));

    const QString words = QStringLiteral("images names %1, which was not uploaded to this draft").arg(gone);
    EXPECT_EQ(state().errorMessage, words);
    ASSERT_TRUE(waitUntil([&] { return shownCount(words) == 1; }));
    EXPECT_EQ(shownKind(words), AppMessageType::error);
    ASSERT_TRUE(page) << "a refused save keeps the wizard open";
    EXPECT_EQ(name->text(), QStringLiteral("Desk lamp"));
    // The typed "19.9" now reads "19.90": the field has put the price into two decimals, which is
    // the same value and no loss of input.
    EXPECT_EQ(price->text(), QStringLiteral("19.90"));
    EXPECT_EQ(state().imagesRaw(), images);
    EXPECT_EQ(basic->imagesCard()->tiles().size(), 1);
    EXPECT_EQ(*documents.get(QStringLiteral("pos_products"), draftId), before);
}

TEST_F(CreateWizardScreen, ACompareAtOrCostThatIsNoNumberKeepsItsTextAndBlocksTheSave) {
    openWithDraft();
    const QString draftId = *state().draftId;
    fillStepZero();
    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    // Twelve runs: two window conditions, two fields and three texts. The typing window is made
    // inside the innermost loop, so that each run enters its field anew.
    for (const bool active : {true, false}) {
        for (const char *key : {"compare_at_price_field", "cost_price_field"}) {
            // Three ways to be wrong: a number followed by letters, a negative number, and a
            // second decimal point. Reading just the leading number would turn "12abc" into 12 and
            // "1.2.3" into 1.2 and let them through.
            for (const char *typed : {"12abc", "-3", "1.2.3"}) {
                SCOPED_TRACE(std::string(active ? "active " : "not active ") + key + " " + typed);
                auto *field = basic->pricingCard()->findChild<CField *>(QString::fromLatin1(key));
                ASSERT_TRUE(field);
                testing_support::TypingWindow typing;
                ASSERT_TRUE(typing.enter(active, content()->window(), field->lineEdit()));
                testing_support::retypeKeyByKey(field->lineEdit(), QString::fromLatin1(typed));
                // Save stays visible despite the bad text, so the block has to come from the click
                // itself. Next is tried too, as both ways forward must refuse.
                ASSERT_TRUE(content()->saveButton()->isVisible());
                QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
                QTest::mouseClick(nav()->nextButton(), Qt::LeftButton);
                EXPECT_EQ(field->lineEdit()->text(), QString::fromLatin1(typed));
                EXPECT_FALSE(field->findChild<QLabel *>(QStringLiteral("cFieldValidation"))->text().isEmpty());
                EXPECT_EQ(state().currentStep, 0);
                EXPECT_NE(state().status, ProductCreateStatus::loading);
                // Puts a plain number back, so that the next run is blocked by its own text and
                // not by one left over in this field.
                testing_support::retypeKeyByKey(field->lineEdit(), QStringLiteral("12"));
            }
        }
    }
    // Asked once, after all the runs: none of the clicks may have sent the create for this draft.
    EXPECT_EQ(requestsEndingWith(QStringLiteral("products/") + draftId), 0);
}

// A weight or size that is no measure keeps its text and message and holds the wizard on the
// shipping step: Next and Save do nothing until it is mended.
TEST_F(CreateWizardScreen, AShippingMeasureThatIsNoNumberHoldsNextAndTheSave) {
    openWithDraft();
    const QString draftId = *state().draftId;
    fillStepZero();
    // The weight field is on step 2, so the test walks there. It waits after each Next because the
    // step changes through the state, and a second click sent too early would still act on the old
    // step.
    clickNext();
    ASSERT_TRUE(waitFor([](const ProductCreateState &s) { return s.currentStep == 1; }));
    clickNext();
    ASSERT_TRUE(waitFor([](const ProductCreateState &s) { return s.currentStep == 2; }));
    auto *weight = content()->currentStepWidget()->findChild<QLineEdit *>(QStringLiteral("weightField"));
    ASSERT_TRUE(weight);
    auto *message = weight->parentWidget()->findChild<QLabel *>(QStringLiteral("weightFieldMessage"));
    for (const char *typed : {"2x", "-1"}) {
        SCOPED_TRACE(typed);
        testing_support::retypeKeyByKey(weight, QString::fromLatin1(typed));
        clickNext();
        // Save may or may not be offered here. If it is, pressing it must have no more effect than
        // Next, and a hidden button is not clicked.
        if (content()->saveButton()->isVisible()) QTest::mouseClick(content()->saveButton(), Qt::LeftButton);
        EXPECT_EQ(weight->text(), QString::fromLatin1(typed));
        EXPECT_FALSE(message->text().isEmpty());
        EXPECT_EQ(state().currentStep, 2);
        EXPECT_NE(state().status, ProductCreateStatus::loading);
    }
    EXPECT_EQ(requestsEndingWith(QStringLiteral("products/") + draftId), 0);
    // The loop leaves "-1" in the field. Home puts the cursor before the minus and Delete removes
    // it, which leaves "1": a single key mends the text, and the message must go with it.
    QTest::keyClick(weight, Qt::Key_End);
    QTest::keyClick(weight, Qt::Key_Home);
    QTest::keyClick(weight, Qt::Key_Delete);
    EXPECT_EQ(weight->text(), QStringLiteral("1"));
    EXPECT_EQ(message->text(), QString());
    clickNext();
    ASSERT_TRUE(waitFor([](const ProductCreateState &s) { return s.currentStep == 3; }));
    // The mended text has to reach the data as the number 1.0. The lookup throws if no weight was
    // stored at all.
    EXPECT_EQ(data().at("weight"), 1.0);
}

// Each message of the state holder is shown once, whatever states follow it: a media message
// stays in the state until the next media action.
TEST_F(CreateWizardScreen, MessagesOfTheStateHolderShowOnceEach) {
    openWithDraft();
    // Next on an empty form marks the pictures as missing. The analysis photo below counts as a
    // picture, so this mark has to be gone after it.
    clickNext();
    ASSERT_TRUE(content()->fieldErrors().contains(QStringLiteral("images")));

    // The analysis photo through the source panel: a success, then cleared in the state.
    picker->answers = {
        writePicked(QStringLiteral("analysis.jpg"),
                    standin::seed::seededProductImage(standin::seed::posSeedId(1, standin::seed::kPosProductKind, 1)))
            .path};
    step0().pickAnalysisPhoto();
    chooseGallery();
    const QString analysed = QStringLiteral("Fields auto-filled from image analysis.");
    ASSERT_TRUE(waitUntil([&] { return shownCount(analysed) == 1; }));
    // Unlike a media message, the analysis message is taken out of the state again. Waiting for
    // that makes sure that the following states no longer carry it.
    ASSERT_TRUE(waitFor([](const auto &s) { return !s.isAnalyzing && !s.analysisMessage; }));
    EXPECT_FALSE(content()->fieldErrors().contains(QStringLiteral("images")));
    EXPECT_EQ(shownKind(analysed), AppMessageType::success);

    // A refused image is information.
    picker->batches = {{writePicked(QStringLiteral("photo.heic"), "heic").path}};
    step0().addProductImages();
    chooseGallery();
    const QString refused = QStringLiteral("Only JPEG, PNG, and WebP images are allowed.");
    ASSERT_TRUE(waitUntil([&] { return shownCount(refused) == 1; }));
    EXPECT_EQ(shownKind(refused), AppMessageType::info);

    // A failed upload is an error; it stays in the state through the edits and the save below.
    failNextUpload(Json{{"step", "complete"}});
    picker->batches = {{writePicked(QStringLiteral("lamp.jpg"), QByteArray(2048, 'j')).path}};
    // The event is sent directly, so no source panel opens and chooseGallery is not needed this
    // time.
    step0().send(pce::MediaImagesPicked{});
    // The refusal of the earlier image may still be in the state, so the wait asks for the word
    // "failed" and not just for some message. The exact text is then taken from the state for
    // counting.
    ASSERT_TRUE(waitFor([](const auto &s) {
        return s.mediaMessage && s.mediaMessage->contains(QLatin1String("failed"), Qt::CaseInsensitive);
    }));
    const QString failedUpload = *state().mediaMessage;
    ASSERT_TRUE(waitUntil([&] { return shownCount(failedUpload) == 1; }));
    EXPECT_EQ(shownKind(failedUpload), AppMessageType::error);

    // A refused create: its message as an error, once; the wizard stays.
    step0().onUpdate(QStringLiteral("images"), Json::array({"https://cdn.test/lamp.jpg"}));
    // The form's own check would stop a price of -1 at Next. Sending Submitted straight to the
    // bloc passes that check by, so that the create itself gets refused.
    step0().onUpdate(QStringLiteral("selling_price"), Json(-1));
    step0().send(pce::Submitted{});
    ASSERT_TRUE(waitFor([](const auto &s) { return s.status == ProductCreateStatus::failure; }));
    // The old media message is still in the state that carries the create's failure. This is the
    // very case in which a card could be shown a second time.
    ASSERT_EQ(state().mediaMessage, failedUpload);
    const QString refusedCreate = state().errorMessage.value_or(QString());
    ASSERT_FALSE(refusedCreate.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return shownCount(refusedCreate) == 1; }));
    EXPECT_EQ(shownKind(refusedCreate), AppMessageType::error);
    // Two more changes bring new states after both messages, and the short wait gives a repeated
    // card time to appear. The counts below must still be one.
    step0().onUpdate(QStringLiteral("sku"), Json("L-2"));
    content()->stepCallbacks(0).send(pce::StepChanged{0});
    QTest::qWait(50);
    for (const QString &text : {analysed, refused, failedUpload, refusedCreate})
        EXPECT_EQ(shownCount(text), 1) << text.toStdString();
    EXPECT_TRUE(page) << "a failed save keeps the wizard open";
}

// A tile whose upload the stand-in refused or stopped says so, and why, under its retry; the
// retry then stores the picture and the words go with the veil.
TEST_F(CreateWizardScreen, AFailedImageUploadSaysWhyUnderItsRetry) {
    host->resize(1280, 800);
    openWithDraft();
    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    BasicInfoImagesCard *card = basic->imagesCard();
    // The two failures strike at different points of the upload, at its completion and at the
    // first chunk, and the tile must give the same words for both.
    const struct {
        const char *label;
        Json failure;
        const char *words;
    } cases[] = {
        {"a refused completion", {{"step", "complete"}}, "Upload failed: Internal server error"},
        {"a stopped first chunk", {{"step", "chunk"}, {"chunk_index", 0}}, "Upload failed: Internal server error"},
    };
    int picked = 0;
    for (const auto &c : cases) {
        // A fatal failure inside a called function only leaves that function. This wrapper ends
        // the test as well, so it does not go on with an upload that was never set to fail.
        ASSERT_NO_FATAL_FAILURE(failNextUpload(c.failure));
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x15, 0x65, 0xc0 + picked));
        const QString path = files.filePath(QStringLiteral("shelf%1.jpg").arg(picked));
        ASSERT_TRUE(picture.save(path, "JPG"));
        picker->batches = {{path}};
        // The empty area is there for the first picture only. By the second round one picture is
        // stored, so the add tile takes its place.
        QTest::mouseClick(picked == 0 ? card->emptyArea() : card->addTile(), Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(chooseGallery());
        ++picked;
        // The tile of the picture just picked, the last one.
        ASSERT_TRUE(waitUntil([&] {
            const auto tiles = card->tiles();
            return tiles.size() == picked && tiles.last()->overlay() && tiles.last()->overlay()->isFailed();
        })) << c.label;
        MediaTileOverlay *veil = card->tiles().last()->overlay();
        EXPECT_EQ(veil->failureText(), QString::fromLatin1(c.words)) << c.label;
        auto *words = veil->findChild<QLabel *>(QStringLiteral("media_tile_failure"));
        ASSERT_TRUE(words) << c.label;
        EXPECT_TRUE(words->isVisible()) << c.label;
        EXPECT_EQ(words->text(), veil->failureText()) << c.label;
        EXPECT_EQ(veil->retryButton()->toolTip(), veil->failureText()) << c.label;
        EXPECT_TRUE(veil->retryButton()->isVisible()) << c.label;
        // Visible in Qt's sense does not mean readable, since a label can lie outside its parent
        // or have no height. Hence the checks on place and size too.
        EXPECT_GE(words->geometry().top(), veil->retryButton()->geometry().bottom()) << c.label << ": under the retry";
        EXPECT_TRUE(veil->rect().contains(words->geometry())) << c.label << ": inside the tile";
        EXPECT_GT(words->height(), 0) << c.label;

        QTest::mouseClick(veil->retryButton(), Qt::LeftButton);
        // Asks the card for its tiles afresh instead of using the veil from above, which goes away
        // when the retry succeeds. The count must stay the same, so a retry may not add a second
        // tile.
        ASSERT_TRUE(waitUntil([&] {
            const auto tiles = card->tiles();
            return tiles.size() == picked && std::none_of(tiles.begin(), tiles.end(), [](ProductImageTile *t) { return t->overlay(); });
        })) << c.label << ": stored, no veil left";
    }
}

// Next is refused for want of a picture; two pictures uploaded through the card take the message
// and the card's mark away.
TEST_F(CreateWizardScreen, TheImageMessageFollowsThePictures) {
    host->resize(1280, 800);
    openWithDraft();
    ProductCreateContent *c = content();
    const CreateStepCallbacks first = step0();
    // Name, price and category are filled in first, which leaves the missing picture as the single
    // rule that can fail.
    first.onUpdate(QStringLiteral("name"), Json("Linen shirt"));
    first.onUpdate(QStringLiteral("selling_price"), Json(15));
    first.onUpdate(QStringLiteral("primary_category_id"), Json("cat-shirts"));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("primary_category_id", Json()) == Json("cat-shirts"); }));
    clickNext();
    const QString message = i18n(QStringLiteral("product.create.validation.images_required"));
    // The step error is kept as a text key, while the screen shows its translation. That is why
    // the visible text is compared with the translated message instead.
    ASSERT_EQ(c->stepError(), QStringLiteral("product.create.validation.images_required"));
    EXPECT_EQ(c->fieldErrors(), wizardTags({"images"}));
    // The message counts as shown if it stands in a label of the step or in the banner. Hidden
    // widgets do not count, as they may keep their old text.
    const auto shownMessage = [&] {
        for (auto *label : c->currentStepWidget()->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == message) return true;
        return c->errorBanner()->isVisible() && c->errorBanner()->message() == message;
    };
    EXPECT_TRUE(shownMessage());

    auto *basic = qobject_cast<BasicInfoStep *>(c->currentStepWidget());
    ASSERT_TRUE(basic);
    BasicInfoImagesCard *card = basic->imagesCard();
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x20 + 0x50 * i, 0x70, 0x90));
        paths << files.filePath(QStringLiteral("shirt%1.png").arg(i));
        ASSERT_TRUE(picture.save(paths.last(), "PNG"));
    }
    // One batch with both paths, so that the two pictures come from a single pick.
    picker->batches = {paths};
    QTest::mouseClick(card->emptyArea(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(chooseGallery());
    ASSERT_TRUE(waitUntil([&] {
        const auto tiles = card->tiles();
        // Two tiles alone would not do, as they may still be uploading. The wait also needs them
        // free of overlays and both pictures present in the state.
        return tiles.size() == 2 && std::none_of(tiles.begin(), tiles.end(), [](ProductImageTile *t) { return t->overlay(); }) &&
               data().value("images", Json::array()).size() == 2;
    }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(c->stepError());
    EXPECT_FALSE(c->fieldErrors().contains(QStringLiteral("images")));
    EXPECT_FALSE(shownMessage());
}

// The analysis card above grows to show the first picked image; the images card the seller
// scrolled to stays where it was, and removing the image does not move it either.
TEST_F(CreateWizardScreen, PickingImagesLeavesTheScrolledViewInPlace) {
    host->resize(1280, 800);
    openWithDraft();
    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    BasicInfoImagesCard *card = basic->imagesCard();
    QScrollArea *scroll = nullptr;  // the one the step lies in
    // Climbs from the card through its parents and stops at the first scroll area, or with null
    // when there is none.
    for (QWidget *w = card; w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea *>(w);
    ASSERT_TRUE(scroll);
    // The distance from the top of the visible area to the top of the card. It changes when the
    // view scrolls and when something above the card grows, so a steady value means that the two
    // cancel out.
    const auto topInView = [&] { return card->mapToGlobal(QPoint(0, 0)).y() - scroll->viewport()->mapToGlobal(QPoint(0, 0)).y(); };
    ASSERT_TRUE(waitUntil([&] {
        // Scrolls on by one notch per poll until the card's top is at most 200 pixels below the
        // top of the view.
        if (topInView() > 200) testing_support::wheel(scroll, -1);
        return topInView() <= 200;
    }));
    const int before = topInView();
    // The growth by more than 100 pixels is demanded later, because a card above that kept its
    // height would make the unmoved position prove nothing.
    const int photoBefore = basic->photoCard()->height();

    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor(0x30 + 0x40 * i, 0x60, 0xa0));
        paths << files.filePath(QStringLiteral("anchor%1.png").arg(i));
        ASSERT_TRUE(picture.save(paths.last(), "PNG"));
    }
    picker->batches = {paths};
    QTest::mouseClick(card->emptyArea(), Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(chooseGallery());
    ASSERT_TRUE(waitUntil([&] { return card->tiles().size() == 2 && basic->photoCard()->height() > photoBefore + 100; }))
        << "the analysis card shows the first image";
    // Waits for the exact old position, since growth and scroll correction need not happen in the
    // same pass.
    ASSERT_TRUE(waitUntil([&] { return topInView() == before; })) << topInView() << " was " << before;

    // Removing the images one by one keeps it too, also when the analysis card shrinks back.
    for (int left : {1, 0}) {
        // The first tile is removed both times. After the first removal one picture is left, so
        // the analysis card need not shrink yet, but the position has to hold in both rounds.
        QTest::mouseClick(card->tiles().first()->removeButton(), Qt::LeftButton);
        // With none left the analysis card is back to its empty size.
        ASSERT_TRUE(waitUntil([&] { return card->tiles().size() == left && (left > 0 || basic->photoCard()->height() <= photoBefore); }));
        ASSERT_TRUE(waitUntil([&] { return topInView() == before; })) << left << ": " << topInView() << " was " << before;
    }
}

} // namespace
