// The creation wizard's frame: step 0's checks and marks, the labels of Next, the bar that goes
// back only, leaving with typed text, the screen's lifetime, its Khmer texts, and the way from the
// list's add button back to the list, against the stand-in.

#include "create_wizard_fixture.h"

namespace {

// --- the rules, on their own ---

ProductCreateState wizardStateWith(const char *data) {
    // Builds a state from JSON text alone, without bloc or screen, so the rules can be tested on
    // their own. Malformed text makes the parse throw, so a slip in a case fails the test.
    ProductCreateState state;
    state.productData = JsonValue(Json::parse(data));
    return state;
}

// Three functions are held against the same data: validateStep gives the first failure,
// step0FieldErrors all of them, and canCreateNow says whether saving is possible. With "{}" the
// message is the name's, though all four fields are marked.
TEST(CreateWizardRules, Step0ChecksInOrderMarkEveryFailureAndDecideTheSave) {
    const QString name = QStringLiteral("product.create.validation.name_required");
    const QString images = QStringLiteral("product.create.validation.images_required");
    const QString price = QStringLiteral("product.create.validation.selling_price_gt0");
    const QString category = QStringLiteral("product.create.validation.primary_category_required");
    // The JSON of a picked file, spliced into two cases: once as the analysis photo and once as an
    // entry of the product images. Either satisfies the image rule.
    const QString picked = R"({"local_path": "/tmp/a.jpg", "name": "a.jpg", "length": 10})";
    // The message is the first failing rule in the order name, images, price, category, or none
    // when all pass. The tags list every failing field, and canCreate is true just where that list
    // is empty.
    struct Case {
        const char *label;
        QString data;
        std::optional<QString> message;
        QStringList tags;
        bool canCreate;
    };
    // Everything but the price, and without braces, so that each case can add its own ending. With
    // a price of 0 appended, price is the one rule left to fail.
    const QString base = R"("name": "Lamp", "images": ["https://cdn.test/a.jpg"], "primary_category_id": "c1")";
    const Case cases[] = {
        {"nothing", "{}", name, {"name", "images", "price", "category"}, false},
        {"a name of spaces", R"({"name": "   "})", name, {"name", "images", "price", "category"}, false},
        {"name only", R"({"name": "Lamp"})", images, {"images", "price", "category"}, false},
        {"an empty image list", R"({"name": "Lamp", "images": []})", images, {"images", "price", "category"}, false},
        {"the analysis photo is an image",
         R"({"name": "Lamp", "analysis_image_file": )" + picked + "}",
         price,
         {"price", "category"},
         false},
        {"a picked product image",
         R"({"name": "Lamp", "images": [)" + picked + "]}",
         price,
         {"price", "category"},
         false},
        {"a price of 0", "{" + base + R"(, "selling_price": 0})", price, {"price"}, false},
        {"a negative price", "{" + base + R"(, "selling_price": -1})", price, {"price"}, false},
        {"a price set to none", "{" + base + R"(, "selling_price": null})", price, {"price"}, false},
        {"variants need no price", "{" + base + R"(, "hasVariants": true})", std::nullopt, {}, true},
        {"variants off need one", "{" + base + R"(, "hasVariants": false})", price, {"price"}, false},
        {"a blank category id",
         R"({"name": "Lamp", "images": ["u"], "selling_price": 3, "primary_category_id": " "})",
         category,
         {"category"},
         false},
        {"a chosen category record",
         R"({"name": "Lamp", "images": ["u"], "selling_price": 3,
            "selected_primary_category": {"_id": "c1", "name": "Lamps"}})",
         std::nullopt,
         {},
         true},
        {"everything", "{" + base + R"(, "selling_price": 10.5})", std::nullopt, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The temporary bytes live until the end of this statement, and the parse is over by then,
        // so passing the bare pointer on is fine.
        const ProductCreateState state = wizardStateWith(c.data.toUtf8().constData());
        EXPECT_EQ(ProductCreateContent::validateStep(0, state.data(), state.images()), c.message);
        EXPECT_EQ(ProductCreateContent::step0FieldErrors(state), CreateFieldErrors(c.tags.begin(), c.tags.end()));
        EXPECT_EQ(ProductCreateContent::canCreateNow(state), c.canCreate);
        // The later steps find no fault with any of these states, not even with "{}", so nothing
        // but step 0 can hold the wizard back through this function.
        for (int later = 1; later < ProductCreateContent::kStepCount; ++later)
            EXPECT_EQ(ProductCreateContent::validateStep(later, state.data(), state.images()), std::nullopt);
    }
}

TEST(CreateWizardRules, NextNamesTheNextStepOrTheRunningSave) {
    // The localization is one shared instance, so the English texts loaded here are replaced by an
    // empty set at the end. The loop uses EXPECT, which lets a failing case still reach that last
    // line.
    Localization::instance().setTexts(QStringLiteral("en"), testing_support::readShippedTexts(QStringLiteral("en")));
    Localization::instance().setLanguage(QStringLiteral("en"));
    struct Case {
        int step;
        bool busy;
        std::optional<double> progress;
        const char *label;
    };
    // Progress matters only while busy: at 0.5 but idle the last step still reads "Add product".
    // While busy the share is rounded and kept within 0 to 100, so 0.424 gives 42, 0.995 gives
    // 100, 1.37 gives 100 and -0.2 gives 0.
    const Case cases[] = {
        {0, false, std::nullopt, "Next: Inventory"},
        {3, false, std::nullopt, "Next: Review"},
        {4, false, std::nullopt, "Add product"},
        {4, false, 0.5, "Add product"},
        {4, true, std::nullopt, "Creating…"},
        {2, true, 0.424, "Uploading 42%"},
        {4, true, 1.37, "Uploading 100%"},
        {4, true, 0.0, "Uploading 0%"},
        {4, true, -0.2, "Uploading 0%"},
        {4, true, 0.995, "Uploading 100%"},
    };
    // The titles stand in step order, and the label names the one after the given step: step 0
    // leads to Inventory, step 3 to Review. Step 4 is the last, so it has its own text.
    const QStringList keys = ProductCreateContent::stepTitleKeys();
    for (const Case &c : cases)
        EXPECT_EQ(CreateNavBar::nextLabel(keys, c.step, c.busy, c.progress), QString::fromUtf8(c.label))
            << c.step << " " << c.busy << " " << c.progress.value_or(-9);
    Localization::instance().setTexts(QStringLiteral("en"), Json::object());
}

// --- the screen over the stand-in ---

TEST_F(CreateWizardScreen, StepZeroGuardsNextAndTheFrameFollowsTheSteps) {
    host->resize(1280, 800);
    openWithDraft();
    ProductCreateContent *c = content();
    EXPECT_EQ(c->appBar()->titleLabel()->text(), "Add product");
    EXPECT_EQ(c->stepCounter()->text(), "Step 1 of 5");
    EXPECT_EQ(nav()->backText(), "Cancel");
    EXPECT_EQ(nav()->nextText(), "Next: Inventory");
    // Nothing is filled in yet, so the save is not offered. It appears once all the rules of step
    // 0 are met.
    EXPECT_FALSE(c->saveButton()->isVisible());
    EXPECT_FALSE(c->errorBanner()->isVisible());
    EXPECT_EQ(c->currentStepWidget()->objectName(), "create_step_0");

    // All four rules fail: the banner names the first, every field is marked; the form stays
    // where it was under the pointer.
    const QPoint formAt = c->currentStepWidget()->mapTo(c, QPoint(0, 0));
    clickNext();
    EXPECT_EQ(state().currentStep, 0);
    // Gives a pending layout the chance to run before the position is compared. Without it a form
    // pushed down by the banner might not have moved yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(c->currentStepWidget()->mapTo(c, QPoint(0, 0)), formAt) << "the banner moves nothing";
    EXPECT_EQ(c->stepError(), QStringLiteral("product.create.validation.name_required"));
    EXPECT_TRUE(c->errorBanner()->isVisible());
    EXPECT_EQ(c->errorBanner()->message(), "Enter the product name.");
    EXPECT_EQ(c->fieldErrors(), wizardTags({"name", "images", "price", "category"}));

    // Any edit takes the banner away; a mark goes only with a value that satisfies it.
    const CreateStepCallbacks first = step0();
    // Three spaces are an edit but no name: the banner goes because something was entered, while
    // the mark stays because the rule is still broken.
    first.onUpdate(QStringLiteral("name"), Json("   "));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("name", Json()) == Json("   "); }));
    EXPECT_FALSE(c->errorBanner()->isVisible());
    EXPECT_TRUE(c->fieldErrors().contains(QStringLiteral("name")));
    first.onUpdate(QStringLiteral("name"), Json("Desk lamp"));
    // A price of 0 and a category id of one space are likewise edits that satisfy nothing. Of the
    // four marks only the name's goes here.
    first.onUpdate(QStringLiteral("selling_price"), Json(0));
    first.onUpdate(QStringLiteral("primary_category_id"), Json(" "));
    EXPECT_EQ(c->fieldErrors(), wizardTags({"images", "price", "category"}));
    first.onUpdate(QStringLiteral("selling_price"), Json(12.5));
    first.onUpdate(QStringLiteral("primary_category_id"), Json("cat-lamps"));
    // The marks are read right after the calls, without a wait, so they have to follow the edit at
    // once. The data in the state is waited for separately below.
    EXPECT_EQ(c->fieldErrors(), wizardTags({"images"}));
    ASSERT_TRUE(
        waitFor([](const auto &s) { return s.data().value("primary_category_id", Json()) == Json("cat-lamps"); }));
    EXPECT_FALSE(c->saveButton()->isVisible()) << "no image yet";

    // With the other three rules met, the second Next must name the picture, so the banner follows
    // the first rule that still fails.
    clickNext();
    EXPECT_EQ(c->errorBanner()->message(), "Add at least one product image.");
    EXPECT_EQ(c->fieldErrors(), wizardTags({"images"}));
    // The analysis photo alone satisfies the image rule, though no product image has been added
    // and nothing was uploaded. With it the last rule is met and the save appears.
    first.onUpdate(QStringLiteral("analysis_image_file"), toJson(writePicked(QStringLiteral("photo.jpg"), "jpeg")));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().contains("analysis_image_file"); }));
    EXPECT_TRUE(c->saveButton()->isVisible());
    EXPECT_EQ(c->saveButton()->findChild<QLabel *>(QStringLiteral("create_save_label"))->text(), "Save");
    testing_support::saveScreenshot(host, QStringLiteral("create_frame_1280x800.png"));

    // Forward through the steps; the save stays offered on each.
    clickNext();
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 1; }));
    EXPECT_FALSE(c->errorBanner()->isVisible());
    EXPECT_EQ(c->appBar()->titleLabel()->text(), "Add product · Inventory");
    EXPECT_EQ(c->stepCounter()->text(), "Step 2 of 5");
    EXPECT_EQ(nav()->backText(), "Back");
    EXPECT_EQ(nav()->nextText(), "Next: Shipping");
    // The second of five steps gives 2/5, so the current step is counted in, and the last one
    // reaches 1.0.
    EXPECT_DOUBLE_EQ(c->progressBar()->targetFraction(), 0.4);
    EXPECT_TRUE(c->saveButton()->isVisible());
    EXPECT_EQ(c->currentStepWidget()->objectName(), "create_step_1");
    for (int step = 2; step <= 4; ++step) {
        clickNext();
        ASSERT_TRUE(waitFor([step](const auto &s) { return s.currentStep == step; }));
    }
    EXPECT_EQ(nav()->nextText(), "Add product");
    EXPECT_EQ(c->stepCounter()->text(), "Step 5 of 5");
    EXPECT_EQ(c->appBar()->titleLabel()->text(), "Add product · Review");
    EXPECT_DOUBLE_EQ(c->progressBar()->targetFraction(), 1.0);

    // The bar goes back only.
    QTest::mouseClick(c->progressBar()->item(4), Qt::LeftButton);
    // A click that must do nothing leaves no state to wait for. The short pause gives a wrong jump
    // time to show before the step is checked.
    QTest::qWait(20);
    EXPECT_EQ(state().currentStep, 4);
    QTest::mouseClick(c->progressBar()->item(2), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 2; }));
    // Step 3 was visited before, yet it now lies ahead of step 2. Having been there does not make
    // it reachable from the bar.
    QTest::mouseClick(c->progressBar()->item(3), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(state().currentStep, 2);

    // Back, the title bar's arrow and the back key go one step back; at the first step the back
    // key asks before it drops what was entered, then leaves without a result.
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 1; }));
    QTest::mouseClick(c->appBar()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([](const auto &s) { return s.currentStep == 0; }));
    EXPECT_EQ(nav()->backText(), "Cancel");
    // The wizard is on step 0 again, so Escape now means leaving. Since a name and more were
    // entered, it has to ask first.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, false).isEmpty());  // keep editing
    QCoreApplication::processEvents();
    EXPECT_FALSE(pageGone());
    // After the answer to keep editing, the page is still there and so is the data, which shows
    // that the question alone drops nothing.
    EXPECT_EQ(data().value("name", Json()), Json("Desk lamp"));
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    ASSERT_EQ(closings.size(), 1);
    // An invalid variant is how the wizard closes without a product. The test of the save expects
    // a Product in the same place.
    EXPECT_FALSE(closings.first().isValid());
}

TEST_F(CreateWizardScreen, LeavingWithTypedTextAsksAndAnUntouchedWizardLeavesAtOnce) {
    openWithDraft();
    // Nothing entered since the draft came back: Cancel leaves without a question.
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    // No sheet may be left in the window either, which shows that the close came without a
    // question having been put up.
    EXPECT_TRUE(host->findChildren<ModalSheet *>().isEmpty());
    // Forgets the first wizard's closing, so that the size of one checked at the end belongs to
    // the second wizard alone.
    closings.clear();

    openWithDraft();
    auto *field = content()->currentStepWidget()->findChild<QWidget *>(QStringLiteral("create_basic_name"));
    ASSERT_TRUE(field);
    auto *name = field->findChild<QLineEdit *>();
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Tea cup"));
    // Waits until the typed text is in the state, so that the Cancel that follows meets a wizard
    // with something to lose.
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("name", Json()) == Json("Tea cup"); }));
    QTest::mouseClick(nav()->backButton(), Qt::LeftButton);
    const QString question = testing_support::answerActionQuestion(host, false);
    EXPECT_TRUE(question.contains(i18n(QStringLiteral("product.detail.discard.title")))) << question.toStdString();
    QCoreApplication::processEvents();
    ASSERT_FALSE(pageGone());
    EXPECT_EQ(name->text(), QStringLiteral("Tea cup"));
    // The title bar's arrow must ask just as Cancel did. The first answer kept the wizard open,
    // and this one lets it close.
    QTest::mouseClick(content()->appBar()->backButton(), Qt::LeftButton);
    EXPECT_FALSE(testing_support::answerActionQuestion(host, true).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    ASSERT_EQ(closings.size(), 1);
    EXPECT_FALSE(closings.first().isValid());
}

TEST_F(CreateWizardScreen, AUserWithoutAStoreGetsNoDraftCheck) {
    auth::AuthResponse response = *session->authResponse();
    // The user is optional and is changed on the next line, so it has to be there. Just the store
    // is taken away, and the rest of the sign-in stays as it was.
    ASSERT_TRUE(response.user);
    response.user->storeId.reset();
    await(session->setAuth(response));
    // Cleared after the new sign-in and before the wizard opens, so that the count below covers
    // the wizard's own requests.
    standin.clearRequests();
    // Opened without waiting for a draft, because none is expected for this user.
    openWizard();
    // There is no event to wait for when a request must not be sent, so the test allows it 100 ms
    // to turn up.
    QTest::qWait(100);
    EXPECT_EQ(requestsEndingWith(QStringLiteral("products/draft")), 0);
    EXPECT_FALSE(state().isCheckingDrafts);
    EXPECT_FALSE(state().draftId);
    EXPECT_FALSE(content()->draftLine()->isVisible());
}

TEST_F(CreateWizardScreen, RemovedWhileTheDraftRequestIsHeld) {
    // Set before the wizard opens, because the draft is asked for on opening and its answer could
    // otherwise slip through.
    standin.holdAnswers(QStringLiteral("products/draft"));
    openWizard();
    ASSERT_TRUE(waitUntil([&] { return standin.heldAnswerCount() == 1; }));
    EXPECT_TRUE(content()->draftLine()->isVisible());
    // A weak pointer, so that the test does not itself keep the bloc alive. After the removal the
    // bloc may be gone or merely closed, and both are accepted.
    const std::weak_ptr<ProductCreateBloc> bloc = page->bloc();
    navigator->removePage(page);
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    EXPECT_TRUE(!bloc.lock() || bloc.lock()->isClosed());
    // The answer is let go after the page has been removed, and the wait gives it time to arrive.
    // Nothing in the wizard may still react to it, and the page must have closed just once,
    // without a result.
    standin.releaseHeldAnswers();
    QTest::qWait(200);
    ASSERT_EQ(closings.size(), 1);
    EXPECT_FALSE(closings.first().isValid());
}

TEST_F(CreateWizardScreen, KhmerTextsAndTheWideLayout) {
    // The language is chosen before the wizard opens, so the texts are built in Khmer from the
    // start.
    useLanguage(QStringLiteral("km"));
    host->resize(1280, 800);
    openWithDraft();
    ProductCreateContent *c = content();
    EXPECT_EQ(c->appBar()->titleLabel()->text(), "បន្ថែមផលិតផល");
    EXPECT_EQ(c->stepCounter()->text(), "ជំហាន 1 នៃ 5");
    EXPECT_EQ(nav()->backText(), "បោះបង់");
    EXPECT_EQ(nav()->nextText(), "បន្ទាប់៖ ស្តុក");
    EXPECT_EQ(c->progressBar()->item(0)->findChild<QLabel *>(QStringLiteral("create_step_title"))->text(),
              "ព័ត៌មានមូលដ្ឋាន");
    // Next on the empty step brings up the banner and the field messages, so the search through
    // the labels below covers these texts too.
    clickNext();
    EXPECT_EQ(c->errorBanner()->message(), "សូមបញ្ចូលឈ្មោះផលិតផល។");
    // No key or class name on screen.
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // Hidden labels are passed over, as what they hold is not on screen.
        if (!label->isVisible()) continue;
        // A text key that was never translated would show up through its "product." beginning, and
        // a class name or an untranslated English label through "Create".
        EXPECT_FALSE(label->text().contains(QLatin1String("product."))) << label->text().toStdString();
        EXPECT_FALSE(label->text().contains(QLatin1String("Create"))) << label->text().toStdString();
    }
    // Waits kSwitchMs out, so that the screenshot and the geometry are taken from a settled step.
    QTest::qWait(ProductCreateContent::kSwitchMs);
    testing_support::saveScreenshot(host, QStringLiteral("create_frame_km_1280x800.png"));

    // From 900 wide the step is at most 920 wide and centred in the scrolled area; narrower it
    // takes the width.
    QWidget *step = c->currentStepWidget();
    const QRect placed = step->geometry();
    EXPECT_EQ(placed.width(), ProductCreateContent::kMaxContentWidth);
    // QRect::right() is left plus width less 1, hence the extra 1 in the right margin. In a parent
    // 1264 wide, a step of 920 centred at 172 has its right at 1091, and 1264 - 1091 - 1 is 172
    // again. The 2 allows for rounding.
    EXPECT_NEAR(placed.left(), step->parentWidget()->width() - placed.right() - 1, 2);
    host->resize(800, 800);
    QTest::qWait(20);
    // Below the limit the step may be at most 20 pixels narrower than the wizard: at a width of
    // 800 it must get at least 780.
    EXPECT_GE(c->stepContentWidth(), c->width() - 20);
}

// The seller's road: the list's add button, the five real steps, the save, and the new product
// in the reloaded list.
TEST_F(CreateWizardScreen, FromTheListsAddButtonToTheNewProductInTheReloadedList) {
    host->resize(1280, 800);
    auto *list = qobject_cast<ProductListPage *>(navigator->push(
        PageRoute{{QStringLiteral("/products"), {}}, [](QWidget *parent) { return new ProductListPage(parent); }}));
    ASSERT_TRUE(list);
    // Reads the bloc's state anew on each call, so the same check serves for the first load, the
    // reload after the save, the scrolling and the search.
    const auto listLoaded = [&] { return list->bloc()->state().status == ProductListStatus::success; };
    ASSERT_TRUE(waitUntil(listLoaded));
    QTest::mouseClick(list->view()->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<ProductCreatePage *>(navigator->currentPage()) != nullptr; }));
    // The list opened this wizard, not the fixture's own helper, so the page pointer, the record
    // of closings and the watch on the message cards are set up by hand. state(), content() and
    // nav() depend on the page.
    page = qobject_cast<ProductCreatePage *>(navigator->currentPage());
    QObject::connect(page, &ProductCreatePage::closedWith, &closingListener,
                     [this](const QVariant &result) { closings << result; });
    watchCards();
    ASSERT_TRUE(waitFor([](const auto &s) { return s.draftId.has_value() && !s.isDraftLoading; }));

    auto *basic = qobject_cast<BasicInfoStep *>(content()->currentStepWidget());
    ASSERT_TRUE(basic);
    // The time in milliseconds makes the name unlike those already in the store, so the search at
    // the end can expect exactly one product.
    const QString name = QStringLiteral("Desk lamp ") + QString::number(QDateTime::currentMSecsSinceEpoch());
    basic->nameField()->lineEdit()->setFocus();
    QTest::keyClicks(basic->nameField()->lineEdit(), name);
    ASSERT_TRUE(waitFor([&](const auto &s) { return json::string(s.data(), "name") == name; }));

    // One product image through the images card and the source choice; it uploads at once.
    ASSERT_EQ(uploadOnePicture(QStringLiteral("lamp.jpg")).size(), 1u);

    auto *price = basic->pricingCard()->findChild<CField *>(QStringLiteral("selling_price_field"));
    ASSERT_TRUE(price);
    price->lineEdit()->setFocus();
    QTest::keyClicks(price->lineEdit(), QStringLiteral("24.5"));
    ASSERT_TRUE(waitFor([](const auto &s) { return s.data().value("selling_price", Json()) == Json(24.5); }));

    basic->categorySelector()->box()->click();
    ModalSheet *sheet = openSheetNamed(QStringLiteral("CategorySelectionSheet"));
    ASSERT_TRUE(sheet);
    // Ends the sheet's opening movement at once, so that the click meets the row where it will
    // stay.
    sheet->finishAnimationForTesting();
    auto *categories = qobject_cast<category::CategorySelectionSheet *>(sheet->content());
    ASSERT_TRUE(categories);
    ASSERT_TRUE(
        waitUntil([&] { return categories->bodyMode() == QLatin1String("list") && !categories->rows().isEmpty(); }));
    // The first category offered and the first row are taken to be the same entry. The wait after
    // the click proves it, as the state must receive this very id.
    const QString categoryId = categories->offered().first().id;
    QWidget *row = categories->rows().first();
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_TRUE(waitFor([&](const auto &s) { return json::string(s.data(), "primary_category_id") == categoryId; }));
    ASSERT_TRUE(content()->saveButton()->isVisible());
    QTest::qWait(ProductCreateContent::kSwitchMs);
    testing_support::saveScreenshot(host, QStringLiteral("create_wizard_step0_1280x800.png"));

    // Through the real steps to the review, each built fresh.
    for (int step = 1; step <= 4; ++step) {
        clickNext();
        ASSERT_TRUE(waitFor([step](const auto &s) { return s.currentStep == step; })) << step;
        ASSERT_TRUE(content()->currentStepWidget());
        EXPECT_EQ(content()->currentStepWidget()->objectName(), QStringLiteral("create_step_%1").arg(step));
    }
    EXPECT_EQ(nav()->nextText(), "Add product");
    const QString draftId = *state().draftId;
    // Marks the place in the request log just before the save. Whatever the list loads later is
    // counted from here, which leaves out its first load.
    const int createdAt = int(standin.requests().size());
    // The wizard is on its last step, so this Next creates the product instead of moving on.
    clickNext();
    ASSERT_TRUE(waitUntil([&] { return pageGone(); }));
    ASSERT_EQ(closings.size(), 1);
    EXPECT_EQ(closings.first().value<Product>().id, draftId);
    EXPECT_EQ(shownCount(QStringLiteral("Product created")), 1);

    // The list loads afresh with the new product as its first card, though the store's pages
    // hold it last.
    ASSERT_TRUE(waitUntil([&] { return listLoaded() && firstPagesSince(createdAt) == 1; }));
    // Collects the ids from the card widgets and not from the bloc, so the order and the count
    // checked below are those on screen.
    const auto cardIds = [&] {
        QStringList ids;
        for (const ProductCardBase *card : list->view()->cards()) ids << card->product().id;
        return ids;
    };
    ASSERT_TRUE(waitUntil([&] { return !cardIds().isEmpty(); }));
    EXPECT_EQ(cardIds().first(), draftId);
    EXPECT_EQ(list->view()->cards().first()->product().name, name);
    // Scrolled to the end it is shown once (a notch back up and on down, as a person does at
    // the bottom while the next page is asked for). Ten pages, each after the spacing between two
    // loads, take minutes under the sanitizers on a busy machine.
    constexpr auto kWholeListTime = std::chrono::minutes(3);
    ASSERT_TRUE(waitUntil([&] {
        testing_support::wheel(list->view()->scrollArea(), 1);
        testing_support::wheel(list->view()->scrollArea(), -10);
        // Done when nothing is loading, the last page has come, and there are as many cards as
        // products. The cards may lag behind the state, so the bloc alone would not settle it.
        return listLoaded() && list->bloc()->state().hasReachedMax && cardIds().size() == list->bloc()->state().products.size();
    }, kWholeListTime)) << list->bloc()->state().products.size() << " products, " << cardIds().size() << " cards, ended "
        << list->bloc()->state().hasReachedMax << ", status " << int(list->bloc()->state().status) << " pages " << [&] {
               QStringList pages;
               // This text is built only if the wait fails. It lists the queries of the product
               // loads since the save, which shows where the paging stopped.
               const auto log = standin.requests();
               for (int i = createdAt; i < log.size(); ++i)
                   if (log[i].path.endsWith(QLatin1String("/products"))) pages << log[i].query.toString();
               return pages.join(QStringLiteral(" | ")).toStdString();
           }();
    // Makes sure that the scrolling really fetched further pages. On a single page the new product
    // could hardly turn up twice.
    EXPECT_GT(cardIds().size(), ProductListBloc::kPageSize) << "the store lists more than a page";
    // The new product is put first by the list and also arrives with the store's last page, so
    // without care it would appear twice. It must be there once and still be first.
    EXPECT_EQ(cardIds().count(draftId), 1);
    EXPECT_EQ(cardIds().first(), draftId);

    // A search there finds the new product, once.
    QTest::keyClicks(list->view()->searchField(), name);
    ASSERT_TRUE(waitUntil([&] {
        const auto &products = list->bloc()->state().products;
        // The name is checked along with the count, so that a list which happens to hold one other
        // product does not pass for the search result.
        return listLoaded() && products.size() == 1 && products.first().name == name;
    }));
    const auto &products = list->bloc()->state().products;
    // The result is used without a comparison with end(), because the wait above has already found
    // a product of this name.
    const auto created =
        std::find_if(products.begin(), products.end(), [&](const Product &p) { return p.name == name; });
    EXPECT_EQ(created->id, draftId) << "the draft became the product";
    EXPECT_DOUBLE_EQ(created->sellingPrice, 24.5);
    // Its row shows the picture the wizard uploaded.
    ASSERT_TRUE(created->thumbnail.has_value());
    EXPECT_TRUE(created->thumbnail->startsWith(standin.baseUrl().toString() + QStringLiteral("media/"))) << created->thumbnail->toStdString();
    ASSERT_TRUE(waitUntil([&] {
        const auto cards = list->view()->cards();
        // The cards are fetched again on each poll, and an empty list gives null instead of a call
        // to first(). The row may take up the picture later than the state does.
        auto *row = cards.isEmpty() ? nullptr : qobject_cast<ProductListCard *>(cards.first());
        return row && row->pictureUrl() == *created->thumbnail;
    }));
    // The same list page that was pushed at the start is on top again, so the wizard left no page
    // of its own behind.
    EXPECT_EQ(navigator->currentPage(), list);
}

} // namespace
